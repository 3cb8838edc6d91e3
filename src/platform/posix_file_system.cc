#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/posix_errors.h"
#include "platform/posix_signals.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

#ifdef O_PATH
// Enough to walk through a directory that we may search but not list.
constexpr int kDirectoryHandle = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryHandle = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

constexpr int kMaxLinkHops = 40;
constexpr int kTemporaryAttempts = 100;
// Leaves room in a 255-byte directory entry for the point and the suffix.
constexpr std::size_t kTemporaryStemLength = 200;
constexpr std::size_t kTemporarySuffixLength = 6;
constexpr std::string_view kTemporaryLetters = "0123456789abcdefghijklmnopqrstuvwxyz";
// A temporary file this old belongs to a run that was killed outright: no
// run keeps one for more than the moments between writing and renaming.
constexpr time_t kStaleTemporarySeconds = 5 * 60;

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Linux closes the descriptor even when close reports EINTR; retrying could
// close a descriptor opened meanwhile.
bool closeDescriptor(Descriptor& fd) {
  const int raw = fd.release();
  return raw < 0 || ::close(raw) == 0 || errno == EINTR;
}

// The entry spelled as given or, failing that, one whose spelling differs
// only in the case of ASCII letters; of several, the smallest, so that the
// choice does not depend on the directory's order. 0 or an errno value.
int findEntry(int dir, const std::string& name, std::string& found) {
  if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
    return ENOENT;
  }
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    found = name;
    return 0;
  }
  if (errno != ENOENT) return errno;
  const int listable = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listable < 0) return errno == EMFILE || errno == ENFILE ? errno : ENOENT;
  DIR* listing = ::fdopendir(listable);
  if (listing == nullptr) {
    ::close(listable);
    return ENOENT;
  }
  bool any = false;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (TextEqualsIgnoringCase(candidate, name) && (!any || candidate < found)) {
      found = candidate;
      any = true;
    }
  }
  ::closedir(listing);
  return any ? 0 : ENOENT;
}

// A host path below a directory; the root is the empty text.
std::string below(const std::string& directory, const std::string& name) {
  return directory + "/" + name;
}

// The host's refusal as the board's number, with the host's words for it.
Status refuse(std::string hostPath, HostOperation operation, int error) {
  return Status(failureFor(operation, error), std::move(hostPath), std::strerror(error));
}

// A refusal of our own, with its number and its reason in plain words.
Status refuse(std::string hostPath, int failure, std::string reason) {
  return Status(failure, std::move(hostPath), std::move(reason));
}

std::string notRegularReason(mode_t mode) {
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode)) return "a character device, not a regular file";
  if (S_ISBLK(mode)) return "a block device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

// The directory holding the path's last component, each directory matched
// as findEntry does, and its host path as found (empty for the root).
Status openParent(const HostPath& path, Descriptor& dir, std::string& where) {
  where.clear();
  Descriptor current(::open("/", kDirectoryHandle));
  if (!current) return refuse("/", HostOperation::kDirectoryWalk, errno);
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    std::string name;
    if (int error = findEntry(current.get(), path[i], name)) {
      return refuse(below(where, path[i]), HostOperation::kDirectoryWalk, error);
    }
    Descriptor next(::openat(current.get(), name.c_str(), kDirectoryHandle));
    if (!next) return refuse(below(where, name), HostOperation::kDirectoryWalk, errno);
    where = below(where, name);
    current = std::move(next);
  }
  dir = std::move(current);
  return Status();
}

int readLink(int dir, const std::string& name, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlinkat(dir, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Where a bulletin really goes: a symbolic link is followed to the file it
// names (which need not exist yet), so the link itself survives the rename.
struct Target {
  Descriptor dir;
  std::string name;
  std::string hostPath;  // for the diagnostic line
  bool exists = false;
  struct stat status {};
};

// A link in a directory where everybody may create files but only owners
// remove them (as /tmp) is followed only when it belongs to this user or to
// the directory's owner, the rule the kernel applies to the links it
// resolves itself: anyone else could aim it at one of our files and have the
// bulletin replace that file.
bool mayFollowLink(int dir, const struct stat& link) {
  struct stat where {};
  if (::fstat(dir, &where) != 0) return false;
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  return (where.st_mode & kShared) != kShared || link.st_uid == ::geteuid() ||
         link.st_uid == where.st_uid;
}

// where is the host path of dir, for the diagnostic line.
Status locateTarget(Descriptor dir, std::string where, std::string name, Target& target) {
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return refuse(below(where, name), HostOperation::kOutputOpen, errno);
      target.exists = false;
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      target.exists = true;
      target.status = st;
      break;
    }
    if (hops == kMaxLinkHops) {
      return refuse(below(where, name), kPathFileAccessError, std::strerror(ELOOP));
    }
    if (!mayFollowLink(dir.get(), st)) {
      return refuse(below(where, name), kPathFileAccessError,
                    "refusing to follow a symbolic link owned by another user in a shared "
                    "directory");
    }
    // The kernel's own links to open files (/proc/self/fd/1, where
    // /dev/stdout leads) name a pipe as "pipe:[4711]", which is no path:
    // where such a link leads to a pipe or a terminal, it is opened as the
    // kernel resolves it. Nobody but the kernel makes links there.
    if (where.starts_with("/proc/")) {
      struct stat resolved {};
      if (::fstatat(dir.get(), name.c_str(), &resolved, 0) == 0 &&
          (S_ISCHR(resolved.st_mode) || S_ISFIFO(resolved.st_mode))) {
        target.exists = true;
        target.status = resolved;
        break;
      }
    }
    std::string link;
    if (int error = readLink(dir.get(), name, link)) {
      return refuse(below(where, name), HostOperation::kOutputOpen, error);
    }
    const std::size_t slash = link.rfind('/');
    std::string base = slash == std::string::npos ? link : link.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") {
      return refuse(below(where, name), kPathFileAccessError, "a symbolic link that names no file");
    }
    if (slash != std::string::npos) {
      const std::string linkDirectory = slash == 0 ? "/" : link.substr(0, slash);
      const std::string linkWhere =
          link.front() == '/' ? link.substr(0, slash) : below(where, linkDirectory);
      Descriptor next(::openat(dir.get(), linkDirectory.c_str(), kDirectoryHandle));
      if (!next) return refuse(linkWhere, HostOperation::kDirectoryWalk, errno);
      dir = std::move(next);
      where = linkWhere;
    }
    name = std::move(base);
  }
  target.dir = std::move(dir);
  target.hostPath = below(where, name);
  target.name = std::move(name);
  return Status();
}

// A hidden name: the board's own names never begin with a point, so a
// temporary file left by a crash is never taken for a bulletin.
std::string temporaryStem(const std::string& target) {
  return "." + target.substr(0, kTemporaryStemLength) + ".";
}

// The suffix comes from the system's random source, so that nobody else who
// may write the directory can foresee the names and take them first. 0 or
// the errno value of the random source.
int temporaryName(const std::string& target, std::string& name) {
  unsigned char random[kTemporarySuffixLength];
  std::size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return errno;
    }
  }
  name = temporaryStem(target);
  for (unsigned char byte : random) name += kTemporaryLetters[byte % kTemporaryLetters.size()];
  return 0;
}

bool isTemporaryName(std::string_view candidate, std::string_view stem) {
  if (candidate.size() != stem.size() + kTemporarySuffixLength || !candidate.starts_with(stem)) {
    return false;
  }
  return candidate.substr(stem.size()).find_first_not_of(kTemporaryLetters) ==
         std::string_view::npos;
}

// Temporary files of this bulletin that a run killed outright (SIGKILL, a
// power cut) left behind: only this user's regular files of the bulletin's
// own pattern, and only old ones, as a run started alongside may be writing
// a fresh one. Best effort: what cannot be removed stays.
void removeStaleTemporaryFiles(int dir, const std::string& target) {
  const std::string stem = temporaryStem(target);
  const int listable = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listable < 0) return;
  DIR* listing = ::fdopendir(listable);
  if (listing == nullptr) {
    ::close(listable);
    return;
  }
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(listing)) {
    if (!isTemporaryName(entry->d_name, stem)) continue;
    struct stat st {};
    if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (now - st.st_mtime < kStaleTemporarySeconds) continue;
    ::unlinkat(dir, entry->d_name, 0);
  }
  ::closedir(listing);
}

class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(Descriptor fd, std::string hostPath)
      : InputFile(std::move(hostPath)), fd_(std::move(fd)) {}
  Status read(char* buffer, std::size_t size, std::size_t& count) override {
    count = 0;
    for (;;) {
      const ssize_t n = ::read(fd_.get(), buffer, size);
      if (n >= 0) {
        count = static_cast<std::size_t>(n);
        return Status();
      }
      if (errno != EINTR) return refuse(hostPath(), HostOperation::kRead, errno);
    }
  }
  Status close() override {
    return closeDescriptor(fd_) ? Status() : refuse(hostPath(), HostOperation::kRead, errno);
  }

 private:
  Descriptor fd_;
};

// What a replacement needs once its bytes are written: where the temporary
// file lies, the name it takes, and the permissions it takes over.
struct Replacement {
  Descriptor dir;
  std::string temporary;
  std::string target;
  mode_t mode = 0;
  // The owner of the file replaced, kept where this process may give the
  // file away; a new bulletin keeps ours.
  bool keepsOwner = false;
  uid_t owner = 0;
  gid_t group = 0;
  int note = -1;  // the signal handler's note of the temporary file
};

class PosixOutputFile final : public OutputFile {
 public:
  // A device, written directly.
  PosixOutputFile(Descriptor fd, std::string hostPath, ReplacementSteps& steps)
      : OutputFile(std::move(hostPath)), fd_(std::move(fd)), steps_(steps) {}
  PosixOutputFile(Descriptor fd, Replacement replacement, std::string hostPath,
                  ReplacementSteps& steps)
      : OutputFile(std::move(hostPath)),
        fd_(std::move(fd)),
        replacement_(std::move(replacement)),
        steps_(steps) {}
  ~PosixOutputFile() override { discard(); }

  Status write(const char* bytes, std::size_t size) override {
    if (!fd_) return refuse(hostPath(), HostOperation::kWrite, EBADF);
    while (size > 0) {
      const ssize_t n = ::write(fd_.get(), bytes, size);
      if (n > 0) {
        bytes += n;
        size -= static_cast<std::size_t>(n);
      } else if (n == 0) {
        return refuse(hostPath(), HostOperation::kWrite, ENOSPC);
      } else if (errno != EINTR) {
        return refuse(hostPath(), HostOperation::kWrite, errno);
      }
    }
    return Status();
  }

  Status commit() override {
    if (!fd_) return Status();
    if (isDevice()) {
      if (closeDescriptor(fd_)) return Status();
      return refuse(hostPath(), kPathFileAccessError, std::strerror(errno));
    }
    Replacement& r = replacement_;
    // Until now nobody else could open the file; from here on it is the
    // bulletin, with the bulletin's permissions.
    if (r.keepsOwner && ::fchown(fd_.get(), r.owner, r.group) != 0) {
      // Only a privileged process may give a file away; ours is then kept.
    }
    ::fchmod(fd_.get(), r.mode);
    // EINVAL: a file system that cannot sync; the rename is still sound.
    if (const int error = steps_.syncFile(fd_.get()); error != 0 && error != EINVAL) {
      return fail(HostOperation::kWrite, error);
    }
    if (!closeDescriptor(fd_)) return fail(HostOperation::kWrite, errno);
    if (const int error = steps_.renameFile(r.dir.get(), r.temporary, r.target)) {
      return fail(HostOperation::kReplace, error);
    }
    // A signal that comes before this finds the name gone; after it, the
    // handler no longer looks.
    forgetTemporaryFile(std::exchange(r.note, -1));
    r.temporary.clear();
    // Best effort: the rename is durable once the directory is on disk too.
    steps_.syncDirectory(r.dir.get());
    r.dir.reset();
    return Status();
  }

  void discard() override {
    fd_.reset();
    Replacement& r = replacement_;
    if (!r.temporary.empty()) ::unlinkat(r.dir.get(), r.temporary.c_str(), 0);
    forgetTemporaryFile(std::exchange(r.note, -1));
    r.temporary.clear();
    r.dir.reset();
  }

  bool isDevice() const override { return !replacement_.dir && replacement_.target.empty(); }

 private:
  Status fail(HostOperation operation, int error) {
    Status refusal = refuse(hostPath(), operation, error);
    discard();
    return refusal;
  }

  Descriptor fd_;
  Replacement replacement_;
  ReplacementSteps& steps_;
};

Status openDevice(const Target& target, ReplacementSteps& steps,
                  std::unique_ptr<OutputFile>& file) {
  // Non-blocking, so that a FIFO without a reader is refused (ENXIO) at once.
  Descriptor fd(::openat(target.dir.get(), target.name.c_str(),
                         O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return refuse(target.hostPath, HostOperation::kOutputOpen, errno);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return refuse(target.hostPath, kPathFileAccessError, std::strerror(errno));
  }
  file = std::make_unique<PosixOutputFile>(std::move(fd), target.hostPath, steps);
  return Status();
}

// What a plain create would give a new bulletin: 0666 less the umask. The
// umask can only be read by setting it; no other thread of this program
// creates files meanwhile.
mode_t newFileMode() {
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return 0666 & ~mask;
}

// The temporary file is created for this user alone (0600) and noted for
// the signal handler in one step; a name someone else took first is
// replaced by a fresh one.
Status openReplacement(Target& target, ReplacementSteps& steps, std::unique_ptr<OutputFile>& file) {
  removeStaleTemporaryFiles(target.dir.get(), target.name);
  Replacement r;
  Descriptor temp;
  for (int attempt = 0; attempt < kTemporaryAttempts && !temp; ++attempt) {
    if (const int error = temporaryName(target.name, r.temporary); error != 0) {
      return refuse(target.hostPath, HostOperation::kOutputOpen, error);
    }
    const SignalPause pause;
    temp.reset(::openat(target.dir.get(), r.temporary.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
    if (!temp && errno != EEXIST) {
      return refuse(target.hostPath, HostOperation::kOutputOpen, errno);
    }
    if (temp) r.note = noteTemporaryFile(target.dir.get(), r.temporary);
  }
  if (!temp) return refuse(target.hostPath, kTooManyFiles, std::strerror(EEXIST));
  r.mode = newFileMode();
  if (target.exists) {
    r.mode = target.status.st_mode & 07777;
    r.keepsOwner = true;
    r.owner = target.status.st_uid;
    r.group = target.status.st_gid;
  }
  r.dir = std::move(target.dir);
  r.target = std::move(target.name);
  file = std::make_unique<PosixOutputFile>(std::move(temp), std::move(r), target.hostPath, steps);
  return Status();
}

ReplacementSteps& hostSteps() {
  static ReplacementSteps steps;
  return steps;
}

}  // namespace

int ReplacementSteps::syncFile(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int ReplacementSteps::renameFile(int dir, const std::string& from, const std::string& to) {
  return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0 ? 0 : errno;
}

int ReplacementSteps::syncDirectory(int dir) {
  Descriptor listing(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing) return errno;
  return ::fsync(listing.get()) == 0 ? 0 : errno;
}

PosixFileSystem::PosixFileSystem(DriveMap drives)
    : PosixFileSystem(std::move(drives), hostSteps()) {}

PosixFileSystem::PosixFileSystem(DriveMap drives, ReplacementSteps& steps)
    : drives_(std::move(drives)), steps_(steps) {}

HostPath PosixFileSystem::workingDirectory() {
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // A removed or unreadable working directory: an empty component can
    // never be found, so relative names then fail with 76.
    if (errno != ERANGE) return HostPath{std::string()};
    buffer.resize(buffer.size() * 2);
  }
  return hostPathOf(buffer.data());
}

Status PosixFileSystem::openInput(const HostPath& path, std::unique_ptr<InputFile>& file) {
  // The root directory itself.
  if (path.empty()) return refuse("/", kPathFileAccessError, std::strerror(EISDIR));
  Descriptor dir;
  std::string where;
  if (Status walked = openParent(path, dir, where); !walked.ok()) return walked;
  std::string name;
  if (int error = findEntry(dir.get(), path.back(), name)) {
    return refuse(below(where, path.back()), HostOperation::kInputOpen, error);
  }
  std::string hostPath = below(where, name);
  // Non-blocking, so that opening a FIFO cannot wait for a writer.
  Descriptor fd(::openat(dir.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return refuse(hostPath, HostOperation::kInputOpen, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return refuse(hostPath, HostOperation::kRead, errno);
  // Only regular files are read: a terminal would wait for a typist and
  // /dev/zero would never end a line.
  if (!S_ISREG(st.st_mode)) {
    return refuse(hostPath, kPathFileAccessError, notRegularReason(st.st_mode));
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return refuse(hostPath, HostOperation::kRead, errno);
  }
  file = std::make_unique<PosixInputFile>(std::move(fd), std::move(hostPath));
  return Status();
}

Status PosixFileSystem::openOutput(const HostPath& path, std::unique_ptr<OutputFile>& file) {
  if (path.empty()) return refuse("/", kPathFileAccessError, std::strerror(EISDIR));
  Descriptor dir;
  std::string where;
  if (Status walked = openParent(path, dir, where); !walked.ok()) return walked;
  std::string name;
  if (int error = findEntry(dir.get(), path.back(), name)) {
    if (error != ENOENT) {
      return refuse(below(where, path.back()), HostOperation::kOutputOpen, error);
    }
    name = path.back();
  }
  Target target;
  if (Status located = locateTarget(std::move(dir), where, std::move(name), target);
      !located.ok()) {
    return located;
  }
  bool device = false;
  if (target.exists) {
    const mode_t mode = target.status.st_mode;
    device = S_ISCHR(mode) || S_ISFIFO(mode);
    if (!device && !S_ISREG(mode)) {
      return refuse(target.hostPath, kPathFileAccessError, notRegularReason(mode));
    }
    // A file without any write bit is read-only even for a privileged
    // process, as the board's read-only attribute would be.
    if (!device && (mode & 0222) == 0) {
      return refuse(target.hostPath, kPathFileAccessError,
                    "the file is read-only (no write permission bit is set)");
    }
    if (!device && ::faccessat(target.dir.get(), target.name.c_str(), W_OK, AT_EACCESS) != 0) {
      return refuse(target.hostPath, kPathFileAccessError, std::strerror(errno));
    }
  }
  return device ? openDevice(target, steps_, file) : openReplacement(target, steps_, file);
}

}  // namespace kestramo
