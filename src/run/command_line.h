// The information requests a Unix user expects (--help, -h, /?, --version).
// They are answered before the run starts and touch no file; any other
// argument is the day count of the run.
#ifndef KESTRAMO_RUN_COMMAND_LINE_H_
#define KESTRAMO_RUN_COMMAND_LINE_H_

#include <string>
#include <string_view>

namespace kestramo {

std::string usageText();
std::string versionText();

// When argument is an information request, prints the answer to standard
// output, sets status and returns true.
bool answerInformationRequest(std::string_view argument, int& status);

}  // namespace kestramo

#endif  // KESTRAMO_RUN_COMMAND_LINE_H_
