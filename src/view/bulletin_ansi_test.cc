#include "view/bulletin_ansi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/sauce_record.h"

namespace kestramo {
namespace {

const std::string kReset = "\x1b[0m";

TEST(BulletinAnsiTest, EveryCodeSetsTheWholeColourState) {
  struct Case {
    std::string codes;     // applied in order from light grey on black
    std::string sequence;  // that the last code writes
  };
  // clang-format off
  const Case cases[] = {
      {"|0", "\x1b[0;30;40m"},   {"|1", "\x1b[0;34;40m"},   {"|2", "\x1b[0;32;40m"},
      {"|3", "\x1b[0;36;40m"},   {"|4", "\x1b[0;31;40m"},   {"|5", "\x1b[0;35;40m"},
      {"|6", "\x1b[0;33;40m"},   {"|7", "\x1b[0;37;40m"},
      // The bright eight are bold.
      {"|8", "\x1b[0;1;30;40m"}, {"|9", "\x1b[0;1;34;40m"}, {"|10", "\x1b[0;1;32;40m"},
      {"|11", "\x1b[0;1;36;40m"}, {"|12", "\x1b[0;1;31;40m"}, {"|13", "\x1b[0;1;35;40m"},
      {"|14", "\x1b[0;1;33;40m"}, {"|15", "\x1b[0;1;37;40m"},
      // Backgrounds keep the foreground, and the other way round.
      {"|16", "\x1b[0;37;40m"},  {"|17", "\x1b[0;37;44m"},  {"|18", "\x1b[0;37;42m"},
      {"|19", "\x1b[0;37;46m"},  {"|20", "\x1b[0;37;41m"},  {"|21", "\x1b[0;37;45m"},
      {"|22", "\x1b[0;37;43m"},  {"|23", "\x1b[0;37;47m"},
      {"|14|17", "\x1b[0;1;33;44m"}, {"|17|14", "\x1b[0;1;33;44m"}, {"|20|1", "\x1b[0;34;41m"},
      {"|20\r\n|1", "\x1b[0;34;41m"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string file = ansiBulletin(c.codes);
    ASSERT_GE(file.size(), c.sequence.size() + kReset.size()) << c.codes;
    EXPECT_EQ(file.substr(file.size() - kReset.size() - c.sequence.size(), c.sequence.size()),
              c.sequence)
        << c.codes;
  }
}

TEST(BulletinAnsiTest, TextLineEndsAndTheEnd) {
  struct Case {
    std::string bulletin;
    std::string ansi;
  };
  const Case cases[] = {
      {"plain\r\n", "plain\r\n" + kReset},
      {"|12\xc4\xc4|14\xfe\r\n", "\x1b[0;1;31;40m\xc4\xc4\x1b[0;1;33;40m\xfe\r\n" + kReset},
      // Lone LF and a missing last line end become CR LF.
      {"a\nb", "a\r\nb\r\n" + kReset},
      // Bars that are not codes stay text; two digits only when they make a code.
      {"a | |-1 end|", "a | |-1 end|\r\n" + kReset},
      {"|24|99", "\x1b[0;32;40m4\x1b[0;1;34;40m9\r\n" + kReset},
      // A tab: the blanks up to the next stop, unpainted; none past column 79.
      {"a\tb", "a       b\r\n" + kReset},
      {"|14|17a\tb",
       "\x1b[0;1;33;40m\x1b[0;1;33;44ma\x1b[0;37;40m       \x1b[0;1;33;44mb\r\n" + kReset},
      {std::string(81, '.') + "\t|\t", std::string(81, '.') + "       |       \r\n" + kReset},
      {std::string(79, '.') + "\tz", std::string(79, '.') + "z\r\n" + kReset},
      {"x\r\n|14", "x\r\n\x1b[0;1;33;40m" + kReset},
      {"x\r\n\x1aignored", "x\r\n" + kReset},
      {"", kReset},
      // A terminal acts on every byte below 32 and on DEL (ENQ makes it
      // answer, SO and SI switch its character set, VT and CAN move or
      // cancel): each is written as its glyph's look-alike. Code page 437's
      // letters and signs from 128 up stay.
      {"\x01\x05\x06\x0b\x0e\x0f\x10\x18\x1d\x1f\x7f\x80\xff", "o**?d*>^-v^\x80\xff\r\n" + kReset},
      {std::string("\x1b[2J\x07\x08\x0c\r.\0", 10), "<[2J*#?d. \r\n" + kReset},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ansiBulletin(c.bulletin), c.ansi) << c.bulletin;
  }
}

TEST(BulletinAnsiTest, FileOfSeveralBulletinsEndsWithTheEndOfFileMarkAndTheRecord) {
  const std::vector<std::string> bulletins = {"|14one\r\n", "two\r\n"};
  const std::string file = ansiFile(bulletins);
  const std::string text = "\x1b[0;1;33;40mone\r\n" + kReset + "two\r\n" + kReset + "\x1a";
  ASSERT_EQ(file.size(), text.size() + kSauceRecordSize);
  EXPECT_EQ(file.substr(0, text.size()), text);
  EXPECT_EQ(file.substr(text.size(), 7), "SAUCE00");
}

// The record's fields that come from the bulletins, where they could go
// wrong: a title too long for its 35 bytes, code page 437 letters, no text,
// and the date of the period line or of none.
TEST(BulletinAnsiTest, RecordTitleAndDateComeFromTheHead) {
  struct Case {
    std::vector<std::string> bulletins;
    std::string title;  // without its padding
    std::string date;
  };
  const Case cases[] = {
      {{"    |14Door Usage Statistics for\r\n  |15Night Owl Board\r\n\r\n"
        "  Last 7 Days as of 03-14-1996\r\n"},
       "Door Usage Statistics for Night Owl",
       "19960314"},
      // Cut at a blank, not inside a word; a word longer than the field is
      // cut at its end.
      {{"Door Execution Time Statistics for\r\nNight Owl Board\r\nLast 2.5 Days as of 12-31-1999"},
       "Door Execution Time Statistics for",
       "19991231"},
      {{std::string(40, 'x')}, std::string(35, 'x'), "        "},
      {{"\x8eLAND \x84 BBS\r\n"}, "\x8eLAND \x84 BBS", "        "},
      {{"", " \r\n"}, "", "        "},
      // Only a date of the right shape, and only in the first bulletin.
      {{"T\r\n\r\nas of 3-14-1996\r\nas of 03/14/1996\r\n", "as of 03-14-1996\r\n"},
       "T",
       "        "},
      {{"T\r\n\r\nas of 03-14-1996 and as of 04-01-1997\r\n"}, "T", "19960314"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bulletins.front());
    const std::string file = ansiFile(c.bulletins);
    ASSERT_GE(file.size(), kSauceRecordSize);
    const std::string record = file.substr(file.size() - kSauceRecordSize);
    EXPECT_EQ(record.substr(7, 35), c.title + std::string(35 - c.title.size(), ' '));
    EXPECT_EQ(record.substr(82, 8), c.date);
  }
}

TEST(BulletinAnsiTest, RecordSizesPastTheirFieldsGiveTheLargestValue) {
  const std::string record =
      sauceRecord({.title = "", .date = "", .fileSize = 5'000'000'000, .lines = 70'000});
  ASSERT_EQ(record.size(), kSauceRecordSize);
  EXPECT_EQ(record.substr(90, 4), "\xff\xff\xff\x7f");
  EXPECT_EQ(record.substr(98, 2), "\xff\xff");
}

}  // namespace
}  // namespace kestramo
