// A bulletin as the cells of an 80-column PC text screen, the way a caller's
// terminal lays it out: a line longer than 80 cells continues on the next
// row, a tab moves to the next multiple of eight (at most to the last
// column) without painting the cells it passes (they stay blank on black),
// and a line that fills all 80
// columns is followed directly by the next line, as the cursor waits at the
// edge until something more is written. Rows hold only the cells written;
// the rest of the row is blank on black.
#ifndef KESTRAMO_VIEW_BULLETIN_CELLS_H_
#define KESTRAMO_VIEW_BULLETIN_CELLS_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_cell.h"

namespace kestramo {

using BulletinRow = std::vector<ScreenCell>;

std::vector<BulletinRow> bulletinCells(std::string_view bytes);

// What names the bulletins, in code page 437: the first row that holds text,
// and the row right after it when that holds text too (a bulletin's title
// and its board's name), each without its surrounding blanks, joined by one
// blank. Empty when no row holds text.
std::string bulletinHead(std::span<const std::vector<BulletinRow>> bulletins);

}  // namespace kestramo

#endif  // KESTRAMO_VIEW_BULLETIN_CELLS_H_
