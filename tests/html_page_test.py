#!/usr/bin/env python3
"""The web page of the sample board's bulletins, read by Python's HTML
parser: well formed, nothing but the expected elements, hostile door names
shown as text, and every cell in the characters and colours that the
terminal view shows.

    tests/html_page_test.py KESTRAMO KESTRAMO-VIEW
"""

import re
import sys
from html.parser import HTMLParser
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from sample_page import Checks, SamplePage  # noqa: E402

# A door name of 24 characters, so the bulletin shows it whole.
HOSTILE = "<script>x&amp;'</script>"
ELEMENTS = {"html", "head", "meta", "title", "style", "body", "pre", "span"}
VOID = {"meta"}
PC_FROM_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
check = Checks("html_page_test")


class Page(HTMLParser):
    """Checks nesting as it reads and keeps the title and each pre block as
    rows of (character, foreground, background) cells."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.doctype = None
        self.title = ""
        self.blocks = []
        self.colours = None
        self.attributes = {}

    def handle_decl(self, declaration):
        self.doctype = declaration

    def handle_starttag(self, tag, attributes):
        check(tag in ELEMENTS, f"unexpected element <{tag}>")
        self.attributes.setdefault(tag, []).append(dict(attributes))
        if tag == "pre":
            self.blocks.append([[]])
        if tag == "span":
            check(self.open[-1:] == ["pre"], f"span inside {self.open}")
            classes = dict(attributes).get("class", "").split()
            foreground = [int(c[1:]) for c in classes if re.fullmatch(r"f\d+", c)]
            background = [int(c[1:]) for c in classes if re.fullmatch(r"b\d+", c)]
            check(len(foreground) == 1 and len(background) <= 1, f"span classes {classes}")
            self.colours = (foreground[0], background[0] if background else 0)
        if tag not in VOID:
            self.open.append(tag)

    def handle_startendtag(self, tag, attributes):
        self.handle_starttag(tag, attributes)

    def handle_endtag(self, tag):
        check(self.open[-1:] == [tag], f"</{tag}> closes {self.open}")
        if self.open and self.open[-1] == tag:
            self.open.pop()
        if tag == "span":
            self.colours = None

    def handle_data(self, data):
        if self.open[-1:] == ["title"]:
            self.title += data
        elif "pre" in self.open:
            rows = self.blocks[-1]
            for character in data:
                if character == "\n":
                    rows.append([])
                else:
                    check(self.colours is not None, f"text {character!r} outside a span")
                    rows[-1].append((character, *(self.colours or (7, 0))))
        else:
            check(not data.strip() or self.open[-1:] == ["style"], f"stray text {data!r}")


def terminal_cells(text):
    """The viewer's terminal output as rows of cells."""
    rows = []
    for line in text.split("\n")[:-1]:
        row = []
        foreground, background = 7, 0
        for piece in re.split(r"(\x1b\[[0-9;]*m)", line):
            if piece.startswith("\x1b["):
                numbers = [int(n) for n in piece[2:-1].split(";") if n]
                for n in numbers or [0]:
                    if n == 0:
                        foreground, background = 7, 0
                    elif 30 <= n <= 37:
                        foreground = PC_FROM_ANSI[n - 30]
                    elif 90 <= n <= 97:
                        foreground = PC_FROM_ANSI[n - 90] + 8
                    elif 40 <= n <= 47:
                        background = PC_FROM_ANSI[n - 40]
            else:
                row.extend((c, foreground, background) for c in piece)
        rows.append(row)
    return rows


def main():
    kestramo, viewer = sys.argv[1], sys.argv[2]
    sample = SamplePage(kestramo, viewer, extra_doors=[f"EVIL.BAT,{HOSTILE}"])
    try:
        html = sample.page.read_bytes().decode("utf-8")
        page = Page()
        page.feed(html)
        page.close()
        check(page.open == [], f"left open: {page.open}")
        check(page.doctype == "DOCTYPE html", f"doctype {page.doctype!r}")
        check(page.attributes.get("html") == [{"lang": "en"}], f"html {page.attributes.get('html')}")
        check({"charset": "utf-8"} in page.attributes.get("meta", []), "no meta charset utf-8")
        check(page.title == "Door Execution Time Statistics for Night Owl Board", f"title {page.title!r}")
        check("script" not in page.attributes, "a script element")
        check(not re.search(r"<(link|img|script|iframe)|src=|href=|url\(", html),
              "the page refers to something outside itself")
        check(len(page.blocks) == 2, f"{len(page.blocks)} blocks")

        for bulletin, rows in zip(sample.bulletins, page.blocks):
            # The line end after <pre> belongs to the markup; each row ends in one.
            check(rows[0] == [] and rows[-1] == [], f"{bulletin.name}: block edges")
            rows = rows[1:-1]
            expected = terminal_cells(sample.view(str(bulletin)))
            check(len(rows) == len(expected), f"{bulletin.name}: {len(rows)} rows, "
                  f"{len(expected)} on the terminal")
            for number, (row, want) in enumerate(zip(rows, expected), 1):
                check(row == want, f"{bulletin.name} row {number}:\n  page     {row}\n"
                      f"  terminal {want}")
            check(all(len(row) <= 80 for row in rows), f"{bulletin.name}: a row beyond 80")

        times, doors = page.blocks[0][1:-1], page.blocks[1][1:-1]
        # A sample of cells, by the colours KESTRAMO.DAT gives them.
        popular = next(n for n, row in enumerate(doors)
                       if "Popular" in "".join(c for c, _, _ in row))
        samples = [
            (times, 0, "Door Execution", 14),  # fixed title: yellow
            (times, 1, "Night Owl Board", 11),  # first title line
            (times, 6, "00:00-00:59", 9),  # labels
            (times, 6, "(", 8),  # brackets
            (times, 6, "\u25a0", 12),  # bars
            (doors, 6, "Star Merchant", 9),
            (doors, popular, "Star Merchant", 13),  # the most popular door
        ]
        for rows, number, text, colour in samples:
            line = "".join(c for c, _, _ in rows[number])
            at = line.find(text)
            check(at >= 0, f"row {number + 1}: no {text!r} in {line!r}")
            if at >= 0:
                cells = rows[number][at:at + len(text)]
                check(all(f == colour and b == 0 for _, f, b in cells),
                      f"row {number + 1} {text!r}: {cells}")
        hostile = [row for row in doors if HOSTILE in "".join(c for c, _, _ in row)]
        check(len(hostile) == 1, f"the door named {HOSTILE} is not shown as text")
        check("&lt;script&gt;x&amp;amp;&#39;&lt;/script&gt;" in html,
              "the hostile name is not escaped")
    finally:
        sample.close()
    check.finish()


if __name__ == "__main__":
    main()
