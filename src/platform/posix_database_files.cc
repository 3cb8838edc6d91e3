#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/database_files.h"
#include "text/failure.h"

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

std::string createAsideOf(const std::string& path) {
  for (int attempt = 0;; ++attempt) {
    std::string aside =
        path + ".kestramo-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return aside;
    }
    if (errno != EEXIST || attempt == 99) throw Failure(kPathFileAccessError, std::strerror(errno));
  }
}

bool placeWithoutReplacing(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
  } else {
    const int error = errno;
    if (error == EEXIST) return false;
    // A file system without hard links still renames without replacing.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) return false;
      throw Failure(kPathFileAccessError, std::strerror(errno));
    }
  }
  const std::string directory = std::filesystem::path(to).parent_path().string();
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return true;
}

void removeIfThere(const std::string& path) { ::unlink(path.c_str()); }

std::string databaseHostError(int error) { return std::strerror(error); }

bool databaseDiskFull(int error) { return error == ENOSPC; }

}  // namespace kestramo
