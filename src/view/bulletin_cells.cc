#include "view/bulletin_cells.h"

#include <cstdint>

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
    if (row_.size() >= kLastColumn) return;
    const std::size_t stop = (row_.size() / kTabWidth + 1) * kTabWidth;
    row_.resize(stop < kLastColumn ? stop : kLastColumn, ScreenCell{});
  }

  void glyph(unsigned char byte) override {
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

  std::vector<BulletinRow> take() { return std::move(rows_); }

 private:
  BulletinColours colours_;
  BulletinRow row_;
  std::vector<BulletinRow> rows_;
};

}  // namespace

std::vector<BulletinRow> bulletinCells(std::string_view bytes) {
  CellSink sink;
  readBulletin(bytes, sink);
  return sink.take();
}

}  // namespace kestramo
