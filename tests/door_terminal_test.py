#!/usr/bin/env python3
"""The door at a real terminal: kestramo-door in local mode (DOOR.SYS with
COM0:, DOOR32.SYS with comm type 0, DORINFO1.DEF with COM0) in a tmux pane
of the caller's size, 80x24 and 80x25, ANSI and ASCII, driven key by key
through every screen: the menu, the door and time bulletins over 7, 30 and
365 days (their lines, page by page, those kestramo-history writes for the
same store, as the terminal shows them), the door list and door pages (the
counts of kestramo-history's CSV of the store). Q leaves with status 0, the
farewell on the screen and the terminal's settings as they were. A store
held by a writer past the door's wait gives the one screen that says the
statistics are being updated, and a key ends it. The board's SIGHUP while
a bulletin is on the screen ends the door with status 0 and the terminal
as it was. Nothing is written: the board's directory and the store are
the same bytes after every call.

    tests/door_terminal_test.py KESTRAMO-HISTORY KESTRAMO-DOOR
"""

import hashlib
import os
import shutil
import signal
import sqlite3
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from door_fixture import (BULLETIN_KEYS, FAREWELL, MENU_KEYS, Board, Pane, Reports,  # noqa: E402
                          Tour, processes_with)
from sample_page import Checks  # noqa: E402

check = Checks("door_terminal_test")

# label, drop file layout, its fields, the caller's rows, an ASCII caller
CALLERS = [
    ("DOOR.SYS 80x24 ANSI", "DOOR.SYS", {"graphics": "GR", "rows": 24}, 24, False),
    ("DOOR.SYS 80x25 ANSI", "DOOR.SYS", {"graphics": "GR", "rows": 25}, 25, False),
    ("DOOR.SYS 80x25 ASCII", "DOOR.SYS", {"graphics": "NG", "rows": 25}, 25, True),
    ("DOOR32.SYS 80x24 ANSI", "DOOR32.SYS", {"comm": 0, "emulation": 1}, 24, False),
    ("DOOR32.SYS 80x24 ASCII", "DOOR32.SYS", {"comm": 0, "emulation": 0}, 24, True),
    ("DORINFO1.DEF 80x24 ANSI", "DORINFO1.DEF", {"graphics": 1}, 24, False),
]


def board_files(board):
    """Every file of the board but the node directories the test makes, with
    a digest of its bytes."""
    return {str(path.relative_to(board.directory)): hashlib.sha256(path.read_bytes()).hexdigest()
            for path in board.directory.rglob("*")
            if path.is_file() and not path.relative_to(board.directory).parts[0].startswith("node")}


# The terminal's settings before and after the door: it puts the terminal in
# raw mode and must give it back as it found it.
def start_between_settings(pane, board, drop):
    settings = drop.parent / "stty"
    pane.start(f"cd {board.directory} && stty -g > {settings}.before && "
               f"{board.door_command(drop)}; status=$?; stty -g > {settings}.after; "
               "exit $status")
    return settings


def check_settings_kept(settings, label):
    before = Path(f"{settings}.before").read_text()
    after = Path(f"{settings}.after").read_text()
    check(before == after, f"{label}: the terminal was left as {after.strip()}, "
          f"not {before.strip()}")


def store_being_written(board):
    label = "store being written"
    drop = board.drop_file("DOOR.SYS", graphics="GR", rows=24)
    writer = sqlite3.connect(board.store, isolation_level=None)
    writer.execute("BEGIN EXCLUSIVE")
    pane = Pane(80, 24)
    try:
        pane.start(f"cd {board.directory} && {board.door_command(drop)} 2> {drop}.errors")
        screen = pane.wait_for(lambda rows: any("the statistics are being updated" in row
                                                for row in rows), 60)
        check(screen is not None, f"{label}: no screen said so: {pane.screen()[:6]}")
        pane.keys("x")
        check(pane.wait_for_end(30), f"{label}: a key did not end the door")
        check(pane.status() == 1, f"{label}: exit status {pane.status()}")
        errors = Path(f"{drop}.errors").read_text()
        check(errors.startswith("kestramo-door: ") and errors.count("\n") == 1,
              f"{label}: standard error {errors!r}")
    finally:
        pane.close()
        writer.execute("ROLLBACK")
        writer.close()


def hung_up(board):
    label = "SIGHUP at the terminal"
    drop = board.drop_file("DOOR.SYS", graphics="GR", rows=25)
    pane = Pane(80, 25)
    try:
        settings = start_between_settings(pane, board, drop)
        pane.wait_for(lambda rows: rows[24].startswith(MENU_KEYS), 30)
        pane.keys("d")
        pane.wait_for(lambda rows: rows[24].startswith(BULLETIN_KEYS), 30)
        for pid in processes_with(str(drop), board.door_program):
            os.kill(pid, signal.SIGHUP)
        check(pane.wait_for_end(30), f"{label}: the door did not end")
        check(pane.status() == 0, f"{label}: exit status {pane.status()}")
        check_settings_kept(settings, label)
    finally:
        pane.close()


def main():
    history_program, door_program = sys.argv[1], sys.argv[2]
    if shutil.which("tmux") is None:
        print("skipped: tmux is not installed")
        sys.exit(77)
    if not Path(door_program).exists():
        print(f"skipped: the door is not built ({door_program})")
        sys.exit(77)
    board = Board(history_program, door_program)
    reports = Reports(board)
    for kind in ("door", "time"):
        for days in (7, 30, 365):
            board.bulletin(kind, days)
    files = board_files(board)
    try:
        store_being_written(board)
        hung_up(board)
        for label, layout, fields, rows, ascii_only in CALLERS:
            drop = board.drop_file(layout, **fields)
            pane = Pane(80, rows)
            try:
                settings = start_between_settings(pane, board, drop)
                tour = Tour(pane, board, reports, check, label, ascii_only, rows)
                if tour.walk():
                    pane.keys("q")
                    check(pane.wait_for_end(30), f"{label}: Q on the menu did not end the door")
                    check(pane.status() == 0, f"{label}: exit status {pane.status()}")
                    screen = pane.screen()
                    check(any(row.strip() == FAREWELL for row in screen),
                          f"{label}: no farewell: {screen[-3:]}")
                    check_settings_kept(settings, label)
            finally:
                pane.close()
        check(board_files(board) == files, "the door changed or left files in the board: "
              f"{sorted(set(board_files(board).items()) ^ set(files.items()))}")
    finally:
        board.close()
    check.finish()


if __name__ == "__main__":
    main()
