/*
 * Checks the errno mapping by calling failureFor directly with chosen pairs, so no file has to be
 * opened, filled or locked to provoke an error. The first test compares a table of operation,
 * errno and expected number row by row; the second feeds values outside that table to the same
 * operations and asks only for a nonzero answer. The tests share no state and can run in any
 * order.
 */
#include "platform/posix/posix_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "text/failure.h"

namespace kestramo {
namespace {

// ENOSPC shows why the operation is part of each row: it gives kTooManyFiles for kOutputOpen,
// kDiskFull for kWrite and kPathFileAccessError for kReplace. EAGAIN and EWOULDBLOCK are the same
// number on Linux, so their two kInputOpen rows must expect the same failure.
TEST(PosixErrors, EachOperationMapsItsOwnCases) {
  using Op = HostOperation;
  // clang-format off
  const struct {
    Op operation;
    // Given by its macro, since the numeric values differ between hosts.
    int error;
    int failure;
  } cases[] = {
      {Op::kDirectoryWalk, ENOENT, kPathNotFound},
      {Op::kDirectoryWalk, ENOTDIR, kPathNotFound},
      {Op::kDirectoryWalk, ELOOP, kPathNotFound},
      {Op::kDirectoryWalk, EACCES, kPathFileAccessError},
      {Op::kDirectoryWalk, EPERM, kPathFileAccessError},
      {Op::kDirectoryWalk, EMFILE, kTooManyFiles},
      {Op::kDirectoryWalk, ENFILE, kTooManyFiles},

      {Op::kInputOpen, ENOENT, kFileNotFound},
      {Op::kInputOpen, EIO, kFileNotFound},
      {Op::kInputOpen, ENOTDIR, kPathNotFound},
      {Op::kInputOpen, EMFILE, kTooManyFiles},
      {Op::kInputOpen, ENFILE, kTooManyFiles},
      {Op::kInputOpen, EACCES, kPathFileAccessError},
      {Op::kInputOpen, EPERM, kPathFileAccessError},
      {Op::kInputOpen, ENXIO, kPathFileAccessError},   // a FIFO or device without a peer
      {Op::kInputOpen, EAGAIN, kPermissionDenied},     // locked by the board
      {Op::kInputOpen, EWOULDBLOCK, kPermissionDenied},

      {Op::kRead, EIO, kPathFileAccessError},
      {Op::kRead, EISDIR, kPathFileAccessError},
      {Op::kRead, EBADF, kPathFileAccessError},

      {Op::kOutputOpen, ENOENT, kPathNotFound},
      {Op::kOutputOpen, ENOTDIR, kPathNotFound},
      {Op::kOutputOpen, EACCES, kPathFileAccessError},
      {Op::kOutputOpen, EPERM, kPathFileAccessError},
      {Op::kOutputOpen, EROFS, kPathFileAccessError},  // a write-protected disk
      {Op::kOutputOpen, EISDIR, kPathFileAccessError},
      {Op::kOutputOpen, ETXTBSY, kPathFileAccessError}, // a program that is running
      {Op::kOutputOpen, ENXIO, kPathFileAccessError},  // a FIFO without a reader
      {Op::kOutputOpen, ELOOP, kPathFileAccessError},
      {Op::kOutputOpen, EAGAIN, kPermissionDenied},
      {Op::kOutputOpen, EMFILE, kTooManyFiles},
      {Op::kOutputOpen, ENFILE, kTooManyFiles},
      {Op::kOutputOpen, ENOSPC, kTooManyFiles},
      {Op::kOutputOpen, EDQUOT, kTooManyFiles},

      {Op::kWrite, ENOSPC, kDiskFull},
      {Op::kWrite, EDQUOT, kDiskFull},                 // over the user's quota
      {Op::kWrite, EFBIG, kDiskFull},
      {Op::kWrite, EIO, kPathFileAccessError},
      {Op::kWrite, EPIPE, kPathFileAccessError},
      {Op::kWrite, EROFS, kPathFileAccessError},

      {Op::kReplace, EXDEV, kPathFileAccessError},
      {Op::kReplace, ENOSPC, kPathFileAccessError},

      {Op::kNameInspect, ENOENT, kFileNotFound},
      {Op::kNameInspect, ENOTDIR, kPathFileAccessError},  // not the walk's missing directory
      {Op::kNameInspect, ELOOP, kPathFileAccessError},
      {Op::kNameInspect, EACCES, kPathFileAccessError},
  };
  // clang-format on
  for (const auto& c : cases) {
    // EXPECT rather than ASSERT, so one wrong row does not hide those after it. The operation
    // prints as its number and the errno in words, which together identify the row.
    EXPECT_EQ(failureFor(c.operation, c.error), c.failure)
        << "operation " << static_cast<int>(c.operation) << ", " << std::strerror(c.error);
  }
}

TEST(PosixErrors, AnUnknownErrorIsStillAFailure) {
  // Listed by hand: a new operation goes untested here until it is added.
  for (const HostOperation operation :
       {HostOperation::kDirectoryWalk, HostOperation::kInputOpen, HostOperation::kRead,
        HostOperation::kOutputOpen, HostOperation::kWrite, HostOperation::kReplace,
        HostOperation::kNameInspect}) {
    // Zero is what errno holds when no call has failed, yet it must not come back as zero.
    EXPECT_NE(failureFor(operation, 0), 0);
    // Far above Linux's errno values, so this exercises the fallback.
    EXPECT_NE(failureFor(operation, 100000), 0);
  }
}

}  // namespace
}  // namespace kestramo
