#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/database_files.h"

namespace kestramo {

NamedFile inspectNamedFile(const std::string& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0) {
    if (S_ISREG(target.st_mode)) return {NamedFile::Kind::kRegular, ""};
    if (S_ISDIR(target.st_mode)) return {NamedFile::Kind::kDirectory, std::strerror(EISDIR)};
    return {NamedFile::Kind::kOther, ""};
  }
  const int error = errno;
  if (error != ENOENT) return {NamedFile::Kind::kUnreachable, std::strerror(error)};
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0)
    return {NamedFile::Kind::kDanglingLink, std::strerror(error)};
  return {NamedFile::Kind::kMissing, std::strerror(error)};
}

std::string databaseHostError(int error) { return std::strerror(error); }

bool databaseDiskFull(int error) { return error == ENOSPC; }

}  // namespace kestramo
