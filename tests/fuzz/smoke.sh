#!/bin/sh
# Builds the number-reader fuzz target with clang and runs it for SECONDS from the seed
# corpus, then the span conversions' target for SPANS_SECONDS from its own. Exits non-zero
# when libFuzzer finds a crash, a hang, a sanitizer report or a broken rule; the reproducer
# is then left in BUILD_DIR/fuzz-work/artifacts (or fuzz-work/spans/artifacts).
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 6 ] && jobs=6

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DMAPCONV_FUZZ=ON \
    -DMAPCONV_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_read_values >/dev/null

work="$build/fuzz-work"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp "$here"/corpus/* "$work/corpus/"  # new inputs go to the copy, not the committed seeds

status=0
"$build/tests/fuzz/fuzz_read_values" -max_total_time="$seconds" -timeout=5 \
    -rss_limit_mb=2048 -max_len=4096 -dict="$here/read_values.dict" \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
    "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?

if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/fuzz.log" >&2
    echo "fuzz_read_values: finding (exit $status); reproducers in $work/artifacts" >&2
    exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log")
edges=$(grep -o 'cov: [0-9]*' "$work/fuzz.log" | tail -n 1 | cut -d' ' -f2)
echo "fuzz_read_values: ${runs:-?} inputs in ${seconds}s, coverage ${edges:-?} edges, no finding"

# The span conversions against the single points, on every Highway form: a share of its
# own, SPANS_SECONDS (default 12), from its seeds.
spans_seconds=${SPANS_SECONDS:-12}
cmake --build "$build" -j"$jobs" --target fuzz_spans >/dev/null
rm -rf "$work/spans"
mkdir -p "$work/spans/corpus" "$work/spans/artifacts"
cp "$here"/corpus_spans/* "$work/spans/corpus/"
status=0
"$build/tests/fuzz/fuzz_spans" -max_total_time="$spans_seconds" -timeout=5 -rss_limit_mb=2048 \
    -max_len=1024 -artifact_prefix="$work/spans/artifacts/" -print_final_stats=1 \
    "$work/spans/corpus" >"$work/spans/fuzz.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/spans/fuzz.log" >&2
    echo "fuzz_spans: finding (exit $status); reproducers in $work/spans/artifacts" >&2
    exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/spans/fuzz.log")
edges=$(grep -o 'cov: [0-9]*' "$work/spans/fuzz.log" | tail -n 1 | cut -d' ' -f2)
echo "fuzz_spans: ${runs:-?} inputs in ${spans_seconds}s, coverage ${edges:-?} edges, no finding"
