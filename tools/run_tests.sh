#!/bin/sh
# Checks the style, builds everything (programs, tests and benchmarks) with clang for its
# stricter warnings, then builds everything and runs every test: once in the optimised
# build, once under AddressSanitizer and UndefinedBehaviorSanitizer. Every build treats
# warnings as errors.
set -eu
cd "$(dirname "$0")/.."
tools/install_deps.sh

echo "== style"
tools/check_style.sh

jobs=$(nproc)
echo "== clang build"
cmake --preset clang
cmake --build --preset clang -j "$jobs"
for preset in default asan; do
    echo "== $preset build"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset tests"
    ctest --preset "$preset" -j "$jobs"
done
