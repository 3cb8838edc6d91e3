// Board files on a POSIX host. Components are matched case-insensitively
// when their exact spelling does not exist; errno values become the board's
// failure numbers here and nowhere else. Output to a regular file goes to a
// temporary file beside the target, renamed over it on commit.
#ifndef KESTRAMO_PLATFORM_POSIX_FILE_SYSTEM_H_
#define KESTRAMO_PLATFORM_POSIX_FILE_SYSTEM_H_

#include <utility>

#include "platform/platform.h"

namespace kestramo {

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(DriveMap drives = DriveMap()) : drives_(std::move(drives)) {}
  HostPath workingDirectory() override;
  const DriveMap& driveMap() const override { return drives_; }
  int openInput(const HostPath& path, std::unique_ptr<InputFile>& file) override;
  int openOutput(const HostPath& path, std::unique_ptr<OutputFile>& file) override;

 private:
  DriveMap drives_;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_POSIX_FILE_SYSTEM_H_
