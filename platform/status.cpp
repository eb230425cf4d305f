// The one table from system errors to the door's failure numbers.
#include "platform/status.h"

#include <cerrno>
#include <cstring>

namespace platform {

int FailureCodeOfErrno(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
      return failure::kFileNotFound;
    case ENOTDIR:
      return failure::kPathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return failure::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return failure::kPermissionDenied;
    case EEXIST:
      return failure::kFileAlreadyExists;
    case ENAMETOOLONG:
    case EINVAL:
      return failure::kBadFileName;
    case EISDIR:
    case ELOOP:
      return failure::kPathFileAccessError;
    case EBADF:
      return failure::kBadFileMode;
    default:
      return failure::kDeviceIoError;
  }
}

Failure FailureFromErrno(int errorNumber, std::string_view action, std::string_view path) {
  std::string detail(action);
  detail += " ";
  detail += path;
  detail += ": ";
  detail += std::strerror(errorNumber);
  return Failure{FailureCodeOfErrno(errorNumber), detail};
}

}  // namespace platform
