#include "door/drop_file.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/shown_text.h"

namespace kestramo {

namespace {

// The file as its lines, numbered from 1. A board may end the file with
// the old end-of-file byte 26 or append lines of its own; both are
// ignored, since each layout names its lines by number.
class DropLines {
 public:
  DropLines(std::string_view fileName, std::string_view bytes) : fileName_(fileName) {
    const std::size_t end = bytes.find('\x1a');
    if (end != std::string_view::npos) bytes = bytes.substr(0, end);
    while (!bytes.empty()) {
      const std::size_t lf = bytes.find('\n');
      std::string_view line = bytes.substr(0, lf);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.push_back(line);
      if (lf == std::string_view::npos) break;
      bytes.remove_prefix(lf + 1);
    }
  }

  // The line's text without the blanks around it, or nothing (and problem
  // set) when the file ends before it.
  std::optional<std::string_view> line(int number, std::string_view field) {
    if (number > static_cast<int>(lines_.size())) {
      refuse(number, "the file ends before the " + std::string(field));
      return std::nullopt;
    }
    std::string_view text = lines_[static_cast<std::size_t>(number - 1)];
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
  }

  // A count of nine digits at most, digits only: a file that gives more
  // gives nothing the door could use.
  std::optional<std::int64_t> count(int number, std::string_view field) {
    const std::optional<std::string_view> text = line(number, field);
    if (!text) return std::nullopt;
    const std::optional<std::int64_t> value = digits(*text);
    if (!value) refuse(number, field, *text, "not a number");
    return value;
  }

  void refuse(int number, std::string_view reason) {
    problem_ =
        shownSafely(fileName_) + ": line " + std::to_string(number) + ": " + std::string(reason);
  }
  void refuse(int number, std::string_view field, std::string_view text,
              std::string_view expected) {
    refuse(number,
           "the " + std::string(field) + " is \"" + shown(text) + "\", " + std::string(expected));
  }

  const std::string& problem() const { return problem_; }

  static std::optional<std::int64_t> digits(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    return value;
  }

 private:
  // A line is the board's, of any length: a problem shows its start only.
  static std::string shown(std::string_view text) {
    constexpr std::size_t kShown = 40;
    if (text.size() <= kShown) return shownSafely(text);
    return shownSafely(text.substr(0, kShown)) + "...";
  }

  std::string_view fileName_;
  std::vector<std::string_view> lines_;
  std::string problem_;
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

int rowsFor(std::int64_t pageLength) { return pageLength >= 25 ? 25 : 24; }

// COM0 (with or without the colon DOS device names carry) is the node's
// own console; COM1 and up a line, on standard input and output.
std::optional<bool> localPort(DropLines& lines, int number) {
  const std::optional<std::string_view> text = lines.line(number, "comm port");
  if (!text) return std::nullopt;
  std::string_view port = *text;
  if (!port.empty() && port.back() == ':') port.remove_suffix(1);
  std::optional<std::int64_t> value;
  if (port.size() > 3 && sameLetters(port.substr(0, 3), "COM")) {
    value = DropLines::digits(port.substr(3));
  }
  if (!value) {
    lines.refuse(number, "comm port", *text, "not COM0 to COM99");
    return std::nullopt;
  }
  return *value == 0;
}

// The DOOR32.SYS layout as its authors published it in 2001 (revision
// 1), eleven lines: 1 comm type (0 local, 1 serial, 2 telnet),
// 2 comm or socket handle, 3 baud rate, 4 board name, 5 record number,
// 6 real name, 7 handle, 8 security level, 9 minutes left, 10 emulation
// (0 ASCII; 1 ANSI, 2 and up ANSI with more, all of which show ANSI),
// 11 node. The handle is checked only for telnet (serial lines are on
// standard input and output), the baud rate only for serial.
bool readDoor32(DropLines& lines, CallerDrop& drop) {
  const std::optional<std::string_view> type = lines.line(1, "comm type");
  if (!type) return false;
  if (*type == "0") {
    drop.link = CallerDrop::Link::kLocal;
  } else if (*type == "1") {
    drop.link = CallerDrop::Link::kSerial;
  } else if (*type == "2") {
    drop.link = CallerDrop::Link::kTelnet;
  } else {
    lines.refuse(1, "comm type", *type, "not 0, 1 or 2");
    return false;
  }
  drop.handle = -1;
  if (drop.link == CallerDrop::Link::kTelnet) {
    const std::optional<std::string_view> handle = lines.line(2, "comm handle");
    if (!handle) return false;
    // -1: the board left the socket on standard input and output. The
    // upper bound is the largest descriptor or SOCKET value a board passes.
    const std::optional<std::int64_t> value = DropLines::digits(*handle);
    if (*handle == "-1") {
      drop.handle = -1;
    } else if (value && *value <= 2147483647) {
      drop.handle = *value;
    } else {
      lines.refuse(2, "comm handle", *handle, "not -1 or a number up to 2147483647");
      return false;
    }
  }
  drop.baud = 0;
  if (drop.link == CallerDrop::Link::kSerial) {
    const std::optional<std::int64_t> baud = lines.count(3, "baud rate");
    if (!baud) return false;
    drop.baud = *baud;
  }
  const std::optional<std::string_view> realName = lines.line(6, "caller's name");
  const std::optional<std::string_view> alias =
      realName ? lines.line(7, "caller's handle") : realName;
  if (!realName || !alias) return false;
  drop.callerName = std::string(alias->empty() ? *realName : *alias);
  const std::optional<std::int64_t> minutes = lines.count(9, "minutes left");
  const std::optional<std::int64_t> emulation = minutes ? lines.count(10, "emulation") : minutes;
  const std::optional<std::int64_t> node = emulation ? lines.count(11, "node") : emulation;
  if (!node) return false;
  drop.secondsLeft = *minutes * 60;
  drop.ansi = *emulation != 0;
  drop.node = *node;
  drop.rows = 24;
  return true;
}

// The DOOR.SYS layout of 52 lines as its published sample file gives it
// (the first 31 lines are the older form, and the door needs only lines it
// shares): 1 comm port (COM0: local), 2 baud rate, 4 node, 10 the caller's
// full name, 18 seconds left, 19 minutes left, 20 graphics mode (GR, or
// RIP, which shows ANSI; NG, or 7E for a 7-bit caller, plain ASCII),
// 21 page length.
bool readDoorSys(DropLines& lines, CallerDrop& drop) {
  const std::optional<bool> local = localPort(lines, 1);
  if (!local) return false;
  drop.link = *local ? CallerDrop::Link::kLocal : CallerDrop::Link::kSerial;
  drop.handle = -1;
  drop.baud = 0;
  if (!*local) {
    const std::optional<std::int64_t> baud = lines.count(2, "baud rate");
    if (!baud) return false;
    drop.baud = *baud;
  }
  const std::optional<std::int64_t> node = lines.count(4, "node");
  if (!node) return false;
  const std::optional<std::string_view> name = lines.line(10, "caller's name");
  if (!name) return false;
  // Both times are checked; the seconds are the finer of the two.
  const std::optional<std::int64_t> seconds = lines.count(18, "seconds left");
  const std::optional<std::int64_t> minutes = seconds ? lines.count(19, "minutes left") : seconds;
  if (!minutes) return false;
  const std::optional<std::string_view> graphics = lines.line(20, "graphics mode");
  if (!graphics) return false;
  if (sameLetters(*graphics, "GR") || sameLetters(*graphics, "RIP")) {
    drop.ansi = true;
  } else if (sameLetters(*graphics, "NG") || sameLetters(*graphics, "7E")) {
    drop.ansi = false;
  } else {
    lines.refuse(20, "graphics mode", *graphics, "not GR or NG");
    return false;
  }
  const std::optional<std::int64_t> pageLength = lines.count(21, "page length");
  if (!pageLength) return false;
  drop.node = *node;
  drop.callerName = std::string(*name);
  drop.secondsLeft = *seconds;
  drop.rows = rowsFor(*pageLength);
  return true;
}

// The DORINFOn.DEF layout of 13 lines, n the node: 1 board name, 2 and 3
// the sysop's first and last name, 4 comm port (COM0 local), 5 the line's
// settings ("2400 BAUD,N,8,1"), 6 reserved, 7 and 8 the caller's first and
// last name, 9 the caller's town, 10 graphics (0 ASCII; 1 ANSI, which some
// boards write as 2), 11 security level, 12 minutes left. Line 13 is not
// needed.
bool readDorinfo(DropLines& lines, char nodeDigit, CallerDrop& drop) {
  const std::optional<bool> local = localPort(lines, 4);
  if (!local) return false;
  drop.link = *local ? CallerDrop::Link::kLocal : CallerDrop::Link::kSerial;
  drop.handle = -1;
  drop.baud = 0;
  if (!*local) {
    const std::optional<std::string_view> settings = lines.line(5, "baud rate");
    if (!settings) return false;
    std::size_t length = 0;
    while (length < settings->size() && (*settings)[length] >= '0' && (*settings)[length] <= '9') {
      ++length;
    }
    const std::optional<std::int64_t> baud = DropLines::digits(settings->substr(0, length));
    if (!baud) {
      lines.refuse(5, "baud rate", *settings, "not a number of baud");
      return false;
    }
    drop.baud = *baud;
  }
  const std::optional<std::string_view> first = lines.line(7, "caller's first name");
  const std::optional<std::string_view> last = first ? lines.line(8, "caller's last name") : first;
  if (!last) return false;
  const std::optional<std::int64_t> graphics = lines.count(10, "graphics");
  const std::optional<std::int64_t> minutes = graphics ? lines.count(12, "minutes left") : graphics;
  if (!minutes) return false;
  drop.callerName = std::string(*first);
  if (!last->empty()) drop.callerName += " " + std::string(*last);
  drop.ansi = *graphics != 0;
  drop.secondsLeft = *minutes * 60;
  drop.node = nodeDigit - '0';
  drop.rows = 24;
  return true;
}

}  // namespace

bool readDropFile(std::string_view fileName, std::string_view bytes, CallerDrop& drop,
                  std::string& problem) {
  DropLines lines(fileName, bytes);
  CallerDrop read;
  bool good = false;
  if (sameLetters(fileName, "DOOR32.SYS")) {
    good = readDoor32(lines, read);
  } else if (sameLetters(fileName, "DOOR.SYS")) {
    good = readDoorSys(lines, read);
  } else if (fileName.size() == 12 && sameLetters(fileName.substr(0, 7), "DORINFO") &&
             fileName[7] >= '0' && fileName[7] <= '9' && sameLetters(fileName.substr(8), ".DEF")) {
    good = readDorinfo(lines, fileName[7], read);
  } else {
    problem = shownSafely(fileName) +
              ": not a drop file the door reads (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)";
    return false;
  }
  if (!good) {
    problem = lines.problem();
    return false;
  }
  drop = std::move(read);
  return true;
}

}  // namespace kestramo
