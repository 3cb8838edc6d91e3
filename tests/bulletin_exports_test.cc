// The viewer's exports of whole bulletins: the worked example's bulletins as
// an ANSI file, that file read back by a small ANSI terminal, and the
// viewer's command line on a host held in memory.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"
#include "view/bulletin_ansi.h"
#include "view/bulletin_cells.h"
#include "view/bulletin_html.h"
#include "view/sauce_record.h"
#include "view/view_command.h"

namespace kestramo::test_support {
namespace {

struct Bulletins {
  std::string times;
  std::string doors;
};

Bulletins workedExampleBulletins() {
  MemoryPlatform platform;
  placeWorkedExample(platform);
  EXPECT_EQ(runInMemory(platform), 0);
  return {platform.files.contents("/BOARD/DISPLAY/TIMES.ANS"),
          platform.files.contents("/BOARD/DISPLAY/DOORS.ANS")};
}

// The colour codes of the worked example and their sequences on black.
// clang-format off
const std::pair<std::string, std::string> kExampleSequences[] = {
    {"|8", "\x1b[0;1;30;40m"},  {"|9", "\x1b[0;1;34;40m"},  {"|10", "\x1b[0;1;32;40m"},
    {"|11", "\x1b[0;1;36;40m"}, {"|12", "\x1b[0;1;31;40m"}, {"|13", "\x1b[0;1;35;40m"},
    {"|14", "\x1b[0;1;33;40m"}, {"|15", "\x1b[0;1;37;40m"},
};
// clang-format on

// The bulletin with each code replaced by its sequence from the table.
std::string replacedCodes(const std::string& bulletin) {
  std::string out;
  for (std::size_t i = 0; i < bulletin.size();) {
    bool replaced = false;
    // Two-digit codes first, so |15 is not read as |1 and 5.
    for (const std::size_t length : {3, 2}) {
      for (const auto& [code, sequence] : kExampleSequences) {
        if (!replaced && code.size() == length && bulletin.compare(i, length, code) == 0) {
          out += sequence;
          i += length;
          replaced = true;
        }
      }
    }
    if (!replaced) out += bulletin[i++];
  }
  return out;
}

// The file without the record after its end-of-file mark.
std::string withoutRecord(const std::string& file) {
  EXPECT_GE(file.size(), kSauceRecordSize);
  if (file.size() < kSauceRecordSize) return file;
  EXPECT_EQ(file.compare(file.size() - kSauceRecordSize, 7, "SAUCE00"), 0);
  return file.substr(0, file.size() - kSauceRecordSize);
}

TEST(AnsiExport, WorkedExampleBulletinsByteForByte) {
  const Bulletins example = workedExampleBulletins();
  const std::string times = withoutRecord(ansiFile(std::vector<std::string>{example.times}));
  EXPECT_EQ(times, replacedCodes(example.times) + "\x1b[0m\x1a");
  // Two lines written out, so the table above is not the only witness.
  EXPECT_NE(times.find("\r\n" + blanks(27) + "\x1b[0;1;31;40mCreated by KESTRAMO v1.0\r\n\r\n" +
                       blanks(14) +
                       "\x1b[0;1;34;40m00:00-00:59 \x1b[0;1;30;40m(\x1b[0;1;37;40m2"
                       "\x1b[0;1;30;40m)" +
                       blanks(8) + "\x1b[0;1;31;40m" + bytes(12, 254) + "\r\n"),
            std::string::npos);
  const std::string doors = withoutRecord(ansiFile(std::vector<std::string>{example.doors}));
  EXPECT_EQ(doors, replacedCodes(example.doors) + "\x1b[0m\x1a");
  EXPECT_NE(doors.find("\r\n" + blanks(9) +
                       "\x1b[0;1;33;40mThe Most Popular Online Door Program is: "
                       "\x1b[0;1;35;40mStar Merchant\r\n\x1b[0;1;31;40m" +
                       bytes(77, 196) + "\r\n\r\n\x1b[0m\x1a"),
            std::string::npos);
}

// An ANSI terminal of 80 columns, as small as the files need: SGR 0, 1,
// 30-37 and 40-47, CR, LF, tab, and byte 26 ending the text, the record
// after it left to readers of the record. Bold makes the foreground bright.
// Any other escape is a test failure.
std::vector<BulletinRow> readAnsi(const std::string& file) {
  static constexpr int kPcFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::vector<BulletinRow> rows(1);
  std::size_t column = 0;  // 80: waiting to wrap
  int foreground = 7, background = 0;
  bool bold = false;
  bool ended = false;
  for (std::size_t i = 0; i < file.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(file[i]);
    if (c == 26) {
      ended = true;
      EXPECT_EQ(i + 1 + kSauceRecordSize, file.size()) << "bytes after the end-of-file mark";
      break;
    }
    if (c == 0x1b) {
      const std::size_t end = file.find('m', i);
      EXPECT_EQ(file.compare(i, 2, "\x1b["), 0);
      EXPECT_NE(end, std::string::npos);
      if (end == std::string::npos) break;
      std::string parameters = file.substr(i + 2, end - i - 2) + ";";
      for (std::size_t at = 0; at < parameters.size();) {
        const std::size_t semicolon = parameters.find(';', at);
        const int n = std::stoi(parameters.substr(at, semicolon - at));
        if (n == 0) {
          foreground = 7, background = 0, bold = false;
        } else if (n == 1) {
          bold = true;
        } else if (n >= 30 && n <= 37) {
          foreground = kPcFromAnsi[n - 30];
        } else if (n >= 40 && n <= 47) {
          background = kPcFromAnsi[n - 40];
        } else {
          ADD_FAILURE() << "SGR " << n;
        }
        at = semicolon + 1;
      }
      i = end;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      rows.emplace_back();
    } else if (c == '\t') {
      if (column < 79) column = std::min<std::size_t>((column / 8 + 1) * 8, 79);
    } else {
      EXPECT_FALSE(c == 0 || c == 7 || c == 8 || c == 12) << "control byte " << int{c};
      if (column == 80) {
        rows.emplace_back();
        column = 0;
      }
      BulletinRow& row = rows.back();
      if (row.size() < column) row.resize(column, ScreenCell{});
      const int shown = foreground + (bold ? 8 : 0);
      row.push_back(
          ScreenCell{c, static_cast<std::uint8_t>(shown), static_cast<std::uint8_t>(background)});
      ++column;
    }
  }
  EXPECT_TRUE(ended) << "no end-of-file mark";
  // The file's last line end leaves the cursor on a row of its own.
  EXPECT_TRUE(rows.back().empty());
  rows.pop_back();
  return rows;
}

TEST(AnsiExport, ReadBackByATerminalGivesTheBulletinsCells) {
  const Bulletins example = workedExampleBulletins();
  const std::string eighty(80, '=');
  const std::string cases[] = {
      example.times,
      example.doors,
      "|17|14yellow on blue\r\n|20still yellow|16|8 dark\r\n|23|0black on grey|7\r\n",
      "|24|153 codes that are text | |A end|\r\n",
      "tab\tstops\t|12and\t\tcolours\r\n",
      "|17|14on blue\ta tab\r\n" + std::string(85, '.') + "\tpast the wrap\r\n",
      eighty + "\r\n" + eighty + "and on\r\n",
      "lone\nline feeds\nand no last line end",
      // Code page 437's signs; the control range's glyphs become look-alikes.
      "\x80\xb0\xdb\xfe\xff glyphs\r\n",
  };
  for (const std::string& bulletin : cases) {
    SCOPED_TRACE(bulletin);
    const std::string file = ansiFile(std::vector<std::string>{bulletin});
    EXPECT_EQ(readAnsi(file), bulletinCells(bulletin));
  }
}

unsigned littleEndian(const std::string& record, std::size_t offset, std::size_t bytes) {
  unsigned value = 0;
  for (std::size_t i = bytes; i-- > 0;) {
    value = value * 256 + static_cast<unsigned char>(record[offset + i]);
  }
  return value;
}

// The record read back field by field at its offsets: the size and the
// lines agree with what the terminal above reads of the file.
TEST(AnsiExport, RecordAfterTheEndOfFileMarkFieldByField) {
  const Bulletins example = workedExampleBulletins();
  const std::string file = ansiFile(std::vector<std::string>{example.times, example.doors});
  ASSERT_GT(file.size(), kSauceRecordSize);
  const std::string record = file.substr(file.size() - kSauceRecordSize);
  const std::size_t endMark = file.size() - kSauceRecordSize - 1;
  ASSERT_EQ(file[endMark], '\x1a');
  EXPECT_EQ(file.find('\x1a'), endMark);
  EXPECT_EQ(record.substr(0, 5), "SAUCE");
  EXPECT_EQ(record.substr(5, 2), "00");
  // "Door Execution Time Statistics for Night Owl Board" is 50 bytes.
  EXPECT_EQ(record.substr(7, 35), "Door Execution Time Statistics for ");
  EXPECT_EQ(record.substr(42, 20), blanks(20));  // author
  EXPECT_EQ(record.substr(62, 20), blanks(20));  // group
  EXPECT_EQ(record.substr(82, 8), "19960314");   // the day of the run in memory
  EXPECT_EQ(littleEndian(record, 90, 4), endMark);
  EXPECT_EQ(record[94], 1);  // character data
  EXPECT_EQ(record[95], 1);  // an ANSI file
  EXPECT_EQ(littleEndian(record, 96, 2), 80u);
  EXPECT_EQ(littleEndian(record, 98, 2), readAnsi(file).size());
  EXPECT_EQ(littleEndian(record, 100, 4), 0u);  // TInfo3 and TInfo4
  EXPECT_EQ(record[104], 0);                    // no comment block
  EXPECT_EQ(record[105], 0x02);                 // 8-pixel letters, no other wish
  EXPECT_EQ(record.substr(106), "IBM VGA" + std::string(15, '\0'));
}

class MemoryViewHost final : public ViewHost {
 public:
  std::map<std::string, std::string> files;
  MemoryScreen out;
  std::string errors;
  bool broken = false;

  bool readWholeFile(const std::string& name, std::string& bytes, std::string& reason) override {
    const auto found = files.find(name);
    if (found == files.end()) {
      reason = "No such file or directory";
      return false;
    }
    bytes = found->second;
    return true;
  }
  Screen& screen() override { return out; }
  bool outputFailed() const override { return broken; }
  void complain(std::string_view line) override { errors += line; }
};

TEST(ViewCommand, ExportsOnAHostInMemory) {
  const std::vector<std::string> one = {"|14one\r\n"};
  const std::vector<std::string> both = {"|14one\r\n", "two\r\n"};
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::string errors;
  };
  const Case cases[] = {
      {{"--ansi", "A"}, 0, ansiFile(one), ""},
      {{"--ansi", "A", "B"}, 0, ansiFile(both), ""},
      {{"--html", "A", "B"}, 0, htmlPage(both), ""},
      {{"--html", "--html", "A"}, 0, htmlPage(one), ""},
      // A file that cannot be read is left out of the file or page.
      {{"--html", "NONE", "A"},
       1,
       htmlPage(one),
       "kestramo-view: NONE: No such file or directory\n"},
      {{"--ansi", "A", "NONE"},
       1,
       ansiFile(one),
       "kestramo-view: NONE: No such file or directory\n"},
      // Nothing read, nothing written.
      {{"--ansi", "NONE"}, 1, "", "kestramo-view: NONE: No such file or directory\n"},
      {{"--ansi"}, 1, "", "kestramo-view: no bulletin named; see kestramo-view --help\n"},
      {{"--ansi", "--html", "A"},
       1,
       "",
       "kestramo-view: --plain, --ansi and --html exclude each other; see kestramo-view --help\n"},
      {{"--plain", "--ansi", "A"},
       1,
       "",
       "kestramo-view: --plain, --ansi and --html exclude each other; see kestramo-view --help\n"},
      {{"--", "--ansi"}, 1, "", "kestramo-view: --ansi: No such file or directory\n"},
      // A name made to look like a terminal command is shown, not obeyed.
      {{"--ansi", "\x1b]0;x\a.ANS"},
       1,
       "",
       "kestramo-view: \\x1B]0;x\\x07.ANS: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    MemoryViewHost host;
    host.files = {{"A", "|14one\r\n"}, {"B", "two\r\n"}};
    std::string trace;
    for (const std::string& argument : c.arguments) trace += argument + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(runBulletinView(c.arguments, host), c.status);
    EXPECT_EQ(host.out.output, c.output);
    EXPECT_EQ(host.errors, c.errors);
  }
}

TEST(ViewCommand, NoColourLeavesTheScreenWithoutColours) {
  for (const bool colour : {true, false}) {
    MemoryViewHost host;
    host.files = {{"A", "|14one |17two\r\n"}};
    host.out.traits.colour = colour;
    EXPECT_EQ(runBulletinView(std::vector<std::string>{"A"}, host), 0);
    if (colour) {
      EXPECT_NE(host.out.output.find("\x1b["), std::string::npos);
    } else {
      EXPECT_EQ(host.out.output, "one two\n");
    }
    // An export keeps its colours: they are what the file is for.
    MemoryViewHost exporting;
    exporting.files = host.files;
    exporting.out.traits.colour = colour;
    EXPECT_EQ(runBulletinView(std::vector<std::string>{"--ansi", "A"}, exporting), 0);
    EXPECT_EQ(exporting.out.output, ansiFile(std::vector<std::string>{"|14one |17two\r\n"}));
  }
}

TEST(ViewCommand, OutputThatCannotBeWrittenIsReported) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"A"}, {"--html", "A"}, {"--help"}}) {
    MemoryViewHost host;
    host.files = {{"A", "a\r\n"}};
    host.broken = true;
    EXPECT_EQ(runBulletinView(arguments, host), 1) << arguments.front();
    EXPECT_EQ(host.errors, "kestramo-view: standard output: write failed\n") << arguments.front();
  }
}

}  // namespace
}  // namespace kestramo::test_support
