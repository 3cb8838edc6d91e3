#!/usr/bin/env python3
"""Write the day logs of the sample board (examples/board/LOGS).

The logs are shaped like the sysop logs a DOS bulletin board writes: CR LF
line ends, plain ASCII, a logon and a logoff line around each caller's
session, the caller's actions indented by three blanks, and door launches as

   Opened door C:\\DOORS\\STARMRCH.BAT 1 on 03-14-1996 at 10:17 pm
   Returned on 03-14-1996 at 10:42 pm. Spent 25 minutes 3 seconds.

The output depends on nothing but this file: a small linear congruential
generator with a fixed seed picks the callers, times and doors, so running
the script again gives the same bytes. SYSOP.LOG is 03-14-1996 and SYSOPn.LOG
the day n days before; SYSOP4.LOG is left out on purpose, so the sample run
shows how a missing day log is reported and skipped.

Usage: python3 tools/make-sample-logs.py [LOG-DIRECTORY]
       (default: examples/board/LOGS beside this script's parent directory)
"""

import datetime
import os
import sys

CRLF = "\r\n"
TODAY = datetime.date(1996, 3, 14)
DAYS = 7
MISSING_DAY = 4

# How each configured door shows up in the log: the command the board runs.
# Weights make Star Merchant the most popular door. BBSLIST is not listed in
# KESTRAMO.DAT: its launches count in the hours but credit no door.
DOOR_COMMANDS = [
    (30, "C:\\DOORS\\STARMRCH.BAT 1"),
    (20, "C:\\DOORS\\DICE\\DICE.EXE /N1"),
    (12, "C:\\GAMES\\WORDHUNT.BAT 1"),
    (15, "D:\\DOORS\\DRAGONKP.BAT 1"),
    (8, "C:\\DOORS\\CARGO.BAT 1"),
    (10, "BLACKJCK.BAT 1"),
    (4, "C:\\DOORS\\MINEFLD.BAT"),
    (3, "C:\\DOORS\\BBSLIST.BAT"),
]

# Callers per hour of the day, 0 = the hour after midnight: quiet mornings,
# busy evenings.
HOUR_WEIGHTS = [4, 3, 2, 1, 1, 1, 1, 2, 2, 3, 3, 3,
                4, 4, 3, 3, 4, 5, 6, 8, 9, 9, 8, 6]

CALLERS = ["Grim Ranger", "Blue Dragon", "Night Heron", "Copper Fox",
           "Lady Marlow", "Old Salt", "Pixel Pusher", "Ravenwing",
           "Moonlight Drifter", "Iron Clad", "Tin Whistle", "Sparrowhawk",
           "Quiet Storm", "Red Baron Jr", "Wanderer"]

AREAS = ["General", "Doors and Games", "Tech Help", "For Sale", "Local News"]

SUBJECTS = ["Any new doors this week?", "Star Merchant high scores",
            "Printer for sale", "Rainy day, stuck indoors again",
            "Modem settings for 14400", "Dragon Keep strategy",
            "Meeting on Saturday"]

FILES = ["MODEMFAQ.ZIP", "GAMES12.ZIP", "ASCIIART.ZIP", "WEATHER.TXT",
         "NITEOWL.ZIP", "UTILS3.ZIP"]


class Lcg:
    """A 32-bit linear congruential generator: the same seed, the same run."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def below(self, n):
        self.state = (1664525 * self.state + 1013904223) & 0xFFFFFFFF
        return (self.state >> 8) % n

    def pick(self, items):
        return items[self.below(len(items))]

    def weighted(self, weights):
        r = self.below(sum(weights))
        for i, w in enumerate(weights):
            if r < w:
                return i
            r -= w
        return len(weights) - 1


def clock(minute):
    """The 12-hour time of a minute of the day, as the board writes it."""
    minute %= 24 * 60
    hour, mm = divmod(minute, 60)
    suffix = "am" if hour < 12 else "pm"
    hour12 = hour % 12 or 12
    return "%d:%02d %s" % (hour12, mm, suffix)


def session(rng, start, node, caller_id, date):
    """The lines of one caller's session that starts at minute `start`."""
    caller = rng.pick(CALLERS)
    baud = rng.pick(["2400", "9600", "14400", "14400", "28800"])
    lines = ["Logon node %d: %s (caller #%d) at %s, %s baud"
             % (node, caller, caller_id, clock(start), baud)]
    t = start + 1 + rng.below(3)
    for _ in range(2 + rng.below(6)):
        kind = rng.below(10)
        if kind < 4:
            door = DOOR_COMMANDS[rng.weighted([w for w, _ in DOOR_COMMANDS])][1]
            spent_min, spent_sec = 1 + rng.below(40), rng.below(60)
            lines.append("   Opened door %s on %s at %s" % (door, date, clock(t)))
            t += spent_min
            lines.append("   Returned on %s at %s. Spent %d minutes %d seconds."
                         % (date, clock(t), spent_min, spent_sec))
        elif kind < 6:
            lines.append("   Read %d messages in %s"
                         % (1 + rng.below(30), rng.pick(AREAS)))
        elif kind < 7:
            lines.append("   Posted a message in %s: %s"
                         % (rng.pick(AREAS), rng.pick(SUBJECTS)))
        elif kind < 9:
            lines.append("   Downloaded %s (%d bytes)"
                         % (rng.pick(FILES), 2000 + rng.below(300000)))
        else:
            lines.append("   Paged the sysop, no answer")
        t += 1 + rng.below(6)
    lines.append("Logoff node %d: %s at %s, on for %d minutes"
                 % (node, caller, clock(t), t - start))
    return lines


def day_log(rng, day, first_caller):
    date = TODAY - datetime.timedelta(days=day)
    text = date.strftime("%m-%d-%Y")
    lines = ["-" * 72,
             "  Night Owl Board  -  SysOp log for %s %s" % (date.strftime("%A"), text),
             "-" * 72,
             ""]
    starts = []
    for _ in range(28 + rng.below(10)):
        hour = rng.weighted(HOUR_WEIGHTS)
        starts.append(hour * 60 + rng.below(50))
    caller_id = first_caller
    for n, start in enumerate(sorted(starts)):
        lines += session(rng, start, 1 + n % 2, caller_id, text)
        lines.append("")
        caller_id += 1
    lines.append("End of log for %s" % text)
    return lines, caller_id


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "examples", "board", "LOGS")
    os.makedirs(out, exist_ok=True)
    rng = Lcg(1996)
    caller_id = 4100
    # Oldest day first, so the caller numbers rise towards today.
    for day in reversed(range(DAYS)):
        lines, caller_id = day_log(rng, day, caller_id)
        if day == MISSING_DAY:
            continue
        name = "SYSOP.LOG" if day == 0 else "SYSOP%d.LOG" % day
        with open(os.path.join(out, name), "w", newline="") as f:
            f.write(CRLF.join(lines) + CRLF)


if __name__ == "__main__":
    main()
