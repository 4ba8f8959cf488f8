#!/bin/sh
# Builds QUARVEL and runs it on the bundled sample data: the sample database and a demo
# ROM image whose signature is in it, so the quick scan finds an exact match.
set -eu
cd "$(dirname "$0")/.."
tools/install_deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target quarvel rom_capt
cd data
exec ../build/quarvel/quarvel --rom demo.rom "$@"
