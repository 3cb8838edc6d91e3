/*
 * Turns a bulletin into terminal text through a sink that readBulletin drives and that gathers the
 * output in one string. A code only changes the wanted colours; the SGR sequence is written when
 * the next glyph or tab needs it, so |17|14X sends one sequence and codes with nothing after them
 * send none.
 */
#include "view/bulletin_view.h"

#include "platform/pc_palette.h"
#include "text/cp437.h"

namespace kestramo {

namespace {

class TerminalSink final : public BulletinSink {
 public:
  explicit TerminalSink(const ViewOptions& options) : options_(options) {}

  void code(int code) override { colours_.apply(code); }

  void tab() override {
    applyColours();
    out_ += '\t';
  }

  void glyph(unsigned char byte) override {
    applyColours();
    if (options_.utf8) {
      out_ += cp437ToUtf8(byte);
    } else {
      out_ += cp437ToAscii(byte);
    }
  }

  void endLine() override {
    if (coloured_) out_ += "\x1b[0m";
    // Makes the next line's first glyph or tab send its colours again, even unchanged ones.
    coloured_ = false;
    out_ += '\n';
  }

  std::string take() { return std::move(out_); }

 private:
  void applyColours() {
    if (!options_.colour) return;
    if (coloured_ && colours_.foreground == shown_.foreground &&
        colours_.background == shown_.background) {
      return;
    }
    out_ += "\x1b[0;";
    out_ += std::to_string(foregroundSgr(colours_.foreground));
    out_ += ';';
    out_ += std::to_string(backgroundSgr(colours_.background));
    out_ += 'm';
    coloured_ = true;
    shown_ = colours_;
  }

  // Held by reference, so the options must outlive the sink.
  const ViewOptions& options_;
  BulletinColours colours_;
  bool coloured_ = false;  // SGR colours sent since the last reset
  BulletinColours shown_;
  std::string out_;
};

}  // namespace

std::string renderBulletin(std::string_view bytes, const ViewOptions& options) {
  TerminalSink sink(options);
  readBulletin(bytes, sink);
  return sink.take();
}

}  // namespace kestramo
