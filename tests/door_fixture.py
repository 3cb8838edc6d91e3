"""A board for the door's end-to-end tests: a history made row by row (the
history page's fixture, with more doors, so that the door bulletin is taller
than a caller's screen), a KESTRAMO.DAT listing its doors, the bulletins
kestramo-history writes from it as a caller's terminal shows them, drop
files of the three layouts, and a tmux pane to drive the door in."""

import os
import random
import re
import shlex
import socket
import sqlite3
import subprocess
import threading
import time
from pathlib import Path

from history_fixture import History

# More doors than a screen holds, each opened on most days.
EXTRA_DOORS = [
    ("LUNAR.BAT", "Lunar Trader"),
    ("ASHKING.BAT", "Kingdom of Ash"),
    ("TRIVIA.EXE", "Midnight Trivia"),
    ("FISHING.BAT", "Harbour Fishing"),
    ("CHESS.BAT", "Correspondence Chess"),
    ("ORBIT.BAT", "Orbit Wars"),
    ("MAZE.BAT", "Labyrinth of Lost Socks"),
    ("RACER.EXE", "Pixel Racer"),
    ("POKER.BAT", "Five Card Draw"),
    ("FARM.BAT", "Quiet Acres Farm"),
    ("QUEST.BAT", "The Long Quest"),
    ("BINGO.BAT", "Node Bingo"),
]

# KESTRAMO.DAT's doors: the fixture's (the hostile name among them; the door
# gone from the list and the one never opened left as they are), then more.
LISTED = [
    ("STARMRCH", "Star Merchant"),
    ("DICE.EXE", "Tavern Dice"),
    ("WORDHUNT", "Galactic Word Hunt"),
    ("EVIL", "<script>x&amp;'</script>"),
    ("CARGO", '"Ships, Ports and Cargo"'),
    ("DUSTY", "Dusty Corner"),
    ("NEVER", "Never Opened"),
] + [(program.removesuffix(".BAT"), name) for program, name in EXTRA_DOORS]

CONFIGURATION = [
    "Owl Hollow BBS",
    "Door Statistics",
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
] + [f"{program},{name}" for program, name in LISTED]

PERIODS = (7, 30, 365)


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("cp437")


class Board:
    """A scratch board directory with KESTRAMO.DAT and history.db."""

    def __init__(self, history_program, door_program):
        self.history_program = str(Path(history_program).resolve())
        self.door_program = str(Path(door_program).resolve())
        self.history = History()
        self.directory = self.history.scratch
        self.store = self.history.path
        self._add_doors()
        (self.directory / "KESTRAMO.DAT").write_bytes(crlf(CONFIGURATION))
        (self.directory / "BULLETIN").mkdir()
        self._bulletins = {}

    def _add_doors(self):
        rng = random.Random(32)
        db = sqlite3.connect(self.store)
        with db:
            for date in self.history.days:
                for rank, (program, name) in enumerate(EXTRA_DOORS):
                    launches = max(0, 12 - rank + rng.randint(-3, 3))
                    db.execute("INSERT INTO door_day VALUES (?, ?, ?, ?)",
                               (date, program, name, launches))
                    # Each launch in an hour of the evening, as the board's
                    # hours count every door's.
                    for _ in range(launches):
                        db.execute("UPDATE hour_day SET launches = launches + 1 "
                                   "WHERE date = ? AND hour = ?", (date, rng.randint(17, 23)))
        db.close()

    def bulletin(self, kind, days):
        """The bytes kestramo-history writes: kind "door" or "time"."""
        key = (kind, days)
        if key not in self._bulletins:
            name = f"BULLETIN/{kind[0].upper()}{days}.ANS"
            subprocess.run([self.history_program, str(self.store), f"--{kind}-bulletin", name,
                            "--days", str(days)], cwd=self.directory, check=True,
                           capture_output=True)
            self._bulletins[key] = (self.directory / name).read_bytes()
        return self._bulletins[key]

    def drop_file(self, layout, **fields):
        """A drop file in a node directory of its own; its path."""
        node = self.directory / f"node{len(list(self.directory.glob('node*'))) + 1}"
        node.mkdir()
        name, lines = DROP_FILES[layout](**fields)
        path = node / name
        path.write_bytes(crlf(lines))
        return path

    def door_command(self, drop, *options):
        """The door's command line, as a shell would run it in the board."""
        return " ".join(shlex.quote(part) for part in
                        [self.door_program, "--history", str(self.store), *options, str(drop)])

    def close(self):
        self.history.close()


def door_sys(port="COM0:", baud=38400, graphics="GR", rows=24, seconds=3600, name="Ray Holt"):
    lines = [port, str(baud), "8", "1", "19200", "Y", "Y", "Y", "Y", name, "Harbour Town",
             "555 0101", "555 0102", "SECRET", "100", "42", "12/24/26", str(seconds),
             str(seconds // 60), graphics, str(rows), "Y", "1,2,3", "1", "12/31/99", "7", "Z",
             "0", "0", "0", "9999", "01/01/70", "C:\\BBS", "C:\\BBS\\GEN", "Sysop", name,
             "00:00", "Y", "N", "Y", "7", "0", "12/24/26", "10:00", "10:05", "0", "0", "0", "0",
             "", "0", "0"]
    assert len(lines) == 52
    return "DOOR.SYS", lines


def door32_sys(comm=0, handle=0, baud=0, emulation=1, minutes=60, node=1, name="Ray Holt"):
    return "DOOR32.SYS", [str(comm), str(handle), str(baud), "Owl Hollow BBS 1.0", "7", name,
                          name.split()[0], "100", str(minutes), str(emulation), str(node)]


def dorinfo1_def(port="COM0", baud=38400, graphics=1, minutes=60, name="Ray Holt"):
    first, last = name.split()
    return "DORINFO1.DEF", ["Owl Hollow BBS", "Ada", "Voss", port, f"{baud} BAUD,N,8,1", "0",
                            first.upper(), last.upper(), "HARBOUR TOWN", str(graphics), "100",
                            str(minutes), "-1"]


DROP_FILES = {"DOOR.SYS": door_sys, "DOOR32.SYS": door32_sys, "DORINFO1.DEF": dorinfo1_def}

PIPE_CODE = re.compile(rb"\|(1[0-9]|2[0-3]|[0-9])")


def shown_lines(bulletin, ascii_only=False):
    """The bulletin's lines as a terminal shows them: pipe codes gone, code
    page 437 as Unicode, tabs to the next stop of 8, trailing blanks off. For
    an ASCII caller each byte above 127 is a pattern of one 7-bit character,
    since those become stand-ins; the lines are then regular expressions."""
    lines = []
    for raw in bulletin.split(b"\x1a")[0].split(b"\r\n"):
        raw = PIPE_CODE.sub(b"", raw)
        text = raw.decode("cp437").expandtabs(8).rstrip(" ")
        if ascii_only:
            pattern = "".join("[ -~]" if ord(c) > 127 else re.escape(c) for c in text)
            lines.append(pattern)
        else:
            lines.append(text)
    while lines and not lines[-1]:
        lines.pop()
    return lines


def free_port():
    """A port on 127.0.0.1 that nothing listens on just now."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def process_gone(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            # A zombie has ended; its parent has not collected it yet.
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def processes_with(marker, program=None):
    """The live process ids whose command line holds the marker (and, given
    a program, that run it: the program named by its first or, under an
    emulator, its second argument)."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit() or int(entry.name) == os.getpid():
            continue
        try:
            command = (entry / "cmdline").read_bytes()
        except OSError:
            continue
        if marker.encode() not in command or process_gone(int(entry.name)):
            continue
        # The program itself, or the emulator running it in a cross build,
        # whose first argument is the program (the launcher execs it).
        arguments = [Path(os.fsdecode(a)).name for a in command.split(b"\0")[:2]]
        if program is None or Path(program).name in arguments:
            found.append(int(entry.name))
    return found


def wait_until(condition, timeout, step=0.01):
    """Polls until condition() holds; False when the timeout passed first."""
    deadline = time.monotonic() + timeout
    while True:
        if condition():
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(step)


class Pane:
    """A detached tmux session of a fixed size on a server of its own; the
    command's exit status goes into the pane's title when it ends."""

    DONE = "kestramo-door-pane-done:"

    def __init__(self, columns=80, rows=25):
        self.socket = f"kestramo-door-{os.getpid()}-{time.monotonic_ns()}"
        self.columns, self.rows = columns, rows
        self.started = False

    def tmux(self, *arguments, check=True):
        environment = {k: v for k, v in os.environ.items()
                       if k != "TMUX" and not k.startswith("KESTRAMO_")}
        return subprocess.run(["tmux", "-u", "-L", self.socket, "-f", "/dev/null", *arguments],
                              env=environment, check=check, capture_output=True,
                              text=True).stdout

    def start(self, command, environment="LC_ALL=C.UTF-8 TERM=xterm"):
        script = (f"export {environment}\n(\n{command}\n)\nstatus=$?\n"
                  f"printf '\\033]2;{self.DONE}%d\\033\\\\' \"$status\"\nexec sleep 3600\n")
        self.tmux("start-server", ";", "set-option", "-g", "status", "off", ";",
                  "new-session", "-d", "-x", str(self.columns), "-y", str(self.rows),
                  "-s", "pane", "sh", "-c", script)
        self.started = True

    def start_exec(self, command):
        """The command as the pane's own process (its pid is pane_pid), with
        nothing after it: the pane closes when it ends."""
        self.tmux("start-server", ";", "set-option", "-g", "status", "off", ";",
                  "new-session", "-d", "-x", str(self.columns), "-y", str(self.rows),
                  "-s", "pane", "exec " + command)
        self.started = True
        return int(self.tmux("display-message", "-p", "-t", "pane", "#{pane_pid}").strip())

    def status(self):
        """The command's exit status, or None while it runs."""
        title = self.tmux("display-message", "-p", "-t", "pane", "#{pane_title}", check=False)
        if title.startswith(self.DONE):
            return int(title[len(self.DONE):].strip())
        return None

    def wait_for_end(self, timeout=60):
        return wait_until(lambda: self.status() is not None, timeout, step=0.05)

    def keys(self, *names):
        self.tmux("send-keys", "-t", "pane", *names)

    def screen(self, escapes=False):
        text = self.tmux("capture-pane", "-p", *(["-e"] if escapes else []), "-t", "pane")
        rows = [row.rstrip(" ") for row in text.split("\n")[:self.rows]]
        return rows + [""] * (self.rows - len(rows))

    def wait_for(self, condition, timeout=30):
        """The screen once condition(rows) holds and the screen stayed the
        same for a moment (the door draws a screen in several writes); None
        when the timeout passed first."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            rows = self.screen()
            try:
                met = condition(rows)
            except (IndexError, TypeError, ValueError):
                met = False
            if met and rows == last:
                return rows
            last = rows
            time.sleep(0.1)
        return None

    def close(self):
        if self.started:
            self.tmux("kill-server", check=False)


def listening(port):
    """Whether something listens on 127.0.0.1:port (read from /proc, so that
    no probe connection starts a door)."""
    wanted = f"0100007F:{port:04X}"
    try:
        rows = Path("/proc/net/tcp").read_text().splitlines()[1:]
    except OSError:
        return False
    return any(row.split()[1] == wanted and row.split()[3] == "0A" for row in rows)


class SocatListener:
    """socat standing in for a Linux board's telnet listener: for every
    connection it starts the door with the caller on standard input and
    output. The board's listener has done the telnet negotiation before it
    starts a door (it echoes, and goes without go-ahead), so the stand-in
    sends that first and then leaves the line to the door; what the client
    answers reaches the door as bytes of the caller."""

    def __init__(self, board, drop, *options):
        self.board = board
        self.script = board.directory / f"listener-{drop.parent.name}.sh"
        self.script.write_text("#!/bin/sh\nprintf '\\377\\373\\001\\377\\373\\003'\nexec " +
                               board.door_command(drop, *options) + "\n")
        self.script.chmod(0o755)
        for _ in range(5):
            self.port = free_port()
            self.process = subprocess.Popen(
                ["socat", f"TCP-LISTEN:{self.port},bind=127.0.0.1,reuseaddr,fork",
                 f"EXEC:{self.script}"], cwd=board.directory, stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if wait_until(lambda: listening(self.port) or self.process.poll() is not None, 30):
                if self.process.poll() is None:
                    return
        raise RuntimeError("socat did not listen on any port tried")

    def close(self):
        self.process.terminate()
        self.process.wait()


class HandleListener:
    """A board that hands the door the caller's socket itself: it accepts one
    connection, writes DOOR32.SYS with comm type 2 and the accepted
    descriptor's number, and starts the door with that descriptor inherited
    (standard input /dev/null, standard output and error kept)."""

    def __init__(self, board, emulation=1, minutes=60, options=()):
        self.board = board
        self.server = socket.create_server(("127.0.0.1", 0))
        self.port = self.server.getsockname()[1]
        self.door = None
        self.drop = None
        self.error = None
        self.emulation, self.minutes, self.options = emulation, minutes, options
        self.accepting = threading.Thread(target=self._accept, daemon=True)
        self.accepting.start()

    def _accept(self):
        try:
            connection, _ = self.server.accept()
            self.drop = self.board.drop_file("DOOR32.SYS", comm=2, handle=connection.fileno(),
                                             emulation=self.emulation, minutes=self.minutes)
            self.door = subprocess.Popen(
                [self.board.door_program, "--history", str(self.board.store), *self.options,
                 str(self.drop)], cwd=self.board.directory, stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, pass_fds=(connection.fileno(),))
            connection.close()
        except Exception as error:  # told by wait_for_door
            self.error = error
        finally:
            self.server.close()

    def wait_for_door(self, timeout=30):
        self.accepting.join(timeout)
        if self.error is not None:
            raise self.error
        return self.door

    def close(self):
        self.server.close()
        if self.door is not None and self.door.poll() is None:
            self.door.kill()
            self.door.wait()


def missing_in_order(seen, expected, ascii_only=False):
    """The expected lines (shown_lines) that the rows seen, page after page,
    do not hold in their order; blank lines are not looked for."""
    missing = []
    at = 0
    for line in expected:
        if not line:
            continue
        for index in range(at, len(seen)):
            if (re.fullmatch(line, seen[index]) if ascii_only else seen[index] == line):
                at = index + 1
                break
        else:
            missing.append(line)
    return missing


# -- the door's screens, as src/door/door_session.cc draws them -------------

MENU_KEYS = "[D]oors [T]imes [1] 7 [2] 30 [3] 365 days [L]ist [Q]uit"
BULLETIN_KEYS = "[1]7 [2]30 [3]365 days [D]oors [T]imes [L]ist [Q] menu"
LIST_KEYS = "Up/Down choose [Enter] open [0-9] number PgUp/PgDn page [Q] menu"
DOOR_KEYS = "Left/Right other doors [L]ist [Q] menu"
FAREWELL = "Thank you for looking in. Back to the board..."
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]


class TourFailed(Exception):
    """A screen did not come; the rest of the tour cannot be told."""


class Reports:
    """What kestramo-history reports for the store, as the door's figures:
    the doors of KESTRAMO.DAT and the stored ones it no longer lists, each
    with its launches over 7, 30 and 365 days, by month and by weekday."""

    def __init__(self, board):
        import csv
        import datetime
        import io
        text = subprocess.run([board.history_program, str(board.store), "--csv"], check=True,
                              capture_output=True).stdout.decode("utf-8")
        rows = list(csv.reader(io.StringIO(text, newline="")))[1:]
        days = sorted({row[0] for row in rows})
        newest = datetime.date.fromisoformat(days[-1])
        self.oldest, self.newest = days[0], days[-1]
        start = {n: (newest - datetime.timedelta(days=n - 1)).isoformat() for n in PERIODS}
        first_month = (newest.year * 12 + newest.month - 1) - 11
        self.months = [(m // 12, m % 12 + 1) for m in range(first_month, first_month + 12)]
        names = {}
        doors = {}
        for date, kind, program, name, _, launches, _ in rows:
            if kind != "door":
                continue
            launches = int(launches)
            program = program.upper()
            names[program] = name
            door = doors.setdefault(program, {"periods": [0, 0, 0], "months": [0] * 12,
                                              "weekdays": [0] * 7, "opened": 0})
            for p, n in enumerate(PERIODS):
                if date >= start[n]:
                    door["periods"][p] += launches
            day = datetime.date.fromisoformat(date)
            month = day.year * 12 + day.month - 1 - first_month
            if 0 <= month < 12:
                door["months"][month] += launches
            if date >= start[365]:
                door["weekdays"][(day.weekday() + 1) % 7] += launches
                door["opened"] += launches > 0
        empty = {"periods": [0, 0, 0], "months": [0] * 12, "weekdays": [0] * 7, "opened": 0}
        self.doors = []
        listed = set()
        for program, name in LISTED:
            key = program.upper() if "." in program else program.upper() + ".BAT"
            listed.add(key)
            self.doors.append((name.strip('"'), True, doors.get(key, empty)))
        recent = {p for p, d in doors.items() if d["periods"][2] > 0}
        for program in sorted(set(doors) - listed, key=lambda p: names[p]):
            if program in recent:
                self.doors.append((names[program], False, doors[program]))


def date_shown(iso):
    year, month, day = iso.split("-")
    return f"{month}-{day}-{year}"


def list_row(number, name, listed, periods, chosen, ascii_only):
    row = (">" if chosen and ascii_only else " ") + f"{number:>3}" + ("  " if listed else " *")
    row = (row + name[:40]).ljust(47) + "".join(f"{n:>9}" for n in periods)
    return row.rstrip(" ")


class Tour:
    """The door driven key by key through every screen in a pane whose size
    is the caller's screen, each screen checked against kestramo-history's
    reports; failures go to check, labelled."""

    def __init__(self, pane, board, reports, check, label, ascii_only, rows):
        self.pane, self.board, self.reports, self.check = pane, board, reports, check
        self.label, self.ascii_only, self.rows = label, ascii_only, rows

    def expect(self, condition, message):
        self.check(condition, f"{self.label}: {message}")
        return condition

    def press(self, key, condition, what):
        if key is not None:
            self.pane.keys(key)
        screen = self.pane.wait_for(condition, 30)
        if screen is None:
            shown = "\n".join(self.pane.screen())
            self.expect(False, f"after {key!r} no {what} came; the pane shows:\n{shown}")
            raise TourFailed()
        if self.ascii_only:
            escaped = self.pane.screen(escapes=True)
            self.expect(all("\x1b" not in row for row in escaped),
                        f"the {what} of an ASCII caller has colours")
            self.expect(all(all(" " <= c <= "~" for c in row) for row in screen),
                        f"the {what} of an ASCII caller has characters beyond 7-bit ASCII")
        return screen

    def last_row(self, text):
        return lambda rows: rows[self.rows - 1].startswith(text)

    def menu(self, key=None):
        screen = self.press(key, self.last_row(MENU_KEYS), "menu")
        self.expect(screen[0].strip() == "Owl Hollow BBS" and
                    screen[1].strip() == "Door Statistics", f"the menu's titles: {screen[:2]}")
        self.expect(screen[2].strip() == f"Statistics recorded from "
                    f"{date_shown(self.reports.oldest)} to {date_shown(self.reports.newest)}",
                    f"the menu's dates: {screen[2]!r}")
        return screen

    def bulletin(self, kind, days, key):
        """The bulletin over days, paged with every paging key; its lines
        must be those kestramo-history writes, in order."""
        expected = shown_lines(self.board.bulletin(kind, days), self.ascii_only)
        body = self.rows - 1

        def matches(row, line):
            return re.fullmatch(line, row) is not None if self.ascii_only else row == line

        def position(rows):
            found = re.search(r"(\d+)-(\d+)/(\d+)$", rows[self.rows - 1])
            return tuple(map(int, found.groups())) if found else None

        what = f"{kind} bulletin over {days} days"
        screen = self.press(key, lambda rows: rows[self.rows - 1].startswith(BULLETIN_KEYS) and
                            matches(rows[0], expected[0]), what)
        seen = screen[:body]
        pages = 1
        while position(screen) and position(screen)[1] < position(screen)[2] and pages < 50:
            last = position(screen)[1]
            screen = self.press("PageDown", lambda rows: position(rows) and
                                position(rows)[1] > last, f"next page of the {what}")
            seen += screen[:body]
            pages += 1
        missing = missing_in_order(seen, expected, self.ascii_only)
        self.expect(not missing, f"the {what} lacks, in its order: {missing[:3]}")
        if len(expected) <= body:
            self.expect(position(screen) is None, f"the {what} fits but shows a position")
            return
        self.expect(pages > 1, f"the {what} of {len(expected)} lines was not paged")
        total = position(screen)[2]
        self.expect(total in (len(expected), len(expected) + 1),
                    f"the {what} has {total} lines, kestramo-history's {len(expected)}")
        self.press("Home", lambda rows: position(rows)[0] == 1 and matches(rows[0], expected[0]),
                   f"top of the {what}")
        self.press("Down", lambda rows: position(rows)[0] == 2 and matches(rows[0], expected[1]),
                   f"{what} a line down")
        self.press("Up", lambda rows: position(rows)[0] == 1, f"{what} a line up")
        self.press("End", lambda rows: position(rows)[1] == total and
                   any(matches(row, expected[-1]) for row in rows[:body]), f"end of the {what}")
        self.press("PageUp", lambda rows: position(rows)[1] == max(body, total - body),
                   f"{what} a page up")

    def door_list(self, key):
        screen = self.press(key, self.last_row(LIST_KEYS), "door list")
        self.expect(screen[0].strip() ==
                    "The doors: launches over the last 7, 30 and 365 days",
                    f"the list's title: {screen[0]!r}")
        body = self.rows - 5
        doors = self.reports.doors
        pages = (len(doors) + body - 1) // body
        for page in range(pages):
            if page:
                screen = self.press("PageDown",
                                    lambda rows, page=page: f"Page {page + 1} of" in rows[-2],
                                    f"page {page + 1} of the door list")
            self.expect(screen[self.rows - 2].strip().startswith(f"Page {page + 1} of {pages}"),
                        f"the list's page line: {screen[self.rows - 2]!r}")
            # PgDn moves the choice a page on, to the first door of the page.
            chosen = min(page * body, len(doors) - 1)
            for index in range(page * body, min(len(doors), (page + 1) * body)):
                name, listed, figures = doors[index]
                want = list_row(index + 1, name, listed, figures["periods"], index == chosen,
                                self.ascii_only)
                got = screen[3 + index - page * body]
                self.expect(got == want, f"list row {index + 1}: {got!r}, not {want!r}")
        if pages > 1:
            self.press("Home", lambda rows: "Page 1 of" in rows[-2], "first page of the list")
        return screen

    def door_page(self, number, key):
        name, listed, figures = self.reports.doors[number - 1]
        title = name[:56] + ("" if listed else " (no longer listed)")
        tail = f"Door {number} of {len(self.reports.doors)}"
        screen = self.press(key, lambda rows: rows[self.rows - 1].startswith(DOOR_KEYS) and
                            rows[self.rows - 1].endswith(tail) and rows[0].strip() == title,
                            f"page of door {number}")
        p = figures["periods"]
        self.expect(screen[1].strip() == f"Launches: 7 days {p[0]}, 30 days {p[1]}, 365 days "
                    f"{p[2]}; opened on {figures['opened']} days",
                    f"door {number}'s launches: {screen[1]!r}")
        for m, (year, month) in enumerate(self.reports.months):
            row = screen[4 + m][:43].rstrip()
            label = f"{MONTHS[month - 1]} {year} "
            self.expect(row.startswith(label) and row.endswith(f" {figures['months'][m]}"),
                        f"door {number}, {label}: {row!r}, not {figures['months'][m]}")
            if m < 7:
                right = screen[4 + m][43:]
                self.expect(right.startswith(WEEKDAYS[m] + " ") and
                            right.endswith(f" {figures['weekdays'][m]}"),
                            f"door {number}, {WEEKDAYS[m]}: {right!r}, "
                            f"not {figures['weekdays'][m]}")
        self.expect(screen[17].startswith("Board's busy hours on the days it was opened"),
                    f"door {number}'s hours: {screen[17]!r}")
        axis = "    " + " ".join(f"{hour:02d}" for hour in range(24))
        self.expect(screen[self.rows - 2] == axis, f"door {number}'s hour axis: "
                    f"{screen[self.rows - 2]!r}")
        return screen

    def walk(self, full=True):
        """From the menu through every screen back to the menu; False when a
        screen did not come."""
        try:
            self.menu()
            keys = {7: "1", 30: "2", 365: "3"}
            for days in PERIODS if full else (30,):
                self.menu(keys[days])
                self.bulletin("door", days, "d")
                self.bulletin("time", days, "t")
                self.menu("q" if days != 30 else "Escape")
            if not full:
                return True
            self.door_list("l")
            self.door_page(1, "Enter")
            self.door_page(2, "Right")
            self.door_page(len(self.reports.doors), "End")
            self.press("l", self.last_row(LIST_KEYS), "door list from a door's page")
            self.pane.keys("1", "2")
            self.door_page(12, "Enter")
            self.pane.keys("l", "9", "9", "Enter")
            self.press(None, lambda rows: "There is no door 99." in rows[self.rows - 2],
                       "answer to door 99")
            self.menu("Escape")
            return True
        except TourFailed:
            return False
