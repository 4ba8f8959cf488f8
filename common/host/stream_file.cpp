/*
 * Reads and writes files of any size through one 64 KiB buffer for each open file. Both sides
 * first turn a directory and a DOS name into a path, so an existing entry is found whatever its
 * letter case. A reader hands out views into its buffer and refills it once everything has been
 * consumed. A writer gathers small pieces, keeps its first failure in status_ and refuses all
 * later writes. A replacement file gets its final name only through finish(); close() or the
 * destructor alone leave it under the temporary one.
 */
#include "host/stream_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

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

base::Error file_error(const std::string& path, int error) {
    return base::Error{path + ": " + std::strerror(error)};
}

}  // namespace

base::Result<StreamReader> StreamReader::open(std::string_view directory,
                                              std::string_view dos_name) {
    std::filesystem::path path = resolve(directory, dos_name);
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return file_error(path.string(), errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return file_error(path.string(), errno);
    }
    // Opening a directory for reading succeeds on Linux and only read() would fail, so it is
    // refused here, where the caller still gets a reason.
    if (S_ISDIR(info.st_mode)) {
        return file_error(path.string(), EISDIR);
    }
    StreamReader reader;
    reader.fd_ = std::move(fd);
    // Resized, not just reserved: read() stores straight into the string's bytes, and end_ tells
    // how many of them are valid.
    reader.buffer_.resize(buffer_bytes);
    return reader;
}

// The view points into buffer_, so it must not be used after a later call that refills it. Each
// refill starts at the buffer's beginning and happens only when nothing is left to take, so no
// unread byte is overwritten. End of file and failure are remembered, and no further read() is
// tried after either. Bytes read ahead can still be taken after close().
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

base::Result<StreamWriter> StreamWriter::create(std::string_view directory,
                                                std::string_view dos_name) {
    // A write past the file size limit then fails like any other write, with an error
    // the program reports, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::filesystem::path path = resolve(directory, dos_name);
    // O_TRUNC empties an existing file at once, before a byte is written; create_replacing() is
    // the way to keep the old contents until the new ones are complete.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        return file_error(path.string(), errno);
    }
    StreamWriter writer;
    writer.fd_ = std::move(fd);
    writer.path_ = path.string();
    writer.buffer_.reserve(buffer_bytes);
    return writer;
}

base::Result<StreamWriter> StreamWriter::create_replacing(std::string_view directory,
                                                          std::string_view dos_name,
                                                          std::string_view temporary_name) {
    std::filesystem::path target = resolve(directory, dos_name);
    struct stat info {};
    bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        return file_error(target.string(), EISDIR);
    }
    if (exists && !S_ISREG(info.st_mode)) {
        return create(directory, dos_name);  // a device or a pipe holds no older file
    }
    // A file its owner made read-only is not replaced behind their back.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        return file_error(target.string(), errno);
    }
    std::signal(SIGXFSZ, SIG_IGN);  // as in create()
    std::filesystem::path temporary = resolve(directory, temporary_name);
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        return file_error(temporary.string(), errno);
    }
    if (exists) {
        ::fchmod(fd.get(), info.st_mode & 07777);  // a failure leaves the usual permissions
    }
    StreamWriter writer;
    writer.fd_ = std::move(fd);
    writer.buffer_.reserve(buffer_bytes);
    writer.path_ = temporary.string();
    writer.final_path_ = target.string();
    return writer;
}

StreamWriter::StreamWriter(StreamWriter&& other) noexcept {
    *this = std::move(other);
}

// This writer's own file is flushed and closed first, while path_ and buffer_ still belong to it.
// The source is then reset to an empty, error-free state, so that its destructor has nothing left
// to write.
StreamWriter& StreamWriter::operator=(StreamWriter&& other) noexcept {
    if (this != &other) {
        static_cast<void>(close());  // what this one still held; failures are ignored
        fd_ = std::move(other.fd_);
        path_ = std::move(other.path_);
        status_ = std::move(other.status_);
        buffer_ = std::move(other.buffer_);
        final_path_ = std::move(other.final_path_);
        other.path_.clear();
        other.status_ = {};
        other.buffer_.clear();
        other.final_path_.clear();
    }
    return *this;
}

StreamWriter::~StreamWriter() {
    static_cast<void>(close());
}

// Only the first reason is stored: if a write fails for lack of space and the close then fails
// too, the caller still hears about the space.
base::Result<void> StreamWriter::fail(std::string reason) {
    if (status_) {
        status_ = base::Error{path_ + ": " + reason};
    }
    return status_;
}

base::Result<void> StreamWriter::writable() const {
    if (status_ && !fd_.valid()) {
        return base::Error{path_ + ": not open for writing"};
    }
    return status_;
}

// Pieces that would overflow the buffer push out what it holds first, which keeps the bytes in
// order. With 65,000 bytes held, 1,000 more would make 66,000, over 65,536, so the 65,000 are
// written and the 1,000 buffered; 536 more would fit exactly and stay buffered.
base::Result<void> StreamWriter::write(std::string_view bytes) {
    if (auto writing = writable(); !writing) {
        return writing;
    }
    if (buffer_.size() + bytes.size() > buffer_bytes) {
        if (auto flushed = flush(); !flushed) {
            return flushed;
        }
    }
    // The buffer is empty here: it was either just flushed or held nothing, so assign() loses no
    // earlier bytes.
    if (bytes.size() >= buffer_bytes) {
        buffer_.assign(bytes);  // larger than the buffer: goes out on its own
        return flush();
    }
    buffer_.append(bytes);
    return {};
}

base::Result<void> StreamWriter::flush() {
    if (auto writing = writable(); !writing) {
        buffer_.clear();
        return writing;
    }
    // A view into buffer_, which therefore must not change until the loop has finished with it.
    std::string_view rest = buffer_;
    while (!rest.empty()) {
        ssize_t n = ::write(fd_.get(), rest.data(), rest.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // What did not go out is dropped: nothing is written out of order.
            buffer_.clear();
            return fail(n < 0 ? std::strerror(errno) : "nothing could be written");
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    buffer_.clear();
    return {};
}

// The descriptor is closed even when the flush failed. A second call does nothing but report the
// stored status again, which lets the destructor follow an explicit close().
base::Result<void> StreamWriter::close() {
    if (!fd_.valid()) {
        return status_;
    }
    base::Result<void> flushed = flush();
    if (int error = fd_.close(); error != 0) {
        return fail(std::strerror(error));
    }
    return flushed;
}

// The order is flush, fsync, close, rename, and a failure at any step before the rename leaves the
// older file untouched. Plain files and devices have no final_path_ and are just closed.
base::Result<void> StreamWriter::finish() {
    if (!fd_.valid() || final_path_.empty()) {
        return close();
    }
    // On the disk before it takes the name, so a crash cannot leave a report that is
    // complete in name only.
    base::Result<void> flushed = flush();
    if (flushed && ::fsync(fd_.get()) != 0) {
        flushed = fail(std::strerror(errno));
    }
    if (auto closed = close(); !closed) {
        return closed;
    }
    if (!flushed) {
        return flushed;
    }
    // Both names lie in the same directory, and rename() swaps the new file in as one step:
    // whoever opens the final name gets the old file or the complete new one.
    if (::rename(path_.c_str(), final_path_.c_str()) != 0) {
        return fail("cannot be renamed to " + final_path_ + ": " + std::strerror(errno));
    }
    return {};
}

}  // namespace host
