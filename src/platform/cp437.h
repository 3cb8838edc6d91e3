// The glyphs of code page 437, for showing the board's bytes on a host
// terminal. Every byte is a glyph here, the control range included (1 is a
// smiling face, 29 a left-right arrow); callers decide which bytes act as
// controls before asking for a glyph.
#ifndef KESTRAMO_PLATFORM_CP437_H_
#define KESTRAMO_PLATFORM_CP437_H_

#include <string_view>

namespace kestramo {

// The glyph as UTF-8 (one to three bytes). Byte 0 gives a blank and byte 255
// a no-break space, which is how the PC screen shows them.
std::string_view cp437ToUtf8(unsigned char code);

// A printable ASCII stand-in for terminals that cannot show Unicode: letters
// lose their accents, box lines become + - | =, blocks become #, and a glyph
// with no likeness becomes '?'.
char cp437ToAscii(unsigned char code);

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_CP437_H_
