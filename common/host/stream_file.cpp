#include "host/stream_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include "host/file_lookup.h"
#include "host/files.h"
#include "host/unique_fd.h"

namespace host {

namespace {

// The file that `dos_name` names in `directory`: the existing entry in any letter case,
// else the name as given.
std::filesystem::path resolve(std::string_view directory, std::string_view dos_name) {
    if (directory.empty() || directory == ".") {
        return dos_path(dos_name);
    }
    std::filesystem::path dir{std::string(directory)};
    if (auto found = find_in_directory(dir, dos_name)) {
        return *found;
    }
    return dir / disk_name(dos_name);
}

}  // namespace

std::optional<StreamReader> StreamReader::open(std::string_view directory,
                                               std::string_view dos_name) {
    std::filesystem::path path = resolve(directory, dos_name);
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    StreamReader reader;
    reader.fd_ = std::move(fd);
    reader.buffer_.resize(buffer_bytes);
    return reader;
}

std::string_view StreamReader::available() {
    if (start_ < end_) {
        return std::string_view(buffer_).substr(start_, end_ - start_);
    }
    start_ = 0;
    end_ = 0;
    if (!fd_.valid() || failed_ || at_end_) {
        return {};
    }
    for (;;) {
        ssize_t n = ::read(fd_.get(), buffer_.data(), buffer_.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            failed_ = true;
        } else if (n == 0) {
            at_end_ = true;
        } else {
            end_ = static_cast<std::size_t>(n);
        }
        break;
    }
    return std::string_view(buffer_).substr(0, end_);
}

void StreamReader::close() {
    fd_.reset();
}

std::optional<StreamWriter> StreamWriter::create(std::string_view directory,
                                                 std::string_view dos_name) {
    // A write past the file size limit then fails like any other write, with an error
    // the program reports, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::filesystem::path path = resolve(directory, dos_name);
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        return std::nullopt;
    }
    StreamWriter writer;
    writer.fd_ = std::move(fd);
    writer.buffer_.reserve(buffer_bytes);
    return writer;
}

std::optional<StreamWriter> StreamWriter::create_replacing(std::string_view directory,
                                                           std::string_view dos_name,
                                                           std::string_view temporary_name) {
    std::filesystem::path target = resolve(directory, dos_name);
    struct stat info {};
    bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        return create(directory, dos_name);  // a device or a pipe holds no older file
    }
    // A file its owner made read-only is not replaced behind their back.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        return std::nullopt;
    }
    std::signal(SIGXFSZ, SIG_IGN);  // as in create()
    std::filesystem::path temporary = resolve(directory, temporary_name);
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        return std::nullopt;
    }
    if (exists) {
        ::fchmod(fd.get(), info.st_mode & 07777);  // a failure leaves the usual permissions
    }
    StreamWriter writer;
    writer.fd_ = std::move(fd);
    writer.buffer_.reserve(buffer_bytes);
    writer.temporary_path_ = temporary.string();
    writer.final_path_ = target.string();
    return writer;
}

StreamWriter::StreamWriter(StreamWriter&& other) noexcept {
    *this = std::move(other);
}

StreamWriter& StreamWriter::operator=(StreamWriter&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::move(other.fd_);
        failed_ = other.failed_;
        buffer_ = std::move(other.buffer_);
        temporary_path_ = std::move(other.temporary_path_);
        final_path_ = std::move(other.final_path_);
        other.buffer_.clear();
        other.temporary_path_.clear();
        other.final_path_.clear();
    }
    return *this;
}

StreamWriter::~StreamWriter() {
    close();
}

bool StreamWriter::write(std::string_view bytes) {
    if (failed_ || !fd_.valid()) {
        return false;
    }
    if (buffer_.size() + bytes.size() > buffer_bytes && !flush()) {
        return false;
    }
    if (bytes.size() >= buffer_bytes) {
        buffer_.assign(bytes);  // larger than the buffer: goes out on its own
        return flush();
    }
    buffer_.append(bytes);
    return true;
}

bool StreamWriter::flush() {
    if (failed_ || !fd_.valid()) {
        buffer_.clear();
        return false;
    }
    std::string_view rest = buffer_;
    while (!rest.empty()) {
        ssize_t n = ::write(fd_.get(), rest.data(), rest.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failed_ = true;  // what did not go out is dropped: nothing is written out of order
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    buffer_.clear();
    return !failed_;
}

bool StreamWriter::close() {
    if (!fd_.valid()) {
        return !failed_;
    }
    bool ok = flush();
    if (fd_.close() != 0) {
        ok = false;
        failed_ = true;
    }
    return ok;
}

bool StreamWriter::finish() {
    if (!fd_.valid() || final_path_.empty()) {
        return close();
    }
    // On the disk before it takes the name, so a crash cannot leave a report that is
    // complete in name only.
    bool ok = flush() && ::fsync(fd_.get()) == 0;
    ok = close() && ok;
    if (ok && ::rename(temporary_path_.c_str(), final_path_.c_str()) != 0) {
        ok = false;
        failed_ = true;
    }
    return ok;
}

}  // namespace host
