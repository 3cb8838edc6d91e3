/*
 * Checks the two functions that turn a host error code into something the board can report: the
 * failure number and the words. A table of operation, code and expected number pins the mapping,
 * since the same code can mean different things to different operations. A second test covers
 * codes outside the table, where a nonzero number and some readable text must still come back.
 * Nothing here touches a file; the codes are passed in as constants, so the tests need no order or
 * set-up.
 */
#include "platform/windows/windows_errors.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "text/failure.h"

namespace kestramo {
namespace {

// The operation decides as much as the code does. ERROR_DISK_FULL, for one, gives kTooManyFiles on
// kOutputOpen, kDiskFull on kWrite and kPathFileAccessError on kReplace, so a mapping keyed by the
// code alone would fail here.
TEST(WindowsErrors, EachOperationMapsItsOwnCases) {
  using Op = HostOperation;
  // clang-format off
  const struct {
    Op operation;
    unsigned long error;
    int failure;
  } cases[] = {
      {Op::kDirectoryWalk, ERROR_PATH_NOT_FOUND, kPathNotFound},
      {Op::kDirectoryWalk, ERROR_FILE_NOT_FOUND, kPathNotFound},
      {Op::kDirectoryWalk, ERROR_DIRECTORY, kPathNotFound},
      {Op::kDirectoryWalk, ERROR_ACCESS_DENIED, kPathFileAccessError},
      {Op::kDirectoryWalk, ERROR_TOO_MANY_OPEN_FILES, kTooManyFiles},

      {Op::kInputOpen, ERROR_FILE_NOT_FOUND, kFileNotFound},
      {Op::kInputOpen, ERROR_INVALID_NAME, kFileNotFound},
      {Op::kInputOpen, ERROR_PATH_NOT_FOUND, kPathNotFound},
      {Op::kInputOpen, ERROR_INVALID_DRIVE, kPathNotFound},
      {Op::kInputOpen, ERROR_BAD_NETPATH, kPathNotFound},    // a share that is gone
      {Op::kInputOpen, ERROR_ACCESS_DENIED, kPathFileAccessError},
      {Op::kInputOpen, ERROR_TOO_MANY_OPEN_FILES, kTooManyFiles},
      {Op::kInputOpen, ERROR_SHARING_VIOLATION, kPermissionDenied},  // held by the board
      {Op::kInputOpen, ERROR_LOCK_VIOLATION, kPermissionDenied},

      {Op::kRead, ERROR_LOCK_VIOLATION, kPermissionDenied},  // a range locked by the board
      {Op::kRead, ERROR_READ_FAULT, kPathFileAccessError},
      {Op::kRead, ERROR_INVALID_HANDLE, kPathFileAccessError},

      {Op::kOutputOpen, ERROR_FILE_NOT_FOUND, kPathNotFound},
      {Op::kOutputOpen, ERROR_PATH_NOT_FOUND, kPathNotFound},
      {Op::kOutputOpen, ERROR_ACCESS_DENIED, kPathFileAccessError},
      {Op::kOutputOpen, ERROR_WRITE_PROTECT, kPathFileAccessError},  // a write-protected disk
      {Op::kOutputOpen, ERROR_CANT_RESOLVE_FILENAME, kPathFileAccessError},  // a link loop
      {Op::kOutputOpen, ERROR_SHARING_VIOLATION, kPermissionDenied},
      {Op::kOutputOpen, ERROR_LOCK_VIOLATION, kPermissionDenied},
      {Op::kOutputOpen, ERROR_TOO_MANY_OPEN_FILES, kTooManyFiles},
      {Op::kOutputOpen, ERROR_DISK_FULL, kTooManyFiles},  // no room for the new file

      {Op::kWrite, ERROR_DISK_FULL, kDiskFull},
      {Op::kWrite, ERROR_HANDLE_DISK_FULL, kDiskFull},
      {Op::kWrite, ERROR_LOCK_VIOLATION, kPermissionDenied},
      {Op::kWrite, ERROR_WRITE_FAULT, kPathFileAccessError},
      {Op::kWrite, ERROR_NO_DATA, kPathFileAccessError},  // a pipe whose reader has gone

      {Op::kReplace, ERROR_SHARING_VIOLATION, kPermissionDenied},  // the bulletin held open
      {Op::kReplace, ERROR_ACCESS_DENIED, kPathFileAccessError},
      {Op::kReplace, ERROR_NOT_SAME_DEVICE, kPathFileAccessError},
      {Op::kReplace, ERROR_DISK_FULL, kPathFileAccessError},

      {Op::kNameInspect, ERROR_FILE_NOT_FOUND, kFileNotFound},
      {Op::kNameInspect, ERROR_PATH_NOT_FOUND, kFileNotFound},
      {Op::kNameInspect, ERROR_DIRECTORY, kPathFileAccessError},  // not a missing directory
      {Op::kNameInspect, ERROR_ACCESS_DENIED, kPathFileAccessError},
  };
  // clang-format on
  for (const auto& c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. All rows share this
    // line, so the message has to name the operation and the error.
    EXPECT_EQ(windowsFailureFor(c.operation, c.error), c.failure)
        << "operation " << static_cast<int>(c.operation) << ", " << windowsErrorText(c.error);
  }
}

TEST(WindowsErrors, AnUnknownErrorIsStillAFailureWithWords) {
  // Listed by hand: an operation added to HostOperation is not covered until it is added here too.
  for (const HostOperation operation :
       {HostOperation::kDirectoryWalk, HostOperation::kInputOpen, HostOperation::kRead,
        HostOperation::kOutputOpen, HostOperation::kWrite, HostOperation::kReplace,
        HostOperation::kNameInspect}) {
    // Zero is ERROR_SUCCESS; even that code, paired with a failed operation, must not yield 0.
    EXPECT_NE(windowsFailureFor(operation, 0), 0);
    EXPECT_NE(windowsFailureFor(operation, 0x7fff0000ul), 0);
  }
  // The fallback prints the code in decimal: 0x7fff0000 is 32767 * 65536 = 2147418112.
  EXPECT_EQ(windowsErrorText(0x7fff0000ul), "error 2147418112");
  // The system's wording varies with its language, so only the shape of the text is checked.
  const std::string words = windowsErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(words.empty());
  EXPECT_NE(words.back(), '\n');
}

}  // namespace
}  // namespace kestramo
