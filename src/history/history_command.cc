#include "history/history_command.h"

#include <functional>
#include <optional>

#include "bulletins/bulletin_header.h"
#include "bulletins/bulletins.h"
#include "config/configuration.h"
#include "history/history_bulletins.h"
#include "history/history_page.h"
#include "history/history_store.h"
#include "history/history_tables.h"
#include "history/stored_values.h"
#include "io/board_name.h"
#include "io/input.h"
#include "io/report_writer.h"
#include "platform/host_words.h"
#include "run/command_line.h"
#include "run/diagnostic.h"
#include "text/failure.h"
#include "text/shown_text.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

constexpr const char* kProgram = "kestramo-history";

// A table asked for, and where it goes: standard output when file is empty.
struct TableOutput {
  bool asked = false;
  std::string file;
};

struct Request {
  enum class Answer { kNone, kHelp, kVersion };
  Answer answer = Answer::kNone;
  std::string database;
  std::string doorBulletin;
  std::string timeBulletin;
  std::optional<long> days;
  TableOutput csv;
  TableOutput json;
  TableOutput html;
};

// The command line read, or why it is not understood (without the hint).
struct ReportsLine {
  Request request;
  std::string problem;
};

std::optional<long> dayCountOf(const std::string& text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  long days = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    days = days * 10 + (c - '0');
  }
  if (days < 1 || days > kMaxHistoryDays) return std::nullopt;
  return days;
}

void askTable(TableOutput& table, const std::string& file) {
  table.asked = true;
  table.file = file;
}

// In the order --help lists them.
constexpr Option<ReportsLine> kOptions[] = {
    {"--door-bulletin", "", "OUT", "write the door usage bulletin to OUT",
     [](ReportsLine& line, const std::string& value) { line.request.doorBulletin = value; }},
    {"--time-bulletin", "", "OUT", "write the time usage bulletin to OUT",
     [](ReportsLine& line, const std::string& value) { line.request.timeBulletin = value; }},
    {"--days", "", "N", "the last N days, up to the newest recorded day",
     [](ReportsLine& line, const std::string& value) {
       line.request.days = dayCountOf(value);
       if (!line.request.days) {
         line.problem = "--days takes a whole number of days from 1 to " +
                        std::to_string(kMaxHistoryDays) + ", not '" + value + "'";
       }
     }},
    {"--csv", "", "[OUT]", "the days' door and hour counts as CSV",
     [](ReportsLine& line, const std::string& value) { askTable(line.request.csv, value); }},
    {"--json", "", "[OUT]", "the same as one JSON document",
     [](ReportsLine& line, const std::string& value) { askTable(line.request.json, value); }},
    {"--html", "", "[OUT]",
     "one web page: the last 90 days, every door's trend, the busy hours of each weekday, the "
     "idle doors",
     [](ReportsLine& line, const std::string& value) { askTable(line.request.html, value); }},
    {"--help", "-h", "", "show this help and exit",
     [](ReportsLine& line, const std::string&) { line.request.answer = Request::Answer::kHelp; }},
    {"--version", "", "", "show the version and exit",
     [](ReportsLine& line, const std::string&) {
       if (line.request.answer == Request::Answer::kNone) {
         line.request.answer = Request::Answer::kVersion;
       }
     }},
};

constexpr std::size_t kHelpIndent = 29;

ReportsLine readCommandLine(std::span<const std::string> arguments) {
  ReportsLine line;
  Request& request = line.request;
  const std::vector<std::string> files = readArguments(arguments, kOptions, line);
  if (!line.problem.empty() || request.answer != Request::Answer::kNone) return line;
  const bool bulletins = !request.doorBulletin.empty() || !request.timeBulletin.empty();
  const bool tables = request.csv.asked || request.json.asked;
  const int toScreen = (request.csv.asked && request.csv.file.empty()) +
                       (request.json.asked && request.json.file.empty()) +
                       (request.html.asked && request.html.file.empty());
  if (files.size() != 1) {
    line.problem =
        files.empty() ? "no history database named" : "more than one history database named";
  } else if (!bulletins && !tables && !request.html.asked) {
    line.problem =
        "nothing to write: give --door-bulletin, --time-bulletin, --csv, --json or --html";
  } else if (toScreen > 1) {
    line.problem = "--csv, --json and --html share standard output: give all but one a file";
  } else if (bulletins && !request.days) {
    line.problem = "a bulletin needs its period: --days N";
  } else if (request.days && !bulletins && !tables) {
    line.problem = "--days does not apply to --html, whose periods are fixed";
  }
  if (!files.empty()) request.database = files.front();
  return line;
}

// Where a table or the page named on the command line is written.
HostPath outputPath(FileSystem& files, const std::string& name) {
  return hostPathFrom(files.workingDirectory(), name);
}

// Where a bulletin named on the command line is written: by the board's
// rules, as KESTRAMO.DAT names the nightly ones, whose host finds a name in
// any case of its letters; so each component is compared upper-cased.
// Empty for a name the board refuses, whose open tells why.
HostPath bulletinPath(FileSystem& files, const std::string& name) {
  try {
    HostPath path = resolveOutputName(name, files.workingDirectory(), files.driveMap()).hostPath;
    for (std::string& component : path) component = UpperCase(component);
    return path;
  } catch (const Failure&) {
    return {};
  }
}

// An output named as the database would replace the history with a report.
std::string outputOverDatabase(const Request& request, FileSystem& files) {
  const HostPath database = hostPathFrom(files.workingDirectory(), request.database);
  HostPath upperDatabase = database;
  for (std::string& component : upperDatabase) component = UpperCase(component);
  const struct {
    const char* option;
    const std::string* name;
    bool bulletin;
  } outputs[] = {
      {"--door-bulletin", &request.doorBulletin, true},
      {"--time-bulletin", &request.timeBulletin, true},
      {"--csv", &request.csv.file, false},
      {"--json", &request.json.file, false},
      {"--html", &request.html.file, false},
  };
  for (const auto& [option, name, bulletin] : outputs) {
    if (name->empty()) continue;
    if (bulletin ? bulletinPath(files, *name) == upperDatabase
                 : outputPath(files, *name) == database) {
      return "option '" + std::string(option) + "' names the history database itself";
    }
  }
  return {};
}

// A screen that is a report file: what the tables hand on goes to the
// writer's channel. The first failure is kept to be told once the table is
// done (a table keeps writing until then), and what comes after it is
// dropped with the file.
class ChannelScreen final : public Screen {
 public:
  ChannelScreen(ReportWriter& writer, int channel) : writer_(writer), channel_(channel) {}
  bool isTerminal() override { return false; }
  bool isUtf8() override { return false; }
  void write(std::string_view bytes) override {
    if (failure_) return;
    try {
      writer_.printText(channel_, bytes);
    } catch (const Failure& failure) {
      failure_ = failure;
    }
  }
  // Throws the first failure, if any.
  void check() const {
    if (failure_) throw *failure_;
  }

 private:
  ReportWriter& writer_;
  int channel_;
  std::optional<Failure> failure_;
};

// The reason of a board failure, as the nightly run's diagnostic line says it.
std::string reasonOf(const Failure& failure) {
  std::string reason = failure.reason();
  if (reason.empty()) reason = failureMeaning(failure.number());
  return reason + " (Critical Error " + std::to_string(failure.number()) + ")";
}

class Reports {
 public:
  Reports(const Request& request, Platform& platform) : request_(request), platform_(platform) {}

  // Returns the exit status after telling any problem.
  int run() {
    return handleFailures([&] { return report(); },
                          [&](const Failure& failure) {
                            // Memory that ran out is told in the nightly run's words; the
                            // failures of the bulletins' own files were told where they
                            // happened; what else comes here is the database's.
                            if (failure.number() == kOutOfStringSpace && failure.reason().empty()) {
                              return tell(reasonOf(failure));
                            }
                            return tell(request_.database + ": " + failure.reason());
                          });
  }

 private:
  int report() {
    {
      HistoryStore db(request_.database, HistoryStore::Access::kRead,
                      HistoryStore::kReadWaitMilliseconds);
      checkStoredValues(db);
      const std::string newest = db.newestDay();
      if (newest.empty()) return tell(request_.database + ": no day is recorded yet");
      if (!request_.doorBulletin.empty() || !request_.timeBulletin.empty()) {
        if (!writeBulletins(db, newest)) return 1;
      }
      HistoryPeriod whole{db.oldestDay(), newest};
      if (request_.days) whole.first = db.periodStart(newest, *request_.days);
      const bool written = writeTable(request_.csv, "writing the CSV table",
                                      [&](OutputBuffer& out) { writeCsvTable(db, whole, out); }) &&
                           writeTable(request_.json, "writing the JSON table",
                                      [&](OutputBuffer& out) { writeJsonTable(db, whole, out); }) &&
                           writeTable(request_.html, "writing the page",
                                      [&](OutputBuffer& out) { out << historyPage(db, newest); });
      return written ? 0 : 1;
    }
  }

  int tell(const std::string& line) {
    platform_.writeDiagnostic(shownSafely(std::string(kProgram) + ": " + line));
    return 1;
  }

  // A report file's failure, as the nightly run's diagnostic line tells a
  // bulletin's.
  bool tellOutput(const std::string& step, const std::string& name, const Failure& failure,
                  std::string hostPath) {
    if (!failure.hostPath().empty()) hostPath = failure.hostPath();
    std::string where = name;
    if (!hostPath.empty() && hostPath != name) where += " (" + hostPath + ")";
    tell(step + ": " + where + ": " + reasonOf(failure));
    return false;
  }

  // A table to standard output, or to its file as a bulletin is written:
  // built aside and put in place whole once complete, so that a failure of
  // the database or of the file leaves the file as it was. The database's
  // failures go to the caller.
  bool writeTable(const TableOutput& table, const std::string& step,
                  const std::function<void(OutputBuffer&)>& fill) {
    if (!table.asked) return true;
    if (table.file.empty()) {
      OutputBuffer out(platform_.screen());
      fill(out);
      return true;
    }
    FileSystem& files = platform_.fileSystem();
    ReportWriter writer(files);
    try {
      writer.openHostOutput(outputPath(files, table.file), kBulletinChannel);
    } catch (const Failure& failure) {
      return tellOutput(step, table.file, failure, {});
    }
    const std::string hostPath = writer.hostPath(kBulletinChannel);
    ChannelScreen screen(writer, kBulletinChannel);
    {
      // The file's own failures wait in the screen; what fill throws is
      // the database's, and the writer drops the file on the way out.
      OutputBuffer out(screen);
      fill(out);
      out.flush();
    }
    try {
      screen.check();
      writer.closeChannel(kBulletinChannel);
      return true;
    } catch (const Failure& failure) {
      return tellOutput(step, table.file, failure, hostPath);
    }
  }

  bool writeBulletins(const HistoryStore& db, const std::string& newest) {
    FileSystem& files = platform_.fileSystem();
    StatsConfig config;
    std::string step = "reading the configuration";
    std::string name = kConfigurationFile;
    // Outside the attempt, so that a failure of their own making (a line too
    // long) can still be told with the file they had open.
    InputChannels inputs(files);
    ReportWriter writer(files);
    const auto boardFailure = [&](const Failure& failure) {
      std::string hostPath = failure.hostPath();
      if (hostPath.empty()) hostPath = inputs.hostPath(kConfigurationChannel);
      if (hostPath.empty()) hostPath = writer.hostPath(kBulletinChannel);
      std::string where = name;
      if (!hostPath.empty() && hostPath != name) where += " (" + hostPath + ")";
      tell(step + ": " + where + ": " + reasonOf(failure));
      return false;
    };
    try {
      readConfiguration(inputs, config, name, [] {});
      inputs.closeAll();
    } catch (const Failure& failure) {
      return boardFailure(failure);
    }
    // The database's failures go to the caller, told as the database's.
    const HistoryPeriod period{db.periodStart(newest, *request_.days), newest};
    const LogState state = historyCounts(db, period, config);
    const BulletinHeader header =
        prepareBulletinHeader(config, static_cast<float>(*request_.days), calendarDateOf(newest));
    try {
      // The time bulletin first, as the nightly run writes them.
      if (!request_.timeBulletin.empty()) {
        step = "writing the time usage bulletin";
        name = request_.timeBulletin;
        writer.openForOutput(name, kBulletinChannel);
        writeTimeBulletinLines(writer, config, state, header);
      }
      if (!request_.doorBulletin.empty()) {
        step = "writing the door usage bulletin";
        name = request_.doorBulletin;
        writer.openForOutput(name, kBulletinChannel);
        writeDoorBulletinLines(writer, config, state, header);
      }
      return true;
    } catch (const Failure& failure) {
      return boardFailure(failure);
    }
  }

  const Request& request_;
  Platform& platform_;
};

}  // namespace

std::string historyUsageText() {
  return std::string(
             "Usage: kestramo-history FILE --door-bulletin OUT --days N\n"
             "       kestramo-history FILE --time-bulletin OUT --days N\n"
             "       kestramo-history FILE --csv [OUT] | --json [OUT] [--days N]\n"
             "       kestramo-history FILE --html [OUT]\n"
             "       kestramo-history --help | --version\n"
             "\n"
             "Reports from the history database FILE that kestramo --history keeps: the\n"
             "door and time usage bulletins over a longer period, laid out as the nightly\n"
             "ones, the recorded days as a table, and a statistics page. FILE is only\n"
             "read, never created or changed.\n"
             "\n") +
         optionHelp(kOptions, kHelpIndent) +
         "\n"
         "The bulletins take their titles, colours and doors from KESTRAMO.DAT in the\n"
         "current directory. Each output named is written as the nightly bulletins\n"
         "are: whole, or not at all, so a failure leaves the file as it was. A table\n"
         "or the page without OUT goes to standard output; one of them may.\n"
         "An option's value follows it (--days 30) or an equals sign (--days=30).\n"
         "\n"
         "The exit status is 0 when everything was written, 1 when the database, the\n"
         "configuration or an output failed (one line on standard error says why), and\n"
         "2 when the command line is not understood (an unknown option, an option\n"
         "without its value or one given twice), which touches no file.\n" +
         std::string(
             kHostHasManualPages
                 ? "See kestramo-history(1), and docs/HISTORY.md for the database's tables.\n"
                 : "See KESTRAMO.DOC, beside kestramo-history.exe.\n");
}

int runHistoryReports(std::span<const std::string> arguments, Platform& platform) {
  ReportsLine line = readCommandLine(arguments);
  if (line.problem.empty() && line.request.answer == Request::Answer::kNone) {
    line.problem = outputOverDatabase(line.request, platform.fileSystem());
  }
  if (!line.problem.empty()) {
    platform.writeDiagnostic(shownSafely(std::string(kProgram) + ": " + line.problem + " (try '" +
                                         kProgram + " --help')"));
    return kUsageStatus;
  }
  if (line.request.answer != Request::Answer::kNone) {
    platform.screen().write(line.request.answer == Request::Answer::kHelp
                                ? historyUsageText()
                                : std::string(kProgram) + " " + KESTRAMO_VERSION + "\n");
    return platform.screen().writeFailed() ? 1 : 0;
  }
  int status = Reports(line.request, platform).run();
  if (status == 0 && platform.screen().writeFailed()) {
    platform.writeDiagnostic(std::string(kProgram) + ": standard output: write failed");
    status = 1;
  }
  return status;
}

}  // namespace kestramo
