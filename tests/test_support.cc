/*
 * Builds what the tests feed to the program and what they expect back: CR LF text, boards placed
 * in a MemoryPlatform, console transcripts and the steps of a durable file replacement. A test
 * places a board first, adjusts the platform if it needs to, and then calls runInMemory, whose
 * output and files stay in that same platform. The functions keep no state between calls; the
 * sample board and the fuzz inputs are read from the source tree each time.
 */
#include "test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fast/line_analysis.h"
#include "logs/reference_analysis.h"
#include "run/run_statistics.h"

namespace kestramo::test_support {

namespace fs = std::filesystem;

std::string crlfLines(std::initializer_list<std::string_view> lines) {
  std::string result;
  for (std::string_view line : lines) {
    result.append(line);
    result.append("\r\n");
  }
  return result;
}

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string result;
  for (const std::string& line : lines) result += line + "\r\n";
  return result;
}

// The count must not be negative: the cast would turn it into an enormous length.
std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

std::string bytes(int count, unsigned char value) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(value));
}

std::string quoted(std::string_view text) {
  std::string shown = "\"";
  // Reading the bytes as unsigned keeps those from 128 up positive, so 0xC9 is shown as \xC9 and
  // not sign-extended.
  for (unsigned char byte : text) {
    if (byte >= 32 && byte < 127) {
      shown += static_cast<char>(byte);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    }
  }
  return shown + "\"";
}

// After the two blanks the first cursor-left steps back onto the second one, and each mark then
// overwrites the one before. The last cursor-left puts the completion text over the final mark, so
// one blank remains between name and dots however many marks there were.
void showProgressLine(Console& console, std::string_view name, int marks) {
  console.printText("Processing: ");
  console.printText(name);
  console.printText("  ");
  // The five marks repeat by m % 5, so the string's terminating null is never printed.
  const char kMarks[] = "-|/|\\";
  for (int m = 0; m < marks; ++m) {
    console.setColour(m % 15 + 1, 0);
    console.printText("\x1d");
    console.printText(std::string(1, kMarks[m % 5]));
  }
  console.setColour(10, 0);
  console.printText("\x1d");
  console.printText("... Processing Completed ...");
  console.endLine();
}

std::string bannerTranscript() {
#ifdef _WIN32
  // The zip holds no manual pages and no README.md.
  return crlfLines({
      "Corvane Door Statistics Generator Version 1.0",
      "KESTRAMO: free software for Windows, under the MIT License",
      "Help: run kestramo --help",
      "Manual: KESTRAMO.DOC, beside kestramo.exe",
      "",
  });
#else
  return crlfLines({
      "Corvane Door Statistics Generator Version 1.0",
      "KESTRAMO: free software for Linux, under the MIT License",
      "Help: README.md and KESTRAMO.DOC, or run kestramo --help",
      "Manual page: man kestramo",
      "",
  });
#endif
}

std::vector<std::string> sortedNames(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Binary mode keeps CR LF as it is on every host. A file that cannot be opened gives an empty
// string, not an exception.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// "/bbs/D.ANS" gives "/bbs/.kestramo-D.ANS.tmp", in the same directory as the target. Without a
// slash, npos + 1 wraps to 0 and the whole text is taken as the name.
std::string asideOf(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  return target.substr(0, slash + 1) + ".kestramo-" + target.substr(slash + 1) + ".tmp";
}

}  // namespace

// Picks one file's steps out of the host's full list, in their order, for comparison with
// durablyReplaced.
std::vector<std::string> durableStepsOf(const MemoryFileSystem& files, const std::string& target) {
  const std::string aside = asideOf(target);
  // For "/D.ANS" the slash is at 0, and the minimum of 1 keeps "/" as the directory. The target
  // needs a slash in it.
  const std::string directory = target.substr(0, std::max<std::size_t>(target.rfind('/'), 1));
  std::vector<std::string> steps;
  bool renamed = false;
  for (const std::string& step : files.durableSteps()) {
    // The leading blank makes the whole path match, so a longer path that merely ends in the same
    // text is left out.
    const bool ofAside = step.ends_with(" " + aside) || step.ends_with(" " + target);
    // The directory's sync belongs to the file whose rename came just before.
    const bool ofDirectory = renamed && step == "sync directory " + directory;
    // Set after ofDirectory has been worked out, so only the step directly after the rename can
    // count as its directory sync; any other step in between clears it.
    renamed = ofAside && step.starts_with("rename ");
    if (ofAside || ofDirectory) steps.push_back(step);
  }
  return steps;
}

std::vector<std::string> durablyReplaced(const std::string& target) {
  const std::string aside = asideOf(target);
  return {"write " + aside, "sync " + aside, "rename " + aside + " to " + target,
          "sync directory " + target.substr(0, std::max<std::size_t>(target.rfind('/'), 1))};
}

// Copies the real files' bytes, so a test using this board needs the source tree at hand.
void placeSampleBoard(MemoryPlatform& platform) {
  const std::filesystem::path sample =
      std::filesystem::path(KESTRAMO_SOURCE_DIR) / "examples" / "board";
  platform.files.setWorkingDirectory("/bbs");
  platform.files.addFile("/bbs/KESTRAMO.DAT", fileText(sample / "KESTRAMO.DAT"));
  platform.files.addDirectory("/bbs/BULLETIN");
  for (const auto& entry : std::filesystem::directory_iterator(sample / "LOGS")) {
    platform.files.addFile("/bbs/LOGS/" + entry.path().filename().string(), fileText(entry.path()));
  }
  platform.date = CalendarDate{2026, 12, 25};
  platform.arguments = "6";
}

std::string todayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  // The Windows function takes its two arguments in the opposite order to localtime_r.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

std::string boardConfiguration(const std::string& logDirectory, const std::string& doorBulletin,
                               const std::string& timeBulletin) {
  // The seven colours all differ, so output drawn with the wrong setting can be told apart.
  return crlfLines({"Title", "Subtitle", logDirectory, doorBulletin, timeBulletin, "1", "2", "3",
                    "4", "5", "6", "7"});
}

// A count of 2 gives "D1,Door 1" and "D2,Door 2"; 0 gives an empty string.
std::string doorRecords(int count) {
  std::string records;
  for (int i = 1; i <= count; ++i) {
    const std::string number = std::to_string(i);
    records += "D" + number + ",Door " + number + "\r\n";
  }
  return records;
}

std::string exampleConfiguration() {
  return crlfLines({"Night Owl Board", "Door Report", "C:\\BOARD\\LOGS",
                    "C:\\BOARD\\DISPLAY\\DOORS.ANS", "C:\\BOARD\\DISPLAY\\TIMES.ANS",
                    "11 ; first title", "10 ; second title", "15 ; period line", "9 ; labels",
                    "8 ; brackets", "15 ; counts", "12 ; bars", "STARMRCH,Star Merchant",
                    "DICE.EXE,Tavern Dice", "C:\\GAMES\\WORDHUNT,Galactic Word Hunt Championship"});
}

// Holds eleven door openings: three of STARMRCH, one of DICE and seven of CHESS. CHESS has no
// record in exampleConfiguration, while WORDHUNT has one but is never opened here. Expected
// results that rest on these counts change with any line.
std::string exampleDayLog() {
  return crlfLines({
      "Logon: Rita Moreno on 03-13-1996 at 12:01 am",
      "   Opened door C:\\DOORS\\STARMRCH.BAT 1 on 03-13-1996 at 12:05 am",
      "   Opened door C:\\DOORS\\DICE.EXE 1 on 03-13-1996 at 12:40 am",
      "   Read messages in area 1",
      "   Opened door C:\\DOORS\\STARMRCH.BAT 1 on 03-13-1996 at 01:10 am",
      "   Opened door C:\\DOORS\\CHESS.BAT 1 on 03-13-1996 at 01:20 pm",
      "   Opened door C:\\DOORS\\CHESS.BAT 1 on 03-13-1996 at 01:25 pm",
      "   Opened door C:\\DOORS\\CHESS.BAT 1 on 03-13-1996 at 01:45 pm",
      "   Opened door C:\\DOORS\\STARMRCH.BAT 1 on 03-13-1996 at 08:00 pm",
      "   Opened door C:\\DOORS\\CHESS.BAT 1 on 03-13-1996 at 08:10 pm",
      "   Opened door C:\\DOORS\\CHESS.BAT 1 on 03-13-1996 at 08:20 pm",
      "   Opened door C:\\DOORS\\CHESS.BAT 1 on 03-13-1996 at 08:30 pm",
      "   Opened door C:\\DOORS\\CHESS.BAT 1 on 03-13-1996 at 08:40 pm",
      "Logoff: Rita Moreno on 03-13-1996 at 08:59 pm",
  });
}

// The log and display directories must match the paths in exampleConfiguration, less their drive
// letter.
void placeWorkedExample(MemoryPlatform& platform) {
  platform.files.setWorkingDirectory("/board");
  platform.files.addFile("/board/KESTRAMO.DAT", exampleConfiguration());
  platform.files.addFile("/BOARD/LOGS/SYSOP.LOG", exampleDayLog());
  platform.files.addDirectory("/BOARD/DISPLAY");
}

int runInMemory(MemoryPlatform& platform) { return runStatistics(platform); }

RunOptions referenceReading() {
  RunOptions options;
  options.dayLogReader = makeReferenceReader;
  return options;
}

RunOptions fastReading(const AnalysisThreads& threads) {
  RunOptions options;
  // The threads are captured by copy because the reader is made during the run, after this
  // function has returned.
  options.dayLogReader = [threads](StatsConfig& config, LogState& state) {
    return std::make_unique<LineAnalyser>(config, state, threads);
  };
  return options;
}

HostPath componentsOf(const fs::path& path) { return hostPathOf(path.string()); }

// The corpus is read first, so seeds is also the index of the first finding: 12 seeds and 3
// findings give 15 inputs with seeds at 12. Order within a directory is the host's.
std::vector<FuzzInput> fuzzInputs(const std::string& target, std::size_t& seeds) {
  std::vector<FuzzInput> inputs;
  seeds = 0;
  for (const char* kind : {"corpus", "regressions"}) {
    const std::filesystem::path root =
        std::filesystem::path(KESTRAMO_SOURCE_DIR) / "fuzz" / kind / target;
    // A target without one of the directories is accepted; with no corpus, seeds stays 0.
    if (!std::filesystem::exists(root)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream data;
      data << in.rdbuf();
      inputs.push_back({entry.path(), data.str()});
    }
    if (std::string_view(kind) == "corpus") seeds = inputs.size();
  }
  return inputs;
}

}  // namespace kestramo::test_support
