#!/bin/sh
# Builds the release the way Debian would (its compiler flags, prefix /usr), then checks
# what a user and a developer get from it: the manual pages render without a warning,
# `cmake --install` lays out every file, a program of someone else's builds against the
# installed library through find_package and through pkg-config and prints the
# tabulated point, and the Debian packages pass lintian and run from an unpacked tree.
# Usage: tests/package/check.sh BUILD_DIR
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
jobs=${JOBS:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "package check: $*" >&2
    exit 1
}

# 45.5 N 75.5 W on Clarke 1866, from the tables of the geodesy's own tests.
expected_point="18 5038400.5 460935.4375"
expected_row="  18     5038400    460935         45   30.0N            75    30.0W"

echo "-- release build in $build"
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DMAPCONV_TESTS=OFF -DMAPCONV_TOOLS=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null

echo "-- manual pages"
sh "$source_dir/man/check_pages.sh" "$build"/man/*.1 || fail "a manual page renders with warnings"

echo "-- cmake --install"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(cd "$prefix" && ls -d lib/*-linux-gnu 2>/dev/null || echo lib)
for file in bin/mapconv bin/mapconv-batch share/man/man1/mapconv.1.gz \
            share/man/man1/mapconv-batch.1.gz include/mapconv/geodesy.hpp \
            "$libdir/libmapconv-geodesy.so.1.0.0" "$libdir/libmapconv-geodesy.a" \
            "$libdir/cmake/mapconv/mapconvConfig.cmake" "$libdir/pkgconfig/mapconv-geodesy.pc"; do
    [ -e "$prefix/$file" ] || fail "cmake --install did not install $file"
done
[ "$(cd "$prefix/include" && find . -type f)" = "./mapconv/geodesy.hpp" ] ||
    fail "headers beyond mapconv/geodesy.hpp are installed"
soname=$(readelf -d "$prefix/$libdir/libmapconv-geodesy.so.1.0.0" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ "$soname" = "libmapconv-geodesy.so.1" ] || fail "SONAME is '$soname'"
[ "$(readlink "$prefix/$libdir/libmapconv-geodesy.so")" = "libmapconv-geodesy.so.1" ] ||
    fail "the development link does not point at the SONAME"
# The shared library exports the operations the header declares, and nothing else.
declared=$(sed -n 's/^[A-Za-z_:0-9<>]* \([a-z_][a-z0-9_]*\)(.*/\1/p' "$prefix/include/mapconv/geodesy.hpp" | sort -u)
exports=$(nm -D --defined-only "$prefix/$libdir/libmapconv-geodesy.so.1.0.0" | c++filt | grep -v " A ")
exported=$(printf '%s\n' "$exports" | sed -n 's/.* mapconv::geodesy::\([a-z_0-9]*\)(.*/\1/p' | sort -u)
[ -n "$declared" ] && [ "$declared" = "$exported" ] ||
    fail "the shared library exports $(echo $exported), the header declares $(echo $declared)"
if printf '%s\n' "$exports" | grep -v " mapconv::geodesy::"; then
    fail "the shared library exports more than the geodesy"
fi
"$prefix/bin/mapconv" --version | grep -qx "mapconv [0-9.]*" || fail "the installed mapconv --version"
"$prefix/bin/mapconv-batch" --version | grep -qx "mapconv-batch [0-9.]*" ||
    fail "the installed mapconv-batch --version"

echo "-- a consumer through find_package"
cmake -S "$source_dir/tests/package/consumer" -B "$work/consumer" \
    -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" -j"$jobs" >/dev/null
for kind in shared static; do
    got=$("$work/consumer/consumer_$kind")
    [ "$got" = "$expected_point" ] || fail "find_package, $kind: '$got', not '$expected_point'"
done
readelf -d "$work/consumer/consumer_shared" | grep -q "NEEDED.*libmapconv-geodesy.so.1" ||
    fail "consumer_shared does not load the shared library"
if readelf -d "$work/consumer/consumer_static" | grep -q "libmapconv-geodesy"; then
    fail "consumer_static needs the shared library"
fi

echo "-- a consumer through pkg-config"
pc() { PKG_CONFIG_PATH="$1" pkg-config "$2" mapconv-geodesy; }
pc_path=$prefix/$libdir/pkgconfig
# shellcheck disable=SC2046 # the flags are words
c++ -std=c++20 -o "$work/pc_consumer" "$source_dir/tests/package/consumer/main.cpp" \
    $(pc "$pc_path" --cflags) $(pc "$pc_path" --libs) -Wl,-rpath,"$(pc "$pc_path" --variable=libdir)"
got=$("$work/pc_consumer")
[ "$got" = "$expected_point" ] || fail "pkg-config: '$got', not '$expected_point'"

echo "-- Debian packages"
rm -f "$build"/*.deb
output=$(cd "$build" && cpack 2>&1) || { printf '%s\n' "$output"; fail "cpack"; }
version=$(sed -n '1s/^mapconv (\(.*\)).*/\1/p' "$source_dir/packaging/debian/changelog")
arch=$(dpkg --print-architecture)
for package in mapconv libmapconv-geodesy1 libmapconv-geodesy-dev; do
    [ -e "$build/${package}_${version}_${arch}.deb" ] || fail "no ${package}_${version}_${arch}.deb"
done
# Errors fail the check; warnings are printed for the record.
lintian_status=0
report=$(lintian --fail-on error "$build"/*.deb 2>&1) || lintian_status=$?
printf '%s\n' "$report" | grep -v "running with root privileges" || true
[ "$lintian_status" = 0 ] || fail "lintian reports errors"

root=$work/root
for deb in "$build"/*.deb; do dpkg-deb -x "$deb" "$root"; done
"$root/usr/bin/mapconv" --version | grep -qx "mapconv [0-9.]*" || fail "the packaged mapconv --version"
"$root/usr/bin/mapconv-batch" --version | grep -qx "mapconv-batch [0-9.]*" ||
    fail "the packaged mapconv-batch --version"
printf '45.5 75.5\n' > "$work/points.txt"
got=$("$root/usr/bin/mapconv-batch" -f degrees "$work/points.txt")
[ "$got" = "$expected_row" ] || fail "the packaged mapconv-batch: '$got'"
# The unpacked development package finds its own files wherever it lies.
deb_pc=$(dirname "$(find "$root" -name mapconv-geodesy.pc)")
c++ -std=c++20 -o "$work/deb_consumer" "$source_dir/tests/package/consumer/main.cpp" \
    $(pc "$deb_pc" --cflags) $(pc "$deb_pc" --libs) -Wl,-rpath,"$(pc "$deb_pc" --variable=libdir)"
got=$("$work/deb_consumer")
[ "$got" = "$expected_point" ] || fail "the unpacked -dev package: '$got'"
echo "-- package check passed"
