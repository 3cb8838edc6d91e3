// The 16 colours of the PC text palette as the SGR numbers of an ANSI
// terminal. Shared by the console's renderer and the bulletin viewer, so a
// colour looks the same in both.
#ifndef KESTRAMO_PLATFORM_PC_PALETTE_H_
#define KESTRAMO_PLATFORM_PC_PALETTE_H_

#include <string>

namespace kestramo {

namespace pc_palette_detail {
// The PC palette lists blue before red; ANSI lists red first.
inline constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace pc_palette_detail

// The 16 colours as the VGA shows them (colour 6 is brown, not dark
// yellow), for the pages drawn in the bulletins' colours.
inline constexpr const char* kPcColourRgb[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// Colour 0..15 (higher bits ignored) as a foreground: 30..37 for the dark
// eight, 90..97 for the bright ones (a terminal's "bright" colours are the
// PC's 8..15, so no bold attribute is needed).
constexpr int foregroundSgr(int colour) {
  const int c = colour & 15;
  return (c < 8 ? 30 : 90) + pc_palette_detail::kAnsiColour[c & 7];
}

// Colour 0..7 as a background, 40..47; the PC shows 8..15 as 0..7.
constexpr int backgroundSgr(int colour) { return 40 + pc_palette_detail::kAnsiColour[colour & 7]; }

// One SGR sequence that sets both colours from a clean state; a foreground
// of 16 or more blinks, as on the PC.
inline std::string sgrColours(int foreground, int background) {
  return std::string(foreground >= 16 ? "\x1b[0;5;" : "\x1b[0;") +
         std::to_string(foregroundSgr(foreground)) + ';' +
         std::to_string(backgroundSgr(background)) + 'm';
}

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_PC_PALETTE_H_
