// Run under Wine by .ci/windows, on real files of the Windows host.
#include "platform/windows/windows_file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "io/board_name.h"
#include "platform/windows/windows_console_events.h"
#include "platform/windows/windows_paths.h"
#include "platform/windows/windows_screen.h"
#include "test_support.h"
#include "text/cp437.h"
#include "text/failure.h"
#include "windows_call_watch.h"

namespace kestramo {
namespace {

namespace fs = std::filesystem;

// Each case goes in through hostPathOfWindows and back out through windowsPathText, so the text is
// the tidied path and not always the input. In the third case "logs" is taken away again by "..",
// and the trailing backslash adds nothing.
TEST(WindowsPaths, ComponentsOfTheSystemsPaths) {
  const struct {
    std::wstring_view path;
    HostPath components;
    std::string text;
  } cases[] = {
      {L"C:\\BBS\\LOGS", {"C:", "BBS", "LOGS"}, "C:\\BBS\\LOGS"},
      {L"c:\\", {"C:"}, "C:\\"},
      {L"D:/board/./logs/../BULLETIN\\", {"D:", "board", "BULLETIN"}, "D:\\board\\BULLETIN"},
      {L"\\\\?\\C:\\Very\\Long", {"C:", "Very", "Long"}, "C:\\Very\\Long"},
      {L"\\\\server\\share\\bbs", {"\\\\server", "share", "bbs"}, "\\\\server\\share\\bbs"},
      {L"\\\\?\\UNC\\server\\share", {"\\\\server", "share"}, "\\\\server\\share"},
      {L"C:\\Z\u00fcrich", {"C:", "Z\xc3\xbcrich"}, "C:\\Z\xc3\xbcrich"},
  };
  for (const auto& c : cases) {
    const HostPath components = hostPathOfWindows(c.path);
    EXPECT_EQ(components, c.components) << narrowOf(c.path);
    EXPECT_EQ(windowsPathText(components), c.text);
  }
}

// The names a Windows user types for --json, --csv, --html and their like.
TEST(WindowsPaths, CommandLinePathsInTheSystemsForms) {
  // This directory supplies what a typed name leaves out: "\PAGES\PAGE.HTM" takes only its drive,
  // "..\COUNTS.JSN" loses NIGHT, and "E:days.csv" starts at the root of E: because the directory
  // belongs to D:. Surplus ".." steps stop at the drive, or at the share of a server path.
  const HostPath here = {"D:", "BBS", "NIGHT"};
  const struct {
    std::string_view typed;
    HostPath path;
  } cases[] = {
      {"C:\\inetpub\\wwwroot\\history.html", {"C:", "inetpub", "wwwroot", "history.html"}},
      {"c:/BBS/..\\..\\PAGE.HTM", {"C:", "PAGE.HTM"}},
      {"\\PAGES\\PAGE.HTM", {"D:", "PAGES", "PAGE.HTM"}},
      {"..\\COUNTS.JSN", {"D:", "BBS", "COUNTS.JSN"}},
      {"..\\..\\..\\COUNTS.JSN", {"D:", "COUNTS.JSN"}},
      {"days.csv", {"D:", "BBS", "NIGHT", "days.csv"}},
      {"D:days.csv", {"D:", "BBS", "NIGHT", "days.csv"}},
      {"E:days.csv", {"E:", "days.csv"}},
      {"\\\\server\\share\\bbs\\..\\..\\page.html", {"\\\\server", "share", "page.html"}},
  };
  for (const auto& c : cases) EXPECT_EQ(hostPathFrom(here, c.typed), c.path) << c.typed;
}

TEST(WindowsPaths, NamesAreUtf8OrTheBoardsCodePage) {
  // The whole name is tried as UTF-8 first, and plain ASCII reads the same either way.
  EXPECT_EQ(wideOf("DOORS.ANS"), L"DOORS.ANS");
  EXPECT_EQ(wideOf("Z\xc3\xbcrich"), L"Z\u00fcrich");
  // Not UTF-8: a name from the board's own files, in code page 437.
  EXPECT_EQ(wideOf("Z\x81rich.\xe1"), L"Z\u00fcrich.\u00df");
  // A bare "C:" means the current directory of that drive to Windows, so a drive alone must gain a
  // backslash to mean its root.
  EXPECT_EQ(widePathOf({"C:"}), L"C:\\");
  EXPECT_EQ(widePathOf({"C:", "BBS", "DOORS.ANS"}), L"C:\\BBS\\DOORS.ANS");
}

TEST(WindowsPaths, EachSystemDriveStandsForItself) {
  // Bit 0 of the mask is A:, so bits 2 and 3 give C: and D: and leave roots[0] unset.
  const DriveMap drives = windowsDrives((1ul << 2) | (1ul << 3));
  EXPECT_FALSE(drives.roots[0]);
  EXPECT_EQ(drives.roots[2], HostPath{"C:"});
  EXPECT_EQ(drives.roots[3], HostPath{"D:"});
  // This one asks the running system, so the test needs a host that has a C: drive.
  EXPECT_TRUE(systemDrives().roots[2]);
}

TEST(WindowsScreen, GlyphsCutBetweenWritesReachTheConsoleWhole) {
  // Box lines and a block, as the renderer draws code page 437 205, 186, 219.
  std::string text;
  // Each glyph takes three bytes in UTF-8, so with the five bytes added below the text has 14
  // bytes and the loop tries 15 cuts, both ends included.
  for (const unsigned char code : {205, 186, 219}) text += cp437ToUtf8(code);
  text += "\x1b[0m\a";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    std::string pending;
    // With a cut after one byte this call returns nothing and leaves that byte in pending; the
    // second call then has to join it to the other two.
    std::wstring shown = consoleText(pending, std::string_view(text).substr(0, cut));
    shown += consoleText(pending, std::string_view(text).substr(cut));
    EXPECT_EQ(shown, L"\u2550\u2551\u2588\x1b[0m\a") << "cut after " << cut << " bytes";
    // Bytes left over here would turn up in front of whatever is written next.
    EXPECT_TRUE(pending.empty());
  }
}

// The board's names on the system's own drives: no mapping, the working
// directory's drive is the current one, and its place counts towards the
// 129 characters as on the board.
TEST(WindowsNames, TheSystemsDrivesAreTheBoards) {
  const DriveMap drives = windowsDrives((1ul << 2) | (1ul << 3));  // C: and D:
  const HostPath board{"C:", "BBS"};
  const struct {
    std::string name;
    HostPath working;
    std::string resolved;
    std::string hostPath;
  } cases[] = {
      {"LOGS\\SYSOP.LOG", board, "C:\\BBS\\LOGS\\SYSOP.LOG", "C:\\BBS\\LOGS\\SYSOP.LOG"},
      {"C:\\BBS\\DISPLAY\\DOORS.ANS",
       {"D:"},
       "C:\\BBS\\DISPLAY\\DOORS.ANS",
       "C:\\BBS\\DISPLAY\\DOORS.ANS"},
      {"\\DISPLAY\\doors.ans", board, "C:\\DISPLAY\\DOORS.ANS", "C:\\DISPLAY\\doors.ans"},
      {"..\\LOGS\\SYSOP1.LOG", board, "C:\\LOGS\\SYSOP1.LOG", "C:\\LOGS\\SYSOP1.LOG"},
      {"SYSOP.LOG", {"D:", "Board"}, "D:\\BOARD\\SYSOP.LOG", "D:\\Board\\SYSOP.LOG"},
      {"d:\\logs\\SYSOP.LOG", board, "D:\\LOGS\\SYSOP.LOG", "D:\\logs\\SYSOP.LOG"},
  };
  for (const auto& c : cases) {
    // One call yields two spellings: resolved is in upper case as the board shows it, while
    // hostPath keeps the case typed or found in the working directory. Only the drive letter is
    // raised in both.
    const BoardName name = resolveInputName(c.name, c.working, drives);
    EXPECT_EQ(name.resolved, c.resolved) << c.name;
    EXPECT_EQ(windowsPathText(name.hostPath), c.hostPath) << c.name;
  }
  // Gives the number of the Failure thrown, or 0 when the name is accepted, so that good and bad
  // names can be checked in the same way.
  const auto failureOf = [&](const std::string& name, const HostPath& working) {
    try {
      resolveInputName(name, working, drives);
    } catch (const Failure& failure) {
      return failure.number();
    }
    return 0;
  };
  EXPECT_EQ(failureOf("E:\\LOGS\\SYSOP.LOG", board), kDeviceUnavailable);  // no such drive
  EXPECT_EQ(failureOf("..\\..\\SYSOP.LOG", board), kBadFileName);          // above the root of C:
  // A full name of 126 characters from C:'s root, and of 130 once the
  // working directory's \BBS counts.
  std::string deep;
  // Nine parts of 13 characters make 117, and the last six make 123. "C:\" brings that to 126,
  // within the limit of 129; "BBS\" adds four more and passes it at 130.
  for (int i = 0; i < 9; ++i) deep += "ABCDEFGH.ABC\\";
  deep += "ABCDEF";
  EXPECT_EQ(failureOf(deep, {"C:"}), 0);
  EXPECT_EQ(failureOf(deep, board), kBadFileName);
}

// A short wait for held files, so that a refusal comes quickly.
constexpr HeldFilePatience kImpatient{3, 1};

// Gives each test a scratch directory of its own and a file system that soon gives up on held
// files. The helpers take names relative to that directory, so no test spells out a host path.
class WindowsFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t name[32];
    // The process id keeps test programs that run at the same time out of each other's
    // directories.
    swprintf(name, 32, L"kestramo-%lu-%lu", GetCurrentProcessId(), GetTickCount());
    dir_ = fs::temp_directory_path() / name;
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
      // Windows refuses to delete a read-only file, such as the RO.ANS of OutputRefusals, so the
      // attributes are cleared before the tree is removed.
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(dir_, ignored);
  }

  // An empty name gives the scratch directory itself: joining it adds at most a trailing
  // separator, which hostPathOfWindows skips.
  HostPath at(std::string_view relative) const {
    return hostPathOfWindows((dir_ / fs::path(std::string(relative))).wstring());
  }
  std::wstring wide(std::string_view relative) const { return widePathOf(at(relative)); }
  void write(std::string_view relative, std::string_view contents) const {
    const fs::path path = dir_ / fs::path(std::string(relative));
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is closed when the statement ends and the code under
    // test does not find it held open.
    std::ofstream(path, std::ios::binary) << contents;
  }
  // A file that cannot be opened reads as an empty string, so a comparison with non-empty contents
  // fails on a missing file too.
  std::string read(std::string_view relative) const {
    std::ifstream in(dir_ / fs::path(std::string(relative)), std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
  }
  std::vector<std::string> list() const { return test_support::sortedNames(dir_); }
  // The bulletin as the board holds it while sending it to a caller.
  HANDLE holdOpen(std::string_view relative) const {
    // Sharing is for reading only: others may read the file, but may not write, delete or replace
    // it until this handle is closed. The caller closes it.
    return CreateFileW(wide(relative).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  }
  // Goes through open, write and commit as a run does and returns the first failure. On an early
  // return the output is destroyed without a commit.
  Status replace(WindowsFileSystem& files, std::string_view relative, std::string_view contents) {
    std::unique_ptr<OutputFile> out;
    if (Status open = files.openOutput(at(relative), out); !open.ok()) return open;
    if (Status written = out->write(contents.data(), contents.size()); !written.ok()) {
      return written;
    }
    return out->commit();
  }

  fs::path dir_;
  WindowsFileSystem files_{systemDrives(), kImpatient};
};

TEST_F(WindowsFileSystemTest, InputReadsFilesAndRefusesTheRest) {
  write("LOGS/SYSOP.LOG", "door A.BAT at 10:00\r\n");
  std::unique_ptr<InputFile> in;
  // Opened in lower case although written in upper case, since Windows finds names without regard
  // to case.
  ASSERT_TRUE(files_.openInput(at("logs/sysop.log"), in).ok());
  char buffer[64];
  std::size_t count = 0;
  ASSERT_TRUE(in->read(buffer, sizeof buffer, count).ok());
  EXPECT_EQ(std::string(buffer, count), "door A.BAT at 10:00\r\n");
  // The end of the file is a read that succeeds with a count of zero, not a failure.
  ASSERT_TRUE(in->read(buffer, sizeof buffer, count).ok());
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(in->close().ok());

  // The reported path is the part that stopped the search. For GONE/DEEPER/SYSOP.LOG that is GONE,
  // the first directory missing, while a file missing from an existing directory is named in full.
  const struct {
    std::string name;
    int failure;
    std::string hostPath;  // relative to the scratch directory
  } cases[] = {
      {"LOGS/SYSOP9.LOG", kFileNotFound, "LOGS/SYSOP9.LOG"},
      {"GONE/DEEPER/SYSOP.LOG", kPathNotFound, "GONE"},
      {"LOGS/SYSOP.LOG/X", kPathNotFound, "LOGS/SYSOP.LOG"},  // a file is no directory
      {"LOGS", kPathFileAccessError, "LOGS"},
      {"LOGS/NUL", kPathFileAccessError, "LOGS/NUL"},  // a device, never a log
  };
  for (const auto& c : cases) {
    std::unique_ptr<InputFile> none;
    const Status refused = files_.openInput(at(c.name), none);
    EXPECT_EQ(refused.failure(), c.failure) << c.name;
    EXPECT_EQ(refused.hostPath(), windowsPathText(at(c.hostPath))) << c.name;
    EXPECT_FALSE(refused.reason().empty()) << c.name;
    // A refused open must leave the caller's pointer empty.
    EXPECT_EQ(none, nullptr);
  }
}

TEST_F(WindowsFileSystemTest, ReplacementKeepsAttributesAndLeavesNothingElse) {
  write("DOORS.ANS", "old");
  // HIDDEN is the attribute to watch. The new contents arrive as another file moved over the name,
  // so it survives only if it is carried across.
  SetFileAttributesW(wide("DOORS.ANS").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(replace(files_, "DOORS.ANS", "new bulletin").ok());
  EXPECT_EQ(read("DOORS.ANS"), "new bulletin");
  EXPECT_NE(GetFileAttributesW(wide("DOORS.ANS").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  // The same steps with no earlier file to replace. The listing then shows that neither
  // replacement left a temporary file behind.
  ASSERT_TRUE(replace(files_, "TIMES.ANS", "a new one").ok());
  EXPECT_EQ(list(), (std::vector<std::string>{"DOORS.ANS", "TIMES.ANS"}));

  // Both ways of giving up follow, discard() and plain destruction. Each must keep the old
  // bulletin, create no new name and remove its temporary file.
  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(files_.openOutput(at("DOORS.ANS"), out).ok());
  ASSERT_TRUE(out->write("never", 5).ok());
  EXPECT_FALSE(out->isDevice());
  out->discard();
  ASSERT_TRUE(files_.openOutput(at("NEW.ANS"), out).ok());
  out.reset();  // dropped without a commit
  EXPECT_EQ(read("DOORS.ANS"), "new bulletin");
  EXPECT_EQ(list(), (std::vector<std::string>{"DOORS.ANS", "TIMES.ANS"}));
}

// The new bytes reach the disk before the name moves to them, and the move
// itself is made to last before the commit returns; else a crash could
// leave the bulletin's name with nothing behind it, or the old bulletin.
TEST_F(WindowsFileSystemTest, AReplacementFlushesThenMovesThroughToTheDisk) {
  write("DOORS.ANS", "old");
  // The watch lives to the end of the test, so calls() covers both replacements together.
  const test_support::WindowsCallWatch watch;
  ASSERT_TRUE(replace(files_, "DOORS.ANS", "new bulletin").ok());
  ASSERT_TRUE(replace(files_, "TIMES.ANS", "a first one").ok());
  const std::vector<std::string> replaced = {"flush", "move REPLACE_EXISTING|WRITE_THROUGH"};
  std::vector<std::string> expected = replaced;
  // A name that exists and one that does not must make the same two calls in the same order, so
  // four entries are expected in all.
  expected.insert(expected.end(), replaced.begin(), replaced.end());
  EXPECT_EQ(watch.calls(), expected);
  EXPECT_EQ(read("DOORS.ANS"), "new bulletin");
}

TEST_F(WindowsFileSystemTest, OutputRefusals) {
  write("RO.ANS", "kept");
  SetFileAttributesW(wide("RO.ANS").c_str(), FILE_ATTRIBUTE_READONLY);
  fs::create_directories(dir_ / "DIR.ANS");
  const struct {
    std::string name;
    int failure;
    std::string hostPath;
  } cases[] = {
      {"RO.ANS", kPathFileAccessError, "RO.ANS"},
      {"DIR.ANS", kPathFileAccessError, "DIR.ANS"},
      {"GONE/DOORS.ANS", kPathNotFound, "GONE"},
  };
  // Each refusal has to come from openOutput itself, before the caller has produced any contents.
  for (const auto& c : cases) {
    std::unique_ptr<OutputFile> none;
    const Status refused = files_.openOutput(at(c.name), none);
    EXPECT_EQ(refused.failure(), c.failure) << c.name;
    EXPECT_EQ(refused.hostPath(), windowsPathText(at(c.hostPath))) << c.name;
    EXPECT_FALSE(refused.reason().empty()) << c.name;
  }
  EXPECT_EQ(read("RO.ANS"), "kept");
  // No temporary file was left by the refusals, and the missing directory GONE was not created.
  EXPECT_EQ(list(), (std::vector<std::string>{"DIR.ANS", "RO.ANS"}));
}

TEST_F(WindowsFileSystemTest, ABulletinHeldOpenIsWaitedForThenRefused) {
  write("DOORS.ANS", "old");
  HANDLE held = holdOpen("DOORS.ANS");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The handle stays open for the whole call, so the waiting runs out and the refusal is returned.
  const Status atOpen = replace(files_, "DOORS.ANS", "new");
  EXPECT_EQ(atOpen.failure(), kPermissionDenied);
  EXPECT_NE(atOpen.reason().find("held open by another program"), std::string::npos)
      << atOpen.reason();

  // Taken by the board between the open and the move.
  CloseHandle(held);
  std::unique_ptr<OutputFile> out;
  // The bulletin is free now, so the open succeeds and the hold taken below can only be met by
  // commit().
  ASSERT_TRUE(files_.openOutput(at("DOORS.ANS"), out).ok());
  ASSERT_TRUE(out->write("new", 3).ok());
  held = holdOpen("DOORS.ANS");
  const Status atCommit = out->commit();
  EXPECT_EQ(atCommit.failure(), kPermissionDenied);
  EXPECT_EQ(atCommit.hostPath(), windowsPathText(at("DOORS.ANS")));
  CloseHandle(held);
  EXPECT_EQ(read("DOORS.ANS"), "old");
  // The output object still exists at this point, so a failed commit must have removed the
  // temporary file without waiting for the destructor.
  EXPECT_EQ(list(), std::vector<std::string>{"DOORS.ANS"});

  // Let go while the run waits: the replacement goes through.
  held = holdOpen("DOORS.ANS");
  // The thread has its own copy of the handle and closes it after 50 ms, while the main thread is
  // inside replace().
  std::thread board([held] {
    Sleep(50);
    CloseHandle(held);
  });
  // Far more patient than files_, so that the 50 ms hold ends before the waiting does.
  WindowsFileSystem patient(systemDrives(), HeldFilePatience{1000, 10});
  const Status waited = replace(patient, "DOORS.ANS", "new");
  board.join();
  EXPECT_TRUE(waited.ok()) << waited.reason();
  EXPECT_EQ(read("DOORS.ANS"), "new");
}

// Two runs on one pair: the second waits for the first's lock, and gets it
// when the first lets go; the lock's file goes with the lock. The pair's
// directory named twice, in two spellings, is locked once.
TEST_F(WindowsFileSystemTest, TwoRunsOnOnePairTakeTurns) {
  write("BULLETIN/README.TXT", "");
  // The first two names differ in the case of their directory and lead to one lock. The third has
  // no directory at all, which must not make the locking fail.
  const std::vector<HostPath> pair = {at("BULLETIN/TIMES.ANS"), at("bulletin/DOORS.ANS"),
                                      at("GONE/DOORS.ANS")};
  std::unique_ptr<OutputLock> first;
  ASSERT_TRUE(files_.lockOutputs(pair, first).ok());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(test_support::sortedNames(dir_ / "BULLETIN"),
            (std::vector<std::string>{kOutputLockFileName, "README.TXT"}));

  // Waits at most 50 ms for a lock. The first lock is held by this same process, so it must also
  // shut out a second file system object within one process.
  WindowsFileSystem hasty(systemDrives(), kImpatient, std::chrono::milliseconds(50));
  std::unique_ptr<OutputLock> second;
  const Status refused = hasty.lockOutputs(pair, second);
  EXPECT_EQ(refused.failure(), kPermissionDenied);
  EXPECT_EQ(refused.hostPath(), windowsPathText(at("BULLETIN")));
  EXPECT_EQ(refused.reason(),
            "another run kept writing bulletins in this directory for the whole wait for its "
            "lock");
  // No lock object is handed over with a refusal, so the caller has nothing to release.
  EXPECT_EQ(second, nullptr);

  // Only this thread touches first until the join, while the main thread waits in lockOutputs for
  // the directory to come free.
  std::thread done([&first] {
    Sleep(50);
    first.reset();
  });
  const Status waited = files_.lockOutputs(pair, second);
  done.join();
  EXPECT_TRUE(waited.ok()) << waited.reason();
  EXPECT_NE(second, nullptr);
  // Dropping the last lock must take its file along, which leaves only the README.
  second.reset();
  EXPECT_EQ(test_support::sortedNames(dir_ / "BULLETIN"), std::vector<std::string>{"README.TXT"});
}

TEST_F(WindowsFileSystemTest, DevicesAreWrittenDirectly) {
  std::unique_ptr<OutputFile> out;
  // NUL remains a device here despite its extension and the directory in front of it, so nothing
  // is created in the scratch directory.
  ASSERT_TRUE(files_.openOutput(at("nul.ans"), out).ok());
  EXPECT_TRUE(out->isDevice());
  EXPECT_TRUE(out->write("x", 1).ok());
  EXPECT_TRUE(out->commit().ok());
  EXPECT_TRUE(list().empty());
}

TEST_F(WindowsFileSystemTest, AConsoleEventRemovesTheTemporaryFile) {
  write("DOORS.ANS", "old");
  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(files_.openOutput(at("DOORS.ANS"), out).ok());
  ASSERT_TRUE(out->write("half a bulletin", 15).ok());
  // The two names are the old bulletin and the temporary file that holds the unfinished one.
  EXPECT_EQ(list().size(), 2u);
  // Called directly, in place of a real console event, while the output is still open.
  cleanUpForConsoleEvent();
  // The destructor runs after the temporary file has been cleaned up and must cope with that.
  out.reset();
  EXPECT_EQ(list(), std::vector<std::string>{"DOORS.ANS"});
  EXPECT_EQ(read("DOORS.ANS"), "old");
}

TEST_F(WindowsFileSystemTest, StaleTemporaryFilesAreRemoved) {
  // Three leftovers beside the bulletin: the first is made an hour old below, the second keeps its
  // fresh time, and the third ends in seven characters where the other two end in six.
  write(".DOORS.ANS.abc123", "from a run killed long ago");
  write(".DOORS.ANS.def456", "from a run going on now");
  write(".DOORS.ANS.notours", "not a temporary name");
  // FILE_WRITE_ATTRIBUTES is the access that SetFileTime needs. Nothing is shared, so the handle
  // has to be closed before replace() can remove the file.
  HANDLE old = CreateFileW(wide(".DOORS.ANS.abc123").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(old, INVALID_HANDLE_VALUE);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks{{now.dwLowDateTime, now.dwHighDateTime}};
  // File times count units of 100 nanoseconds, 10,000,000 to the second, so an hour is
  // 36,000,000,000 of them.
  ticks.QuadPart -= 3600ull * 10'000'000;
  const FILETIME hourAgo{ticks.LowPart, ticks.HighPart};
  SetFileTime(old, nullptr, nullptr, &hourAgo);
  CloseHandle(old);
  ASSERT_TRUE(replace(files_, "DOORS.ANS", "new").ok());
  // Age tells a dead run's file from a live one's: the fresh file stays, as does the name that
  // does not fit the pattern.
  EXPECT_EQ(list(),
            (std::vector<std::string>{".DOORS.ANS.def456", ".DOORS.ANS.notours", "DOORS.ANS"}));
}

TEST_F(WindowsFileSystemTest, ALinkStaysAndItsTargetIsReplaced) {
  write("REAL/DOORS.ANS", "old");
  fs::create_directories(dir_ / "BULLETIN");
  const BOOL made =
      CreateSymbolicLinkW(wide("BULLETIN/DOORS.ANS").c_str(), wide("REAL/DOORS.ANS").c_str(),
                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  // Wine reports success and makes nothing.
  const DWORD madeAttributes = GetFileAttributesW(wide("BULLETIN/DOORS.ANS").c_str());
  // The link counts as made only if the call succeeded, the name exists and it is a reparse point;
  // otherwise the test is skipped, not failed.
  if (!made || madeAttributes == INVALID_FILE_ATTRIBUTES ||
      (madeAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "this host makes no symbolic links (CreateSymbolicLinkW gave " << made
                 << ", error " << GetLastError() << ", and no reparse point)";
  }
  ASSERT_TRUE(replace(files_, "BULLETIN/DOORS.ANS", "new").ok());
  EXPECT_EQ(read("REAL/DOORS.ANS"), "new");
  const DWORD link = GetFileAttributesW(wide("BULLETIN/DOORS.ANS").c_str());
  // Moving the new file onto the link's own name would have put an ordinary file in its place, so
  // the replacement must go to the target's name.
  EXPECT_NE(link & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

TEST_F(WindowsFileSystemTest, WorkingDirectoryAsTheSystemGivesIt) {
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(dir_.c_str()));
  const HostPath here = files_.workingDirectory();
  // The working directory belongs to the whole process. It is put back before the checks, because
  // a failed ASSERT leaves the test early and Windows will not remove a directory that is still
  // current.
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(here, at(""));
  ASSERT_FALSE(here.empty());
  EXPECT_EQ(here[0].size(), 2u);
  EXPECT_EQ(here[0][1], ':');
}

}  // namespace
}  // namespace kestramo
