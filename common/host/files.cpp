#include "host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/ascii.h"
#include "host/cp437.h"
#include "host/file_lookup.h"
#include "host/unique_fd.h"

#ifndef QUARVEL_DATA_DIR
#define QUARVEL_DATA_DIR "/usr/local/share/quarvel"
#endif
// The installed data directory seen from the installed programs' directory, so that an
// installation moved to another prefix still finds its own data.
#ifndef QUARVEL_DATA_DIR_FROM_BIN
#define QUARVEL_DATA_DIR_FROM_BIN "../share/quarvel"
#endif

namespace host {

namespace fs = std::filesystem;

std::string disk_name(std::string_view dos_name) {
    return cp437_to_utf8(dos_name, KeptAscii::all);
}

std::optional<fs::path> find_in_directory(const fs::path& directory, std::string_view name) {
    std::string on_disk = disk_name(name);
    std::error_code ec;
    for (std::string_view form : {std::string_view(on_disk), name}) {
        fs::path exact = directory / fs::path(std::string(form));
        if (fs::exists(exact, ec)) {
            return exact;
        }
    }
    std::optional<fs::path> found;
    bool found_on_disk_form = false;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        bool as_disk_form = ascii::equal_ignoring_case(entry, on_disk);
        if (!as_disk_form && !ascii::equal_ignoring_case(entry, name)) {
            continue;
        }
        // The same choice every time when several differ in case: the disk form first,
        // then the smallest name.
        if (!found || (as_disk_form && !found_on_disk_form) ||
            (as_disk_form == found_on_disk_form && entry < found->filename().string())) {
            found = it->path();
            found_on_disk_form = as_disk_form;
        }
    }
    return found;
}

std::string dos_path(std::string_view name) {
    // A name with a directory is a path the user gave, used as it stands; only a bare name
    // is a DOS file of the current directory.
    if (fs::path(std::string(name)).has_parent_path()) {
        return std::string(name);
    }
    if (auto found = find_in_directory(".", name)) {
        return found->filename().string();
    }
    return disk_name(name);
}

std::vector<fs::path> data_directories() {
    std::vector<fs::path> dirs;
    if (const char* env = std::getenv("QUARVEL_DATA_DIR"); env != nullptr && *env != '\0') {
        dirs.emplace_back(env);
    } else {
        dirs.push_back((program_directory() / QUARVEL_DATA_DIR_FROM_BIN).lexically_normal());
        fs::path configured{QUARVEL_DATA_DIR};
        if (configured.lexically_normal() != dirs.front()) {
            dirs.push_back(configured);
        }
    }
    return dirs;
}

std::optional<fs::path> find_data_file(std::string_view name) {
    if (auto here = find_in_directory(".", name)) {
        return here->filename();
    }
    for (const fs::path& dir : data_directories()) {
        if (auto there = find_in_directory(dir, name)) {
            return there;
        }
    }
    return std::nullopt;
}

base::Result<FileText> read_file(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return base::Error{path + ": " + std::strerror(errno)};
    }
    FileText result;
    result.path = path;
    // A file on the disk is read straight into a string of its size; a stream in blocks.
    struct stat status {};
    std::size_t limit = data_stream_max_bytes;
    const char* too_long = ": longer than 64 MiB, too long for a data file";
    if (::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode)) {
        limit = data_file_max_bytes;
        too_long = ": larger than 1 GiB, too large for a data file";
        if (static_cast<std::uint64_t>(status.st_size) > limit) {
            return base::Error{path + too_long};
        }
        // One byte more, for the read that finds the end.
        result.bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
    }
    std::size_t filled = 0;
    for (;;) {
        if (filled == result.bytes.size()) {
            result.bytes.resize(filled + 65536);
        }
        ssize_t n = ::read(fd.get(), result.bytes.data() + filled, result.bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return base::Error{path + ": " + std::strerror(errno)};
        }
        if (n == 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
        if (filled > limit) {
            return base::Error{path + too_long};
        }
    }
    result.bytes.resize(filled);
    return result;
}

base::Result<FileText> read_data_file(std::string_view name) {
    auto path = find_data_file(name);
    if (!path) {
        std::string searched = "the current directory";
        for (const fs::path& dir : data_directories()) {
            searched += ", " + dir.string();
        }
        return base::Error{std::string(name) + ": No such file (searched " + searched + ")"};
    }
    return read_file(path->string());
}

base::Result<void> write_file_whole(std::string_view dos_name, std::string_view bytes) {
    fs::path target = dos_path(dos_name);
    std::string temporary = target.string() + ".XXXXXX";
    UniqueFd fd(::mkstemp(temporary.data()));
    if (!fd.valid()) {
        return base::Error{"cannot create a temporary file beside " + target.string() + ": " +
                           std::strerror(errno)};
    }
    auto fail = [&](int error) {
        fd.reset();
        ::unlink(temporary.c_str());
        return base::Error{target.string() + ": " + std::strerror(error)};
    };
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t n = ::write(fd.get(), rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(errno);
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // mkstemp makes the file private; a written file gets the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd.get(), 0666 & ~mask) != 0 || ::fsync(fd.get()) != 0) {
        return fail(errno);
    }
    if (int error = fd.close(); error != 0) {
        return fail(error);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return base::Error{"cannot rename " + temporary + " to " + target.string() + ": " +
                           std::strerror(error)};
    }
    return {};
}

base::Result<void> rename_replacing(std::string_view from, std::string_view to) {
    fs::path source = dos_path(from);
    fs::path existing = dos_path(to);  // an older file of that name, in any letter case
    fs::path target = fs::path(to).has_parent_path() ? fs::path(to) : fs::path(disk_name(to));
    // The older file goes only once the rename has worked: rename() itself replaces one of
    // exactly the new name, and one spelt in other letters is deleted after it. A rename
    // that fails thus leaves both files as they were.
    std::error_code ec;
    bool older_in_other_letters =
        existing != target && fs::exists(existing, ec) && !fs::equivalent(source, existing, ec);
    if (::rename(source.c_str(), target.c_str()) != 0) {
        return base::Error{"cannot rename " + source.string() + " to " + target.string() + ": " +
                           std::strerror(errno)};
    }
    if (older_in_other_letters) {
        ::unlink(existing.c_str());  // a failed deletion leaves a second spelling behind
    }
    return {};
}

bool names_same_file(std::string_view dos_name, std::string_view path) {
    std::error_code ec;
    return fs::equivalent(dos_path(dos_name), fs::path(std::string(path)), ec);
}

bool names_existing_file(std::string_view path) {
    std::error_code ec;
    fs::file_status status = fs::status(fs::path(std::string(path)), ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

bool names_directory(std::string_view path) {
    std::error_code ec;
    return fs::is_directory(fs::path(std::string(path)), ec);
}

fs::path program_directory() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return fs::current_path(ec);
    }
    return self.parent_path();
}

}  // namespace host
