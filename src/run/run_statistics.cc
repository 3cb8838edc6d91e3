#include "run/run_statistics.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bulletins/bulletin_header.h"
#include "bulletins/bulletins.h"
#include "config/configuration.h"
#include "fast/fast_reader.h"
#include "io/board_name.h"
#include "io/console.h"
#include "io/input.h"
#include "io/report_writer.h"
#include "logs/day_counts.h"
#include "logs/day_dates.h"
#include "logs/day_logs.h"
#include "logs/log_state.h"
#include "platform/host_words.h"
#include "run/diagnostic.h"
#include "run/failure_handlers.h"
#include "run/json_counts.h"
#include "text/failure.h"
#include "text/numbers.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

constexpr float kMaxDays = 7;

void showBanner(Console& console) {
  const std::string licence =
      "KESTRAMO: free software for " + std::string(kHostName) + ", under the MIT License";
  const struct {
    int colour;
    std::string_view text;
  } lines[] = {
      {10, "Corvane Door Statistics Generator Version 1.0"},
      {12, licence},
      {14, kHostHasManualPages ? "Help: README.md and KESTRAMO.DOC, or run kestramo --help"
                               : "Help: run kestramo --help"},
      {11, kHostHasManualPages ? "Manual page: man kestramo"
                               : "Manual: KESTRAMO.DOC, beside kestramo.exe"},
  };
  for (const auto& line : lines) {
    console.setColour(line.colour, 0);
    console.printText(line.text);
    console.endLine();
  }
  console.endLine();
}

// Runs one phase; a failure goes to the phase's handler and ends the run.
// Returns false when the run must end.
template <typename Phase, typename Handler>
bool runPhase(Phase&& phase, Handler&& handler) {
  return handleFailures(std::forward<Phase>(phase), [&](const Failure& failure) {
    handler(failure);
    return false;
  });
}

// Where the run stands, so that the diagnostic line can say what failed.
struct Progress {
  enum class Step { kConfiguration, kDayLogs, kTimeBulletin, kDoorBulletin };
  Step step = Step::kConfiguration;
  ConfigurationPlace configuration;
  int opensBefore = 0;  // the writer's opens when the bulletin step began
};

std::string whatFailed(int failure, const Progress& progress, const LogState& state,
                       const InputChannels& inputs, const ReportWriter& writer) {
  using Step = Progress::Step;
  const bool opened = writer.openCount() > progress.opensBefore;
  switch (progress.step) {
    case Step::kConfiguration:
      // The end of the file has no line of its own: the reason says what
      // was still expected.
      if (progress.configuration.fieldLine == 0 || failure == kInputPastEnd) {
        return "reading the configuration";
      }
      return "reading the configuration at line " +
             std::to_string(progress.configuration.fieldLine);
    case Step::kDayLogs:
      if (!inputs.isOpen(kLogChannel)) return "opening the day log";
      // From 2^24 on, lineCount no longer grows and names no line.
      if (!(state.lineCount < kExactCountLimit)) return "reading day log " + state.logFileName;
      // The line number belongs to one log of several, so the log is named
      // with it as well as in the board-name field.
      return "reading day log " + state.logFileName + " at line " +
             std::to_string(static_cast<long>(state.lineCount) -
                            static_cast<long>(state.lineCountAtOpen));
    case Step::kTimeBulletin:
      return opened ? "writing the time usage bulletin" : "creating the time usage bulletin";
    case Step::kDoorBulletin:
      return opened ? "writing the door usage bulletin" : "creating the door usage bulletin";
  }
  return std::string();
}

// A failure the host gave no reason for, in plain words where the step
// tells more than the number alone.
std::string plainReason(int failure, const Progress& progress) {
  const bool configuration = progress.step == Progress::Step::kConfiguration;
  if (failure == kIllegalFunctionCall && configuration) return "a field longer than 32766 bytes";
  if (progress.step == Progress::Step::kDayLogs) {
    if (failure == kIllegalFunctionCall) return "a line longer than 32766 bytes";
    // The search for the doors starts after the keyword; near the end of
    // the longest line that start lies past the last position of a text.
    if (failure == kOverflow) return "a search position beyond the longest line";
  }
  if (failure == kInputPastEnd && configuration) {
    const ConfigurationPlace& place = progress.configuration;
    if (place.doorRecord > 0) {
      return "the file ends inside door record " + std::to_string(place.doorRecord) + " (line " +
             std::to_string(place.recordLine) + ")";
    }
    return "the file ends after " + std::to_string(place.settings) + " of the " +
           std::to_string(kSettingCount) + " settings";
  }
  if (failure == kSubscriptOutOfRange && configuration) return "more than 99 door records";
  return failureMeaning(failure);
}

// The file the step was working on when a failure came without a host path
// of its own (a line too long, a record too many).
std::string openHostPath(const Progress& progress, const InputChannels& inputs,
                         const ReportWriter& writer) {
  using Step = Progress::Step;
  switch (progress.step) {
    case Step::kConfiguration:
      return inputs.hostPath(kConfigurationChannel);
    case Step::kDayLogs:
      return inputs.hostPath(kLogChannel);
    case Step::kTimeBulletin:
    case Step::kDoorBulletin:
      return writer.hostPath(kBulletinChannel);
  }
  return std::string();
}

// A refusal of the host names its file and the host's reason; a failure
// found in the name, before the host was asked, only its reason; any other
// is blamed on the file being read or written.
Diagnostic describeFailure(const Failure& failure, const Progress& progress,
                           const std::string& currentFileName, const LogState& state,
                           const InputChannels& inputs, const ReportWriter& writer) {
  Diagnostic d;
  d.whatFailed = whatFailed(failure.number(), progress, state, inputs, writer);
  d.boardName = currentFileName;
  d.hostPath = failure.hostPath();
  d.reason = failure.reason();
  if (d.reason.empty()) {
    if (d.hostPath.empty()) d.hostPath = openHostPath(progress, inputs, writer);
    d.reason = plainReason(failure.number(), progress);
  }
  d.error = "Critical Error " + std::to_string(failure.number());
  return d;
}

// No day log of the period could be opened: the directory and the logs
// that were looked for. lastMissingLog is the host path of the last of them.
Diagnostic describeNoData(const StatsConfig& config, const LogState& state,
                          const std::string& lastMissingLog) {
  Diagnostic d;
  d.whatFailed = "reading the day logs";
  d.boardName = config.logDirectory;
  const std::size_t slash = lastMissingLog.rfind('/');
  if (slash != std::string::npos) d.hostPath = slash == 0 ? "/" : lastMissingLog.substr(0, slash);
  const std::string last = state.logFileName.substr(config.logDirectory.size());
  d.reason =
      state.dayIndex > 1 ? "none of SYSOP.LOG to " + last + " exists" : last + " does not exist";
  d.error = "Critical Error: No Data Found";
  return d;
}

// A sysop who copied a DOS board's C:\ paths and did not map the drive
// meets "no such file" for a file that exists, only elsewhere: say where
// C: went and what would move it.
void addDriveHint(Diagnostic& d, bool notFound, const DriveMap& drives) {
  const std::string& name = d.boardName;
  if (notFound && drives.empty() && name.size() >= 2 && (name[0] == 'C' || name[0] == 'c') &&
      name[1] == ':') {
    d.reason += " (no drive is mapped: C: is the host's root; see KESTRAMO_DRIVE_C)";
  }
}

}  // namespace

float dayCountFor(std::string_view argumentText) {
  try {
    const double value = ParseNumber(CommandLineText(argumentText));
    float days = kMaxDays;
    if (value > 0) days = ToSingle(static_cast<long double>(value) + 1);
    return days > kMaxDays ? kMaxDays : days;
  } catch (const Failure&) {
    return kMaxDays;
  }
}

namespace {

// The host with its standard output left out, for a quiet run: the console
// takes it for a redirected stream, so the run does the same work and leaves
// the same files, and its failure line still reaches standard error.
class QuietPlatform final : public Platform {
 public:
  explicit QuietPlatform(Platform& host) : host_(host) {}
  FileSystem& fileSystem() override { return host_.fileSystem(); }
  Screen& screen() override { return silent_; }
  CalendarDate today() override { return host_.today(); }
  std::string argumentText() override { return host_.argumentText(); }
  std::uint64_t monotonicMilliseconds() override { return host_.monotonicMilliseconds(); }
  void writeDiagnostic(std::string_view line) override { host_.writeDiagnostic(line); }
  unsigned processors() override { return host_.processors(); }

 private:
  class SilentScreen final : public Screen {
   public:
    bool isTerminal() override { return false; }
    bool isUtf8() override { return false; }
    void write(std::string_view) override {}
  };

  Platform& host_;
  SilentScreen silent_;
};

// Everything one run holds open or has learnt, from the banner to the exit
// status.
struct Run {
  explicit Run(Platform& host)
      : platform(host), console(host), inputs(host.fileSystem()), writer(host.fileSystem()) {}

  void noteFailure(const Failure& failure) {
    diagnostic = describeFailure(failure, progress, currentFileName, state, inputs, writer);
    addDriveHint(*diagnostic,
                 failure.number() == kFileNotFound || failure.number() == kPathNotFound,
                 platform.fileSystem().driveMap());
  }

  Platform& platform;
  Console console;
  InputChannels inputs;
  ReportWriter writer;
  StatsConfig config;
  LogState state;
  BulletinHeader header;
  std::string currentFileName;
  // The date the bulletins state, which the day logs' dates count back from.
  CalendarDate runDate;
  Progress progress;
  std::optional<Diagnostic> diagnostic;
  // A history that could not be recorded has a line of its own, so that a
  // failure of the JSON counts in the same run does not hide it.
  std::optional<Diagnostic> historyDiagnostic;
  // Days recorded under another date than their names imply, or left out
  // for a date a later log holds: the history is right, but the sysop is
  // told, as the nightly run is then timed before the board's rotation or
  // the logs are not the board's own of this week. No failure: the status
  // stays 0, and --quiet, which silences standard output only, keeps it.
  std::string historyNotice;
  // Every day log of the period with what it counted on its own, once the
  // logs are read.
  std::vector<DayCounts> dayCounts;
  // The host path of the last day log found missing, for a run with no data.
  std::string lastMissingLog;
};

bool configure(Run& run, float dayCount) {
  return runPhase(
      [&] {
        readConfiguration(
            run.inputs, run.config, run.currentFileName,
            [&] {
              run.runDate = run.platform.today();
              run.header = prepareBulletinHeader(run.config, dayCount, run.runDate);
            },
            run.progress.configuration);
        showDoorList(run.console, run.inputs, run.config);
        return true;
      },
      [&](const Failure& failure) {
        configFailureHandler(run.console, failure.number(), run.currentFileName);
        run.noteFailure(failure);
      });
}

// One reader for the whole run, so the worker threads start once.
// The dates the lines carry are gathered only for the files that keep the
// days apart: the bulletins need none, and their run pays nothing for them.
std::unique_ptr<DayLogReader> makeReader(Run& run, const RunOptions& options) {
  std::unique_ptr<DayLogReader> reader =
      options.dayLogReader ? options.dayLogReader(run.config, run.state)
                           : makeFastReader(run.config, run.state, run.platform.processors());
  reader->wantDates(options.history != nullptr || !options.jsonFile.empty());
  return reader;
}

// Returns true when both bulletins were written.
bool countAndWriteBulletins(Run& run, float dayCount, const RunOptions& options) {
  return runPhase(
      [&] {
        run.progress.step = Progress::Step::kDayLogs;
        DayCounter counter(run.config, run.state);
        const std::unique_ptr<DayLogReader> reader = makeReader(run, options);
        readDayLogs(
            run.console, run.inputs, run.config, run.state, dayCount, run.currentFileName,
            [&](const Status& missing) {
              run.lastMissingLog = missing.hostPath();
              missingLogMessage(run.console, run.state.logFileName);
            },
            *reader, [&](const DayLogEnd& end) { counter.logDone(end); });
        run.dayCounts = counter.days();
        run.progress.step = Progress::Step::kTimeBulletin;
        run.progress.opensBefore = run.writer.openCount();
        // Two boards may name the same bulletins: the pair on disk must be
        // one run's. A run with no data writes none and waits for nobody.
        std::unique_ptr<OutputLock> pair;
        if (run.state.dataFound == -1) {
          run.currentFileName = run.config.timeBulletinFile;
          pair = run.writer.lockOutputs({run.config.timeBulletinFile, run.config.doorBulletinFile});
        }
        if (!writeTimeBulletin(run.console, run.writer, run.config, run.state, run.header,
                               run.currentFileName)) {
          run.diagnostic = describeNoData(run.config, run.state, run.lastMissingLog);
          addDriveHint(*run.diagnostic, true, run.platform.fileSystem().driveMap());
          return false;
        }
        run.progress.step = Progress::Step::kDoorBulletin;
        run.progress.opensBefore = run.writer.openCount();
        writeDoorBulletin(run.console, run.writer, run.config, run.state, run.header,
                          run.currentFileName);
        return true;
      },
      [&](const Failure& failure) {
        logFailureHandler(run.console, failure.number(), run.currentFileName);
        run.noteFailure(failure);
      });
}

// Returns true when the file was replaced. Only a run that wrote both
// bulletins gets here, so its diagnostic line is still free; the console has
// nothing more to say, and the bulletins stay.
bool writeJsonCounts(Run& run, float dayCount, const std::string& file) {
  constexpr int kJsonChannel = 3;
  Diagnostic d;
  d.whatFailed = "writing the JSON counts";
  d.boardName = file;
  return handleFailures(
      [&] {
        const std::string document = jsonCountsDocument(
            {run.config, run.state, run.header, dayCount, run.runDate, run.dayCounts});
        FileSystem& files = run.platform.fileSystem();
        run.writer.openHostOutput(hostPathFrom(files.workingDirectory(), file), kJsonChannel);
        run.writer.printText(kJsonChannel, document);
        run.writer.closeChannel(kJsonChannel);
        return true;
      },
      [&](const Failure& failure) {
        d.hostPath = failure.hostPath();
        d.reason = failure.reason().empty() ? failureMeaning(failure.number()) : failure.reason();
        run.diagnostic = d;
        return false;
      });
}

// The board is known to its store by its log directory, named in full as
// the board resolves it, so that the same directory reached by another
// spelling is still the same board.
RecordingBoard recordingBoard(Run& run) {
  std::string directory = run.config.logDirectory;
  if (!TextEquals(RightPart(directory, 1), "\\")) directory = Concat(directory, "\\");
  FileSystem& files = run.platform.fileSystem();
  const BoardName log =
      resolveInputName(dayLogName(directory, 0), files.workingDirectory(), files.driveMap());
  return {run.config.headerLine1, log.resolved.substr(0, log.resolved.rfind('\\'))};
}

// "12-25-2026" for the store's "2026-12-25".
std::string boardDateOf(const std::string& isoDate) {
  if (isoDate.size() != 10) return isoDate;
  return isoDate.substr(5, 2) + "-" + isoDate.substr(8, 2) + "-" + isoDate.substr(0, 4);
}

// The console's last line after a good recording, naming the days as the
// store has them, so that KESTRAMO.OUT tells a sysop what the history holds
// of the night.
void showRecordedDates(Console& console, const RecordedDates& recorded) {
  const std::vector<std::string>& dates = recorded.dates;
  std::string line = "History: ";
  if (dates.empty()) {
    line += "no day recorded";
  } else {
    line += std::to_string(dates.size()) + (dates.size() == 1 ? " day" : " days") + " recorded, " +
            boardDateOf(dates.front());
    if (dates.size() > 1) line += " to " + boardDateOf(dates.back());
  }
  console.setColour(11, 0);
  console.printText(line);
  console.endLine();
}

// Returns true when the days were recorded. Only a run that wrote both
// bulletins gets here; its line comes after the JSON counts' if both fail.
bool recordHistory(Run& run, DayRecorder& history) {
  Diagnostic d;
  d.whatFailed = "recording the history";
  d.boardName = history.name();
  std::optional<RecordedDates> recorded;
  handleFailures(
      [&] {
        recorded = history.record(run.dayCounts, run.runDate, recordingBoard(run));
        const std::string notice =
            dayDatesNotice(run.dayCounts, dayDates(run.dayCounts, run.runDate));
        if (!notice.empty()) run.historyNotice = "kestramo: recording the history: " + notice;
      },
      [&](const Failure& failure) {
        d.hostPath = history.hostPath();
        d.reason = failure.reason().empty() ? failureMeaning(failure.number()) : failure.reason();
      });
  if (recorded) {
    showRecordedDates(run.console, *recorded);
    return true;
  }
  run.historyDiagnostic = d;
  return false;
}

// The end of every run: whatever is still open is closed, and a bulletin
// left unfinished by a failure is dropped so its target stays intact.
void endRun(Run& run) {
  run.inputs.closeAll();
  run.writer.discardAll();
  run.console.finish();
  // Written once the terminal is sane again, so it stands where the
  // shell's prompt would.
  if (run.diagnostic) run.platform.writeDiagnostic(diagnosticLine(*run.diagnostic));
  if (run.historyDiagnostic) {
    run.platform.writeDiagnostic(diagnosticLine(*run.historyDiagnostic));
  }
  if (!run.historyNotice.empty()) run.platform.writeDiagnostic(run.historyNotice);
}

// The import's store is opened and its transaction begun before the first
// log is read, so that a store that cannot be written is told before hours
// of reading; a refusal of the store at any point keeps nothing of the
// import. Refused logs are named on standard error as well, for a quiet
// import.
bool importDays(Run& run, const RunOptions& options) {
  DayImport& store = *options.importStore;
  Diagnostic d;
  d.whatFailed = "importing into the history";
  d.boardName = store.name();
  try {
    ImportTally tally;
    store.importDays(run.runDate, recordingBoard(run), [&](DayImport::Days& days) {
      tally = importLogs(
          run.console, run.inputs, run.config, run.state, [&] { return makeReader(run, options); },
          *options.importSources, days);
    });
    if (tally.refused == 0) return true;
    d.whatFailed = "importing the day logs";
    d.boardName = std::to_string(tally.refused) + " refused";
    d.reason.clear();
    for (const std::string& refusal : tally.refusals) {
      d.reason += (d.reason.empty() ? "" : ", ") + refusal;
    }
    if (tally.refused > static_cast<std::int64_t>(tally.refusals.size())) d.reason += ", ...";
    run.historyDiagnostic = d;
    return false;
  } catch (const Failure& failure) {
    d.hostPath = store.hostPath();
    d.reason = failure.reason().empty() ? failureMeaning(failure.number()) : failure.reason();
  } catch (const std::bad_alloc&) {
    d.reason = failureMeaning(kOutOfStringSpace);
  } catch (const std::length_error&) {
    d.reason = failureMeaning(kOutOfStringSpace);
  }
  run.console.setColour(12, 0);
  run.console.printText("Import not recorded: " + d.reason);
  run.console.endLine();
  run.historyDiagnostic = d;
  return false;
}

int runOn(Platform& platform, const RunOptions& options) {
  Run run(platform);
  run.console.clearScreen();
  showBanner(run.console);
  if (options.importStore != nullptr) {
    const bool imported = configure(run, 0) && importDays(run, options);
    endRun(run);
    return imported ? 0 : 1;
  }
  const float dayCount = dayCountFor(platform.argumentText());
  const bool bulletinsWritten =
      configure(run, dayCount) && countAndWriteBulletins(run, dayCount, options);
  const bool countsWritten = !bulletinsWritten || options.jsonFile.empty() ||
                             writeJsonCounts(run, dayCount, options.jsonFile);
  // The history is kept whatever became of the JSON counts: the two are
  // separate files for separate readers.
  const bool recorded =
      !bulletinsWritten || options.history == nullptr || recordHistory(run, *options.history);
  endRun(run);
  // A scheduler must be able to tell a run that replaced both bulletins
  // from one that ended in a Critical Error and replaced none, and a night
  // whose counts for scripts or history were not written from one whose were.
  return bulletinsWritten && countsWritten && recorded ? 0 : 1;
}

}  // namespace

int runStatistics(Platform& platform, const RunOptions& options) {
  if (!options.quiet) return runOn(platform, options);
  QuietPlatform quiet(platform);
  return runOn(quiet, options);
}

}  // namespace kestramo
