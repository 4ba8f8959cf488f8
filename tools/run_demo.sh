#!/bin/sh
# Builds QUARVEL and runs it on the demonstration data: the demonstration database
# data/demo/quarvel.dba (records QVDEMO01 to QVDEMO04, which the shipped database does not
# hold) and the demo ROM image made at build time from its record QVDEMO01, so the quick
# scan (menu item 1) finds an exact match with verdict A. It runs in build/demo, so that a
# ROM captured with menu item 5 lands there and not among the sources; the demonstration
# database is copied there, where QUARVEL looks first, and the layouts come from data/.
set -eu
cd "$(dirname "$0")/.."
project=$(pwd)
tools/install_deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target quarvel rom_capt demo_rom
mkdir -p build/demo
cp data/demo/quarvel.dba build/demo/quarvel.dba
cd build/demo
QUARVEL_DATA_DIR="$project/data" exec ../quarvel/quarvel --rom ../data/demo.rom "$@"
