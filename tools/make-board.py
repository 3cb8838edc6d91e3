#!/usr/bin/env python3
"""Write a whole board directory of any size, for benchmarks and large fixtures.

The directory gets a KESTRAMO.DAT that lists the doors and a LOGS directory
with the day logs SYSOP.LOG (today) and SYSOP1.LOG ... (the days before),
shaped like the logs a DOS bulletin board writes: CR LF line ends, plain
ASCII, a logon and a logoff line around each caller's session, the caller's
actions indented by three blanks, and door launches as

   Opened door C:\\DOORS\\STARMRCH.BAT 1 on 02-18-2000 at 10:17 pm
   Returned on 02-18-2000 at 10:42 pm. Spent 25 minutes 3 seconds.

About a third of the lines hold "door" or begin with "Opened". Half of the
launches give the command with a drive letter, so a colon stands before the
time; a few name doors that KESTRAMO.DAT does not list, a few are in lower
case, and some counted lines launch nothing at all ("Opened mailbox",
messages about the outdoors, callers paging the sysop about a door). A few
doors carry most of the launches, and the evening hours most of the calls.

Everything depends only on the arguments: a generator of its own with a
fixed seed picks every line, so the same arguments give the same bytes on
any machine and any Python 3.

--shape zeros and --shape lone-cr write the same KESTRAMO.DAT but day logs
made only of zero bytes (as sparse files) or only of carriage returns: logs
that no board writes, but that a damaged disk or a wrong file can give.

Usage: python3 tools/make-board.py --out DIR [--megabytes 10] [--doors 20]
           [--days 7] [--seed 1] [--shape real|zeros|lone-cr]
"""

import argparse
import datetime
import os
import sys

CRLF = "\r\n"
MASK64 = (1 << 64) - 1


class SplitMix:
    """SplitMix64: small, fast enough, and the same on every Python."""

    def __init__(self, seed):
        self.state = seed & MASK64

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n

    def pick(self, items):
        return items[self.next() % len(items)]

    def chance(self, per_mille):
        return self.next() % 1000 < per_mille


# Door programs a sysop of the time would list: the file name (".BAT" when
# the name has no point) and the name callers see.
DOOR_NAMES = [
    ("STARMRCH", "Star Merchant"), ("DICE.EXE", "Tavern Dice"),
    ("WORDHUNT", "Galactic Word Hunt"), ("DRAGONKP", "Dragon Keep"),
    ("CARGO", "Ships, Ports and Cargo"), ("BLACKJCK", "Blackjack Table"),
    ("MINEFLD", "Mine Field"), ("GOLDRUSH", "Gold Rush Saloon"),
    ("SPACEPRT", "Spaceport Empire"), ("TRIVIA.EXE", "Midnight Trivia"),
    ("CHESS", "Chess Ladder"), ("GRIDIRON", "Gridiron Manager"),
    ("SEAWOLF", "Sea Wolf Convoy"), ("HANGMAN", "Hangman's Gallows"),
    ("KINGDOM", "Kingdom of Ashes"), ("ORACLE", "The Oracle"),
    ("POKER.EXE", "Five Card Draw"), ("DELVER", "Dungeon Delver"),
    ("SLOTS", "Lucky Slots"), ("QWKMAIL.EXE", "Offline Mail"),
    ("TIMEBANK", "Time Bank"), ("RACEWAY", "Thunder Raceway"),
    ("BARONS", "Robber Barons"), ("ASTEROID", "Asteroid Miners"),
    ("FISHING", "Lakeside Fishing"), ("TOWER", "Tower of Riddles"),
    ("LOTTERY", "Weekly Lottery"), ("ARENA.EXE", "Gladiator Arena"),
    ("PIRATES", "Pirate Isles"), ("DERBY", "Derby Day"),
    ("GALAXY", "Galaxy Conquest"), ("CASTLE", "Castle Siege"),
    ("QUIZBOWL", "Quiz Bowl"),
]
# Programs callers start that KESTRAMO.DAT does not list: counted, never credited.
UNLISTED = ["NEWGAME.BAT", "TESTDOOR.BAT", "BBSLIST.BAT", "RIPVIEW.EXE"]

CALLERS = ["Grim Ranger", "Blue Dragon", "Night Heron", "Copper Fox",
           "Lady Marlow", "Old Salt", "Pixel Pusher", "Ravenwing",
           "Moonlight Drifter", "Iron Clad", "Tin Whistle", "Sparrowhawk",
           "Quiet Storm", "Red Baron Jr", "Wanderer", "Cyber Monk",
           "Frost Giant", "Lone Piper", "Mad Hatter", "Silver Comet"]
AREAS = ["General", "Doors and Games", "Tech Help", "For Sale", "Local News",
         "Sysop Corner", "Net Mail"]
SUBJECTS = ["Any new doors this week?", "Star Merchant high scores",
            "Printer for sale", "Rainy day, stuck indoors again",
            "Modem settings for 14400", "Dragon Keep strategy",
            "Picnic outdoors on Saturday", "Re: Re: which door game?"]
FILES = ["MODEMFAQ.ZIP", "GAMES12.ZIP", "ASCIIART.ZIP", "WEATHER.TXT",
         "NITEOWL.ZIP", "UTILS3.ZIP", "PKZ204G.EXE", "TELIX322.ZIP"]
PAGES = ["the trivia door is down again", "need more time please",
         "hi sysop!", "can you validate me", "DOOR CRASHED"]
BAUDS = ["2400", "9600", "14400", "14400", "28800", "33600"]

# Calls per hour of the day from midnight: quiet mornings, busy evenings.
HOUR_WEIGHTS = [5, 3, 2, 1, 1, 1, 2, 3, 4, 4, 5, 5,
                6, 6, 6, 7, 8, 9, 10, 11, 12, 12, 10, 7]

# Sessions made ready for each hour of a day; a large log repeats them in a
# fresh order rather than formatting every line anew.
SESSIONS_PER_HOUR = 256


def door_table(count):
    doors = []
    for k in range(count):
        name, title = DOOR_NAMES[k % len(DOOR_NAMES)]
        round_ = k // len(DOOR_NAMES)
        if round_:
            stem, point, ext = name.partition(".")
            name = "%s%d%s%s" % (stem[:7], round_ + 1, point, ext)
            title = "%s %s" % (title, ["II", "III", "IV"][round_ - 1])
        if k == 2:
            # A door listed with its path: the launches name that path.
            name = "C:\\GAMES\\" + name
        doors.append((name, title))
    return doors


def program_file(name):
    return name if "." in name else name + ".BAT"


def write_config(out, doors):
    lines = ["Night Owl Board", "Weekly Door Report", "LOGS", "DOORS.ANS",
             "TIMES.ANS", "11 ; first title", "10 ; second title", "15",
             "9 ; labels", "8", "15", "12 ; bars"]
    for name, title in doors:
        lines.append('%s,"%s"' % (name, title) if "," in title else "%s,%s" % (name, title))
    with open(os.path.join(out, "KESTRAMO.DAT"), "w", newline="") as f:
        f.write(CRLF.join(lines) + CRLF)


def clock(minute):
    minute %= 24 * 60
    hour, mm = divmod(minute, 60)
    return "%d:%02d %s" % (hour % 12 or 12, mm, "am" if hour < 12 else "pm")


class Day:
    """The sessions of one day log, made ready hour by hour."""

    def __init__(self, rng, doors, date):
        self.rng = rng
        self.date = date.strftime("%m-%d-%Y")
        self.weekday = date.strftime("%A")
        # Popularity falls off with the place in the list, as on a real board;
        # unlisted programs get a small share of their own.
        self.programs = [program_file(name) for name, _ in doors] + UNLISTED
        weights = [1200 // (k + 1) + 1 for k in range(len(doors))]
        weights += [max(sum(weights) // 40, 1)] * len(UNLISTED)
        self.cumulative = []
        total = 0
        for w in weights:
            total += w
            self.cumulative.append(total)
        self.caller = 4000 + rng.below(1000)

    def program(self):
        r = self.rng.below(self.cumulative[-1])
        lo, hi = 0, len(self.cumulative) - 1
        while lo < hi:
            mid = (lo + hi) // 2
            if self.cumulative[mid] > r:
                hi = mid
            else:
                lo = mid + 1
        return self.programs[lo]

    def command(self):
        rng = self.rng
        prog = self.program()
        if ":" in prog:
            cmd = prog
        elif rng.chance(500):
            cmd = rng.pick(["C:\\DOORS\\", "D:\\DOORS\\", "C:\\BBS\\DOORS\\"]) + prog
        else:
            cmd = rng.pick([prog, prog, "DOORS\\" + prog])
        tail = rng.below(10)
        if tail < 5:
            cmd += " 1"
        elif tail < 6:
            cmd += " /N1"
        if rng.chance(80):
            cmd = cmd.lower()
        return cmd

    def session(self, start):
        rng = self.rng
        self.caller += 1
        caller = rng.pick(CALLERS)
        node = 1 + rng.below(2)
        lines = ["Logon node %d: %s (caller #%d) at %s, %s baud"
                 % (node, caller, self.caller, clock(start), rng.pick(BAUDS))]
        t = start + 1 + rng.below(3)
        for _ in range(3 + rng.below(8)):
            kind = rng.below(100)
            if kind < 45:
                spent = 20 + rng.below(2400)
                lines.append("   Opened door %s on %s at %s"
                             % (self.command(), self.date, clock(t)))
                t += spent // 60
                lines.append("   Returned on %s at %s. Spent %d minutes %d seconds."
                             % (self.date, clock(t), spent // 60, spent % 60))
            elif kind < 57:
                lines.append("   Read %d messages in %s" % (1 + rng.below(40), rng.pick(AREAS)))
            elif kind < 64:
                lines.append("   Posted a message in %s: %s"
                             % (rng.pick(AREAS), rng.pick(SUBJECTS)))
            elif kind < 80:
                lines.append("   Downloaded %s (%d bytes, %d cps)"
                             % (rng.pick(FILES), 2000 + rng.below(900000), 200 + rng.below(3200)))
            elif kind < 86:
                lines.append("   Uploaded %s to %s" % (rng.pick(FILES), rng.pick(AREAS)))
            elif kind < 90:
                lines.append("   Opened mailbox, %d new" % rng.below(9))
            elif kind < 94:
                lines.append("   Paged the sysop: %s" % rng.pick(PAGES))
            elif kind < 97:
                lines.append("   Displayed C:\\BBS\\MISC\\BULLET%d.ANS" % (1 + rng.below(6)))
            else:
                lines.append("   Inactivity timeout at %s" % clock(t))
            t += 1 + rng.below(5)
        lines.append("Logoff node %d: %s at %s, on for %d minutes"
                     % (node, caller, clock(t), t - start))
        lines.append("")
        return CRLF.join(lines) + CRLF

    def hour_pool(self, hour, needed):
        count = min(needed, SESSIONS_PER_HOUR)
        starts = sorted(hour * 60 + self.rng.below(60) for _ in range(count))
        return [self.session(start) for start in starts]

    def write(self, path, size):
        rng = self.rng
        head = ["-" * 72,
                "  Night Owl Board  -  SysOp log for %s %s" % (self.weekday, self.date),
                "-" * 72, ""]
        written = 0
        total_weight = sum(HOUR_WEIGHTS)
        with open(path, "w", newline="") as f:
            text = CRLF.join(head) + CRLF
            f.write(text)
            written += len(text)
            due = 0
            for hour, weight in enumerate(HOUR_WEIGHTS):
                # What the hours so far should hold in all, so that one
                # hour's last session does not push the whole day over.
                due += size * weight
                goal = due // total_weight - written
                # A session is about 560 bytes; the pool is sized for the goal.
                pool = self.hour_pool(hour, goal // 560 + 1)
                got = 0
                chunk = []
                while got < goal:
                    # A run of sessions in the order of their start times.
                    picks = sorted(rng.below(len(pool)) for _ in range(64))
                    for i in picks:
                        chunk.append(pool[i])
                        got += len(pool[i])
                        if got >= goal:
                            break
                    if len(chunk) > 4096:
                        f.write("".join(chunk))
                        chunk = []
                f.write("".join(chunk))
                written += got
            tail = "End of log for %s" % self.date + CRLF
            f.write(tail)
            written += len(tail)
        return written


def write_odd(path, size, shape):
    with open(path, "wb") as f:
        if shape == "zeros":
            f.truncate(size)
            return size
        block = b"\r" * (1 << 20)
        left = size
        while left > 0:
            f.write(block[:left])
            left -= min(left, len(block))
    return size


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", required=True, help="board directory to write")
    ap.add_argument("--megabytes", type=float, default=10.0,
                    help="size of all day logs together, in millions of bytes (default 10)")
    ap.add_argument("--doors", type=int, default=20, help="doors listed, 0 to 99 (default 20)")
    ap.add_argument("--days", type=int, default=7, help="day logs, 1 to 7 (default 7)")
    ap.add_argument("--seed", type=int, default=1, help="seed (default 1)")
    ap.add_argument("--shape", choices=["real", "zeros", "lone-cr"], default="real",
                    help="real-shaped lines, or logs of zero bytes or lone carriage returns")
    args = ap.parse_args()
    if not 0 <= args.doors <= 99:
        sys.exit("make-board: --doors must lie between 0 and 99")
    if not 1 <= args.days <= 7:
        sys.exit("make-board: --days must lie between 1 and 7")
    if args.megabytes < 0:
        sys.exit("make-board: --megabytes must not be negative")

    doors = door_table(args.doors)
    logs = os.path.join(args.out, "LOGS")
    os.makedirs(logs, exist_ok=True)
    write_config(args.out, doors)

    rng = SplitMix(args.seed)
    total = int(args.megabytes * 1_000_000)
    # Days differ in size, as real ones do.
    weights = [850 + rng.below(300) for _ in range(args.days)]
    today = datetime.date(2000, 2, 18)
    written = 0
    for day in range(args.days):
        name = "SYSOP.LOG" if day == 0 else "SYSOP%d.LOG" % day
        path = os.path.join(logs, name)
        size = total * weights[day] // sum(weights)
        if args.shape == "real":
            day_rng = SplitMix(args.seed * 1_000_003 + day)
            date = today - datetime.timedelta(days=day)
            written += Day(day_rng, doors, date).write(path, size)
        else:
            written += write_odd(path, size, args.shape)
    print("%s: %d day logs, %d bytes, %d doors" % (args.out, args.days, written, len(doors)))


if __name__ == "__main__":
    main()
