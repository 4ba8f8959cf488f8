// Files read and written as byte streams with bounded buffers, for programs that pass
// through a file of any size. Names are DOS names, looked up without regard to letter
// case in a given directory. No byte is converted in either direction.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"
#include "host/unique_fd.h"

namespace host {

class StreamReader {
  public:
    // Opens the file `dos_name` of `directory` for reading only. The error says why not
    // ("./QUARVEL.DBA: No such file or directory"): there is no such file, it is a
    // directory, or it cannot be opened.
    [[nodiscard]] static base::Result<StreamReader> open(std::string_view directory,
                                                         std::string_view dos_name);

    StreamReader(StreamReader&&) noexcept = default;
    StreamReader& operator=(StreamReader&&) noexcept = default;
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // The bytes read ahead and not yet taken; reads more when none are left. Empty at the
    // end of the file or when reading failed (then failed() is true).
    std::string_view available();
    // Takes the first `count` bytes of available().
    void consume(std::size_t count) { start_ += count; }
    bool failed() const { return failed_; }

    void close();

    static constexpr std::size_t buffer_bytes = 64 * 1024;

  private:
    StreamReader() = default;

    UniqueFd fd_;
    bool failed_ = false;
    bool at_end_ = false;
    std::string buffer_;
    std::size_t start_ = 0;  // first byte of buffer_ not yet taken
    std::size_t end_ = 0;    // end of the bytes read into buffer_
};

class StreamWriter {
  public:
    // Creates the file `dos_name` in `directory`, or empties the file of that name in any
    // letter case when there is one. The error says why it cannot be created.
    [[nodiscard]] static base::Result<StreamWriter> create(std::string_view directory,
                                                           std::string_view dos_name);
    // A file that replaces `dos_name` of `directory` only once it is complete: the bytes
    // go to `temporary_name` beside it (created, or emptied when it exists), and finish()
    // gives that file the final name, so an older file of that name stays whole until
    // then. An older file keeps its permissions. When `dos_name` is a device or a pipe,
    // the bytes go straight to it. The error says why the file cannot be written:
    // `dos_name` is a directory or a file that may not be written, or the temporary file
    // cannot be created.
    [[nodiscard]] static base::Result<StreamWriter> create_replacing(
        std::string_view directory, std::string_view dos_name, std::string_view temporary_name);

    StreamWriter(StreamWriter&&) noexcept;
    StreamWriter& operator=(StreamWriter&&) noexcept;
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;
    // Closes the file; what is still buffered is written, failures are ignored.
    ~StreamWriter();

    // Buffers `bytes` and writes the buffer out whenever it fills. An error once any write
    // has failed, saying the file and why ("./QUARVELS.TMP: No space left on device");
    // after a failure nothing more is written.
    [[nodiscard]] base::Result<void> write(std::string_view bytes);
    // Writes out what is buffered. An error once any write has failed.
    [[nodiscard]] base::Result<void> flush();
    // Flushes and closes. An error when writing or closing failed. A replacement file is
    // left under its temporary name.
    [[nodiscard]] base::Result<void> close();
    // Flushes, closes and, for a replacement file, puts it on the disk and gives it its
    // final name. An error when any of that failed; the temporary file then keeps what
    // was written.
    [[nodiscard]] base::Result<void> finish();
    bool failed() const { return !status_.has_value(); }

    static constexpr std::size_t buffer_bytes = 64 * 1024;

  private:
    StreamWriter() = default;

    // Keeps the first failure, so that every later call reports it, and returns it.
    base::Result<void> fail(std::string reason);
    // The first failure, or an error when the file is closed; success when it can be
    // written.
    base::Result<void> writable() const;

    UniqueFd fd_;
    std::string path_;           // the file written, for messages
    base::Result<void> status_;  // success, or the first failure: writes then stop
    std::string buffer_;
    // For a replacement file: the name it is written under (path_) and the name it takes.
    std::string final_path_;
};

}  // namespace host
