#include "door/caller_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestramo {
namespace {

using Name = CallerKey::Name;

CallerKey key(Name name) { return CallerKey{name, 0}; }
CallerKey letter(char c) { return CallerKey{Name::kCharacter, c}; }

// The keys of bytes fed at once, then after every split into two feeds:
// a sequence or a CR LF cut by a read is still the same keys.
std::vector<CallerKey> keysOf(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<CallerKey> whole;
  decoder.feed(bytes, whole);
  decoder.expire(whole);
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    KeyDecoder split;
    std::vector<CallerKey> keys;
    split.feed(bytes.substr(0, cut), keys);
    split.feed(bytes.substr(cut), keys);
    split.expire(keys);
    EXPECT_EQ(keys, whole) << "cut after byte " << cut;
  }
  return whole;
}

TEST(CallerKeysTest, BytesGiveTheKeysTerminalsMeanInAnySplit) {
  struct Case {
    std::string bytes;
    std::vector<CallerKey> keys;
  };
  const Case cases[] = {
      {"q Z~", {letter('q'), letter(' '), letter('Z'), letter('~')}},
      {"\r\r\n\n", {key(Name::kEnter), key(Name::kEnter), key(Name::kEnter)}},
      {std::string("a\r\0b\r", 5),
       {letter('a'), key(Name::kEnter), letter('b'), key(Name::kEnter)}},
      {"\b\x7f", {key(Name::kBackspace), key(Name::kBackspace)}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D",
       {key(Name::kUp), key(Name::kDown), key(Name::kRight), key(Name::kLeft)}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD",
       {key(Name::kUp), key(Name::kDown), key(Name::kRight), key(Name::kLeft)}},
      {"\x1b[5~\x1b[6~", {key(Name::kPageUp), key(Name::kPageDown)}},
      {"\x1b[H\x1b[1~\x1b[7~\x1bOH",
       {key(Name::kHome), key(Name::kHome), key(Name::kHome), key(Name::kHome)}},
      {"\x1b[F\x1b[4~\x1b[8~\x1bOF",
       {key(Name::kEnd), key(Name::kEnd), key(Name::kEnd), key(Name::kEnd)}},
      // Modifiers after the key's number or before the arrow's letter.
      {"\x1b[1;5A\x1b[5;2~", {key(Name::kUp), key(Name::kPageUp)}},
      // Other sequences vanish whole: Delete, F1, a bracketed paste's mark.
      {"\x1b[3~x\x1bOPy\x1b[200~z", {letter('x'), letter('y'), letter('z')}},
      // A lone ESC is Escape once the wait ends; ESC ESC is Escape and a new ESC.
      {"\x1b", {key(Name::kEscape)}},
      {"\x1b\x1b", {key(Name::kEscape), key(Name::kEscape)}},
      {"\x1b\x1b[A", {key(Name::kEscape), key(Name::kUp)}},
      {"\x1bq", {key(Name::kEscape), letter('q')}},
      {"\x1b[", {key(Name::kEscape), letter('[')}},
      {"\x1b[12", {}},
      // A sequence cut short by a control keeps the control's key.
      {"\x1b[1\r", {key(Name::kEnter)}},
      // Bytes that are no key: other controls, and 128 up.
      {"\x01\t\x07\x80\xff\xe9\0", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keysOf(c.bytes), c.keys) << testing::PrintToString(c.bytes);
  }
}

TEST(CallerKeysTest, AnEndlessSequenceIsDroppedWithoutGrowing) {
  const std::string parameters(100000, '1');
  EXPECT_EQ(keysOf("\x1b[" + std::string(40, '9') + "~x"), std::vector<CallerKey>{letter('x')});
  KeyDecoder decoder;
  std::vector<CallerKey> keys;
  decoder.feed("\x1b[" + parameters, keys);
  EXPECT_TRUE(decoder.waiting());
  decoder.feed("Aq", keys);
  EXPECT_EQ(keys, std::vector<CallerKey>{letter('q')});
  EXPECT_FALSE(decoder.waiting());
  EXPECT_LE(sizeof(KeyDecoder), 64u);
}

TEST(CallerKeysTest, OnlyAnUnfinishedSequenceWaits) {
  KeyDecoder decoder;
  std::vector<CallerKey> keys;
  decoder.feed("a\r", keys);
  EXPECT_FALSE(decoder.waiting());
  decoder.feed("\x1b[", keys);
  EXPECT_TRUE(decoder.waiting());
  decoder.feed("6~", keys);
  EXPECT_FALSE(decoder.waiting());
  decoder.expire(keys);
  EXPECT_EQ(keys, (std::vector<CallerKey>{letter('a'), key(Name::kEnter), key(Name::kPageDown)}));
}

}  // namespace
}  // namespace kestramo
