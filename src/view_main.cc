// kestramo-view: shows bulletins on the terminal as the board's callers see
// them, or writes them as an ANSI file or a web page.
#include <string>
#include <vector>

#include "platform/posix_signals.h"
#include "platform/posix_standard_streams.h"
#include "platform/posix_view_host.h"
#include "view/view_command.h"

int main(int argc, char** argv) {
  if (!kestramo::openClosedStandardStreams()) return kestramo::kNoStandardStreamsStatus;
  kestramo::ignoreClosedPipes();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  kestramo::PosixViewHost host;
  return kestramo::runBulletinView(arguments, host);
}
