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

# The installed programs on a terminal (tmux at 80x25), from the same empty directory:
# QUARVEL's main menu counts the installed database's records (the layouts are read
# before it shows), and in KORVATH Enter on the tree's root shows the installed
# database's record of the root, IBM-001.
if [ -n "$rom_image" ] && command -v tmux >/dev/null 2>&1; then
    sockets=""
    trap 'for s in $sockets; do tmux -L "$s" kill-server 2>/dev/null; done; rm -rf "$work"' EXIT
    database=$prefix/share/quarvel/quarvel.dba
    # The screen once it shows `text`, or a failure after about 10 seconds.
    wait_for() {
        tries=0
        while :; do
            tmux -L "$socket" capture-pane -p >"$work/screen.txt" 2>/dev/null || :
            grep -qF -- "$1" "$work/screen.txt" && return 0
            tries=$((tries + 1))
            [ "$tries" -le 100 ] || { cat "$work/screen.txt" >&2; fail "$2"; }
            sleep 0.1
        done
    }
    # Each program on a tmux server of its own.
    run_on_terminal() {
        socket=quarvel-install-$$-$2
        sockets="$sockets $socket"
        tmux -L "$socket" new-session -d -x 80 -y 25 -c "$work/elsewhere" \
            "env -u QUARVEL_DATA_DIR -u QUARVEL_ROM TERM=tmux-256color $1; sleep 30"
    }
    count=$(grep -c '^known_bios(' "$database")
    run_on_terminal "$prefix/bin/quarvel --rom $rom_image" quarvel
    wait_for "Your BIOS ROM and $count BIOS Database" \
        "the installed quarvel does not show its main menu with the installed database"
    tmux -L "$socket" send-keys Escape
    root_pc=$(grep -a '","IBM-001","' "$database" | cut -d'"' -f2 | cut -c1-20)
    [ -n "$root_pc" ] || fail "$database holds no record IBM-001 for the tree's root"
    run_on_terminal "$prefix/bin/korvath" korvath
    wait_for "KORVATH 1.28" "the installed korvath does not show its help window"
    tmux -L "$socket" send-keys x
    wait_for "Family Members" "the installed korvath does not draw the tree"
    # From the top-left corner to the root's label, "Original IBM PC", on screen row 21 from
    # column 23: one key at a time, each waited for, so the walk holds however slowly the
    # program runs (under the sanitizers, on a busy machine).
    move_to() {  # key forward, key back, tmux cursor variable, target
        tries=0
        while :; do
            at=$(tmux -L "$socket" display-message -p "#{$3}")
            [ "$at" -eq "$4" ] && return 0
            tries=$((tries + 1))
            [ "$tries" -le 200 ] || fail "the cursor does not reach $3 $4 in the installed korvath"
            if [ "$at" -lt "$4" ]; then key=$1; else key=$2; fi
            tmux -L "$socket" send-keys "$key"
            waited=0
            while [ "$(tmux -L "$socket" display-message -p "#{$3}")" = "$at" ] &&
                [ "$waited" -lt 20 ]; do
                sleep 0.05
                waited=$((waited + 1))
            done
        done
    }
    move_to Down Up cursor_y 21
    move_to Right Left cursor_x 26
    # An Enter that comes while the draw pass after the last key still runs sees only the
    # labels drawn so far and may show nothing: it is sent again until the pop-up shows.
    shown() { tmux -L "$socket" capture-pane -p | grep -qF -- "PC: $root_pc"; }
    presses=0
    until shown; do
        presses=$((presses + 1))
        [ "$presses" -le 5 ] || fail "Enter on the root in the installed korvath does not show IBM-001"
        tmux -L "$socket" send-keys Enter
        waited=0
        until shown || [ "$waited" -ge 30 ]; do
            sleep 0.1
            waited=$((waited + 1))
        done
    done
    echo "install test: the installed quarvel and korvath found their data on a terminal"
fi
echo "install test: installed into $prefix and checked"
