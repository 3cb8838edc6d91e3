#!/usr/bin/env python3
"""Turns a terminal capture with SGR colours (tmux capture-pane -p -e) into
a PNG of the PC text screen: 8x16 cells in the VGA font, the 16 colours of
the PC palette.

Standard library only. The glyphs come from the Linux console fonts of the
Debian package console-setup-linux (PSF files, which map glyphs to Unicode);
a handful of block and arrow glyphs that those fonts lack are drawn here.

    tools/ansi_png.py CAPTURE.txt OUT.png [--rows N]
"""

import argparse
import gzip
import re
import struct
import sys
import zlib
from pathlib import Path

COLUMNS = 80
CELL_WIDTH = 8
CELL_HEIGHT = 16

# The PC palette, as the VGA shows it (colour 6 is brown, not dark yellow).
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
# ANSI lists red before blue; the PC lists blue first.
PC_FROM_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
DEFAULT_FOREGROUND = 7
DEFAULT_BACKGROUND = 0

# Tried in order for each glyph: the first holds the whole PC box and block
# set, the others fill in a few accented letters.
FONT_DIRECTORY = Path("/usr/share/consolefonts")
FONT_NAMES = ["FullGreek-VGA16.psf.gz", "Uni2-VGA16.psf.gz", "Lat15-VGA16.psf.gz"]


class Cell:
    __slots__ = ("char", "foreground", "background")

    def __init__(self, char=" ", foreground=DEFAULT_FOREGROUND, background=DEFAULT_BACKGROUND):
        self.char = char
        self.foreground = foreground
        self.background = background


class Attributes:
    def __init__(self):
        self.reset()

    def reset(self):
        self.foreground = DEFAULT_FOREGROUND
        self.background = DEFAULT_BACKGROUND
        self.bold = False
        self.reverse = False

    def apply(self, parameters):
        numbers = [int(p) if p else 0 for p in parameters.split(";")] if parameters else [0]
        i = 0
        while i < len(numbers):
            n = numbers[i]
            if n == 0:
                self.reset()
            elif n == 1:
                self.bold = True
            elif n == 22:
                self.bold = False
            elif n == 7:
                self.reverse = True
            elif n == 27:
                self.reverse = False
            elif 30 <= n <= 37:
                self.foreground = PC_FROM_ANSI[n - 30]
            elif n == 39:
                self.foreground = DEFAULT_FOREGROUND
            elif 40 <= n <= 47:
                self.background = PC_FROM_ANSI[n - 40]
            elif n == 49:
                self.background = DEFAULT_BACKGROUND
            elif 90 <= n <= 97:
                self.foreground = 8 + PC_FROM_ANSI[n - 90]
            elif 100 <= n <= 107:
                self.background = PC_FROM_ANSI[n - 100]
            elif n in (38, 48) and i + 2 < len(numbers) and numbers[i + 1] == 5:
                index = numbers[i + 2]
                if index < 16:
                    colour = PC_FROM_ANSI[index & 7] + (8 if index >= 8 else 0)
                    if n == 38:
                        self.foreground = colour
                    else:
                        self.background = colour & 7
                i += 2
            # Blink (5) and the rest have no likeness in a still picture.
            i += 1

    def colours(self):
        foreground = self.foreground
        if self.bold and foreground < 8:
            foreground += 8
        if self.reverse:
            return self.background, foreground & 7
        return foreground, self.background


ESCAPE = re.compile(r"\x1b\[([0-9;]*)([A-Za-z])")


def parse_capture(text, columns=COLUMNS):
    """Rows of cells from capture-pane -p -e output: one line per row."""
    rows = []
    attributes = Attributes()
    for line in text.split("\n"):
        row = []
        position = 0
        while position < len(line):
            match = ESCAPE.match(line, position)
            if match:
                if match.group(2) == "m":
                    attributes.apply(match.group(1))
                position = match.end()
                continue
            char = line[position]
            position += 1
            if char < " ":
                continue
            if len(row) < columns:
                foreground, background = attributes.colours()
                row.append(Cell(char, foreground, background))
        while len(row) < columns:
            row.append(Cell())
        rows.append(row)
    if rows and all(cell.char == " " for cell in rows[-1]) and text.endswith("\n"):
        rows.pop()
    return rows


def load_psf(path):
    """(width, height, {char: bitmap rows}) of a PSF 1 or 2 font."""
    data = gzip.open(path).read() if str(path).endswith(".gz") else Path(path).read_bytes()
    glyphs = {}
    if data[:2] == b"\x36\x04":
        mode, size = data[2], data[3]
        count = 512 if mode & 1 else 256
        bitmaps = [data[4 + i * size:4 + (i + 1) * size] for i in range(count)]
        if not mode & 2:
            raise ValueError(f"{path}: no Unicode table")
        position = 4 + count * size
        for index in range(count):
            in_sequence = False
            while True:
                (code,) = struct.unpack_from("<H", data, position)
                position += 2
                if code == 0xFFFF:
                    break
                if code == 0xFFFE:
                    in_sequence = True
                elif not in_sequence:
                    glyphs.setdefault(chr(code), [[bool(b & (0x80 >> x)) for x in range(8)]
                                                  for b in bitmaps[index]])
        return 8, size, glyphs
    if data[:4] != b"\x72\xb5\x4a\x86":
        raise ValueError(f"{path}: not a PSF font")
    _, _, header_size, flags, count, glyph_size, height, width = struct.unpack_from("<8I", data)
    if not flags & 1:
        raise ValueError(f"{path}: no Unicode table")
    row_bytes = (width + 7) // 8
    position = header_size + count * glyph_size
    for index in range(count):
        end = data.index(b"\xff", position)
        entry = data[position:end].split(b"\xfe")[0].decode("utf-8")
        position = end + 1
        start = header_size + index * glyph_size
        bitmap = [[bool(data[start + y * row_bytes + x // 8] & (0x80 >> (x % 8)))
                   for x in range(width)] for y in range(height)]
        for char in entry:
            glyphs.setdefault(char, bitmap)
    return width, height, glyphs


def drawn_glyph(char):
    """The glyphs the console fonts may lack, drawn on the 8x16 cell."""
    def cells(test):
        return [[test(x, y) for x in range(CELL_WIDTH)] for y in range(CELL_HEIGHT)]
    shapes = {
        "█": lambda x, y: True,
        "▀": lambda x, y: y < 8,
        "▄": lambda x, y: y >= 8,
        "▌": lambda x, y: x < 4,
        "▐": lambda x, y: x >= 4,
        "░": lambda x, y: (x + 2 * y) % 4 == 0,
        "▒": lambda x, y: (x + y) % 2 == 0,
        "▓": lambda x, y: (x + 2 * y) % 4 != 0,
        "■": lambda x, y: 2 <= x <= 5 and 5 <= y <= 10,
        "►": lambda x, y: 3 <= y <= 12 and x <= min(y - 3, 12 - y),
        "◄": lambda x, y: 3 <= y <= 12 and 7 - x <= min(y - 3, 12 - y),
    }
    def frame(x, y):
        # An empty frame: a glyph with no likeness in any font.
        return 2 <= y <= 12 and 1 <= x <= 6 and (y in (2, 12) or x in (1, 6))
    return cells(shapes.get(char, frame))


class Font:
    def __init__(self, paths):
        self.fonts = []
        for path in paths:
            width, height, glyphs = load_psf(path)
            if (width, height) == (CELL_WIDTH, CELL_HEIGHT):
                self.fonts.append(glyphs)
        if not self.fonts:
            raise ValueError("no 8x16 font")
        self.cache = {}

    def glyph(self, char):
        if char not in self.cache:
            for glyphs in self.fonts:
                if char in glyphs:
                    self.cache[char] = glyphs[char]
                    break
            else:
                self.cache[char] = drawn_glyph(char)
        return self.cache[char]


def default_font_paths():
    paths = [FONT_DIRECTORY / name for name in FONT_NAMES if (FONT_DIRECTORY / name).exists()]
    if not paths:
        sys.exit("ansi_png: no console font in /usr/share/consolefonts; "
                 "install it with: apt-get install console-setup-linux")
    return paths


def render(rows, font):
    """The PNG bytes of the rows."""
    width = COLUMNS * CELL_WIDTH
    lines = []
    for row in rows:
        for y in range(CELL_HEIGHT):
            line = bytearray(b"\x00")  # filter type: none
            for cell in row:
                ink = PALETTE[cell.foreground]
                paper = PALETTE[cell.background]
                bits = font.glyph(cell.char)[y]
                for x in range(CELL_WIDTH):
                    line += bytes(ink if bits[x] else paper)
            lines.append(bytes(line))
    height = len(lines)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(lines), 9)) + chunk(b"IEND", b""))


def capture_to_png(text, output, rows=None, font=None):
    cells = parse_capture(text)
    if rows is not None:
        cells = cells[:rows] + [[Cell() for _ in range(COLUMNS)]
                                for _ in range(rows - len(cells))]
    Path(output).write_bytes(render(cells, font or Font(default_font_paths())))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("capture", help="capture-pane -p -e output, UTF-8")
    parser.add_argument("output", help="the PNG to write")
    parser.add_argument("--rows", type=int, help="pad or cut to this many rows")
    parser.add_argument("--font", action="append", help="a PSF font (8x16); may be repeated")
    arguments = parser.parse_args()
    font = Font(arguments.font or default_font_paths())
    text = Path(arguments.capture).read_text(encoding="utf-8")
    capture_to_png(text, arguments.output, arguments.rows, font)


if __name__ == "__main__":
    main()
