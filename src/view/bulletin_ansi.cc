#include "view/bulletin_ansi.h"

#include <algorithm>
#include <vector>

#include "platform/pc_palette.h"
#include "platform/screen_cell.h"
#include "text/cp437.h"
#include "text/text_ops.h"
#include "view/bulletin_cells.h"
#include "view/bulletin_reader.h"
#include "view/sauce_record.h"

namespace kestramo {

namespace {

constexpr std::size_t kColumns = kScreenColumns;

// What a terminal does with the control bytes is not what the board's
// screen shows: they vanish, ring, move the cursor, clear the screen, switch
// character sets (SO, SI), make the terminal answer (ENQ) or start a
// command; DEL erases. Bytes 128 to 255 are code page 437's letters and
// signs, which a caller's terminal draws.
bool isTerminalCommand(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

class AnsiSink final : public BulletinSink {
 public:
  void code(int code) override {
    colours_.apply(code);
    out_ += ansiColourSequence(colours_.foreground, colours_.background);
  }

  // Readers of ANSI files do not agree on a tab (some move eight columns,
  // some to the next multiple of eight), so the file holds what the board's
  // screen shows instead: the columns up to the next stop, unpainted, which
  // is a blank in the screen's first colours.
  void tab() override {
    constexpr std::size_t kLastColumn = kColumns - 1;
    if (column_ >= kLastColumn) return;
    const std::size_t stop = std::min((column_ / kTabWidth + 1) * kTabWidth, kLastColumn);
    const ScreenCell unpainted;
    const bool recolour =
        colours_.foreground != unpainted.foreground || colours_.background != unpainted.background;
    if (recolour) out_ += ansiColourSequence(unpainted.foreground, unpainted.background);
    out_.append(stop - column_, ' ');
    if (recolour) out_ += ansiColourSequence(colours_.foreground, colours_.background);
    column_ = stop;
  }

  void glyph(unsigned char byte) override {
    // The 81st character begins the next row, as on the screen.
    column_ = column_ == kColumns ? 1 : column_ + 1;
    out_ += isTerminalCommand(byte) ? cp437ToAscii(byte) : static_cast<char>(byte);
  }

  void endLine() override {
    column_ = 0;
    out_ += "\r\n";
  }

  std::string take() {
    out_ += "\x1b[0m";
    return std::move(out_);
  }

 private:
  static constexpr std::size_t kTabWidth = 8;
  BulletinColours colours_;
  std::string out_;
  std::size_t column_ = 0;
};

// The date of the first bulletin's period line ("Last 7 Days as of
// 03-14-1996") as CCYYMMDD: the day the statistics were made, so the record
// changes only when the bulletins do. Empty when no such line is found.
std::string headDate(std::span<const std::vector<BulletinRow>> screens) {
  constexpr std::string_view kAsOf = "as of ";
  for (const std::vector<BulletinRow>& rows : screens) {
    for (const BulletinRow& row : rows) {
      std::string text;
      for (const ScreenCell& cell : row) text += static_cast<char>(cell.character);
      const std::size_t at = text.find(kAsOf);
      if (at == std::string::npos) continue;
      const std::string date = text.substr(at + kAsOf.size(), 10);
      const bool shaped =
          date.size() == 10 && date[2] == '-' && date[5] == '-' &&
          std::all_of(date.begin(), date.end(), [](char c) { return c == '-' || IsDigit(c); });
      if (shaped) return date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2);
    }
    // Only the first bulletin with rows is asked: another's date would not
    // be this file's.
    if (!rows.empty()) break;
  }
  return std::string();
}

}  // namespace

std::string ansiColourSequence(int foreground, int background) {
  // The classic files have eight foreground colours and a bold attribute
  // that brightens them; the bright background colours are not there at
  // all, as on the PC screen with blinking on.
  std::string sequence = foreground > 7 ? "\x1b[0;1;" : "\x1b[0;";
  sequence += std::to_string(foregroundSgr(foreground & 7));
  sequence += ';';
  sequence += std::to_string(backgroundSgr(background));
  sequence += 'm';
  return sequence;
}

std::string ansiBulletin(std::string_view bytes) {
  AnsiSink sink;
  readBulletin(bytes, sink);
  return sink.take();
}

std::string ansiFile(std::span<const std::string> bulletins) {
  std::string file;
  for (const std::string& bulletin : bulletins) file += ansiBulletin(bulletin);
  std::vector<std::vector<BulletinRow>> screens;
  SauceFields fields;
  fields.fileSize = file.size();
  for (const std::string& bulletin : bulletins) {
    screens.push_back(bulletinCells(bulletin));
    fields.lines += screens.back().size();
  }
  fields.title = bulletinHead(screens);
  fields.date = headDate(screens);
  file += kEndOfFileMark;
  file += sauceRecord(fields);
  return file;
}

}  // namespace kestramo
