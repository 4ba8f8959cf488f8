#!/bin/sh
# Installs the Debian packages the build, the tests and the sample data need, when missing.
set -eu

# clang-14 and libclang-rt-14-dev (its sanitizer and libFuzzer runtimes) for the clang and
# fuzz presets, clang-format-14 for the style check.
packages="g++ clang-14 libclang-rt-14-dev clang-format-14 cmake ninja-build pkg-config \
libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev tmux faketime seabios \
bochsbios man-db"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
as_root=""
if [ "$(id -u)" -ne 0 ]; then
    as_root="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# shellcheck disable=SC2086
if ! $as_root apt-get install -y $missing; then
    $as_root apt-get update
    # shellcheck disable=SC2086
    $as_root apt-get install -y $missing
fi
