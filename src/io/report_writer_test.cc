/*
 * These tests run the writer on an in-memory file system and compare file contents, path lists and
 * open handles before and after a close, a failure or a discard. Failure numbers are checked
 * through failureOf, with 0 expected where a call should succeed.
 */
#include "io/report_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory/memory_platform.h"
#include "test_support.h"
#include "text/failure.h"

namespace kestramo {
namespace {

using test_support::failureOf;

// The order of the members matters: the writer keeps a reference to files and discards its open
// channels when destroyed, so files must be declared first to outlive it.
struct ReportWriterTest : public testing::Test {
  ReportWriterTest() { files.setWorkingDirectory("/board"); }

  MemoryFileSystem files;
  ReportWriter writer{files};
};

// Each case gets its own channel and file, so its column counter starts at 0. In the last case 300
// characters leave the counter at 44 and tab 50 aims at 49, hence five spaces.
TEST_F(ReportWriterTest, ColumnTabAndCounter) {
  struct Case {
    std::string before;
    int tab;
    std::string written;  // by the tab
  };
  const Case cases[] = {
      {"", 23, std::string(22, ' ')},
      {std::string(61, 'a'), 15, "\r\n" + std::string(14, ' ')},
      {std::string(27, 'a'), 26, "\r\n" + std::string(25, ' ')},
      {std::string(10, 'a'), 11, ""},
      {"", 0, ""},
      {"", -4, ""},
      {std::string(10, 'a'), 0, "\r\n"},
      {std::string(10, 'a'), -1, "\r\n"},
      {"", 255, std::string(254, ' ')},
      {"", 256, ""},  // 256 mod 255 is 1
      {"", 300, std::string(44, ' ')},
      // Control bytes other than 13 leave the counter alone; 128..255 count.
      {"ab\x07\x1b\n", 5, "  "},
      {"abc\rde", 4, " "},
      {"\xc4\xfe\xdb", 5, " "},
      // The counter has 8 bits: 256 characters bring it back to 0.
      {std::string(256, 'a'), 3, "  "},
      {std::string(300, 'a'), 50, std::string(5, ' ')},
  };
  int channel = 1;
  for (const Case& c : cases) {
    const std::string name = "TAB" + std::to_string(channel) + ".TXT";
    writer.openForOutput(name, channel);
    writer.printText(channel, c.before);
    writer.tabTo(channel, c.tab);
    writer.closeChannel(channel);
    EXPECT_EQ(files.contents("/board/" + name), c.before + c.written)
        << "tab " << c.tab << " after " << c.before.size() << " bytes";
    ++channel;
  }
}

// Bytes above 127 and a line longer than 80 characters pass through unchanged, and neither
// endRequest nor closing adds a line end after the tail.
TEST_F(ReportWriterTest, LinesAreWrittenAsTheyAre) {
  const std::string line(134, '\xdb');
  writer.openForOutput("DOORS.BBS", 2);
  writer.printText(2, line);
  writer.endLine(2);
  writer.printText(2, "|14tail");
  writer.endRequest(2);
  writer.closeChannel(2);
  EXPECT_EQ(files.contents("/board/DOORS.BBS"), line + "\r\n|14tail");
}

// The new text is far shorter than the old, so any remains of the old file would show. Opening and
// closing without printing still commits, which gives an empty file.
TEST_F(ReportWriterTest, ReplacingAFile) {
  files.addFile("/board/TIME.BBS", std::string(10240, 'o'));
  writer.openForOutput("TIME.BBS", 2);
  writer.printText(2, std::string(100, 'n'));
  writer.closeChannel(2);
  EXPECT_EQ(files.contents("/board/TIME.BBS"), std::string(100, 'n'));

  writer.openForOutput("TIME.BBS", 2);
  writer.closeChannel(2);
  EXPECT_TRUE(files.exists("/board/TIME.BBS"));
  EXPECT_EQ(files.contents("/board/TIME.BBS"), "");

  writer.openForOutput("NEW.BBS", 3);
  writer.closeChannel(3);
  EXPECT_TRUE(files.exists("/board/NEW.BBS"));
  EXPECT_EQ(files.contents("/board/NEW.BBS"), "");
}

TEST_F(ReportWriterTest, FullDiskKeepsTheOldFile) {
  files.addFile("/board/TIME.BBS", "old bulletin");
  const auto before = files.paths();
  files.setDiskSpace(600);
  writer.openForOutput("TIME.BBS", 2);
  // One 512-byte block goes to the disk; the rest waits in the buffer.
  EXPECT_EQ(failureOf([&] { writer.printText(2, std::string(1000, 'x')); }), 0);
  // The 488 buffered bytes no longer fit beside the first 512 in a space of 600, so the flush
  // inside closeChannel fails before the commit is reached.
  EXPECT_EQ(failureOf([&] { writer.closeChannel(2); }), 61);
  EXPECT_EQ(files.contents("/board/TIME.BBS"), "old bulletin");
  // Equal path lists show that no temporary file stays behind.
  EXPECT_EQ(files.paths(), before);
  EXPECT_EQ(files.openHandles(), 0);
  EXPECT_EQ(failureOf([&] { writer.printText(2, "x"); }), 52);  // the channel is free

  files.setDiskSpace(100);
  writer.openForOutput("TIME.BBS", 2);
  // Exactly 512 bytes fill the buffer, so the write, and its failure, happen in printText and not
  // at the close.
  EXPECT_EQ(failureOf([&] { writer.printText(2, std::string(512, 'y')); }), 61);
  EXPECT_EQ(files.contents("/board/TIME.BBS"), "old bulletin");
  EXPECT_EQ(files.paths(), before);
}

// Printing to a channel that is not open fails, but closing one does nothing, even for a number
// outside the range.
TEST_F(ReportWriterTest, ChannelFailures) {
  EXPECT_EQ(failureOf([&] { writer.openForOutput("A.TXT", 0); }), 52);
  EXPECT_EQ(failureOf([&] { writer.openForOutput("A.TXT", 256); }), 52);
  EXPECT_EQ(failureOf([&] { writer.printText(2, "x"); }), 52);
  EXPECT_EQ(failureOf([&] { writer.tabTo(2, 5); }), 52);
  EXPECT_EQ(failureOf([&] { writer.endLine(2); }), 52);
  EXPECT_EQ(failureOf([&] { writer.closeChannel(2); }), 0);
  EXPECT_EQ(failureOf([&] { writer.closeChannel(300); }), 0);

  writer.openForOutput("A.TXT", 2);
  EXPECT_EQ(failureOf([&] { writer.openForOutput("B.TXT", 2); }), 55);

  files.refuseOpen("/board/LOCKED.TXT", 70);
  EXPECT_EQ(failureOf([&] { writer.openForOutput("LOCKED.TXT", 3); }), 70);
  EXPECT_EQ(failureOf([&] { writer.openForOutput("C:\\NOWHERE\\X.TXT", 3); }), 76);
  writer.openForOutput("C.TXT", 3);  // still free after the failures
  // Channels 2 and 3 are both open here, so one call has to commit both files.
  writer.closeAllChannels();
  EXPECT_TRUE(files.exists("/board/A.TXT"));
  EXPECT_TRUE(files.exists("/board/C.TXT"));
  EXPECT_EQ(files.openHandles(), 0);
}

// The contents are read while the channel is still open: text waits in the buffer until
// endRequest, and endLine makes that request itself.
TEST_F(ReportWriterTest, DeviceGetsEachPrintRequest) {
  files.addSpecial("/board/PIPE.OUT", MemoryFileSystem::Kind::kFifo);
  writer.openForOutput("PIPE.OUT", 4);
  writer.printText(4, "abc");
  EXPECT_EQ(files.contents("/board/PIPE.OUT"), "");
  writer.endRequest(4);
  EXPECT_EQ(files.contents("/board/PIPE.OUT"), "abc");
  writer.printText(4, "d");
  writer.endLine(4);
  EXPECT_EQ(files.contents("/board/PIPE.OUT"), "abcd\r\n");
  writer.closeChannel(4);
}

TEST_F(ReportWriterTest, DiscardLeavesTargetsAsTheyWere) {
  files.addFile("/board/TIME.BBS", "old");
  const auto before = files.paths();
  writer.openForOutput("TIME.BBS", 2);
  writer.openForOutput("DOOR.BBS", 5);
  // Of the 2000 bytes, three blocks (1536 bytes) have already gone to the host file and 464 are
  // still buffered; the discard has to drop both.
  writer.printText(2, std::string(2000, 'x'));
  writer.discardAll();
  EXPECT_EQ(files.contents("/board/TIME.BBS"), "old");
  // DOOR.BBS did not exist before, so the unchanged list also shows that a discarded open creates
  // no file.
  EXPECT_EQ(files.paths(), before);
  EXPECT_EQ(files.openHandles(), 0);
}

}  // namespace
}  // namespace kestramo
