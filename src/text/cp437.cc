#include "text/cp437.h"

#include <array>

namespace kestramo {

namespace {

// 0x00-0x1F and 0x7F-0xFF; 0x20-0x7E are ASCII. Laid out 16 to a row, as
// the code page is usually drawn.
// clang-format off
constexpr std::array<std::string_view, 32> kLowGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};

constexpr std::array<std::string_view, 129> kHighGlyphs = {
    "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

// Same layout as above, one character per glyph.
constexpr std::string_view kLowAscii = " oo*****#o#??dd*><|!PS-|^v><L-^v";
constexpr std::string_view kHighAscii =
    "^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--?" "?!<>"  // split: "??!" would read as a trigraph
    ":%#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..vn2# ";

// clang-format on
static_assert(kLowAscii.size() == 32);
static_assert(kHighAscii.size() == 129);

}  // namespace

std::string_view cp437ToUtf8(unsigned char code) {
  if (code < 0x20) return kLowGlyphs[code];
  if (code >= 0x7F) return kHighGlyphs[code - 0x7F];
  static constexpr std::array<char, 96> kAscii = [] {
    std::array<char, 96> table{};
    for (int i = 0; i < 96; ++i) table[i] = static_cast<char>(0x20 + i);
    return table;
  }();
  return std::string_view(&kAscii[code - 0x20], 1);
}

char cp437ToAscii(unsigned char code) {
  if (code < 0x20) return kLowAscii[code];
  if (code >= 0x7F) return kHighAscii[code - 0x7F];
  return static_cast<char>(code);
}

std::string cp437TextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      out += c;
    } else {
      out += kHighGlyphs[code - 0x7F];
    }
  }
  return out;
}

}  // namespace kestramo
