#include "io/board_name.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

constexpr std::size_t kMaxResolvedLength = 129;
constexpr std::size_t kNamePartLength = 8;
constexpr std::size_t kExtensionLength = 3;

enum class Direction { kInput, kOutput };

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isForbidden(char c) {
  constexpr std::string_view kRefused = "\"+,:;<=>[]|*?";
  return static_cast<unsigned char>(c) < 32 || kRefused.find(c) != std::string_view::npos;
}

// The reason says which rule the name breaks, for the diagnostic line.
[[noreturn]] void badName(std::string reason) { throw Failure(kBadFileName, std::move(reason)); }

// The 8.3 form of a component the name itself contributes. Every character
// is checked, also those of an extension that the cut drops, because the
// board refuses such a name rather than quietly shortening it.
std::string shortForm(std::string_view component) {
  if (component.front() == '.') badName("a component beginning with a point");
  std::string out;
  std::size_t nameLength = 0;
  std::size_t extensionLength = 0;
  bool point = false;
  bool cut = false;  // the point was inserted after 8 characters
  for (const char c : component) {
    if (isForbidden(c)) badName(std::string("the character ") + c + " in a name");
    if (c == '.') {
      if (point) {
        badName(cut ? "a name part longer than 8 characters" : "a second point in a component");
      }
      point = true;
      out += '.';
      continue;
    }
    if (!point && nameLength == kNamePartLength) {
      // The inserted point is the component's point: a real one later is a
      // second point.
      point = true;
      cut = true;
      out += '.';
    }
    if (!point) {
      out += UpperLetter(c);
      ++nameLength;
    } else if (extensionLength++ < kExtensionLength) {
      out += UpperLetter(c);
    }
  }
  if (out.back() == '.') out.pop_back();
  return out;
}

struct Component {
  std::string resolved;
  std::string host;
  bool counted;  // part of the board's full name, against its 129 characters
};

// Where a name lands before its own components: the drive, the host
// directory of its root, and (for a relative name) its current directory.
struct Start {
  char drive = 'C';
  bool mapped = true;  // false: the drive does not exist
  HostPath root;
  std::vector<Component> current;
};

bool isPrefix(const HostPath& prefix, const HostPath& path) {
  return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// The mapped drive holding the working directory, deepest first; 0 if none.
char currentDrive(const DriveMap& drives, const HostPath& workingDirectory) {
  char best = 0;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < drives.roots.size(); ++i) {
    const auto& root = drives.roots[i];
    if (root && isPrefix(*root, workingDirectory) && (best == 0 || root->size() > depth)) {
      best = static_cast<char>('A' + i);
      depth = root->size();
    }
  }
  return best;
}

Start startOf(char drive, bool relative, const HostPath& workingDirectory, const DriveMap& drives) {
  Start start;
  start.drive = drive;
  const char current = currentDrive(drives, workingDirectory);
  const bool letter = drive >= 'A' && drive <= 'Z';
  const auto* root = letter ? &drives.roots[drive - 'A'] : nullptr;
  if (root != nullptr && *root) {
    start.root = **root;
  } else if (drive != 'C') {
    start.mapped = false;
    return start;
  }
  if (!relative) return start;
  if (current == 0 && drive == 'C') {
    // Outside every mapped directory: the host's working directory as it is.
    start.root.clear();
    for (const std::string& c : workingDirectory) start.current.push_back({c, c, false});
  } else if (current == drive) {
    for (std::size_t i = start.root.size(); i < workingDirectory.size(); ++i) {
      const std::string& c = workingDirectory[i];
      start.current.push_back({UpperCase(c), c, true});
    }
  }
  return start;
}

BoardName resolve(std::string_view name, const HostPath& workingDirectory, const DriveMap& drives,
                  Direction direction) {
  if (name.empty()) throw Failure(kBadFileNameOrNumber, "an empty file name");
  std::optional<char> drive;
  if (name.size() >= 2 && name[1] == ':') {
    if (direction == Direction::kOutput && !isLetter(name[0])) {
      badName("a drive that is not a letter");
    }
    drive = UpperLetter(name[0]);
    name.remove_prefix(2);
  }
  if (!drive) drive = currentDrive(drives, workingDirectory);
  if (*drive == 0) drive = 'C';
  const bool relative = name.empty() || !isSeparator(name.front());
  Start start = startOf(*drive, relative, workingDirectory, drives);
  const auto unmapped = [&] {
    return Failure(kDeviceUnavailable, std::string("drive ") + *drive + ": is not mapped");
  };
  // Input resolution starts with the drive; output checks the characters
  // of the whole name first.
  if (!start.mapped && direction == Direction::kInput) throw unmapped();

  std::vector<Component> parts = std::move(start.current);
  std::size_t begin = 0;
  while (begin <= name.size()) {
    std::size_t end = begin;
    while (end < name.size() && !isSeparator(name[end])) ++end;
    const std::string_view piece = name.substr(begin, end - begin);
    begin = end + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (parts.empty()) badName("\"..\" above the root of the drive");
      parts.pop_back();
      continue;
    }
    parts.push_back({shortForm(piece), std::string(piece), true});
  }

  BoardName result;
  result.resolved = std::string(1, *drive) + ":\\";
  result.hostPath = std::move(start.root);
  // The host's own directories outside the drives do not count against the
  // board's limit: the length is that of the name with them as the root.
  std::size_t boardLength = result.resolved.size();
  bool firstCounted = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result.resolved += '\\';
    result.resolved += parts[i].resolved;
    result.hostPath.push_back(parts[i].host);
    if (parts[i].counted) {
      boardLength += parts[i].resolved.size() + (firstCounted ? 0 : 1);
      firstCounted = false;
    }
  }
  if (boardLength > kMaxResolvedLength) badName("a full name longer than 129 characters");
  if (!start.mapped) throw unmapped();
  return result;
}

}  // namespace

BoardName resolveInputName(std::string_view name, const HostPath& workingDirectory,
                           const DriveMap& drives) {
  return resolve(name, workingDirectory, drives, Direction::kInput);
}

BoardName resolveOutputName(std::string_view name, const HostPath& workingDirectory,
                            const DriveMap& drives) {
  return resolve(name, workingDirectory, drives, Direction::kOutput);
}

}  // namespace kestramo
