// One character cell of the PC text screen and the screen's size. Shared by
// the console's model and the terminal renderer that shows it.
#ifndef KESTRAMO_PLATFORM_SCREEN_CELL_H_
#define KESTRAMO_PLATFORM_SCREEN_CELL_H_

#include <cstdint>

namespace kestramo {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kTextRows = 24;  // row 25 is never written

// A character in code page 437 with the colours current when it was written.
struct ScreenCell {
  unsigned char character = ' ';
  std::uint8_t foreground = 7;  // 0..31; 16..31 blink
  std::uint8_t background = 0;  // 0..15; 8..15 show as 0..7
  bool operator==(const ScreenCell&) const = default;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_SCREEN_CELL_H_
