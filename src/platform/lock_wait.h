// How both real hosts take the bulletin directories' locks once each
// directory's has been found: one directory after the other, in the order
// given, another run's lock waited out for the whole lock wait at most (one
// deadline for all of them, so that many directories do not wait longer).
#ifndef KESTRAMO_PLATFORM_LOCK_WAIT_H_
#define KESTRAMO_PLATFORM_LOCK_WAIT_H_

#include <chrono>
#include <vector>

#include "text/failure.h"
#include "text/status.h"

namespace kestramo {

// What one try at a directory's lock came to: taken (the try holds it now),
// held by another run, or none to be had (the run goes on without it).
enum class LockTry { kTaken, kBusy, kWithout };

// tryLock(directory, outcome) tries once without waiting, answering a
// refusal or an outcome; pause() waits a moment before the next try.
// Directory names its directory for the failure line in hostPath.
template <typename Directory, typename TryLock, typename Pause>
Status takeLocksInTurn(std::vector<Directory>& directories, std::chrono::milliseconds wait,
                       TryLock tryLock, Pause pause) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (Directory& d : directories) {
    for (;;) {
      LockTry outcome = LockTry::kWithout;
      if (Status refused = tryLock(d, outcome); !refused.ok()) return refused;
      if (outcome != LockTry::kBusy) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        return Status(kPermissionDenied, d.hostPath,
                      "another run kept writing bulletins in this directory for the whole wait "
                      "for its lock");
      }
      pause();
    }
  }
  return Status();
}

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_LOCK_WAIT_H_
