// A mutex that Clang's thread-safety analysis can follow (-Wthread-safety):
// members marked KESTRAMO_GUARDED_BY(mutex_) may only be touched while
// mutex_ is held, and the compiler checks it. The marks expand to nothing
// for compilers without the analysis.
#ifndef KESTRAMO_FAST_THREAD_SAFETY_H_
#define KESTRAMO_FAST_THREAD_SAFETY_H_

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define KESTRAMO_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define KESTRAMO_THREAD_ATTRIBUTE(x)
#endif

#define KESTRAMO_CAPABILITY(name) KESTRAMO_THREAD_ATTRIBUTE(capability(name))
#define KESTRAMO_SCOPED_CAPABILITY KESTRAMO_THREAD_ATTRIBUTE(scoped_lockable)
#define KESTRAMO_GUARDED_BY(mutex) KESTRAMO_THREAD_ATTRIBUTE(guarded_by(mutex))
#define KESTRAMO_REQUIRES(...) KESTRAMO_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define KESTRAMO_ACQUIRE(...) KESTRAMO_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define KESTRAMO_RELEASE(...) KESTRAMO_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define KESTRAMO_EXCLUDES(...) KESTRAMO_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))

namespace kestramo {

class KESTRAMO_CAPABILITY("mutex") Mutex {
 public:
  void lock() KESTRAMO_ACQUIRE() { mutex_.lock(); }
  void unlock() KESTRAMO_RELEASE() { mutex_.unlock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds the mutex for its scope; unlock and lock let go of it for a while.
// Waiting on a condition lets go of it too, and holds it again on return,
// so the condition is tested in a loop around wait by the caller, where the
// analysis sees the mutex held.
class KESTRAMO_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) KESTRAMO_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() KESTRAMO_RELEASE() = default;
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void unlock() KESTRAMO_RELEASE() { lock_.unlock(); }
  void lock() KESTRAMO_ACQUIRE() { lock_.lock(); }
  void wait(std::condition_variable& condition) { condition.wait(lock_); }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace kestramo

#endif  // KESTRAMO_FAST_THREAD_SAFETY_H_
