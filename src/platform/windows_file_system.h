// Board files on a Windows host, through the system's wide-character calls.
// Drive letters are the system's own; error codes become the board's failure
// numbers here (through windows_errors.h) and nowhere else. Output to a file
// goes to a temporary file beside the bulletin, flushed to disk and moved
// over the bulletin in one step on commit. A file another program holds open
// is waited for briefly, then refused. Every refusal carries the host path
// and the host's reason; the files must not outlive their file system.
#ifndef KESTRAMO_PLATFORM_WINDOWS_FILE_SYSTEM_H_
#define KESTRAMO_PLATFORM_WINDOWS_FILE_SYSTEM_H_

#include "platform/platform.h"

namespace kestramo {

// How long a file held by another program is waited for: the board shows a
// bulletin to a caller for as long as it takes to send it, a second or two.
struct HeldFilePatience {
  int attempts = 25;
  unsigned long pauseMilliseconds = 100;
};

class WindowsFileSystem final : public FileSystem {
 public:
  explicit WindowsFileSystem(DriveMap drives, HeldFilePatience patience = HeldFilePatience());
  HostPath workingDirectory() override;
  const DriveMap& driveMap() const override { return drives_; }
  Status openInput(const HostPath& path, std::unique_ptr<InputFile>& file) override;
  Status openOutput(const HostPath& path, std::unique_ptr<OutputFile>& file) override;

 private:
  DriveMap drives_;
  HeldFilePatience patience_;
};

// The system's drives, C: always among them (a name on a C: that does not
// exist then fails as a missing directory, not as an unmapped drive).
DriveMap systemDrives();

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_WINDOWS_FILE_SYSTEM_H_
