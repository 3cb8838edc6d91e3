#include "run/command_line.h"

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
         "reported on the screen ended the run; one line on standard error then says\n"
         "what failed, on which file and why.\n"
         "See KESTRAMO.DOC and kestramo(1) for the configuration file.\n";
}

std::string versionText() { return std::string("kestramo ") + KESTRAMO_VERSION + "\n"; }

bool answerInformationRequest(std::string_view argument, Screen& screen) {
  if (argument == "--help" || argument == "-h" || argument == "/?") {
    screen.write(usageText());
  } else if (argument == "--version") {
    screen.write(versionText());
  } else {
    return false;
  }
  return true;
}

}  // namespace kestramo
