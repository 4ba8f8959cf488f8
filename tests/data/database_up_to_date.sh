#!/bin/sh
# The shipped database is what tools/make_database.py makes from the ROM collection with
# this build's quarvel: a change to the record builder or the facts reader that would give
# other records fails here until the database is made again.
# Arguments: the project's source directory and the quarvel program.
set -u
source_dir=$1
quarvel=$2
shared=$(dirname "$source_dir")/shared
roms=${QUARVEL_ROMS_DIR:-$shared/roms}
if [ ! -f "$roms/MANIFEST.tsv" ] || [ ! -f "$shared/rom-pairs/PAIRS.tsv" ]; then
    echo "the ROM collection ($roms, $shared/rom-pairs) is absent: nothing to compare"
    exit 77
fi
if ! command -v python3 >/dev/null 2>&1; then
    echo "python3 is not installed: the database script cannot run"
    exit 77
fi
# The lines about records that only the CRC tells apart are known; the verdict is the last.
python3 "$source_dir/tools/make_database.py" --quarvel "$quarvel" --check 2>/dev/null
status=$?
if [ "$status" -ne 0 ]; then
    echo "make the database again: tools/make_database.py --quarvel $quarvel"
fi
exit "$status"
