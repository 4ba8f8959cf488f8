#!/bin/sh
# Installs the build tree into a temporary prefix and checks what a user gets there: the
# four programs, their manual pages (rendered by man without a warning) and the data files,
# and that the installed programs find their data from any directory.
#   install_test.sh BUILD_DIR [ROM_IMAGE]
set -eu

build_dir=$1
rom_image=${2:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
    echo "install test: $*" >&2
    exit 1
}

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }

for program in quarvel korvath talvor rom_capt; do
    [ -x "$prefix/bin/$program" ] || fail "$prefix/bin/$program is not installed"
    page=$prefix/share/man/man1/$program.1
    [ -f "$page" ] || fail "$page is not installed"
    MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/warnings.txt" ||
        fail "man cannot render $page"
    [ -s "$work/warnings.txt" ] && { cat "$work/warnings.txt" >&2; fail "man warns about $page"; }
    name=$(echo "$program" | tr '[:lower:]' '[:upper:]')
    grep -q "^$name(1)" "$work/page.txt" || fail "$page does not render as $name(1)"
    found=$(MANPATH=$prefix/share/man man -w "$program") || fail "man -w does not find $program"
    [ "$found" = "$page" ] || fail "man -w $program gives $found, not $page"
done
for file in quarvel.dba quarvel1.scr quarvel2.scr; do
    [ -f "$prefix/share/quarvel/$file" ] || fail "$prefix/share/quarvel/$file is not installed"
done

# The installed QUARVEL, started from an empty directory with no data directory named,
# finds the database installed beside it.
if [ -n "$rom_image" ]; then
    mkdir "$work/elsewhere"
    cd "$work/elsewhere"
    status=0
    env -u QUARVEL_DATA_DIR -u QUARVEL_ROM "$prefix/bin/quarvel" --identify --json "$rom_image" \
        >"$work/identify.json" 2>"$work/identify.err" || status=$?
    [ "$status" -le 1 ] || { cat "$work/identify.err" >&2; fail "installed quarvel --identify failed"; }
    grep -q "\"database\": \"$prefix/share/quarvel/quarvel.dba\"" "$work/identify.json" ||
        { cat "$work/identify.json" >&2; fail "installed quarvel did not read its installed database"; }
    echo "install test: the installed quarvel read $prefix/share/quarvel/quarvel.dba"
fi
echo "install test: installed into $prefix and checked"
