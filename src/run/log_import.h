// Old day logs added to the history at once (--import): each log is counted
// on its own, by the rules and the reader of the nightly run, as a run of
// that one log would count it, dated by its own lines, and offered to the
// store, which keeps of each date the log with the most lines. Where the
// logs come from (files, directories, archives) is the sources' business,
// how they are kept the store's.
#ifndef KESTRAMO_RUN_LOG_IMPORT_H_
#define KESTRAMO_RUN_LOG_IMPORT_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/stats_config.h"
#include "io/console.h"
#include "io/input.h"
#include "logs/day_counts.h"
#include "logs/day_log_reader.h"
#include "logs/log_state.h"
#include "platform/platform.h"
#include "run/day_recorder.h"
#include "text/text_ops.h"

namespace kestramo {

// One day log found for the import.
struct ImportedLog {
  // Where it was found, for the console and the refusals: the path as the
  // command line gave it, with the member's name after a colon for an
  // archive; every byte outside printable ASCII shown as '?'.
  std::string shownName;
  // The log's own file name (the last part of a member's name), stored
  // with the day.
  std::string logName;
  // The date the command line gave with it (PATH=MM-DD-YYYY), for a log
  // without a dated line.
  std::optional<CalendarDate> givenDate;
  // Open for reading; empty when the log cannot be read, and refusal says why.
  std::unique_ptr<InputFile> file;
  std::string refusal;
};

class ImportSources {
 public:
  virtual ~ImportSources() = default;
  // The next log, false once there is none. The file of the last one must
  // be closed (or dropped) before the next call: an archive is read as one
  // stream.
  virtual bool next(ImportedLog& log) = 0;
};

// The store's side. Every call may throw a Failure with its reason; the
// import then ends, and nothing of it is kept.
class DayImport {
 public:
  enum class Outcome {
    kImported,  // a date not stored before
    kReplaced,  // the stored day had no more lines than this log
    kKept,      // the stored day has more lines, or exactly these counts
  };
  class Days {
   public:
    virtual ~Days() = default;
    virtual Outcome offer(const DayCounts& day, const CalendarDate& date) = 0;
  };
  virtual ~DayImport() = default;
  // The store as the command line named it, and the file on this host.
  virtual std::string name() const = 0;
  virtual std::string hostPath() const = 0;
  // Opens the store and runs work in one transaction: what work offers is
  // kept when it returns, and nothing when it or the store fails. Called
  // once; the store is refused before work starts when it cannot be
  // written or belongs to another board than board.
  virtual void importDays(const CalendarDate& importDate, const RecordingBoard& board,
                          const std::function<void(Days&)>& work) = 0;
};

struct ImportTally {
  std::int64_t imported = 0;
  std::int64_t replaced = 0;
  std::int64_t kept = 0;
  std::int64_t refused = 0;
  // The first refused logs with their reasons, for the line on standard error.
  std::vector<std::string> refusals;
};

using MakeDayLogReader = std::function<std::unique_ptr<DayLogReader>()>;

// Reads every log of sources into store, with a line on the console for
// each, and ends with the line of the tally. The counting state (the door
// totals in config and state) is set to zero before each log. A failure of
// a log (a read refused, a corrupt member, a line too long, no dated line)
// refuses that log and goes on; a failure of the store leaves through the
// exception. makeReader is called again after a log that failed, so that
// no reader is used after a failure.
ImportTally importLogs(Console& console, InputChannels& inputs, StatsConfig& config,
                       LogState& state, const MakeDayLogReader& makeReader, ImportSources& sources,
                       DayImport::Days& store);

// The tally's line, as the console ends with it.
std::string tallyText(const ImportTally& tally);

}  // namespace kestramo

#endif  // KESTRAMO_RUN_LOG_IMPORT_H_
