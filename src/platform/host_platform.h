// What both real hosts' Platform hold alike: the board's command tail as it
// was given, the host's file system, the host's own Screen, and diagnostic
// lines to standard error through the host's writer. A host adds its clock
// and its processor count.
#ifndef KESTRAMO_PLATFORM_HOST_PLATFORM_H_
#define KESTRAMO_PLATFORM_HOST_PLATFORM_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"

namespace kestramo {

template <typename HostScreen, void (*WriteStandardError)(std::string_view)>
class HostPlatform : public Platform {
 public:
  FileSystem& fileSystem() override { return *files_; }
  Screen& screen() override { return screen_; }
  std::string argumentText() override { return arguments_; }
  void writeDiagnostic(std::string_view line) override {
    std::string text(line);
    text += '\n';
    WriteStandardError(text);
  }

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
