/*
 * Lays a bulletin out as rows of screen cells and picks the text that names a set of bulletins.
 * readBulletin walks the bytes and calls the sink, which keeps the current colours and one open
 * row, and moves that row to the finished ones at a line end or when it overflows. bulletinHead
 * reads finished rows, so colour codes are already gone from its text.
 */
#include "view/bulletin_cells.h"

#include <cstdint>
#include <string>

#include "view/bulletin_reader.h"

namespace kestramo {

namespace {

constexpr std::size_t kColumns = kScreenColumns;
constexpr std::size_t kTabWidth = 8;

class CellSink final : public BulletinSink {
 public:
  void code(int code) override { colours_.apply(code); }

  void tab() override {
    // Past the last tab stop a tab goes to the last column, and from there
    // nowhere.
    constexpr std::size_t kLastColumn = kColumns - 1;
    // Without this return the resize below would cut a full row of 80 cells to 79.
    if (row_.size() >= kLastColumn) return;
    // From 3 cells the stop is (0 + 1) * 8 = 8, from 8 it is 16, and from 75 it is 80, which is
    // then capped at 79.
    const std::size_t stop = (row_.size() / kTabWidth + 1) * kTabWidth;
    row_.resize(stop < kLastColumn ? stop : kLastColumn, ScreenCell{});
  }

  void glyph(unsigned char byte) override {
    // The wrap waits for a further glyph; done at the 80th, it would make endLine add an empty
    // row.
    if (row_.size() == kColumns) {
      rows_.push_back(std::move(row_));
      row_.clear();
    }
    row_.push_back(ScreenCell{byte, static_cast<std::uint8_t>(colours_.foreground),
                              static_cast<std::uint8_t>(colours_.background)});
  }

  void endLine() override {
    rows_.push_back(std::move(row_));
    row_.clear();
  }

  // Leaves out a row still open; readBulletin has closed it by then.
  std::vector<BulletinRow> take() { return std::move(rows_); }

 private:
  BulletinColours colours_;
  BulletinRow row_;
  std::vector<BulletinRow> rows_;
};

// Blank, NUL and 255 all show as an empty cell.
bool isBlank(unsigned char byte) { return byte == ' ' || byte == 0 || byte == 255; }

// The row's text without the blanks around it.
std::string trimmedText(const BulletinRow& row) {
  std::size_t first = 0;
  std::size_t end = row.size();
  while (first < end && isBlank(row[first].character)) ++first;
  while (end > first && isBlank(row[end - 1].character)) --end;
  std::string text;
  for (std::size_t i = first; i < end; ++i) text += static_cast<char>(row[i].character);
  return text;
}

}  // namespace

std::string bulletinHead(std::span<const std::vector<BulletinRow>> bulletins) {
  for (const std::vector<BulletinRow>& rows : bulletins) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
      std::string head = trimmedText(rows[row]);
      if (head.empty()) continue;
      if (row + 1 < rows.size()) {
        const std::string next = trimmedText(rows[row + 1]);
        if (!next.empty()) head += ' ' + next;
      }
      return head;
    }
  }
  return std::string();
}

std::vector<BulletinRow> bulletinCells(std::string_view bytes) {
  CellSink sink;
  readBulletin(bytes, sink);
  return sink.take();
}

}  // namespace kestramo
