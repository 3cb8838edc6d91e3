// Runs that end early or hit a limit: a signal that ends the run at the
// moment a bulletin is complete but not renamed (and just after), signals at
// random moments, a file-size limit, and the temporary file a run killed
// outright leaves for the next run to clean. In every case each bulletin is
// the previous file or the new one byte for byte, and no temporary file is
// left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_run.h"
#include "test_support.h"

namespace kestramo::test_support {
namespace {

namespace fs = std::filesystem;

const std::string kOldTime = "old time bulletin\r\n";
const std::string kOldDoor = "old door bulletin\r\n";

// Every signal that ends a run by default and can be caught (SIGQUIT and
// SIGXCPU with a core dump, which the child is started without).
const std::vector<int> kEndingSignals = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                                         SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

std::string generalFailure(int failure) {
  return "\r\n\x07"
         "Critical Error  " +
         std::to_string(failure) + "  has occurred...Aborting\r\n";
}

// One door, one day log, the earlier bulletins in BULLETIN.
struct Board {
  ScratchDirectory dir;
  Board() {
    dir.write("KESTRAMO.DAT",
              boardConfiguration("LOGS", "BULLETIN\\D.ANS", "BULLETIN\\T.ANS") + "A,Alpha\r\n");
    dir.write("LOGS/SYSOP.LOG", "door A.BAT at 10:00\r\ndoor A.BAT at 23:10\r\n");
    dir.write("BULLETIN/T.ANS", kOldTime);
    dir.write("BULLETIN/D.ANS", kOldDoor);
  }
  std::string time() const { return dir.read("BULLETIN/T.ANS"); }
  std::string door() const { return dir.read("BULLETIN/D.ANS"); }
  // Names in BULLETIN other than the two bulletins.
  std::vector<std::string> strays() const {
    std::vector<std::string> names = dir.list("BULLETIN");
    std::erase_if(names,
                  [](const std::string& name) { return name == "T.ANS" || name == "D.ANS"; });
    return names;
  }
};

// The bulletins of an uninterrupted run today.
struct NewBulletins {
  std::string time;
  std::string door;
};

NewBulletins newBulletins() {
  Board board;
  ChildRun run(KESTRAMO_BINARY, board.dir.path(), {});
  const ChildEnd end = run.finish();
  EXPECT_EQ(end.shellStatus(), 0);
  EXPECT_NE(board.time(), kOldTime);
  return {board.time(), board.door()};
}

ChildOptions pausedAt(const std::string& moment, const std::string& note) {
  ChildOptions options;
  options.environment = {"KESTRAMO_PAUSE=" + moment, "KESTRAMO_PAUSE_NOTE=" + note};
  return options;
}

// Under qemu-user the emulator reports a signal that ended the program it ran
// on standard error; that line is the emulator's own, not the run's.
std::string runsOwnErrors(std::string errors) {
  constexpr std::string_view kEmulatorsReport = "qemu: uncaught target signal ";
  if (errors.starts_with(kEmulatorsReport)) errors.erase(0, errors.find('\n') + 1);
  return errors;
}

bool waitForFile(const std::string& path) {
  for (int i = 0; i < 60000; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The pausing build stops where the case says; the signal comes then.
TEST(Interruptions, SignalBetweenWritingAndRenaming) {
  const NewBulletins fresh = newBulletins();
  const struct {
    const char* pause;
    const char* temporaryPrefix;  // what must lie beside the bulletin then
    bool timeIsNew;
  } moments[] = {
      {"before-rename 1", ".T.ANS.", false},
      {"after-rename 1", nullptr, true},
      {"before-rename 2", ".D.ANS.", true},
  };
  for (int signal : kEndingSignals) {
    for (const auto& moment : moments) {
      SCOPED_TRACE(std::string(strsignal(signal)) + ", " + moment.pause);
      Board board;
      const std::string note = board.dir.path() + "/paused";
      ChildRun run(KESTRAMO_PAUSING_BINARY, board.dir.path(), {}, pausedAt(moment.pause, note));
      ASSERT_TRUE(waitForFile(note));
      // The pair's lock file lies beside the bulletins while the run writes.
      const std::vector<std::string> during = board.strays();
      ASSERT_EQ(during.size(), moment.temporaryPrefix != nullptr ? 2u : 1u);
      EXPECT_EQ(during.back(), ".kestramo.lock");
      if (moment.temporaryPrefix != nullptr) {
        EXPECT_TRUE(during.front().starts_with(moment.temporaryPrefix)) << during.front();
      }
      run.signal(signal);
      const ChildEnd end = run.finish();
      EXPECT_TRUE(end.signalled);
      EXPECT_EQ(end.shellStatus(), 128 + signal);
      EXPECT_EQ(runsOwnErrors(end.errors), "");
      EXPECT_EQ(board.strays(), std::vector<std::string>{});
      EXPECT_EQ(board.time(), moment.timeIsNew ? fresh.time : kOldTime);
      EXPECT_EQ(board.door(), kOldDoor);
    }
  }
}

// Under nohup the hangup is ignored: the run goes on to the end.
TEST(Interruptions, IgnoredHangupStaysIgnored) {
  const NewBulletins fresh = newBulletins();
  Board board;
  const std::string note = board.dir.path() + "/paused";
  ChildOptions nohup = pausedAt("before-rename 1", note);
  nohup.ignoredSignal = SIGHUP;
  ChildRun run(KESTRAMO_PAUSING_BINARY, board.dir.path(), {}, nohup);
  ASSERT_TRUE(waitForFile(note));
  run.signal(SIGHUP);
  run.signal(SIGCONT);
  const ChildEnd end = run.finish();
  EXPECT_EQ(end.shellStatus(), 0);
  EXPECT_EQ(board.time(), fresh.time);
  EXPECT_EQ(board.door(), fresh.door);
  EXPECT_EQ(board.strays(), std::vector<std::string>{});
}

// A signal at any moment of the run, from before the program is loaded to
// after the last rename: the delays spread over as long as a whole run
// takes, from the fork to the parent's wait. Nothing here depends on how fast the machine is, only
// how the moments fall.
TEST(Interruptions, SignalsAtRandomMoments) {
  const NewBulletins fresh = newBulletins();
  std::vector<double> durations;
  for (int i = 0; i < 5; ++i) {
    Board board;
    const auto start = std::chrono::steady_clock::now();
    ChildRun run(KESTRAMO_BINARY, board.dir.path(), {});
    run.finish();
    durations.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(durations.begin(), durations.end());
  std::mt19937 random(20261222);
  std::uniform_real_distribution<double> delay(0, durations[2]);
  int killed = 0;
  int timeOnly = 0;
  constexpr int kRuns = 300;
  for (int i = 0; i < kRuns; ++i) {
    const int signal = kEndingSignals[static_cast<std::size_t>(i) % kEndingSignals.size()];
    Board board;
    ChildRun run(KESTRAMO_BINARY, board.dir.path(), {});
    std::this_thread::sleep_for(std::chrono::duration<double, std::micro>(delay(random)));
    run.signal(signal);
    const ChildEnd end = run.finish();
    SCOPED_TRACE("run " + std::to_string(i) + ", " + strsignal(signal));
    EXPECT_TRUE(end.shellStatus() == 0 || end.shellStatus() == 128 + signal) << end.shellStatus();
    killed += end.signalled;
    const std::string time = board.time();
    const std::string door = board.door();
    EXPECT_TRUE(time == kOldTime || time == fresh.time) << time;
    EXPECT_TRUE(door == kOldDoor || door == fresh.door) << door;
    // The door bulletin is written after the time bulletin.
    EXPECT_FALSE(time == kOldTime && door != kOldDoor);
    timeOnly += time != kOldTime && door == kOldDoor;
    EXPECT_EQ(board.strays(), std::vector<std::string>{});
  }
  std::printf("%d of %d runs ended by the signal, %d of them between the two bulletins\n", killed,
              kRuns, timeOnly);
}

// As under "ulimit -f 1": the time bulletin cannot grow past 1024 bytes,
// which reads as a full disk.
TEST(Interruptions, FileSizeLimitReadsAsAFullDisk) {
  Board board;
  ChildOptions limited;
  limited.fileSizeLimit = 1024;
  ChildRun run(KESTRAMO_BINARY, board.dir.path(), {}, limited);
  const ChildEnd end = run.finish();
  EXPECT_EQ(end.shellStatus(), 1);
  EXPECT_TRUE(end.output.ends_with(generalFailure(61))) << end.output;
  EXPECT_EQ(end.errors, "kestramo: writing the time usage bulletin: BULLETIN\\T.ANS (" +
                            fs::canonical(board.dir.path()).string() +
                            "/BULLETIN/T.ANS): " + std::strerror(EFBIG) + " (Critical Error 61)\n");
  EXPECT_EQ(board.time(), kOldTime);
  EXPECT_EQ(board.door(), kOldDoor);
  EXPECT_EQ(board.strays(), std::vector<std::string>{});
}

// SIGKILL cannot be caught: the run leaves its temporary file and its lock
// file. The next run takes the lock file that nobody holds and removes it,
// and the temporary file once it is old enough not to be another run's.
TEST(Interruptions, NextRunRemovesWhatAKilledRunLeft) {
  const NewBulletins fresh = newBulletins();
  Board board;
  const std::string note = board.dir.path() + "/paused";
  {
    ChildRun run(KESTRAMO_PAUSING_BINARY, board.dir.path(), {}, pausedAt("before-rename 2", note));
    ASSERT_TRUE(waitForFile(note));
    run.signal(SIGKILL);
    EXPECT_EQ(run.finish().shellStatus(), 128 + SIGKILL);
  }
  std::vector<std::string> left = board.strays();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(left.front().starts_with(".D.ANS."));
  EXPECT_EQ(left.back(), ".kestramo.lock");
  left.pop_back();
  const std::string path = board.dir.path() + "/BULLETIN/" + left.front();

  // A minute later it may still be a slow run's own: kept.
  const time_t now = std::time(nullptr);
  const struct timespec minute[2] = {{now - 60, 0}, {now - 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), minute, 0), 0);
  ChildRun(KESTRAMO_BINARY, board.dir.path(), {}).finish();
  EXPECT_EQ(board.strays(), left);

  const struct timespec hour[2] = {{now - 3600, 0}, {now - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), hour, 0), 0);
  ChildRun run(KESTRAMO_BINARY, board.dir.path(), {});
  EXPECT_EQ(run.finish().shellStatus(), 0);
  EXPECT_EQ(board.strays(), std::vector<std::string>{});
  EXPECT_EQ(board.time(), fresh.time);
  EXPECT_EQ(board.door(), fresh.door);
}

}  // namespace
}  // namespace kestramo::test_support
