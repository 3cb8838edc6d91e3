// The information requests a Unix user expects (--help, -h, /?, --version).
// They are answered before the run starts and touch no file; any other
// argument is the day count of the run.
#ifndef KESTRAMO_RUN_COMMAND_LINE_H_
#define KESTRAMO_RUN_COMMAND_LINE_H_

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kestramo {

std::string usageText();
std::string versionText();

// When argument is an information request, writes the answer to the screen
// and returns true.
bool answerInformationRequest(std::string_view argument, Screen& screen);

}  // namespace kestramo

#endif  // KESTRAMO_RUN_COMMAND_LINE_H_
