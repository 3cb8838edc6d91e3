#include "view/bulletin_view.h"

#include <gtest/gtest.h>

#include <string>

namespace kestramo {
namespace {

TEST(BulletinViewTest, RendersColoursGlyphsAndLineEnds) {
  struct Case {
    std::string bulletin;
    std::string coloured;
    std::string plain;
  };
  const Case cases[] = {
      // Light grey on black until a code says otherwise.
      {"plain\r\n", "\x1b[0;37;40mplain\x1b[0m\n", "plain\n"},
      {"|9A|14B|15C", "\x1b[0;94;40mA\x1b[0;93;40mB\x1b[0;97;40mC\x1b[0m\n", "ABC\n"},
      {"|1x|4y|6z", "\x1b[0;34;40mx\x1b[0;31;40my\x1b[0;33;40mz\x1b[0m\n", "xyz\n"},
      // Backgrounds keep the foreground, and the other way round.
      {"|16a|17b|20c|22d|23e",
       "\x1b[0;37;40ma\x1b[0;37;44mb\x1b[0;37;41mc\x1b[0;37;43md"
       "\x1b[0;37;47me\x1b[0m\n",
       "abcde\n"},
      {"|17|14X", "\x1b[0;93;44mX\x1b[0m\n", "X\n"},
      // Two digits only when they make a code.
      {"|24", "\x1b[0;32;40m4\x1b[0m\n", "4\n"},
      {"|99", "\x1b[0;94;40m9\x1b[0m\n", "9\n"},
      {"|123", "\x1b[0;91;40m3\x1b[0m\n", "3\n"},
      {"|900:00", "\x1b[0;94;40m00:00\x1b[0m\n", "00:00\n"},
      // A bar not before a digit is text.
      {"end|", "\x1b[0;37;40mend|\x1b[0m\n", "end|\n"},
      {"a | |-1", "\x1b[0;37;40ma | |-1\x1b[0m\n", "a | |-1\n"},
      // Code page 437: frame lines, the bar block, controls as glyphs.
      {"|12\xc4\xcd|14\xfe\xfe", "\x1b[0;91;40m─═\x1b[0;93;40m■■\x1b[0m\n", "─═■■\n"},
      {"\x01\x1b[2J\x1d", "\x1b[0;37;40m☺←[2J↔\x1b[0m\n", "☺←[2J↔\n"},
      {"a\rb\tc", "\x1b[0;37;40ma♪b\tc\x1b[0m\n", "a♪b\tc\n"},
      // Line ends; a colour carries over into the next line.
      {"a\r\n\r\nb\r\n", "\x1b[0;37;40ma\x1b[0m\n\n\x1b[0;37;40mb\x1b[0m\n", "a\n\nb\n"},
      {"|12a\r\n|20\r\nb", "\x1b[0;91;40ma\x1b[0m\n\n\x1b[0;91;41mb\x1b[0m\n", "a\n\nb\n"},
      {"lf\nonly\n", "\x1b[0;37;40mlf\x1b[0m\n\x1b[0;37;40monly\x1b[0m\n", "lf\nonly\n"},
      {"x\r\n|14", "\x1b[0;37;40mx\x1b[0m\n", "x\n"},
      {"x\r\n\x1aignored", "\x1b[0;37;40mx\x1b[0m\n", "x\n"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(renderBulletin(c.bulletin, {.utf8 = true, .colour = true}), c.coloured) << c.bulletin;
    EXPECT_EQ(renderBulletin(c.bulletin, {.utf8 = true, .colour = false}), c.plain) << c.bulletin;
  }
}

TEST(BulletinViewTest, AsciiStandInsWithoutUtf8) {
  EXPECT_EQ(renderBulletin("|12\xc4\xcd\xfe\x01\r\n", {.utf8 = false, .colour = false}), "-=#o\n");
  EXPECT_EQ(renderBulletin("|14\xfe", {.utf8 = false, .colour = true}), "\x1b[0;93;40m#\x1b[0m\n");
}

}  // namespace
}  // namespace kestramo
