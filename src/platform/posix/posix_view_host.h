// The viewer's real host: files read with POSIX calls, standard output
// through PosixScreen, messages written to standard error.
#ifndef KESTRAMO_PLATFORM_POSIX_VIEW_HOST_H_
#define KESTRAMO_PLATFORM_POSIX_VIEW_HOST_H_

#include "platform/posix/posix_screen.h"
#include "platform/posix/posix_standard_streams.h"
#include "platform/screen_view_host.h"

namespace kestramo {

class PosixViewHost final : public ScreenViewHost<PosixScreen, &writeStandardError> {
 public:
  bool readWholeFile(const std::string& name, std::string& bytes, std::string& reason) override;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_POSIX_VIEW_HOST_H_
