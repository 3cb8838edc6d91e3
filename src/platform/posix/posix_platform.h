// The real host: POSIX files, standard output, the local clock and the
// process's arguments.
#ifndef KESTRAMO_PLATFORM_POSIX_PLATFORM_H_
#define KESTRAMO_PLATFORM_POSIX_PLATFORM_H_

#include <memory>
#include <string>

#include "platform/platform.h"

namespace kestramo {

class PosixPlatform final : public Platform {
 public:
  // The argument text is the board's command tail (see argumentText).
  explicit PosixPlatform(std::string argumentText);
  // With a file system of the caller's, such as one whose replacement steps
  // a test watches.
  PosixPlatform(std::string argumentText, std::unique_ptr<FileSystem> files);
  ~PosixPlatform() override;

  FileSystem& fileSystem() override;
  Screen& screen() override;
  CalendarDate today() override;
  std::string argumentText() override { return arguments_; }
  std::uint64_t monotonicMilliseconds() override;
  unsigned processors() override;
  void writeDiagnostic(std::string_view line) override;

 private:
  std::string arguments_;
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<Screen> screen_;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_POSIX_PLATFORM_H_
