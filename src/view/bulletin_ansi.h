// Bulletins as an ANSI art file, for boards and terminals that understand
// ANSI colours but not pipe codes. The text stays in code page 437, byte for
// byte; each pipe code becomes the SGR sequence of its PC colour in the
// form every ANSI file reader knows (ESC[0, bold for the bright
// foregrounds 8 to 15, then 30-37 and 40-47), lines end in CR LF, and no
// cursor is moved: the bulletin is already laid out in columns. Pure.
#ifndef KESTRAMO_VIEW_BULLETIN_ANSI_H_
#define KESTRAMO_VIEW_BULLETIN_ANSI_H_

#include <span>
#include <string>
#include <string_view>

namespace kestramo {

// The sequence that sets foreground 0..15 on background 0..7, the whole
// state at once, so it means the same wherever a reader starts.
std::string ansiColourSequence(int foreground, int background);

// One bulletin: its text with the sequences, then ESC[0m. Each bulletin
// starts in light grey on black, as on the board. A byte that an ANSI
// terminal would act on (0 to 31 and 127; tabs and line ends keep their
// role) is written as the ASCII look-alike of its glyph, so only the colour
// sequences made here reach the reader's terminal.
std::string ansiBulletin(std::string_view bytes);

// The whole file: the bulletins one after another, then byte 26, the
// end-of-file mark ANSI files carry, and after it the record readers of ANSI
// art take the title, the size and the font from (sauce_record.h): the
// title is the bulletins' head (bulletinHead), the date that of the first
// bulletin's "as of" line, the lines those of the 80-column screen.
std::string ansiFile(std::span<const std::string> bulletins);

}  // namespace kestramo

#endif  // KESTRAMO_VIEW_BULLETIN_ANSI_H_
