#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/lock_wait.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_path_walk.h"
#include "platform/posix/posix_signals.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

constexpr int kTemporaryAttempts = 100;
// Leaves room in a 255-byte directory entry for the point and the suffix.
constexpr std::size_t kTemporaryStemLength = 200;
constexpr std::size_t kTemporarySuffixLength = 6;
constexpr std::string_view kTemporaryLetters = "0123456789abcdefghijklmnopqrstuvwxyz";
// A temporary file this old belongs to a run that was killed outright: no
// run keeps one for more than the moments between writing and renaming.
constexpr time_t kStaleTemporarySeconds = 5 * 60;

// Linux closes the descriptor even when close reports EINTR; retrying could
// close a descriptor opened meanwhile.
bool closeDescriptor(Descriptor& fd) {
  const int raw = fd.release();
  return raw < 0 || ::close(raw) == 0 || errno == EINTR;
}

// A refusal of our own, with its number and its reason in plain words.
Status refuse(std::string hostPath, int failure, std::string reason) {
  return Status(failure, std::move(hostPath), std::move(reason));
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
      // An ordinary file always has its bytes at hand; one that would make
      // the read wait is not one.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return refuse(hostPath(), kPathFileAccessError, "a read of the file would wait");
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
      return refuse(hostPath(), kPathFileAccessError, posixErrorText(errno));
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

// Where a bulletin really goes: a symbolic link is followed to the file it
// names (which need not exist yet), so the link itself survives the rename.
struct Target {
  Descriptor dir;
  std::string hostPath;  // for the diagnostic line
  FinalEntry entry;
};

Status openDevice(const Target& target, ReplacementSteps& steps,
                  std::unique_ptr<OutputFile>& file) {
  // Non-blocking, so that a FIFO without a reader is refused (ENXIO) at once.
  const int follow = target.entry.kernelLink ? 0 : O_NOFOLLOW;
  Descriptor fd(::openat(target.dir.get(), target.entry.name.c_str(),
                         O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | follow));
  if (!fd) return refuse(target.hostPath, HostOperation::kOutputOpen, errno);
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0 || !sameFile(opened, target.entry.status)) {
    return refuse(target.hostPath, kPathFileAccessError, kReplacedReason);
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return refuse(target.hostPath, kPathFileAccessError, posixErrorText(errno));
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
  removeStaleTemporaryFiles(target.dir.get(), target.entry.name);
  Replacement r;
  Descriptor temp;
  for (int attempt = 0; attempt < kTemporaryAttempts && !temp; ++attempt) {
    if (const int error = temporaryName(target.entry.name, r.temporary); error != 0) {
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
  if (!temp) return refuse(target.hostPath, kTooManyFiles, posixErrorText(EEXIST));
  r.mode = newFileMode();
  if (target.entry.exists) {
    // The set-user-ID, set-group-ID and sticky bits are not a bulletin's to
    // keep; and a file with other links is somebody else's too, so the new
    // bulletin does not become theirs.
    const struct stat& old = target.entry.status;
    r.mode = old.st_mode & 0777;
    r.keepsOwner = old.st_nlink == 1;
    r.owner = old.st_uid;
    r.group = old.st_gid;
  }
  r.dir = std::move(target.dir);
  r.target = std::move(target.entry.name);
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

PosixFileSystem::PosixFileSystem(DriveMap drives, ReplacementSteps& steps,
                                 std::chrono::milliseconds lockWait)
    : HostFileSystem(std::move(drives), lockWait), steps_(steps) {}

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
  if (path.empty()) return refuse("/", kPathFileAccessError, posixErrorText(EISDIR));
  WalkedDirectory dir;
  if (Status walked = openParent(path, dir); !walked.ok()) return walked;
  std::string name;
  if (int error = findEntry(dir, path.back(), name)) {
    return refuse(below(dir.where, path.back()), HostOperation::kInputOpen, error);
  }
  // A link is named on the diagnostic line as the board named it.
  std::string hostPath = below(dir.where, name);
  FinalEntry entry;
  if (Status resolved = resolveFinal(dir, name, &hostPath, HostOperation::kInputOpen, entry);
      !resolved.ok()) {
    return resolved;
  }
  if (!entry.exists) return refuse(hostPath, HostOperation::kInputOpen, ENOENT);
  // Only regular files are read, and nothing else is even opened: a
  // terminal would wait for a typist, /dev/zero would never end a line, and
  // opening some devices (a tape) acts on them.
  if (!S_ISREG(entry.status.st_mode)) {
    return refuse(hostPath, kPathFileAccessError, notRegularReason(entry.status.st_mode));
  }
  // Non-blocking, so that neither the open nor a read can wait.
  Descriptor fd(::openat(dir.fd.get(), entry.name.c_str(),
                         O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (!fd) return refuse(hostPath, HostOperation::kInputOpen, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return refuse(hostPath, HostOperation::kRead, errno);
  if (!sameFile(st, entry.status)) return refuse(hostPath, kPathFileAccessError, kReplacedReason);
  if (isKernelFile(fd.get())) {
    return refuse(hostPath, kPathFileAccessError, kKernelFileReason);
  }
  file = std::make_unique<PosixInputFile>(std::move(fd), std::move(hostPath));
  return Status();
}

Status PosixFileSystem::listFiles(const HostPath& path, bool& isDirectory,
                                  std::vector<std::string>& names) {
  isDirectory = false;
  names.clear();
  // Whatever keeps the path from leading to a directory is told by the open
  // of the file the caller then tries.
  if (path.empty()) return Status();
  WalkedDirectory dir;
  std::string name;
  if (!openParent(path, dir).ok() || findEntry(dir, path.back(), name) != 0) return Status();
  std::string hostPath = below(dir.where, name);
  FinalEntry entry;
  if (!resolveFinal(dir, name, &hostPath, HostOperation::kRead, entry).ok() || !entry.exists ||
      !S_ISDIR(entry.status.st_mode)) {
    return Status();
  }
  isDirectory = true;
  Descriptor fd(
      ::openat(dir.fd.get(), entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return refuse(hostPath, HostOperation::kRead, errno);
  const int listed = ::dup(fd.get());
  if (listed < 0) return refuse(hostPath, HostOperation::kRead, errno);
  DIR* stream = ::fdopendir(listed);
  if (stream == nullptr) {
    const int error = errno;
    ::close(listed);
    return refuse(hostPath, HostOperation::kRead, error);
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* found = ::readdir(stream);
    if (found == nullptr) {
      error = errno;
      break;
    }
    const std::string_view member = found->d_name;
    if (member == "." || member == "..") continue;
    struct stat st {};
    if (::fstatat(fd.get(), found->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
      names.emplace_back(member);
    }
  }
  ::closedir(stream);
  if (error != 0) {
    names.clear();
    return refuse(hostPath, HostOperation::kRead, error);
  }
  return Status();
}

Status PosixFileSystem::openOutput(const HostPath& path, std::unique_ptr<OutputFile>& file) {
  if (path.empty()) return refuse("/", kPathFileAccessError, posixErrorText(EISDIR));
  WalkedDirectory dir;
  if (Status walked = openParent(path, dir); !walked.ok()) return walked;
  std::string name;
  if (int error = findEntry(dir, path.back(), name)) {
    if (error != ENOENT) {
      return refuse(below(dir.where, path.back()), HostOperation::kOutputOpen, error);
    }
    name = path.back();
  }
  Target target;
  if (Status located = resolveFinal(dir, name, nullptr, HostOperation::kOutputOpen, target.entry);
      !located.ok()) {
    return located;
  }
  target.hostPath = below(dir.where, target.entry.name);
  target.dir = std::move(dir.fd);
  bool device = false;
  if (target.entry.exists) {
    const mode_t mode = target.entry.status.st_mode;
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
    if (!device &&
        ::faccessat(target.dir.get(), target.entry.name.c_str(), W_OK, AT_EACCESS) != 0) {
      return refuse(target.hostPath, kPathFileAccessError, posixErrorText(errno));
    }
  }
  return device ? openDevice(target, steps_, file) : openReplacement(target, steps_, file);
}

namespace {

// The lock of a bulletin directory: a file of this user's alone (0600),
// made while the run writes there and removed before the lock is let go.
// A lock on the directory itself could be taken by anyone who may read it.
constexpr const char* kLockFileName = ".kestramo.lock";

struct HeldLock {
  Descriptor dir;
  Descriptor file;
  int note = -1;  // the signal handler's note of the lock file
};

// Whether the lock file's name still leads to the file that was locked:
// only a run that holds the lock removes the name, so a file that lost its
// name meanwhile locks nothing.
bool stillNamed(const HeldLock& held) {
  struct stat named {};
  struct stat opened {};
  return ::fstatat(held.dir.get(), kLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(held.file.get(), &opened) == 0 && sameFile(named, opened);
}

class DirectoryLocks final : public OutputLock {
 public:
  ~DirectoryLocks() override {
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
      // The name goes while the lock is still held, and with the note in one
      // step, so that neither this run nor its signal handler removes a lock
      // file another run has made since.
      const SignalPause pause;
      if (stillNamed(*it)) ::unlinkat(it->dir.get(), kLockFileName, 0);
      forgetTemporaryFile(std::exchange(it->note, -1));
      it->file.reset();
    }
  }
  std::vector<HeldLock> held;
};

struct LockedDirectory {
  Descriptor fd;
  struct stat status {};
  bool shared = false;
  std::string hostPath;
};

// An existing lock file is used only when the walk's judgement accepts it
// and it is an ordinary file with no other name: in a shared directory
// anything else may be another user's plant.
Status judgeLockFile(const LockedDirectory& d, const std::string& hostPath, const struct stat& st) {
  WalkedDirectory judged;
  judged.status = d.status;
  judged.shared = d.shared;
  if (Status ok = judgeEntry(judged, st, hostPath); !ok.ok()) return ok;
  if (!S_ISREG(st.st_mode)) {
    return refuse(hostPath, kPathFileAccessError, notRegularReason(st.st_mode));
  }
  if (st.st_nlink != 1) {
    return refuse(hostPath, kPathFileAccessError, "refusing a lock file that has other hard links");
  }
  return Status();
}

// One try, without waiting. A lock file that cannot be made or opened (a
// directory this user may not write, a full disk, no free handle) leaves the
// run without the lock: the bulletin's own open then tells why, if it fails.
Status tryLock(LockedDirectory& d, HeldLock& held, LockTry& outcome) {
  outcome = LockTry::kWithout;
  const std::string hostPath = below(d.hostPath == "/" ? "" : d.hostPath, kLockFileName);
  // A signal that comes while the lock file is being made, locked and noted
  // waits until all three are done.
  const SignalPause pause;
  Descriptor file(::openat(d.fd.get(), kLockFileName,
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
  const bool made = static_cast<bool>(file);
  // Whatever the umask, the user's next run must be able to open it.
  if (made) ::fchmod(file.get(), 0600);
  if (!made) {
    if (errno != EEXIST) return Status();
    struct stat st {};
    if (::fstatat(d.fd.get(), kLockFileName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      outcome = LockTry::kBusy;  // removed meanwhile by the run that held it
      return Status();
    }
    if (Status judged = judgeLockFile(d, hostPath, st); !judged.ok()) return judged;
    file.reset(::openat(d.fd.get(), kLockFileName,
                        O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file) {
      if (errno == ENOENT) outcome = LockTry::kBusy;
      return Status();
    }
    if (::fstat(file.get(), &opened) != 0 || !sameFile(opened, st)) {
      outcome = LockTry::kBusy;
      return Status();
    }
  }
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(file.get(), F_OFD_SETLK, &whole) != 0) {
    if (errno == EAGAIN || errno == EACCES || errno == EINTR) {
      outcome = LockTry::kBusy;
    } else if (made) {
      // A file system without locks: the run goes on as it would without.
      ::unlinkat(d.fd.get(), kLockFileName, 0);
    }
    return Status();
  }
  held.dir = std::move(d.fd);
  held.file = std::move(file);
  if (!stillNamed(held)) {
    d.fd = std::move(held.dir);
    held.file.reset();
    outcome = LockTry::kBusy;
    return Status();
  }
  held.note = noteTemporaryFile(held.dir.get(), kLockFileName);
  outcome = LockTry::kTaken;
  return Status();
}

}  // namespace

Status PosixFileSystem::lockOutputs(const std::vector<HostPath>& paths,
                                    std::unique_ptr<OutputLock>& lock) {
  std::vector<LockedDirectory> directories;
  for (const HostPath& path : paths) {
    WalkedDirectory dir;
    if (path.empty() || !openParent(path, dir).ok()) continue;
    LockedDirectory d;
    d.fd = std::move(dir.fd);
    d.status = dir.status;
    d.shared = dir.shared;
    d.hostPath = dir.where.empty() ? "/" : dir.where;
    const bool seen =
        std::any_of(directories.begin(), directories.end(),
                    [&](const LockedDirectory& o) { return sameFile(o.status, d.status); });
    if (!seen) directories.push_back(std::move(d));
  }
  // One order (device, then inode), so that two runs never wait for each
  // other.
  std::sort(directories.begin(), directories.end(),
            [](const LockedDirectory& a, const LockedDirectory& b) {
              return a.status.st_dev != b.status.st_dev ? a.status.st_dev < b.status.st_dev
                                                        : a.status.st_ino < b.status.st_ino;
            });
  auto locks = std::make_unique<DirectoryLocks>();
  const Status taken = takeLocksInTurn(
      directories, lockWait(),
      [&](LockedDirectory& d, LockTry& outcome) {
        HeldLock held;
        if (Status refused = tryLock(d, held, outcome); !refused.ok()) return refused;
        if (outcome == LockTry::kTaken) locks->held.push_back(std::move(held));
        return Status();
      },
      [] {
        const struct timespec pause = {0, 20'000'000};
        ::nanosleep(&pause, nullptr);
      });
  if (!taken.ok()) return taken;
  lock = std::move(locks);
  return Status();
}

}  // namespace kestramo
