#include "platform/platform.h"

#include <filesystem>
#include <system_error>

#include "platform/database_files.h"

namespace kestramo {

HostPath hostPathOf(std::string_view path) {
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

HostPath hostPathFrom(const HostPath& workingDirectory, std::string_view path) {
  if (path.starts_with('/')) return hostPathOf(path);
  std::string joined;
  for (const std::string& component : workingDirectory) joined += "/" + component;
  joined += '/';
  joined += path;
  return hostPathOf(joined);
}

// Both hosts' own libraries spell an absolute name as the host does.
std::string databaseHostPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

}  // namespace kestramo
