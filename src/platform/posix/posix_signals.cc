#include "platform/posix/posix_signals.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace kestramo {

namespace {

// Every signal whose default action ends the process and that may be
// caught, but for those that report a fault of the program itself (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS), which leave it in no
// state to clean up, and SIGPIPE and SIGXFSZ, which are ignored. The real-
// time signals are added where the handlers are installed.
constexpr std::array<int, 13> kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,
                                                SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                                SIGPWR,  SIGIO,   SIGSTKFLT};

// The bulletins open at one time: two, and room to spare.
constexpr int kTemporarySlots = 8;
constexpr std::size_t kNameCapacity = 256;
constexpr std::size_t kResetCapacity = 64;

struct TemporarySlot {
  std::atomic<int> directory{-1};
  char name[kNameCapacity];
};

TemporarySlot temporaries[kTemporarySlots];

// Two buffers, so that the handler always finds a complete one: the next
// bytes go to the buffer not in use, which is then published.
struct ResetBuffer {
  char bytes[kResetCapacity];
  std::size_t size = 0;
};
ResetBuffer resets[2];
std::atomic<int> activeReset{-1};

std::atomic<pid_t> handlingThread{0};

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);

pid_t currentThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

void onEndingSignal(int signal) {
  // The files and the terminal belong to the thread that writes the
  // bulletins; a worker thread that caught the signal hands it over, so the
  // cleanup never races with a file being noted, renamed or closed.
  const pid_t handler = handlingThread.load();
  if (handler != 0 && currentThread() != handler) {
    ::syscall(SYS_tgkill, ::getpid(), handler, signal);
    return;
  }
  for (TemporarySlot& slot : temporaries) {
    const int directory = slot.directory.load();
    if (directory >= 0) ::unlinkat(directory, slot.name, 0);
  }
  const int reset = activeReset.load();
  if (reset >= 0) writeAll(STDOUT_FILENO, resets[reset].bytes, resets[reset].size);
  endBySignal(signal);
}

template <typename Each>
void forEachEndingSignal(Each each) {
  for (int signal : kEndingSignals) each(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  forEachEndingSignal([&](int signal) { sigaddset(&set, signal); });
  return set;
}

}  // namespace

void ignoreClosedPipes() { ::signal(SIGPIPE, SIG_IGN); }

// The signal is blocked while its handler runs: raised again with the
// default action, it ends the process as soon as it is unblocked.
void endBySignal(int signal) {
  struct sigaction usual {};
  usual.sa_handler = SIG_DFL;
  sigemptyset(&usual.sa_mask);
  ::sigaction(signal, &usual, nullptr);
  ::raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

void installSignalHandlers() {
  handlingThread.store(currentThread());
  struct sigaction action {};
  action.sa_handler = onEndingSignal;
  action.sa_mask = endingSignals();
  action.sa_flags = SA_RESTART;
  forEachEndingSignal([&](int signal) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
    ::sigaction(signal, &action, nullptr);
  });
  ::signal(SIGXFSZ, SIG_IGN);
}

SignalPause::SignalPause() {
  const sigset_t set = endingSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

SignalPause::~SignalPause() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

int noteTemporaryFile(int directory, std::string_view name) {
  if (directory < 0 || name.size() >= kNameCapacity) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    TemporarySlot& slot = temporaries[i];
    if (slot.directory.load() >= 0) continue;
    std::memcpy(slot.name, name.data(), name.size());
    slot.name[name.size()] = '\0';
    slot.directory.store(directory);
    return i;
  }
  return -1;
}

void forgetTemporaryFile(int slot) {
  if (slot >= 0 && slot < kTemporarySlots) temporaries[slot].directory.store(-1);
}

void prepareTerminalReset(std::string_view bytes) {
  if (bytes.empty()) {
    activeReset.store(-1);
    return;
  }
  if (bytes.size() > kResetCapacity) bytes = bytes.substr(0, kResetCapacity);
  const int next = activeReset.load() == 0 ? 1 : 0;
  std::memcpy(resets[next].bytes, bytes.data(), bytes.size());
  resets[next].size = bytes.size();
  activeReset.store(next);
}

}  // namespace kestramo
