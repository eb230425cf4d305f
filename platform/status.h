// Failures as values: the failure number of the door's failure table, the position where it
// arose and a line for the log, carried by Result<T> and Status from where a failure is met to
// the one place a program reports it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace platform {

// The run-time failure numbers of the door's failure table that the programs can meet.
namespace failure {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
// A wait that ran out: a lock another program kept held past the wait's limit.
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace failure

// A failure a caller can meet: the failure number, a line saying what and where, and the
// position number the door's error log gives it (0 when the failure has none).
struct Failure {
  int code = failure::kDeviceIoError;
  std::string detail;
  int position = 0;
};

// The failure number of a system error: a missing file is "File not found", a full disk "Disk
// Full", and so on; an error without a closer number is "Device I/O Error".
int FailureCodeOfErrno(int errorNumber);
// The failure for an errno value met on `path` while doing `action` ("open", "write", ...).
Failure FailureFromErrno(int errorNumber, std::string_view action, std::string_view path);

// A value or the failure that prevented it. Neither this nor a Status may be dropped unread: the
// compiler refuses it, and a failure ignored on purpose is cast to void where it is met.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Failure failure) : state_(std::move(failure)) {}
  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Failure& failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

// Success or the failure of an operation without a value.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Failure failure) : failure_(std::move(failure)) {}
  static Status Ok() { return Status(); }
  bool ok() const { return !failure_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const { return *failure_; }

 private:
  std::optional<Failure> failure_;
};

}  // namespace platform
