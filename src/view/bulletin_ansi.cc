#include "view/bulletin_ansi.h"

#include "platform/pc_palette.h"
#include "text/cp437.h"
#include "text/text_ops.h"
#include "view/bulletin_reader.h"

namespace kestramo {

namespace {

// What a terminal does with these is not what the board's screen shows:
// NUL vanishes, the others ring, move the cursor, clear the screen or start
// a command.
bool isTerminalCommand(unsigned char byte) {
  return byte == 0 || byte == 7 || byte == 8 || byte == 12 || byte == 13 || byte == 27;
}

class AnsiSink final : public BulletinSink {
 public:
  void code(int code) override {
    colours_.apply(code);
    out_ += ansiColourSequence(colours_.foreground, colours_.background);
  }

  void tab() override { out_ += '\t'; }

  void glyph(unsigned char byte) override {
    out_ += isTerminalCommand(byte) ? cp437ToAscii(byte) : static_cast<char>(byte);
  }

  void endLine() override { out_ += "\r\n"; }

  std::string take() {
    out_ += "\x1b[0m";
    return std::move(out_);
  }

 private:
  BulletinColours colours_;
  std::string out_;
};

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
  file += kEndOfFileMark;
  return file;
}

}  // namespace kestramo
