#!/bin/sh
# Builds the fuzz targets with clang and runs each from its seed corpus: the number reader
# for SECONDS, the batch line reader and the record writer for half as long each, the span
# conversions against the single points for SPANS_SECONDS (default 12). Exits non-zero
# when libFuzzer finds a crash, a hang, a sanitizer report or a broken rule; the
# reproducer is then left in BUILD_DIR/fuzz-work/TARGET/artifacts.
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
cmake --build "$build" -j"$jobs" --target fuzz_read_values fuzz_line_fields fuzz_records \
    fuzz_spans >/dev/null

# run TARGET CORPUS SECONDS [libFuzzer options]
run() {
    target=$1 corpus=$2 time=$3
    shift 3
    work="$build/fuzz-work/$target"
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/artifacts"
    cp "$here/$corpus"/* "$work/corpus/"  # new inputs go to the copy, not the committed seeds
    status=0
    "$build/tests/fuzz/$target" -max_total_time="$time" -timeout=5 -rss_limit_mb=2048 \
        -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$@" \
        "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$work/fuzz.log" >&2
        echo "$target: finding (exit $status); reproducers in $work/artifacts" >&2
        exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log")
    edges=$(grep -o 'cov: [0-9]*' "$work/fuzz.log" | tail -n 1 | cut -d' ' -f2)
    echo "$target: ${runs:-?} inputs in ${time}s, coverage ${edges:-?} edges, no finding"
}

run fuzz_read_values corpus "$seconds" -max_len=4096 -dict="$here/read_values.dict"
half=$(( (seconds + 1) / 2 ))
run fuzz_line_fields lines_corpus "$half" -max_len=4096 -dict="$here/lines.dict"
run fuzz_records records_corpus "$half" -max_len=4096
run fuzz_spans corpus_spans "${SPANS_SECONDS:-12}" -max_len=1024
