#!/bin/sh
# Builds the release the way Debian would (its compiler flags, prefix /usr), then checks
# what a user and a developer get from it: the manual pages render without a warning,
# `cmake --install` lays out every file, a program of someone else's builds against the
# installed library through find_package and through pkg-config (in C++20, C++17 and C)
# and prints the tabulated point, and the Debian packages pass lintian and run from an
# unpacked tree.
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

# The library's major version, which is its SONAME, from the C header.
soversion=$(sed -n 's/^#define MAPCONV_GEODESY_VERSION_MAJOR \([0-9]*\)$/\1/p' "$source_dir/src/geodesy/geodesy.h")
library=libmapconv-geodesy.so.$soversion

echo "-- cmake --install"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(cd "$prefix" && ls -d lib/*-linux-gnu 2>/dev/null || echo lib)
for file in bin/mapconv bin/mapconv-batch share/man/man1/mapconv.1.gz \
            share/man/man1/mapconv-batch.1.gz include/mapconv/geodesy.hpp include/mapconv/geodesy.h \
            "$libdir/libmapconv-geodesy.so.$soversion.0.0" "$libdir/libmapconv-geodesy.a" \
            "$libdir/cmake/mapconv/mapconvConfig.cmake" "$libdir/pkgconfig/mapconv-geodesy.pc"; do
    [ -e "$prefix/$file" ] || fail "cmake --install did not install $file"
done
[ "$(cd "$prefix/include" && find . -type f | sort | xargs)" = "./mapconv/geodesy.h ./mapconv/geodesy.hpp" ] ||
    fail "headers beyond mapconv/geodesy.hpp and geodesy.h are installed"
soname=$(readelf -d "$prefix/$libdir/$library.0.0" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ "$soname" = "$library" ] || fail "SONAME is '$soname'"
[ "$(readlink "$prefix/$libdir/libmapconv-geodesy.so")" = "$library" ] ||
    fail "the development link does not point at the SONAME"
# The shared library exports the operations the headers declare, and nothing else: the
# C++ ones (non-inline, at the start of a line) and the C ones.
include=$prefix/include/mapconv
declared=$( (sed -n 's/^[A-Za-z_:0-9<>]* \([a-z_][a-z0-9_]*\)(.*/\1/p' "$include/geodesy.hpp"
             sed -n 's/^const [A-Za-z]*& \([a-z_][a-z0-9_]*\)(.*/\1/p' "$include/geodesy.hpp"
             sed -n 's/^[a-z_ *]*[ *]\(mapconv_[a-z0-9_]*\)(.*/\1/p' "$include/geodesy.h") | sort -u)
exports=$(nm -D --defined-only "$prefix/$libdir/$library.0.0" | c++filt | grep -v " A ")
exported=$(printf '%s\n' "$exports" |
           sed -n -e 's/.* mapconv::geodesy::\([a-z_0-9]*\)(.*/\1/p' -e 's/.* T \(mapconv_[a-z_0-9]*\)\(@.*\)\{0,1\}$/\1/p' |
           sort -u)
[ -n "$declared" ] && [ "$declared" = "$exported" ] ||
    fail "the shared library exports $(echo $exported), the headers declare $(echo $declared)"
if printf '%s\n' "$exports" | grep -v -e " mapconv::geodesy::" -e " T mapconv_"; then
    fail "the shared library exports more than the geodesy"
fi
# Every symbol in the version node of the SONAME.
if nm -D --defined-only --with-symbol-versions "$prefix/$libdir/$library.0.0" | grep -v " A " |
        grep -v "@@MAPCONV_GEODESY_$soversion\$"; then
    fail "symbols outside the version node MAPCONV_GEODESY_$soversion"
fi
"$prefix/bin/mapconv" --version | grep -qx "mapconv [0-9.]*" || fail "the installed mapconv --version"
"$prefix/bin/mapconv-batch" --version | grep -qx "mapconv-batch [0-9.]*" ||
    fail "the installed mapconv-batch --version"

echo "-- a consumer through find_package"
cmake -S "$source_dir/tests/package/consumer" -B "$work/consumer" \
    -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" -j"$jobs" >/dev/null
for kind in shared static cxx17 c; do
    got=$("$work/consumer/consumer_$kind")
    [ "$got" = "$expected_point" ] || fail "find_package, $kind: '$got', not '$expected_point'"
done
for kind in shared c; do
    readelf -d "$work/consumer/consumer_$kind" | grep -q "NEEDED.*$library" ||
        fail "consumer_$kind does not load the shared library"
done
if readelf -d "$work/consumer/consumer_static" | grep -q "libmapconv-geodesy"; then
    fail "consumer_static needs the shared library"
fi

# A consumer of the shared library alone needs none of the packages the static one links.
cmake -S "$source_dir/tests/package/consumer" -B "$work/consumer-shared" -DWITH_STATIC=OFF \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_DISABLE_FIND_PACKAGE_hwy=ON >/dev/null ||
    fail "find_package(mapconv) looks for the static library's packages"
cmake --build "$work/consumer-shared" -j"$jobs" >/dev/null
[ "$("$work/consumer-shared/consumer_c")" = "$expected_point" ] || fail "find_package, shared only"

echo "-- a consumer through pkg-config"
pc() { PKG_CONFIG_PATH="$1" pkg-config "$2" mapconv-geodesy; }
pc_path=$prefix/$libdir/pkgconfig
# Plain paths under the install's prefix, nothing relative (then what Highway's module adds).
for flags in "--cflags:-I$prefix/include" "--libs:-L$prefix/$libdir -lmapconv-geodesy"; do
    got=$(pc "$pc_path" "${flags%%:*}")
    case "$got" in
        *..*) fail "pkg-config ${flags%%:*} gives '$got'" ;;
        "${flags#*:}"|"${flags#*:} "*) ;;
        *) fail "pkg-config ${flags%%:*} gives '$got', not '${flags#*:}'" ;;
    esac
done
# shellcheck disable=SC2046 # the flags are words
c++ -std=c++20 -o "$work/pc_consumer" "$source_dir/tests/package/consumer/main.cpp" \
    $(pc "$pc_path" --cflags) $(pc "$pc_path" --libs) -Wl,-rpath,"$(pc "$pc_path" --variable=libdir)"
cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$work/pc_consumer_c" "$source_dir/tests/package/consumer/main.c" \
    $(pc "$pc_path" --cflags) $(pc "$pc_path" --libs) -Wl,-rpath,"$(pc "$pc_path" --variable=libdir)"
for program in pc_consumer pc_consumer_c; do
    got=$("$work/$program")
    [ "$got" = "$expected_point" ] || fail "pkg-config, $program: '$got', not '$expected_point'"
done

echo "-- Debian packages"
rm -f "$build"/*.deb
output=$(cd "$build" && cpack 2>&1) || { printf '%s\n' "$output"; fail "cpack"; }
version=$(sed -n '1s/^mapconv (\(.*\)).*/\1/p' "$source_dir/packaging/debian/changelog")
arch=$(dpkg --print-architecture)
for package in mapconv libmapconv-geodesy$soversion libmapconv-geodesy-dev; do
    [ -e "$build/${package}_${version}_${arch}.deb" ] || fail "no ${package}_${version}_${arch}.deb"
done
# Errors fail the check; warnings are printed for the record.
lintian_status=0
report=$(lintian --fail-on error "$build"/*.deb 2>&1) || lintian_status=$?
printf '%s\n' "$report" | grep -v "running with root privileges" || true
[ "$lintian_status" = 0 ] || fail "lintian reports errors"

# dpkg's trigger runs ldconfig; no maintainer script of the library's package does.
library_deb=$build/libmapconv-geodesy${soversion}_${version}_${arch}.deb
dpkg-deb --ctrl-tarfile "$library_deb" | tar -t | grep -qx "./triggers" || fail "no ldconfig trigger"
if dpkg-deb --ctrl-tarfile "$library_deb" | tar -t | grep -E "/(postinst|postrm)$"; then
    fail "the library's package has maintainer scripts"
fi
dpkg-deb --field "$library_deb" Package | grep -qx "libmapconv-geodesy$soversion" ||
    fail "the library's package is not named after the SONAME"

root=$work/root
for deb in "$build"/*.deb; do dpkg-deb -x "$deb" "$root"; done
"$root/usr/bin/mapconv" --version | grep -qx "mapconv [0-9.]*" || fail "the packaged mapconv --version"
"$root/usr/bin/mapconv-batch" --version | grep -qx "mapconv-batch [0-9.]*" ||
    fail "the packaged mapconv-batch --version"
printf '45.5 75.5\n' > "$work/points.txt"
got=$("$root/usr/bin/mapconv-batch" -f degrees "$work/points.txt")
[ "$got" = "$expected_row" ] || fail "the packaged mapconv-batch: '$got'"
# The development package's file names /usr, where pkg-config leaves the system folders
# out; unpacked elsewhere, the prefix is given.
deb_pc=$(dirname "$(find "$root" -name mapconv-geodesy.pc)")
[ "$(pc "$deb_pc" --cflags-only-I)" = "" ] || fail "the packaged pkg-config file gives '$(pc "$deb_pc" --cflags-only-I)'"
pc_root() { PKG_CONFIG_PATH="$deb_pc" pkg-config --define-variable=prefix="$root/usr" "$1" mapconv-geodesy; }
c++ -std=c++20 -o "$work/deb_consumer" "$source_dir/tests/package/consumer/main.cpp" \
    $(pc_root --cflags) $(pc_root --libs) -Wl,-rpath,"$(pc_root --variable=libdir)"
got=$("$work/deb_consumer")
[ "$got" = "$expected_point" ] || fail "the unpacked -dev package: '$got'"
echo "-- package check passed"
