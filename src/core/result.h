// Errors are values. A Result<T> holds either a T or an error message; a
// Status is a Result<void>. Nothing in the program throws across modules:
// the few places that turn a checked-access fault into an error catch it at
// the boundary of their unit of work.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace plm {

// An error is a message text. Messages about a file begin with its path and
// ": "; wrapping adds the underlying message after ": ".
class Err {
 public:
  explicit Err(std::string msg, int code = 0) : msg_(std::move(msg)), code_(code) {}
  const std::string& message() const { return msg_; }
  // A non-zero code marks a distinguished error that callers recognise by
  // identity rather than by its text (such as "a card is being read").
  int code() const { return code_; }

 private:
  std::string msg_;
  int code_ = 0;
};

// Codes of the distinguished errors (Err::code) that travel up to the
// page, which tells the user in their language what they mean. The
// profiles use HTTP statuses (400 and above) as their codes; these stay
// well below.
enum : int {
  kErrBusy = 1,       // a card is being read; a second open waits for nobody
  kErrBadPath = 2,    // the path names nothing that can be opened
  kErrNoCard = 3,     // no ResMed data where the path leads
  kErrMalformed = 4,  // data that cannot be decoded
};

// "prefix: underlying message"
inline Err wrapErr(std::string_view prefix, const Err& e) {
  std::string m(prefix);
  m += ": ";
  m += e.message();
  return Err(std::move(m));
}

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Err err) : v_(std::in_place_index<1>, std::move(err)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Err& err() const { return std::get<1>(v_); }
  const std::string& error() const { return std::get<1>(v_).message(); }

 private:
  std::variant<T, Err> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Err err) : err_(std::move(err)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Err& err() const { return err_; }
  const std::string& error() const { return err_.message(); }

 private:
  Err err_{std::string()};
  bool ok_ = true;
};

using Status = Result<void>;

inline Status okStatus() { return Status(); }

}  // namespace plm
