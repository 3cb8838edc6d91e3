#include "view/bulletin_html.h"

#include <vector>

#include "platform/pc_palette.h"
#include "text/cp437.h"
#include "text/html_text.h"
#include "view/bulletin_cells.h"

namespace kestramo {

namespace {

constexpr int kBackgrounds = 8;

// Cells show blinking foregrounds (16 to 31) steady, and bright
// backgrounds as their dark halves, as the PC does with blinking on.
int foregroundOf(const ScreenCell& cell) { return cell.foreground & 15; }
int backgroundOf(const ScreenCell& cell) { return cell.background & 7; }

std::string styleSheet() {
  // The block is 80 character widths wide whatever the font, and never
  // wraps: the bulletin's own rows are the screen's rows.
  std::string css =
      "body{margin:0;padding:16px;background:#202020}\n"
      "pre{box-sizing:content-box;width:80ch;margin:0 0 16px;padding:0;background:#000;"
      "color:#aaaaaa;font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,"
      "monospace;font-size:16px;line-height:1.25;white-space:pre;overflow:hidden}\n";
  for (int colour = 0; colour < 16; ++colour) {
    css += ".f" + std::to_string(colour) + "{color:" + kPcColourRgb[colour] + "}\n";
  }
  for (int colour = 1; colour < kBackgrounds; ++colour) {
    css += ".b" + std::to_string(colour) + "{background:" + kPcColourRgb[colour] + "}\n";
  }
  return css;
}

std::string cellText(unsigned char byte) { return htmlEscaped(cp437ToUtf8(byte)); }

// Runs of cells in the same colours, one span each; black needs no class of
// its own, as the block is black.
void appendRow(const BulletinRow& row, std::string& out) {
  std::size_t i = 0;
  while (i < row.size()) {
    const int foreground = foregroundOf(row[i]);
    const int background = backgroundOf(row[i]);
    out += "<span class=\"f" + std::to_string(foreground);
    if (background != 0) out += " b" + std::to_string(background);
    out += "\">";
    for (;
         i < row.size() && foregroundOf(row[i]) == foreground && backgroundOf(row[i]) == background;
         ++i) {
      out += cellText(row[i].character);
    }
    out += "</span>";
  }
  out += '\n';
}

std::string titleOf(const std::vector<std::vector<BulletinRow>>& screens) {
  const std::string head = bulletinHead(screens);
  if (head.empty()) return "Bulletins";
  std::string title;
  for (const char c : head) title += cellText(static_cast<unsigned char>(c));
  return title;
}

}  // namespace

std::string htmlPage(std::span<const std::string> bulletins) {
  std::vector<std::vector<BulletinRow>> screens;
  for (const std::string& bulletin : bulletins) screens.push_back(bulletinCells(bulletin));
  std::string page = htmlPageStart(titleOf(screens), styleSheet());
  for (const auto& rows : screens) {
    // The parser drops a line end right after <pre>; this one is it, so a
    // bulletin's own first empty line stays.
    page += "<pre>\n";
    for (const BulletinRow& row : rows) appendRow(row, page);
    page += "</pre>\n";
  }
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace kestramo
