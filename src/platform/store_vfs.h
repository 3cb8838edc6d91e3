// What the two hosts' store file systems do alike: each wraps the system's
// own SQLite file system and takes over only the calls that reach files,
// and hands every other call (loading extensions, randomness, sleeping,
// the clock, the last error) to the system's as it comes.
#ifndef KESTRAMO_PLATFORM_STORE_VFS_H_
#define KESTRAMO_PLATFORM_STORE_VFS_H_

#include <sqlite3.h>

#include <atomic>
#include <string>
#include <utility>

#include "platform/store_files.h"

namespace kestramo {

// Base gives the system's own file system for the wrapping one.
template <sqlite3_vfs* (*Base)(sqlite3_vfs*)>
void handOtherCallsOn(sqlite3_vfs& vfs) {
  vfs.xDlOpen = [](sqlite3_vfs* v, const char* name) { return Base(v)->xDlOpen(Base(v), name); };
  vfs.xDlError = [](sqlite3_vfs* v, int n, char* out) { Base(v)->xDlError(Base(v), n, out); };
  vfs.xDlSym = [](sqlite3_vfs* v, void* handle, const char* symbol) {
    return Base(v)->xDlSym(Base(v), handle, symbol);
  };
  vfs.xDlClose = [](sqlite3_vfs* v, void* handle) { Base(v)->xDlClose(Base(v), handle); };
  vfs.xRandomness = [](sqlite3_vfs* v, int n, char* out) {
    return Base(v)->xRandomness(Base(v), n, out);
  };
  vfs.xSleep = [](sqlite3_vfs* v, int us) { return Base(v)->xSleep(Base(v), us); };
  vfs.xCurrentTime = [](sqlite3_vfs* v, double* now) {
    return Base(v)->xCurrentTime(Base(v), now);
  };
  vfs.xGetLastError = [](sqlite3_vfs* v, int n, char* out) {
    return Base(v)->xGetLastError(Base(v), n, out);
  };
  vfs.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* now) {
    return Base(v)->xCurrentTimeInt64(Base(v), now);
  };
}

// What both hosts' store directories hold alike: the store's entry and
// whether it is there, whether SQLite asked for a write-ahead log, and the
// wrapping file system, registered under a name no other store of any
// process shares (the process and a count of the stores it opened) for as
// long as the directory lives.
class VfsStoreDirectory : public StoreDirectory {
 public:
  const char* vfsName() const override { return vfsName_.c_str(); }
  const std::string& storeName() const override { return name_; }
  bool storeExists() const override { return exists_; }
  bool walAsked() const override { return walAsked_.load(); }

 protected:
  VfsStoreDirectory(std::string name, bool exists, unsigned long process)
      : name_(std::move(name)), exists_(exists) {
    static std::atomic<unsigned> opened{0};
    vfsName_ = "kestramo-store-" + std::to_string(process) + "-" + std::to_string(++opened);
  }
  ~VfsStoreDirectory() override { unregisterVfs(); }

  // With base_ found and the host's own calls and file room set in vfs_:
  // the rest filled in and registered, self as its data; false when SQLite
  // refuses it.
  bool registerAs(void* self) {
    vfs_.iVersion = 2;
    vfs_.mxPathname = base_->mxPathname;
    vfs_.zName = vfsName_.c_str();
    vfs_.pAppData = self;
    registered_ = sqlite3_vfs_register(&vfs_, 0) == SQLITE_OK;
    return registered_;
  }
  // Before the host lets go of the directory.
  void unregisterVfs() {
    if (registered_) sqlite3_vfs_unregister(&vfs_);
    registered_ = false;
  }

  std::string name_;
  bool exists_;
  sqlite3_vfs vfs_{};
  sqlite3_vfs* base_ = nullptr;
  std::atomic<bool> walAsked_{false};

 private:
  std::string vfsName_;
  bool registered_ = false;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_STORE_VFS_H_
