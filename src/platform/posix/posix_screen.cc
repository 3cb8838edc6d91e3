#include "platform/posix/posix_screen.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix/posix_signals.h"

namespace kestramo {

namespace {

TerminalTraits readTerminalTraits() {
  TerminalTraits traits;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    traits.rows = size.ws_row;
    traits.columns = size.ws_col;
  }
  const char* term = std::getenv("TERM");
  traits.cursorAddressing = term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
  const char* noColour = std::getenv("NO_COLOR");
  traits.colour = noColour == nullptr || *noColour == '\0';
  return traits;
}

}  // namespace

// Asked without installing the locale: the program's own number and text
// rules stay those of the "C" locale.
bool userLocaleIsUtf8() {
  locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return false;
  const char* codeset = nl_langinfo_l(CODESET, user);
  const bool utf8 =
      codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  freelocale(user);
  return utf8;
}

PosixScreen::PosixScreen()
    : terminal_(isatty(STDOUT_FILENO) == 1),
      utf8_(userLocaleIsUtf8()),
      traits_(readTerminalTraits()) {}

void PosixScreen::write(std::string_view bytes) {
  while (!bytes.empty() && !broken_) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Standard output inherited in non-blocking mode: wait until it drains.
      pollfd ready{STDOUT_FILENO, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else {
      // Nobody is listening any more (EPIPE, EBADF, EIO): nothing to report
      // to, and the run goes on.
      broken_ = true;
    }
  }
}

void PosixScreen::prepareReset(std::string_view bytes) { prepareTerminalReset(bytes); }

}  // namespace kestramo
