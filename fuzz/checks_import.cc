// The import's sources and counting on hostile bytes: one file, taken for a
// log or an archive as its first bytes say, through the whole import into a
// store in memory.
#include <memory>
#include <string>
#include <vector>

#include "checks.h"
#include "checks_support.h"
#include "import/log_sources.h"
#include "logs/reference_analysis.h"
#include "platform/memory/memory_platform.h"
#include "run/log_import.h"

namespace kestramo::fuzz {

namespace {

// Counts what the sources give, so the tally can be held to it.
class CountedSources final : public ImportSources {
 public:
  // Keeps a reference, so the wrapped sources must outlive this object.
  explicit CountedSources(ImportSources& sources) : sources_(sources) {}
  bool next(ImportedLog& log) override {
    const bool more = sources_.next(log);
    // Whatever next() yields is recorded, refusals included, because the tally is held to both.
    // The bar is printable and so cannot upset the later check of the names.
    if (more) names.push_back(log.shownName + "|" + log.logName);
    return more;
  }
  std::vector<std::string> names;

 private:
  ImportSources& sources_;
};

class OfferedDays final : public DayImport::Days {
 public:
  // Accepts every day, so no stored day stands in the way. A bad date cannot be reported through
  // the outcome, so it is left in problem for checkImport to read after the run.
  DayImport::Outcome offer(const DayCounts& day, const CalendarDate& date) override {
    names.push_back(day.logName);
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) {
      problem = "a date outside the calendar: " + DateText(date);
    }
    return DayImport::Outcome::kImported;
  }
  std::vector<std::string> names;
  std::string problem;
};

bool printable(std::string_view text) {
  for (const char c : text) {
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

}  // namespace

std::string checkImport(std::string_view input) {
  MemoryPlatform platform;
  platform.files.setWorkingDirectory("/B");
  platform.files.addFile("/B/IN", std::string(input));
  // Taken once the input is in place, so the list already holds /B/IN, which the import opens by
  // its relative name.
  const std::vector<std::string> before = platform.files.paths();
  StatsConfig config;
  config.doorCount = 2;
  // Doors are numbered from 1; entry 0 stays unused.
  config.doorTable[1] = {"LORD.EXE", "Legend", 0, "LORD.EXE"};
  config.doorTable[2] = {"TW2.EXE", "Trade Wars", 0, "TW2.EXE"};
  LogState state;
  OfferedDays days;
  ImportTally tally;
  std::vector<std::string> given;
  {
    LogSources files(platform.fileSystem(), {"IN"});
    CountedSources sources(files);
    Console console(platform);
    InputChannels inputs(platform.fileSystem());
    try {
      tally = importLogs(
          console, inputs, config, state,
          [&] { return std::make_unique<ReferenceLineAnalyser>(config, state); }, sources, days);
    } catch (const std::exception& e) {
      // Unlike in the field and line checks, no failure is an acceptable end here: bad input has
      // to come back as a refusal.
      return std::string("the import threw: ") + e.what();
    }
    // Copied out because the sources go away at the end of this block, before the names are
    // checked.
    given = sources.names;
  }
  if (!days.problem.empty()) return days.problem;
  // Three logs and one refusal, for example, must give 3 + 0 + 0 + 1 = 4; a log dropped or counted
  // twice breaks the sum.
  if (tally.imported + tally.replaced + tally.kept + tally.refused !=
      static_cast<std::int64_t>(given.size())) {
    return "the tally does not add up to the " + std::to_string(given.size()) + " logs given";
  }
  if (given.empty()) return "no log and no refusal for a file";
  for (const std::string& name : given) {
    if (!printable(name)) return "a name shown as it came: " + visible(name);
  }
  for (const std::string& refusal : tally.refusals) {
    if (!printable(refusal)) return "a refusal shown as it came: " + visible(refusal);
  }
  // A temporary file left behind or an input removed would change the list.
  if (platform.files.paths() != before) return "the import wrote a file";
  return std::string();
}

}  // namespace kestramo::fuzz
