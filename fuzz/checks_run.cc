/*
 * Runs the statistics program on a board built in memory from one fuzz input and judges what it
 * leaves behind. checkWholeRun splits the input into the arguments, the KESTRAMO.DAT text, up to
 * seven logs and a few bytes that set file-system limits. prepare lays these out, and the files
 * are captured before and after runStatistics. The two snapshots, the exit status, the diagnostics
 * and the screen transcript must then agree with one another. The configuration is also read on a
 * platform of its own, which gives the line counts to expect.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "checks.h"
#include "checks_support.h"
#include "config/configuration.h"
#include "io/board_name.h"
#include "io/input.h"
#include "platform/memory/memory_platform.h"
#include "run/run_statistics.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo::fuzz {

namespace {

constexpr int kDays = 7;
const std::string kTimeTitleLine =
    std::string(22, ' ') + "|14Door Execution Time Statistics for\r\n";
const std::string kDoorTitleLine = std::string(27, ' ') + "|14Door Usage Statistics for\r\n";
const std::string kRuleEnd = "|12" + std::string(77, '\xc4') + "\r\n\r\n";

// The parts are views into the input, which must outlive them. Even empty input gives one part, so
// parts[0] can be read without a check.
std::vector<std::string_view> split(std::string_view input) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = input.find(kPartSeparator);
    parts.push_back(input.substr(0, at));
    if (at == std::string_view::npos) return parts;
    input.remove_prefix(at + kPartSeparator.size());
  }
}

using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const MemoryFileSystem& files) {
  Snapshot result;
  for (const std::string& path : files.paths()) result[path] = files.contents(path);
  return result;
}

// Lays out the board: KESTRAMO.DAT, the logs, and earlier bulletins under
// the names the seeds use, one of them read-only.
void prepare(MemoryPlatform& platform, const std::vector<std::string_view>& parts) {
  MemoryFileSystem& files = platform.files;
  files.setWorkingDirectory("/bbs");
  files.addDirectory("/bbs/LOGS");
  files.addFile("/bbs/T.ANS", "old time bulletin\r\n");
  files.addFile("/bbs/D.ANS", "old door bulletin\r\n");
  files.addFile("/bbs/DISPLAY/TIMES.ANS", "old display time bulletin\r\n");
  files.addFile("/bbs/DISPLAY/DOORS.ANS", "old display door bulletin\r\n");
  files.addFile("/bbs/RO.ANS", "read-only bulletin\r\n");
  files.setReadOnly("/bbs/RO.ANS");
  platform.arguments = std::string(parts[0]);
  if (parts.size() > 1) files.addFile("/bbs/KESTRAMO.DAT", std::string(parts[1]));
  for (int day = 0; day < kDays && parts.size() > static_cast<std::size_t>(2 + day); ++day) {
    const std::string_view log = parts[static_cast<std::size_t>(2 + day)];
    // A part holding just ? means the day has no log file at all, which is different from an empty
    // log.
    if (log == "?") continue;
    const std::string name = day == 0 ? "SYSOP.LOG" : "SYSOP" + std::to_string(day) + ".LOG";
    files.addFile("/bbs/LOGS/" + name, std::string(log));
  }
  // Part 9 sets the limits, and a short one leaves the later limits untouched. Bytes 1 and 2 form
  // a number with the low byte first: 16 and 1 make 16 + 256 = 272, and times 4 that is a disk
  // space of 1088.
  if (parts.size() > 2 + kDays) {
    const std::string_view faults = parts[2 + kDays];
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(faults[i]); };
    if (faults.size() >= 1) files.setReadChunk(byte(0) % 32);
    if (faults.size() >= 3) files.setDiskSpace((byte(1) | byte(2) << 8) * 4LL);
    if (faults.size() >= 4) files.setHandleLimit(byte(3) % 4);
  }
}

// The configuration as the run will read it, or false when it cannot be read.
bool readSeparately(const std::vector<std::string_view>& parts, StatsConfig& config) {
  if (parts.size() < 2) return false;
  // This platform gets none of the limits from part 9, so the configuration can be known even when
  // the run itself fails on one of them. After a false return config may be partly filled, and the
  // caller must not use it.
  MemoryPlatform platform;
  platform.files.addFile("/KESTRAMO.DAT", std::string(parts[1]));
  InputChannels inputs(platform.files);
  std::string name;
  try {
    readConfiguration(inputs, config, name, [] {});
  } catch (const Failure&) {
    return false;
  }
  return true;
}

bool hasLineBreakBytes(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string checkTimeBulletin(const std::string& path, const std::string& bulletin,
                              const StatsConfig* config, std::size_t logBytes) {
  if (!endsWith(bulletin, "\r\n\r\n")) return path + ": time bulletin cut short";
  const std::size_t lines = countOf(bulletin, "\r\n");
  // Fewer than 31 lines is wrong under any configuration, but more is a problem only when nothing
  // can make a line run over. With colour codes of three bytes the sum below is 29 + 3 + 6 + 3 + 4
  // = 45, which stays within 46.
  if (lines < 31) return path + ": time bulletin of " + std::to_string(lines) + " lines";
  // Every hour line fits before its bar, and no title breaks a line.
  const bool plain = config != nullptr && logBytes < 10000 &&
                     !hasLineBreakBytes(config->headerLine1) &&
                     !hasLineBreakBytes(config->headerLine2) &&
                     29 + config->colourCodes[4].size() + 2 * config->colourCodes[5].size() +
                             config->colourCodes[6].size() + 4 <=
                         46;
  if (plain && lines != 31) return path + ": time bulletin of " + std::to_string(lines) + " lines";
  return std::string();
}

std::string checkDoorBulletin(const std::string& path, const std::string& bulletin,
                              const StatsConfig* config, std::size_t logBytes) {
  if (!endsWith(bulletin, kRuleEnd)) return path + ": door bulletin cut short";
  if (config == nullptr) return std::string();
  const std::size_t lines = countOf(bulletin, "\r\n");
  const std::size_t doors = static_cast<std::size_t>(config->doorCount);
  if (lines < 11 + doors) return path + ": door bulletin of " + std::to_string(lines) + " lines";
  // The same reasoning for door lines: codes of three bytes give 27 + 6 + 3 + 4 = 40, within 44.
  bool plain = logBytes < 10000 && !hasLineBreakBytes(config->headerLine1) &&
               !hasLineBreakBytes(config->headerLine2) &&
               27 + 2 * config->colourCodes[5].size() + config->colourCodes[6].size() + 4 <= 44;
  std::size_t continued = 0;
  // Doors are numbered from 1, so entry 0 of the table is not looked at.
  for (std::size_t k = 1; k <= doors; ++k) {
    const std::string& name = config->doorTable[k].displayName;
    plain = plain && !hasLineBreakBytes(name);
    // The writer's column counts only the bytes from 32 up.
    const std::string_view shown = std::string_view(name).substr(0, 25);
    const auto columns = std::count_if(shown.begin(), shown.end(),
                                       [](char c) { return static_cast<unsigned char>(c) >= 32; });
    // Colour code and shown name together reaching 26 cost one more line: a code of three bytes
    // and 23 shown bytes are enough. Three doors with one such name make 11 + 3 + 1 = 15 lines.
    if (config->colourCodes[4].size() + static_cast<std::size_t>(columns) >= 26) ++continued;
  }
  if (plain && lines != 11 + doors + continued) {
    return path + ": door bulletin of " + std::to_string(lines) + " lines, expected " +
           std::to_string(11 + doors + continued);
  }
  return std::string();
}

}  // namespace

std::string checkWholeRun(std::string_view input) {
  const std::vector<std::string_view> parts = split(input);
  MemoryPlatform platform;
  prepare(platform, parts);
  const Snapshot before = snapshot(platform.files);
  StatsConfig config;
  const bool configured = readSeparately(parts, config);
  std::size_t logBytes = 0;
  bool anyLog = false;
  // Parts 2 to 8 are the logs. If they are missing or all ?, anyLog stays false and the run may
  // not change a single file.
  for (std::size_t i = 2; i < parts.size() && i < 2 + kDays; ++i) {
    logBytes += parts[i].size();
    anyLog = anyLog || parts[i] != "?";
  }

  const int status = runStatistics(platform);
  if (status != 0 && status != 1) return "exit status " + std::to_string(status);
  // Standard error: nothing after a clean run, else one line of plain ASCII.
  const std::string& errors = platform.diagnostics;
  if (status == 0 && !errors.empty()) return "a diagnostic after a clean run: " + visible(errors);
  if (status == 1) {
    // The first newline must also be the last byte, which allows exactly one line. An empty text
    // already fails the prefix test, so size() - 1 does not wrap.
    if (!startsWith(errors, "kestramo: ") || errors.find('\n') != errors.size() - 1) {
      return "not one diagnostic line: " + visible(errors);
    }
    for (std::size_t i = 0; i + 1 < errors.size(); ++i) {
      const unsigned char byte = static_cast<unsigned char>(errors[i]);
      if (byte < 0x20 || byte >= 0x7F) return "a raw byte in the diagnostic: " + visible(errors);
    }
  }
  if (platform.files.openHandles() != 0) {
    return std::to_string(platform.files.openHandles()) + " handles left open";
  }
  const Snapshot after = snapshot(platform.files);
  const std::string& transcript = platform.screenOutput.output;

  bool timeMade = false;
  bool doorMade = false;
  for (const auto& [path, contents] : before) {
    if (after.count(path) == 0) return path + " vanished";
  }
  for (const auto& [path, contents] : after) {
    auto old = before.find(path);
    // A file that was not there before counts as changed. Whatever changed must be a complete
    // bulletin even when the run failed, so a run stopped by a full disk may leave neither half a
    // bulletin nor damage to another file.
    if (old != before.end() && old->second == contents) continue;
    if (!anyLog) return path + " changed although no day log exists";
    // Without a readable configuration, only the tests that need no settings are made.
    const StatsConfig* known = configured ? &config : nullptr;
    std::string problem;
    if (startsWith(contents, kTimeTitleLine)) {
      timeMade = true;
      problem = checkTimeBulletin(path, contents, known, logBytes);
    } else if (startsWith(contents, kDoorTitleLine)) {
      doorMade = true;
      problem = checkDoorBulletin(path, contents, known, logBytes);
    } else {
      problem = path + " is neither the old file nor a bulletin: " + visible(contents, 60);
    }
    if (!problem.empty()) return problem;
  }

  if (doorMade) {
    if (status != 0) return "both bulletins made, but exit status " + std::to_string(status);
    // The search starts from the last announcement of the door bulletin, because a bell after it
    // means an error was reported once that work had begun. Bells before it do not matter.
    const std::size_t creating = transcript.rfind("Creating Door Usage Bulletin: ");
    if (creating == std::string::npos || transcript.find('\x07', creating) != std::string::npos ||
        transcript.find("Creating Time Usage Bulletin: ") == std::string::npos) {
      return "a door bulletin without a clean end of the transcript";
    }
    // The time bulletin may be missing only when both names lead to the same file, where the door
    // bulletin has replaced it.
    if (!timeMade && configured) {
      const HostPath cwd = platform.files.workingDirectory();
      try {
        // One file may be named two ways: "D.ANS" from /bbs resolves to
        // C:\bbs\D.ANS, the working directory's components as the host
        // spells them, and "/bbs/D.ANS" to C:\BBS\D.ANS; the host finds
        // both alike, as it matches names without regard to case.
        if (!TextEqualsIgnoringCase(resolveOutputName(config.timeBulletinFile, cwd).resolved,
                                    resolveOutputName(config.doorBulletinFile, cwd).resolved)) {
          return "the door bulletin was made but not the time bulletin";
        }
      } catch (const Failure&) {
        return "a bulletin was made under a name the board refuses";
      }
    }
    return std::string();
  }
  // The handler's line comes last; a name it shows may hold a bell itself.
  if (!endsWith(transcript, "Aborting\r\n") ||
      transcript.find("\x07"
                      "Critical Error") == std::string::npos) {
    // The bell and the words are two literals because a hex escape takes in every hex digit that
    // follows, and the C of Critical is one.
    return "no door bulletin, and the transcript ends in " +
           visible(
               transcript.substr(transcript.size() - std::min<std::size_t>(80, transcript.size())));
  }
  // Here the transcript shows the handler's ending, and the status has to match it.
  if (status != 1) return "a Critical Error, but exit status 0";
  return std::string();
}

}  // namespace kestramo::fuzz
