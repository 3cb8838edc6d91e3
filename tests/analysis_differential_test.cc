// The program's line analysis held against the reference one over many
// random boards: the same transcript, the same bulletins and the same
// counters, read alone or with worker threads, with the host handing out
// the logs in pieces of every size, and with failures anywhere in a log.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "config/stats_config.h"
#include "fast/line_analysis.h"
#include "io/console.h"
#include "io/input.h"
#include "logs/reference_analysis.h"
#include "run/run_statistics.h"
#include "test_support.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo::test_support {
namespace {

// Builds random boards from a seed and holds the fast line analysis against the reference one on
// them. BoardMaker draws the door names first, then the configuration and logs that use them, all
// from one generator, so the order of the draws is part of what a seed means. The first test sends
// a whole Board through runStatistics and compares the RunResults; the second drives the analysers
// directly through analyseLogs and compares counters, dates and transcript. The last test uses
// fixed rows instead of random ones. Each run gets its own MemoryPlatform, so nothing carries over
// between the two analyses.
class BoardMaker {
 public:
  // The same seed repeats the same draws, but the standard leaves the distribution's algorithm to
  // the library, so a seed from a failure report need not give the same board under another
  // standard library.
  explicit BoardMaker(unsigned seed) : random_(seed) {}

  // Gives 0 to n - 1, and n must be at least 1, since a distribution from 0 to -1 is undefined.
  // Callers therefore pass size + 1 where a size may be 0, and test for an empty door list first.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  // below(100) gives 0 to 99, so chance(3) holds for 0, 1 and 2, and chance(0) would never hold.
  bool chance(int percent) { return below(100) < percent; }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    // The result refers into the array. For a braced list that array is a temporary that ends with
    // the full expression, so the element has to be used or copied in the same statement.
    return items[static_cast<std::size_t>(below(static_cast<int>(N)))];
  }

  // Changes ASCII letters only; digits, points and path signs stay as they are.
  std::string mixCase(std::string text) {
    for (char& c : text) {
      // Both tests run for each character, so a capital made small here may be made large again by
      // the next line: about 21 in 100 capitals end up small, not 30. The draw comes before the
      // letter test, so characters that are not letters use up draws too.
      if (chance(30) && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (chance(30) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return text;
  }

  // Program file names as KESTRAMO.DAT holds them: overlapping ones, ones
  // without a point (".BAT" is added), paths, odd points, lower case.
  std::vector<std::string> doorNames() {
    static const char* const kNames[] = {"GAME.BAT",
                                         "AME.BAT",
                                         "GAME",
                                         "ame",
                                         "C:\\DOORS\\GAME",
                                         "DICE.EXE",
                                         "E.EXE",
                                         "TW",
                                         "TW2.BAT",
                                         "A.B.C",
                                         "X.",
                                         "DOOR.BAT",
                                         "door",
                                         "STARMRCH",
                                         "DOORS\\TW",
                                         "9.BAT",
                                         "LONGDOORNAME.COM",
                                         "B.BAT",
                                         "",
                                         ".EXE",
                                         "Q",
                                         "GAME.BATX",
                                         "ORACLE.EXE",
                                         "ME.BAT"};
    // One board in ten has 99 doors, the others 0 to 11. A board without doors is a wanted case,
    // which is why line and datedLine check for it.
    const int count = chance(10) ? 99 : below(12);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      std::string name = pick(kNames);
      // A letter in front makes a longer name that ends in a listed one, such as KGAME.BAT beside
      // GAME.BAT, so that one name is found inside another. The empty name becomes a single
      // letter.
      if (chance(25)) name.insert(name.begin(), static_cast<char>('A' + below(26)));
      names.push_back(mixCase(name));
    }
    return names;
  }

  // Appends one line per door to the standard test configuration. The display names repeat after
  // seven, so doors 0 and 7 are both shown as Door 0 and a board can hold different programs under
  // one name.
  std::string configuration(const std::vector<std::string>& doors) {
    std::string text = boardConfiguration();
    for (std::size_t i = 0; i < doors.size(); ++i) {
      text += doors[i] + ",Door " + std::to_string(i % 7) + "\r\n";
    }
    return text;
  }

  // The lines that carry a date, and lines that nearly do: a day outside
  // the calendar or its years, a weekday not the date's, a time naming no
  // hour, something after the time. A few dates, so that logs hold ties.
  std::string datedLine(const std::vector<std::string>& doors) {
    // 03-14-1996 stands twice among the sixteen, so it comes up about once in eight draws.
    // 02-29-1996 is a real day and 02-29-1997 is not.
    static const char* const kDates[] = {"03-14-1996", "03-14-1996", "03-15-1996", "03-13-1996",
                                         "12-31-1999", "01-01-2000", "02-29-1996", "02-29-1997",
                                         "13-01-1996", "00-10-1996", "03-14-1979", "03-14-2100",
                                         "3-14-1996",  "03-14-96",   "03/14/1996", "03-14-1996x"};
    static const char* const kTimes[] = {"12:25 am",  "1:05 PM",  "13:05",  "0:00",
                                         "12:60 am",  "13:00 pm", "7:5 am", "9:05 am",
                                         "12:25 am ", "12:25am",  "123:05", ":05"};
    // The names fit some of the dates above: 03-14-1996 and 02-29-1996 were Thursdays, 03-15-1996
    // and 12-31-1999 Fridays, 03-13-1996 a Wednesday and 01-01-2000 a Saturday. Other pairs give a
    // weekday that is not the date's.
    static const char* const kWeekdays[] = {"Thursday", "Friday",   "Wednesday",
                                            "Saturday", "thursday", "Thursday "};
    const std::string date = pick(kDates);
    const std::string time = pick(kTimes);
    // The test for an empty list must come first, as it keeps below from being called with 0.
    const std::string door =
        doors.empty() || chance(20)
            ? std::string("X.BAT")
            : doors[static_cast<std::size_t>(below(static_cast<int>(doors.size())))];
    // Date, time and door are drawn before the form is chosen, so a form that leaves one of them
    // out still uses up its draw.
    switch (below(5)) {
      case 0:
        return pick({"", "   ", "\t"}) + std::string("Opened door ") + door + " 1 on " + date +
               " at " + time;
      case 1:
        return pick({"", "   "}) + std::string("Returned on ") + date + " at " + time +
               pick({"", ". Spent 2 minutes 31 seconds.", " Spent", "."});
      case 2:
        return pick({"  Night Owl Board  -  ", "", "Paged the sysop: "}) +
               std::string("SysOp log for ") + pick(kWeekdays) + " " + date;
      case 3:
        return std::string("Opened door on ") + date + " at " + time;
      default:
        // The openings may end in a blank and are followed by another, which gives near misses
        // such as two blanks before "on", or "Returned on  on".
        return pick({"Opened door ", "Returned on ", "Opened ", "door "}) + std::string(" on ") +
               date + pick({" at ", "  at "}) + time;
    }
  }

  // One line in eight or so is a dated one. The rest are up to eight fragments and door names run
  // together without separators, so words and times also arise across the joins, as "Opene"
  // followed by "door" does not quite make "Opened door".
  std::string line(const std::vector<std::string>& doors) {
    if (chance(12)) return datedLine(doors);
    static const char* const kFragments[] = {
        "door",     "Door",     "DOOR",     "indoors", "Opened", "Opened door ", "   ",
        " ",        "\t",       ":",        "12:",     "9:",     "10:15",        ":30",
        "00:",      "13:05",    "25:",      " pm",     " am",    "PM",           "AM",
        "pm",       ".",        ".4:",      ".5:",     ".6:",    "-5:",          "&H1:",
        "x:",       "C:\\",     "1e1:",     " 9:",     "^0",     "on ",          "at ",
        "Returned", "game.bat", "GAME.BAT", "ame.",    "Opene",  "doo",          "r"};
    std::string text;
    if (chance(15)) text += "   Opened door ";
    const int parts = below(9);
    for (int i = 0; i < parts; ++i) {
      if (!doors.empty() && chance(25)) {
        text += mixCase(doors[static_cast<std::size_t>(below(static_cast<int>(doors.size())))]);
      } else {
        text += pick(kFragments);
      }
      // These bytes land inside the text. A line feed here, or a random byte that happens to be CR
      // or LF, breaks the text, so one call can yield more than one line.
      if (chance(3)) text += '\0';
      if (chance(2)) text += '\n';
      if (chance(2)) text += static_cast<char>(below(256));
    }
    // A time at the end of many lines makes it common for a door name and an hour to stand
    // together, which loose fragments alone would seldom give.
    if (chance(40)) text += pick({" 10:17 pm", " 12:00 am", " 12:30 pm", " 07:45", " 9:05 am"});
    return text;
  }

  // A log keeps to one kind of line end, as the program that wrote it did,
  // or mixes them all: runs of CR and LF in every order and length.
  std::string_view lineEnd(int style) {
    // The array is static because the returned view points into its literals. The last two entries
    // give their lengths, as a view made from the bare literal would stop at the zero byte. CR LF
    // fills four of the sixteen places.
    static const std::string_view kMixed[] = {"\r\n",
                                              "\r\n",
                                              "\r\n",
                                              "\r\n",
                                              "\r",
                                              "\n",
                                              "\n",
                                              "\n\r",
                                              "\r\r\n",
                                              "\r\n\r\n",
                                              "\n\n",
                                              "\n\n\r",
                                              "\r\n\r",
                                              "\n\r\n",
                                              std::string_view("\r\0", 2),
                                              std::string_view("\n\0\r", 3)};
    // Even a log with a steady line end gets a draw from the mixed list for about 3 in 100 of its
    // lines, so a reader that has settled on one kind meets another in mid-log.
    switch (style) {
      case 0:
        return chance(97) ? "\r\n" : pick(kMixed);
      case 1:
        return chance(97) ? "\n" : pick(kMixed);
      case 2:
        return chance(97) ? "\n\r" : pick(kMixed);
      default:
        return pick(kMixed);
    }
  }

  // The count is of draws, not of lines as a reader would count them: runs of line ends and bytes
  // inside a text add more.
  std::string log(const std::vector<std::string>& doors, int lines) {
    // Of the seven places, CR LF, LF and the full mixture have two each and LF CR has one.
    const int style = pick({0, 0, 1, 1, 2, 3, 3});
    std::string text;
    for (int i = 0; i < lines; ++i) {
      if (chance(1)) {
        text += std::string(static_cast<std::size_t>(below(10)), '\0');
      }
      if (chance(1)) {
        // A run of empty lines, or a hole of zero bytes, long enough to be
        // taken in bulk.
        const char runBytes[] = {'\r', '\n', '\0'};
        // The run is 0 to 2999 copies of one byte, drawn once for the whole run.
        text += std::string(static_cast<std::size_t>(below(3000)), pick(runBytes));
        // Without this line end a run of zero bytes goes straight on into the next line's text.
        if (chance(30)) text += lineEnd(3);
      }
      // Both chances together come to about one line in 500, so that these long lines stay rare; a
      // log of 3000 lines holds about six.
      if (chance(1) && chance(20)) {
        // A line at the length limit, or past it.
        const std::size_t length = chance(50) ? 32766 : 32767 + static_cast<std::size_t>(below(3));
        // Four bytes are kept back for the word at the end: for 32766 there are 32762 of x and
        // then "door", so a match sits at the very last bytes of the line.
        std::string longLine(length - 4, 'x');
        longLine += "door";
        // A lone d near the start is a false beginning of "door" far ahead of the real one.
        if (chance(50)) longLine[static_cast<std::size_t>(below(100))] = 'd';
        text += longLine;
      } else {
        text += line(doors);
      }
      text += lineEnd(style);
    }
    // The three endings are drawn apart from each other, so byte 26 may be the last byte of the
    // log or have text after it, and the tail may also come without it.
    if (chance(5)) text += '\x1a';
    if (chance(30)) text += line(doors);  // a last line without a line end
    if (chance(5)) text += "tail after a byte 26\r\n";
    return text;
  }

  std::mt19937& random() { return random_; }

 private:
  std::mt19937 random_;
};

struct Board {
  std::string configuration;
  std::vector<std::string> logs;  // empty: the log does not exist
  // Handed to setReadChunk before the run, the same for both analyses.
  std::size_t readChunk = 0;
  // Negative means that reads are not made to fail.
  long long failAfter = -1;
  bool terminal = false;
  std::string arguments = "6";
};

// The order of the draws fixes which board a seed gives, so a new draw put in the middle changes
// all that follows it.
Board makeBoard(unsigned seed) {
  BoardMaker maker(seed);
  Board board;
  const std::vector<std::string> doors = maker.doorNames();
  board.configuration = maker.configuration(doors);
  // The upper bound for each log's lines: 3000 for some boards, else 0 to 299. Each log then draws
  // its own number up to and including this bound.
  const int size = maker.chance(15) ? 3000 : maker.below(300);
  for (int day = 0; day < 7; ++day) {
    board.logs.push_back(maker.chance(85) ? maker.log(doors, maker.below(size + 1)) : "");
  }
  const std::size_t chunks[] = {0, 1, 3, 17, 100, 4096, 70000};
  board.readChunk = maker.pick(chunks);
  // With small logs the failure point, 0 to 19999, may lie beyond all that is read, so some of
  // these boards still run to their end.
  if (maker.chance(10)) board.failAfter = maker.below(20000);
  board.terminal = maker.chance(15);
  if (maker.chance(10)) board.arguments = std::to_string(maker.below(8));
  return board;
}

// What a run leaves behind for comparison. The files are all those present afterwards, the inputs
// included, so a run that altered a log would differ as well.
struct RunResult {
  int status = -1;
  std::string transcript;
  std::vector<std::pair<std::string, std::string>> files;
};

RunResult runBoard(const Board& board, const RunOptions& options) {
  MemoryPlatform platform;
  platform.arguments = board.arguments;
  platform.screenOutput.terminal = board.terminal;
  platform.files.setWorkingDirectory("/bbs");
  platform.files.addFile("/bbs/KESTRAMO.DAT", board.configuration);
  for (std::size_t day = 0; day < board.logs.size(); ++day) {
    // An empty log on an odd day gets no file and one on an even day gets a file without bytes, so
    // both cases are read.
    if (board.logs[day].empty() && day % 2 == 1) continue;
    // Day 0 is SYSOP.LOG without a number, and day 3 is SYSOP3.LOG.
    const std::string name = day == 0 ? "SYSOP.LOG" : "SYSOP" + std::to_string(day) + ".LOG";
    platform.files.addFile("/bbs/LOGS/" + name, board.logs[day]);
  }
  // The chunk size and the failure point are set once the files are in place and before the run
  // starts.
  platform.files.setReadChunk(board.readChunk);
  if (board.failAfter >= 0) platform.files.failReadsAfter(board.failAfter, 75);
  RunResult result;
  result.status = runStatistics(platform, options);
  result.transcript = platform.screenOutput.output;
  for (const std::string& path : platform.files.paths()) {
    result.files.emplace_back(path, platform.files.contents(path));
  }
  return result;
}

// Gives four ways to run the fast analysis: the default settings, small worker settings that
// change with the seed, a late start of one worker, and the settings chosen for the test
// platform's processor count. Seed 1 gives 3 workers, 4 blocks and 3 segments; seed 2 gives 2, 5
// and 4.
std::vector<AnalysisThreads> fastSettings(unsigned seed) {
  AnalysisThreads alone;
  AnalysisThreads small;
  small.workers = 2 + seed % 2;
  small.blocks = 3 + seed % 3;
  small.blockSegments = 2 + seed % 3;
  // The workers taking over in the middle of a log, after a line or a run
  // of lines read alone.
  AnalysisThreads late = small;
  late.workers = 1;
  // Spreads the starting point over 1 to 20000 bytes: seed 1 gives 7920, and seed 3 gives 23757 %
  // 20000 + 1 = 3758.
  late.aloneBytes = 1 + (seed * 7919) % 20000;
  return {alone, small, late, analysisThreadsFor(MemoryPlatform::kProcessors)};
}

// Every other board writes its JSON counts too, where each log's date comes
// from the dates its lines carry.
TEST(AnalysisDifferential, WholeRunsMatchTheReference) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Board board = makeBoard(seed);
    // Applied to the reference options and the fast ones alike, so the JSON file is written by
    // both runs or by neither.
    const auto reading = [&](RunOptions options) {
      if (seed % 2 == 0) options.jsonFile = "COUNTS.JSON";
      return options;
    };
    // The reference runs once for each seed, and its result serves for all the fast settings.
    const RunResult expected = runBoard(board, reading(referenceReading()));
    for (const AnalysisThreads& threads : fastSettings(seed)) {
      SCOPED_TRACE("workers " + std::to_string(threads.workers));
      const RunResult actual = runBoard(board, reading(fastReading(threads)));
      // These assertions leave the test at the first difference; the two traces then name the seed
      // and the worker count to repeat it with.
      ASSERT_EQ(actual.status, expected.status);
      ASSERT_EQ(actual.transcript, expected.transcript);
      ASSERT_EQ(actual.files, expected.files);
    }
  }
}

// The counters themselves, also from states near the point where a single
// stops counting (2^24), where sums of blocks must give way to lines.
struct LogRun {
  LogState state;
  std::vector<float> usage;
  std::string transcript;
  // Stays 0 when no Failure was caught.
  int failure = 0;
  std::vector<std::string> dates;  // of each log read to its end
};

std::string dateName(const std::optional<CalendarDate>& date) {
  return date ? IsoDateText(*date) : "none";
}

// Half of the boards keep their fresh state. For the others the counts are moved up to the limit
// while the top counts are kept no lower than the counts they stand for.
void presetState(BoardMaker& maker, StatsConfig& config, LogState& state) {
  if (!maker.chance(50)) return;
  constexpr float kNearLimit = 16777216.0f;
  // With 10 drawn the count starts at 16777206: ten additions of one reach 16777216, and the next
  // one no longer changes it.
  state.lineCount = kNearLimit - static_cast<float>(maker.below(400));
  state.markPosition = static_cast<float>(maker.below(6));
  state.markColour = static_cast<float>(maker.below(16));
  state.currentHour = static_cast<float>(maker.below(25));
  for (int door = 1; door <= static_cast<int>(config.doorCount); ++door) {
    if (maker.chance(30)) {
      config.doorTable[static_cast<std::size_t>(door)].usageCount =
          kNearLimit - static_cast<float>(maker.below(50));
    }
  }
  // This needs a loop of its own after the counts are set. The top count becomes the largest usage
  // count of all doors; the top door's name is left as it was.
  for (int door = 1; door <= static_cast<int>(config.doorCount); ++door) {
    state.topDoorCount =
        std::max(state.topDoorCount, config.doorTable[static_cast<std::size_t>(door)].usageCount);
  }
  for (float& cell : state.hours) {
    if (maker.chance(30)) cell = kNearLimit - static_cast<float>(maker.below(50));
    state.topHourCount = std::max(state.topHourCount, cell);
  }
}

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal
// plus a temporary string in an optimised build.
std::string logName(std::size_t i) {
  std::string name = "L";
  name += std::to_string(i);
  name += ".LOG";
  return name;
}

// Reads the logs one after another with one configuration and one state, so counts carry over from
// log to log. The configuration is copied, which lets the caller start the next run from the same
// values.
template <typename Analyse>
LogRun analyseLogs(const std::vector<std::string>& logs, const StatsConfig& startConfig,
                   const LogState& startState, std::size_t readChunk, Analyse&& analyse) {
  MemoryPlatform platform;
  platform.files.setWorkingDirectory("/bbs");
  for (std::size_t i = 0; i < logs.size(); ++i) {
    std::string path = "/bbs/";
    path += logName(i);
    platform.files.addFile(path, logs[i]);
  }
  platform.files.setReadChunk(readChunk);
  StatsConfig config = startConfig;
  LogRun run;
  run.state = startState;
  {
    // The inner scope ends the console and the channels before the transcript is read.
    Console console(platform);
    InputChannels inputs(platform.files);
    try {
      for (std::size_t i = 0; i < logs.size(); ++i) {
        inputs.openForInput(logName(i), kLogChannel);
        analyse(console, inputs, config, run.state);
        // Each log uses the same channel, so it is closed before the next one is opened.
        inputs.closeInput(kLogChannel);
      }
    } catch (const Failure& failure) {
      // A Failure ends the run and the logs after it are not read, yet the console is still
      // finished and the counts so far are kept, so both analyses must agree on how far they came.
      // Other exceptions go on to the test framework.
      run.failure = failure.number();
    }
    console.finish();
  }
  run.transcript = platform.screenOutput.output;
  for (int door = 1; door <= static_cast<int>(config.doorCount); ++door) {
    run.usage.push_back(config.doorTable[static_cast<std::size_t>(door)].usageCount);
  }
  return run;
}

// The floats are compared exactly, without a tolerance: a count that is off by rounding is a
// difference here. The checks do not stop at the first mismatch, so one report shows all the
// counters that differ.
void expectSameRun(const LogRun& actual, const LogRun& expected) {
  EXPECT_EQ(actual.failure, expected.failure);
  EXPECT_EQ(actual.transcript, expected.transcript);
  EXPECT_EQ(actual.usage, expected.usage);
  const LogState& a = actual.state;
  const LogState& e = expected.state;
  EXPECT_EQ(a.lineCount, e.lineCount);
  EXPECT_EQ(a.markPosition, e.markPosition);
  EXPECT_EQ(a.markColour, e.markColour);
  EXPECT_EQ(a.currentHour, e.currentHour);
  EXPECT_EQ(a.topDoorCount, e.topDoorCount);
  EXPECT_EQ(a.topDoorName, e.topDoorName);
  EXPECT_EQ(a.topHourCount, e.topHourCount);
  EXPECT_EQ(a.hours, e.hours);
  EXPECT_EQ(actual.dates, expected.dates);
}

TEST(AnalysisDifferential, CountersMatchTheReferenceLogByLog) {
  // These seeds lie apart from the 1 to 150 of the whole-run test, so the boards are not the same
  // ones again.
  for (unsigned seed = 1000; seed < 1150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    BoardMaker maker(seed);
    const std::vector<std::string> doors = maker.doorNames();
    StatsConfig config;
    for (const std::string& name : doors) {
      // The count goes up before it is used as the index, so doors start at 1 and entry 0 stays
      // unused.
      DoorRecord& door = config.doorTable[static_cast<std::size_t>(++config.doorCount)];
      // TW becomes TW.BAT, A.B.C stays as it is, and an empty name becomes .BAT.
      door.programFileName = name.find('.') == std::string::npos ? name + ".BAT" : name;
      // Display names repeat after five, so doors 1 and 6 are both Door 1.
      door.displayName = "Door " + std::to_string(static_cast<int>(config.doorCount) % 5);
      door.searchName = UpperCase(door.programFileName);
    }
    LogState start;
    // Has to follow the loop above, as it goes through the doors by config.doorCount.
    presetState(maker, config, start);
    std::vector<std::string> logs;
    const int size = maker.chance(20) ? 4000 : maker.below(400);
    for (int i = 0, n = 1 + maker.below(3); i < n; ++i) {
      logs.push_back(maker.log(doors, maker.below(size + 1)));
    }
    const std::size_t chunks[] = {0, 1, 5, 64, 1000, 70000};
    const std::size_t chunk = maker.pick(chunks);

    std::vector<std::string> expectedDates;
    LogRun expected =
        analyseLogs(logs, config, start, chunk,
                    [&](Console& console, InputChannels& inputs, StatsConfig& c, LogState& state) {
                      ReferenceLineAnalyser analyser(c, state);
                      analyser.wantDates(true);
                      analyser.readDayLog(console, inputs);
                      // Reached only when readDayLog returns, so a log cut short by a Failure adds
                      // no date.
                      expectedDates.push_back(dateName(analyser.lineDates().mostCommon()));
                    });
    expected.dates = expectedDates;
    for (const AnalysisThreads& threads : fastSettings(seed)) {
      SCOPED_TRACE("workers " + std::to_string(threads.workers));
      std::vector<std::string> dates;
      LogRun actual = analyseLogs(
          logs, config, start, chunk,
          [&](Console& console, InputChannels& inputs, StatsConfig& c, LogState& state) {
            LineAnalyser analyser(c, state, threads);
            analyser.wantDates(true);
            analyser.readDayLog(console, inputs);
            dates.push_back(dateName(analyser.lineDates().mostCommon()));
          });
      actual.dates = dates;
      expectSameRun(actual, expected);
      // expectSameRun only records failures, so the test ends here after the first setting that
      // differs, rather than repeating the mismatch for the seeds to come.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A block's sums stand in for its lines only where they come to the same:
// a tie for the top door goes to the door that reached the count first (the
// lower number within one line), a door already on top keeps the title
// against one that only draws level, and near 2^24, where adding one to a
// single stops changing it, the block is counted line by line. Each row is
// read by the reference and by workers that take every line in blocks.
TEST(AnalysisDifferential, BlockSumsGiveWayWhereTheLinesDecide) {
  constexpr float kLimit = 16777216.0f;  // 2^24
  // In the first row A and B each reach 1, then B reaches 2 and takes the top; A's second line
  // only draws level, so Door B stays although A has the lower number. In the fourth row the first
  // line brings A to 2^24 and the other two change nothing, while the hour still counts 3.
  const struct {
    const char* what;
    std::vector<float> usageBefore;  // A.BAT, B.BAT
    float hourBefore;                // cell 3
    std::vector<const char*> doors;  // one line each, at 03:00
    std::vector<float> usage;
    const char* topDoorName;
    float hour;
  } cases[] = {
      {"tie: B reached 2 first",
       {0, 0},
       0,
       {"A.BAT", "B.BAT", "B.BAT", "A.BAT"},
       {2, 2},
       "Door B",
       4},
      {"tie within one line", {0, 0}, 0, {"B.BAT A.BAT"}, {1, 1}, "Door A", 1},
      {"drawing level takes nothing", {0, 2}, 0, {"A.BAT", "A.BAT"}, {2, 2}, "Door B", 2},
      {"door counts stop at 2^24",
       {kLimit - 1, 0},
       0,
       {"A.BAT", "A.BAT", "A.BAT"},
       {kLimit, 0},
       "Door A",
       3},
      {"hour counts stop at 2^24", {0, 0}, kLimit - 1, {"X", "X", "X"}, {0, 0}, "", kLimit},
  };
  AnalysisThreads blocks;
  blocks.workers = 2;
  blocks.blocks = 3;
  blocks.blockBytes = kInputReadSize + 1;
  blocks.blockSegments = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StatsConfig config;
    LogState start;
    for (const char* name : {"A.BAT", "B.BAT"}) {
      DoorRecord& door = config.doorTable[static_cast<std::size_t>(++config.doorCount)];
      door.programFileName = name;
      door.searchName = name;
      door.displayName = std::string("Door ") + name[0];
      // Doors are numbered from 1 and the row's values from 0, hence the minus one.
      door.usageCount = c.usageBefore[static_cast<std::size_t>(config.doorCount) - 1];
      // Only a greater count takes the top, so two doors at 0 leave the start without a top door,
      // and {0, 2} makes it Door B.
      if (door.usageCount > start.topDoorCount) {
        start.topDoorCount = door.usageCount;
        start.topDoorName = door.displayName;
      }
    }
    // The cell and the top hour count start equal, as no other hour holds a count.
    start.hours[3] = start.topHourCount = c.hourBefore;
    std::string log;
    for (const char* doors : c.doors) log += std::string("door  ") + doors + " at 03:00\r\n";
    // A last line that counts nothing: the reader takes the lines before it
    // in one run, into one block.
    log += "end of the log\r\n";
    const LogRun expected =
        analyseLogs({log}, config, start, 0,
                    [](Console& console, InputChannels& inputs, StatsConfig& cfg, LogState& state) {
                      ReferenceLineAnalyser(cfg, state).readDayLog(console, inputs);
                    });
    // The reference is first held against the row's own values, so that the two analyses cannot
    // pass by agreeing on a wrong result.
    EXPECT_EQ(expected.usage, c.usage);
    EXPECT_EQ(expected.state.topDoorName, c.topDoorName);
    EXPECT_EQ(expected.state.hours[3], c.hour);
    const LogRun actual = analyseLogs(
        {log}, config, start, 0,
        [&](Console& console, InputChannels& inputs, StatsConfig& cfg, LogState& state) {
          LineAnalyser(cfg, state, blocks).readDayLog(console, inputs);
        });
    expectSameRun(actual, expected);
  }
}

}  // namespace
}  // namespace kestramo::test_support
