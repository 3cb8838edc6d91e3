// The viewer's real host on Windows: files read by their wide names,
// standard output through WindowsScreen, messages to standard error.
#ifndef KESTRAMO_PLATFORM_WINDOWS_VIEW_HOST_H_
#define KESTRAMO_PLATFORM_WINDOWS_VIEW_HOST_H_

#include "platform/view_host.h"
#include "platform/windows/windows_screen.h"

namespace kestramo {

class WindowsViewHost final : public ViewHost {
 public:
  bool readWholeFile(const std::string& name, std::string& bytes, std::string& reason) override;
  Screen& screen() override { return screen_; }
  bool outputFailed() const override { return screen_.writeFailed(); }
  void complain(std::string_view line) override;

 private:
  WindowsScreen screen_;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_WINDOWS_VIEW_HOST_H_
