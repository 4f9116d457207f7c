# Sourced by the run and test scripts: installs the Debian packages a step needs, or says
# exactly what to install when it cannot.
ensure_packages() {
    missing=""
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $package"
        fi
    done
    [ -z "$missing" ] && return 0
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "mapconv needs these Debian packages:$missing" >&2
        exit 1
    fi
    if [ "$(id -u)" = 0 ]; then
        as_root=""
    elif command -v sudo >/dev/null 2>&1; then
        as_root="sudo"
    else
        echo "mapconv needs these packages; install them with:" >&2
        echo "  sudo apt-get install$missing" >&2
        exit 1
    fi
    echo "Installing$missing" >&2
    $as_root apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $missing >/dev/null || {
        echo "Could not install the packages; install them with:" >&2
        echo "  sudo apt-get install$missing" >&2
        exit 1
    }
}

build_jobs() {
    jobs=$(nproc 2>/dev/null || echo 2)
    [ "$jobs" -gt 8 ] && jobs=8
    echo "$jobs"
}
