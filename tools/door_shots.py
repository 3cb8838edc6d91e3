#!/usr/bin/env python3
"""The door's pictures, taken from a real terminal as the README's are: the
door runs in local mode (DOOR.SYS with COM0: and a page length of 25) in an
80x25 tmux pane on the board of the door's end-to-end tests (a history of
420 days and 19 doors), is driven key by key to each screen, and each pane
is captured with its colours (tmux capture-pane -p -e) and drawn by
ansi_png.py: docs/images/door-menu.png, door-doors.png (the door usage
bulletin over 30 days), door-times.png (the time usage bulletin over 7
days), door-list.png, door-page.png (one door's own page) and
door-ascii.png (the door bulletin as an ASCII caller sees it). Needs tmux
and the console fonts of console-setup-linux, and a build (build/, or
--build-dir).

    tools/door_shots.py [--build-dir DIR] [--out-dir DIR]
"""

import argparse
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(ROOT / "tests"))
import ansi_png  # noqa: E402
from door_fixture import BULLETIN_KEYS, DOOR_KEYS, LIST_KEYS, MENU_KEYS, Board, Pane  # noqa: E402

# picture, ASCII caller, keys from the menu, the last row's start once there
SHOTS = [
    ("door-menu.png", False, [], MENU_KEYS),
    ("door-doors.png", False, ["2", "d"], BULLETIN_KEYS),
    ("door-times.png", False, ["1", "t", "PageDown"], BULLETIN_KEYS),
    ("door-list.png", False, ["l", "Down", "Down", "Down"], LIST_KEYS),
    ("door-page.png", False, ["l", "Enter"], DOOR_KEYS),
    ("door-ascii.png", True, ["2", "d"], BULLETIN_KEYS),
]


def shoot(board, output, ascii_only, keys, last_row):
    drop = board.drop_file("DOOR.SYS", graphics="NG" if ascii_only else "GR", rows=25)
    pane = Pane(80, 25)
    try:
        pane.start(f"cd {board.directory} && {board.door_command(drop)}")
        if pane.wait_for(lambda rows: rows[24].startswith(MENU_KEYS), 30) is None:
            raise SystemExit(f"door_shots: no menu came: {pane.screen()}")
        for key in keys:
            before = pane.screen()
            pane.keys(key)
            pane.wait_for(lambda rows, before=before: rows != before, 10)
        if pane.wait_for(lambda rows: rows[24].startswith(last_row), 30) is None:
            raise SystemExit(f"door_shots: {output.name}: the screen did not come")
        capture = pane.tmux("capture-pane", "-p", "-e", "-t", "pane")
        pane.keys("Escape")
        pane.keys("q")
    finally:
        pane.close()
    ansi_png.capture_to_png(capture, output, rows=25)
    print(f"door_shots: wrote {output}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=str(ROOT / "build"))
    parser.add_argument("--out-dir", default=str(ROOT / "docs" / "images"))
    arguments = parser.parse_args()
    build = Path(arguments.build_dir)
    board = Board(build / "kestramo-history", build / "kestramo-door")
    try:
        for name, ascii_only, keys, last_row in SHOTS:
            shoot(board, Path(arguments.out_dir) / name, ascii_only, keys, last_row)
    finally:
        board.close()


if __name__ == "__main__":
    main()
