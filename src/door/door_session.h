// The door's screens and what each key does on them, for one caller: the
// menu, the door and time bulletins over the last 7, 30 and 365 days, a
// page through the door list and one door's own page. The session only
// turns keys into the bytes for the caller's screen; the program carries
// them to and from the connection and keeps the time. Pure.
//
// The keys (letters in either case; each screen's bottom row names them):
//   menu       D door bulletin, T time bulletin, L door list, 1/W 2/M 3/Y
//              the period of 7, 30 or 365 days, Q leave (over() is true)
//   bulletins  Up/Down a line, PgUp/PgDn/Space a page, Home/End, 1 2 3 the
//              period, D/T the other bulletin, L the list, Q or ESC the menu
//   door list  Up/Down/PgUp/PgDn/Space/Home/End move the bar, Enter opens
//              the door under it, digits and Enter a door by its number
//              (Backspace takes a digit back, ESC drops them), Q or ESC the
//              menu
//   door page  Left/Right (Up/Down, PgUp/PgDn, Space) the door before or
//              after, Home/End the first or last, L/Enter/Backspace the
//              list, Q or ESC the menu
// Any other key changes nothing. An ANSI screen gets cursor home and clear
// for a new screen and only its changed rows otherwise; a plain one gets
// CR and a form feed, then every row, each but the bottom one (where the
// cursor waits) ending in CR LF, all in 7-bit bytes: no escape, code page
// 437's boxes and bars as - | + # and its other bytes as their nearest
// ASCII.
#ifndef KESTRAMO_DOOR_DOOR_SESSION_H_
#define KESTRAMO_DOOR_DOOR_SESSION_H_

#include <memory>
#include <string>

#include "config/stats_config.h"
#include "door/caller_keys.h"
#include "history/history_store.h"

namespace kestramo {

// What a caller's terminal can show: 80 columns and rows rows.
struct DoorTerminal {
  bool ansi = true;  // colour and cursor movement; else plain 7-bit text
  int rows = 24;     // 24 or 25
};

// Everything the screens show, read from the store once when the door
// starts, so that the store is not held while the caller browses.
struct DoorFigures;

// Reads the figures from a store that checkStoredValues passed, with the
// doors' names and colours from config. Throws the store's Failures.
std::shared_ptr<const DoorFigures> readDoorFigures(const HistoryStore& store, StatsConfig& config);

class DoorSession {
 public:
  DoorSession(std::shared_ptr<const DoorFigures> figures, const StatsConfig& config,
              DoorTerminal terminal);
  ~DoorSession();
  DoorSession(const DoorSession&) = delete;
  DoorSession& operator=(const DoorSession&) = delete;

  // The first screen: the menu.
  std::string open();
  // What the key changes on the caller's screen.
  std::string press(const CallerKey& key);
  // True once the caller chose to leave (Q).
  bool over() const;

  enum class Notice {
    kIdleSoon,  // a minute before the idle time ends the door
    kTimeSoon,  // a minute before the caller's time is up
  };
  // A line over the current screen, which the next key's screen clears.
  std::string notice(Notice which);

  enum class Ending {
    kLeft,    // the caller pressed Q
    kIdle,    // no key for the idle time
    kTimeUp,  // the caller's time left is spent
  };
  // The last bytes the caller sees.
  std::string farewell(Ending why);

  // The one screen of a door whose store was being written past the wait.
  static std::string updating(const StatsConfig& config, DoorTerminal terminal);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kestramo

#endif  // KESTRAMO_DOOR_DOOR_SESSION_H_
