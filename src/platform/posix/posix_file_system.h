// Board files on a POSIX host. Components are matched case-insensitively
// when their exact spelling does not exist; errno values become the board's
// failure numbers here (through posix_errors.h) and nowhere else. Output to a
// regular file goes to a temporary file beside the target, renamed over it
// on commit. Every refusal carries the host path and the host's reason; the
// files must not outlive their file system.
#ifndef KESTRAMO_PLATFORM_POSIX_FILE_SYSTEM_H_
#define KESTRAMO_PLATFORM_POSIX_FILE_SYSTEM_H_

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_file_system.h"

namespace kestramo {

// The calls that make a replaced bulletin durable, in the order a commit
// makes them: the temporary file synced, renamed over the target, the
// directory synced. Each returns 0 or the errno value. Tests put their own
// in, to see the order or to stop a run between writing and renaming.
class ReplacementSteps {
 public:
  virtual ~ReplacementSteps() = default;
  virtual int syncFile(int fd);
  virtual int renameFile(int dir, const std::string& from, const std::string& to);
  virtual int syncDirectory(int dir);
};

class PosixFileSystem final : public HostFileSystem {
 public:
  explicit PosixFileSystem(DriveMap drives = DriveMap());
  // The steps must outlive the file system and every file it opens.
  PosixFileSystem(DriveMap drives, ReplacementSteps& steps,
                  std::chrono::milliseconds lockWait = kOutputLockWait);
  HostPath workingDirectory() override;
  Status openInput(const HostPath& path, std::unique_ptr<InputFile>& file) override;
  Status listFiles(const HostPath& path, bool& isDirectory,
                   std::vector<std::string>& names) override;
  Status openOutput(const HostPath& path, std::unique_ptr<OutputFile>& file) override;
  // A write lock on a file .kestramo.lock in each directory, made for this
  // user alone (mode 0600) through the directory the walk judged and removed
  // when the lock is dropped (or by the signal handler), so that nobody who
  // may merely read the directory can hold the run up. An existing one is
  // judged as a bulletin is, and must be an ordinary file with one name:
  // else 75.
  Status lockOutputs(const std::vector<HostPath>& paths,
                     std::unique_ptr<OutputLock>& lock) override;

 private:
  ReplacementSteps& steps_;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_POSIX_FILE_SYSTEM_H_
