// The one way an operation reports failure: it returns Result<T>, which holds either the
// value or an Error whose message says what went wrong and where. Result is [[nodiscard]],
// so a caller cannot drop a failure unseen. Result<void> is for operations with no value.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace base {

struct Error {
    std::string message;
};

template <typename T>
class Result;

// What a successful Result<T> can be made of: what makes a T, but not another Result or
// an Error.
template <typename U, typename T>
concept makes_value_of =
    std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Result<T>> &&
    !std::is_same_v<std::remove_cvref_t<U>, Error>;

template <typename T>
class [[nodiscard]] Result {
  public:
    static_assert(!std::is_same_v<std::remove_cv_t<T>, Error>, "a Result of an Error");

    // A success, from anything a T can be made of.
    template <makes_value_of<T> U = T>
    Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // The value; asking for it when the result is an error is a fault of the caller.
    T& value() & { return std::get<0>(checked()); }
    const T& value() const& { return std::get<0>(checked()); }
    T&& value() && { return std::get<0>(std::move(checked())); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The error; only when has_value() is false.
    const Error& error() const { return std::get<1>(state_); }

  private:
    std::variant<T, Error>& checked() {
        if (!has_value()) {
            throw std::logic_error("the value of a failed result: " + error().message);
        }
        return state_;
    }
    const std::variant<T, Error>& checked() const {
        if (!has_value()) {
            throw std::logic_error("the value of a failed result: " + error().message);
        }
        return state_;
    }

    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;  // success
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool has_value() const { return !failed_; }
    explicit operator bool() const { return has_value(); }

    // The error; only when has_value() is false.
    const Error& error() const { return error_; }

  private:
    Error error_;
    bool failed_ = false;
};

}  // namespace base
