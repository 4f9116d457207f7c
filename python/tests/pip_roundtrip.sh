#!/bin/sh
# pip's round trip, as a user does it from a clean clone: `pip wheel .` and
# `pip install .` (no build isolation: the build requirements are the Debian packages)
# in a fresh venv over Debian's interpreter, then the package imported from outside the
# tree and converting, its metadata, and `pip uninstall`.
# Usage: python/tests/pip_roundtrip.sh [PYTHON]
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
python=${1:-/usr/bin/python3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "pip round trip: $*" >&2
    exit 1
}

# The tracked files as they are now, and nothing of any build tree.
mkdir "$work/src"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    tar --null -T - -cf -) | tar -x -C "$work/src"
"$python" -m venv --system-site-packages "$work/venv"
pip="$work/venv/bin/pip --disable-pip-version-check --no-input"

echo "-- pip wheel ."
$pip wheel --no-build-isolation --no-deps -w "$work/dist" "$work/src" >"$work/wheel.log" 2>&1 ||
    { cat "$work/wheel.log"; fail "pip wheel"; }
wheel=$(ls "$work"/dist/mapconv-*.whl)
contents=$("$python" -m zipfile -l "$wheel" | awk 'NR > 1 {print $1}' | sort | xargs)
for file in mapconv/__init__.py mapconv/__init__.pyi mapconv/dask.py mapconv/py.typed \
            mapconv-[0-9.]*.dist-info/METADATA; do
    printf '%s\n' $contents | grep -qx "$file" || fail "the wheel lacks $file: $contents"
done
printf '%s\n' $contents | grep -q '^mapconv/_core\..*\.so$' || fail "the wheel lacks mapconv._core"
if printf '%s\n' $contents | grep -q '_legacy'; then fail "the wheel holds the build tree's _legacy"; fi

echo "-- pip install ."
# The same source folder: the CMake build of the wheel is reused.
$pip install --no-build-isolation "$work/src" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "pip install"; }
cd "$work"
got=$("$work/venv/bin/python" -c '
import mapconv, numpy as np
z, n, e = mapconv.geographic_to_utm(np.float32([45.5, -33.9]), np.float32([75.5, -18.4]))
print(mapconv.__file__.startswith("'"$work/venv"'"), isinstance(mapconv.geographic_to_utm, np.ufunc),
      z.tolist(), n.tolist(), e.tolist())')
[ "$got" = "True True [18, 34] [5038400.5, -3753918.0] [460935.4375, 259577.25]" ] ||
    fail "the installed package gives '$got'"
show=$($pip show mapconv)
printf '%s\n' "$show" | grep -qx "Requires: numpy" || fail "pip show: $show"
metadata=$(find "$work/venv" -path '*mapconv-*.dist-info/METADATA')
grep -qx "Provides-Extra: dask" "$metadata" || fail "no extra dask in $metadata"
for requirement in 'dask\[array,dataframe\]' distributed pandas; do
    grep -q "^Requires-Dist: $requirement.*extra == .dask." "$metadata" ||
        fail "the extra dask lacks $requirement"
done

echo "-- pip uninstall"
$pip uninstall -y mapconv >/dev/null || fail "pip uninstall"
if "$work/venv/bin/python" -c 'import mapconv' 2>/dev/null; then
    fail "mapconv still imports after pip uninstall"
fi
[ -z "$(find "$work/venv" -name 'mapconv*')" ] || fail "pip uninstall left $(find "$work/venv" -name 'mapconv*')"
echo "-- pip round trip passed"
