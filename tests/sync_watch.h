// What the process asked the kernel to put on disk, seen at the system call
// itself: a host step that forgets its sync, or a store told not to sync,
// shows here even though every file it wrote reads back the same.
#ifndef KESTRAMO_TESTS_SYNC_WATCH_H_
#define KESTRAMO_TESTS_SYNC_WATCH_H_

#include <string>
#include <vector>

namespace kestramo::test_support {

// While one lives, every fsync and fdatasync of the process is noted, in
// order, as "file NAME" (NAME the file's last component when it was synced)
// or "directory NAME".
class SyncWatch {
 public:
  SyncWatch();
  ~SyncWatch();
  SyncWatch(const SyncWatch&) = delete;
  SyncWatch& operator=(const SyncWatch&) = delete;
  std::vector<std::string> syncs() const;
};

}  // namespace kestramo::test_support

#endif  // KESTRAMO_TESTS_SYNC_WATCH_H_
