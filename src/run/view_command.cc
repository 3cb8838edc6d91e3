/*
 * Turns the viewer's arguments into options and a list of files, then writes each file's rendering
 * to the screen. The arguments are gone through before a file is opened, so a wrong option stops
 * the run with no bulletin shown, and --plain also holds for files named ahead of it. Complaints
 * go to standard error with the program's name in front and make the exit status 1.
 */
#include "run/view_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bulletins/bulletin_view.h"

namespace kestramo {

namespace {

constexpr const char* kProgram = "kestramo-view";

void complain(const std::string& message) {
  const std::string line = std::string(kProgram) + ": " + message + "\n";
  std::fputs(line.c_str(), stderr);
}

// The whole file, or false with the host's reason.
bool readWholeFile(const std::string& name, std::string& bytes, std::string& reason) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  // A directory opens on some hosts and refuses only the read.
  const bool failed = std::ferror(file) != 0;
  // The reason is taken before fclose, which may set errno itself.
  if (failed) reason = std::strerror(errno);
  std::fclose(file);
  return !failed;
}

}  // namespace

std::string viewUsageText() {
  return "Usage: kestramo-view [--plain] FILE...\n"
         "       kestramo-view --help | --version\n"
         "\n"
         "Shows bulletins as the board's callers see them: code page 437 text whose\n"
         "pipe colour codes |0 to |15 set the foreground and |16 to |23 the background\n"
         "(colours 0 to 7). Characters are drawn as UTF-8 when the locale is UTF-8,\n"
         "else as ASCII look-alikes. Colours are sent even when the output is not a\n"
         "terminal.\n"
         "\n"
         "      --plain      leave the colours out (for a pager or a text file)\n"
         "  -h, --help       show this help and exit\n"
         "      --version    show the version and exit\n"
         "\n"
         "The exit status is 0, or 1 when an option is wrong or a file cannot be shown.\n";
}

int runBulletinView(std::span<const std::string> arguments, Screen& screen) {
  ViewOptions options{.utf8 = screen.isUtf8(), .colour = true};
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    // A lone "-" is too short to be an option and counts as a file name. After "--" so does
    // everything else: "-- --plain" shows a file called --plain.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      files.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      // Help ends the run at once, so the order matters: "--help --bad" gives 0, while "--bad
      // --help" has already failed with 1.
      screen.write(viewUsageText());
      return 0;
    } else if (argument == "--version") {
      screen.write(std::string(kProgram) + " " + KESTRAMO_VERSION + "\n");
      return 0;
    } else if (argument == "--plain") {
      options.colour = false;
    } else {
      complain("unknown option '" + argument + "'; see kestramo-view --help");
      return 1;
    }
  }
  if (files.empty()) {
    complain("no bulletin named; see kestramo-view --help");
    return 1;
  }
  int status = 0;
  for (const std::string& name : files) {
    std::string bytes;
    std::string reason;
    if (!readWholeFile(name, bytes, reason)) {
      complain(name + ": " + reason);
      // The status is never set back to 0, so one unreadable file decides the result even when
      // later files are shown.
      status = 1;
      continue;
    }
    screen.write(renderBulletin(bytes, options));
  }
  return status;
}

}  // namespace kestramo
