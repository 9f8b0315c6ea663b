// Result values for every public edge of the core: a value or a typed error
// with a message. Nothing in the core throws across a module boundary.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tavlex {

enum class ErrorCode {
  Io,           // the operating system refused a read, write or open
  InUse,        // another workstation holds the file (the network-error flag)
  NotFound,     // a file, field, record or key that is not there
  Corrupt,      // a file whose bytes disagree with its own header or layout
  Damaged,      // an index file that cannot be trusted and must be rebuilt
  Locked,       // a record or file lock that could not be obtained
  Invalid,      // an argument or value outside its domain
  Unsupported,  // a layout or expression this engine does not handle
  Cancelled,    // the person at the keyboard said no
  Denied,       // the caller lacks the right to do this
};

const char* to_string(ErrorCode code);

struct Error {
  ErrorCode code;
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(v_); }
  T value_or(T fallback) const { return ok() ? std::get<0>(v_) : std::move(fallback); }

 private:
  std::variant<T, Error> v_;
};

// A result without a value: success or an error.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : e_(std::move(error)) {}
  static Status success() { return {}; }

  bool ok() const { return !e_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *e_; }

 private:
  std::optional<Error> e_;
};

inline Error make_error(ErrorCode code, std::string message) { return Error{code, std::move(message)}; }

// The first failure of several writes made in a row (all of them are made),
// or success.
inline Status first_failure(std::initializer_list<Status> writes) {
  for (const Status& s : writes)
    if (!s) return s;
  return {};
}

}  // namespace tavlex
