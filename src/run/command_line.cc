/*
 * Turns the arguments after the program name into a CommandLine and builds the help and version
 * texts. One table serves both: parseCommandLine passes options to readOption, which finds the
 * row, gets the value from optionValue and runs the row's apply, while usageText prints the same
 * rows through optionHelp. Reading stops at the first problem. Checks of one option against
 * another wait for the end of the loop, as options may come in any order.
 */
#include "run/command_line.h"

#include <bitset>
#include <iterator>
#include <string_view>

#include "platform/host_words.h"

namespace kestramo {

namespace {

// In the order --help lists them.
constexpr Option<CommandLine> kOptions[] = {
    {"--help", "-h", "", "show this help and exit",
     [](CommandLine& line, const std::string&) { line.request = CommandLine::Request::kHelp; }},
    {"--version", "", "", "show the version and exit",
     [](CommandLine& line, const std::string&) {
       // --help wins over --version in either order: after --help the request is no longer kRun
       // and stays, while a later --help overwrites kVersion.
       if (line.request == CommandLine::Request::kRun)
         line.request = CommandLine::Request::kVersion;
     }},
    {"--quiet", "-q", "",
     "write nothing on standard output; a failure still gives its one line on standard error",
     [](CommandLine& line, const std::string&) { line.quiet = true; }},
    {"--json", "", "FILE", "also write the run's counts as JSON to FILE",
     [](CommandLine& line, const std::string& value) { line.jsonFile = value; }},
#if KESTRAMO_HISTORY
    {"--history", "", "FILE", "record each day log read in the history database FILE (SQLite)",
     [](CommandLine& line, const std::string& value) { line.historyFile = value; }},
#if KESTRAMO_IMPORT
    {"--import", "", "",
     "with --history, add the day logs, directories of them and archives (gzip, ZIP) named by "
     "the other arguments to the history instead of writing the bulletins; PATH=MM-DD-YYYY "
     "gives the date of a log without a dated line",
     [](CommandLine& line, const std::string&) { line.import = true; }},
#else
    {"--import", "", "", "not in this build, which has no archive library: refused",
     [](CommandLine& line, const std::string&) {
       line.complaint =
           "kestramo: option '--import' is not in this build, which has no archive library (try "
           "'kestramo --help')";
     }},
#endif
    {"--board-moved", "", "",
     "with --history: the board has moved to its log directory of now, and its store goes "
     "with it",
     [](CommandLine& line, const std::string&) { line.boardMoved = true; }},
#else
    // A build without SQLite (the Windows one) still knows the option, so
    // that a nightly line written for another build fails plainly.
    {"--history", "", "FILE", "not in this build, which has no SQLite: refused",
     [](CommandLine& line, const std::string&) {
       line.complaint =
           "kestramo: option '--history' is not in this build, which has no SQLite (try "
           "'kestramo --help')";
     }},
#endif
};

// The options' column of --help, and the width the text beside it wraps at.
constexpr std::size_t kHelpIndent = 24;
constexpr std::size_t kHelpWidth = 80;

std::string complaint(std::string_view text) {
  return "kestramo: " + std::string(text) + " (try 'kestramo --help')";
}

}  // namespace

// A lone "-" is too short to be an option and goes to the day count. "-quiet" is one by its
// letter, and readOption then finds no row for it.
bool isOption(std::string_view argument) {
  if (argument.starts_with("--")) return true;
  return argument.size() >= 2 && argument[0] == '-' &&
         ((argument[1] >= 'A' && argument[1] <= 'Z') || (argument[1] >= 'a' && argument[1] <= 'z'));
}

std::string_view optionName(std::string_view argument) {
  // A short form is kept whole, so "-q=1" matches no row, while "--json=a=b" is cut at its first
  // "=" to "--json".
  return argument.starts_with("--") ? argument.substr(0, argument.find('=')) : argument;
}

std::string optionValue(std::span<const std::string> arguments, std::size_t& i,
                        std::string_view name, std::string_view valueName, std::string& problem) {
  const std::string& argument = arguments[i];
  const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
  const std::string option = "option '" + std::string(name) + "'";
  if (valueName.empty()) {
    if (equals != std::string::npos) problem = option + " takes no value";
    return {};
  }
  // What looks like an option is not taken as a value: "--json -x" lacks one, and a file of that
  // name has to be given as "--json=-x".
  const bool nextIsValue =
      i + 1 < arguments.size() && !arguments[i + 1].empty() && !isOption(arguments[i + 1]);
  if (equals != std::string::npos) {
    // An "=" with nothing after it falls through to the problem below, even for a bracketed value;
    // the next argument is not tried.
    if (equals + 1 < argument.size()) return argument.substr(equals + 1);
  } else if (nextIsValue) {
    // Moves the caller's own index, so its loop goes on after the value instead of reading it as a
    // separate argument.
    return arguments[++i];
  } else if (valueName.starts_with('[') &&
             (i + 1 == arguments.size() || isOption(arguments[i + 1]))) {
    // Left out: the option's other meaning (standard output, say).
    return {};
  }
  // Every value is a file's name (FILE, OUT) but a count's (N).
  const bool number = valueName == "N" || valueName == "[N]";
  problem = option + (number ? " needs a number" : " needs a file name");
  return {};
}

std::string optionHelpRow(std::string_view letter, std::string_view name,
                          std::string_view valueName, std::string_view help, std::size_t indent) {
  std::string text = letter.empty() ? "      " : "  " + std::string(letter) + ", ";
  text += name;
  if (!valueName.empty()) text += " " + std::string(valueName);
  // "      --history FILE" is 20 wide and gets 4 blanks at an indent of 24; a left part that
  // reaches the column still gets one.
  text.append(text.size() < indent ? indent - text.size() : 1, ' ');
  // The help words wrap under one another.
  std::size_t lineLength = indent;
  std::string_view words = help;
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    const std::string_view word = words.substr(0, blank);
    // Wraps only when the line already has a word, so an overlong word overflows instead of
    // leaving an empty line. The 1 is the joining blank: at 70, nine letters still fit (80) and
    // ten wrap.
    if (lineLength > indent && lineLength + 1 + word.size() > kHelpWidth) {
      text += "\n" + std::string(indent, ' ');
      lineLength = indent;
    } else if (lineLength > indent) {
      text += ' ';
      ++lineLength;
    }
    text += word;
    lineLength += word.size();
    // Without the test, npos + 1 would wrap to 0 and the last word would be read again without
    // end.
    words = blank == std::string_view::npos ? std::string_view() : words.substr(blank + 1);
  }
  return text + '\n';
}

CommandLine parseCommandLine(std::span<const std::string> arguments) {
  CommandLine line;
  // One bit for each row, not for each spelling, so "-q --quiet" is refused as given twice.
  std::bitset<std::size(kOptions)> given;
  bool first = true;
  for (std::size_t i = 0; i < arguments.size() && line.complaint.empty(); ++i) {
    const std::string& argument = arguments[i];
    if (!isOption(argument)) {
      // The board sees one command tail: the arguments joined by single blanks.
      if (!first) line.dayText += ' ';
      line.dayText += argument;
      first = false;
      // Collected even without --import, which may still follow; cleared below if it does not.
      line.importPaths.push_back(argument);
      continue;
    }
    const std::string problem = readOption(arguments, i, kOptions, given, line);
    // Without the test an empty problem would become a complaint too, and overwrite one that the
    // option's apply has set.
    if (!problem.empty()) line.complaint = complaint(problem);
  }
  // The one information request a DOS user types, and only on its own, as
  // "/? 3" has always been a day count.
  if (line.dayText == "/?") line.request = CommandLine::Request::kHelp;
  // A request for help or the version skips this check, and an earlier complaint is kept.
  if (line.complaint.empty() && line.boardMoved && line.historyFile.empty() &&
      line.request == CommandLine::Request::kRun) {
    line.complaint = complaint("option '--board-moved' goes with '--history FILE'");
  }
  if (!line.import) {
    line.importPaths.clear();
  } else if (line.complaint.empty() && line.request == CommandLine::Request::kRun) {
    // The days of an import go to the history only; the other outputs
    // belong to a night's run.
    if (line.historyFile.empty()) {
      line.complaint = complaint("option '--import' needs '--history FILE'");
    } else if (!line.jsonFile.empty()) {
      line.complaint = complaint("option '--import' does not go with '--json'");
    } else if (line.importPaths.empty()) {
      line.complaint = complaint("option '--import' needs a day log, directory or archive");
    } else {
      // The loop joined the same arguments into dayText: for "a.log b.zip" the two names stay in
      // importPaths and the day count is emptied.
      line.dayText.clear();
    }
  }
  return line;
}

std::string usageText() {
  std::string text =
      "Usage: kestramo [OPTION]... [DAYS]\n"
      "       kestramo --history FILE --import PATH...\n"
      "\n"
      "Counts the door launches in the board's day logs (SYSOP.LOG, SYSOP1.LOG, ...)\n"
      "and writes the time usage and door usage bulletins named in KESTRAMO.DAT,\n"
      "which is read from the current directory.\n"
      "\n"
      "DAYS is the number of earlier days to include besides today (0 to 6); no\n"
      "number, 0, a negative number or anything above 6 reads all seven day logs.\n"
      "\n";
  text += optionHelp(kOptions, kHelpIndent);
  // "/?" is recognised from dayText and has no row in kOptions, so its line is set by hand: the
  // text starts at column kHelpIndent and has to move with that constant.
  text +=
      "  /?                    the same as --help\n"
      "\n"
      "The exit status is 0 when both bulletins were written, and the JSON counts\n"
      "and the history asked for; 1 when a problem reported on the screen ended the\n"
      "run, or when the bulletins were written but the JSON counts or the history\n"
      "were not (one line on standard error then says what failed, on which file\n"
      "and why); and 2 for a command line that is not understood (an unknown\n"
      "option, an option without its value or one given twice), which touches no\n"
      "file. An import ends with 0 when every log was imported or kept and with 1\n"
      "when a log was refused (the others are imported) or the history could not\n"
      "be written (then nothing is).\n";
  text += kHostHasManualPages
              ? "See KESTRAMO.DOC and kestramo(1) for the configuration file.\n"
              : "See KESTRAMO.DOC, beside kestramo.exe, for the configuration file.\n";
  return text;
}

std::string versionText() { return std::string("kestramo ") + KESTRAMO_VERSION + "\n"; }

}  // namespace kestramo
