/*
 * Turns up to 26 environment values into drive roots, asking the caller's lookup for each letter
 * from A to Z, so the complaints come out in drive order.
 */
#include "platform/drive_map.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>

#include "text/shown_text.h"

namespace kestramo {

namespace {

// The value as the sysop set it, but never a terminal command.
std::string quoted(std::string_view value) { return "\"" + shownSafely(value) + "\""; }

}  // namespace

DriveMap readDriveMap(const EnvironmentLookup& lookup, std::vector<std::string>& complaints) {
  DriveMap drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string variable = std::string("KESTRAMO_DRIVE_") + letter;
    const char* value = lookup(variable);
    if (value == nullptr) continue;
    const std::string path(value);
    const std::string prefix = "kestramo: " + variable + ": ";
    if (path.empty()) {
      complaints.push_back(prefix + "empty value");
      continue;
    }
    if (path.front() != '/') {
      complaints.push_back(prefix + "not an absolute path: " + quoted(path));
      continue;
    }
    struct stat st {};
    // Every failure of stat lands here, not only a missing entry, and none of them adds a
    // complaint.
    if (::stat(path.c_str(), &st) != 0) {
      drives.roots[letter - 'A'] = hostPathOf(path);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      complaints.push_back(prefix + "not a directory: " + quoted(path));
      continue;
    }
    // Given a null buffer, realpath allocates its result with malloc, so free has to release it.
    // Should it fail, the root is the path as written.
    const std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), ::free);
    drives.roots[letter - 'A'] = hostPathOf(real ? std::string_view(real.get()) : path);
  }
  return drives;
}

}  // namespace kestramo
