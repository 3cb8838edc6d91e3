#include "platform/posix/posix_view_host.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix/posix_path_walk.h"
#include "platform/posix/posix_standard_streams.h"

namespace kestramo {

namespace {

// The end-of-file mark: nothing after it is ever shown.
constexpr char kEndOfFile = 26;

int openRetrying(const char* name, int flags) {
  int fd;
  do {
    fd = ::open(name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The entry behind a descriptor just opened, which must be an ordinary
// file; false, with the reason, when the open failed or it is anything else.
bool ordinaryFile(const Descriptor& fd, struct stat& st, std::string& reason) {
  if (!fd || ::fstat(fd.get(), &st) != 0) {
    reason = posixErrorText(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = notRegularReason(st.st_mode);
    return false;
  }
  return true;
}

// Refuses, as a day log is refused, whatever is not an ordinary file; the
// file is opened non-blocking, so that neither the open nor a read waits.
bool openBulletin(const std::string& name, Descriptor& fd, std::string& reason) {
#ifdef O_PATH
  Descriptor look(openRetrying(name.c_str(), O_PATH | O_CLOEXEC));
  struct stat seen {};
  if (!ordinaryFile(look, seen, reason)) return false;
#endif
  fd.reset(openRetrying(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (!ordinaryFile(fd, st, reason)) return false;
#ifdef O_PATH
  if (!sameFile(st, seen)) {
    reason = kReplacedReason;
    return false;
  }
#endif
  if (isKernelFile(fd.get())) {
    reason = kKernelFileReason;
    return false;
  }
  return true;
}

}  // namespace

bool PosixViewHost::readWholeFile(const std::string& name, std::string& bytes,
                                  std::string& reason) {
  Descriptor fd;
  if (!openBulletin(name, fd, reason)) return false;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      const std::size_t got = static_cast<std::size_t>(n);
      const void* mark = ::memchr(buffer, kEndOfFile, got);
      const std::size_t kept =
          mark == nullptr ? got
                          : static_cast<std::size_t>(static_cast<const char*>(mark) - buffer) + 1;
      if (bytes.size() + kept > kLargestBulletin) {
        reason = "larger than " + std::to_string(kLargestBulletin) + " bytes, which no bulletin is";
        return false;
      }
      bytes.append(buffer, kept);
      if (mark != nullptr) return true;
    } else if (n == 0) {
      return true;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      reason = "a read of the file would wait";
      return false;
    } else if (errno != EINTR) {
      reason = posixErrorText(errno);
      return false;
    }
  }
}

}  // namespace kestramo
