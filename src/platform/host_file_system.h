// What both real hosts' file systems hold alike: the board's drives, and how
// long a run waits at most for another run's bulletin locks (lock_wait.h).
#ifndef KESTRAMO_PLATFORM_HOST_FILE_SYSTEM_H_
#define KESTRAMO_PLATFORM_HOST_FILE_SYSTEM_H_

#include <chrono>
#include <utility>

#include "platform/platform.h"

namespace kestramo {

class HostFileSystem : public FileSystem {
 public:
  const DriveMap& driveMap() const override { return drives_; }

 protected:
  HostFileSystem(DriveMap drives, std::chrono::milliseconds lockWait)
      : drives_(std::move(drives)), lockWait_(lockWait) {}
  std::chrono::milliseconds lockWait() const { return lockWait_; }

 private:
  DriveMap drives_;
  std::chrono::milliseconds lockWait_;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_HOST_FILE_SYSTEM_H_
