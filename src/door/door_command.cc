/*
 * Turns one command line into one caller's session and an exit status. The option table fills a
 * DoorLine, and runDoorProgram settles usage problems, --help and --version from it before a
 * DoorProgram exists. DoorProgram::call then goes through drop file, connection, configuration and
 * store in that order, since each step uses what earlier ones produced or must be able to stop
 * before the next begins. A step that fails writes its own diagnostic through tell and the call
 * ends with status 1. Only when all four succeed do the session and its loop run, on figures
 * already in memory.
 */
#include "door/door_command.h"

#include <optional>

#include "config/configuration.h"
#include "door/door_loop.h"
#include "door/door_session.h"
#include "door/drop_file.h"
#include "history/history_store.h"
#include "history/stored_values.h"
#include "io/input.h"
#include "platform/host_words.h"
#include "run/command_line.h"
#include "run/diagnostic.h"
#include "text/failure.h"
#include "text/shown_text.h"

namespace kestramo {

namespace {

// Begins each diagnostic line and the --version answer; the tests compare both word for word.
constexpr const char* kProgram = "kestramo-door";

// A drop file is a few hundred bytes; anything far larger is not one, and
// is not read into memory.
constexpr std::size_t kLargestDropFile = 64 * 1024;

// When answer is not kNone the other fields may be unset, because readCommandLine returns before
// checking them.
struct Request {
  enum class Answer { kNone, kHelp, kVersion };
  Answer answer = Answer::kNone;
  std::string database;
  std::string dropFile;
  int idleSeconds = kDefaultIdleSeconds;
};

struct DoorLine {
  Request request;
  // Empty while the line is understood; any text here ends the program with the usage status.
  std::string problem;
};

// Gives nothing for text that is not a plain decimal number in range. Signs, spaces and exponents
// fail the digit check, so "1e3" is refused although it would mean 1000, while "0010" is accepted
// as 10.
std::optional<int> idleSecondsOf(const std::string& text) {
  // Four digits hold the largest allowed value, 3600, and cap the sum below at 9999, so the int
  // cannot overflow however long the argument is.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int seconds = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // For "120" seconds goes 1, 12, 120.
    seconds = seconds * 10 + (c - '0');
  }
  if (seconds < kShortestIdleSeconds || seconds > kLongestIdleSeconds) return std::nullopt;
  return seconds;
}

// In the order --help lists them.
constexpr Option<DoorLine> kOptions[] = {
    {"--history", "", "FILE", "the history database kestramo --history keeps (required)",
     [](DoorLine& line, const std::string& value) { line.request.database = value; }},
    {"--idle", "", "SECONDS",
     "end the call after this long without a key, from 10 to 3600 (default 300)",
     [](DoorLine& line, const std::string& value) {
       const std::optional<int> seconds = idleSecondsOf(value);
       if (seconds) {
         line.request.idleSeconds = *seconds;
       } else {
         // The limits come from the constants here, but the option's help text above spells out
         // 10, 3600 and 300, so a change to the constants needs that text changed too.
         line.problem = "--idle takes a whole number of seconds from " +
                        std::to_string(kShortestIdleSeconds) + " to " +
                        std::to_string(kLongestIdleSeconds) + ", not '" + value + "'";
       }
     }},
    {"--help", "-h", "", "show this help and exit",
     [](DoorLine& line, const std::string&) { line.request.answer = Request::Answer::kHelp; }},
    {"--version", "", "", "show the version and exit",
     [](DoorLine& line, const std::string&) {
       // --help sets its answer unconditionally and --version only when none is set, so help wins
       // in either order.
       if (line.request.answer == Request::Answer::kNone) {
         line.request.answer = Request::Answer::kVersion;
       }
     }},
};

constexpr std::size_t kHelpIndent = 24;

// The options write into line as they are read, and what readArguments returns are the arguments
// that belong to no option.
DoorLine readCommandLine(std::span<const std::string> arguments) {
  DoorLine line;
  const std::vector<std::string> files = readArguments(arguments, kOptions, line);
  // Returning here lets --help and --version work without a drop file or database, and keeps an
  // option's problem from being replaced by a complaint about a missing file.
  if (!line.problem.empty() || line.request.answer != Request::Answer::kNone) return line;
  // The drop file is checked first, so an empty command line is told about that and not about
  // --history.
  if (files.size() != 1) {
    line.problem = files.empty() ? "no drop file named" : "more than one drop file named";
  } else if (line.request.database.empty()) {
    line.problem = "the history database is needed: --history FILE";
  }
  if (!files.empty()) line.request.dropFile = files.front();
  return line;
}

// The reason of a board failure, as the nightly run's diagnostic line says it.
std::string reasonOf(const Failure& failure) {
  // A failure without words of its own gets the meaning of its number, as in "No such file or
  // directory (Critical Error 53)".
  std::string reason = failure.reason();
  if (reason.empty()) reason = failureMeaning(failure.number());
  return reason + " (Critical Error " + std::to_string(failure.number()) + ")";
}

std::string placeOf(const std::string& name, const std::string& hostPath) {
  return hostPath.empty() || hostPath == name ? name : name + " (" + hostPath + ")";
}

// A store another program kept locked past the wait, as the store refuses
// it: what the caller is told is being updated.
bool storeBeingWritten(const Failure& failure) {
  // The number alone does not decide it; the reason's opening words must match as well. They have
  // to stay the same as the store's wording, or a busy store is treated as a plain failure and the
  // caller sees no updating screen.
  return failure.number() == kPermissionDenied &&
         failure.reason().starts_with("another program kept the database locked");
}

class DoorProgram {
 public:
  DoorProgram(const Request& request, Platform& platform, const CallerConnector& connect)
      : request_(request), platform_(platform), connect_(connect) {}

  int run() {
    // Takes a Failure that no step below handled, such as the one readStore throws on, and makes
    // it a diagnostic and status 1.
    return handleFailures([&] { return call(); },
                          [&](const Failure& failure) { return tell(reasonOf(failure)); });
  }

 private:
  // The locals own everything the call uses, so each early return also releases the connection if
  // one was made.
  int call() {
    CallerDrop drop;
    if (!readDrop(drop)) return 1;
    CallerLine line;
    DoorCall call;
    call.secondsLeft = drop.secondsLeft;
    call.idleSeconds = request_.idleSeconds;
    if (drop.link == CallerDrop::Link::kLocal) {
      line.kind = CallerLine::Kind::kConsole;
    } else if (drop.link == CallerDrop::Link::kTelnet && drop.handle >= 0) {
      // A telnet caller whose handle is negative falls through to the standard streams, and
      // call.telnet then stays unset: it is set only together with a socket.
      line.kind = CallerLine::Kind::kSocket;
      line.handle = drop.handle;
      call.telnet = true;
    } else {
      line.kind = CallerLine::Kind::kStandardStreams;
    }
    // Only a line of its own has a speed to keep to: a board's telnet
    // listener and the local console take bytes as fast as they come.
    if (drop.link == CallerDrop::Link::kSerial) call.baud = drop.baud;
    std::unique_ptr<CallerConnection> connection;
    const Status connected = connect_(line, connection);
    if (!connected.ok()) {
      // Only DOOR32.SYS names a socket, on its second line.
      return tell(line.kind == CallerLine::Kind::kSocket
                      ? dropName_ + ": line 2: " + connected.reason()
                      : connected.reason());
    }
    // Read before the store because the updating screen needs the configuration too, even when no
    // figures can be had.
    StatsConfig config;
    if (!readBoard(config)) return 1;
    const DoorTerminal terminal{drop.ansi, drop.rows};
    std::shared_ptr<const DoorFigures> figures;
    bool busy = false;
    const int status = readStore(config, figures, busy);
    // Tested before status, since a busy store also gives status 1 and would otherwise end the
    // call without the screen.
    if (busy) {
      showUpdatingScreen(DoorSession::updating(config, terminal), *connection, call);
      return status;
    }
    if (status != 0) return status;
    DoorSession session(figures, config, terminal);
    SessionScreens screens(session);
    runDoorLoop(screens, *connection, call);
    // However the loop ended, the call took place, so the status is 0.
    return 0;
  }

  // False means the diagnostic has already been written; the caller of this method only has to
  // stop.
  bool readDrop(CallerDrop& drop) {
    FileSystem& files = platform_.fileSystem();
    const std::string& name = request_.dropFile;
    const HostPath path = hostPathFrom(files.workingDirectory(), name);
    std::unique_ptr<InputFile> file;
    // An empty path becomes a failed Status without touching the file system, so it is reported by
    // the same branch as a file that would not open.
    Status opened =
        path.empty() ? Status(kBadFileName, "", "not a file's name") : files.openInput(path, file);
    std::string bytes;
    char buffer[4096];
    // opened carries the status of the last read as well as of the opening; a count of 0 is the
    // end of the file.
    while (opened.ok()) {
      std::size_t count = 0;
      opened = file->read(buffer, sizeof buffer, count);
      if (!opened.ok() || count == 0) break;
      // Checked before appending, so bytes never exceeds the limit. A file of exactly 65536 bytes
      // is accepted.
      if (bytes.size() + count > kLargestDropFile) {
        tell("reading the drop file: " + placeOf(name, file->hostPath()) + ": larger than " +
             std::to_string(kLargestDropFile) + " bytes, which no drop file is");
        return false;
      }
      bytes.append(buffer, count);
    }
    if (!opened.ok()) {
      // Copied out before opened is moved into the Failure below. When the status names no path,
      // the open file's own is used.
      std::string hostPath = opened.hostPath();
      if (hostPath.empty() && file) hostPath = file->hostPath();
      tell("reading the drop file: " + placeOf(name, hostPath) + ": " +
           reasonOf(Failure(std::move(opened))));
      return false;
    }
    (void)file->close();
    // path cannot be empty here, as that case returned above. Kept as a member because call names
    // the file again when a socket is refused.
    dropName_ = path.back();
    std::string problem;
    if (!readDropFile(dropName_, bytes, drop, problem)) {
      // The problem already names the drop file, so no place is put before it.
      tell(problem);
      return false;
    }
    return true;
  }

  // KESTRAMO.DAT, read as kestramo-history reads it for its bulletins.
  bool readBoard(StatsConfig& config) {
    std::string name = kConfigurationFile;
    // Declared outside the try so that the handler can still ask it for the configuration's host
    // path.
    InputChannels inputs(platform_.fileSystem());
    try {
      readConfiguration(inputs, config, name, [] {});
      inputs.closeAll();
      return true;
    } catch (const Failure& failure) {
      std::string hostPath = failure.hostPath();
      if (hostPath.empty()) hostPath = inputs.hostPath(kConfigurationChannel);
      tell("reading the configuration: " + placeOf(name, hostPath) + ": " + reasonOf(failure));
      return false;
    }
  }

  // Everything the screens show, read in one transaction; the store is
  // closed before the caller sees the first screen.
  int readStore(StatsConfig& config, std::shared_ptr<const DoorFigures>& figures, bool& busy) {
    // The store lives inside this block, so it is closed on every way out, including before the
    // handler runs. figures is set only when 0 is returned.
    try {
      HistoryStore store(request_.database, HistoryStore::Access::kRead,
                         kDoorStoreWaitMilliseconds);
      checkStoredValues(store);
      // A store with no day has nothing to show and is refused like a failed one.
      if (store.newestDay().empty()) return tell(request_.database + ": no day is recorded yet");
      figures = readDoorFigures(store, config);
      return 0;
    } catch (const Failure& failure) {
      // Without a reason the line below would end after its colon; run() catches this one and
      // reasonOf supplies the words.
      if (failure.number() == kOutOfStringSpace && failure.reason().empty()) throw;
      // A busy store is still written to standard error; busy only adds the screen for the caller.
      busy = storeBeingWritten(failure);
      return tell(request_.database + ": " + failure.reason());
    }
  }

  // Returns 1 so that a failing step can return the result directly. The whole line goes through
  // shownSafely because it may hold file names and reasons taken from outside.
  int tell(const std::string& line) {
    platform_.writeDiagnostic(shownSafely(std::string(kProgram) + ": " + line));
    return 1;
  }

  const Request& request_;
  Platform& platform_;
  const CallerConnector& connect_;
  std::string dropName_;  // the drop file's own name, which names its layout
};

}  // namespace

// The option list is built from the table that parses the options, so a new entry there appears
// here by itself.
std::string doorUsageText() {
  return std::string(
             "Usage: kestramo-door --history FILE [--idle SECONDS] DROPFILE\n"
             "       kestramo-door --help | --version\n"
             "\n"
             "A door for the board's callers: the door and time usage over the last 7, 30\n"
             "and 365 days, the door list and each door's own page, from the history\n"
             "database FILE that kestramo --history keeps. The board starts it for one\n"
             "caller in its own directory with the drop file it wrote for the call\n"
             "(DOOR32.SYS, DOOR.SYS or DORINFOn.DEF), which says how the caller is\n"
             "connected, what the terminal shows and how long the caller may stay.\n"
             "\n") +
         optionHelp(kOptions, kHelpIndent) +
         "\n"
         "The titles, colours and doors come from KESTRAMO.DAT in the current\n"
         "directory. FILE is read once as the call starts and closed before the first\n"
         "screen; nothing is ever written, to FILE or anywhere else.\n"
         "An option's value follows it (--idle 120) or an equals sign (--idle=120).\n"
         "\n"
         "The exit status is 0 when the caller left, idled out, ran out of time or\n"
         "hung up, 1 when the drop file, the connection, the configuration or the\n"
         "database failed (one line on standard error says why; the caller is sent\n"
         "nothing, but is told when the database is being updated), and 2 when the\n"
         "command line is not understood.\n" +
         std::string(kHostHasManualPages ? "See kestramo-door(1).\n"
                                         : "See KESTRAMO.DOC, beside kestramo-door.exe.\n");
}

int runDoorProgram(std::span<const std::string> arguments, Platform& platform,
                   const CallerConnector& connect) {
  const DoorLine line = readCommandLine(arguments);
  // A problem outranks an answer: --help beside a bad --idle value is still a usage error.
  if (!line.problem.empty()) {
    platform.writeDiagnostic(shownSafely(std::string(kProgram) + ": " + line.problem + " (try '" +
                                         kProgram + " --help')"));
    return kUsageStatus;
  }
  if (line.request.answer != Request::Answer::kNone) {
    platform.screen().write(line.request.answer == Request::Answer::kHelp
                                ? doorUsageText()
                                : std::string(kProgram) + " " + KESTRAMO_VERSION + "\n");
    // Output that could not be written gives status 1, so a script does not take missing text for
    // success.
    return platform.screen().writeFailed() ? 1 : 0;
  }
  // The DoorProgram holds references to line.request, platform and connect, all of which outlive
  // this expression.
  return DoorProgram(line.request, platform, connect).run();
}

}  // namespace kestramo
