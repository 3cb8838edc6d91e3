#include "io/board_name.h"

#include <cstddef>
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

[[noreturn]] void badName() { throw Failure(kBadFileName); }

// The 8.3 form of a component the name itself contributes. Every character
// is checked, also those of an extension that the cut drops, because the
// board refuses such a name rather than quietly shortening it.
std::string shortForm(std::string_view component) {
  if (component.front() == '.') badName();
  std::string out;
  std::size_t nameLength = 0;
  std::size_t extensionLength = 0;
  bool point = false;
  for (const char c : component) {
    if (isForbidden(c)) badName();
    if (c == '.') {
      if (point) badName();
      point = true;
      out += '.';
      continue;
    }
    if (!point && nameLength == kNamePartLength) {
      // The inserted point is the component's point: a real one later is a
      // second point.
      point = true;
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
  bool fromWorkingDirectory;
};

BoardName resolve(std::string_view name, const HostPath& workingDirectory, Direction direction) {
  if (name.empty()) throw Failure(kBadFileNameOrNumber);
  bool unknownDrive = false;
  if (name.size() >= 2 && name[1] == ':') {
    if (direction == Direction::kOutput && !isLetter(name[0])) badName();
    unknownDrive = UpperLetter(name[0]) != 'C';
    // Input resolution starts with the drive; output checks the characters
    // of the whole name first.
    if (unknownDrive && direction == Direction::kInput) throw Failure(kDeviceUnavailable);
    name.remove_prefix(2);
  }

  std::vector<Component> parts;
  if (name.empty() || !isSeparator(name.front())) {
    for (const std::string& c : workingDirectory) parts.push_back({c, c, true});
  }
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !isSeparator(name[end])) ++end;
    const std::string_view piece = name.substr(start, end - start);
    start = end + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (parts.empty()) badName();
      parts.pop_back();
      continue;
    }
    parts.push_back({shortForm(piece), std::string(piece), false});
  }

  BoardName result;
  result.resolved = "C:\\";
  // The host's own directories do not count against the board's limit: the
  // length is that of the name with the working directory as the root.
  std::size_t boardLength = result.resolved.size();
  bool firstOwn = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result.resolved += '\\';
    result.resolved += parts[i].resolved;
    result.hostPath.push_back(parts[i].host);
    if (!parts[i].fromWorkingDirectory) {
      boardLength += parts[i].resolved.size() + (firstOwn ? 0 : 1);
      firstOwn = false;
    }
  }
  if (boardLength > kMaxResolvedLength) badName();
  if (unknownDrive) throw Failure(kDeviceUnavailable);
  return result;
}

}  // namespace

BoardName resolveInputName(std::string_view name, const HostPath& workingDirectory) {
  return resolve(name, workingDirectory, Direction::kInput);
}

BoardName resolveOutputName(std::string_view name, const HostPath& workingDirectory) {
  return resolve(name, workingDirectory, Direction::kOutput);
}

}  // namespace kestramo
