#!/usr/bin/env python3
"""The README's pictures, taken from a real terminal: a board is run in an
80x25 tmux pane (docs/images/console.png), then each of its bulletins is
shown there with kestramo-view (docs/images/time-bulletin.png and
docs/images/door-bulletin.png). Each pane is captured with its colours
(tmux capture-pane -p -e) and drawn by ansi_png.py. Last, the web page that
kestramo-view --html makes of both bulletins is drawn by headless Chromium
(docs/images/web-page.png, through browser_shot.py; left out with a notice
when no Chromium is found).

The board is a copy of examples/board when the tree has one; otherwise a
small board made here. Either way it is run in a scratch directory, so the
tree stays clean. Needs tmux and the console fonts of console-setup-linux;
builds the program first (in build/, or --build-dir) when needed.

    tools/screenshot.py [--build-dir DIR] [--out-dir DIR] [--keep]
"""

import argparse
import datetime
import os
import random
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import ansi_png  # noqa: E402
import browser_shot  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
COLUMNS, ROWS = 80, 25
DONE_TITLE = "kestramo-shot-done"

CONFIGURATION = [
    "Lantern Cove BBS",
    "Weekly Door Report",
    "LOGS",
    "BULLETIN\\DOORS.ANS",
    "BULLETIN\\TIMES.ANS",
    "11 ; first title line: light cyan",
    "14 ; second title line: yellow",
    "15 ; period line: white",
    "9 ; hour and door labels: light blue",
    "8 ; brackets: dark grey",
    "15 ; counts: white",
    "12 ; bars: light red",
    "STARMRCH,Star Merchant",
    "DICE.EXE,Tavern Dice",
    "C:\\GAMES\\WORDHUNT,Galactic Word Hunt",
    "DRAGONKP,Dragon Keep",
    "MINEFLD,Mine Field",
]
# Program file, as the board names it in its log, and how popular it is.
DOORS = [
    ("C:\\DOORS\\STARMRCH.BAT", 9),
    ("C:\\DOORS\\DICE.EXE", 5),
    ("C:\\GAMES\\WORDHUNT.BAT", 3),
    ("C:\\DOORS\\DRAGONKP.BAT", 6),
    ("C:\\DOORS\\MINEFLD.BAT", 2),
]
CALLERS = ["Ray Holt", "Mina Sorel", "Tom Pike", "Ada Voss", "Lou Marsh", "Kit Rowe",
           "Sam Ortega", "Iris Dunn"]
MISSING_DAY = 4


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def clock(minutes):
    hour, minute = divmod(minutes % (24 * 60), 60)
    suffix = "am" if hour < 12 else "pm"
    return f"{(hour % 12) or 12:02d}:{minute:02d} {suffix}"


def day_log(day, rng):
    """One day's log: callers log on, read, open doors, log off."""
    date = day.strftime("%m-%d-%Y")
    lines = []
    # Evenings are busy; a few night owls and lunch breaks.
    periods = [(18 * 60, 23 * 60 + 30), (0, 2 * 60 + 30), (11 * 60 + 30, 13 * 60 + 30),
               (7 * 60, 23 * 60)]
    starts = sorted(rng.randint(*rng.choices(periods, [6, 2, 2, 2])[0])
                    for _ in range(rng.randint(9, 14)))
    for node, start in enumerate(starts):
        caller = rng.choice(CALLERS)
        now = start
        lines.append("-" * 60)
        lines.append(f"   Logon: {date} {clock(now)}  Node {node % 2 + 1}  {caller}")
        now += rng.randint(1, 6)
        lines.append(f"   Read messages in conference {rng.randint(1, 9)}")
        for _ in range(rng.choice([0, 1, 1, 2, 2, 3])):
            door = rng.choices([d for d, _ in DOORS], [w for _, w in DOORS])[0]
            now += rng.randint(2, 15)
            lines.append(f"   Opened door {door} {node % 2 + 1} on {date} at {clock(now)}")
            now += rng.randint(5, 40)
            lines.append(f"   Back from the game at {clock(now)}")
        now += rng.randint(1, 5)
        lines.append(f"   Logoff: {clock(now)}")
    return crlf(lines)


def make_board(board):
    """The small board: its configuration, a week of logs less one day."""
    (board / "LOGS").mkdir(parents=True)
    (board / "BULLETIN").mkdir()
    (board / "KESTRAMO.DAT").write_bytes(crlf(CONFIGURATION))
    rng = random.Random(2000)
    today = datetime.date.today()
    for back in range(7):
        log = day_log(today - datetime.timedelta(days=back), rng)
        if back != MISSING_DAY:
            name = "SYSOP.LOG" if back == 0 else f"SYSOP{back}.LOG"
            (board / "LOGS" / name).write_bytes(log)


def bulletin_names(board):
    """The time and door bulletin files named by the board's KESTRAMO.DAT."""
    fields = []
    for line in (board / "KESTRAMO.DAT").read_bytes().decode("cp437").split("\r\n"):
        fields.extend(field.strip().strip('"') for field in line.split(","))
    door, time_bulletin = fields[3], fields[4]

    def host(name):
        parts = name.replace("\\", "/").split("/")
        if parts[0].upper() == "C:":
            raise SystemExit(f"screenshot: {name}: use a board with relative bulletin names")
        path = board
        for part in parts:
            # The program matches names without regard to case; so does this.
            matches = [p for p in path.iterdir() if p.name.upper() == part.upper()]
            path = matches[0] if matches else path / part
        return path

    return host(time_bulletin), host(door)


class Pane:
    """One detached 80x25 tmux session on a server of its own."""

    def __init__(self):
        self.socket = f"kestramo-shot-{os.getpid()}-{time.monotonic_ns()}"

    def tmux(self, *arguments, check=True):
        environment = {k: v for k, v in os.environ.items() if k != "TMUX"}
        return subprocess.run(["tmux", "-u", "-L", self.socket, "-f", "/dev/null", *arguments],
                              env=environment, check=check, capture_output=True,
                              text=True).stdout

    def run(self, command, timeout=60):
        script = (f"{command}\nprintf '\\033]2;{DONE_TITLE}\\033\\\\'\nexec sleep 3600\n")
        self.tmux("start-server", ";", "set-option", "-g", "status", "off", ";",
                  "set-option", "-g", "history-limit", "1000", ";",
                  "new-session", "-d", "-x", str(COLUMNS), "-y", str(ROWS), "-s", "shot",
                  "sh", "-c", script)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.tmux("display-message", "-p", "-t", "shot", "#{pane_title}") \
                    .strip() == DONE_TITLE:
                return
            time.sleep(0.05)
        raise SystemExit(f"screenshot: timed out: {command}")

    def capture(self, history=False):
        extra = ["-S", "-"] if history else []
        return self.tmux("capture-pane", "-p", "-e", *extra, "-t", "shot")

    def close(self):
        self.tmux("kill-server", check=False)


def shoot(command, output, history, rows=None):
    pane = Pane()
    try:
        pane.run(command)
        text = pane.capture(history)
    finally:
        pane.close()
    if history:
        # The whole bulletin, scrolled-off rows too, without the pane's empty tail.
        lines = text.rstrip("\n").split("\n")
        while lines and not ansi_png.ESCAPE.sub("", lines[-1]).strip():
            lines.pop()
        text = "\n".join(lines) + "\n"
        rows = max(ROWS, len(lines) + 1)
    ansi_png.capture_to_png(text, output, rows=rows)
    print(f"screenshot: wrote {output}")


def shoot_page(viewer, bulletins, output):
    """The web page of the bulletins, as a browser shows it."""
    chromium = browser_shot.find_chromium()
    if chromium is None:
        print(f"screenshot: no Chromium found, {output} left as it was "
              "(apt-get install chromium, or set KESTRAMO_CHROMIUM)")
        return
    page = Path(tempfile.mkdtemp(prefix="kestramo-page-")) / "doors.html"
    try:
        with open(page, "wb") as out:
            subprocess.run([str(viewer), "--html", *map(str, bulletins)], check=True, stdout=out)
        # Each block is one 20-pixel row per line, with 16 pixels around it.
        height = 16 + sum(b.read_bytes().count(b"\r\n") * 20 + 16 for b in bulletins)
        browser_shot.screenshot(chromium, page, output, 803, height)
    finally:
        shutil.rmtree(page.parent)
    print(f"screenshot: wrote {output}")


def build(build_dir):
    if not (build_dir / "CMakeCache.txt").exists():
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build_dir),
                        "-DCMAKE_BUILD_TYPE=Release"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(build_dir), "-j8", "--target", "kestramo",
                    "kestramo-view"], check=True, stdout=subprocess.DEVNULL)
    return build_dir / "kestramo", build_dir / "kestramo-view"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", type=Path, default=ROOT / "build")
    parser.add_argument("--out-dir", type=Path, default=ROOT / "docs" / "images")
    parser.add_argument("--days", default="6", help="the day-count argument of the run")
    parser.add_argument("--keep", action="store_true", help="keep the scratch board")
    arguments = parser.parse_args()
    if shutil.which("tmux") is None:
        sys.exit("screenshot: tmux is needed: apt-get install tmux")
    ansi_png.default_font_paths()
    kestramo, viewer = build(arguments.build_dir.resolve())
    arguments.out_dir.mkdir(parents=True, exist_ok=True)

    scratch = Path(tempfile.mkdtemp(prefix="kestramo-shot-"))
    try:
        board = scratch / "board"
        sample = ROOT / "examples" / "board"
        if sample.is_dir():
            shutil.copytree(sample, board)
        else:
            make_board(board)
        environment = "LC_ALL=C.UTF-8"
        shoot(f"cd {shlex.quote(str(board))} && {environment} "
              f"{shlex.quote(str(kestramo))} {shlex.quote(arguments.days)}",
              arguments.out_dir / "console.png", history=False, rows=ROWS)
        time_bulletin, door_bulletin = bulletin_names(board)
        for bulletin, picture in ((time_bulletin, "time-bulletin.png"),
                                  (door_bulletin, "door-bulletin.png")):
            if not bulletin.exists():
                sys.exit(f"screenshot: the run wrote no {bulletin}")
            shoot(f"{environment} {shlex.quote(str(viewer))} "
                  f"{shlex.quote(str(bulletin))}", arguments.out_dir / picture, history=True)
        shoot_page(viewer, (time_bulletin, door_bulletin), arguments.out_dir / "web-page.png")
    finally:
        if arguments.keep:
            print(f"screenshot: the board is in {scratch}")
        else:
            shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
