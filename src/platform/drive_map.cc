#include "platform/drive_map.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>

#include "text/shown_text.h"

namespace kestramo {

namespace {

HostPath componentsOf(std::string_view path) {
  HostPath components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view piece = path.substr(start, slash - start);
    start = slash + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    components.emplace_back(piece);
  }
  return components;
}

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
    if (::stat(path.c_str(), &st) != 0) {
      drives.roots[letter - 'A'] = componentsOf(path);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      complaints.push_back(prefix + "not a directory: " + quoted(path));
      continue;
    }
    const std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), ::free);
    drives.roots[letter - 'A'] = componentsOf(real ? std::string_view(real.get()) : path);
  }
  return drives;
}

}  // namespace kestramo
