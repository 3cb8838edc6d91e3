#!/usr/bin/env python3
"""kestramo-history --html on a history made here, read by Python's HTML
parser: well formed, nothing but the expected elements and nothing fetched,
the same bytes for the same rows, hostile door names shown as text, and
every number on the page (the days, the chart's bars, each door's 7, 30 and
365 days and trend, the weekday map's cells, the idle doors) against the
rows of the database.

    tests/history_page_test.py KESTRAMO-HISTORY
"""

import datetime
import re
import sqlite3
import subprocess
import sys
from html.parser import HTMLParser
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from history_fixture import HOSTILE, NEWEST, History  # noqa: E402
from sample_page import Checks  # noqa: E402

ELEMENTS = {"html", "head", "meta", "title", "style", "body", "h1", "h2", "p", "table", "thead",
            "tbody", "tr", "th", "td", "ul", "li", "span", "svg", "line", "rect", "text"}
VOID = {"meta"}
SVG_ONLY = {"line", "rect", "text"}
WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]
check = Checks("history_page_test")


class Page(HTMLParser):
    """Checks nesting as it reads; keeps the paragraphs, the table's rows,
    the idle list's items and each SVG's rectangles with their titles."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.doctype = None
        self.attributes = {}
        self.paragraphs = []
        self.rows = []
        self.items = []
        self.svgs = []  # {"class": ..., "rects": [(attributes, title)], "texts": [...]}
        self.text = None

    def handle_decl(self, declaration):
        self.doctype = declaration

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        check(tag in ELEMENTS, f"unexpected element <{tag}>")
        check(tag not in SVG_ONLY or "svg" in self.open, f"<{tag}> outside an svg")
        check(not any(name.startswith("on") or name in ("href", "src", "style")
                      for name in attributes), f"<{tag}> with {sorted(attributes)}")
        self.attributes.setdefault(tag, []).append(attributes)
        if tag == "svg":
            self.svgs.append({"class": attributes.get("class"), "rects": [], "texts": []})
        elif tag == "rect":
            self.svgs[-1]["rects"].append([attributes, ""])
        elif tag == "tr":
            self.rows.append([])
        if tag in ("p", "td", "li", "text") or (tag == "title" and "rect" in self.open):
            self.text = ""
        if tag not in VOID:
            self.open.append(tag)

    def handle_startendtag(self, tag, attributes):
        self.handle_starttag(tag, attributes)
        if tag not in VOID:
            self.handle_endtag(tag)

    def handle_endtag(self, tag):
        check(self.open[-1:] == [tag], f"</{tag}> closes {self.open}")
        if self.open and self.open[-1] == tag:
            self.open.pop()
        if self.text is None:
            return
        if tag == "p":
            self.paragraphs.append(self.text)
        elif tag == "td":
            self.rows[-1].append(self.text)
        elif tag == "li":
            self.items.append(self.text)
        elif tag == "text":
            self.svgs[-1]["texts"].append(self.text)
        elif tag == "title":
            self.svgs[-1]["rects"][-1][1] = self.text
        else:
            return
        self.text = None

    def handle_data(self, data):
        if self.text is not None:
            self.text += data


def expected_doors(history):
    """The door table's rows, worked out from the fixture's rows."""
    rows = []
    year_dates = history.since(365)
    programs = sorted({p for d in year_dates for p in history.days[d][0]})
    for program in programs:
        newest = max(d for d in year_dates if program in history.days[d][0])
        name = history.days[newest][0][program][0]
        week, month, year = (history.door_sum(program, n - 1, 0) for n in (7, 30, 365))
        change = month - history.door_sum(program, 59, 30)
        trend = f"\u25b2 +{change}" if change > 0 else f"\u25bc -{-change}" if change < 0 else "= 0"
        rows.append((month, year, [name, program, str(week), str(month), str(year), trend]))
    # The busiest month first, then the busiest year, then the program's name.
    rows.sort(key=lambda row: (-row[0], -row[1]))
    return [row[2] for row in rows]


def check_chart(history, page, chart):
    per_day = history.launches_per_day(90)
    top = max(per_day.values())
    first = (NEWEST - datetime.timedelta(days=89)).isoformat()
    check(f"{sum(per_day.values())} launches on {len(per_day)} recorded days from {first} to "
          f"{NEWEST.isoformat()}." in page.paragraphs, "the chart's summary")
    check(str(top) in chart["texts"] and first in chart["texts"], f"axis labels {chart['texts']}")
    bars = {}
    for attributes, title in chart["rects"]:
        check(attributes.get("class") == "bar", f"chart rect {attributes}")
        date, _, count = title.partition(": ")
        bars[date] = (int(count), attributes)
    drawn = {d: n for d, n in per_day.items() if n > 0}
    check({d: n for d, (n, _) in bars.items()} == drawn, "the bars are not the days' launches")
    # Height in proportion to the day's launches, on one baseline, each day
    # in its own slot (a missing day leaves its slot empty).
    baselines = set()
    for date, (count, attributes) in bars.items():
        height, y, x = int(attributes["height"]), int(attributes["y"]), int(attributes["x"])
        check(abs(height - count * 200 / top) <= 1 and height >= 1, f"{date}: height {height}")
        baselines.add(y + height)
        offset = (datetime.date.fromisoformat(date) - datetime.date.fromisoformat(first)).days
        check(x == 81 + offset * 10, f"{date}: x {x}, day {offset} of the 90")
    check(len(baselines) == 1, f"bars on several baselines: {baselines}")


def check_map(history, page, weekday_map):
    cells = history.weekday_hours()
    top = max(max(row) for row in cells)
    check(f"The busiest hour of a weekday holds {top} lines." in page.paragraphs,
          "the map's summary")
    total = sum(map(sum, cells))
    check(any(p.endswith(f"hour it was written: {total} lines. These are lines, not launches: "
                         "one line may launch several listed doors, or none.")
              for p in page.paragraphs), "the map does not say it counts lines")
    check(len(weekday_map["rects"]) == 7 * 24, f"{len(weekday_map['rects'])} map cells")
    steps = {}
    for attributes, title in weekday_map["rects"]:
        match = re.fullmatch(r"(\w{3}) (\d\d):00: (\d+)", title)
        check(match is not None, f"map cell title {title!r}")
        if not match:
            continue
        weekday, hour, count = WEEKDAYS.index(match[1]), int(match[2]), int(match[3])
        check(count == cells[weekday][hour], f"{title}: the database has {cells[weekday][hour]}")
        steps.setdefault(attributes.get("class"), []).append(count)
    # Five steps of the busiest cell, brighter for more; empty cells apart.
    check(steps.get("m0") == [0] * len(steps.get("m0", [])), "a busy cell drawn empty")
    check(top in steps.get("m5", []), "the busiest cell is not the brightest")
    ranges = [(min(v), max(v)) for k, v in sorted(steps.items()) if k != "m0"]
    check(all(a[1] < b[0] for a, b in zip(ranges, ranges[1:])), f"steps overlap: {ranges}")


def main():
    program = sys.argv[1]
    history = History()
    try:
        html_bytes = history.page(program)
        check(history.page(program) == html_bytes, "two runs gave different pages")
        # The same rows in a file of other bytes give the same page.
        copy = history.scratch / "copy.db"
        db = sqlite3.connect(history.path)
        db.execute("VACUUM INTO ?", (str(copy),))
        db.close()
        again = subprocess.run([program, str(copy), "--html"], check=True,
                               capture_output=True).stdout
        check(again == html_bytes, "a copy of the database gave another page")
        html = html_bytes.decode("utf-8")
        page = Page()
        page.feed(html)
        page.close()
        check(page.open == [], f"left open: {page.open}")
        check(page.doctype == "DOCTYPE html", f"doctype {page.doctype!r}")
        check(page.attributes.get("html") == [{"lang": "en"}], "html lang")
        check({"charset": "utf-8"} in page.attributes.get("meta", []), "no meta charset utf-8")
        check(not re.search(r"<(link|img|script|iframe|object)|src=|href=|url\(|@import", html),
              "the page refers to something outside itself")

        recorded = sorted(history.days)
        check(f"{len(recorded)} recorded days, from {recorded[0]} to {recorded[-1]}."
              in page.paragraphs, "the page's first line")
        check([s["class"] for s in page.svgs] == ["chart", "map"], f"svgs {page.svgs}")
        if len(page.svgs) == 2:
            check_chart(history, page, page.svgs[0])
            check_map(history, page, page.svgs[1])

        table = page.rows[1:]  # the header row has no td
        check(page.rows[0] == [], "the table's first row is not its header")
        expected = expected_doors(history)
        check(table == expected, "the door table:\n  page     " +
              "\n           ".join(map(str, table)) + "\n  database " +
              "\n           ".join(map(str, expected)))

        dusty_last = max(d for d, (doors, _) in history.days.items()
                         if doors.get("DUSTY.BAT", ("", 0))[1] > 0)
        check(page.items == [f"Dusty Corner (DUSTY.BAT): last opened {dusty_last}",
                             "Never Opened (NEVER.BAT): never opened"],
              f"idle doors {page.items}")
        check(any(HOSTILE in row for row in table), "the hostile name is not shown as text")
        check("&lt;script&gt;x&amp;amp;&#39;&lt;/script&gt;" in html,
              "the hostile name is not escaped")
    finally:
        history.close()
    check.finish()


if __name__ == "__main__":
    main()
