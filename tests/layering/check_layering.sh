#!/bin/sh
# Proves the layering for one program: compiled with the program's own include folders,
# every public header of the host layer is found, while every other header of the host
# layer and every header of a library the program does not link is not found, so that
# including one fails the build. Its sources also reach no header by a relative path and
# include no terminal, file-system or process header of the system.
#
# check_layering.sh COMPILER SOURCE_ROOT PROGRAM_FOLDER INCLUDE_DIRS PUBLIC_HOST_HEADERS
#                   FOREIGN_FOLDERS
# (the last three are lists separated by semicolons, as CMake passes them)
set -eu
compiler=$1
root=$2
program=$3
include_dirs=$4
public_headers=$5
foreign_folders=$6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

flags=""
old_ifs=$IFS
IFS=';'
for dir in $include_dirs; do
    flags="$flags -I$dir"
done
IFS=$old_ifs
failures=0

fail() {
    echo "FAIL ($program): $*"
    failures=$((failures + 1))
}

# Compiles one translation unit read from standard input; its diagnostics go to $work/out.
compile() {
    # shellcheck disable=SC2086
    "$compiler" -std=c++20 -fsyntax-only $flags -x c++ - >"$work/out" 2>&1
}

expect_not_found() {
    if printf '#include "%s"\n' "$1" | compile; then
        fail "\"$1\" can be included"
    elif ! grep -q -e "No such file" -e "file not found" "$work/out"; then
        fail "\"$1\" fails for another reason:"
        cat "$work/out"
    fi
}

# The public headers of the host layer, all in one unit.
probe=""
for header in $(echo "$public_headers" | tr ';' ' '); do
    probe="$probe#include \"host/$header\"
"
done
if ! printf '%s' "$probe" | compile; then
    fail "the public host headers do not compile:"
    cat "$work/out"
fi

# The rest of the host layer.
checked_private=0
for path in "$root"/common/host/*.h; do
    header=$(basename "$path")
    case ";$public_headers;" in
        *";$header;"*) ;;
        *)
            expect_not_found "host/$header"
            checked_private=$((checked_private + 1))
            ;;
    esac
done
# A mistake in the lists must not make the check vacuous.
case ";$public_headers;" in
    *";terminal_backend.h;"*) fail "the terminal back end is among the public headers" ;;
esac
[ "$checked_private" -gt 0 ] || fail "no private host header was checked"

# The libraries the program does not link.
for folder in $(echo "$foreign_folders" | tr ';' ' '); do
    case $folder in
        console | records) dir=$root/common/$folder ;;
        support) dir=$root/tests/support ;;
        *) dir=$root/$folder ;;
    esac
    for path in "$dir"/*.h; do
        expect_not_found "$folder/$(basename "$path")"
    done
done

# The program's sources themselves.
sources=$(find "$root/$program" -name '*.cpp' -o -name '*.h')
# shellcheck disable=SC2086
if grep -n -e '#include *["<]\.\./' -e '#include *["<]common/' $sources; then
    fail "a header is reached by a path that goes round the include folders"
fi
forbidden_system='#include *<\(unistd\.h\|termios\.h\|fcntl\.h\|sys/[^>]*\|signal\.h\|csignal\|term\.h\|curses\.h\|ncurses\.h\|dirent\.h\|poll\.h\|pty\.h\|spawn\.h\|filesystem\|fstream\)>'
# shellcheck disable=SC2086
if grep -n -e "$forbidden_system" $sources; then
    fail "a terminal, file-system or process header of the system is included"
fi

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "$program: layering holds ($checked_private private host headers unreachable)"
