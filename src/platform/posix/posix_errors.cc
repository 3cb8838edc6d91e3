#include "platform/posix/posix_errors.h"

#include <cerrno>
#include <cstring>

#include "text/failure.h"

namespace kestramo {

namespace {

bool isTooManyFiles(int error) { return error == EMFILE || error == ENFILE; }

// A lock held by another process: the board's "permission denied".
bool isLocked(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

int directoryWalkFailure(int error) {
  if (error == EACCES || error == EPERM) return kPathFileAccessError;
  if (isTooManyFiles(error)) return kTooManyFiles;
  return kPathNotFound;
}

int inputOpenFailure(int error) {
  switch (error) {
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case ENXIO:
      return kPathFileAccessError;
    default:
      break;
  }
  if (isTooManyFiles(error)) return kTooManyFiles;
  if (isLocked(error)) return kPermissionDenied;
  return kFileNotFound;
}

int outputOpenFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kPathNotFound;
    // A write-protected disk, a running program or a directory where the
    // bulletin should be: the file cannot be replaced.
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case ENXIO:
    case ELOOP:
      return kPathFileAccessError;
    default:
      break;
  }
  if (isLocked(error)) return kPermissionDenied;
  // No handle, and no room for the new file (ENOSPC, EDQUOT) alike: the
  // board cannot create it.
  return kTooManyFiles;
}

int writeFailure(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    default:
      return kPathFileAccessError;
  }
}

// A store's name that is not there is a missing file; any other refusal is
// a name the store cannot be reached by.
int nameInspectFailure(int error) { return error == ENOENT ? kFileNotFound : kPathFileAccessError; }

int anyOtherFailure(int) { return kPathFileAccessError; }

constexpr OperationFailures<int> kFailures{directoryWalkFailure, inputOpenFailure,
                                           outputOpenFailure,    writeFailure,
                                           nameInspectFailure,   anyOtherFailure};

}  // namespace

int failureFor(HostOperation operation, int error) {
  return failureForOperation(kFailures, operation, error);
}

std::string posixErrorText(int error) { return std::strerror(error); }

}  // namespace kestramo
