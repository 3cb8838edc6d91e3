// The real host: POSIX files, standard output, the local clock and the
// process's arguments.
#ifndef KESTRAMO_PLATFORM_POSIX_PLATFORM_H_
#define KESTRAMO_PLATFORM_POSIX_PLATFORM_H_

#include <memory>
#include <string>

#include "platform/host_platform.h"
#include "platform/posix/posix_screen.h"
#include "platform/posix/posix_standard_streams.h"

namespace kestramo {

class PosixPlatform final : public HostPlatform<PosixScreen, &writeStandardError> {
 public:
  explicit PosixPlatform(std::string argumentText);
  // With a file system of the caller's, such as one whose replacement steps
  // a test watches.
  PosixPlatform(std::string argumentText, std::unique_ptr<FileSystem> files);

  CalendarDate today() override;
  std::uint64_t monotonicMilliseconds() override;
  unsigned processors() override;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_POSIX_PLATFORM_H_
