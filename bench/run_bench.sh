#!/bin/sh
# The performance figures, each against its peer or limit, as one table of ratios:
#   bench/run_bench.sh [--quick]
# Builds the programs and the benchmarks (default preset, build/), installs the Python
# peers from Debian when they are missing (python3, python3-levenshtein; tmux for the
# interactive figures), makes the generated databases and ROM image in build/bench-data,
# and measures. It takes some minutes and wants an otherwise quiet machine.
set -eu
cd "$(dirname "$0")/.."

need=""
[ -x /usr/bin/python3 ] || need="$need python3"
/usr/bin/python3 -c "import Levenshtein" 2>/dev/null || need="$need python3-levenshtein"
command -v tmux >/dev/null 2>&1 || need="$need tmux"
if [ -n "$need" ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y $need
fi

cmake --preset default >/dev/null
cmake --build --preset default -j6 --target quarvel korvath benchmarks

data=build/bench-data
if [ ! -f "$data/complete" ] || [ bench/make_bench_data.py -nt "$data/complete" ]; then
    rm -rf "$data"
    mkdir -p "$data"
    /usr/bin/python3 bench/make_bench_data.py "$data"
    touch "$data/complete"
fi
exec /usr/bin/python3 bench/run_bench.py build "$data" "$@"
