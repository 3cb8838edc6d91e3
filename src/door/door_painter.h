// How a door screen reaches the caller's terminal: its rows in the board's
// colours, and the bytes that turn the screen shown into the next one.
// Pure.
#ifndef KESTRAMO_DOOR_DOOR_PAINTER_H_
#define KESTRAMO_DOOR_DOOR_PAINTER_H_

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "config/stats_config.h"
#include "door/door_rows.h"
#include "door/door_session.h"

namespace kestramo {

// What the screens say of a store that holds no day yet.
inline constexpr char kNothingRecorded[] =
    "Nothing is recorded yet: the statistics begin with the board's next night.";

// The board's seven colours of KESTRAMO.DAT: 1 and 2 the title lines, 3
// the period line, 4 the labels, 5 the brackets, 6 the counts, 7 the bars.
struct Palette {
  std::array<int, 8> colours = {7, 11, 10, 15, 9, 8, 15, 12};
  int operator[](std::size_t entry) const { return colours[entry]; }
};

// The palette of config's colour entries; an entry that is no foreground
// code keeps its colour above.
Palette paletteOf(const StatsConfig& config);

// A screen's rows, top first, each already made for the caller's terminal.
using Rows = std::vector<std::string>;

class Painter {
 public:
  explicit Painter(DoorTerminal terminal);

  bool ansi() const { return ansi_; }
  int rows() const { return rows_; }

  // A row of the screen: the last stops a column short, so that drawing it
  // never scrolls the caller's screen.
  DoorRow row(int index) const;

  // The bytes from the screen shown to rows (rows() of them). A new screen
  // clears the old one; on the same screen an ANSI terminal gets only the
  // rows that changed, and a plain one only its bottom row when nothing
  // else changed.
  std::string paint(const Rows& rows, bool newScreen);

  // What the caller sees now; empty before the first paint.
  const Rows& shown() const { return shown_; }

 private:
  bool ansi_;
  int rows_;
  Rows shown_;
};

// "[K]words", the key in the count colour between brackets.
void hotKey(DoorRow& row, const Palette& palette, std::string_view key, std::string_view words);

struct KeyHelp {
  std::string_view key;  // empty for words alone
  std::string_view words;
};

// The bottom row: the screen's keys, and tail at the right.
std::string keyLine(const Painter& painter, const Palette& palette,
                    std::initializer_list<KeyHelp> keys, const std::string& tail = {});

std::string centred(const Painter& painter, int index, int colour, std::string_view text);

// A line across the screen.
std::string rule(const Painter& painter, int index, int colour);

std::string rightAligned(const std::string& text, std::size_t width);

}  // namespace kestramo

#endif  // KESTRAMO_DOOR_DOOR_PAINTER_H_
