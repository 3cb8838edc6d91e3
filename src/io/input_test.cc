#include "io/input.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/memory/memory_platform.h"
#include "test_support.h"
#include "text/failure.h"

namespace kestramo {
namespace {

using test_support::failureOf;

using namespace std::string_literals;

// Every table runs with several read sizes, so that each rule also holds
// when its bytes are split across buffer refills.
constexpr std::size_t kChunks[] = {0, 1, 2, 3, 7};

class InputTest : public testing::Test {
 protected:
  InputTest() { platform_.files.setWorkingDirectory("/board"); }

  void load(const std::string& bytes, std::size_t chunk = 0) {
    input_.closeAll();
    platform_.files.addFile("/board/TEST.DAT", bytes);
    platform_.files.setReadChunk(chunk);
    input_.openForInput("TEST.DAT", 1);
  }

  std::vector<std::string> allLines() {
    std::vector<std::string> lines;
    std::string line;
    while (!input_.atEndOfData(1)) {
      input_.readLine(1, line);
      lines.push_back(line);
    }
    return lines;
  }

  MemoryPlatform platform_;
  InputChannels input_{platform_.files};
};

struct FieldCase {
  std::string bytes;
  std::vector<std::string> fields;
  bool endAfter;  // atEndOfData once the fields are read
};

const FieldCase kFieldCases[] = {
    {"abc\r\ndef\r\n", {"abc", "def"}, true},
    {"14 ; headings\r\n", {"14 ; headings"}, true},
    {" \tx ", {"x"}, true},
    {"x\t", {"x\t"}, true},
    {"a \t", {"a \t"}, true},
    {"  abc  ,  d", {"abc", "d"}, true},
    {"a,,b", {"a", "", "b"}, true},
    {",x", {"", "x"}, true},
    {"\r\n", {""}, true},
    {"\"a,b\",c", {"a,b", "c"}, true},
    {"\"ab\"cd,", {"ab", "cd"}, true},
    {"\"a\r\nb\"", {"a\r\nb"}, true},
    {"  \" a\t\"  \r\nx", {" a\t", "x"}, true},
    {"\"ab\"\rx", {"ab", "x"}, true},
    {"\"ab\"\r\r\n", {"ab", ""}, true},
    {"\"ab\"\n\rx", {"ab", "x"}, true},
    {"\"ab\" \n\n", {"ab", ""}, true},
    {"\"a\nb\"\n", {"a\nb"}, true},
    {"\"open", {"open"}, true},
    // After the closing quote, a zero byte is "any other byte": it begins
    // the next field, in which it is dropped.
    {"\"a\0b\"\0,c"s, {"ab", "", "c"}, true},
    // A line feed ends a field as a return does, and either takes the other
    // directly after it: CR LF, LF CR, CR and LF are one line end each.
    {"abc\ndef\n", {"abc", "def"}, true},
    {"abc\n\rdef\r\n", {"abc", "def"}, true},
    {"abc\n\n\r\rdef", {"abc", "", "", "def"}, true},
    {"a,b\nc,d\n", {"a", "b", "c", "d"}, true},
    {"abc\n\0\rx"s, {"abc", "", "x"}, true},
    {"abc\rdef", {"abc", "def"}, true},
    {"abc\r\r\n", {"abc", ""}, true},
    {"abc", {"abc"}, true},
    {"a\0b\r\n"s, {"ab"}, true},
    {"\t\"ab\"cd\r\nx", {"ab", "x"}, true},
    {"\t\"ab", {"ab"}, true},
    {"\n\"ab\"cd", {"", "ab", "cd"}, true},
    {"a \"b\" c", {"a \"b\" c"}, true},
    {"abc\x1a,def", {"abc"}, true},
    {"abc\r\n\x1a", {"abc"}, true},
    {"abc\n\x1a\r", {"abc"}, true},
    {"abc\r\n   ", {"abc"}, false},
};

TEST_F(InputTest, FieldsFollowTheBoardsRules) {
  for (const std::size_t chunk : kChunks) {
    for (const FieldCase& c : kFieldCases) {
      SCOPED_TRACE(testing::Message()
                   << "chunk " << chunk << ": " << testing::PrintToString(c.bytes));
      load(c.bytes, chunk);
      for (const std::string& expected : c.fields) EXPECT_EQ(input_.readField(1), expected);
      EXPECT_EQ(input_.atEndOfData(1), c.endAfter);
    }
  }
}

TEST_F(InputTest, FieldPastTheEndRaises62) {
  const std::pair<std::string, int> cases[] = {
      {"", 0},            // an empty file
      {"a,", 1},          // the end right after a comma
      {"abc\r\n   ", 1},  // trailing blanks: atEndOfData said 0, yet no field is left
      {"\x1a"
       "abc",
       0},
  };
  for (const auto& [bytes, fields] : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    load(bytes);
    for (int i = 0; i < fields; ++i) input_.readField(1);
    EXPECT_EQ(failureOf([&] { input_.readField(1); }), kInputPastEnd);
    EXPECT_TRUE(input_.atEndOfData(1));
    EXPECT_TRUE(input_.isOpen(1));
  }
}

struct LineCase {
  std::string bytes;
  std::vector<std::string> lines;
};

const LineCase kLineCases[] = {
    {"ab\r\n", {"ab"}},
    {"ab\r", {"ab"}},
    {"ab", {"ab"}},
    {"\r\n", {""}},
    {"\r\n\r\n", {"", ""}},
    {" a, \"b\"\t \r\n", {" a, \"b\"\t "}},
    // A line feed ends a line as a return does, and either takes the other
    // directly after it: CR LF, LF CR, CR and LF are one line end each.
    {"abc\ndef\r\n", {"abc", "def"}},
    {"abc\ndef\n", {"abc", "def"}},
    {"abc\n\rdef\r\n", {"abc", "def"}},
    {"a\n\n\rb\r\nc", {"a", "", "b", "c"}},
    {"a\n\r\rb", {"a", "", "b"}},
    {"a\r\n\r\nb", {"a", "", "b"}},
    {"a\n\r\n\rb", {"a", "", "b"}},
    {"a\r\n\rb", {"a", "", "b"}},
    {"\n", {""}},
    {"\n\n", {"", ""}},
    {"a\rb\r\n", {"a", "b"}},
    {"a\r\rb", {"a", "", "b"}},
    {"a\0b\r\n"s, {"ab"}},
    {"\0"s, {""}},
    // "Directly after" means the next byte of the file: a dropped zero byte
    // between the two makes them two line ends.
    {"a\n\0\rb"s, {"a", "", "b"}},
    {"a\r\0\nb"s, {"a", "", "b"}},
    // A hole of zeros is passed over in steps: whatever stands after it,
    // at any distance from a step, is read as if the zeros were not there.
    {"a" + std::string(31, '\0') + "b" + std::string(32, '\0') + "c" + std::string(97, '\0') +
         "\nd",
     {"abc", "d"}},
    {"abc\x1a"
     "def\r\n",
     {"abc"}},
    {"x\r\n\x1a", {"x"}},
    {"x\r\x1a\n", {"x"}},
    {"x\n\x1a\r", {"x"}},
    {"\x1a", {}},
    {"", {}},
    {std::string(600, 'L') + "\r\nz", {std::string(600, 'L'), "z"}},
};

TEST_F(InputTest, LinesFollowTheBoardsRules) {
  for (const std::size_t chunk : kChunks) {
    for (const LineCase& c : kLineCases) {
      SCOPED_TRACE(testing::Message()
                   << "chunk " << chunk << ": " << testing::PrintToString(c.bytes));
      load(c.bytes, chunk);
      EXPECT_EQ(allLines(), c.lines);
      EXPECT_EQ(failureOf([&] { input_.readLine(1); }), kInputPastEnd);
    }
  }
}

// A line end split over the real read size, and a byte 26 right behind it.
TEST_F(InputTest, LineEndAcrossTheReadBlock) {
  const std::string full(30000, 'a');
  std::string bytes;
  std::vector<std::string> lines;
  while (kInputReadSize - bytes.size() - 1 > 32766) {
    bytes += full + "\r\n";
    lines.push_back(full);
  }
  // Its carriage return is the last byte of the block, its line feed the
  // first of the next.
  lines.emplace_back(kInputReadSize - bytes.size() - 1, 'c');
  load(bytes + lines.back() + "\r\n" + "\x1a" + "gone\r\n");
  EXPECT_EQ(allLines(), lines);
}

// 32766 bytes and a terminating byte still fit in a text; one more does
// not. The bytes up to the one that did not fit are gone; the rest stays.
TEST_F(InputTest, ItemsAboveTheTextLimitRaise5) {
  const std::string fits(32766, 'a');
  for (const std::size_t chunk : {std::size_t{0}, std::size_t{1000}}) {
    SCOPED_TRACE(chunk);
    load(fits + "\r\n" + fits + "b" + "cd\r\n" + "\0"s + fits + "\0\r\n"s, chunk);
    EXPECT_EQ(input_.readLine(1), fits);
    EXPECT_EQ(failureOf([&] { input_.readLine(1); }), kIllegalFunctionCall);
    EXPECT_EQ(input_.readLine(1), "cd");
    EXPECT_EQ(input_.readLine(1), fits);  // zero bytes are dropped, not counted

    load(fits + "," + fits + "bc,\"" + fits + "\"," + "\0"s + fits + "\n\r\n", chunk);
    EXPECT_EQ(input_.readField(1), fits);
    EXPECT_EQ(failureOf([&] { input_.readField(1); }), kIllegalFunctionCall);
    EXPECT_EQ(input_.readField(1), "c");
    EXPECT_EQ(input_.readField(1), fits);
    EXPECT_EQ(input_.readField(1), fits);  // zero bytes are dropped, not counted
    EXPECT_EQ(input_.readField(1), "");    // LF CR, then LF: two line ends
  }
}

// Whatever the read size, the same bytes give the same lines and fields.
TEST_F(InputTest, ReadSizeNeverChangesTheResult) {
  const char alphabet[] = {'a', ' ', ',', '"', '\t', '\r', '\n', '\0', '\x1a'};
  std::mt19937 random(20240601);
  std::discrete_distribution<int> pick({40, 8, 6, 4, 3, 10, 10, 2, 1});
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += alphabet[pick(random)];
    std::vector<std::vector<std::string>> byChunk;
    for (const std::size_t chunk : kChunks) {
      load(bytes, chunk);
      std::vector<std::string> items = allLines();
      load(bytes, chunk);
      items.push_back("--");
      while (!input_.atEndOfData(1)) {
        try {
          items.push_back(input_.readField(1));
        } catch (const Failure& f) {
          items.push_back("failure " + std::to_string(f.number()));
        }
      }
      byChunk.push_back(items);
    }
    for (const auto& items : byChunk)
      ASSERT_EQ(items, byChunk.front()) << testing::PrintToString(bytes);
  }
}

TEST_F(InputTest, ChannelNumbersAndNames) {
  platform_.files.addFile("/board/TEST.DAT", "x\r\n");
  const struct {
    std::string name;
    int channel;
    int failure;
  } cases[] = {
      {"", 1, 52},
      {"TEST.DAT", -1, 52},
      {"TEST.DAT", 256, 52},
      {"TEST.DAT", 0, 52},
      {"A+B", 0, 64},
      {"D:TEST.DAT", 0, 68},
      {"NONE.DAT", 2, 53},
      {"NONE\\TEST.DAT", 2, 76},
      {"A|B\\TEST.DAT", 2, 64},
      {"D:\\TEST.DAT", 2, 68},
      {"test.dat", 255, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " on " << c.channel);
    EXPECT_EQ(failureOf([&] { input_.openForInput(c.name, c.channel); }), c.failure);
    EXPECT_EQ(input_.isOpen(c.channel), c.failure == 0);
  }
  EXPECT_EQ(failureOf([&] { input_.openForInput("TEST.DAT", 255); }), kFileAlreadyOpen);
  EXPECT_EQ(input_.readLine(255), "x");
  for (const int channel : {0, 1, 256}) {
    EXPECT_EQ(failureOf([&] { input_.readLine(channel); }), kBadFileNameOrNumber);
    EXPECT_EQ(failureOf([&] { input_.readField(channel); }), kBadFileNameOrNumber);
    EXPECT_EQ(failureOf([&] { input_.atEndOfData(channel); }), kBadFileNameOrNumber);
    EXPECT_EQ(failureOf([&] { input_.closeInput(channel); }), 0);
  }
  // A closed channel opens again from the beginning.
  input_.closeInput(255);
  EXPECT_FALSE(input_.isOpen(255));
  input_.openForInput("TEST.DAT", 255);
  EXPECT_EQ(input_.readLine(255), "x");
  EXPECT_EQ(platform_.files.openHandles(), 1);
  input_.closeAll();
  EXPECT_EQ(platform_.files.openHandles(), 0);
}

TEST_F(InputTest, HostRefusalsKeepTheirNumbers) {
  platform_.files.addFile("/board/TEST.DAT", "line\r\n");
  platform_.files.refuseOpen("/board/TEST.DAT", kPermissionDenied);
  EXPECT_EQ(failureOf([&] { input_.openForInput("TEST.DAT", 1); }), kPermissionDenied);
  EXPECT_FALSE(input_.isOpen(1));

  platform_.files.addFile("/board/OTHER.DAT", "line\r\n");
  platform_.files.setHandleLimit(0);
  EXPECT_EQ(failureOf([&] { input_.openForInput("OTHER.DAT", 1); }), kTooManyFiles);
  platform_.files.setHandleLimit(-1);

  // A refused read leaves the channel open.
  platform_.files.failReadsAfter(0, kPathFileAccessError);
  input_.openForInput("OTHER.DAT", 1);
  EXPECT_EQ(failureOf([&] { input_.readLine(1); }), kPathFileAccessError);
  EXPECT_TRUE(input_.isOpen(1));
}

TEST_F(InputTest, MappedDrivesAreTheHostsDirectories) {
  platform_.files.mapDrive('d', "/srv/dos/d");
  // The mapped directory does not exist (yet): a missing directory.
  EXPECT_EQ(failureOf([&] { input_.openForInput("D:\\SYSOP.LOG", 1); }), kPathNotFound);
  platform_.files.addFile("/srv/dos/d/sysop.log", "line\r\n");
  input_.openForInput("D:\\SYSOP.LOG", 1);
  EXPECT_EQ(allLines(), std::vector<std::string>{"line"});
  EXPECT_EQ(failureOf([&] { input_.openForInput("E:\\SYSOP.LOG", 2); }), kDeviceUnavailable);
  // C: is still the host's root, and the working directory outside every
  // mapped directory is where relative names start.
  platform_.files.addFile("/board/TEST.DAT", "x");
  input_.openForInput("C:\\board\\TEST.DAT", 2);
  input_.openForInput("TEST.DAT", 3);
}

TEST_F(InputTest, FileOpenForWritingIsRefused) {
  platform_.files.addFile("/board/DOORS.BBS", "");
  input_.setOutputConflict([](int channel, std::string_view name) {
    return channel == 2 || name == "C:\\board\\DOORS.BBS";
  });
  EXPECT_EQ(failureOf([&] { input_.openForInput("doors.bbs", 1); }), kFileAlreadyOpen);
  EXPECT_EQ(failureOf([&] { input_.openForInput("DOORS.BBS", 2); }), kFileAlreadyOpen);
  EXPECT_FALSE(input_.isOpen(1));
  EXPECT_FALSE(input_.isOpen(2));
}

}  // namespace
}  // namespace kestramo
