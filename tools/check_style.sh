#!/bin/sh
# The style checks CI runs before it builds: every C++ file as clang-format 14 formats it
# with the repository's .clang-format, and every include of a project header spelled from
# its library's root ("host/files.h", never "files.h" or "../common/host/files.h").
set -eu
cd "$(dirname "$0")/.."

format=clang-format-14
command -v "$format" >/dev/null 2>&1 || format=clang-format
if ! "$format" --version | grep -q "version 14\."; then
    echo "check_style: clang-format 14 is needed, found: $("$format" --version)" >&2
    exit 1
fi

status=0
files=$(git ls-files '*.cpp' '*.h')
# shellcheck disable=SC2086
if ! "$format" --dry-run --Werror $files; then
    echo "check_style: the files above are not formatted; run: $format -i FILE..." >&2
    status=1
fi
# shellcheck disable=SC2086
if grep -n -e '#include "[^/"]*"' -e '#include *["<]\.\./' $files; then
    echo "check_style: the includes above are not spelled from a library root" >&2
    status=1
fi
[ "$status" -eq 0 ] && echo "check_style: formatting and include spelling hold"
exit "$status"
