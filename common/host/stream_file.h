// Files read and written as byte streams with bounded buffers, for programs that pass
// through a file of any size. Names are DOS names, looked up without regard to letter
// case in a given directory. No byte is converted in either direction.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class StreamReader {
  public:
    // Opens the file `dos_name` of `directory` for reading only. Empty when there is no
    // such file, it is a directory, or it cannot be opened.
    static std::optional<StreamReader> open(std::string_view directory, std::string_view dos_name);

    StreamReader(StreamReader&&) noexcept;
    StreamReader& operator=(StreamReader&&) noexcept;
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;
    ~StreamReader();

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

    int fd_ = -1;
    bool failed_ = false;
    bool at_end_ = false;
    std::string buffer_;
    std::size_t start_ = 0;  // first byte of buffer_ not yet taken
    std::size_t end_ = 0;    // end of the bytes read into buffer_
};

class StreamWriter {
  public:
    // Creates the file `dos_name` in `directory`, or empties the file of that name in any
    // letter case when there is one. Empty when it cannot be created.
    static std::optional<StreamWriter> create(std::string_view directory,
                                              std::string_view dos_name);

    StreamWriter(StreamWriter&&) noexcept;
    StreamWriter& operator=(StreamWriter&&) noexcept;
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;
    // Closes the file; what is still buffered is written, failures are ignored.
    ~StreamWriter();

    // Buffers `bytes` and writes the buffer out whenever it fills. False once any write
    // has failed; after a failure nothing more is written.
    bool write(std::string_view bytes);
    // Writes out what is buffered. False once any write has failed.
    bool flush();
    // Flushes and closes. False when writing or closing failed.
    bool close();
    bool failed() const { return failed_; }

    static constexpr std::size_t buffer_bytes = 64 * 1024;

  private:
    StreamWriter() = default;

    int fd_ = -1;
    bool failed_ = false;
    std::string buffer_;
};

}  // namespace host
