// The drive letters a sysop maps to host directories through the
// environment (KESTRAMO_DRIVE_A to KESTRAMO_DRIVE_Z), so that a board kept
// for a DOS emulator keeps its own C:\ names on the host.
#ifndef KESTRAMO_PLATFORM_DRIVE_MAP_H_
#define KESTRAMO_PLATFORM_DRIVE_MAP_H_

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kestramo {

// The value of an environment variable, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const std::string& name)>;

// Each value must be an absolute path; a directory that exists is taken by
// its real path, so that a working directory reached through it is found
// inside it, and one that does not exist (yet) is kept as written: opening a
// name on it then fails as a missing directory. A bad value (empty,
// relative, or something other than a directory) leaves its drive unmapped
// and adds one line, without a line end, to complaints.
DriveMap readDriveMap(const EnvironmentLookup& lookup, std::vector<std::string>& complaints);

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_DRIVE_MAP_H_
