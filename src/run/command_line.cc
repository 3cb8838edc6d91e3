#include "run/command_line.h"

#include <cstdio>

namespace kestramo {

std::string usageText() {
  return "Usage: kestramo [DAYS]\n"
         "       kestramo --help | --version\n"
         "\n"
         "Counts the door launches in the board's day logs (SYSOP.LOG, SYSOP1.LOG, ...)\n"
         "and writes the time usage and door usage bulletins named in KESTRAMO.DAT,\n"
         "which is read from the current directory.\n"
         "\n"
         "DAYS is the number of earlier days to include besides today (0 to 6); no\n"
         "number, 0, a negative number or anything above 6 reads all seven day logs.\n"
         "\n"
         "  -h, --help, /?   show this help and exit\n"
         "      --version    show the version and exit\n"
         "\n"
         "The exit status is 0 when both bulletins were written, and 1 when a problem\n"
         "reported on the screen ended the run.\n"
         "See KESTRAMO.DOC and kestramo(1) for the configuration file.\n";
}

std::string versionText() { return std::string("kestramo ") + KESTRAMO_VERSION + "\n"; }

bool answerInformationRequest(std::string_view argument, int& status) {
  std::string text;
  if (argument == "--help" || argument == "-h" || argument == "/?") {
    text = usageText();
  } else if (argument == "--version") {
    text = versionText();
  } else {
    return false;
  }
  status =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0
          ? 0
          : 1;
  return true;
}

}  // namespace kestramo
