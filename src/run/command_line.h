// What the command line asks for. An argument that begins with "--", or with
// "-" and a letter, is an option; every other argument belongs to the day
// count, so that "-3", "2.5" or "2 DAYS" read as they always have. The
// options are one table in command_line.cc: adding one is a row there and a
// member here. kestramo-history reads its own table by the same rules
// (readOption below), so the two programs take and refuse options alike.
#ifndef KESTRAMO_RUN_COMMAND_LINE_H_
#define KESTRAMO_RUN_COMMAND_LINE_H_

#include <bitset>
#include <cstddef>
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

// One row of a program's option table.
template <typename Line>
struct Option {
  std::string_view name;    // the long form, with its "--"
  std::string_view letter;  // the short form ("-q"), or empty
  // The value's name in --help; empty: the option takes no value; in
  // brackets ("[FILE]"): the value may be left out, and apply gets "".
  std::string_view valueName;
  std::string_view help;
  void (*apply)(Line& line, const std::string& value);
};

// The value of the option at arguments[i], whose long form is name: after
// "=" in the same argument, or the next argument when that is neither empty
// nor an option (i then moves on to it). Sets problem, in the words both
// programs use, when a value is missing or one is given to an option that
// takes none.
std::string optionValue(std::span<const std::string> arguments, std::size_t& i,
                        std::string_view name, std::string_view valueName, std::string& problem);

// The argument as far as its "=", which is the name of an option.
std::string_view optionName(std::string_view argument);

// Reads the option at arguments[i] (an isOption argument) and its value and
// applies it to line: the one grammar of both programs. An option may be
// given once, in either form, so an option that names many things takes
// them as the arguments that are not options. Returns the problem without
// the program's name, or empty.
template <typename Line, std::size_t N>
std::string readOption(std::span<const std::string> arguments, std::size_t& i,
                       const Option<Line> (&table)[N], std::bitset<N>& given, Line& line) {
  const std::string& argument = arguments[i];
  const std::string_view name = optionName(argument);
  std::size_t row = 0;
  while (row < N && name != table[row].name &&
         (table[row].letter.empty() || name != table[row].letter)) {
    ++row;
  }
  if (row == N) return "unknown option '" + argument + "'";
  const Option<Line>& option = table[row];
  if (given[row]) return "option '" + std::string(option.name) + "' given twice";
  given[row] = true;
  std::string problem;
  const std::string value = optionValue(arguments, i, option.name, option.valueName, problem);
  if (problem.empty()) option.apply(line, value);
  return problem;
}

// Reads every argument into line: each option by readOption, and the
// others, in their order, into the result. Stops at the first problem, which
// line.problem holds (an option's apply may set it too).
template <typename Line, std::size_t N>
std::vector<std::string> readArguments(std::span<const std::string> arguments,
                                       const Option<Line> (&table)[N], Line& line) {
  std::bitset<N> given;
  std::vector<std::string> others;
  for (std::size_t i = 0; i < arguments.size() && line.problem.empty(); ++i) {
    if (!isOption(arguments[i])) {
      others.push_back(arguments[i]);
      continue;
    }
    const std::string problem = readOption(arguments, i, table, given, line);
    if (!problem.empty()) line.problem = problem;
  }
  return others;
}

// One --help row: the option's column, and its help beside it from column
// indent, wrapped within 80 columns.
std::string optionHelpRow(std::string_view letter, std::string_view name,
                          std::string_view valueName, std::string_view help, std::size_t indent);

// The --help rows of a table, in its order.
template <typename Line, std::size_t N>
std::string optionHelp(const Option<Line> (&table)[N], std::size_t indent) {
  std::string text;
  for (const Option<Line>& option : table) {
    text += optionHelpRow(option.letter, option.name, option.valueName, option.help, indent);
  }
  return text;
}

// The arguments after the program name.
CommandLine parseCommandLine(std::span<const std::string> arguments);

std::string usageText();
std::string versionText();

}  // namespace kestramo

#endif  // KESTRAMO_RUN_COMMAND_LINE_H_
