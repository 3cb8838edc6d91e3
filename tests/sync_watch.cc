/*
 * Replaces fsync and fdatasync for the process, recording each call's target before passing it on
 * by raw system call. A SyncWatch turns the recording on and off through a flag and a list that
 * one mutex guards across threads. Watches share that list, and starting one empties it.
 */
#include "sync_watch.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex watchLock;
bool watching = false;
std::vector<std::string> noted;

void note(int fd) {
  const std::lock_guard<std::mutex> hold(watchLock);
  if (!watching) return;
  struct stat st {};
  std::string name = "?";
  char link[4096];
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(self.c_str(), link, sizeof link);
  if (n > 0) {
    // readlink writes no terminating null, so its return value gives the length.
    name.assign(link, static_cast<std::size_t>(n));
    // "/tmp/a/h.db" becomes "h.db"; the size test keeps a bare "/".
    if (const std::size_t slash = name.rfind('/'); slash != std::string::npos && name.size() > 1) {
      name.erase(0, slash + 1);
    }
  }
  const bool directory = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  noted.push_back((directory ? "directory " : "file ") + name);
}

}  // namespace

// These stand in for the C library's, for the whole test program (SQLite's
// library included): each notes the call and then makes it.
extern "C" int fsync(int fd) {
  note(fd);
  // Calling fsync by name would come back here.
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
  note(fd);
  return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace kestramo::test_support {

SyncWatch::SyncWatch() {
  const std::lock_guard<std::mutex> hold(watchLock);
  noted.clear();
  watching = true;
}

SyncWatch::~SyncWatch() {
  const std::lock_guard<std::mutex> hold(watchLock);
  watching = false;
}

std::vector<std::string> SyncWatch::syncs() const {
  const std::lock_guard<std::mutex> hold(watchLock);
  return noted;
}

}  // namespace kestramo::test_support
