// DOS file names on a Unix file system: names are looked up without regard to letter
// case, read-only data files fall back to the installed data directory. A DOS name holds
// CP437 bytes; on the disk it is UTF-8, and a file that an older version made with the
// raw CP437 bytes in its name is still found.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace host {

// The name a DOS name has on the disk: ASCII as it is, each byte 80h-FFh as the UTF-8
// form of its CP437 character (82h, "é", becomes C3h A9h).
std::string disk_name(std::string_view dos_name);

// A DOS name in the current directory: the existing file it names, or, when there is
// none, its disk form (for creating it). A name with a directory is a path the user
// gave and is used as it stands.
std::string dos_path(std::string_view name);

struct FileText {
    std::string bytes;
    std::string path;  // the file that was read, for messages
};

// Reads a whole file. The error says which file and why ("quarvel.dba: No such file").
// The largest data file read whole (the database, a layout): a file on the disk of up to
// 1 GiB (a database of some three million records), known before it is read; from a pipe
// or a device, whose end is not known, up to 64 MiB, so that one without end (/dev/zero)
// is refused soon.
constexpr std::size_t data_file_max_bytes = std::size_t{1} << 30;
constexpr std::size_t data_stream_max_bytes = 64 * 1024 * 1024;

// Reads a whole file of at most data_file_max_bytes (data_stream_max_bytes when it is not
// a file on the disk); a longer one is an error.
base::Result<FileText> read_file(const std::string& path);
// A read-only data file, found in the current directory first, then in the data
// directories (host/file_lookup.h), read with read_file; the error names `name` when no
// file was found.
base::Result<FileText> read_data_file(std::string_view name);

// Writes a whole file of the current directory, `dos_name` (an existing file of that name
// in any letter case is replaced), whole or not at all: the bytes go to a temporary file
// beside it, which takes the name only once every byte is on the disk. On failure the
// temporary file is removed and an older file of that name is left as it was; the error
// says why.
base::Result<void> write_file_whole(std::string_view dos_name, std::string_view bytes);

// Renames `from` to `to` in the current directory, replacing a file `to` in any letter
// case. Both are DOS names. The error says why the rename failed; the older file is then
// left as it was.
base::Result<void> rename_replacing(std::string_view from, std::string_view to);

// Whether the DOS name `dos_name` of the current directory names the file at `path`
// itself, however the path is written. False when either does not exist.
bool names_same_file(std::string_view dos_name, std::string_view path);

// Whether `path` names something that exists and is not a directory (a file, a device,
// a pipe), as the user gave it.
bool names_existing_file(std::string_view path);
// Whether `path` names a directory, as the user gave it.
bool names_directory(std::string_view path);

}  // namespace host
