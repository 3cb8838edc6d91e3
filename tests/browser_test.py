#!/usr/bin/env python3
"""The sample board's web page in a real browser: headless Chromium draws
it to a PNG, and known cells are checked by their pixels (a bar block in
colour 12, a title letter in colour 14, the black of blank cells), as is
the width of each block, 80 columns, and its height, one row per bulletin
line, so nothing was wrapped.

Skips (exit status 77) when no Chromium can be found; see
tools/browser_shot.py for where it is looked for.

    tests/browser_test.py KESTRAMO KESTRAMO-VIEW
"""

import struct
import sys
import tempfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "tools"))
import browser_shot  # noqa: E402
from sample_page import Checks, SamplePage  # noqa: E402

SKIP = 77
PAGE = (0x20, 0x20, 0x20)
BLACK = (0, 0, 0)
RED = (0xFF, 0x55, 0x55)  # colour 12
YELLOW = (0xFF, 0xFF, 0x55)  # colour 14
check = Checks("browser_test")


def read_png(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    data = Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour_type in (2, 6) and interlace == 0, "unusual PNG"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 4 if colour_type == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, channels)])
        previous = line
    return width, height, rows


class Block:
    """One bulletin's black block in the picture."""

    def __init__(self, pixels, left, top, right, bottom, rows):
        self.pixels = pixels
        self.left, self.top, self.right, self.bottom = left, top, right, bottom
        self.rows = rows
        self.pitch = (bottom - top) / rows  # the height of a row

    def cell(self, row, column, cell_width):
        """The pixels of one cell (0-based row and column)."""
        x0 = round(self.left + column * cell_width)
        x1 = round(self.left + (column + 1) * cell_width)
        y0 = round(self.top + row * self.pitch)
        y1 = round(self.top + (row + 1) * self.pitch)
        return [self.pixels[y][x] for y in range(y0, y1) for x in range(x0, x1)]


def find_blocks(pixels, width, height):
    """Top-to-bottom blocks: regions that are not the page's colour, found
    along the column two pixels inside their left edge."""
    left = next(x for x in range(width) if pixels[height // 4][x] != PAGE or x > width // 2)
    blocks, y = [], 0
    while y < height:
        if pixels[y][left + 2] != PAGE:
            top = y
            while y < height and pixels[y][left + 2] != PAGE:
                y += 1
            right = top_right = left
            # The first pixel row of a block is above every glyph.
            while top_right < width and pixels[top][top_right] != PAGE:
                top_right += 1
            right = top_right
            blocks.append((left, top, right, y))
        y += 1
    return blocks


def lines_of(bulletin):
    """The bulletin's lines with the colour codes removed, as text."""
    import re
    text = bulletin.read_bytes().decode("cp437")
    return [re.sub(r"\|(1[0-9]|2[0-3]|0[0-9]|[0-9])", "", line) for line in text.split("\r\n")][:-1]


def close(colour, wanted, slack=24):
    return all(abs(a - b) <= slack for a, b in zip(colour, wanted))


def main():
    kestramo, viewer = sys.argv[1], sys.argv[2]
    chromium = browser_shot.find_chromium()
    if chromium is None:
        print("browser_test: skipped: no Chromium on PATH and KESTRAMO_CHROMIUM not set "
              "(apt-get install chromium)")
        sys.exit(SKIP)
    sample = SamplePage(kestramo, viewer)
    try:
        times, doors = (lines_of(b) for b in sample.bulletins)
        with tempfile.TemporaryDirectory(prefix="kestramo-shot-") as scratch:
            picture = Path(scratch) / "page.png"
            browser_shot.screenshot(chromium, sample.page, picture, 1000, 1400)
            width, height, pixels = read_png(picture)
    finally:
        sample.close()

    found = find_blocks(pixels, width, height)
    check(len(found) == 2, f"{len(found)} blocks in the picture, not 2: {found}")
    if len(found) != 2:
        return check.finish()
    time_block = Block(pixels, *found[0], rows=len(times))
    door_block = Block(pixels, *found[1], rows=len(doors))

    # The cell width, from the door bulletin's rule: 77 light red lines.
    rule_row = next(n for n, line in enumerate(doors) if line.startswith("\u2500"))
    rule_y = round(door_block.top + (rule_row + 0.5) * door_block.pitch)
    reds = [x for x in range(width)
            if any(close(pixels[y][x], RED) for y in range(rule_y - 4, rule_y + 5))]
    check(len(reds) > 0, f"no light red rule on row {rule_row + 1} of the door block")
    if not reds:
        return check.finish()
    cell_width = (reds[-1] - reds[0] + 1) / 77
    for name, block, lines in (("time", time_block, times), ("door", door_block, doors)):
        columns = (block.right - block.left) / cell_width
        check(abs(columns - 80) < 0.5, f"{name} block is {columns:.2f} columns wide")
        # Every line a row of the same height: no line was wrapped.
        check(abs(block.pitch - door_block.pitch) < 0.01 and 14 <= block.pitch <= 40,
              f"{name} block: {block.bottom - block.top} pixels for {len(lines)} lines")

    # A bar block in colour 12: the middle of the 00:00 hour's first block.
    hour = next(n for n, line in enumerate(times) if line.lstrip().startswith("00:00"))
    bar = times[hour].index("\u25a0")
    x = round(time_block.left + (bar + 0.5) * cell_width)
    y = round(time_block.top + (hour + 0.6) * time_block.pitch)
    middle = [pixels[y + dy][x + dx] for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
    check(all(p == RED for p in middle), f"bar block at row {hour + 1}, column {bar + 1}: {middle}")
    # A title letter in colour 14: the D of the first line, drawn in yellow
    # and nothing else but the black around it.
    title = times[0].index("Door")
    cell = time_block.cell(0, title, cell_width)
    check(sum(p == YELLOW for p in cell) >= 8, f"title letter: {sum(p == YELLOW for p in cell)} "
          "yellow pixels")
    check(all(p[0] >= p[2] and p[1] >= p[2] for p in cell), "title letter: not yellow on black")
    # Blank cells are black: the start of the first row and the end of the
    # widest bar's row, in both blocks.
    for name, block, lines in (("time", time_block, times), ("door", door_block, doors)):
        for row, column in ((0, 0), (0, 79), (len(lines) - 1, 40)):
            check(all(p == BLACK for p in block.cell(row, column, cell_width)),
                  f"{name} block: cell {row + 1},{column + 1} is not black")
    return check.finish()


if __name__ == "__main__":
    main()
