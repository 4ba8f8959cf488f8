#!/bin/sh
# Builds the fuzz targets (cmake --preset fuzz: clang, libFuzzer, ASan and UBSan) and runs
# each for SECONDS (default 20) on its seed corpus in tests/fuzz/corpus/<target>. What the
# fuzzer adds goes into build-fuzz/corpus/<target>, so a longer run later starts from it.
# A crash, a sanitizer report or an input that takes more than 10 seconds ends the run
# with a non-zero status; the input is kept as build-fuzz/findings/<target>-*.
#   tools/run_fuzz.sh [SECONDS] [TARGET...]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-20}
[ $# -gt 0 ] && shift
targets=$*
if [ -z "$targets" ]; then
    for dir in tests/fuzz/corpus/*/; do
        targets="$targets $(basename "$dir")"
    done
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
mkdir -p build-fuzz/findings build-fuzz/logs
failed=""
for target in $targets; do
    mkdir -p "build-fuzz/corpus/$target"
    # A ROM image is read as its last 64 KiB: let the images grow to that size.
    case "$target" in
    make_record | rom_facts) max_len=65600 ;;
    *) max_len=8192 ;;
    esac
    log="build-fuzz/logs/$target.log"
    printf '== fuzz %s for %ss: ' "$target" "$seconds"
    if build-fuzz/tests/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 \
        -artifact_prefix="build-fuzz/findings/$target-" \
        "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
        grep -E '^stat::number_of_executed_units' "$log" | sed 's/.*: *//; s/$/ inputs, nothing found/'
    else
        echo "FOUND A FAULT (see $log)"
        tail -n 40 "$log"
        failed="$failed $target"
    fi
done
if [ -n "$failed" ]; then
    echo "fuzz targets that found a fault:$failed"
    exit 1
fi
