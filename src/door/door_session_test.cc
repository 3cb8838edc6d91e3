// The door's screens as a caller's terminal draws them, at 24 and 25 rows,
// in ANSI and in plain text: the bulletins byte for byte as
// kestramo-history writes them, a walk through every screen, random keys,
// and a store with nothing recorded.
#include "door/door_session.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "door/door_figures.h"
#include "door/door_painter.h"
#include "door/door_rows.h"
#include "door/door_test_board.h"
#include "history/history_command.h"
#include "history/stored_values.h"
#include "view/bulletin_ansi.h"
#include "view/bulletin_cells.h"
#include "view/bulletin_reader.h"

namespace kestramo {
namespace {

using door_test::boardConfig;
using door_test::boardFile;
using door_test::boardYear;
using door_test::TestStore;
using Name = CallerKey::Name;

constexpr int kColumns = 80;
using Cells = std::vector<ScreenCell>;

// What the caller's terminal shows: a grid of glyphs, and for each row the
// bytes written into it since the cursor last came to it. Whatever a
// screen must never do fails the test where it happens: a column past 80,
// the last cell of the last row, a scroll of an ANSI screen, a sequence
// other than cursor position, erase and colour, an escape or a byte above
// 127 for a plain terminal. The plain terminal is the least obliging kind:
// a form feed only moves it down a line.
class CallerScreen {
 public:
  explicit CallerScreen(DoorTerminal terminal)
      : ansi_(terminal.ansi),
        rows_(terminal.rows),
        grid_(static_cast<std::size_t>(rows_), Cells(kColumns)),
        written_(static_cast<std::size_t>(rows_)) {}

  void take(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (!ansi_) {
        ASSERT_LT(byte, 128) << "byte " << int(byte) << " for a plain terminal";
        ASSERT_NE(byte, 0x1B) << "an escape for a plain terminal";
      }
      if (byte == 0x1B) {
        i = sequence(bytes, i);
        continue;
      }
      if (byte == '\r') {
        column_ = 0;
        written_[row()].clear();
      } else if (byte == '\n' || byte == '\f') {
        // A plain terminal here takes a form feed as a line feed, as many
        // do, and scrolls; the board's own terminals clear the screen.
        ASSERT_TRUE(!ansi_ || byte == '\n') << "a form feed for an ANSI terminal";
        lineFeed();
      } else {
        ASSERT_GE(byte, 0x20) << "control byte " << int(byte);
        ASSERT_LT(column_, kColumns) << "past column 80 on row " << row_ + 1;
        ASSERT_FALSE(row_ == rows_ - 1 && column_ == kColumns - 1)
            << "the last cell of the screen written";
        grid_[row()][static_cast<std::size_t>(column_++)] = {byte, colour_.foreground,
                                                             colour_.background};
        written_[row()] += static_cast<char>(byte);
      }
    }
  }

  // A row's cells, colours and all.
  const Cells& cells(int row) const { return grid_[static_cast<std::size_t>(row)]; }

  // The glyphs of a row, without trailing blanks.
  std::string text(int row) const {
    std::string line;
    for (const ScreenCell& cell : grid_[static_cast<std::size_t>(row)]) {
      line += static_cast<char>(cell.character);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  const std::string& written(int row) const { return written_[static_cast<std::size_t>(row)]; }
  std::string all() const {
    std::string screen;
    for (int r = 0; r < rows_; ++r) screen += text(r) + "\n";
    return screen;
  }

 private:
  std::size_t row() const { return static_cast<std::size_t>(row_); }

  // The PC colours of the sequences ansiColourSequence makes: reset, bold
  // for the bright foregrounds, then 30-37 and 40-47 in ANSI's order.
  void setColours(const std::string& parameters) {
    static constexpr std::uint8_t kPcOfAnsi[] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::size_t at = 0;
    while (at <= parameters.size()) {
      const std::size_t end = std::min(parameters.find(';', at), parameters.size());
      const int value = end == at ? 0 : std::stoi(parameters.substr(at, end - at));
      if (value == 0) {
        colour_ = ScreenCell();
      } else if (value == 1) {
        colour_.foreground |= 8;
      } else if (value >= 30 && value <= 37) {
        colour_.foreground =
            static_cast<std::uint8_t>((colour_.foreground & 8) | kPcOfAnsi[value - 30]);
      } else if (value >= 40 && value <= 47) {
        colour_.background = kPcOfAnsi[value - 40];
      } else {
        ADD_FAILURE() << "colour parameter " << value;
      }
      at = end + 1;
    }
  }

  void lineFeed() {
    ASSERT_TRUE(!ansi_ || row_ + 1 < rows_) << "the screen scrolled";
    if (row_ + 1 < rows_) {
      ++row_;
    } else {
      grid_.erase(grid_.begin());
      grid_.emplace_back(kColumns);
      written_.erase(written_.begin());
      written_.emplace_back();
    }
    written_[row()].clear();
  }

  void clear() {
    for (Cells& line : grid_) line.assign(kColumns, ScreenCell());
    for (std::string& line : written_) line.clear();
    row_ = 0;
    column_ = 0;
  }

  std::size_t sequence(const std::string& bytes, std::size_t at) {
    EXPECT_TRUE(at + 1 < bytes.size() && bytes[at + 1] == '[') << "a lone escape";
    std::size_t end = at + 2;
    while (end < bytes.size() && (IsDigit(bytes[end]) || bytes[end] == ';')) ++end;
    EXPECT_LT(end, bytes.size()) << "a sequence cut off";
    if (end >= bytes.size()) return end;
    const std::string parameters = bytes.substr(at + 2, end - at - 2);
    switch (bytes[end]) {
      case 'm':
        written_[row()] += bytes.substr(at, end - at + 1);
        setColours(parameters);
        break;
      case 'H': {
        int r = 1, c = 1;
        if (!parameters.empty()) {
          EXPECT_EQ(std::sscanf(parameters.c_str(), "%d;%d", &r, &c), 2);
        }
        EXPECT_TRUE(r >= 1 && r <= rows_ && c >= 1 && c <= kColumns) << parameters;
        row_ = std::clamp(r - 1, 0, rows_ - 1);
        column_ = std::clamp(c - 1, 0, kColumns - 1);
        written_[row()].clear();
        break;
      }
      case 'J':
        EXPECT_EQ(parameters, "2");
        clear();
        break;
      case 'K':
        EXPECT_EQ(parameters, "");
        std::fill(grid_[row()].begin() + column_, grid_[row()].end(), ScreenCell());
        break;
      default:
        ADD_FAILURE() << "sequence ending in " << bytes[end];
    }
    return end;
  }

  bool ansi_;
  int rows_;
  std::vector<Cells> grid_;
  ScreenCell colour_;
  std::vector<std::string> written_;
  int row_ = 0;
  int column_ = 0;
};

CallerKey character(char c) { return CallerKey{Name::kCharacter, c}; }
CallerKey named(Name name) { return CallerKey{name, 0}; }

constexpr DoorTerminal kTerminals[] = {{true, 24}, {true, 25}, {false, 24}, {false, 25}};

std::string terminalName(DoorTerminal terminal) {
  return std::string(terminal.ansi ? "ANSI" : "plain") + " " + std::to_string(terminal.rows);
}

struct Board {
  explicit Board(const std::vector<door_test::StoredDay>& days,
                 const std::string& configuration = boardFile())
      : store(days), file(configuration), config(boardConfig(configuration)) {
    const HistoryStore history(store.path(), HistoryStore::Access::kRead, 0);
    checkStoredValues(history);
    StatsConfig reading = config;
    figures = readDoorFigures(history, reading);
  }
  TestStore store;
  std::string file;  // KESTRAMO.DAT
  StatsConfig config;
  std::shared_ptr<const DoorFigures> figures;
};

// A session and the terminal it draws on.
struct Caller {
  Caller(const Board& board, DoorTerminal terminal)
      : session(board.figures, board.config, terminal), screen(terminal), rows(terminal.rows) {
    screen.take(session.open());
  }
  void press(const CallerKey& key) { screen.take(session.press(key)); }
  void press(char c) { press(character(c)); }
  std::string shown() const { return screen.all(); }
  DoorSession session;
  CallerScreen screen;
  int rows;
};

// What kestramo-history writes for the same store and days.
std::string historyBulletin(const Board& board, bool door, int days) {
  MemoryPlatform platform;
  platform.files.addFile("/board/KESTRAMO.DAT", board.file);
  platform.files.setWorkingDirectory("/board");
  const std::vector<std::string> arguments = {board.store.path(),
                                              door ? "--door-bulletin" : "--time-bulletin",
                                              "OUT.ANS", "--days", std::to_string(days)};
  EXPECT_EQ(runHistoryReports(arguments, platform), 0) << platform.diagnostics;
  return platform.files.contents("/board/OUT.ANS");
}

// The bulletin's lines as the caller's terminal must show them: for ANSI
// the lines of its ANSI file, for a plain terminal its text without codes
// and with the stand-ins, trailing blanks aside.
std::vector<std::string> expectedLines(const std::string& bulletin, bool ansi) {
  std::vector<std::string> lines;
  std::string text;
  if (ansi) {
    text = ansiBulletin(bulletin);
    text.resize(text.size() - std::string_view("\x1b[0m").size());
  } else {
    for (std::size_t i = 0; i < bulletin.size();) {
      if (const auto code = readPipeCode(std::string_view(bulletin).substr(i))) {
        i += code->length;
        continue;
      }
      const auto byte = static_cast<unsigned char>(bulletin[i++]);
      text += byte == '\r' || byte == '\n' ? static_cast<char>(byte) : doorAscii(byte);
    }
  }
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end - at);
    if (!ansi) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
    }
    lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

TEST(DoorSession, TheSixBulletinsAreKestramoHistorysBytes) {
  const Board small(boardYear());
  const Board many(door_test::manyDoorsDays(), door_test::manyDoorsFile());
  for (const auto& [board, what] : {std::pair{&small, "small board"}, {&many, "45 doors"}}) {
    for (const DoorTerminal terminal : kTerminals) {
      SCOPED_TRACE(terminalName(terminal) + ", " + what);
      for (const bool door : {true, false}) {
        for (std::size_t p = 0; p < kDoorPeriodDays.size(); ++p) {
          SCOPED_TRACE(std::string(door ? "door " : "time ") + std::to_string(kDoorPeriodDays[p]));
          const std::string bulletin = historyBulletin(*board, door, kDoorPeriodDays[p]);
          EXPECT_EQ(door ? board->figures->doorBulletins[p] : board->figures->timeBulletins[p],
                    bulletin);
          const std::vector<std::string> lines = expectedLines(bulletin, terminal.ansi);
          const std::vector<BulletinRow> cells = bulletinCells(bulletin);
          ASSERT_EQ(cells.size(), lines.size());
          Caller caller(*board, terminal);
          caller.press(door ? 'd' : 't');
          caller.press(static_cast<char>('1' + p));
          // Line by line down to the end: each line comes to the bottom row
          // of the bulletin once.
          const int body = terminal.rows - 1;
          for (std::size_t first = 0;; ++first) {
            for (int r = 0; r < body && first + r < lines.size(); ++r) {
              const std::string& want = lines[first + static_cast<std::size_t>(r)];
              if (terminal.ansi) {
                EXPECT_NE(caller.screen.written(r).find(want + "\x1b[0m"), std::string::npos)
                    << "row " << r + 1 << " at line " << first + 1;
                // Drawn alone, each line still has the colours it has in the
                // whole bulletin, down to the blanks.
                Cells wantCells = cells[first + static_cast<std::size_t>(r)];
                wantCells.resize(kColumns);
                EXPECT_EQ(caller.screen.cells(r), wantCells)
                    << "row " << r + 1 << " at line " << first + 1;
              } else {
                EXPECT_EQ(caller.screen.text(r), want)
                    << "row " << r + 1 << " at line " << first + 1;
              }
            }
            if (first + body >= lines.size()) break;
            caller.press(named(Name::kDown));
          }
          if (lines.size() > static_cast<std::size_t>(body)) {
            EXPECT_NE(
                caller.screen.text(terminal.rows - 1).find("/" + std::to_string(lines.size())),
                std::string::npos);
          }
        }
      }
    }
  }
}

// Every screen, reached by its keys, shows what it is for; every key of a
// screen's key line does what it says.
TEST(DoorSession, AWalkThroughEveryScreen) {
  const Board board(boardYear());
  for (const DoorTerminal terminal : kTerminals) {
    SCOPED_TRACE(terminalName(terminal));
    Caller caller(board, terminal);
    const int last = terminal.rows - 1;
    const auto row = [&](int r) { return caller.screen.text(r); };
    const auto shows = [&](const std::string& words) {
      return caller.shown().find(words) != std::string::npos;
    };
    EXPECT_EQ(row(0).find("Night Owl Board"), 32u) << caller.shown();
    EXPECT_TRUE(shows("Statistics recorded from 01-01-2024 to 03-31-2026"));
    EXPECT_TRUE(shows("The bulletins show the last 7 days.")) << caller.shown();
    caller.press('2');
    EXPECT_TRUE(shows("The bulletins show the last 30 days."));
    caller.press('D');
    EXPECT_TRUE(shows("Door Usage Statistics for")) << caller.shown();
    EXPECT_TRUE(shows("Last 30 Days as of 03-31-2026"));
    caller.press('t');
    EXPECT_TRUE(shows("Door Execution Time Statistics for"));
    caller.press(named(Name::kEnd));
    EXPECT_TRUE(shows("23:00-23:59")) << caller.shown();
    EXPECT_FALSE(shows("Door Execution Time Statistics for"));
    caller.press(named(Name::kHome));
    EXPECT_TRUE(shows("Door Execution Time Statistics for"));
    caller.press('y');
    EXPECT_TRUE(shows("Last 365 Days as of 03-31-2026"));
    caller.press(named(Name::kEscape));
    EXPECT_TRUE(shows("The bulletins show the last 365 days."));

    caller.press('l');
    EXPECT_TRUE(shows("The doors: launches over the last 7, 30 and 365 days"));
    const std::string chosen = terminal.ansi ? "   1  Star Merchant" : ">  1  Star Merchant";
    EXPECT_EQ(row(3).substr(0, chosen.size()), chosen) << caller.shown();
    EXPECT_NE(row(3).find("5        5       16"), std::string::npos) << row(3);
    EXPECT_NE(row(6).find(terminal.ansi ? "Caf\x82 Noir" : "Cafe Noir"), std::string::npos);
    EXPECT_NE(row(8).find("6 *Old Door"), std::string::npos) << caller.shown();
    EXPECT_TRUE(shows("* no longer in the board's door list"));
    caller.press(named(Name::kDown));
    caller.press(named(Name::kDown));
    if (!terminal.ansi) {
      EXPECT_EQ(row(5).substr(0, 3), ">  ");
    }
    caller.press(named(Name::kEnter));
    EXPECT_EQ(row(0).find("Galactic Word Hunt Championship"), 24u) << caller.shown();
    caller.press(named(Name::kRight));
    EXPECT_NE(row(0).find("Caf"), std::string::npos);
    caller.press(named(Name::kEnd));
    EXPECT_NE(row(0).find("Old Door (no longer listed)"), std::string::npos);
    EXPECT_TRUE(shows("Board's busy hours on the days it was opened"));
    EXPECT_TRUE(shows("Door 6 of 6"));
    caller.press('L');
    EXPECT_TRUE(shows("The doors:"));
    if (!terminal.ansi) {
      EXPECT_EQ(row(8).substr(0, 1), ">");
    }

    // A number typed: a door that is not there, a digit taken back, one that is.
    caller.press('9');
    EXPECT_TRUE(shows("Door number: 9_"));
    caller.press(named(Name::kEnter));
    EXPECT_TRUE(shows("There is no door 9."));
    caller.press('1');
    caller.press('2');
    caller.press(named(Name::kBackspace));
    caller.press(named(Name::kEnter));
    EXPECT_NE(row(0).find("Star Merchant"), std::string::npos) << caller.shown();
    EXPECT_TRUE(shows("Launches: 7 days 5, 30 days 5, 365 days 16; opened on 4 days"));

    // The notices sit on the bottom row until the next key.
    caller.screen.take(caller.session.notice(DoorSession::Notice::kIdleSoon));
    EXPECT_EQ(row(last), " You have been idle: the door closes in a minute.");
    caller.screen.take(caller.session.notice(DoorSession::Notice::kTimeSoon));
    EXPECT_EQ(row(last), " Your time is nearly up: the door closes in a minute.");
    caller.press('x');
    EXPECT_NE(row(last).find("[L]ist"), std::string::npos) << row(last);

    caller.press('q');
    EXPECT_TRUE(shows("[D]oors"));
    EXPECT_FALSE(caller.session.over());
    caller.press(named(Name::kEscape));
    EXPECT_FALSE(caller.session.over());
    caller.press('Q');
    EXPECT_TRUE(caller.session.over());
    EXPECT_EQ(caller.session.press(character('d')), "");
  }
}

// The door page draws its figures: the month bars scaled to the busiest
// month, the weekdays, and the hours as columns of half blocks.
TEST(DoorSession, ADoorsPageDrawsItsFigures) {
  const Board board(boardYear());
  Caller caller(board, {false, 24});
  caller.press('l');
  caller.press(named(Name::kEnter));
  const auto row = [&](int r) { return caller.screen.text(r); };
  // The weekdays start in column 44, beside the months.
  const auto beside = [](std::string left, const std::string& right) {
    left.resize(43, ' ');
    return left + right;
  };
  EXPECT_EQ(row(4), beside("Apr 2025 ######################## 10", "Sun #### 2")) << caller.shown();
  EXPECT_EQ(row(5), beside("May 2025  0", "Mon  0"));
  EXPECT_EQ(row(6), beside("Jun 2025  0", "Tue ####### 3"));
  EXPECT_EQ(row(8), beside("Aug 2025  0", "Thu ######################## 11"));
  EXPECT_EQ(row(12), beside("Dec 2025  0", "Busiest: Thursday"));
  EXPECT_EQ(row(13), "Jan 2026 ## 1");
  EXPECT_EQ(row(15), "Mar 2026 ############ 5");
  // Hour 21 (5) is the top, eight half rows; hour 10 (4) is 6.4 of them,
  // six; hour 3 (2) 3.2, three, the last a half block; hours 0 and 8 (1)
  // 1.6, two. Each hour is two columns from column 5, three apart.
  const auto hours = [](std::vector<std::pair<int, char>> cells) {
    std::string line(4 + 24 * 3, ' ');
    for (const auto& [hour, cell] : cells) {
      line[static_cast<std::size_t>(4 + 3 * hour)] = cell;
      line[static_cast<std::size_t>(5 + 3 * hour)] = cell;
    }
    while (line.back() == ' ') line.pop_back();
    return line;
  };
  EXPECT_EQ(row(18), hours({{21, '#'}}));
  EXPECT_EQ(row(19), hours({{10, '#'}, {21, '#'}}));
  EXPECT_EQ(row(20), hours({{3, '.'}, {10, '#'}, {21, '#'}}));
  EXPECT_EQ(row(21), hours({{0, '#'}, {3, '#'}, {8, '#'}, {10, '#'}, {21, '#'}}));
  EXPECT_EQ(row(22).substr(0, 10), "    00 01 ");
}

// 45 doors are three pages of 19 at 24 rows, 20 at 25: the paging keys
// move the bar by a page, the page follows the bar, and a number of two
// digits opens its door and leaves the bar on it.
TEST(DoorSession, TheDoorListPagesWithTheBar) {
  const Board board(door_test::manyDoorsDays(), door_test::manyDoorsFile());
  for (const DoorTerminal terminal : kTerminals) {
    SCOPED_TRACE(terminalName(terminal));
    const int page = terminal.rows - 5;
    Caller caller(board, terminal);
    const auto bar = [&](int number) {
      // The bar's row: the first row of the list is row 4.
      const int r = 3 + (number - 1) % page;
      const std::string want =
          (terminal.ansi ? " " : ">") + rightAligned(std::to_string(number), 3);
      EXPECT_EQ(caller.screen.text(r).substr(0, 4), want) << caller.shown();
      if (terminal.ansi) {
        EXPECT_EQ(caller.screen.cells(r)[10].background, 1) << "the bar on row " << r + 1;
        EXPECT_EQ(caller.screen.cells(r == 3 ? 4 : 3)[10].background, 0);
      }
    };
    caller.press('l');
    bar(1);
    caller.press(named(Name::kPageDown));
    bar(1 + page);
    EXPECT_NE(caller.shown().find("Page 2 of 3"), std::string::npos);
    caller.press(' ');
    caller.press(named(Name::kDown));
    bar(2 + 2 * page);
    caller.press(named(Name::kEnd));
    bar(45);
    caller.press(named(Name::kPageDown));
    bar(45);
    caller.press(named(Name::kPageUp));
    bar(45 - page);
    caller.press(named(Name::kHome));
    caller.press(named(Name::kUp));
    bar(1);
    caller.press('3');
    caller.press('3');
    caller.press(named(Name::kEnter));
    EXPECT_EQ(caller.screen.text(0).find("Door 33"), 36u) << caller.shown();
    caller.press(named(Name::kRight));
    EXPECT_NE(caller.shown().find("Door 34 of 45"), std::string::npos);
    caller.press(named(Name::kBackspace));
    bar(34);
    EXPECT_NE(caller.shown().find("Page 2 of 3"), std::string::npos);
  }
}

TEST(DoorSession, AStoreWithNothingRecordedSaysSoOnEveryScreen) {
  const Board board({});
  for (const DoorTerminal terminal : kTerminals) {
    SCOPED_TRACE(terminalName(terminal));
    Caller caller(board, terminal);
    constexpr char kWords[] = "Nothing is recorded yet";
    EXPECT_NE(caller.shown().find(kWords), std::string::npos) << caller.shown();
    for (const char key : {'d', 't', 'l'}) {
      caller.press(key);
      EXPECT_NE(caller.shown().find(kWords), std::string::npos) << key << "\n" << caller.shown();
      caller.press('q');
    }
    caller.press('l');
    caller.press(named(Name::kEnter));
    EXPECT_NE(caller.shown().find(kWords), std::string::npos) << caller.shown();
    EXPECT_NE(caller.shown().find("Star Merchant"), std::string::npos);
  }
}

TEST(DoorSession, TheUpdatingScreenAndTheFarewells) {
  const Board board(boardYear());
  for (const DoorTerminal terminal : kTerminals) {
    SCOPED_TRACE(terminalName(terminal));
    CallerScreen screen(terminal);
    screen.take(DoorSession::updating(board.config, terminal));
    EXPECT_NE(screen.all().find("the statistics are being updated"), std::string::npos)
        << screen.all();
    EXPECT_NE(screen.all().find("Night Owl Board"), std::string::npos);
    const struct {
      DoorSession::Ending why;
      const char* words;
    } endings[] = {
        {DoorSession::Ending::kLeft, "Thank you for looking in."},
        {DoorSession::Ending::kIdle, "No key for a while: the door has closed."},
        {DoorSession::Ending::kTimeUp, "Your time is up: the door has closed."},
    };
    for (const auto& ending : endings) {
      DoorSession session(board.figures, board.config, terminal);
      const std::string bytes = session.open() + session.farewell(ending.why);
      EXPECT_NE(bytes.find(ending.words), std::string::npos);
      EXPECT_TRUE(bytes.ends_with("\r\n"));
      if (!terminal.ansi) {
        EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
      }
    }
  }
}

// Thousands of keys of every kind, and the notices, at random through
// every screen: the terminal never sees a line too long, the last cell, a
// scroll or (plain) a byte it cannot show, and each screen keeps its key
// line on the bottom row.
TEST(DoorSession, RandomKeysNeverMisdraw) {
  const Board board(boardYear());
  const Board empty({});
  const Board many(door_test::manyDoorsDays(), door_test::manyDoorsFile());
  std::mt19937 random(20260331);
  std::vector<CallerKey> keys;
  for (int name = static_cast<int>(Name::kEnter); name <= static_cast<int>(Name::kEnd); ++name) {
    keys.push_back(named(static_cast<Name>(name)));
  }
  for (char c = 32; c < 127; ++c) keys.push_back(character(c));
  for (const char c : std::string("dDtTlL123wmyWMY\r ")) keys.push_back(character(c));
  for (const Board* figures : {&board, &empty, &many}) {
    for (const DoorTerminal terminal : kTerminals) {
      SCOPED_TRACE(terminalName(terminal));
      auto caller = std::make_unique<Caller>(*figures, terminal);
      for (int step = 0; step < 3000; ++step) {
        const std::size_t pick = random() % (keys.size() + 2);
        if (pick == keys.size()) {
          caller->screen.take(caller->session.notice(DoorSession::Notice::kIdleSoon));
        } else if (pick == keys.size() + 1) {
          caller->screen.take(caller->session.notice(DoorSession::Notice::kTimeSoon));
        } else {
          caller->press(keys[pick]);
          if (caller->session.over()) {
            caller = std::make_unique<Caller>(*figures, terminal);
            continue;
          }
          const std::string bottom = caller->screen.text(terminal.rows - 1);
          ASSERT_TRUE(bottom.find("[Q]") != std::string::npos) << caller->shown();
        }
        if (HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace kestramo
