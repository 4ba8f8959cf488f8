#!/bin/sh
# The rule of program code (quarvel/, korvath/, talvor/, rom_capt/): it reaches the
# terminal, files, processes and the environment only through common/console and
# common/host. The build runs both checks for each program and fails when one does:
#
#   check_program_code.sh includes PROGRAM INCLUDE_DIRS FILE...
#       before the program's code is compiled: its files, and every header its own include
#       folders reach (INCLUDE_DIRS, a list separated by semicolons), include no system
#       header for those (<cstdio>, <cstdlib>, <iostream>, <fstream>, <filesystem>,
#       <unistd.h>, <sys/...> ...) and reach no project header by a path that goes round
#       the include folders ("../common/host/terminal_backend.h");
#   check_program_code.sh calls NM PROGRAM OBJECT...
#       before the program is linked: its compiled code (objects and archives) calls no
#       function of the C library, POSIX or the C++ library for them (fopen, popen,
#       system, getenv, write, fork, std::cout, std::ofstream, std::filesystem ...), also
#       none that a standard header brings in unasked.
#
# Every fault is printed as "FILE:LINE: ..." or "OBJECT: SYMBOL"; the exit status is 1
# when there is one.
set -eu

mode=$1
shift

fail_header() {
    echo "check_program_code ($program): $1" >&2
}

case $mode in
    includes)
        program=$1
        include_dirs=$2
        shift 2
        reached=""
        old_ifs=$IFS
        IFS=';'
        for dir in $include_dirs; do
            IFS=$old_ifs
            if [ -d "$dir" ]; then
                reached="$reached $(find -L "$dir" -name '*.h' | sort | tr '\n' ' ')"
            fi
            IFS=';'
        done
        IFS=$old_ifs
        failures=0
        include='^[[:space:]]*#[[:space:]]*include[[:space:]]*'
        # shellcheck disable=SC2086
        if grep -H -n -E "${include}[\"<](\.\./|common/|/)" "$@" $reached >&2; then
            fail_header "the headers above are reached by a path that goes round the include folders"
            failures=1
        fi
        system='unistd\.h|termios\.h|fcntl\.h|sys/[^>]*|signal\.h|csignal|term\.h|curses\.h'
        system="$system|ncurses\.h|dirent\.h|poll\.h|pty\.h|spawn\.h|dlfcn\.h|pwd\.h|grp\.h"
        system="$system|glob\.h|wordexp\.h|syslog\.h|err\.h|netdb\.h|arpa/[^>]*|netinet/[^>]*"
        system="$system|filesystem|fstream|iostream|cstdio|stdio\.h|stdio_ext\.h|cstdlib"
        system="$system|stdlib\.h|cwchar|wchar\.h|clocale|locale\.h"
        # shellcheck disable=SC2086
        if grep -H -n -E "${include}<($system)>" "$@" $reached >&2; then
            fail_header "the system headers above are for the terminal, files, processes or the environment; ask common/console or common/host"
            failures=1
        fi
        exit "$failures"
        ;;
    calls)
        nm=$1
        program=$2
        shift 2
        work=$(mktemp -d)
        trap 'rm -rf "$work"' EXIT
        # "OBJECT: SYMBOL" for every symbol the code uses and does not define.
        "$nm" -u -P -A "$@" | awk '{ print $1, $2 }' >"$work/raw"
        "$nm" -u -C -P -A "$@" >"$work/demangled"
        # The C library and POSIX: files and streams, processes, signals, the environment,
        # the terminal and the file system.
        awk '
            BEGIN {
                n = split("fopen fopen64 freopen freopen64 fdopen fmemopen open_memstream " \
                    "fclose fcloseall fflush fflush_unlocked fwrite fwrite_unlocked fread " \
                    "fread_unlocked fputs fputs_unlocked fputc putc putchar puts putw printf " \
                    "fprintf vprintf vfprintf dprintf vdprintf __printf_chk __fprintf_chk " \
                    "__vprintf_chk __vfprintf_chk __dprintf_chk perror fgets fgets_unlocked " \
                    "__fgets_chk fgetc getc getchar gets getline getdelim getw scanf fscanf " \
                    "vscanf vfscanf __isoc99_scanf __isoc99_fscanf __isoc99_vscanf " \
                    "__isoc99_vfscanf __isoc23_scanf __isoc23_fscanf ungetc fseek fseeko " \
                    "fseeko64 ftell ftello ftello64 rewind fgetpos fsetpos feof ferror " \
                    "clearerr fileno setvbuf setbuf setlinebuf stdin stdout stderr popen " \
                    "pclose tmpfile tmpfile64 tmpnam tempnam remove rename renameat renameat2 " \
                    "system getenv secure_getenv setenv unsetenv putenv clearenv environ " \
                    "exit _exit _Exit quick_exit mkstemp mkstemp64 mkstemps mkostemp mkdtemp " \
                    "realpath open open64 __open_2 __open64_2 openat openat64 creat creat64 " \
                    "read __read_chk readv pread pread64 write writev pwrite pwrite64 close " \
                    "lseek lseek64 dup dup2 dup3 pipe pipe2 fcntl fcntl64 ioctl fsync " \
                    "fdatasync sync truncate ftruncate ftruncate64 fork vfork execv execve " \
                    "execvp execvpe execl execle execlp fexecve posix_spawn posix_spawnp " \
                    "wait waitpid wait3 wait4 waitid kill killpg signal sigaction " \
                    "tcgetattr tcsetattr tcgetpgrp tcsetpgrp tcdrain tcflush isatty ttyname " \
                    "ttyname_r unlink unlinkat rmdir mkdir mkdirat mkfifo chdir fchdir getcwd " \
                    "opendir fdopendir readdir readdir64 readdir_r closedir scandir stat " \
                    "stat64 fstat fstat64 lstat lstat64 fstatat fstatat64 statx __xstat " \
                    "__fxstat __lxstat __xstat64 __fxstat64 __lxstat64 access faccessat " \
                    "euidaccess chmod fchmod chown fchown lchown link linkat symlink " \
                    "symlinkat readlink readlinkat umask mmap mmap64 munmap mprotect select " \
                    "pselect poll ppoll socket connect bind listen accept setlocale " \
                    "setupterm tigetstr tigetnum tigetflag tputs tparm dlopen syslog", names, " ")
                for (i = 1; i <= n; ++i) {
                    refused[names[i]] = 1
                }
            }
            $2 in refused { print $1 " " $2; found = 1 }
            END { exit found ? 1 : 0 }
        ' "$work/raw" >"$work/c_calls" || true
        # The C++ library: the standard streams, file streams and the file system.
        grep -E 'std::(filesystem::|basic_(i|o|)fstream|basic_filebuf|(w|)(cout|cerr|clog|cin)\b|ios_base::Init)' \
            "$work/demangled" | sed 's/ [Uw] *$//' >"$work/cxx_calls" || true
        if [ -s "$work/c_calls" ] || [ -s "$work/cxx_calls" ]; then
            cat "$work/c_calls" "$work/cxx_calls" >&2
            fail_header "the code above calls the system for the terminal, files, processes or the environment; ask common/console or common/host"
            exit 1
        fi
        exit 0
        ;;
    *)
        echo "usage: check_program_code.sh includes PROGRAM INCLUDE_DIRS FILE..." >&2
        echo "       check_program_code.sh calls NM PROGRAM OBJECT..." >&2
        exit 2
        ;;
esac
