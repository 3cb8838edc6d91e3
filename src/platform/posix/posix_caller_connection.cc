// The caller's connection on POSIX: standard input and output, or a socket
// the board left open for the door. Every wait is a poll() that also
// watches a pipe the signal handlers write to, so a hang-up or a stop asked
// by the board cuts any wait short, a blocked write to a stalled caller
// included. SIGPIPE is ignored, so a write to a closed connection fails
// with EPIPE and the door ends instead of dying mid-write.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/caller_connection.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_screen.h"
#include "platform/posix/posix_signals.h"
#include "text/cp437.h"

namespace kestramo {

namespace {

// The failure number a refused connection carries: the board's "path/file
// access error", as for any handle the host will not give.
constexpr int kRefusedConnection = 75;

// What ends the door as a hang-up does. A sysop's Ctrl-C never reaches
// here from a terminal in raw mode; from a shell around the door it ends
// the door as the board would.
constexpr int kStopSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
// What ends the process by default and is caught only to put the terminal
// back first.
constexpr int kOtherEndingSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                       SIGPROF, SIGXCPU, SIGPWR,  SIGIO};

// The signal handlers' state: a pipe whose reading end every poll watches,
// and the terminal's settings to put back.
std::atomic<bool> stopAsked{false};
int signalPipe[2] = {-1, -1};
struct termios savedTerminal;
std::atomic<bool> terminalSaved{false};

// At once, without waiting for the output to drain: a terminal that
// stopped taking output must not hold the door, or its signal handler.
void restoreTerminal() {
  if (terminalSaved.load()) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
}

void onStopSignal(int) {
  const int saved = errno;
  stopAsked.store(true);
  const char byte = 1;
  if (signalPipe[1] >= 0) (void)::write(signalPipe[1], &byte, 1);
  errno = saved;
}

void onEndingSignal(int signal) {
  restoreTerminal();
  endBySignal(signal);
}

void install(int signal, void (*handler)(int)) {
  struct sigaction previous {};
  // A signal ignored when the door started (as under nohup) stays ignored.
  if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

bool prepareSignals() {
  ::signal(SIGPIPE, SIG_IGN);
  if (signalPipe[0] < 0) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  }
  for (const int signal : kStopSignals) install(signal, onStopSignal);
  for (const int signal : kOtherEndingSignals) install(signal, onEndingSignal);
  return true;
}

std::uint64_t monotonicNow() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

// The most one write() is given: a pipe or terminal that poll() calls
// writable takes this much without blocking.
constexpr std::size_t kWriteSlice = PIPE_BUF;

class PosixCallerConnection final : public CallerConnection {
 public:
  PosixCallerConnection(int input, int output, bool socket, bool console)
      : input_(input), output_(output), socket_(socket) {
    // A terminal on standard input (the sysop's, or a caller's line the
    // board handed over as one) gives each key as it is pressed and echoes
    // nothing: the door draws every byte the caller sees.
    if (!socket && ::isatty(input_) == 1) {
      struct termios raw {};
      if (::tcgetattr(input_, &raw) == 0) {
        savedTerminal = raw;
        terminalSaved.store(true);
        ::cfmakeraw(&raw);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(input_, TCSAFLUSH, &raw);
      }
    }
    // The sysop's terminal shows the board's bytes as the nightly run draws
    // them; a caller's terminal is sent them as they are.
    utf8_ = console && ::isatty(output_) == 1 && userLocaleIsUtf8();
  }
  ~PosixCallerConnection() override {
    restoreTerminal();
    terminalSaved.store(false);
  }

  Arrival receive(int milliseconds, std::string& bytes) override {
    if (gone_) return Arrival::kGone;
    if (stopAsked.load()) return Arrival::kNothingYet;
    pollfd watched[2] = {{input_, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
    const int ready = ::poll(watched, 2, milliseconds < 0 ? 0 : milliseconds);
    if (ready <= 0 || stopAsked.load()) return Arrival::kNothingYet;
    if (watched[0].revents == 0) return Arrival::kNothingYet;
    if ((watched[0].revents & POLLNVAL) != 0) return lost();
    char buffer[4096];
    const ssize_t n = socket_ ? ::recv(input_, buffer, sizeof buffer, MSG_DONTWAIT)
                              : ::read(input_, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
      return Arrival::kBytes;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      return Arrival::kNothingYet;
    }
    return lost();
  }

  bool send(std::string_view bytes) override {
    if (!utf8_) return sendRaw(bytes);
    std::string shown;
    shown.reserve(bytes.size());
    for (const char byte : bytes) {
      const auto code = static_cast<unsigned char>(byte);
      if (code < 128) {
        shown += byte;
      } else {
        shown += cp437ToUtf8(code);
      }
    }
    return sendRaw(shown);
  }

  std::uint64_t monotonicMilliseconds() override { return monotonicNow(); }

  bool endAsked() override { return stopAsked.load(); }

 private:
  Arrival lost() {
    gone_ = true;
    return Arrival::kGone;
  }

  bool sendRaw(std::string_view bytes) {
    while (!bytes.empty()) {
      if (gone_ || stopAsked.load()) return false;
      pollfd watched[2] = {{output_, POLLOUT, 0}, {signalPipe[0], POLLIN, 0}};
      const int ready = ::poll(watched, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        gone_ = true;
        return false;
      }
      if ((watched[0].revents & POLLOUT) == 0) continue;
      const std::size_t size = bytes.size() < kWriteSlice ? bytes.size() : kWriteSlice;
      const ssize_t n = socket_ ? ::send(output_, bytes.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL)
                                : ::write(output_, bytes.data(), size);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        continue;
      } else {
        gone_ = true;
        return false;
      }
    }
    return true;
  }

  int input_;
  int output_;
  bool socket_;
  bool utf8_ = false;
  bool gone_ = false;
};

bool isOpenSocket(std::int64_t handle) {
  if (handle < 0 || handle > INT_MAX) return false;
  struct stat st {};
  return ::fstat(static_cast<int>(handle), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

Status makeCallerConnection(const CallerLine& line, std::unique_ptr<CallerConnection>& connection) {
  connection.reset();
  if (line.kind == CallerLine::Kind::kSocket && !isOpenSocket(line.handle)) {
    return Status(kRefusedConnection, "",
                  "handle " + std::to_string(line.handle) + " is not an open socket");
  }
  if (!prepareSignals()) {
    return Status(kRefusedConnection, "", "no pipe for signals: " + posixErrorText(errno));
  }
  switch (line.kind) {
    case CallerLine::Kind::kSocket: {
      const int fd = static_cast<int>(line.handle);
      connection = std::make_unique<PosixCallerConnection>(fd, fd, true, false);
      break;
    }
    case CallerLine::Kind::kStandardStreams:
      connection =
          std::make_unique<PosixCallerConnection>(STDIN_FILENO, STDOUT_FILENO, false, false);
      break;
    case CallerLine::Kind::kConsole:
      connection =
          std::make_unique<PosixCallerConnection>(STDIN_FILENO, STDOUT_FILENO, false, true);
      break;
  }
  return Status();
}

}  // namespace kestramo
