#include "history/history_command.h"

#include <new>
#include <optional>

#include "bulletins/bulletin_header.h"
#include "bulletins/bulletins.h"
#include "config/configuration.h"
#include "history/history_bulletins.h"
#include "history/history_database.h"
#include "history/history_page.h"
#include "history/history_tables.h"
#include "io/input.h"
#include "io/report_writer.h"
#include "platform/host_words.h"
#include "run/command_line.h"
#include "run/diagnostic.h"
#include "text/failure.h"
#include "text/shown_text.h"

namespace kestramo {

namespace {

constexpr const char* kProgram = "kestramo-history";

enum class Table { kNone, kCsv, kJson, kHtml };

struct Request {
  std::string database;
  std::string doorBulletin;
  std::string timeBulletin;
  std::optional<long> days;
  Table table = Table::kNone;
};

// A command line that is not understood: its reason, or empty when it was
// an information request already answered.
struct ReportsLine {
  Request request;
  std::string problem;
  bool answered = false;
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

std::string tryHelp() { return std::string(" (try '") + kProgram + " --help')"; }

ReportsLine readCommandLine(std::span<const std::string> arguments, Screen& screen) {
  ReportsLine line;
  Request& request = line.request;
  std::vector<std::string> files;
  const auto problem = [&](std::string text) {
    if (line.problem.empty()) line.problem = std::move(text) + tryHelp();
  };
  for (std::size_t i = 0; i < arguments.size() && line.problem.empty(); ++i) {
    const std::string& argument = arguments[i];
    if (!isOption(argument)) {
      files.push_back(argument);
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      screen.write(historyUsageText());
      line.answered = true;
      return line;
    }
    if (argument == "--version") {
      screen.write(std::string(kProgram) + " " + KESTRAMO_VERSION + "\n");
      line.answered = true;
      return line;
    }
    Table table = Table::kNone;
    if (argument == "--csv") {
      table = Table::kCsv;
    } else if (argument == "--json") {
      table = Table::kJson;
    } else if (argument == "--html") {
      table = Table::kHtml;
    } else if (argument == "--door-bulletin" || argument == "--time-bulletin" ||
               argument == "--days") {
      if (i + 1 == arguments.size()) {
        problem("option '" + argument + "' needs a value");
        break;
      }
      const std::string& value = arguments[++i];
      if (argument == "--days") {
        request.days = dayCountOf(value);
        if (!request.days) {
          problem("--days takes a whole number of days from 1 to " +
                  std::to_string(kMaxHistoryDays) + ", not '" + value + "'");
        }
      } else if (value.empty()) {
        problem("option '" + argument + "' needs a file name");
      } else {
        (argument == "--door-bulletin" ? request.doorBulletin : request.timeBulletin) = value;
      }
      continue;
    } else {
      problem("unknown option '" + argument + "'");
      break;
    }
    if (request.table != Table::kNone && request.table != table) {
      problem("--csv, --json and --html each fill standard output; give one");
    }
    request.table = table;
  }
  if (!line.problem.empty()) return line;
  const bool bulletins = !request.doorBulletin.empty() || !request.timeBulletin.empty();
  if (files.size() != 1) {
    problem(files.empty() ? "no history database named" : "more than one history database named");
  } else if (!bulletins && request.table == Table::kNone) {
    problem("nothing to write: give --door-bulletin, --time-bulletin, --csv, --json or --html");
  } else if (bulletins && !request.days) {
    problem("a bulletin needs its period: --days N");
  } else if (request.days && !bulletins && request.table == Table::kHtml) {
    problem("--days does not apply to --html, whose periods are fixed");
  }
  if (!files.empty()) request.database = files.front();
  return line;
}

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
    try {
      HistoryDatabase db(request_.database);
      const std::string newest = db.newestDay();
      if (newest.empty()) return tell(request_.database + ": no day is recorded yet");
      if (!request_.doorBulletin.empty() || !request_.timeBulletin.empty()) {
        if (!writeBulletins(db, newest)) return 1;
      }
      HistoryPeriod whole{db.oldestDay(), newest};
      if (request_.days) whole.first = db.periodStart(newest, *request_.days);
      OutputBuffer out(platform_.screen());
      switch (request_.table) {
        case Table::kCsv:
          writeCsvTable(db, whole, out);
          break;
        case Table::kJson:
          writeJsonTable(db, whole, out);
          break;
        case Table::kHtml:
          out << historyPage(db, newest);
          break;
        case Table::kNone:
          break;
      }
      return 0;
    } catch (const Failure& failure) {
      // The failures of the bulletins' own files were told where they
      // happened; what comes here is the database's.
      return tell(request_.database + ": " + failure.reason());
    } catch (const std::bad_alloc&) {
      return tell("out of memory");
    }
  }

 private:
  int tell(const std::string& line) {
    platform_.writeDiagnostic(shownSafely(std::string(kProgram) + ": " + line));
    return 1;
  }

  bool writeBulletins(const HistoryDatabase& db, const std::string& newest) {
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
  return "Usage: kestramo-history FILE --door-bulletin OUT --days N\n"
         "       kestramo-history FILE --time-bulletin OUT --days N\n"
         "       kestramo-history FILE --csv | --json [--days N]\n"
         "       kestramo-history FILE --html > PAGE.html\n"
         "       kestramo-history --help | --version\n"
         "\n"
         "Reports from the history database FILE that kestramo --history keeps: the\n"
         "door and time usage bulletins over a longer period, laid out as the nightly\n"
         "ones, the recorded days as a table, and a statistics page. FILE is only\n"
         "read, never created or changed.\n"
         "\n"
         "      --door-bulletin OUT  write the door usage bulletin to OUT\n"
         "      --time-bulletin OUT  write the time usage bulletin to OUT\n"
         "      --days N             the last N days, up to the newest recorded day\n"
         "      --csv                the days' door and hour counts as CSV\n"
         "      --json               the same as one JSON document\n"
         "      --html               one web page: the last 90 days, every door's trend,\n"
         "                           the busy hours of each weekday, the idle doors\n"
         "  -h, --help               show this help and exit\n"
         "      --version            show the version and exit\n"
         "\n"
         "The bulletins take their titles, colours and doors from KESTRAMO.DAT in the\n"
         "current directory. The tables and the page go to standard output.\n"
         "\n"
         "The exit status is 0 when everything was written, 1 when the database, the\n"
         "configuration or an output failed (one line on standard error says why), and\n"
         "2 when the command line is not understood.\n" +
         std::string(kHostHasManualPages ? "See kestramo-history(1) and KESTRAMO.DOC.\n"
                                         : "See KESTRAMO.DOC, beside kestramo-history.exe.\n");
}

int runHistoryReports(std::span<const std::string> arguments, Platform& platform,
                      const std::function<bool()>& outputFailed) {
  const ReportsLine line = readCommandLine(arguments, platform.screen());
  if (line.answered) return outputFailed() ? 1 : 0;
  if (!line.problem.empty()) {
    platform.writeDiagnostic(shownSafely(std::string(kProgram) + ": " + line.problem));
    return kUsageStatus;
  }
  int status = Reports(line.request, platform).run();
  if (status == 0 && outputFailed()) {
    platform.writeDiagnostic(std::string(kProgram) + ": standard output: write failed");
    status = 1;
  }
  return status;
}

}  // namespace kestramo
