// The real host on Windows: files through the system's wide-character
// calls, the console or a redirected standard output, the local clock and
// the process's arguments.
#ifndef KESTRAMO_PLATFORM_WINDOWS_PLATFORM_H_
#define KESTRAMO_PLATFORM_WINDOWS_PLATFORM_H_

#include <memory>
#include <string>

#include "platform/host_platform.h"
#include "platform/windows/windows_screen.h"

namespace kestramo {

class WindowsPlatform final : public HostPlatform<WindowsScreen, &writeStandardError> {
 public:
  explicit WindowsPlatform(std::string argumentText);
  CalendarDate today() override;
  std::uint64_t monotonicMilliseconds() override;
  unsigned processors() override;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_WINDOWS_PLATFORM_H_
