// The bulletin viewer's command line: options, then the files. Each file is
// shown in turn on the screen as renderBulletin makes it, or, with --ansi or
// --html, all of them are written to standard output as one ANSI file or
// one web page. Help and version go to standard output; a file that cannot
// be read is named on standard error and the others are still shown.
#ifndef KESTRAMO_VIEW_VIEW_COMMAND_H_
#define KESTRAMO_VIEW_VIEW_COMMAND_H_

#include <span>
#include <string>

#include "platform/view_host.h"

namespace kestramo {

std::string viewUsageText();

// arguments: those after the program name. Returns the exit status: 0, or 1
// when an argument is wrong, a file cannot be read or the output cannot be
// written.
int runBulletinView(std::span<const std::string> arguments, ViewHost& host);

}  // namespace kestramo

#endif  // KESTRAMO_VIEW_VIEW_COMMAND_H_
