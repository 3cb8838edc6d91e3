// What the two hosts' store file systems do alike: each wraps the system's
// own SQLite file system and takes over only the calls that reach files,
// and hands every other call (loading extensions, randomness, sleeping,
// the clock, the last error) to the system's as it comes.
#ifndef KESTRAMO_PLATFORM_STORE_VFS_H_
#define KESTRAMO_PLATFORM_STORE_VFS_H_

#include <sqlite3.h>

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

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_STORE_VFS_H_
