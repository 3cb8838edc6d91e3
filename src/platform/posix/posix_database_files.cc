/*
 * Classifies what a database path leads to and turns the host's errno into a Status, its number
 * from failureFor and its text from posixErrorText.
 */
#include <sys/stat.h>

#include <cerrno>

#include "platform/database_files.h"
#include "platform/posix/posix_errors.h"
#include "text/failure.h"

namespace kestramo {

namespace {

Status refused(const std::string& path, int error) {
  return Status(failureFor(HostOperation::kNameInspect, error), path, posixErrorText(error));
}

}  // namespace

Status inspectNamedFile(const std::string& path, NamedFile& named) {
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0) {
    named = S_ISREG(target.st_mode)   ? NamedFile::kRegular
            : S_ISDIR(target.st_mode) ? NamedFile::kDirectory
                                      : NamedFile::kOther;
    // stat() succeeded, so errno holds no reason; EISDIR supplies the text.
    if (named == NamedFile::kDirectory) return Status(kBadFileName, path, posixErrorText(EISDIR));
    return Status();
  }
  // Kept before lstat() below can overwrite errno.
  const int error = errno;
  struct stat link {};
  // stat() follows links and lstat() does not, so ENOENT from the first with success from the
  // second means a link whose target is missing.
  named = error != ENOENT                     ? NamedFile::kUnreachable
          : ::lstat(path.c_str(), &link) == 0 ? NamedFile::kDanglingLink
                                              : NamedFile::kMissing;
  return refused(path, error);
}

std::string databaseHostError(int error) { return posixErrorText(error); }

bool databaseDiskFull(int error) { return error == ENOSPC; }

}  // namespace kestramo
