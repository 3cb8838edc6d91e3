#include "platform/platform.h"

#include <algorithm>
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

namespace {

HostPath slashPathFrom(const HostPath& workingDirectory, std::string_view path) {
  if (path.starts_with('/')) return hostPathOf(path);
  std::string joined;
  for (const std::string& component : workingDirectory) joined += "/" + component;
  joined += '/';
  joined += path;
  return hostPathOf(joined);
}

}  // namespace

#ifdef _WIN32

namespace {

// The components of rest below root (a drive, or a server and its share),
// which ".." never leaves.
HostPath below(HostPath root, std::string_view rest) {
  for (std::string& component : hostPathOf(rest)) root.push_back(std::move(component));
  return root;
}

// The first component of rest and what follows it, its slashes skipped.
std::string_view takeComponent(std::string_view& rest) {
  while (rest.starts_with('/')) rest.remove_prefix(1);
  const std::size_t end = std::min(rest.find('/'), rest.size());
  const std::string_view component = rest.substr(0, end);
  rest.remove_prefix(end);
  return component;
}

}  // namespace

// The system's own forms, backslash and slash alike: C:\BBS\PAGE.HTM, \BBS
// on the working directory's drive, \\SERVER\SHARE\..., and names relative
// to the working directory (also C:NAME on its drive). The first component
// is the drive ("C:") or the server ("\\SERVER"), as the working
// directory's is. A working directory of another shape (the in-memory host
// of the tests) takes names as a POSIX host does.
HostPath hostPathFrom(const HostPath& workingDirectory, std::string_view path) {
  const std::string_view first =
      workingDirectory.empty() ? std::string_view() : std::string_view(workingDirectory.front());
  const bool drive = first.size() == 2 && first[1] == ':';
  if (!drive && !first.starts_with("\\\\")) return slashPathFrom(workingDirectory, path);
  std::string text(path);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  std::string_view rest(text);
  HostPath root;
  if (!workingDirectory.empty()) root.push_back(workingDirectory.front());
  const HostPath inside(
      workingDirectory.empty() ? workingDirectory.end() : workingDirectory.begin() + 1,
      workingDirectory.end());
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    const std::string drive{UpperLetter(rest[0]), ':'};
    rest.remove_prefix(2);
    // The system keeps a current directory only for the working
    // directory's drive; on another, C:NAME starts from its root.
    if (rest.starts_with('/') || root != HostPath{drive}) return below({drive}, rest);
  } else if (rest.starts_with("//")) {
    const std::string server = "\\\\" + std::string(takeComponent(rest));
    const std::string share(takeComponent(rest));
    return below(share.empty() ? HostPath{server} : HostPath{server, share}, rest);
  } else if (rest.starts_with('/')) {
    return below(root, rest);
  }
  std::string joined;
  for (const std::string& component : inside) joined += "/" + component;
  joined += '/';
  joined += rest;
  return below(root, joined);
}

#else

HostPath hostPathFrom(const HostPath& workingDirectory, std::string_view path) {
  return slashPathFrom(workingDirectory, path);
}

#endif

// Both hosts' own libraries spell an absolute name as the host does.
std::string databaseHostPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

}  // namespace kestramo
