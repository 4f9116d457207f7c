#!/bin/sh
# mapconv-batch under ThreadSanitizer: a build of that program alone (MAPCONV_TSAN), its
# --version (a sanitizer build must start at all), then 10^6 lines through -j 4, which must
# give no report and the bytes of the plain build (PLAIN_BATCH).
# Usage: tests/tsan/run.sh BUILD_DIR PLAIN_BATCH
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR PLAIN_BATCH" >&2
    exit 2
fi
build=$1
plain=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S "$root" -B "$build" -DMAPCONV_TSAN=ON -DMAPCONV_TESTS=OFF -DMAPCONV_TOOLS=OFF \
    -DMAPCONV_PYTHON=OFF -DMAPCONV_MAN=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target mapconv-batch >/dev/null

export TSAN_OPTIONS="suppressions=$here/tbb.supp halt_on_error=1 exitcode=66"
# A kernel with more address-space randomisation than the sanitizer's layout allows makes
# every program built with it die at start ("unexpected memory mapping"): run without it.
run=""
if "$build/mapconv-batch" --version 2>&1 | grep -q "unexpected memory mapping"; then
    run="setarch $(uname -m) -R"
fi
version=$($run "$build/mapconv-batch" --version)
[ "$version" = "$("$plain" --version)" ] || { echo "tsan: --version gave '$version'" >&2; exit 1; }

work="$build/tsan-work"
mkdir -p "$work"
# Points with rejected lines, comments and carried fields among them, the same every run.
awk 'BEGIN {
    srand(19);
    for (i = 0; i < 1000000; i++) {
        if (i % 997 == 0) print "91.5 10";
        else if (i % 1009 == 0) print "4x.5 10 id";
        else if (i % 1013 == 0) print "# note";
        else printf "%.6f,%.6f p%d\n", rand() * 164 - 80, rand() * 360 - 180, i;
    }
}' >"$work/lines.txt"

status=0
$run "$build/mapconv-batch" -j 4 -f degrees "$work/lines.txt" >"$work/tsan.out" 2>"$work/tsan.err" || status=$?
"$plain" -j 4 -f degrees "$work/lines.txt" >"$work/plain.out" 2>"$work/plain.err" || true
if grep -q "ThreadSanitizer" "$work/tsan.err"; then
    grep -m 1 -A 40 "WARNING: ThreadSanitizer" "$work/tsan.err" >&2
    echo "tsan: a report (status $status); all of it in $work/tsan.err" >&2
    exit 1
fi
if ! cmp -s "$work/tsan.out" "$work/plain.out" || ! cmp -s "$work/tsan.err" "$work/plain.err"; then
    echo "tsan: the output differs from the plain build's ($work)" >&2
    exit 1
fi
lines=$(wc -l <"$work/tsan.out")
echo "tsan: $version starts; 10^6 lines through -j 4, $lines lines out, status $status, no report"
rm -f "$work/lines.txt" "$work/tsan.out" "$work/plain.out"
