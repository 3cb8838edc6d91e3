// Host paths on Windows. Components are kept as UTF-8, as a Linux host keeps
// its names; a component that is not valid UTF-8 came from the board's own
// files and is read in code page 437. The first component of an absolute
// path is its drive ("C:") or its server ("\\SERVER"); the rest are joined
// with backslashes.
#ifndef KESTRAMO_PLATFORM_WINDOWS_PATHS_H_
#define KESTRAMO_PLATFORM_WINDOWS_PATHS_H_

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kestramo {

// UTF-8 text, or the board's code page 437 when the bytes are not UTF-8.
std::wstring wideOf(std::string_view text);
// UTF-16 from the system as UTF-8; a lone surrogate becomes U+FFFD.
std::string narrowOf(std::wstring_view text);

// The path as the diagnostic line shows it: C:\BBS\LOGS\SYSOP.LOG.
std::string windowsPathText(const HostPath& path);
std::wstring widePathOf(const HostPath& path);

// The components of a path the system gave (the working directory): the
// drive or server first, then each directory; a "\\?\" prefix is dropped.
HostPath hostPathOfWindows(std::wstring_view path);

// Every drive letter the system has, each standing for itself: C: is C:\.
DriveMap windowsDrives(unsigned long logicalDrives);

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_WINDOWS_PATHS_H_
