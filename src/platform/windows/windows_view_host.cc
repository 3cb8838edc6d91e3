/*
 * Reads a whole file in blocks of up to 64 KiB and gives the system's own text as the reason when
 * the open or a read fails.
 */
#include "platform/windows/windows_view_host.h"

#include <windows.h>

#include "platform/windows/windows_errors.h"
#include "platform/windows/windows_paths.h"

namespace kestramo {

bool WindowsViewHost::readWholeFile(const std::string& name, std::string& bytes,
                                    std::string& reason) {
  HANDLE file = CreateFileW(wideOf(name).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = windowsErrorText(GetLastError());
    return false;
  }
  char buffer[65536];
  bool failed = false;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose writer has closed ends in an error, not in a read of zero bytes; both count
      // as the end.
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) break;
      reason = windowsErrorText(error);
      failed = true;
      break;
    }
    if (got == 0) break;
    // Appended, so blocks read before a failure stay in bytes.
    bytes.append(buffer, got);
  }
  CloseHandle(file);
  return !failed;
}

}  // namespace kestramo
