// The bulletin viewer's command line: options, then the files, each shown in
// turn on the screen as renderBulletin makes it. Help and version go to the
// screen; a file that cannot be read is named on standard error and the
// others are still shown.
#ifndef KESTRAMO_RUN_VIEW_COMMAND_H_
#define KESTRAMO_RUN_VIEW_COMMAND_H_

#include <span>
#include <string>

#include "platform/platform.h"

namespace kestramo {

std::string viewUsageText();

// arguments: those after the program name. Returns the exit status: 0, or 1
// when an argument is wrong or a file cannot be read.
int runBulletinView(std::span<const std::string> arguments, Screen& screen);

}  // namespace kestramo

#endif  // KESTRAMO_RUN_VIEW_COMMAND_H_
