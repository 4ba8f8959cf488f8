#!/bin/sh
# Proves the layering for one program: compiled with the program's own include folders,
# every public header of the host layer is found, while every other header of the host
# layer and every header of a library the program does not link is not found, so that
# including one fails the build. The build's own check of program code
# (tools/check_program_code.sh) holds for the program's sources, and refuses each kind of
# fault planted in a probe: a system header for the terminal, files, processes or the
# environment, a header reached by a relative path, in a source or in a header the include
# folders reach, and compiled code that calls the system for them.
#
# check_layering.sh COMPILER NM SOURCE_ROOT PROGRAM_FOLDER INCLUDE_DIRS PUBLIC_HOST_HEADERS
#                   FOREIGN_FOLDERS
# (the last three are lists separated by semicolons, as CMake passes them)
set -eu
compiler=$1
nm=$2
root=$3
program=$4
include_dirs=$5
public_headers=$6
foreign_folders=$7
check_code="$root/tools/check_program_code.sh"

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

# The program's sources themselves, as the build checks them.
sources=$(find "$root/$program" -name '*.cpp' -o -name '*.h')
# shellcheck disable=SC2086
if ! sh "$check_code" includes "$program" "$include_dirs" $sources 2>"$work/out"; then
    fail "the build's check refuses the program's includes:"
    cat "$work/out"
fi

# Faults planted in probes, each of which the build's check must refuse.
mkdir "$work/planted" "$work/reached" "$work/reached/lib"
expect_refused() {
    if sh "$check_code" "$@" >"$work/out" 2>&1; then
        fail "the build's check lets through: $planted"
    fi
}
for header in '<cstdio>' '<stdio.h>' '<cstdlib>' '<stdlib.h>' '<iostream>' '<fstream>' \
    '<filesystem>' '<unistd.h>' '<fcntl.h>' '<sys/stat.h>' '<termios.h>' '<csignal>' \
    '"../common/host/terminal_backend.h"' '"common/host/files.h"'; do
    planted="#include $header"
    printf '%s\n' "$planted" >"$work/planted/probe.cpp"
    expect_refused includes "$program" "" "$work/planted/probe.cpp"
    # The same in a header that the include folders reach, under a clean source.
    printf '%s\n' "$planted" >"$work/reached/lib/reached.h"
    printf '#include "lib/reached.h"\n' >"$work/planted/probe.cpp"
    planted="$planted, in a header the include folders reach"
    expect_refused includes "$program" "$work/reached" "$work/planted/probe.cpp"
done
rm "$work/reached/lib/reached.h"
printf '#include <string>\n#include "host/files.h"\n' >"$work/planted/probe.cpp"
if ! sh "$check_code" includes "$program" "$work/reached" "$work/planted/probe.cpp" \
    >"$work/out" 2>&1; then
    fail "the build's check refuses a clean probe:"
    cat "$work/out"
fi

# Calls, each compiled with the program's include folders and only the headers it names;
# <string> alone reaches std::fopen and std::getenv in the C++ library used here.
compile_object() {
    # shellcheck disable=SC2086
    "$compiler" -std=c++20 -c $flags -x c++ - -o "$work/planted/probe.o" >"$work/out" 2>&1
}
while IFS='|' read -r headers expression; do
    planted="$expression"
    {
        for header in $headers; do
            printf '#include <%s>\n' "$header"
        done
        printf 'bool planted_probe() { return %s; }\n' "$expression"
    } | compile_object || {
        fail "the probe for $planted does not compile:"
        cat "$work/out"
        continue
    }
    expect_refused calls "$nm" "$program" "$work/planted/probe.o"
done <<'PROBES'
string|std::fopen("x", "r") != nullptr
string|std::getenv("HOME") != nullptr
cstdio|std::printf("x") > 0
cstdio|std::fwrite("x", 1, 1, stdout) == 1
cstdio|popen("x", "r") != nullptr
cstdlib|std::system("x") == 0
unistd.h|::write(1, "x", 1) == 1
unistd.h|::fork() == 0
unistd.h|::isatty(0) == 1
iostream|(std::cout << 1).good()
fstream|std::ofstream("x").good()
filesystem|std::filesystem::exists("x")
PROBES
planted="a clean probe"
printf '%s\n' '#include <string>' '#include "host/standard_streams.h"' \
    'bool planted_probe() { return host::print_output("probe", std::to_string(1)); }' |
    compile_object || {
    fail "the clean probe does not compile:"
    cat "$work/out"
}
if ! sh "$check_code" calls "$nm" "$program" "$work/planted/probe.o" >"$work/out" 2>&1; then
    fail "the build's check refuses a clean probe:"
    cat "$work/out"
fi

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "$program: layering holds ($checked_private private host headers unreachable)"
