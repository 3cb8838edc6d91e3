// kestramo-view: shows bulletins on the terminal as the board's callers see them.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix_screen.h"
#include "run/view_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  kestramo::PosixScreen screen;
  int status = kestramo::runBulletinView(arguments, screen);
  if (screen.writeFailed()) {
    std::fputs("kestramo-view: standard output: write failed\n", stderr);
    status = 1;
  }
  return status;
}
