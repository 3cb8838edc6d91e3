#!/usr/bin/env python3
"""kestramo-history's statistics page in a real browser. Headless Chromium
draws it to a PNG: the page is black, the heading yellow, the chart has one
red bar for every day with launches, the weekday map shows its steps in
their colours and the trends theirs. Then a copy of the page with a
measuring script added is laid out in a wide and in a narrow window, and
the pages of stores of one day, 45 days and ten years at 320, 800 and 1280
pixels: no element may reach past the window's width (the page itself has
no script).

Skips (exit status 77) when no Chromium can be found; see
tools/browser_shot.py for where it is looked for.

    tests/history_browser_test.py KESTRAMO-HISTORY
"""

import re
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "tools"))
import browser_shot  # noqa: E402
from browser_test import read_png  # noqa: E402
from history_fixture import History  # noqa: E402
from sample_page import Checks  # noqa: E402

SKIP = 77
BLACK = (0, 0, 0)
YELLOW = (0xFF, 0xFF, 0x55)  # colour 14: headings, the map's fourth step
RED = (0xFF, 0x55, 0x55)  # colour 12: the bars, the map's top step, falling trends
GREEN = (0x55, 0xFF, 0x55)  # colour 10: rising trends
STEPS = [(0, 0, 0xAA), (0, 0xAA, 0xAA), (0, 0xAA, 0), YELLOW, RED]  # colours 1, 3, 2, 14, 12
check = Checks("history_browser_test")

MEASURE = """<script>
const width = document.documentElement.clientWidth;
let widest = 0, what = "";
for (const element of document.querySelectorAll("body *")) {
  const right = element.getBoundingClientRect().right;
  if (right > widest) { widest = right; what = element.tagName; }
}
document.title = "measured " + width + " " + document.documentElement.scrollWidth + " " +
  Math.ceil(widest) + " " + what;
</script>
"""


def red_runs(row):
    """The separate runs of the bars' red along one pixel row."""
    runs, inside = 0, False
    for pixel in row:
        if pixel == RED and not inside:
            runs += 1
        inside = pixel == RED
    return runs


def main():
    program = sys.argv[1]
    chromium = browser_shot.find_chromium()
    if chromium is None:
        print("history_browser_test: skipped: no Chromium on PATH and KESTRAMO_CHROMIUM not set "
              "(apt-get install chromium)")
        sys.exit(SKIP)
    history = History()
    try:
        html = history.page(program).decode("utf-8")
        bars = sum(1 for n in history.launches_per_day(90).values() if n > 0)
        with tempfile.TemporaryDirectory(prefix="kestramo-shot-") as scratch:
            page = Path(scratch) / "history.html"
            page.write_text(html, encoding="utf-8")
            picture = Path(scratch) / "history.png"
            browser_shot.screenshot(chromium, page, picture, 1000, 3000)
            width, height, pixels = read_png(picture)
            measured = Path(scratch) / "measured.html"
            measured.write_text(html.replace("</body>", MEASURE + "</body>"), encoding="utf-8")
            layouts = {w: browser_shot.dump_dom(chromium, measured, w, 900) for w in (1000, 500)}
    finally:
        history.close()

    check(pixels[0][0] == BLACK and pixels[height - 1][width - 1] == BLACK, "the page is not black")
    # The heading's letters, yellow, in the first 80 rows.
    check(sum(p == YELLOW for row in pixels[:80] for p in row) > 50, "no yellow heading")
    # The chart: the first band of rows holding red, its bars side by side.
    red_rows = [y for y in range(height) if RED in pixels[y]]
    check(red_rows, "no red anywhere: the chart was not drawn")
    if red_rows:
        top = red_rows[0]
        bottom = top
        while bottom + 1 < height and RED in pixels[bottom + 1]:
            bottom += 1
        check(red_runs(pixels[bottom - 1]) == bars,
              f"{red_runs(pixels[bottom - 1])} bars drawn at the baseline, {bars} days with launches")
        check(bottom - top > 150, f"the tallest bar is {bottom - top} pixels")
    colours = {p for row in pixels for p in row}
    used = {int(n) for n in re.findall(r'<rect class="m([1-5])"', html)}
    check(len(used) >= 3, f"the fixture's map uses only the steps {sorted(used)}")
    for number in sorted(used):
        check(STEPS[number - 1] in colours, f"the map's step {number} colour is not drawn")
    check(GREEN in colours, "no rising trend drawn in green")

    for window, dom in layouts.items():
        check_fits(f"{window} pixels", dom)
    check_board_stores(program, chromium)
    return check.finish()


def check_fits(where, dom):
    """No element of the measured page reaches past the window."""
    match = re.search(r"<title>measured (\d+) (\d+) (\d+) (\w*)</title>", dom)
    check(match is not None, f"{where}: the measuring script did not run")
    if match:
        inner, scroll, widest, what = int(match[1]), int(match[2]), int(match[3]), match[4]
        check(scroll <= inner and widest <= inner,
              f"{where}: the page is {scroll} wide, a {what} reaches {widest}, the window {inner}")


def check_board_stores(program, chromium):
    """Stores of one day, 45 days and ten years from tools/make-history.py,
    at a phone's, a tablet's and a desktop's width: nothing wider than the
    window, and an arrow of trend only where 30 days before the last 30 are
    recorded."""
    maker = HERE.parent / "tools" / "make-history.py"
    with tempfile.TemporaryDirectory(prefix="kestramo-stores-") as scratch:
        for days in (1, 45, 3650):
            board = Path(scratch) / f"days{days}"
            subprocess.run([sys.executable, str(maker), "--out", str(board), "--days", str(days),
                            "--doors", "12", "--last", "2026-12-25"], check=True,
                           capture_output=True)
            html = subprocess.run([program, str(board / "history.db"), "--html"], check=True,
                                  capture_output=True).stdout.decode("utf-8")
            arrows = "\u25b2" in html or "\u25bc" in html
            check(arrows == (days > 60), f"{days} days: arrows of trend {arrows}")
            check("@media print" in html and "@media (max-width:480px)" in html,
                  f"{days} days: no rules for paper and phones")
            measured = board / "measured.html"
            measured.write_text(html.replace("</body>", MEASURE + "</body>"), encoding="utf-8")
            for width in (320, 800, 1280):
                check_fits(f"{days} days at {width} pixels",
                           browser_shot.dump_dom(chromium, measured, width, 900))


if __name__ == "__main__":
    main()
