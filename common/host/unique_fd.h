// An owned file descriptor: closed when its owner goes, so no way out of a function can
// leak it. Moves hand the descriptor on; copies are not allowed.
#pragma once

namespace host {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    // Gives the descriptor up without closing it.
    [[nodiscard]] int release() noexcept {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the descriptor held (if any) and takes `fd`; failures to close are ignored.
    void reset(int fd = -1) noexcept;
    // Closes now, for files written to, where close can report a write that was lost.
    // 0 on success (or when nothing was held), else the errno of the failure.
    [[nodiscard]] int close() noexcept;

  private:
    int fd_ = -1;
};

}  // namespace host
