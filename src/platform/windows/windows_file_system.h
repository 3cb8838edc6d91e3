// Board files on a Windows host, through the system's wide-character calls.
// Drive letters are the system's own; error codes become the board's failure
// numbers here (through windows_errors.h) and nowhere else. Output to a file
// goes to a temporary file beside the bulletin, flushed to disk and moved
// over the bulletin in one step on commit. A file another program holds open
// is waited for briefly, then refused; two runs writing bulletins in one
// directory take turns. Every refusal carries the host path and the host's
// reason; the files must not outlive their file system.
#ifndef KESTRAMO_PLATFORM_WINDOWS_FILE_SYSTEM_H_
#define KESTRAMO_PLATFORM_WINDOWS_FILE_SYSTEM_H_

#include "platform/host_file_system.h"

namespace kestramo {

// How long a file held by another program is waited for: the board shows a
// bulletin to a caller for as long as it takes to send it, a second or two.
struct HeldFilePatience {
  int attempts = 25;
  unsigned long pauseMilliseconds = 100;
};

// The name of the file that stands for a bulletin directory's lock.
inline constexpr char kOutputLockFileName[] = ".kestramo.lock";

class WindowsFileSystem final : public HostFileSystem {
 public:
  explicit WindowsFileSystem(DriveMap drives, HeldFilePatience patience = HeldFilePatience(),
                             std::chrono::milliseconds lockWait = kOutputLockWait);
  HostPath workingDirectory() override;
  Status openInput(const HostPath& path, std::unique_ptr<InputFile>& file) override;
  Status openOutput(const HostPath& path, std::unique_ptr<OutputFile>& file) override;
  // The file kOutputLockFileName in each directory, created and held
  // open shared with nobody, and deleted by the system when its handle
  // closes, also when the process is ended outright. Creating it takes the
  // right to create files there, so nobody who may only read the bulletins
  // can hold a run up. The directories are taken in one order (volume, then
  // file index) so that two runs never wait for each other.
  Status lockOutputs(const std::vector<HostPath>& paths,
                     std::unique_ptr<OutputLock>& lock) override;

 private:
  HeldFilePatience patience_;
};

// The system's drives, C: always among them (a name on a C: that does not
// exist then fails as a missing directory, not as an unmapped drive).
DriveMap systemDrives();

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_WINDOWS_FILE_SYSTEM_H_
