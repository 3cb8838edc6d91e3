// What both real hosts' Platform hold alike: the board's command tail as it
// was given, the host's file system and the host's own Screen. A host adds
// its clock, its processor count and its standard error.
#ifndef KESTRAMO_PLATFORM_HOST_PLATFORM_H_
#define KESTRAMO_PLATFORM_HOST_PLATFORM_H_

#include <memory>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace kestramo {

template <typename HostScreen>
class HostPlatform : public Platform {
 public:
  FileSystem& fileSystem() override { return *files_; }
  Screen& screen() override { return screen_; }
  std::string argumentText() override { return arguments_; }

 protected:
  // The argument text is the board's command tail (see argumentText).
  HostPlatform(std::string argumentText, std::unique_ptr<FileSystem> files)
      : arguments_(std::move(argumentText)), files_(std::move(files)) {}

 private:
  std::string arguments_;
  std::unique_ptr<FileSystem> files_;
  HostScreen screen_;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_HOST_PLATFORM_H_
