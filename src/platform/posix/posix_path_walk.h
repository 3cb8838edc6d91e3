// A path walked one component at a time, each entry opened without
// following it and judged by what was opened, so that nothing can be
// swapped between the check and the use. The judgement: in a directory that
// users other than its owner may write (a shared directory, as /tmp), only
// entries of this user or of root are used, and links also of the
// directory's owner, the rule the kernel applies to the links it resolves
// when protected_symlinks is on; this program applies it whatever the
// setting. Anyone else could have planted the entry there to lead a run
// (often root's, from cron) to a file of their choosing.
#ifndef KESTRAMO_PLATFORM_POSIX_PATH_WALK_H_
#define KESTRAMO_PLATFORM_POSIX_PATH_WALK_H_

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "platform/posix/posix_errors.h"
#include "text/status.h"

namespace kestramo {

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

// A directory the walk reached.
struct WalkedDirectory {
  Descriptor fd;
  std::string where;  // its host path for the diagnostic line, "" for the root
  struct stat status {};
  bool shared = false;  // others than its owner may create entries in it
};

// A host path below a directory; the root is the empty text.
inline std::string below(const std::string& directory, const std::string& name) {
  return directory + "/" + name;
}

// The host's refusal as the board's number, with the host's words for it.
inline Status refuse(std::string hostPath, HostOperation operation, int error) {
  return Status(failureFor(operation, error), std::move(hostPath), posixErrorText(error));
}

// Why a file of this type is not read: "a FIFO, not a regular file".
std::string notRegularReason(mode_t mode);

// The kernel's own file systems (/proc, /sys) hold files that look regular
// but are not: a read of /proc/kmsg waits for the next message and takes it
// from the kernel's buffer for good.
bool isKernelFile(int fd);

inline constexpr const char* kKernelFileReason =
    "a file of the kernel's /proc or /sys, not an ordinary file";

// Whether two descriptions are of one file: what a name was judged as and
// what its open gave must be, or the entry was swapped between the two.
inline bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
inline constexpr const char* kReplacedReason = "the file was replaced while it was being opened";

// Success, or failure 75 with the reason, for an entry of dir described by
// entry; hostPath names it on the diagnostic line.
Status judgeEntry(const WalkedDirectory& dir, const struct stat& entry,
                  const std::string& hostPath);

// The entry spelled as given or, failing that, one whose spelling differs
// only in the case of ASCII letters; of several, the smallest, so that the
// choice does not depend on the directory's order. In a shared directory an
// entry judgeEntry would refuse is passed over for one it accepts; when
// there is none such, the refused one is given, for the caller's judgement
// to refuse with its reason. 0 or an errno value.
int findEntry(const WalkedDirectory& dir, const std::string& name, std::string& found);

// The directory holding the path's last component, each directory matched
// as findEntry does (or, with exactNames, only as spelled) and entered as
// enterDirectory does.
Status openParent(const HostPath& path, WalkedDirectory& dir, bool exactNames = false);

// Opens the final entry name of dir without following it, judges it, and
// follows a symbolic link (judging every entry on its way) to the directory
// and name it leads to. On success dir and name are where the file really
// is, and status what it is (not a link). A link that leads to nothing yet
// gives exists false. Refusals name the entry reached, or reportAs when it
// is given; operation chooses their failure numbers.
struct FinalEntry {
  std::string name;
  bool exists = false;
  struct stat status {};
  // A link of the kernel's to an open pipe or terminal, which only the
  // kernel can follow.
  bool kernelLink = false;
};
Status resolveFinal(WalkedDirectory& dir, const std::string& name, const std::string* reportAs,
                    HostOperation operation, FinalEntry& entry);

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_POSIX_PATH_WALK_H_
