#include "platform/posix_standard_streams.h"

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
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      return false;
    }
  }
  return true;
}

}  // namespace kestramo
