// The built viewer: its exit status and messages, and what an 80x25
// terminal shows when a sysop views a bulletin.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"
#include "tmux_session.h"

namespace kestramo::test_support {
namespace {

const std::string kBulletin = crlfLines({
    "|15|17 Night Owl Board |16",
    "|12\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4",
    "|9Star Merchant |8(|15 3 |8) |14\xfe\xfe\xfe",
    "|7pipe | and 100%",
});

struct ViewRun {
  int status = -1;
  std::string output;
  std::string errors;
};

// Runs the viewer in directory under the locale and the settings
// (NAME=value ...), its output into files.
ViewRun runView(const ScratchDirectory& directory, const std::string& locale,
                const std::vector<std::string>& arguments, const std::string& settings = "") {
  ScratchDirectory capture;
  // Appended piece by piece: a short literal plus a string trips a false
  // -Wrestrict in GCC 12 Release builds.
  std::string command = "cd ";
  command += shellQuote(directory.path());
  command += " && env ";
  command += unsetProgramSettings();
  command += "LC_ALL=";
  command += locale;
  command += ' ';
  command += settings;
  command += ' ';
  command += shellQuote(KESTRAMO_VIEW_BINARY);
  for (const std::string& argument : arguments) {
    command += ' ';
    command += shellQuote(argument);
  }
  command += " > ";
  command += shellQuote(capture.path() + "/out");
  command += " 2> ";
  command += shellQuote(capture.path() + "/err");
  command += " < /dev/null";
  const int status = std::system(command.c_str());
  return ViewRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, capture.read("out"),
                 capture.read("err")};
}

TEST(ViewBinary, StatusOutputAndMessages) {
  if (!std::filesystem::exists(KESTRAMO_VIEW_BINARY)) GTEST_SKIP() << "the viewer is not built";
  ScratchDirectory board;
  board.write("B.ANS", kBulletin);
  board.write("TWO.ANS", "|14two");
  struct Case {
    std::vector<std::string> arguments;
    std::string locale;
    int status;
    std::string output;  // expected exactly, or "*..." to be found in it
    std::string errors;  // to be found in the messages; empty: none expected
    std::string settings = "";
  };
  const std::string plainUtf8 =
      " Night Owl Board \n────────\nStar Merchant ( 3 ) ■■■\npipe | and 100%\n";
  const std::string plainAscii =
      " Night Owl Board \n--------\nStar Merchant ( 3 ) ###\npipe | and 100%\n";
  // The record after the end-of-file mark of an ANSI file titled "two", of
  // so many bytes before the mark and so many lines.
  const auto record = [](char size, char lines) {
    return "SAUCE00two" + blanks(32) + blanks(40) + blanks(8) + std::string{size, 0, 0, 0} +
           std::string{1, 1, 80, 0, lines, 0, 0, 0, 0, 0, 0, 2} + "IBM VGA" + std::string(15, '\0');
  };
  const std::string twoAndB =
      "\x1b[0;1;33;40mtwo\r\n\x1b[0m\x1b[0;1;37;40m\x1b[0;1;37;44m Night Owl Board "
      "\x1b[0;1;37;40m\r\n"
      "\x1b[0;1;31;40m\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\r\n\x1b[0;1;34;40mStar Merchant "
      "\x1b[0;1;30;40m(\x1b[0;1;37;40m 3 \x1b[0;1;30;40m) \x1b[0;1;33;40m\xfe\xfe\xfe\r\n"
      "\x1b[0;37;40mpipe | and 100%\r\n\x1b[0m";
  const Case cases[] = {
      {{"--help"}, "C.UTF-8", 0, "*Usage: kestramo-view", ""},
      {{"-h"}, "C.UTF-8", 0, "*--plain", ""},
      {{"--version"}, "C.UTF-8", 0, std::string("kestramo-view ") + KESTRAMO_VERSION + "\n", ""},
      {{"--plain", "B.ANS"}, "C.UTF-8", 0, plainUtf8, ""},
      {{"--plain", "B.ANS"}, "C", 0, plainAscii, ""},
      {{"--plain", "B.ANS", "TWO.ANS"}, "C.UTF-8", 0, plainUtf8 + "two\n", ""},
      // Redirected output keeps its colours, for an image renderer or less -R.
      {{"TWO.ANS"}, "C.UTF-8", 0, "\x1b[0;93;40mtwo\x1b[0m\n", ""},
      // NO_COLOR takes the colours off the screen; the exports keep theirs,
      // as they are what the file says.
      {{"TWO.ANS"}, "C.UTF-8", 0, "two\n", "", "NO_COLOR=1"},
      {{"TWO.ANS"}, "C.UTF-8", 0, "\x1b[0;93;40mtwo\x1b[0m\n", "", "NO_COLOR="},
      {{"--ansi", "TWO.ANS"},
       "C",
       0,
       "\x1b[0;1;33;40mtwo\r\n\x1b[0m\x1a" + record(21, 1),
       "",
       "NO_COLOR=1"},
      {{"--html", "TWO.ANS"}, "C", 0, "*<span class=\"f14\">two</span>", "", "NO_COLOR=1"},
      // The ANSI file keeps code page 437 whatever the locale.
      {{"--ansi", "TWO.ANS", "B.ANS"},
       "C",
       0,
       twoAndB + "\x1a" + record(static_cast<char>(twoAndB.size()), 5),
       ""},
      {{"--html", "TWO.ANS"}, "C", 0, "*<span class=\"f14\">two</span>\n</pre>", ""},
      {{"--ansi", "--html", "TWO.ANS"},
       "C.UTF-8",
       1,
       "",
       "kestramo-view: --plain, --ansi and --html"},
      {{"--plain", "--", "-x"}, "C.UTF-8", 1, "", "kestramo-view: -x: No such file or directory"},
      {{"--plain", "NONE.ANS", "TWO.ANS"},
       "C.UTF-8",
       1,
       "two\n",
       "kestramo-view: NONE.ANS: No such file or directory"},
      {{"."}, "C.UTF-8", 1, "", "kestramo-view: .: Is a directory"},
      {{}, "C.UTF-8", 1, "", "kestramo-view: no bulletin named"},
      {{"--colour"}, "C.UTF-8", 1, "", "kestramo-view: unknown option '--colour'"},
  };
  for (const Case& c : cases) {
    std::string trace = c.locale + " " + c.settings;
    for (const std::string& argument : c.arguments) trace += " " + argument;
    SCOPED_TRACE(trace);
    const ViewRun run = runView(board, c.locale, c.arguments, c.settings);
    EXPECT_EQ(run.status, c.status);
    if (!c.output.empty() && c.output[0] == '*') {
      EXPECT_NE(run.output.find(c.output.substr(1)), std::string::npos) << run.output;
    } else {
      EXPECT_EQ(run.output, c.output);
    }
    if (c.errors.empty()) {
      EXPECT_EQ(run.errors, "");
    } else {
      EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.errors;
    }
  }
}

TEST(ViewBinary, BulletinInAPane) {
  if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
  if (!std::filesystem::exists(KESTRAMO_VIEW_BINARY)) GTEST_SKIP() << "the viewer is not built";
  ScratchDirectory board;
  board.write("TIMES.ANS", kBulletin);
  TmuxSession session;
  ASSERT_TRUE(session.run("cd " + shellQuote(board.path()) + " && LC_ALL=C.UTF-8 " +
                          shellQuote(KESTRAMO_VIEW_BINARY) + " TIMES.ANS; printf 'after\\n'"));
  EXPECT_EQ(session.exitStatus(), 0);
  const auto rows = session.rows();
  const std::vector<std::string> expected = {
      " Night Owl Board", "────────", "Star Merchant ( 3 ) ■■■", "pipe | and 100%", "after", ""};
  for (std::size_t row = 0; row < expected.size(); ++row) {
    EXPECT_EQ(rows[row], expected[row]) << "row " << row + 1;
  }
  // Colours by tmux's account, one sequence per attribute.
  const auto coloured = session.rows(true);
  auto before = [&](int row, const std::string& text) {
    return coloured[row].substr(0, coloured[row].find(text));
  };
  EXPECT_NE(before(0, "Night").find("\x1b[97m"), std::string::npos) << coloured[0];
  EXPECT_NE(before(0, "Night").find("\x1b[44m"), std::string::npos) << coloured[0];
  EXPECT_NE(before(1, "─").find("\x1b[91m"), std::string::npos) << coloured[1];
  EXPECT_NE(before(2, "■").find("\x1b[93m"), std::string::npos) << coloured[2];
  EXPECT_EQ(before(2, "■").find("\x1b[44m"), std::string::npos) << coloured[2];
  // The shell's own output after the view is back in the default colours.
  std::string after = coloured[4];
  for (const std::string defaults : {"\x1b[39m", "\x1b[49m", "\x1b[0m"}) {
    for (std::size_t at; (at = after.find(defaults)) != std::string::npos;) {
      after.erase(at, defaults.size());
    }
  }
  EXPECT_EQ(after, "after") << coloured[4];
}

// "Name: value" lines as a renderer prints them, trailing blanks removed.
std::map<std::string, std::string> reportFields(const std::string& report) {
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    const std::size_t colon = line.find(": ");
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 2);
      while (!value.empty() && value.back() == ' ') value.pop_back();
      fields[line.substr(0, colon)] = value;
    }
    start = end + 1;
  }
  return fields;
}

// The sample board's bulletins as one ANSI file, read by a real renderer
// of ANSI art: it finds the record, and draws the file 80 columns wide.
TEST(ViewBinary, AnsiFileAsARendererOfAnsiArtReadsIt) {
  if (!std::filesystem::exists(KESTRAMO_VIEW_BINARY)) GTEST_SKIP() << "the viewer is not built";
  if (std::system("ansilove -v > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "ansilove is not installed (Debian package ansilove)";
  }
  ScratchDirectory board;
  std::filesystem::copy(std::filesystem::path(KESTRAMO_SOURCE_DIR) / "examples" / "board",
                        board.path(), std::filesystem::copy_options::recursive);
  ASSERT_EQ(runBinary(board.path(), {"6"}).status, 0);
  const ViewRun run = runView(board, "C", {"--ansi", "BULLETIN/TIMES.ANS", "BULLETIN/DOORS.ANS"});
  ASSERT_EQ(run.status, 0);
  board.write("BOTH.ANS", run.output);
  const std::string text = run.output.substr(0, run.output.find('\x1a'));
  // The period line's date, MM-DD-CCYY, as the record's CCYYMMDD.
  const std::string times = board.read("BULLETIN/TIMES.ANS");
  const std::size_t asOf = times.find("as of ");
  ASSERT_NE(asOf, std::string::npos);
  const std::string date =
      times.substr(asOf + 12, 4) + times.substr(asOf + 6, 2) + times.substr(asOf + 9, 2);
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;

  const std::string file = shellQuote(board.path() + "/BOTH.ANS");
  auto record = reportFields(commandOutput("ansilove -s " + file + " 2>&1"));
  EXPECT_EQ(record["Id"], "SAUCE v00");
  EXPECT_EQ(record["Title"], "Door Execution Time Statistics for");
  EXPECT_EQ(record["Date"], date);
  EXPECT_EQ(record["Datatype"], "1");
  EXPECT_EQ(record["Filetype"], "1");
  EXPECT_EQ(record["Tinfo1"], "80");
  EXPECT_EQ(record["Tinfo2"], std::to_string(lines));
  EXPECT_EQ(record["Tinfos"], "IBM VGA");

  const std::string png = board.path() + "/BOTH.png";
  auto rendering =
      reportFields(commandOutput("ansilove -o " + shellQuote(png) + " " + file + " 2>&1"));
  EXPECT_EQ(rendering["Columns"], "80");
  EXPECT_EQ(rendering["Bits"], "8");
  // The PNG's width, big-endian in its header: 80 cells of 8 pixels.
  const std::string image = board.read("BOTH.png");
  ASSERT_GE(image.size(), 24u);
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(image[i]); };
  EXPECT_EQ((byteAt(16) << 24) | (byteAt(17) << 16) | (byteAt(18) << 8) | byteAt(19), 640);
}

}  // namespace
}  // namespace kestramo::test_support
