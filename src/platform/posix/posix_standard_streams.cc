/*
 * Fills closed standard descriptors in ascending order and writes messages straight to descriptor
 * 2, without buffering.
 */
#include "platform/posix/posix_standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kestramo {

bool openClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is fd itself, as the ones below it are open.
    int opened;
    do {
      opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
    } while (opened < 0 && errno == EINTR);
    // Another number would leave fd closed, so it is given back and reported as a failure.
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      return false;
    }
  }
  return true;
}

void writeStandardError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n > 0) {
      // After a short write the loop goes on with the remaining bytes.
      text.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return;
    }
  }
}

}  // namespace kestramo
