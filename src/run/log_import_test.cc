#include "run/log_import.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fast/fast_reader.h"
#include "logs/reference_analysis.h"
#include "platform/memory/memory_platform.h"

namespace kestramo {
namespace {

class StringFile final : public InputFile {
 public:
  explicit StringFile(std::string name, std::string text)
      : InputFile(std::move(name)), text_(std::move(text)) {}
  Status read(char* buffer, std::size_t size, std::size_t& count) override {
    count = std::min(size, text_.size() - taken_);
    std::copy_n(text_.data() + taken_, count, buffer);
    taken_ += count;
    return Status();
  }
  Status close() override { return Status(); }

 private:
  std::string text_;
  std::size_t taken_ = 0;
};

struct Log {
  std::string name;
  std::string text;  // empty with a refusal
  std::string refusal;
  std::optional<CalendarDate> date;
};

class ListedSources final : public ImportSources {
 public:
  explicit ListedSources(std::vector<Log> logs) : logs_(std::move(logs)) {}
  bool next(ImportedLog& log) override {
    if (next_ == logs_.size()) return false;
    const Log& from = logs_[next_++];
    log = ImportedLog{};
    log.shownName = from.name;
    log.logName = from.name;
    log.givenDate = from.date;
    log.refusal = from.refusal;
    if (from.refusal.empty()) log.file = std::make_unique<StringFile>(from.name, from.text);
    return true;
  }

 private:
  std::vector<Log> logs_;
  std::size_t next_ = 0;
};

// A store of days in memory, with the import's rule of what replaces what.
class MemoryDays final : public DayImport::Days {
 public:
  DayImport::Outcome offer(const DayCounts& day, const CalendarDate& date) override {
    const std::string key = IsoDateText(date);
    const auto held = days.find(key);
    if (held == days.end()) {
      days[key] = day;
      return DayImport::Outcome::kImported;
    }
    if (held->second.linesRead > day.linesRead) return DayImport::Outcome::kKept;
    held->second = day;
    return DayImport::Outcome::kReplaced;
  }
  std::map<std::string, DayCounts> days;
};

std::string doorLine(const char* door, const char* date, const char* time) {
  return std::string("   Opened door ") + door + " on " + date + " at " + time + "\r\n";
}

struct Importing {
  Importing() {
    config.doorCount = 2;
    config.doorTable[1] = {"LORD.EXE", "Legend", 0, "LORD.EXE"};
    config.doorTable[2] = {"TW2.EXE", "Trade Wars", 0, "TW2.EXE"};
  }
  ImportTally run(std::vector<Log> logs, bool reference) {
    ListedSources sources(std::move(logs));
    Console console(platform);
    InputChannels inputs(platform.fileSystem());
    return importLogs(
        console, inputs, config, state,
        [&]() -> std::unique_ptr<DayLogReader> {
          ++readersMade;
          if (reference) return std::make_unique<ReferenceLineAnalyser>(config, state);
          return makeFastReader(config, state, MemoryPlatform::kProcessors);
        },
        sources, days);
  }
  MemoryPlatform platform;
  StatsConfig config;
  LogState state;
  MemoryDays days;
  int readersMade = 0;
};

// Each log is counted alone, as a run of that one log: the totals and the
// hour a log ends in do not carry into the next, whatever came before; a
// failed log is refused by name and the next one is read by a new reader;
// an undated log is refused unless a date was given with it.
TEST(LogImport, EachLogIsCountedAloneAndDatedByItsLines) {
  for (const bool reference : {true, false}) {
    SCOPED_TRACE(reference ? "reference reader" : "program's reader");
    Importing importing;
    importing.config.doorTable[1].usageCount = 50;  // left from a run before
    const std::string first = "SysOp log for Thursday 03-14-1996\r\n" +
                              doorLine("LORD.EXE", "03-14-1996", "11:50 pm") +
                              doorLine("TW2.EXE", "03-15-1996", "12:10 am") +
                              doorLine("LORD.EXE", "03-14-1996", "11:55 pm");
    // No time before its first door line: it falls in the hour from
    // midnight, not in the hour the last log ended in.
    const std::string second =
        "   Opened door TW2.EXE\r\n" + doorLine("TW2.EXE", "03-13-1996", "3:00 pm");
    const std::string tooLong =
        doorLine("LORD.EXE", "03-12-1996", "1:00 am") + std::string(40000, 'x') + "\r\n";
    const std::string undated = "   Opened door LORD.EXE at 9:00\r\n";
    const ImportTally tally = importing.run(
        {
            {"FIRST.LOG", first, "", std::nullopt},
            {"SECOND.LOG", second, "", std::nullopt},
            {"LONG.LOG", tooLong, "", std::nullopt},
            {"BAD.ZIP:X.LOG", "", "a checksum that does not match", std::nullopt},
            {"UNDATED.LOG", undated, "", std::nullopt},
            {"GIVEN.LOG", undated, "", CalendarDate{1995, 12, 31}},
            {"EARLY.LOG", doorLine("LORD.EXE", "03-14-1996", "11:50 pm"), "", std::nullopt},
        },
        reference);

    EXPECT_EQ(tally.imported, 3);
    EXPECT_EQ(tally.kept, 1);  // EARLY.LOG: fewer lines than FIRST.LOG
    EXPECT_EQ(tally.refused, 3);
    EXPECT_EQ(tally.refusals,
              (std::vector<std::string>{"LONG.LOG (a line longer than 32766 bytes)",
                                        "BAD.ZIP:X.LOG (a checksum that does not match)",
                                        "UNDATED.LOG (no dated line)"}));
    EXPECT_EQ(tallyText(tally), "Days imported: 3, replaced: 0, kept: 1, refused: 3");
    EXPECT_EQ(importing.readersMade, 2);

    const auto& days = importing.days.days;
    ASSERT_EQ(days.size(), 3u);
    const DayCounts& thursday = days.at("1996-03-14");
    EXPECT_EQ(thursday.logName, "FIRST.LOG");
    EXPECT_EQ(thursday.linesRead, 4);
    EXPECT_EQ(thursday.doors[0].launches, 2);
    EXPECT_EQ(thursday.doors[1].launches, 1);
    EXPECT_EQ(thursday.hours[23], 2);
    EXPECT_EQ(thursday.hours[0], 1);
    const DayCounts& wednesday = days.at("1996-03-13");
    EXPECT_EQ(wednesday.doors[0].launches, 0);
    EXPECT_EQ(wednesday.doors[1].launches, 2);
    EXPECT_EQ(wednesday.hours[0], 1);
    EXPECT_EQ(wednesday.hours[15], 1);
    EXPECT_EQ(days.at("1995-12-31").doors[0].launches, 1);
  }
}

}  // namespace
}  // namespace kestramo
