// Standard output of the process: whether it is a terminal, whether that
// terminal's locale is UTF-8, its size and kind, and raw writes that survive EINTR and short
// writes. A closed pipe shows as EPIPE, as every program ignores SIGPIPE
// from its start (ignoreClosedPipes); once standard output fails, further
// output is dropped.
#ifndef KESTRAMO_PLATFORM_POSIX_SCREEN_H_
#define KESTRAMO_PLATFORM_POSIX_SCREEN_H_

#include "platform/platform.h"

namespace kestramo {

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) writes UTF-8.
bool userLocaleIsUtf8();

class PosixScreen final : public Screen {
 public:
  PosixScreen();
  TerminalTraits terminalTraits() override { return traits_; }
  bool isTerminal() override { return terminal_; }
  bool isUtf8() override { return utf8_; }
  void write(std::string_view bytes) override;
  void prepareReset(std::string_view bytes) override;
  bool writeFailed() const override { return broken_; }

 private:
  bool terminal_;
  bool utf8_;
  TerminalTraits traits_;
  bool broken_ = false;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_POSIX_SCREEN_H_
