// Looking DOS names up on the disk, for the host layer itself: the entry of a directory
// that a name means, the directories searched for read-only data files and the directory
// of the running program. Program code names files by their DOS names (host/files.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace host {

// The entry of `directory` whose name equals `name`, in its disk form or as the raw
// CP437 bytes, without regard to ASCII letter case; an exact match wins over others, the
// disk form over the raw one. Empty when there is none.
std::optional<std::filesystem::path> find_in_directory(const std::filesystem::path& directory,
                                                       std::string_view name);

// Where read-only data files are searched after the current directory: QUARVEL_DATA_DIR
// from the environment when set, else the data directory installed beside the running
// program (../share/quarvel from its bin directory), then the configured one.
std::vector<std::filesystem::path> data_directories();

// A read-only data file: the current directory first, then the data directories.
std::optional<std::filesystem::path> find_data_file(std::string_view name);

// The directory the running program was started from (for finding companion programs).
std::filesystem::path program_directory();

}  // namespace host
