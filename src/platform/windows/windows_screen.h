// Standard output of the process on Windows. A console is written in UTF-16
// (WriteConsoleW), so the code page 437 glyphs, which the console code
// drawing sends as UTF-8, show right whatever the console's code page; its
// colours and cursor moves go through the console's terminal sequences,
// switched on here and switched back at the end. A console that has no
// such sequences (before Windows 10) gets the line mode without colours.
// Anything else (a file, a pipe) is written byte for byte with WriteFile.
#ifndef KESTRAMO_PLATFORM_WINDOWS_SCREEN_H_
#define KESTRAMO_PLATFORM_WINDOWS_SCREEN_H_

#include <string>

#include "platform/platform.h"

namespace kestramo {

class WindowsScreen final : public Screen {
 public:
  WindowsScreen();
  ~WindowsScreen() override;
  WindowsScreen(const WindowsScreen&) = delete;
  WindowsScreen& operator=(const WindowsScreen&) = delete;
  TerminalTraits terminalTraits() override { return traits_; }
  bool isTerminal() override { return console_; }
  bool isUtf8() override { return console_; }
  void write(std::string_view bytes) override;
  void prepareReset(std::string_view bytes) override;
  bool writeFailed() const override { return broken_; }

 private:
  void* output_;
  bool console_ = false;
  unsigned long originalMode_ = 0;
  TerminalTraits traits_;
  // The start of a UTF-8 sequence that the next write completes.
  std::string pending_;
  bool broken_ = false;
};

// The console's UTF-16 for the next bytes of UTF-8 text. A sequence that
// the bytes begin but do not finish waits in pending for the next call, as
// the renderer cuts its output wherever its buffer is full.
std::wstring consoleText(std::string& pending, std::string_view bytes);

// The first thing each program does: standard output and standard error
// carry the program's bytes unchanged (no line end translation), and the
// console events are handled.
void prepareWindowsProcess();

// A message to standard error: a console gets it in UTF-16, as it names
// host paths in UTF-8 whatever the console's code page; anything else gets
// its bytes, in one write in the usual case so that it arrives whole. A
// standard error that refuses it has nobody left to tell; the exit status
// still says what happened.
void writeStandardError(std::string_view text);

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_WINDOWS_SCREEN_H_
