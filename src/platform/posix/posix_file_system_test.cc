#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/posix_signals.h"
#include "sync_watch.h"
#include "test_support.h"
#include "text/failure.h"

namespace kestramo {
namespace {

namespace fs = std::filesystem;

using test_support::componentsOf;

class PosixFileSystemTest : public testing::Test {
 protected:
  // The host path of a name below the test directory, written as the board would.
  HostPath at(std::initializer_list<std::string> names) const {
    HostPath path = componentsOf(root_);
    path.insert(path.end(), names);
    return path;
  }

  void write(const std::string& name, const std::string& bytes) const {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }

  std::string contents(const std::string& name) const {
    std::ifstream in(root_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::set<std::string> entries(const std::string& dir = ".") const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_ / dir)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  Status readAll(const HostPath& path, std::string& bytes) {
    std::unique_ptr<InputFile> file;
    if (Status open = files_.openInput(path, file); !open.ok()) return open;
    char buffer[4];
    std::size_t n = 0;
    while (file->read(buffer, sizeof buffer, n).ok() && n > 0) bytes.append(buffer, n);
    return file->close();
  }

  Status replace(const HostPath& path, const std::string& bytes) {
    std::unique_ptr<OutputFile> file;
    if (Status open = files_.openOutput(path, file); !open.ok()) return open;
    if (Status written = file->write(bytes.data(), bytes.size()); !written.ok()) return written;
    return file->commit();
  }

  test_support::ScratchDirectory scratch_;
  const fs::path root_ = fs::canonical(scratch_.path());
  PosixFileSystem files_;
};

TEST_F(PosixFileSystemTest, InputFindsNamesWhateverTheirCase) {
  write("board/Logs/sysop.log", "today");
  write("board/Logs/SYSOP1.LOG", "upper");
  write("board/Logs/sysop1.log", "lower");
  write("board/Logs/Sysop2.log", "capital");
  write("board/Logs/sysop2.log", "small");
  for (const std::string spelling : {"sYsop3.log", "Sysop3.log", "SYSOP3.LOG", "sysop3.LOG"}) {
    write("board/Logs/" + spelling, spelling);
  }
  const struct {
    HostPath path;
    int failure;
    std::string bytes;
  } cases[] = {
      {at({"BOARD", "LOGS", "SYSOP.LOG"}), 0, "today"},
      {at({"board", "Logs", "sysop.log"}), 0, "today"},
      {at({"board", "Logs", "sysop1.log"}), 0, "lower"},  // the exact spelling wins
      {at({"board", "Logs", "SySoP1.log"}), 0, "upper"},  // else the smallest spelling
      {at({"board", "Logs", "SYSOP2.LOG"}), 0, "capital"},
      {at({"board", "Logs", "sysop3.log"}), 0, "SYSOP3.LOG"},
      {at({"BOARD", "LOGS", "SYSOP9.LOG"}), kFileNotFound, ""},
      {at({"BOARD", "NONE", "SYSOP.LOG"}), kPathNotFound, ""},
      {at({"BOARD", "LOGS", "SYSOP.LOG", "X"}), kPathNotFound, ""},
      {at({"BOARD", "LOGS"}), kPathFileAccessError, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    std::string bytes;
    EXPECT_EQ(readAll(c.path, bytes).failure(), c.failure);
    EXPECT_EQ(bytes, c.bytes);
  }
}

// None of these may block: a FIFO without a writer is refused at once.
TEST_F(PosixFileSystemTest, InputReadsOnlyRegularFiles) {
  ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
  fs::create_directory(root_ / "dir");
  fs::create_symlink("dir", root_ / "dirlink");
  for (const HostPath& path :
       {at({"PIPE"}), at({"DIR"}), at({"dirlink"}), HostPath{"dev", "null"}, HostPath{}}) {
    SCOPED_TRACE(testing::PrintToString(path));
    std::unique_ptr<InputFile> file;
    EXPECT_EQ(files_.openInput(path, file).failure(), kPathFileAccessError);
    EXPECT_EQ(file, nullptr);
  }
}

// The import's directories: the ordinary files, links to them followed,
// by a name found as the input's are; anything that is no directory lists
// nothing and is left to the open of a file to tell.
TEST_F(PosixFileSystemTest, ListsTheOrdinaryFilesOfADirectory) {
  write("old/SYSOP1.LOG", "a");
  write("old/sysop2.log.gz", "b");
  write("old/deeper/SYSOP3.LOG", "c");
  ASSERT_EQ(::mkfifo((root_ / "old" / "pipe.log").c_str(), 0600), 0);
  fs::create_symlink("SYSOP1.LOG", root_ / "old" / "linked.log");
  fs::create_symlink("missing", root_ / "old" / "dangling.log");
  fs::create_symlink("old", root_ / "oldlink");
  const struct {
    HostPath path;
    bool directory;
    std::set<std::string> names;
  } cases[] = {
      {at({"OLD"}), true, {"SYSOP1.LOG", "sysop2.log.gz", "linked.log"}},
      {at({"oldlink"}), true, {"SYSOP1.LOG", "sysop2.log.gz", "linked.log"}},
      {at({"old", "deeper"}), true, {"SYSOP3.LOG"}},
      {at({"old", "SYSOP1.LOG"}), false, {}},
      {at({"old", "pipe.log"}), false, {}},
      {at({"none"}), false, {}},
      {at({"none", "deeper"}), false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    bool directory = !c.directory;
    std::vector<std::string> names{"left over"};
    EXPECT_TRUE(files_.listFiles(c.path, directory, names).ok());
    EXPECT_EQ(directory, c.directory);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), c.names);
  }
}

TEST_F(PosixFileSystemTest, ReplaceKeepsPermissionsAndSpelling) {
  write("doors.bbs", "old bulletin");
  fs::permissions(root_ / "doors.bbs", fs::perms(0640));
  ASSERT_TRUE(replace(at({"DOORS.BBS"}), "new").ok());
  EXPECT_EQ(contents("doors.bbs"), "new");
  EXPECT_EQ(fs::status(root_ / "doors.bbs").permissions(), fs::perms(0640));
  EXPECT_EQ(entries(), (std::set<std::string>{"doors.bbs"}));

  const mode_t previous = ::umask(027);
  EXPECT_TRUE(replace(at({"TIME.BBS"}), "").ok());
  ::umask(previous);
  EXPECT_EQ(fs::status(root_ / "TIME.BBS").permissions(), fs::perms(0640));
  EXPECT_EQ(entries(), (std::set<std::string>{"doors.bbs", "TIME.BBS"}));
}

TEST_F(PosixFileSystemTest, LinkStaysAndItsTargetIsReplaced) {
  write("real/doors.bbs", "old");
  fs::create_symlink("real/doors.bbs", root_ / "doors.bbs");
  fs::create_symlink(root_ / "real" / "time.bbs", root_ / "time.bbs");  // dangling, absolute
  ASSERT_TRUE(replace(at({"DOORS.BBS"}), "new doors").ok());
  ASSERT_TRUE(replace(at({"TIME.BBS"}), "new time").ok());
  EXPECT_EQ(fs::read_symlink(root_ / "doors.bbs"), "real/doors.bbs");
  EXPECT_EQ(fs::read_symlink(root_ / "time.bbs"), root_ / "real" / "time.bbs");
  EXPECT_EQ(contents("real/doors.bbs"), "new doors");
  EXPECT_EQ(contents("real/time.bbs"), "new time");
  EXPECT_EQ(entries("real"), (std::set<std::string>{"doors.bbs", "time.bbs"}));
}

TEST_F(PosixFileSystemTest, DiscardLeavesTheTargetAsItWas) {
  write("doors.bbs", "old bulletin\r\n");
  {
    std::unique_ptr<OutputFile> file;
    ASSERT_TRUE(files_.openOutput(at({"doors.bbs"}), file).ok());
    EXPECT_FALSE(file->isDevice());
    ASSERT_TRUE(file->write("half", 4).ok());
    EXPECT_EQ(contents("doors.bbs"), "old bulletin\r\n");
    file->discard();
  }
  {
    std::unique_ptr<OutputFile> file;
    ASSERT_TRUE(files_.openOutput(at({"doors.bbs"}), file).ok());
    ASSERT_TRUE(file->write("half", 4).ok());
  }  // dropped without a commit
  EXPECT_EQ(contents("doors.bbs"), "old bulletin\r\n");
  EXPECT_EQ(entries(), (std::set<std::string>{"doors.bbs"}));
}

TEST_F(PosixFileSystemTest, OutputRefusals) {
  write("readonly.bbs", "keep");
  fs::permissions(root_ / "readonly.bbs", fs::perms(0444));
  fs::create_directory(root_ / "dir.bbs");
  ASSERT_EQ(::mkfifo((root_ / "pipe.bbs").c_str(), 0600), 0);
  const struct {
    HostPath path;
    int failure;
  } cases[] = {
      {at({"READONLY.BBS"}), kPathFileAccessError},
      {at({"DIR.BBS"}), kPathFileAccessError},
      {at({"PIPE.BBS"}), kPathFileAccessError},  // no reader: refused, not waited for
      {at({"NONE", "DOORS.BBS"}), kPathNotFound},
      {at({"READONLY.BBS", "DOORS.BBS"}), kPathNotFound},
      {HostPath{}, kPathFileAccessError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    std::unique_ptr<OutputFile> file;
    EXPECT_EQ(files_.openOutput(c.path, file).failure(), c.failure);
  }
  EXPECT_EQ(contents("readonly.bbs"), "keep");
  EXPECT_EQ(entries(), (std::set<std::string>{"readonly.bbs", "dir.bbs", "pipe.bbs"}));
}

TEST_F(PosixFileSystemTest, DevicesAreWrittenDirectly) {
  std::unique_ptr<OutputFile> file;
  ASSERT_TRUE(files_.openOutput({"dev", "null"}, file).ok());
  EXPECT_TRUE(file->isDevice());
  EXPECT_TRUE(file->write("x", 1).ok());
  EXPECT_TRUE(file->commit().ok());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  if (fs::exists("/dev/full")) {
    ASSERT_TRUE(files_.openOutput({"dev", "full"}, file).ok());
    EXPECT_EQ(file->write("x", 1).failure(), kDiskFull);
  }

  // A FIFO whose reader goes away refuses the write; the process lives on,
  // with SIGPIPE ignored as both programs have it from their start.
  ignoreClosedPipes();
  ASSERT_EQ(::mkfifo((root_ / "pipe.bbs").c_str(), 0600), 0);
  const int reader = ::open((root_ / "pipe.bbs").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(files_.openOutput(at({"PIPE.BBS"}), file).ok());
  EXPECT_TRUE(file->isDevice());
  ::close(reader);
  EXPECT_EQ(file->write("x", 1).failure(), kPathFileAccessError);
  EXPECT_EQ(entries(), (std::set<std::string>{"pipe.bbs"}));
}

// /dev/stdout and its kin lead through the kernel's links to open files,
// which name a pipe by a text that is no path; the bulletin still reaches
// the pipe, written directly.
TEST_F(PosixFileSystemTest, StreamsReachedThroughTheKernelsLinksAreWrittenDirectly) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string descriptor = std::to_string(ends[1]);
  fs::create_symlink("/proc/self/fd/" + descriptor, root_ / "out.ans");  // as /dev/stdout is
  for (const HostPath& path : {HostPath{"proc", "self", "fd", descriptor}, at({"OUT.ANS"})}) {
    SCOPED_TRACE(testing::PrintToString(path));
    std::unique_ptr<OutputFile> file;
    ASSERT_TRUE(files_.openOutput(path, file).ok());
    EXPECT_TRUE(file->isDevice());
    EXPECT_TRUE(file->write("bulletin", 8).ok());
    EXPECT_TRUE(file->commit().ok());
    char bytes[16] = {};
    EXPECT_EQ(::read(ends[0], bytes, sizeof bytes), 8);
    EXPECT_EQ(std::string(bytes), "bulletin");
  }
  EXPECT_EQ(entries(), (std::set<std::string>{"out.ans"}));
  ::close(ends[0]);
  ::close(ends[1]);
}

// What the diagnostic line shows: the file as the host spells it (or the
// part that could not be found) and why the host refused.
TEST_F(PosixFileSystemTest, EachOpenGivesTheHostPathAndTheReason) {
  write("board/Logs/sysop.log", "today");
  write("board/readonly.bbs", "keep");
  fs::permissions(root_ / "board" / "readonly.bbs", fs::perms(0444));
  ASSERT_EQ(::mkfifo((root_ / "board" / "pipe").c_str(), 0600), 0);
  const struct {
    bool output;
    HostPath path;
    int failure;
    std::string hostPath;  // below the test directory
    std::string reason;
  } cases[] = {
      {false, at({"BOARD", "LOGS", "SYSOP.LOG"}), 0, "/board/Logs/sysop.log", ""},
      {false, at({"BOARD", "LOGS", "SYSOP9.LOG"}), kFileNotFound, "/board/Logs/SYSOP9.LOG",
       "No such file or directory"},
      {false, at({"BOARD", "NONE", "SYSOP.LOG"}), kPathNotFound, "/board/NONE",
       "No such file or directory"},
      {false, at({"BOARD", "LOGS"}), kPathFileAccessError, "/board/Logs", "Is a directory"},
      {false, at({"BOARD", "PIPE"}), kPathFileAccessError, "/board/pipe",
       "a FIFO, not a regular file"},
      {true, at({"BOARD", "DOORS.BBS"}), 0, "/board/DOORS.BBS", ""},
      {true, at({"BOARD", "READONLY.BBS"}), kPathFileAccessError, "/board/readonly.bbs",
       "the file is read-only (no write permission bit is set)"},
      {true, at({"BOARD", "LOGS"}), kPathFileAccessError, "/board/Logs", "Is a directory"},
      {true, at({"BOARD", "NONE", "DOORS.BBS"}), kPathNotFound, "/board/NONE",
       "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    std::unique_ptr<InputFile> input;
    std::unique_ptr<OutputFile> output;
    const Status open =
        c.output ? files_.openOutput(c.path, output) : files_.openInput(c.path, input);
    EXPECT_EQ(open.failure(), c.failure);
    const std::string hostPath = !open.ok() ? open.hostPath()
                                 : c.output ? output->hostPath()
                                            : input->hostPath();
    EXPECT_EQ(hostPath, root_.string() + c.hostPath);
    EXPECT_EQ(open.reason(), c.reason);
  }

  if (fs::exists("/dev/full")) {
    std::unique_ptr<OutputFile> file;
    ASSERT_TRUE(files_.openOutput({"dev", "full"}, file).ok());
    const Status written = file->write("x", 1);
    EXPECT_EQ(written.failure(), kDiskFull);
    EXPECT_EQ(written.hostPath(), "/dev/full");
    EXPECT_EQ(written.reason(), "No space left on device");
  }
}

TEST_F(PosixFileSystemTest, WorkingDirectoryAsTheHostSpellsIt) {
  const fs::path odd = root_ / ".local" / "a.b.c" / std::string(250, 'n');
  fs::create_directories(odd);
  const fs::path previous = fs::current_path();
  fs::current_path(odd);
  const HostPath got = files_.workingDirectory();
  fs::current_path(previous);
  EXPECT_EQ(got, componentsOf(odd));
}

// The real steps, each noted with what the temporary file held at the time.
class RecordingSteps : public ReplacementSteps {
 public:
  int syncFile(int fd) override {
    struct stat st {};
    ::fstat(fd, &st);
    steps.push_back("sync file of " + std::to_string(st.st_size) + " bytes, mode " +
                    std::to_string(st.st_mode & 0777));
    return ReplacementSteps::syncFile(fd);
  }
  int renameFile(int dir, const std::string& from, const std::string& to) override {
    steps.push_back("rename " + std::string(from.size(), '?') + " to " + to);
    return ReplacementSteps::renameFile(dir, from, to);
  }
  int syncDirectory(int dir) override {
    steps.push_back("sync directory");
    return ReplacementSteps::syncDirectory(dir);
  }
  std::vector<std::string> steps;
};

// Without the sync before the rename a crash could leave the new name with
// no bytes behind it; without the directory's sync, the old name.
TEST(PosixReplacement, SyncsTheFileThenRenamesThenSyncsTheDirectory) {
  const test_support::ScratchDirectory scratch;
  const fs::path root = fs::canonical(scratch.path());
  std::ofstream(root / "doors.bbs") << "old";
  fs::permissions(root / "doors.bbs", fs::perms(0640));
  RecordingSteps recorder;
  PosixFileSystem files(DriveMap(), recorder);
  std::unique_ptr<OutputFile> file;
  HostPath path = componentsOf(root / "doors.bbs");
  const test_support::SyncWatch watch;
  ASSERT_TRUE(files.openOutput(path, file).ok());
  ASSERT_TRUE(file->write("new bulletin", 12).ok());
  EXPECT_TRUE(recorder.steps.empty());
  ASSERT_TRUE(file->commit().ok());
  // The name ".doors.bbs.xxxxxx" has 17 characters.
  EXPECT_EQ(recorder.steps,
            (std::vector<std::string>{"sync file of 12 bytes, mode " + std::to_string(0640),
                                      "rename " + std::string(17, '?') + " to doors.bbs",
                                      "sync directory"}));
  // And each step really asked the kernel: the temporary file under its own
  // name, then the directory that now holds the new name.
  std::vector<std::string> syncs = watch.syncs();
  ASSERT_EQ(syncs.size(), 2u);
  EXPECT_EQ(syncs[0].substr(0, 16), "file .doors.bbs.");
  EXPECT_EQ(syncs[0].size(), 5u + 17u);
  EXPECT_EQ(syncs[1], "directory " + root.filename().string());
}

// While it is written, a bulletin's temporary file is this user's alone,
// under a name nobody can foresee; the new bulletin then gets what a plain
// create would give it.
TEST_F(PosixFileSystemTest, TemporaryFilesArePrivateAndUnforeseeable) {
  std::set<std::string> names;
  std::vector<std::unique_ptr<OutputFile>> open(20);
  const mode_t previous = ::umask(002);
  for (auto& file : open) EXPECT_TRUE(files_.openOutput(at({"DOORS.BBS"}), file).ok());
  ::umask(previous);
  for (const std::string& name : entries()) {
    SCOPED_TRACE(name);
    ASSERT_EQ(name.size(), 17u);
    EXPECT_EQ(name.substr(0, 11), ".DOORS.BBS.");
    EXPECT_EQ(name.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz", 11),
              std::string::npos);
    EXPECT_EQ(fs::status(root_ / name).permissions(), fs::perms(0600));
    names.insert(name.substr(11));
  }
  EXPECT_EQ(names.size(), 20u);
  ASSERT_NE(open.front(), nullptr);
  EXPECT_TRUE(open.front()->commit().ok());
  open.clear();
  EXPECT_EQ(entries(), (std::set<std::string>{"DOORS.BBS"}));
  EXPECT_EQ(fs::status(root_ / "DOORS.BBS").permissions(), fs::perms(0664));
}

// The rule for links at a bulletin's name in a directory that everybody may
// write but only owners delete from. Changing the owners of links needs root.
TEST_F(PosixFileSystemTest, LinksInSharedDirectories) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other users can only be made by root";
  constexpr uid_t kDirectoryOwner = 1234;
  constexpr uid_t kStranger = 4321;
  const uid_t self = ::geteuid();
  const struct {
    const char* name;
    unsigned directoryMode;
    std::vector<uid_t> linkOwners;  // a chain of links, the first at the name
    bool followed;
  } cases[] = {
      {"shared, link by another user", 01777, {kStranger}, false},
      {"shared, link by the directory's owner", 01777, {kDirectoryOwner}, true},
      {"shared, link by this user", 01777, {self}, true},
      {"shared, own link to another user's link", 01777, {self, kStranger}, false},
      // Without the sticky bit anyone who may write the directory may plant
      // entries too; a group may hold users other than this one.
      {"writable by all but not sticky", 0777, {kStranger}, false},
      {"writable by its group", 01775, {kStranger}, false},
      {"writable by its owner alone", 01755, {kStranger}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / "shared");
    write("victim", "precious");
    fs::create_directory(root_ / "shared");
    ASSERT_EQ(::chown((root_ / "shared").c_str(), kDirectoryOwner, kDirectoryOwner), 0);
    ASSERT_EQ(::chmod((root_ / "shared").c_str(), c.directoryMode), 0);
    for (std::size_t i = 0; i < c.linkOwners.size(); ++i) {
      const fs::path link = root_ / "shared" / ("link" + std::to_string(i));
      const bool last = i + 1 == c.linkOwners.size();
      fs::create_symlink(
          last ? root_ / "victim" : root_ / "shared" / ("link" + std::to_string(i + 1)), link);
      ASSERT_EQ(::lchown(link.c_str(), c.linkOwners[i], c.linkOwners[i]), 0);
    }
    const Status replaced = replace(at({"shared", "LINK0"}), "bulletin");
    EXPECT_EQ(replaced.failure(), c.followed ? 0 : kPathFileAccessError);
    if (!c.followed) {
      EXPECT_EQ(replaced.reason(),
                "refusing to follow a symbolic link owned by another user in a shared directory");
      EXPECT_EQ(replaced.hostPath(),
                (root_ / "shared" / ("link" + std::to_string(c.linkOwners.size() - 1))).string());
    }
    EXPECT_EQ(contents("victim"), c.followed ? "bulletin" : "precious");
    EXPECT_TRUE(fs::is_symlink(root_ / "shared" / "link0"));
    EXPECT_EQ(entries(), (std::set<std::string>{"shared", "victim"}));
    EXPECT_EQ(entries("shared").size(), c.linkOwners.size());
  }
}

// A run killed outright leaves its temporary file; the next one removes it
// when it is old enough not to be another run's, and this user's.
TEST_F(PosixFileSystemTest, StaleTemporaryFilesAreRemoved) {
  const time_t now = std::time(nullptr);
  // clang-format off
  const struct {
    const char* name;
    long age;
    bool othersFile;
    bool removed;
  } cases[] = {
      {".doors.bbs.a1b2c3", 600, false, true},
      {".doors.bbs.zzzzzz", 86400, false, true},
      {".doors.bbs.d4e5f6", 10, false, false},    // a run writing now
      {".doors.bbs.g7h8i9", 600, true, false},    // another user's
      {".doors.bbs.backup1", 600, false, false},  // not the pattern
      {".doors.bbs.ABCDEF", 600, false, false},   // not the pattern
      {".times.bbs.a1b2c3", 600, false, false},   // another bulletin's
      {"doors.bbs.a1b2c3", 600, false, false},    // not hidden
  };
  // clang-format on
  for (const auto& c : cases) {
    if (c.othersFile && ::geteuid() != 0) continue;  // only root can give a file away
    write(c.name, "left");
    const struct timespec times[2] = {{now - c.age, 0}, {now - c.age, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root_ / c.name).c_str(), times, 0), 0);
    if (c.othersFile) {
      ASSERT_EQ(::chown((root_ / c.name).c_str(), 4321, 4321), 0);
    }
  }
  ASSERT_TRUE(replace(at({"doors.bbs"}), "new").ok());
  const std::set<std::string> left = entries();
  for (const auto& c : cases) {
    if (c.othersFile && ::geteuid() != 0) continue;
    EXPECT_EQ(left.count(c.name), c.removed ? 0u : 1u) << c.name;
  }
  EXPECT_EQ(contents("doors.bbs"), "new");
}

}  // namespace
}  // namespace kestramo
