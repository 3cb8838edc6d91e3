// What both real hosts' viewer hosts hold alike: standard output through the
// host's own Screen, whose dropped writes are the viewer's failed output. A
// host adds how it reads a file by its name and how it writes to standard
// error.
#ifndef KESTRAMO_PLATFORM_SCREEN_VIEW_HOST_H_
#define KESTRAMO_PLATFORM_SCREEN_VIEW_HOST_H_

#include "platform/platform.h"
#include "platform/view_host.h"

namespace kestramo {

template <typename HostScreen>
class ScreenViewHost : public ViewHost {
 public:
  Screen& screen() override { return screen_; }
  bool outputFailed() const override { return screen_.writeFailed(); }

 private:
  HostScreen screen_;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_SCREEN_VIEW_HOST_H_
