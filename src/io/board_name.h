// The board's file names (drive, backslashes, 8.3 components) and how they
// land on the host. The resolved name decides failures and identity; the
// host path keeps the spelling the name was written with, so the host can
// find SYSOP.LOG as sysop.log. Drive C: stands for the host's root unless
// the drive map gives it (or any other letter) a host directory of its own.
#ifndef KESTRAMO_IO_BOARD_NAME_H_
#define KESTRAMO_IO_BOARD_NAME_H_

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kestramo {

struct BoardName {
  std::string resolved;  // D:\DIR\FILE.EXT, upper-cased, 8.3 components
  HostPath hostPath;     // absolute host components, as written
};

// Names without a drive letter are on the current drive: the mapped drive
// whose directory holds the working directory (the deepest such), else C:.
// There, relative names continue from the working directory, whose place
// inside the drive counts towards the 129 characters of a full name. Outside
// every mapped directory they continue from the host's working directory,
// whose own components are neither checked nor counted. ".." stops at the
// root of the drive.

// For opening an existing file for input. Throws Failure 52 (empty name),
// 68 (a drive that is not mapped), 64 (a name the board does not accept).
BoardName resolveInputName(std::string_view name, const HostPath& workingDirectory,
                           const DriveMap& drives = DriveMap());

// For creating or replacing a bulletin. Same failures, with the output rules.
BoardName resolveOutputName(std::string_view name, const HostPath& workingDirectory,
                            const DriveMap& drives = DriveMap());

}  // namespace kestramo

#endif  // KESTRAMO_IO_BOARD_NAME_H_
