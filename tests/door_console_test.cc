// The built kestramo-door for the sysop at the console (DOOR32.SYS comm
// type 0), on a terminal of the test's own (a pseudo-terminal): each key
// as it is pressed while the door runs, and the terminal as it was once the
// door ends, by Q or by a signal, whether the door ends the call or the
// signal ends the door.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "test_support.h"

namespace kestramo::test_support {
namespace {

class ConsoleCall {
 public:
  ConsoleCall(const std::string& directory, const std::vector<std::string>& arguments) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const std::string slaveName = ::ptsname(master_);
    slave_ = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) return;
    ::tcgetattr(slave_, &before_);
    std::vector<std::string> words{KESTRAMO_DOOR_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = execWords(words);
    pid_ = ::fork();
    if (pid_ == 0) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGPIPE}) ::signal(signal, SIG_DFL);
      ::setsid();
      const int terminal = ::open(slaveName.c_str(), O_RDWR);
      if (terminal < 0 || ::dup2(terminal, 0) < 0 || ::dup2(terminal, 1) < 0) _exit(126);
      const int null = ::open("/dev/null", O_WRONLY);
      if (null < 0 || ::dup2(null, 2) < 0) _exit(126);
      if (::chdir(directory.c_str()) != 0) _exit(126);
      ::alarm(30);
      ::execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~ConsoleCall() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  ConsoleCall(const ConsoleCall&) = delete;
  ConsoleCall& operator=(const ConsoleCall&) = delete;

  bool started() const { return pid_ > 0; }
  // Reads what the door drew until it has been quiet for a moment, waiting
  // at most firstMilliseconds for its first byte.
  std::string read(int firstMilliseconds = 5000) {
    std::string got;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limit) {
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, got.empty() ? firstMilliseconds : 500) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  void type(const std::string& keys) const {
    EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void signal(int number) const { ::kill(pid_, number); }
  // The status as a shell reports it, once the door ended (bounded).
  int end() {
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      read(100);
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
      }
    }
    return -1;
  }
  struct termios now() const {
    struct termios settings {};
    ::tcgetattr(slave_, &settings);
    return settings;
  }
  const struct termios& before() const { return before_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  struct termios before_ {};
};

TEST(DoorConsoleTest, TheTerminalIsRawWhileTheDoorRunsAndAsItWasAfter) {
  ScratchDirectory board;
  board.write("KESTRAMO.DAT", boardConfiguration("LOGS") + "A,Alpha\r\n");
  board.write("LOGS/SYSOP.LOG", crlfLines({"   Opened door A.BAT at 09:00"}));
  ASSERT_EQ(runBinary(board.path(), {"--history", "history.db"}).status, 0);
  board.write("DOOR32.SYS",
              crlfLines({"0", "0", "0", "Board", "1", "Sysop", "Sysop", "100", "30", "1", "1"}));
  const struct {
    const char* name;
    int signal;  // 0: the sysop presses Q
    int status;
  } cases[] = {
      {"Q", 0, 0},
      {"SIGTERM, which ends the call", SIGTERM, 0},
      {"SIGHUP, which ends the call", SIGHUP, 0},
      {"SIGUSR1, which ends the door", SIGUSR1, 128 + SIGUSR1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ConsoleCall call(board.path(), {"--history", "history.db", "DOOR32.SYS"});
    ASSERT_TRUE(call.started());
    EXPECT_FALSE(call.read().empty());
    const struct termios during = call.now();
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
    ASSERT_NE(call.before().c_lflag & (ICANON | ECHO), 0u);
    if (row.signal == 0) {
      call.type("Q");
    } else {
      call.signal(row.signal);
    }
    EXPECT_EQ(call.end(), row.status);
    const struct termios after = call.now();
    EXPECT_EQ(after.c_lflag, call.before().c_lflag);
    EXPECT_EQ(after.c_iflag, call.before().c_iflag);
    EXPECT_EQ(after.c_oflag, call.before().c_oflag);
  }
}

}  // namespace
}  // namespace kestramo::test_support
