#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include "platform/host.h"
#include "platform/windows/windows_paths.h"
#include "platform/windows/windows_platform.h"
#include "platform/windows/windows_screen.h"
#include "platform/windows/windows_view_host.h"

namespace kestramo {

// The program's own files are handles of the system, never the C library's
// descriptors, so a closed standard stream cannot hand its number to one.
bool prepareHostProcess() {
  prepareWindowsProcess();
  return true;
}

std::vector<std::string> hostArguments(int argc, char** argv) {
  // The narrow arguments are in the system's ANSI code page, which cannot
  // hold every name; the wide command line can.
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(narrowOf(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::unique_ptr<Platform> makeHostPlatform(std::string argumentText) {
  return std::make_unique<WindowsPlatform>(std::move(argumentText));
}

bool writeHostOutput(std::string_view text) {
  WindowsScreen screen;
  screen.write(text);
  return !screen.writeFailed();
}

std::unique_ptr<ViewHost> makeHostViewHost() { return std::make_unique<WindowsViewHost>(); }

}  // namespace kestramo
