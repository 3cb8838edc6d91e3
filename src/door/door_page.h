// One door's own page: its launches by month over the year and by weekday
// as bars, and the board's busy hours on the days it was opened as columns.
// Pure.
#ifndef KESTRAMO_DOOR_DOOR_PAGE_H_
#define KESTRAMO_DOOR_DOOR_PAGE_H_

#include "door/door_figures.h"
#include "door/door_painter.h"

namespace kestramo {

// The page of figures.doors[door] without its key line, which is the
// session's.
Rows doorPageRows(const Painter& painter, const Palette& palette, const DoorFigures& figures,
                  int door);

}  // namespace kestramo

#endif  // KESTRAMO_DOOR_DOOR_PAGE_H_
