// kestramo-view: shows bulletins on the terminal as the board's callers see
// them, or writes them as an ANSI file or a web page.
#include <string>
#include <vector>

#include "platform/host.h"
#include "run/outermost_call.h"
#include "view/view_command.h"

int main(int argc, char** argv) {
  return kestramo::outermostCall("kestramo-view: out of memory\n", [&] {
    if (!kestramo::prepareHostProcess()) return kestramo::kHostUnpreparedStatus;
    const std::vector<std::string> arguments = kestramo::hostArguments(argc, argv);
    const auto host = kestramo::makeHostViewHost();
    return kestramo::runBulletinView(arguments, *host);
  });
}
