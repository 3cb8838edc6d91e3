// The viewer's real host on Windows: files read by their wide names,
// standard output through WindowsScreen, messages to standard error.
#ifndef KESTRAMO_PLATFORM_WINDOWS_VIEW_HOST_H_
#define KESTRAMO_PLATFORM_WINDOWS_VIEW_HOST_H_

#include "platform/screen_view_host.h"
#include "platform/windows/windows_screen.h"

namespace kestramo {

class WindowsViewHost final : public ScreenViewHost<WindowsScreen, &writeStandardError> {
 public:
  bool readWholeFile(const std::string& name, std::string& bytes, std::string& reason) override;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_WINDOWS_VIEW_HOST_H_
