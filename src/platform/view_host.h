// What the bulletin viewer needs from its host, and nothing more: whole
// files by the names the user typed, standard output and standard error.
// The viewer knows nothing of the board's drives, 8.3 names or failure
// numbers, so it does not go through Platform's FileSystem; its files are
// plain host names and its refusals the host's own reasons in words.
#ifndef KESTRAMO_PLATFORM_VIEW_HOST_H_
#define KESTRAMO_PLATFORM_VIEW_HOST_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kestramo {

class ViewHost {
 public:
  virtual ~ViewHost() = default;
  // The whole file into bytes, up to and including its end-of-file mark
  // (byte 26), or false with the host's reason (such as "No such file or
  // directory"). Only an ordinary file of at most kLargestBulletin bytes is
  // read: a bulletin is a few KB, and the viewer must not fill its memory
  // with /dev/zero or a sparse file of gigabytes.
  static constexpr std::size_t kLargestBulletin = 1024 * 1024;
  virtual bool readWholeFile(const std::string& name, std::string& bytes, std::string& reason) = 0;
  // Standard output.
  virtual Screen& screen() = 0;
  // True once some output was dropped because standard output stopped
  // taking it.
  virtual bool outputFailed() const = 0;
  // One message for the user on standard error, its line end included.
  virtual void complain(std::string_view line) = 0;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_VIEW_HOST_H_
