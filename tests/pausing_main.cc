// kestramo with a pause point, for the tests of signals that come at the
// moment a bulletin is complete but not yet renamed, or just renamed. It is
// the program itself, with replacement steps that stop at the chosen moment:
// the product binary has no such point, not even an inert one.
//
// KESTRAMO_PAUSE="before-rename N" or "after-rename N" chooses the moment
// (the N-th bulletin); KESTRAMO_PAUSE_NOTE names a file created once paused.
// SIGCONT lets a paused run go on (every signal that ends a process is the
// run's own to handle). KESTRAMO_PAUSE_LOCK_WAIT sets, in milliseconds, how
// long the run waits for another writing the same bulletins.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/posix_signals.h"
#include "run/command_line.h"
#include "run/run_statistics.h"

namespace {

volatile sig_atomic_t resumed = 0;

void onResume(int) { resumed = 1; }

class PausingSteps : public kestramo::ReplacementSteps {
 public:
  PausingSteps() {
    const char* pause = std::getenv("KESTRAMO_PAUSE");
    const char* note = std::getenv("KESTRAMO_PAUSE_NOTE");
    if (pause == nullptr || note == nullptr) return;
    const std::string moment = pause;
    const std::size_t blank = moment.find(' ');
    if (blank == std::string::npos) return;
    beforeRename_ = moment.substr(0, blank) == "before-rename";
    bulletin_ = std::atoi(moment.c_str() + blank + 1);
    note_ = note;
  }

  int renameFile(int dir, const std::string& from, const std::string& to) override {
    ++renames_;
    if (beforeRename_ && renames_ == bulletin_) pauseHere();
    return ReplacementSteps::renameFile(dir, from, to);
  }

  int syncDirectory(int dir) override {
    if (!beforeRename_ && renames_ == bulletin_) pauseHere();
    return ReplacementSteps::syncDirectory(dir);
  }

 private:
  void pauseHere() {
    struct sigaction action {};
    action.sa_handler = onResume;
    sigaction(SIGCONT, &action, nullptr);
    // Blocked until the wait, so that a resume sent at once is not lost.
    sigset_t resume;
    sigset_t waiting;
    sigemptyset(&resume);
    sigaddset(&resume, SIGCONT);
    pthread_sigmask(SIG_BLOCK, &resume, &waiting);
    sigdelset(&waiting, SIGCONT);
    const int fd = ::open(note_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    while (!resumed) sigsuspend(&waiting);
  }

  bool beforeRename_ = false;
  int bulletin_ = 0;
  int renames_ = 0;
  std::string note_;
};

}  // namespace

int main(int argc, char** argv) {
  kestramo::ignoreClosedPipes();
  PausingSteps steps;
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const char* lockWait = std::getenv("KESTRAMO_PAUSE_LOCK_WAIT");
  const std::chrono::milliseconds wait = lockWait != nullptr
                                             ? std::chrono::milliseconds(std::atol(lockWait))
                                             : kestramo::kOutputLockWait;
  kestramo::PosixPlatform platform(
      kestramo::parseCommandLine(arguments).dayText,
      std::make_unique<kestramo::PosixFileSystem>(kestramo::DriveMap(), steps, wait));
  return kestramo::runStatistics(platform);
}
