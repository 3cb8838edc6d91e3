// Board files on a POSIX host. Components are matched case-insensitively
// when their exact spelling does not exist; errno values become the board's
// failure numbers here (through posix_errors.h) and nowhere else. Output to a
// regular file goes to a temporary file beside the target, renamed over it
// on commit. Each open notes the host path it found, and each refusal of the
// open or of the opened file notes its reason, for lastRefusal; the files
// must not outlive their file system.
#ifndef KESTRAMO_PLATFORM_POSIX_FILE_SYSTEM_H_
#define KESTRAMO_PLATFORM_POSIX_FILE_SYSTEM_H_

#include <utility>

#include "platform/platform.h"

namespace kestramo {

class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(DriveMap drives = DriveMap()) : drives_(std::move(drives)) {}
  HostPath workingDirectory() override;
  const DriveMap& driveMap() const override { return drives_; }
  int openInput(const HostPath& path, std::unique_ptr<InputFile>& file) override;
  int openOutput(const HostPath& path, std::unique_ptr<OutputFile>& file) override;
  HostRefusal lastRefusal() const override { return last_; }

 private:
  DriveMap drives_;
  HostRefusal last_;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_POSIX_FILE_SYSTEM_H_
