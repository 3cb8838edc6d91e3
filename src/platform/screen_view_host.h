// What both real hosts' viewer hosts hold alike: standard output through the
// host's own Screen, whose dropped writes are the viewer's failed output,
// and messages to standard error through the host's writer. A host adds how
// it reads a file by its name.
#ifndef KESTRAMO_PLATFORM_SCREEN_VIEW_HOST_H_
#define KESTRAMO_PLATFORM_SCREEN_VIEW_HOST_H_

#include <string_view>

#include "platform/platform.h"
#include "platform/view_host.h"

namespace kestramo {

template <typename HostScreen, void (*WriteStandardError)(std::string_view)>
class ScreenViewHost : public ViewHost {
 public:
  Screen& screen() override { return screen_; }
  bool outputFailed() const override { return screen_.writeFailed(); }
  void complain(std::string_view line) override { WriteStandardError(line); }

 private:
  HostScreen screen_;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_SCREEN_VIEW_HOST_H_
