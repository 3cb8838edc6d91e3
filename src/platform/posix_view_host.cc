/*
 * Reads a named file whole into a string and writes messages to standard error through raw
 * descriptors, carrying on after interrupted or partial calls.
 */
#include "platform/posix_view_host.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace kestramo {

// Appends to bytes without clearing it, so a read that fails midway returns false with the part
// already read left in place; reason is set only on failure.
bool PosixViewHost::readWholeFile(const std::string& name, std::string& bytes,
                                  std::string& reason) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    reason = strerror(errno);
    return false;
  }
  char buffer[65536];
  bool failed = false;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // A directory opens and refuses only the read.
      reason = strerror(errno);
      failed = true;
      break;
    }
  }
  ::close(fd);
  return !failed;
}

void PosixViewHost::complain(std::string_view line) {
  while (!line.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    if (written > 0) {
      // If 10 of 30 bytes were taken, the next write starts at the eleventh.
      line.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      // Nowhere left to tell the user; the exit status still says it.
      return;
    }
  }
}

}  // namespace kestramo
