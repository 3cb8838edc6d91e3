/*
 * Walks a host path from the root one component at a time, holding the current directory by
 * descriptor, so that each step starts from the directory already judged and not from a path
 * resolved anew. openParent finds each name with findEntry and steps in with enterDirectory; that
 * hands links to walkLink, which calls it back for the link's own components under one hop count.
 * resolveFinal then follows links at the last name and moves the directory along with them.
 * judgeEntry reads the directory's status and shared flag, so both must change whenever its
 * descriptor does.
 */
#include "platform/posix/posix_path_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/statfs.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

#ifdef O_PATH
// Enough to judge an entry and walk through a directory that we may search
// but not list; a link is opened itself, not followed.
constexpr int kEntryHandle = O_PATH | O_NOFOLLOW | O_CLOEXEC;
#else
// Without O_PATH this is a real open: O_NONBLOCK keeps a FIFO from waiting for a writer, and a
// directory must be readable to be entered.
constexpr int kEntryHandle = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
#endif

// 40 links are followed and the 41st gives ELOOP; without a bound, two links naming each other
// would be followed forever.
constexpr int kMaxLinkHops = 40;

bool trustedOwner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

// A group of one: the owner's own group, with nobody else named in it, as
// systems that give every user a group of their own make it.
bool privateGroup(const struct stat& st) {
  std::vector<char> buffer(16384);
  passwd user{};
  passwd* found = nullptr;
  // A failed lookup, or a record too large for the buffer, counts as not private, so doubt leads
  // to the stricter rule.
  if (::getpwuid_r(st.st_uid, &user, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || user.pw_gid != st.st_gid) {
    return false;
  }
  const std::string owner = user.pw_name;
  std::vector<char> groupBuffer(65536);
  group members{};
  group* listed = nullptr;
  if (::getgrgid_r(st.st_gid, &members, groupBuffer.data(), groupBuffer.size(), &listed) != 0 ||
      listed == nullptr) {
    return false;
  }
  for (char** member = members.gr_mem; *member != nullptr; ++member) {
    if (owner != *member) return false;
  }
  return true;
}

// Mode 0755 is not shared, 0777 is, and 0775 depends on the group. The sticky bit makes no
// difference: it limits who may delete entries, not who may create them.
bool sharedDirectory(const struct stat& st) {
  if ((st.st_mode & S_IWOTH) != 0) return true;
  return (st.st_mode & S_IWGRP) != 0 && !privateGroup(st);
}

Status describe(WalkedDirectory& dir, const std::string& hostPath) {
  if (::fstat(dir.fd.get(), &dir.status) != 0) {
    return refuse(hostPath, HostOperation::kDirectoryWalk, errno);
  }
  dir.shared = sharedDirectory(dir.status);
  return Status();
}

Status openRoot(WalkedDirectory& root) {
  root.fd.reset(::open("/", kEntryHandle | O_DIRECTORY));
  // The root's where is empty, not a slash; resolveFinal yields the same for a link such as /name.
  root.where.clear();
  if (!root.fd) return refuse("/", HostOperation::kDirectoryWalk, errno);
  return describe(root, "/");
}

// Reads the link held by the descriptor itself, so the text is that of the entry already judged.
// Returns 0 or an errno value.
int readLink(int link, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlinkat(link, "", buffer.data(), buffer.size());
    if (n < 0) return errno;
    // readlinkat cuts a long text without an error, so a full buffer may mean a cut one: a text of
    // 256 bytes is read again with 512.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

Status enterDirectory(WalkedDirectory& dir, const std::string& name, const std::string& hostPath,
                      int& hops);

// The directory a link's text leads to, walked from dir (or from the root
// for an absolute link); every entry on the way is judged.
Status walkLink(const WalkedDirectory& dir, const std::string& text, const std::string& hostPath,
                int& hops, WalkedDirectory& reached) {
  if (text.starts_with('/')) {
    if (Status root = openRoot(reached); !root.ok()) return root;
  } else {
    // A second handle on the same directory, because enterDirectory replaces reached step by step
    // while dir must stay as it is.
    reached.fd.reset(::openat(dir.fd.get(), ".", kEntryHandle | O_DIRECTORY));
    if (!reached.fd) return refuse(hostPath, HostOperation::kDirectoryWalk, errno);
    reached.status = dir.status;
    reached.shared = dir.shared;
  }
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t slash = std::min(text.find('/', start), text.size());
    const std::string component = text.substr(start, slash - start);
    start = slash + 1;
    // "a//b" gives a, an empty component and b. A ".." is not skipped but opened like a name,
    // which gives the parent of the directory really reached.
    if (component.empty() || component == ".") continue;
    if (Status entered = enterDirectory(reached, component, hostPath, hops); !entered.ok()) {
      return entered;
    }
  }
  // Also needed where no component was entered, as for a link to "/" or ".".
  reached.where = hostPath;
  return Status();
}

// Steps from dir into its entry name, following links; hostPath names the
// entry on the diagnostic line.
Status enterDirectory(WalkedDirectory& dir, const std::string& name, const std::string& hostPath,
                      int& hops) {
  Descriptor entry(::openat(dir.fd.get(), name.c_str(), kEntryHandle));
  if (!entry) return refuse(hostPath, HostOperation::kDirectoryWalk, errno);
  struct stat st {};
  if (::fstat(entry.get(), &st) != 0) return refuse(hostPath, HostOperation::kDirectoryWalk, errno);
  // Judged from the open handle and before any link is followed, so the entry judged is the one
  // entered even if the name changes meanwhile.
  if (Status judged = judgeEntry(dir, st, hostPath); !judged.ok()) return judged;
  if (S_ISLNK(st.st_mode)) {
    if (++hops > kMaxLinkHops) return refuse(hostPath, HostOperation::kDirectoryWalk, ELOOP);
    std::string text;
    if (const int error = readLink(entry.get(), text)) {
      return refuse(hostPath, HostOperation::kDirectoryWalk, error);
    }
    WalkedDirectory reached;
    if (Status walked = walkLink(dir, text, hostPath, hops, reached); !walked.ok()) return walked;
    // dir changes only after the whole link has been walked; after a refusal it still tells
    // forWholePath where the walk stood.
    dir = std::move(reached);
    return Status();
  }
  if (!S_ISDIR(st.st_mode)) return refuse(hostPath, HostOperation::kDirectoryWalk, ENOTDIR);
  dir.fd = std::move(entry);
  dir.where = hostPath;
  dir.status = st;
  dir.shared = sharedDirectory(st);
  return Status();
}

}  // namespace

// Meant for modes already known not to be regular, since a regular one would fall through to the
// last text.
std::string notRegularReason(mode_t mode) {
  if (S_ISDIR(mode)) return posixErrorText(EISDIR);
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode)) return "a character device, not a regular file";
  if (S_ISBLK(mode)) return "a block device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

// Goes by the file system's type, because files there can show a regular mode although the kernel
// produces their contents. A failed query counts as no.
bool isKernelFile(int fd) {
  struct statfs where {};
  if (::fstatfs(fd, &where) != 0) return false;
  switch (static_cast<unsigned long>(where.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

Status judgeEntry(const WalkedDirectory& dir, const struct stat& entry,
                  const std::string& hostPath) {
  if (!dir.shared || trustedOwner(entry.st_uid)) return Status();
  if (S_ISLNK(entry.st_mode)) {
    // Only links get this exception for the directory's owner. In a 01777 directory of user 1234,
    // that user's link is followed, but that user's file is refused unless 1234 is root or this
    // user.
    if (entry.st_uid == dir.status.st_uid) return Status();
    return Status(kPathFileAccessError, hostPath,
                  "refusing to follow a symbolic link owned by another user in a shared "
                  "directory");
  }
  if (S_ISDIR(entry.st_mode)) {
    return Status(kPathFileAccessError, hostPath,
                  "refusing a directory owned by another user in a shared directory");
  }
  return Status(kPathFileAccessError, hostPath,
                "refusing a file owned by another user in a shared directory");
}

int findEntry(const WalkedDirectory& dir, const std::string& name, std::string& found) {
  // A slash would lead out of this directory, and a NUL would cut the name short in c_str().
  if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
    return ENOENT;
  }
  std::string refused;
  struct stat st {};
  if (::fstatat(dir.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (judgeEntry(dir, st, name).ok()) {
      found = name;
      return 0;
    }
    // The search goes on, so another user's entry under the exact name does not hide an acceptable
    // one in another case.
    refused = name;
  } else if (errno != ENOENT) {
    return errno;
  }
  // An O_PATH handle cannot be listed, and closedir closes the descriptor it was given, so the
  // listing gets its own.
  const int listable = ::openat(dir.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listable < 0) {
    if (!refused.empty()) {
      found = refused;
      return 0;
    }
    // A directory that may be searched but not listed offers exact names only; other spellings
    // count as missing. Running out of handles says nothing about the name and is passed on.
    return errno == EMFILE || errno == ENFILE ? errno : ENOENT;
  }
  DIR* listing = ::fdopendir(listable);
  if (listing == nullptr) {
    ::close(listable);
    return ENOENT;
  }
  std::string accepted;
  const bool exactRefused = !refused.empty();
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == ".." || !TextEqualsIgnoringCase(candidate, name)) {
      continue;
    }
    const bool ok =
        !dir.shared || (::fstatat(dir.fd.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        judgeEntry(dir, st, name).ok());
    if (ok) {
      // readdir promises no order, so taking the smallest keeps the choice the same from run to
      // run.
      if (accepted.empty() || candidate < accepted) accepted = candidate;
    } else if (!exactRefused && (refused.empty() || candidate < refused)) {
      refused = candidate;
    }
  }
  ::closedir(listing);
  found = !accepted.empty() ? accepted : refused;
  return found.empty() ? ENOENT : 0;
}

namespace {

// Without a free handle the walk stops at whatever directory it was about
// to open, which is no fault of that directory's: the line names the file
// the walk was for, from where it stood.
Status forWholePath(Status refusal, const WalkedDirectory& dir, const HostPath& path,
                    std::size_t from) {
  if (refusal.failure() != kTooManyFiles) return refusal;
  std::string whole = dir.where;
  // With where "/a", path a, b, c and from 1, the line names "/a/b/c".
  for (std::size_t i = from; i < path.size(); ++i) whole = below(whole, path[i]);
  return Status(refusal.failure(), std::move(whole), refusal.reason());
}

}  // namespace

// Stops before the last component, which is left to the caller. The hop count spans the whole
// path, not each component.
Status openParent(const HostPath& path, WalkedDirectory& dir, bool exactNames) {
  if (Status root = openRoot(dir); !root.ok()) return forWholePath(std::move(root), dir, path, 0);
  int hops = 0;
  // Written as i + 1 because size() - 1 would wrap for an empty path; that one ends at the root.
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    std::string name = path[i];
    if (const int error = exactNames ? 0 : findEntry(dir, path[i], name)) {
      return forWholePath(refuse(below(dir.where, path[i]), HostOperation::kDirectoryWalk, error),
                          dir, path, i);
    }
    if (Status entered = enterDirectory(dir, name, below(dir.where, name), hops); !entered.ok()) {
      return forWholePath(std::move(entered), dir, path, i);
    }
  }
  return Status();
}

// On success dir is the directory that holds the final entry, not always the one passed in. A
// missing entry is success with exists false: a dangling link to real/time.bbs leaves dir at real
// and the name time.bbs.
Status resolveFinal(WalkedDirectory& dir, const std::string& name, const std::string* reportAs,
                    HostOperation operation, FinalEntry& entry) {
  entry.name = name;
  for (int hops = 0;; ++hops) {
    const std::string hostPath = reportAs != nullptr ? *reportAs : below(dir.where, entry.name);
    Descriptor opened(::openat(dir.fd.get(), entry.name.c_str(), kEntryHandle));
    if (!opened) {
      if (errno != ENOENT) return refuse(hostPath, operation, errno);
      entry.exists = false;
      return Status();
    }
    if (::fstat(opened.get(), &entry.status) != 0) return refuse(hostPath, operation, errno);
    if (Status judged = judgeEntry(dir, entry.status, hostPath); !judged.ok()) return judged;
    entry.exists = true;
    if (!S_ISLNK(entry.status.st_mode)) return Status();
    if (hops == kMaxLinkHops) {
      return Status(kPathFileAccessError, hostPath, posixErrorText(ELOOP));
    }
    // The kernel's own links to open files (/proc/self/fd/1, where
    // /dev/stdout leads) name a pipe as "pipe:[4711]", which is no path:
    // where such a link leads to a pipe or a terminal, it is taken as the
    // kernel resolves it. Nobody but the kernel makes links there.
    if (dir.where.starts_with("/proc/")) {
      struct stat resolved {};
      if (::fstatat(dir.fd.get(), entry.name.c_str(), &resolved, 0) == 0 &&
          (S_ISCHR(resolved.st_mode) || S_ISFIFO(resolved.st_mode))) {
        // The status is now the pipe's or terminal's while the name is still the link's, so an
        // open by this name has to follow the link.
        entry.status = resolved;
        entry.kernelLink = true;
        return Status();
      }
    }
    std::string link;
    if (const int error = readLink(opened.get(), link)) return refuse(hostPath, operation, error);
    const std::size_t slash = link.rfind('/');
    std::string base = slash == std::string::npos ? link : link.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") {
      return Status(kPathFileAccessError, hostPath, "a symbolic link that names no file");
    }
    if (slash != std::string::npos) {
      // In /bbs, a link to real/doors.bbs gives the directory "real", where "/bbs/real" and the
      // base doors.bbs.
      const std::string linkDirectory = slash == 0 ? "/" : link.substr(0, slash);
      const std::string linkWhere =
          link.front() == '/' ? link.substr(0, slash) : below(dir.where, linkDirectory);
      // A copy: links inside the directory part count towards the limit for this walk, but hops
      // itself counts only links at the final name.
      int walkHops = hops;
      WalkedDirectory reached;
      if (Status walked = walkLink(dir, linkDirectory, reportAs != nullptr ? *reportAs : linkWhere,
                                   walkHops, reached);
          !walked.ok()) {
        return walked;
      }
      // walkLink may have left reportAs here; the next round needs the real place for its "/proc/"
      // test and its paths.
      reached.where = linkWhere;
      dir = std::move(reached);
    }
    entry.name = std::move(base);
  }
}

}  // namespace kestramo
