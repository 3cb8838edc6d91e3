// What the command line asks for. An argument that begins with "--", or with
// "-" and a letter, is an option; every other argument belongs to the day
// count, so that "-3", "2.5" or "2 DAYS" read as they always have. The
// options are one table in command_line.cc: adding one is a row there and a
// member here.
#ifndef KESTRAMO_RUN_COMMAND_LINE_H_
#define KESTRAMO_RUN_COMMAND_LINE_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestramo {

struct CommandLine {
  enum class Request { kRun, kHelp, kVersion };
  Request request = Request::kRun;
  bool quiet = false;       // nothing on standard output
  std::string jsonFile;     // empty: no JSON counts
  std::string historyFile;  // empty: no history database
  // The history's board has moved to the log directory it has now.
  bool boardMoved = false;
  // --import: the arguments that are not options name day logs, directories
  // of them and archives to add to the history, in their order, and there
  // is no day count.
  bool import = false;
  std::vector<std::string> importPaths;
  // The arguments that are not options, joined by single blanks: the
  // board's command tail, which holds the day count.
  std::string dayText;
  // One line for standard error (without its end) when the command line
  // cannot be run; nothing is started then.
  std::string complaint;
};

// The exit status of a command line that cannot be run.
constexpr int kUsageStatus = 2;

// True for "--" or "-" and a letter at its start.
bool isOption(std::string_view argument);

// The arguments after the program name.
CommandLine parseCommandLine(std::span<const std::string> arguments);

std::string usageText();
std::string versionText();

}  // namespace kestramo

#endif  // KESTRAMO_RUN_COMMAND_LINE_H_
