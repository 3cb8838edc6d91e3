/*
 * Binds the host interface to its POSIX implementations; callers receive the platform and the view
 * host through base-class pointers.
 */
#include "platform/host.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/posix_screen.h"
#include "platform/posix/posix_signals.h"
#include "platform/posix/posix_standard_streams.h"
#include "platform/posix/posix_view_host.h"

namespace kestramo {

bool prepareHostProcess() {
  if (!openClosedStandardStreams()) return false;
  ignoreClosedPipes();
  return true;
}

std::vector<std::string> hostArguments(int argc, char** argv) {
  // With argc 0 there is no program name to skip, and argv + 1 would lie beyond argv + argc; the
  // list is then empty.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::unique_ptr<Platform> makeHostPlatform(std::string argumentText) {
  return std::make_unique<PosixPlatform>(std::move(argumentText));
}

bool writeHostOutput(std::string_view text) {
  PosixScreen screen;
  screen.write(text);
  return !screen.writeFailed();
}

std::unique_ptr<ViewHost> makeHostViewHost() { return std::make_unique<PosixViewHost>(); }

}  // namespace kestramo
