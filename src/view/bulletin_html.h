// Bulletins as one web page for the board's site, showing what a caller
// sees: each bulletin an 80-column block of the PC text screen, black, with
// every cell in its PC colour and code page 437 as Unicode. The page is
// self-contained (inline CSS, no script, nothing fetched), UTF-8, and the
// same bytes for the same bulletins (no date, no version), so a nightly job
// changes it only when the statistics change. Pure.
#ifndef KESTRAMO_VIEW_BULLETIN_HTML_H_
#define KESTRAMO_VIEW_BULLETIN_HTML_H_

#include <span>
#include <string>

namespace kestramo {

// The page, the bulletins in order. Its title is their head as
// bulletinHead reads it, the first two lines of text joined by a blank,
// without colour codes ("Bulletins" when none holds any text).
std::string htmlPage(std::span<const std::string> bulletins);

}  // namespace kestramo

#endif  // KESTRAMO_VIEW_BULLETIN_HTML_H_
