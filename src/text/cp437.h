// Code page 437, the board's character set, in two readings: the glyphs the
// PC screen draws for the board's bytes on a host terminal, where every byte
// is a glyph, the control range included (1 is a smiling face, 29 a
// left-right arrow), and callers decide which bytes act as controls before
// asking for a glyph; and the board's text as Unicode text, for files that
// other programs read.
#ifndef KESTRAMO_TEXT_CP437_H_
#define KESTRAMO_TEXT_CP437_H_

#include <string>
#include <string_view>

namespace kestramo {

// The glyph as UTF-8 (one to three bytes). Byte 0 gives a blank and byte 255
// a no-break space, which is how the PC screen shows them.
std::string_view cp437ToUtf8(unsigned char code);

// A printable ASCII stand-in for terminals that cannot show Unicode: letters
// lose their accents, box lines become + - | =, blocks become #, and a glyph
// with no likeness becomes '?'.
char cp437ToAscii(unsigned char code);

// The board's text as UTF-8 text: bytes 128 to 255 become their glyphs, and
// 0 to 127 are ASCII, controls and byte 127 included, since in a title or a
// door's name they are characters a reader must be able to tell from the
// glyphs (a tab stays a tab). Valid UTF-8 for any input.
std::string cp437TextToUtf8(std::string_view text);

}  // namespace kestramo

#endif  // KESTRAMO_TEXT_CP437_H_
