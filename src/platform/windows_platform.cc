#include "platform/windows_platform.h"

#include <windows.h>

#include "platform/windows_file_system.h"
#include "platform/windows_paths.h"
#include "platform/windows_processors.h"

namespace kestramo {

WindowsPlatform::WindowsPlatform(std::string argumentText)
    : arguments_(std::move(argumentText)),
      files_(std::make_unique<WindowsFileSystem>(systemDrives())) {}

CalendarDate WindowsPlatform::today() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return CalendarDate{local.wYear, local.wMonth, local.wDay};
}

std::uint64_t WindowsPlatform::monotonicMilliseconds() { return GetTickCount64(); }

unsigned WindowsPlatform::processors() { return usableProcessors(); }

void WindowsPlatform::writeDiagnostic(std::string_view line) {
  std::string text(line);
  text += '\n';
  // One write, so the line arrives whole; a standard error that refuses it
  // has nobody to tell.
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  // A console shows the host paths in it, which are UTF-8, whatever its
  // code page.
  DWORD mode = 0;
  if (GetConsoleMode(error, &mode)) {
    const std::wstring wide = wideOf(text);
    DWORD written = 0;
    WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteFile(error, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    rest.remove_prefix(written);
  }
}

}  // namespace kestramo
