// The board's file names (drive, backslashes, 8.3 components) and how they
// land on the host. The resolved name decides failures and identity; the
// host path keeps the spelling the name was written with, so the host can
// find SYSOP.LOG as sysop.log. Drive C: stands for the host's root.
#ifndef KESTRAMO_IO_BOARD_NAME_H_
#define KESTRAMO_IO_BOARD_NAME_H_

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kestramo {

struct BoardName {
  std::string resolved;  // C:\DIR\FILE.EXT, upper-cased, 8.3 components
  HostPath hostPath;     // absolute host components, as written
};

// For opening an existing file for input. Throws Failure 52 (empty name),
// 68 (a drive other than C:), 64 (a name the board does not accept).
BoardName resolveInputName(std::string_view name, const HostPath& workingDirectory);

// For creating or replacing a bulletin. Same failures, with the output rules.
BoardName resolveOutputName(std::string_view name, const HostPath& workingDirectory);

}  // namespace kestramo

#endif  // KESTRAMO_IO_BOARD_NAME_H_
