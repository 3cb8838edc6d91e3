// The real host on Windows: files through the system's wide-character
// calls, the console or a redirected standard output, the local clock and
// the process's arguments.
#ifndef KESTRAMO_PLATFORM_WINDOWS_PLATFORM_H_
#define KESTRAMO_PLATFORM_WINDOWS_PLATFORM_H_

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/windows/windows_screen.h"

namespace kestramo {

class WindowsPlatform final : public Platform {
 public:
  explicit WindowsPlatform(std::string argumentText);
  FileSystem& fileSystem() override { return *files_; }
  Screen& screen() override { return screen_; }
  CalendarDate today() override;
  std::string argumentText() override { return arguments_; }
  std::uint64_t monotonicMilliseconds() override;
  unsigned processors() override;
  void writeDiagnostic(std::string_view line) override;

 private:
  std::string arguments_;
  std::unique_ptr<FileSystem> files_;
  WindowsScreen screen_;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_WINDOWS_PLATFORM_H_
