/*
 * Runs one caller's visit as a small state machine. A key goes to the handler of the current view,
 * which changes fields of State; show() then composes a full screen from those fields, and the
 * painter turns it into the bytes to send. open() draws the first screen, and press() answers the
 * keys that follow until over is set, after which it returns an empty string. notice() replaces
 * the bottom row for a while, and farewell() ends the visit with text that bypasses the painter.
 * updating() stands apart and uses no session state.
 */
#include "door/door_session.h"

#include <algorithm>
#include <array>
#include <vector>

#include "door/door_figures.h"
#include "door/door_page.h"
#include "door/door_painter.h"
#include "door/door_rows.h"
#include "history/history_bulletins.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

enum class View { kMenu, kBulletin, kList, kDoor };
enum class Bulletin { kDoor, kTime };

// Three digits also keep std::stoi in enterInList far from overflow.
constexpr int kNumberDigits = 3;
// The bar over the chosen door: white on blue, whatever the board's colours,
// so that it shows on any of them.
constexpr int kBarForeground = 15;
constexpr int kBarBackground = 1;
constexpr std::array<const char*, 3> kPeriodWords = {"the last 7 days", "the last 30 days",
                                                     "the last 365 days"};

int lowerCase(const CallerKey& key) {
  // Zero matches none of the letters, digits or the blank the handlers test for, so they can
  // compare without looking at key.name first.
  if (key.name != CallerKey::Name::kCharacter) return 0;
  const char c = key.character;
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

std::string dateShown(const std::string& date) { return DateText(calendarDateOf(date)); }

// Where a moving key takes a position among lines shown a page at a time:
// the bulletin's first line and the door list's bar move alike. Any other
// key leaves it; the caller keeps the result within its bounds.
int movedTo(CallerKey::Name key, int position, int page, int last) {
  using Name = CallerKey::Name;
  switch (key) {
    case Name::kUp:
      return position - 1;
    case Name::kDown:
      return position + 1;
    case Name::kPageUp:
      // May leave the range: from 10 with a page of 23 this is -13, which the callers clamp to 0.
      return position - page;
    case Name::kPageDown:
      return position + page;
    case Name::kHome:
      return 0;
    case Name::kEnd:
      return last;
    default:
      return position;
  }
}

}  // namespace

// What a visit remembers between keys. The handlers change it and the const screen methods read
// it, so a screen can be composed again at any time from these fields. period picks an entry in
// doorLines, timeLines and kPeriodWords alike, and selected and door index figures->doors.
struct DoorSession::State {
  State(std::shared_ptr<const DoorFigures> figuresIn, const StatsConfig& config,
        DoorTerminal terminal)
      : figures(std::move(figuresIn)),
        title1(config.headerLine1),
        title2(config.headerLine2),
        palette(paletteOf(config)),
        painter(terminal) {
    // Both bulletins are cut once for all periods here, as the terminal does not change during a
    // visit. The body reads figures, because figuresIn has been moved from.
    for (std::size_t p = 0; p < kDoorPeriodDays.size(); ++p) {
      doorLines[p] = bulletinLines(figures->doorBulletins[p], terminal.ansi, kDoorColumns);
      timeLines[p] = bulletinLines(figures->timeBulletins[p], terminal.ansi, kDoorColumns);
    }
  }

  std::shared_ptr<const DoorFigures> figures;
  std::string title1;
  std::string title2;
  Palette palette;
  Painter painter;
  std::array<std::vector<ShownLine>, kDoorPeriodDays.size()> doorLines;
  std::array<std::vector<ShownLine>, kDoorPeriodDays.size()> timeLines;

  View view = View::kMenu;
  View shownView = View::kMenu;
  Bulletin bulletin = Bulletin::kDoor;
  std::size_t period = 0;
  int top = 0;        // the bulletin's first line shown
  int selected = 0;   // in the door list
  std::string typed;  // a door's number being typed
  std::string note;   // the door list's answer to a number
  int door = 0;       // the door whose page is shown
  bool over = false;

  int rows() const { return painter.rows(); }
  bool nothingYet() const { return figures->newest.empty(); }
  int doorCount() const { return static_cast<int>(figures->doors.size()); }
  const std::vector<ShownLine>& lines() const {
    return bulletin == Bulletin::kDoor ? doorLines[period] : timeLines[period];
  }
  int bulletinBody() const { return rows() - 1; }
  // Title, headings, rule, status and key line take the five rows: 19 doors fit on a screen of 24
  // rows, 20 on one of 25.
  int listBody() const { return rows() - 5; }

  // -- the screens ---------------------------------------------------------

  Rows screen() const {
    switch (view) {
      case View::kMenu:
        return menu();
      case View::kBulletin:
        return bulletinScreen();
      case View::kList:
        return list();
      case View::kDoor:
        return doorPage();
    }
    return menu();
  }

  Rows blank() const { return Rows(static_cast<std::size_t>(rows())); }

  Rows menu() const {
    Rows rows = blank();
    rows[0] = centred(painter, 0, palette[1], title1);
    rows[1] = centred(painter, 1, palette[2], title2);
    rows[2] = centred(painter, 2, palette[3],
                      nothingYet() ? std::string(kNothingRecorded)
                                   : "Statistics recorded from " + dateShown(figures->oldest) +
                                         " to " + dateShown(figures->newest));
    rows[3] = rule(painter, 3, palette[5]);
    const auto item = [&](int index, std::string_view key, std::string_view words) {
      DoorRow row = painter.row(index);
      row.padTo(10);
      hotKey(row, palette, key, std::string("  ") + std::string(words));
      rows[static_cast<std::size_t>(index)] = row.take();
    };
    item(5, "D", "Door usage: how often each door was opened");
    item(6, "T", "Time usage: the board's busy hours");
    item(7, "L", "The door list, and each door's own page");
    item(9, "1", "Over the last 7 days");
    item(10, "2", "Over the last 30 days");
    item(11, "3", "Over the last 365 days");
    {
      DoorRow row = painter.row(13);
      // Column 15 lines this up with the words above: the items start at 10, and "[D]" and two
      // blanks take five columns.
      row.padTo(15);
      row.colour(palette[4]).text("The bulletins show ");
      row.colour(palette[6]).text(kPeriodWords[period]).colour(palette[4]).text(".");
      rows[13] = row.take();
    }
    item(15, "Q", "Leave, back to the board");
    rows.back() = keyLine(painter, palette,
                          {{"D", "oors"},
                           {"T", "imes"},
                           {"1", " 7"},
                           {"2", " 30"},
                           {"3", " 365 days"},
                           {"L", "ist"},
                           {"Q", "uit"}});
    return rows;
  }

  Rows bulletinScreen() const {
    Rows rows = blank();
    const std::vector<ShownLine>& shown = lines();
    if (shown.empty()) {
      rows[1] = centred(painter, 1, palette[3], kNothingRecorded);
    }
    for (int r = 0; r < bulletinBody(); ++r) {
      const std::size_t line = static_cast<std::size_t>(top + r);
      if (line >= shown.size()) break;
      DoorRow row = painter.row(r);
      rows[static_cast<std::size_t>(r)] =
          row.prepared(shown[line].bytes, shown[line].glyphs).take();
    }
    std::string where;
    // The position appears when the bulletin does not fit. With 60 lines and 23 on the screen, a
    // top of 23 gives "24-46/60": lines count from 1 for the caller and from 0 here.
    if (static_cast<int>(shown.size()) > bulletinBody()) {
      const int last = std::min(top + bulletinBody(), static_cast<int>(shown.size()));
      where =
          std::to_string(top + 1) + "-" + std::to_string(last) + "/" + std::to_string(shown.size());
    }
    rows.back() = keyLine(painter, palette,
                          {{"1", "7"},
                           {"2", "30"},
                           {"3", "365 days"},
                           {"D", "oors"},
                           {"T", "imes"},
                           {"L", "ist"},
                           {"Q", " menu"},
                           {"", " PgUp/PgDn"}},
                          where);
    return rows;
  }

  // Integer division gives the first door of the page that holds the bar, so the list turns by
  // whole pages: with 19 to a page, selected 25 gives 19.
  int listTop() const { return selected / listBody() * listBody(); }

  Rows list() const {
    Rows rows = blank();
    rows[0] =
        centred(painter, 0, palette[1], "The doors: launches over the last 7, 30 and 365 days");
    {
      DoorRow row = painter.row(1);
      row.colour(palette[4]).text("   #  Door").padTo(47);
      row.text("   7 days  30 days 365 days");
      rows[1] = row.take();
    }
    rows[2] = rule(painter, 2, palette[5]);
    bool unlisted = false;
    for (int r = 0; r < listBody(); ++r) {
      const int index = listTop() + r;
      if (index >= doorCount()) break;
      const DoorUse& door = figures->doors[static_cast<std::size_t>(index)];
      unlisted = unlisted || !door.listed;
      const bool chosen = index == selected;
      // A plain terminal has a marker for the bar.
      const bool bar = chosen && painter.ansi();
      const int background = bar ? kBarBackground : 0;
      const int labels = bar ? kBarForeground : palette[4];
      const int counts = bar ? kBarForeground : palette[6];
      DoorRow row = painter.row(3 + r);
      row.colour(labels, background).text(chosen && !painter.ansi() ? ">" : " ");
      row.text(rightAligned(std::to_string(index + 1), 3)).text(door.listed ? "  " : " *");
      // With numbers up to 999, the marker, number, flag and name fill at most 1 + 3 + 2 + 40 = 46
      // columns, so the counts can start at 47, under headings nine wide like them.
      row.text(LeftPart(door.name, 40)).padTo(47).colour(counts, background);
      for (const std::int64_t launches : door.launches) {
        row.text(rightAligned(std::to_string(launches), 9));
      }
      // These blanks carry the bar's background; without them the bar would stop right after the
      // last count.
      if (bar) row.padTo(kDoorColumns - 1);
      rows[static_cast<std::size_t>(3 + r)] = row.take();
    }
    DoorRow status = painter.row(painter.rows() - 2);
    if (doorCount() == 0) {
      status.colour(palette[3])
          .text(nothingYet() ? kNothingRecorded : "KESTRAMO.DAT lists no door.");
    } else {
      // Rounds up: 40 doors at 19 a page give (40 + 18) / 19 = 3.
      const int pages = (doorCount() + listBody() - 1) / listBody();
      status.colour(palette[3])
          .text(" Page " + std::to_string(listTop() / listBody() + 1) + " of " +
                std::to_string(pages));
      // One message is shown, in this order: a number being typed, the answer to the last one, the
      // empty store, the star's footnote.
      if (!typed.empty()) {
        status.text("   Door number: ").colour(palette[6]).text(typed + "_");
      } else if (!note.empty()) {
        status.text("   ").colour(palette[6]).text(note);
      } else if (nothingYet()) {
        status.text("   Nothing is recorded yet.");
      } else if (unlisted) {
        status.text("   * no longer in the board's door list");
      }
    }
    rows[rows.size() - 2] = status.take();
    rows.back() = keyLine(painter, palette,
                          {{"", "Up/Down choose"},
                           {"Enter", " open"},
                           {"0-9", " number"},
                           {"", "PgUp/PgDn page"},
                           {"Q", " menu"}});
    return rows;
  }

  Rows doorPage() const {
    // door is a valid index here: enterInList checks it before openDoor, and pressDoor keeps it
    // between the first and the last door.
    Rows rows = doorPageRows(painter, palette, *figures, door);
    rows.back() =
        keyLine(painter, palette, {{"", "Left/Right other doors"}, {"L", "ist"}, {"Q", " menu"}},
                "Door " + std::to_string(door + 1) + " of " + std::to_string(doorCount()));
    return rows;
  }

  // -- the keys ------------------------------------------------------------

  // The period keys, on the menu and the bulletins.
  void choosePeriod(int key) {
    // The letters do the same as the digits. Callers pass the result of lowerCase, so capitals
    // work too.
    static constexpr std::array<std::pair<char, char>, 3> kKeys = {
        std::pair{'1', 'w'}, std::pair{'2', 'm'}, std::pair{'3', 'y'}};
    for (std::size_t p = 0; p < kKeys.size(); ++p) {
      if (key == kKeys[p].first || key == kKeys[p].second) {
        period = p;
        // The other period's bulletin may be shorter, so reading starts at its top again. Pressing
        // the current period's key goes to the top as well.
        top = 0;
      }
    }
  }

  void openBulletin(Bulletin which) {
    bulletin = which;
    top = 0;
    view = View::kBulletin;
  }

  void openList() {
    typed.clear();
    note.clear();
    view = View::kList;
  }

  void pressMenu(const CallerKey& key) {
    const int c = lowerCase(key);
    if (c == 'd') openBulletin(Bulletin::kDoor);
    if (c == 't') openBulletin(Bulletin::kTime);
    if (c == 'l') openList();
    if (c == 'q') over = true;
    choosePeriod(c);
  }

  void pressBulletin(const CallerKey& key) {
    using Name = CallerKey::Name;
    const int c = lowerCase(key);
    const int body = bulletinBody();
    // A function and not a value, since a key below can change lines(). With 23 rows for text,
    // going from 60 lines to 30 moves the limit from 37 to 7.
    const auto last = [&] { return std::max(0, static_cast<int>(lines().size()) - body); };
    top = movedTo(key.name, top, body, last());
    if (key.name == Name::kEscape) view = View::kMenu;
    if (c == ' ') top += body;
    if (c == 'd') openBulletin(Bulletin::kDoor);
    if (c == 't') openBulletin(Bulletin::kTime);
    if (c == 'l') openList();
    if (c == 'q') view = View::kMenu;
    choosePeriod(c);
    // The kind or the period may have changed the lines.
    top = std::clamp(top, 0, last());
  }

  void openDoor(int index) {
    door = index;
    selected = index;
    view = View::kDoor;
  }

  void pressList(const CallerKey& key) {
    using Name = CallerKey::Name;
    const int c = lowerCase(key);
    const int body = listBody();
    const int before = selected;
    // An answer lasts until the next key. It must be cleared before enterInList, which may set a
    // new one.
    note.clear();
    // With no doors the last position is -1 here; the clamp below brings selected back to 0.
    selected = movedTo(key.name, selected, body, doorCount() - 1);
    switch (key.name) {
      case Name::kBackspace:
        if (!typed.empty()) typed.pop_back();
        break;
      case Name::kEscape:
        // The first Escape drops a number being typed and the next one leaves the list, so typed
        // has to be tested before it is cleared.
        if (typed.empty()) view = View::kMenu;
        typed.clear();
        break;
      case Name::kEnter:
        enterInList();
        break;
      default:
        break;
    }
    if (c == ' ') selected += body;
    if (c >= '0' && c <= '9' && typed.size() < kNumberDigits) typed += static_cast<char>(c);
    if (c == 'q') view = View::kMenu;
    selected = std::clamp(selected, 0, std::max(0, doorCount() - 1));
    // Moving the bar abandons a half-typed number, so that Enter opens the door under the bar. A
    // key that cannot move it, such as Up on the first door, keeps the digits.
    if (selected != before) typed.clear();
  }

  void enterInList() {
    if (typed.empty()) {
      if (doorCount() > 0) openDoor(selected);
      return;
    }
    // typed holds one to three digits, so stoi cannot throw. "007" opens door 7, and "0" falls
    // through to the note.
    const int number = std::stoi(typed);
    if (number >= 1 && number <= doorCount()) {
      openDoor(number - 1);
    } else {
      note = "There is no door " + typed + ".";
    }
    typed.clear();
  }

  void pressDoor(const CallerKey& key) {
    using Name = CallerKey::Name;
    const int c = lowerCase(key);
    switch (key.name) {
      case Name::kLeft:
      case Name::kUp:
      case Name::kPageUp:
        door = std::max(0, door - 1);
        break;
      case Name::kRight:
      case Name::kDown:
      case Name::kPageDown:
        // Stops at the last door and does not wrap. This view is not reached with an empty list,
        // so doorCount() - 1 is at least 0.
        door = std::min(doorCount() - 1, door + 1);
        break;
      case Name::kHome:
        door = 0;
        break;
      case Name::kEnd:
        door = doorCount() - 1;
        break;
      case Name::kEnter:
      case Name::kBackspace:
        openList();
        break;
      case Name::kEscape:
        view = View::kMenu;
        break;
      default:
        break;
    }
    if (c == ' ') door = std::min(doorCount() - 1, door + 1);
    if (c == 'l') openList();
    if (c == 'q') view = View::kMenu;
    // Keeps the list's bar on this door, also when the key has just opened the list, as openList
    // leaves selected alone.
    selected = door;
  }

  std::string show() {
    // Changing the period or the door stays in the same view, so the painter can send less than a
    // full screen. The comparison has to come before shownView is overwritten.
    const bool newScreen = view != shownView;
    shownView = view;
    return painter.paint(screen(), newScreen);
  }
};

DoorSession::DoorSession(std::shared_ptr<const DoorFigures> figures, const StatsConfig& config,
                         DoorTerminal terminal)
    : state_(std::make_unique<State>(std::move(figures), config, terminal)) {}

// Defined here because unique_ptr needs the complete State to delete it.
DoorSession::~DoorSession() = default;

std::string DoorSession::open() {
  state_->view = View::kMenu;
  state_->shownView = View::kMenu;
  return state_->painter.paint(state_->screen(), true);
}

std::string DoorSession::press(const CallerKey& key) {
  State& s = *state_;
  if (s.over) return std::string();
  switch (s.view) {
    case View::kMenu:
      s.pressMenu(key);
      break;
    case View::kBulletin:
      s.pressBulletin(key);
      break;
    case View::kList:
      s.pressList(key);
      break;
    case View::kDoor:
      s.pressDoor(key);
      break;
  }
  // A key that ends the visit paints nothing more; farewell() has the closing words.
  if (s.over) return std::string();
  return s.show();
}

bool DoorSession::over() const { return state_->over; }

std::string DoorSession::notice(Notice which) {
  State& s = *state_;
  // A copy of what the caller sees, whose last row is then replaced. The painter remembers the
  // result as shown, so the next key's screen differs in that row and brings the key line back.
  Rows rows = s.painter.shown().empty() ? s.screen() : s.painter.shown();
  DoorRow row = s.painter.row(s.rows() - 1);
  row.colour(15, 4).text(which == Notice::kIdleSoon
                             ? " You have been idle: the door closes in a minute. "
                             : " Your time is nearly up: the door closes in a minute. ");
  rows.back() = row.take();
  return s.painter.paint(rows, s.painter.shown().empty());
}

std::string DoorSession::farewell(Ending why) {
  State& s = *state_;
  s.over = true;
  const char* words = why == Ending::kLeft ? "Thank you for looking in. Back to the board..."
                      : why == Ending::kIdle
                          ? "No key for a while: the door has closed. Back to the board..."
                          : "Your time is up: the door has closed. Back to the board...";
  DoorRow row = s.painter.row(s.rows() - 1);
  row.colour(s.palette[3]).text(words);
  // A plain terminal is sent no cursor positions, so the words go on a new line below the bottom
  // row, where its cursor waits. An ANSI one moves to the bottom row, counted from 1, and erases
  // it first.
  if (!s.painter.ansi()) return "\r\n" + row.take() + "\r\n";
  return "\x1b[" + std::to_string(s.rows()) + ";1H\x1b[0m\x1b[K" + row.take() + "\r\n";
}

std::string DoorSession::updating(const StatsConfig& config, DoorTerminal terminal) {
  const Palette palette = paletteOf(config);
  Painter painter(terminal);
  Rows rows(static_cast<std::size_t>(painter.rows()));
  rows[0] = centred(painter, 0, palette[1], config.headerLine1);
  rows[1] = centred(painter, 1, palette[2], config.headerLine2);
  rows[3] = centred(painter, 3, palette[6], "Sorry, the statistics are being updated just now.");
  rows[4] = centred(painter, 4, palette[3], "Please look in again in a few minutes.");
  rows.back() = keyLine(painter, palette, {{"", "Press any key to go back to the board."}});
  return painter.paint(rows, true);
}

}  // namespace kestramo
