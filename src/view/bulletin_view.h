// A bulletin as the board's callers see it, turned into bytes for a host
// terminal: pipe colour codes become colours of the PC palette (as SGR
// sequences) and code page 437 becomes UTF-8 or ASCII stand-ins. Pure: it
// touches no terminal and no file.
#ifndef KESTRAMO_VIEW_BULLETIN_VIEW_H_
#define KESTRAMO_VIEW_BULLETIN_VIEW_H_

#include <string>
#include <string_view>

#include "view/bulletin_reader.h"

namespace kestramo {

struct ViewOptions {
  bool utf8 = true;    // code page 437 as Unicode; else ASCII stand-ins
  bool colour = true;  // SGR colours; else the codes are only removed
};

// Attributes are reset at the end of each line, so a pager or a scrolling
// terminal never carries a colour into the next line; the next line starts
// again in the colour the codes left. Every line ends in "\n". A tab is
// passed on for the terminal to move; every other byte below 32 shows as its
// glyph, so nothing in a bulletin is taken as a terminal control.
std::string renderBulletin(std::string_view bytes, const ViewOptions& options);

}  // namespace kestramo

#endif  // KESTRAMO_VIEW_BULLETIN_VIEW_H_
