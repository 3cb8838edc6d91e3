#include "door/door_painter.h"

#include <algorithm>
#include <optional>

#include "view/bulletin_reader.h"

namespace kestramo {

namespace {

constexpr unsigned char kRuleByte = 196;

std::string position(int row) { return "\x1b[" + std::to_string(row + 1) + ";1H"; }

}  // namespace

Palette paletteOf(const StatsConfig& config) {
  Palette palette;
  for (std::size_t entry = 1; entry < palette.colours.size(); ++entry) {
    const std::optional<PipeCode> code = readPipeCode(config.colourCodes[entry]);
    if (code && code->code <= kLastForegroundCode) palette.colours[entry] = code->code;
  }
  return palette;
}

Painter::Painter(DoorTerminal terminal)
    : ansi_(terminal.ansi), rows_(terminal.rows >= 25 ? 25 : 24) {}

DoorRow Painter::row(int index) const {
  return DoorRow(ansi_, index == rows_ - 1 ? kDoorColumns - 1 : kDoorColumns);
}

std::string Painter::paint(const Rows& rows, bool newScreen) {
  std::string out;
  if (ansi_) {
    if (newScreen || shown_.empty()) {
      out = "\x1b[0m\x1b[H\x1b[2J";
      for (int r = 0; r < rows_; ++r) {
        if (!rows[r].empty()) out += position(r) + rows[r];
      }
    } else {
      for (int r = 0; r < rows_; ++r) {
        if (rows[r] != shown_[r]) out += position(r) + "\x1b[0m\x1b[K" + rows[r];
      }
    }
  } else if (!newScreen && !shown_.empty() && rows == shown_) {
    // Nothing to draw.
  } else if (!newScreen && !shown_.empty() &&
             std::equal(rows.begin(), rows.end() - 1, shown_.begin())) {
    // A plain terminal's cursor waits at the end of the bottom row.
    out = "\r" + rows.back();
    const std::size_t covered = shown_.back().size();
    if (covered > rows.back().size()) out.append(covered - rows.back().size(), ' ');
  } else {
    // A form feed clears a plain terminal on a board; one that takes it
    // as a line feed moves on a line, and the screen of rows lines that
    // follows fills its window all the same. The carriage return first
    // brings the cursor back from the end of the bottom row, where a
    // line feed would keep it.
    out = "\r\f";
    for (int r = 0; r < rows_; ++r) {
      out += rows[r];
      if (r + 1 < rows_) out += "\r\n";
    }
  }
  shown_ = rows;
  return out;
}

void hotKey(DoorRow& row, const Palette& palette, std::string_view key, std::string_view words) {
  row.colour(palette[5]).text("[").colour(palette[6]).text(key).colour(palette[5]).text("]");
  row.colour(palette[4]).text(words);
}

std::string keyLine(const Painter& painter, const Palette& palette,
                    std::initializer_list<KeyHelp> keys, const std::string& tail) {
  DoorRow row = painter.row(painter.rows() - 1);
  bool first = true;
  for (const KeyHelp& help : keys) {
    if (!first) row.text(" ");
    first = false;
    if (help.key.empty()) {
      row.colour(palette[4]).text(help.words);
    } else {
      hotKey(row, palette, help.key, help.words);
    }
  }
  if (!tail.empty()) {
    row.text("  ");
    row.padTo(kDoorColumns - 1 - static_cast<int>(tail.size()));
    row.colour(palette[3]).text(tail);
  }
  return row.take();
}

std::string centred(const Painter& painter, int index, int colour, std::string_view text) {
  DoorRow row = painter.row(index);
  row.padTo(std::max(0, (kDoorColumns - static_cast<int>(text.size())) / 2));
  return row.colour(colour).text(text).take();
}

std::string rule(const Painter& painter, int index, int colour) {
  DoorRow row = painter.row(index);
  return row.text(" ")
      .colour(colour)
      .text(std::string(kDoorColumns - 2, static_cast<char>(kRuleByte)))
      .take();
}

std::string rightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace kestramo
