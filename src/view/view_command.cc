#include "view/view_command.h"

#include <optional>
#include <string>
#include <vector>

#include "text/shown_text.h"
#include "view/bulletin_ansi.h"
#include "view/bulletin_html.h"
#include "view/bulletin_view.h"

namespace kestramo {

namespace {

constexpr const char* kProgram = "kestramo-view";

enum class Output { kTerminal, kPlain, kAnsi, kHtml };

// File names come from a shell's pattern as often as not, and a hostile
// one in a shared directory must not reach the terminal as a command.
void complain(ViewHost& host, const std::string& message) {
  host.complain(std::string(kProgram) + ": " + shownSafely(message) + "\n");
}

// The file's bytes, or false after naming it on standard error.
bool readBulletin(const std::string& name, ViewHost& host, std::string& bytes) {
  std::string reason;
  if (host.readWholeFile(name, bytes, reason)) return true;
  complain(host, name + ": " + reason);
  return false;
}

}  // namespace

std::string viewUsageText() {
  return "Usage: kestramo-view [--plain] FILE...\n"
         "       kestramo-view --ansi FILE... > FILE.ANSI\n"
         "       kestramo-view --html FILE... > PAGE.html\n"
         "       kestramo-view --help | --version\n"
         "\n"
         "Shows bulletins as the board's callers see them: code page 437 text whose\n"
         "pipe colour codes |0 to |15 set the foreground and |16 to |23 the background\n"
         "(colours 0 to 7). Characters are drawn as UTF-8 when the locale is UTF-8,\n"
         "else as ASCII look-alikes. Colours are sent even when the output is not a\n"
         "terminal, unless NO_COLOR is set to a value that is not empty.\n"
         "\n"
         "      --plain      leave the colours out (for a pager or a text file)\n"
         "      --ansi       write the bulletins as one ANSI file in code page 437\n"
         "      --html       write the bulletins as one web page\n"
         "  -h, --help       show this help and exit\n"
         "      --version    show the version and exit\n"
         "\n"
         "The exit status is 0, or 1 when an option is wrong or a file cannot be shown.\n";
}

namespace {

// What the command line asks for: the files and the form to show them in,
// or, when status is set, the end of a run that reads no file.
struct ViewRequest {
  Output output = Output::kTerminal;
  std::vector<std::string> files;
  std::optional<int> status;
};

ViewRequest readArguments(std::span<const std::string> arguments, ViewHost& host) {
  ViewRequest request;
  const auto end = [&request](int status) {
    request.status = status;
    return request;
  };
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    Output chosen = Output::kTerminal;
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      request.files.push_back(argument);
      continue;
    } else if (argument == "--") {
      optionsEnded = true;
      continue;
    } else if (argument == "--help" || argument == "-h") {
      host.screen().write(viewUsageText());
      return end(0);
    } else if (argument == "--version") {
      host.screen().write(std::string(kProgram) + " " + KESTRAMO_VERSION + "\n");
      return end(0);
    } else if (argument == "--plain") {
      chosen = Output::kPlain;
    } else if (argument == "--ansi") {
      chosen = Output::kAnsi;
    } else if (argument == "--html") {
      chosen = Output::kHtml;
    } else {
      complain(host, "unknown option '" + argument + "'; see kestramo-view --help");
      return end(1);
    }
    if (request.output != Output::kTerminal && request.output != chosen) {
      complain(host, "--plain, --ansi and --html exclude each other; see kestramo-view --help");
      return end(1);
    }
    request.output = chosen;
  }
  if (request.files.empty()) {
    complain(host, "no bulletin named; see kestramo-view --help");
    return end(1);
  }
  return request;
}

int showBulletins(const ViewRequest& request, ViewHost& host) {
  Screen& screen = host.screen();
  int status = 0;
  // NO_COLOR keeps colour sequences off the screen; the exports are files
  // whose colours are their content.
  const ViewOptions options{
      .utf8 = screen.isUtf8(),
      .colour = request.output == Output::kTerminal && screen.terminalTraits().colour};
  // The exports make one file or page of all the bulletins, written once
  // they are all read; the terminal shows each as soon as it is read.
  const bool exported = request.output == Output::kAnsi || request.output == Output::kHtml;
  std::vector<std::string> bulletins;
  for (const std::string& name : request.files) {
    std::string bytes;
    if (!readBulletin(name, host, bytes)) {
      status = 1;
    } else if (exported) {
      bulletins.push_back(std::move(bytes));
    } else {
      screen.write(renderBulletin(bytes, options));
    }
  }
  if (!bulletins.empty()) {
    screen.write(request.output == Output::kAnsi ? ansiFile(bulletins) : htmlPage(bulletins));
  }
  return status;
}

int viewBulletins(std::span<const std::string> arguments, ViewHost& host) {
  const ViewRequest request = readArguments(arguments, host);
  return request.status ? *request.status : showBulletins(request, host);
}

}  // namespace

int runBulletinView(std::span<const std::string> arguments, ViewHost& host) {
  int status = viewBulletins(arguments, host);
  if (host.outputFailed()) {
    complain(host, "standard output: write failed");
    status = 1;
  }
  return status;
}

}  // namespace kestramo
