/*
 * Sorts out what a database path leads to, turns it into a link-free name for SQLite to open, and
 * moves finished files into place without overwriting. The functions share no state and work on
 * path strings. Host refusals become a Failure carrying the errno text, except in
 * inspectNamedFile, which returns its finding, and removeIfThere, which ignores them.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/database_files.h"
#include "platform/platform.h"
#include "platform/posix_path_walk.h"
#include "text/failure.h"

namespace kestramo {

// stat follows links, so a link to a regular file counts as regular. Only after ENOENT does lstat
// look at the name itself, which tells a link leading nowhere from a name that is not there.
NamedFile inspectNamedFile(const std::string& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0) {
    if (S_ISREG(target.st_mode)) return {NamedFile::Kind::kRegular, ""};
    if (S_ISDIR(target.st_mode)) return {NamedFile::Kind::kDirectory, std::strerror(EISDIR)};
    return {NamedFile::Kind::kOther, ""};
  }
  // Saved first, because the lstat below may overwrite errno.
  const int error = errno;
  if (error != ENOENT) return {NamedFile::Kind::kUnreachable, std::strerror(error)};
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0)
    return {NamedFile::Kind::kDanglingLink, std::strerror(error)};
  return {NamedFile::Kind::kMissing, std::strerror(error)};
}

std::string guardedDatabaseName(const std::string& path) {
  std::vector<char> cwd(256);
  // ERANGE means the buffer is too short, so it doubles: 256, 512, 1024.
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) throw Failure(kPathFileAccessError, std::strerror(errno));
    cwd.resize(cwd.size() * 2);
  }
  const HostPath host = hostPathFrom(hostPathOf(cwd.data()), path);
  if (host.empty()) throw Failure(kPathFileAccessError, std::strerror(EISDIR));
  const auto refused = [](const Status& status) {
    return Failure(status.failure(), status.reason());
  };
  constexpr const char* kShared =
      "refusing a database in a shared directory, where its journal could be planted";
  // SQLite opens exactly the name it is given: no other spelling is looked for.
  WalkedDirectory dir;
  if (Status walked = openParent(host, dir, true); !walked.ok()) throw refused(walked);
  if (dir.shared) throw Failure(kPathFileAccessError, kShared);
  FinalEntry entry;
  if (Status resolved = resolveFinal(dir, host.back(), nullptr, HostOperation::kOutputOpen, entry);
      !resolved.ok()) {
    throw refused(resolved);
  }
  // A link's database keeps its journal where the link leads.
  if (dir.shared) throw Failure(kPathFileAccessError, kShared);
  // The kernel's own name for the directory that was walked has no link in it.
  std::vector<char> real(4096);
  const std::string handle = "/proc/self/fd/" + std::to_string(dir.fd.get());
  const ssize_t n = ::readlink(handle.c_str(), real.data(), real.size());
  // readlink cuts a long name silently, so a completely filled buffer counts as a failure. It adds
  // no terminator either, hence the explicit length below.
  if (n <= 0 || static_cast<std::size_t>(n) == real.size() || real[0] != '/') {
    throw Failure(kPathFileAccessError, "the database's directory has no name it can be opened by");
  }
  std::string directory(real.data(), static_cast<std::size_t>(n));
  struct stat named {};
  // The name is only text by now; comparing its entry with the walked directory's status shows
  // that it still leads there.
  if (::lstat(directory.c_str(), &named) != 0 || !sameFile(named, dir.status)) {
    throw Failure(kPathFileAccessError, "the directory was replaced while it was being checked");
  }
  // For the root this yields "/store.db" instead of "//store.db".
  if (directory == "/") directory.clear();
  return directory + "/" + entry.name;
}

// Creates an empty file beside path and returns its name, which the caller then owns. For "a.db"
// in process 812 the first try is "a.db.kestramo-812-0".
std::string createAsideOf(const std::string& path) {
  for (int attempt = 0;; ++attempt) {
    std::string aside =
        path + ".kestramo-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    // O_EXCL makes creation fail on an existing name, even a link, so no other file is opened or
    // truncated.
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return aside;
    }
    // Only a taken name leads to another try, up to suffix 99.
    if (errno != EEXIST || attempt == 99) throw Failure(kPathFileAccessError, std::strerror(errno));
  }
}

// Returns false when the destination exists, leaving both files as they were; link, unlike a plain
// rename, fails on a taken name.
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
  // Syncing the directory puts the new name on disk; a bare "store.db" has no parent path, so "."
  // is opened.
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
