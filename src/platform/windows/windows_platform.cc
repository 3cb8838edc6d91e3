/*
 * Joins the Windows file system, opened on the system's own drives, to the shared platform base
 * and answers its questions about date, time and processors.
 */
#include "platform/windows/windows_platform.h"

#include <windows.h>

#include "platform/windows/windows_file_system.h"
#include "platform/windows/windows_paths.h"
#include "platform/windows/windows_processors.h"

namespace kestramo {

WindowsPlatform::WindowsPlatform(std::string argumentText)
    : HostPlatform(std::move(argumentText), std::make_unique<WindowsFileSystem>(systemDrives())) {}

CalendarDate WindowsPlatform::today() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return CalendarDate{local.wYear, local.wMonth, local.wDay};
}

// The 64-bit count does not wrap after some 49 days as the 32-bit one does.
std::uint64_t WindowsPlatform::monotonicMilliseconds() { return GetTickCount64(); }

unsigned WindowsPlatform::processors() { return usableProcessors(); }

}  // namespace kestramo
