#include "view/bulletin_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestramo {
namespace {

// Rows written as text, one character per cell, and their colours as one
// hex digit per cell: foreground, then background.
struct Rows {
  std::vector<std::string> text;
  std::vector<std::string> foreground;
  std::vector<std::string> background;
};

Rows describe(const std::vector<BulletinRow>& rows) {
  static constexpr char kHex[] = "0123456789abcdef";
  Rows d;
  for (const BulletinRow& row : rows) {
    std::string text, foreground, background;
    for (const ScreenCell& cell : row) {
      text += static_cast<char>(cell.character);
      foreground += kHex[cell.foreground & 15];
      background += kHex[cell.background & 15];
    }
    d.text.push_back(text);
    d.foreground.push_back(foreground);
    d.background.push_back(background);
  }
  return d;
}

TEST(BulletinCellsTest, RowsAsAnEightyColumnTerminalLaysThemOut) {
  const std::string eighty(80, 'x');
  struct Case {
    std::string bulletin;
    std::vector<std::string> text;
  };
  const Case cases[] = {
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"no end", {"no end"}},
      {"codes only at the end\r\n|14", {"codes only at the end"}},
      {"lf\nonly\n", {"lf", "only"}},
      {"x\r\n\x1aignored\r\n", {"x"}},
      // A full row does not add an empty one; one more cell starts a row.
      {eighty + "\r\nnext", {eighty, "next"}},
      {eighty + "yz\r\n", {eighty, "yz"}},
      // Tabs stop at multiples of eight, at most at the last column.
      {"a\tb", {"a       b"}},
      {"12345678\tc", {"12345678        c"}},
      {std::string(75, '.') + "\tz", {std::string(79, '.').replace(75, 4, "    ") + "z"}},
      {std::string(79, '.') + "\t\tz", {std::string(79, '.') + "z"}},
      // A lone CR and other control bytes are cells.
      {"a\rb\x01", {"a\rb\x01"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(bulletinCells(c.bulletin)).text, c.text) << c.bulletin;
  }
}

TEST(BulletinCellsTest, ColoursHoldAcrossLinesAndTabsPaintNothing) {
  const Rows rows = describe(bulletinCells("ab|14c|17d\r\ne|9\tf|20\r\n|24"));
  EXPECT_EQ(rows.text, (std::vector<std::string>{"abcd", "e       f", "4"}));
  EXPECT_EQ(rows.foreground, (std::vector<std::string>{"77ee", "e77777779", "2"}));
  EXPECT_EQ(rows.background, (std::vector<std::string>{"0001", "100000001", "4"}));
}

}  // namespace
}  // namespace kestramo
