// Environment variables set for one test and put back as they were when it ends.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// Keeps a list of variables with the values they had before each change, and the destructor writes
// those values back. Each setter records first and changes second, and returns the object so that
// calls can be chained. The environment belongs to the whole process, so objects alive at once
// must end in reverse order of creation for the first values to return.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    // Sets `name` to `value`, or unsets it when `value` is null.
    ScopedEnvironment(const char* name, const char* value) { set_or_unset(name, value); }
    // Empties the source's list, so that its destructor restores nothing and the new object alone
    // undoes the changes.
    ScopedEnvironment(ScopedEnvironment&& other) noexcept
        : saved_(std::exchange(other.saved_, {})) {}
    ScopedEnvironment& operator=(ScopedEnvironment&&) = delete;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        // Backwards, because a name set twice is saved twice: from A to B to C the list holds A,
        // B, and A must be written last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

    ScopedEnvironment& set(const char* name, const char* value) {
        remember(name);
        ::setenv(name, value, 1);
        return *this;
    }
    ScopedEnvironment& unset(const char* name) {
        remember(name);
        ::unsetenv(name);
        return *this;
    }
    ScopedEnvironment& set_or_unset(const char* name, const char* value) {
        return value != nullptr ? set(name, value) : unset(name);
    }

  private:
    void remember(const char* name) {
        const char* value = ::getenv(name);
        // Copies the text, as getenv's pointer may not outlast the next setenv; nullopt marks a
        // variable that was unset, unlike one set to an empty string.
        saved_.emplace_back(name,
                            value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace test_support
