/*
 * Sends text to standard output and standard error, as UTF-16 to a console and as plain bytes to
 * anything else. For output the constructor decides this once, and write() follows it, passing
 * console text through consoleText, which keeps a cut sequence in pending_. A failed write sets
 * broken_ and later writes do nothing. writeStandardError decides afresh on each call and keeps no
 * state.
 */
#include "platform/windows/windows_screen.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/windows/windows_console_events.h"
#include "platform/windows/windows_paths.h"

namespace kestramo {

namespace {

// How many bytes at the end of text begin a UTF-8 sequence they do not finish.
std::size_t unfinishedTail(std::string_view text) {
  // Three bytes back are enough, as a sequence has at most four and an unfinished one at most
  // three. For E2 95 the second step finds E2, which needs three bytes but has two, so 2 is
  // returned.
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    std::size_t length = 1;
    if ((byte & 0xE0) == 0xC0) length = 2;
    if ((byte & 0xF0) == 0xE0) length = 3;
    if ((byte & 0xF8) == 0xF0) length = 4;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

WindowsScreen::WindowsScreen() : output_(GetStdHandle(STD_OUTPUT_HANDLE)) {
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console, which makes it the test for one.
  console_ =
      output_ != nullptr && output_ != INVALID_HANDLE_VALUE && GetConsoleMode(output_, &mode);
  if (!console_) return;
  originalMode_ = mode;
  noteConsoleMode(output_, mode);
  const bool sequences =
      SetConsoleMode(output_, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info)) {
    traits_.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    traits_.columns = info.srWindow.Right - info.srWindow.Left + 1;
  }
  traits_.cursorAddressing = sequences;
  const char* noColour = std::getenv("NO_COLOR");
  traits_.colour = sequences && (noColour == nullptr || *noColour == '\0');
}

WindowsScreen::~WindowsScreen() {
  if (console_) SetConsoleMode(output_, originalMode_);
}

void WindowsScreen::write(std::string_view bytes) {
  if (broken_) return;
  if (!console_) {
    while (!bytes.empty()) {
      DWORD written = 0;
      // WriteFile takes a 32-bit length, so larger texts go out in pieces of at most 1 GiB.
      const DWORD ask = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
      if (!WriteFile(output_, bytes.data(), ask, &written, nullptr) || written == 0) {
        // Nobody is listening any more: nothing to report to, and the run
        // goes on.
        broken_ = true;
        return;
      }
      bytes.remove_prefix(written);
    }
    return;
  }
  const std::wstring wide = consoleText(pending_, bytes);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD written = 0;
    // A call may take only part of the text, hence the loop; one that takes nothing counts as a
    // failure, or the loop would not end.
    if (!WriteConsoleW(output_, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) ||
        written == 0) {
      broken_ = true;
      return;
    }
    rest.remove_prefix(written);
  }
}

std::wstring consoleText(std::string& pending, std::string_view bytes) {
  std::string text = std::move(pending);
  text += bytes;
  // The unfinished end is held back because wideOf would find it invalid and read the whole text
  // as code page 437.
  const std::size_t tail = unfinishedTail(text);
  pending = text.substr(text.size() - tail);
  text.resize(text.size() - tail);
  return wideOf(text);
}

void WindowsScreen::prepareReset(std::string_view bytes) { prepareConsoleReset(bytes); }

void prepareWindowsProcess() {
  // A program started without standard streams (a scheduled task with
  // nothing redirected) has none to set.
  for (FILE* stream : {stdout, stderr}) {
    if (const int fd = _fileno(stream); fd >= 0) _setmode(fd, _O_BINARY);
  }
  installConsoleEventHandler();
}

void writeStandardError(std::string_view text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(error, &mode)) {
    const std::wstring wide = wideOf(text);
    DWORD written = 0;
    WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

}  // namespace kestramo
