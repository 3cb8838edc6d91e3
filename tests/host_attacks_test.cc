// What another user, or whoever starts the program, can do to a run from
// outside it: start it with standard streams closed, hand it files that
// never end or never answer, run a second copy on the same bulletins. Each
// case is run with the built binary; the bulletins are checked byte for byte
// against those of an undisturbed run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "child_run.h"
#include "test_support.h"

namespace kestramo::test_support {
namespace {

const std::string kLogLine = "door A.BAT at 10:00\r\n";

struct Board {
  ScratchDirectory dir;
  explicit Board(std::size_t logLines = 1) {
    dir.write("KESTRAMO.DAT", boardConfiguration("LOGS", "B\\D.ANS", "B\\T.ANS") + "A,Alpha\r\n");
    dir.write("B/T.ANS", "old");
    setLog(logLines);
  }
  void setLog(std::size_t lines) const {
    std::string log;
    for (std::size_t i = 0; i < lines; ++i) log += kLogLine;
    dir.write("LOGS/SYSOP.LOG", log);
  }
  std::string time() const { return dir.read("B/T.ANS"); }
  std::string door() const { return dir.read("B/D.ANS"); }
};

// Where the screen text reaches "Creating Time Usage Bulletin" for a log of
// the given length.
std::size_t creatingTimeAt(const Board& board, std::size_t lines) {
  board.setLog(lines);
  const ChildEnd end = ChildRun(KESTRAMO_BINARY, board.dir.path(), {"0"}).finish();
  EXPECT_EQ(end.shellStatus(), 0) << end.errors;
  return end.output.find("Creating Time Usage Bulletin");
}

// The screen text is written in chunks of 64 KiB. With the log's length
// chosen so that a chunk fills while the time bulletin is being written, a
// run started without descriptor 1 would write that chunk into the
// temporary bulletin, which had taken the free number.
TEST(HostAttacks, ClosedStandardStreams) {
  constexpr std::size_t kChunk = 64 * 1024;
  Board board;
  const std::size_t low = 90000;
  const std::size_t high = 100000;
  const std::size_t atLow = creatingTimeAt(board, low);
  const std::size_t atHigh = creatingTimeAt(board, high);
  ASSERT_LT(atLow, kChunk - 60);
  ASSERT_GT(atHigh, kChunk);
  std::size_t lines = low + (high - low) * (kChunk - 20 - atLow) / (atHigh - atLow);
  while (creatingTimeAt(board, lines) + 36 < kChunk) lines += 20;
  while (creatingTimeAt(board, lines) + 8 > kChunk) lines -= 10;
  const ChildEnd plain = ChildRun(KESTRAMO_BINARY, board.dir.path(), {"0"}).finish();
  ASSERT_EQ(plain.shellStatus(), 0);
  const std::string time = board.time();
  const std::string door = board.door();
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    SCOPED_TRACE("descriptor " + std::to_string(fd) + " closed");
    board.dir.write("B/T.ANS", "old");
    board.dir.write("B/D.ANS", "old");
    ChildOptions closed;
    closed.closedDescriptors = {fd};
    const ChildEnd end = ChildRun(KESTRAMO_BINARY, board.dir.path(), {"0"}, closed).finish();
    EXPECT_EQ(end.shellStatus(), 0);
    // Compared whole but not printed: the screen text in a bulletin is 64 KiB.
    EXPECT_TRUE(board.time() == time) << board.time().substr(0, 80);
    EXPECT_TRUE(board.door() == door) << board.door().substr(0, 80);
    EXPECT_EQ(board.dir.list("B"), (std::vector<std::string>{"D.ANS", "T.ANS"}));
    if (fd != STDOUT_FILENO) {
      EXPECT_TRUE(end.output == plain.output);
    }
  }
  for (const char* viewer : {KESTRAMO_VIEW_BINARY, KESTRAMO_HISTORY_BINARY}) {
    SCOPED_TRACE(viewer);
    ChildOptions closed;
    closed.closedDescriptors = {STDIN_FILENO, STDERR_FILENO};
    const ChildEnd end = ChildRun(viewer, board.dir.path(), {"--version"}, closed).finish();
    EXPECT_EQ(end.shellStatus(), 0);
    EXPECT_NE(end.output, "");
  }
}

// Files that look regular to stat but are the kernel's: a read of
// /proc/kmsg waits for the next message, and a root run would drain the
// kernel's buffer.
TEST(HostAttacks, KernelFilesAreNoInput) {
  const struct {
    const char* linkAt;
    const char* what;
  } cases[] = {
      {"LOGS/SYSOP.LOG", "opening the day log: LOGS\\SYSOP.LOG"},
      {"KESTRAMO.DAT", "reading the configuration: KESTRAMO.DAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linkAt);
    Board board;
    std::filesystem::remove(board.dir.path() + "/" + c.linkAt);
    std::filesystem::create_symlink("/proc/self/status", board.dir.path() + "/" + c.linkAt);
    ChildOptions bounded;
    bounded.timeoutSeconds = 30;
    const ChildEnd end = ChildRun(KESTRAMO_BINARY, board.dir.path(), {}, bounded).finish();
    EXPECT_EQ(end.shellStatus(), 1);
    EXPECT_EQ(end.errors, std::string("kestramo: ") + c.what + " (" +
                              std::filesystem::canonical(board.dir.path()).string() + "/" +
                              c.linkAt +
                              "): a file of the kernel's /proc or /sys, not an ordinary file "
                              "(Critical Error 75)\n");
    EXPECT_EQ(board.dir.read("B/T.ANS"), "old");
  }
}

// The viewer reads only ordinary files, never waits, stops at the
// end-of-file mark and refuses what no bulletin is, its memory bounded.
TEST(HostAttacks, ViewerInputs) {
  ScratchDirectory dir;
  const std::string bulletin = "|14Door Usage\r\n";
  dir.write("B.ANS", bulletin + "\x1a");
  dir.write("MARKED.ANS", bulletin + "\x1a" + std::string(2 << 20, 'x'));
  dir.write("BIG.ANS", std::string((1 << 20) + 1, 'x'));
  ASSERT_EQ(::mkfifo((dir.path() + "/FIFO.ANS").c_str(), 0600), 0);
  // A sparse 4 GiB file costs no disk.
  ASSERT_EQ(
      ::truncate((dir.write("SPARSE.ANS", ""), dir.path() + "/SPARSE.ANS").c_str(), 4LL << 30), 0);
  ChildOptions bounded;
  bounded.timeoutSeconds = 30;
  const ChildEnd shown = ChildRun(KESTRAMO_VIEW_BINARY, dir.path(), {"--plain", "B.ANS"}).finish();
  ASSERT_EQ(shown.shellStatus(), 0) << shown.errors;
  const struct {
    const char* file;
    const char* reason;  // nullptr: shown as B.ANS is
  } cases[] = {
      {"MARKED.ANS", nullptr},
      {"FIFO.ANS", "a FIFO, not a regular file"},
      {"/dev/zero", "a character device, not a regular file"},
      {"SPARSE.ANS", "larger than 1048576 bytes, which no bulletin is"},
      {"BIG.ANS", "larger than 1048576 bytes, which no bulletin is"},
      {"/proc/self/status", "a file of the kernel's /proc or /sys, not an ordinary file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ChildEnd end =
        ChildRun(KESTRAMO_VIEW_BINARY, dir.path(), {"--plain", c.file}, bounded).finish();
    if (c.reason == nullptr) {
      EXPECT_EQ(end.shellStatus(), 0);
      EXPECT_EQ(end.output, shown.output);
      EXPECT_EQ(end.errors, "");
    } else {
      EXPECT_EQ(end.shellStatus(), 1);
      EXPECT_EQ(end.output, "");
      EXPECT_EQ(end.errors, std::string("kestramo-view: ") + c.file + ": " + c.reason + "\n");
    }
  }
}

// Two boards that name the same bulletins, in ..\\OUT: the first paused
// with its time bulletin in place and its door bulletin not yet.
struct SharedPair {
  ScratchDirectory dir;
  SharedPair() {
    for (const char* board : {"A", "B"}) {
      dir.write(std::string(board) + "/KESTRAMO.DAT",
                boardConfiguration("LOGS", "..\\OUT\\D.ANS", "..\\OUT\\T.ANS") + "A,Alpha\r\n");
    }
    dir.write("A/LOGS/SYSOP.LOG", kLogLine);
    dir.write("B/LOGS/SYSOP.LOG", kLogLine + kLogLine);
    reset();
  }
  void reset() const {
    dir.write("OUT/T.ANS", "old");
    dir.write("OUT/D.ANS", "old");
  }
  std::string board(const char* name) const { return dir.path() + "/" + name; }
  std::pair<std::string, std::string> pair() const {
    return {dir.read("OUT/T.ANS"), dir.read("OUT/D.ANS")};
  }
  ChildOptions paused() const {
    ChildOptions options;
    options.environment = {"KESTRAMO_PAUSE=before-rename 2",
                           "KESTRAMO_PAUSE_NOTE=" + dir.path() + "/paused"};
    return options;
  }
  bool waitForPause() const {
    for (int i = 0; i < 60000 && !dir.exists("paused"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return dir.exists("paused");
  }
};

TEST(HostAttacks, TwoRunsWritingOnePair) {
  SharedPair boards;
  ASSERT_EQ(ChildRun(KESTRAMO_BINARY, boards.board("A"), {}).finish().shellStatus(), 0);
  const auto fromA = boards.pair();
  ASSERT_EQ(ChildRun(KESTRAMO_BINARY, boards.board("B"), {}).finish().shellStatus(), 0);
  const auto fromB = boards.pair();
  ASSERT_NE(fromA, fromB);

  // The second run waits for the first and then writes its own pair.
  boards.reset();
  {
    ChildRun first(KESTRAMO_PAUSING_BINARY, boards.board("A"), {}, boards.paused());
    ASSERT_TRUE(boards.waitForPause());
    ChildRun second(KESTRAMO_BINARY, boards.board("B"), {});
    // Time enough for an unhindered run to finish; a waiting one shows
    // nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(boards.pair(), std::make_pair(fromA.first, std::string("old")));
    first.signal(SIGCONT);
    EXPECT_EQ(first.finish().shellStatus(), 0);
    const ChildEnd end = second.finish();
    EXPECT_EQ(end.shellStatus(), 0) << end.errors;
    EXPECT_EQ(boards.pair(), fromB);
  }

  // One that waits in vain gives up with the reason and touches nothing.
  boards.reset();
  std::filesystem::remove(boards.dir.path() + "/paused");
  ChildRun first(KESTRAMO_PAUSING_BINARY, boards.board("A"), {}, boards.paused());
  ASSERT_TRUE(boards.waitForPause());
  ChildOptions impatient;
  impatient.environment = {"KESTRAMO_PAUSE_LOCK_WAIT=100"};
  const ChildEnd end = ChildRun(KESTRAMO_PAUSING_BINARY, boards.board("B"), {}, impatient).finish();
  EXPECT_EQ(end.shellStatus(), 1);
  EXPECT_EQ(end.errors, "kestramo: creating the time usage bulletin: ..\\OUT\\T.ANS (" +
                            std::filesystem::canonical(boards.dir.path()).string() +
                            "/OUT): another run kept writing bulletins in this directory for the "
                            "whole wait for its lock (Critical Error 70)\n");
  EXPECT_TRUE(end.output.ends_with("Critical Error  70  has occurred...Aborting\r\n"))
      << end.output;
  first.signal(SIGCONT);
  EXPECT_EQ(first.finish().shellStatus(), 0);
  EXPECT_EQ(boards.pair(), fromA);
}

// A user who may only read the bulletins' directory, with a process that
// takes an exclusive flock on it and, when asked, tries the pair's lock
// file. Its answers: 'y' once it holds the directory, then per question 'a'
// when the lock file could not be opened for want of permission.
class ReadersLock {
 public:
  static constexpr uid_t kReader = 65534;
  explicit ReadersLock(const std::string& directory) {
    const std::string lockFile = directory + "/.kestramo.lock";
    if (::pipe(answers_) != 0 || ::pipe(questions_) != 0) return;
    pid_ = ::fork();
    if (pid_ != 0) {
      ::close(answers_[1]);
      ::close(questions_[0]);
      return;
    }
    ::close(answers_[0]);
    ::close(questions_[1]);
    char held = 'n';
    if (::setgid(kReader) == 0 && ::setuid(kReader) == 0) {
      const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
      if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) held = 'y';
    }
    if (::write(answers_[1], &held, 1) != 1) ::_exit(1);
    char question;
    while (::read(questions_[0], &question, 1) == 1) {
      const int fd = ::open(lockFile.c_str(), O_RDONLY | O_NONBLOCK);
      const char answer = fd < 0 && errno == EACCES ? 'a' : 'o';
      if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
      if (::write(answers_[1], &answer, 1) != 1) break;
    }
    ::_exit(0);
  }
  ~ReadersLock() {
    ::close(questions_[1]);
    ::close(answers_[0]);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  char answer() const {
    char c = '?';
    return ::read(answers_[0], &c, 1) == 1 ? c : '?';
  }
  char tryLockFile() const {
    const char question = 'q';
    return ::write(questions_[1], &question, 1) == 1 ? answer() : '?';
  }

 private:
  int answers_[2] = {-1, -1};
  int questions_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// Whoever may read a directory can lock it; the pair's lock is a file only
// the run's own user can open, so her lock holds no run up: a run that waits
// a tenth of a second for its lock still writes both bulletins.
TEST(HostAttacks, AReadersLockHoldsNoRunUp) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's lock needs root to make";
  SharedPair boards;
  for (std::filesystem::path p = boards.dir.path() + "/OUT"; p != p.root_path();
       p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
      if (p.string().starts_with(boards.dir.path())) {
        ::chmod(p.c_str(), 0755);
      } else {
        GTEST_SKIP() << p << " cannot be reached by another user";
      }
    }
  }
  const ReadersLock reader(boards.dir.path() + "/OUT");
  ASSERT_EQ(reader.answer(), 'y');

  ChildOptions options = boards.paused();
  options.environment.push_back("KESTRAMO_PAUSE_LOCK_WAIT=100");
  ChildRun first(KESTRAMO_PAUSING_BINARY, boards.board("A"), {}, options);
  ASSERT_TRUE(boards.waitForPause());
  // The first run holds its lock file now; she cannot even open it.
  EXPECT_EQ(reader.tryLockFile(), 'a');
  first.signal(SIGCONT);
  const ChildEnd firstEnd = first.finish();
  EXPECT_EQ(firstEnd.shellStatus(), 0) << firstEnd.errors;
  EXPECT_NE(boards.pair(), std::make_pair(std::string("old"), std::string("old")));

  boards.reset();
  ChildOptions impatient;
  impatient.environment = {"KESTRAMO_PAUSE_LOCK_WAIT=100"};
  const ChildEnd end = ChildRun(KESTRAMO_PAUSING_BINARY, boards.board("B"), {}, impatient).finish();
  EXPECT_EQ(end.shellStatus(), 0) << end.errors;
  EXPECT_EQ(end.errors, "");
  EXPECT_NE(boards.dir.read("OUT/T.ANS"), "old");
  EXPECT_NE(boards.dir.read("OUT/D.ANS"), "old");
  EXPECT_EQ(boards.dir.list("OUT"), (std::vector<std::string>{"D.ANS", "T.ANS"}));
}

}  // namespace
}  // namespace kestramo::test_support
