"""A small history database made here, row by row, with the figures its
statistics page must show worked out in Python from the same rows; shared
by the history page's tests."""

import datetime
import random
import re
import shutil
import sqlite3
import subprocess
import tempfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
NEWEST = datetime.date(2026, 3, 31)
HOSTILE = "<script>x&amp;'</script>"
HOUR_WEIGHTS = [2, 1, 0, 0, 1, 1, 1, 1, 2, 3, 3, 3, 4, 4, 4, 5, 6, 7, 8, 9, 10, 10, 8, 4]

# program, display name, launches a day: the hostile name; a name a CSV
# field must quote; a door nobody
# opened in the last 30 days but earlier; one never opened at all; one whose
# rows end 40 days back (gone from KESTRAMO.DAT, so not idle, only old);
# the rest busy, one fading and one rising.
DOORS = [
    ("STARMRCH.BAT", "Star Merchant", lambda age: 9),
    ("DICE.EXE", "Tavern Dice", lambda age: 3 + age // 60),
    ("WORDHUNT.BAT", "Galactic Word Hunt", lambda age: max(0, 8 - age // 50)),
    ("EVIL.BAT", HOSTILE, lambda age: 2),
    ("CARGO.BAT", 'Ships, "Ports" and Cargo', lambda age: 1),
    ("DUSTY.BAT", "Dusty Corner", lambda age: 0 if age > 370 else 1),
    ("NEVER.BAT", "Never Opened", lambda age: 0),
    ("GONE.BAT", "Retired Door", lambda age: 4),
]


# The board the fixture's store belongs to: a name that CSV must quote.
BOARD_NAME = "Owls, Larks & \"Friends\""
BOARD_LOGS = "C:\\BBS\\LOGS"


def schema():
    text = (SOURCE / "src" / "history" / "history_schema.h").read_text()
    return "".join(re.findall(r'R"sql\((.*?)\)sql"', text, re.S))


class History:
    """history.db in a scratch directory, its rows kept in Python."""

    def __init__(self):
        self.scratch = Path(tempfile.mkdtemp(prefix="kestramo-history-page-"))
        self.path = self.scratch / "history.db"
        rng = random.Random(23)
        self.days = {}  # date -> (doors {program: (name, launches)}, hours [24])
        # 420 days to NEWEST; every ninth day missing, and the newest kept.
        for back in range(420):
            date = NEWEST - datetime.timedelta(days=back)
            if back % 9 == 4:
                continue
            age = 420 - back
            doors = {}
            for program, name, rate in DOORS:
                if program == "GONE.BAT" and back < 40:
                    continue
                base = rate(age)
                launches = 0 if base == 0 else max(0, base + rng.randint(-2, 2))
                if program == "DUSTY.BAT" and back < 30:
                    launches = 0
                doors[program] = (name, launches)
            hours = [0] * 24
            # Quiet small hours (two never used), busy evenings.
            for _ in range(sum(n for _, n in doors.values())):
                hours[rng.choices(range(24), HOUR_WEIGHTS)[0]] += 1
            self.days[date.isoformat()] = (doors, hours)
        db = sqlite3.connect(self.path)
        db.executescript(schema() + "PRAGMA user_version = 2;")
        with db:
            db.execute("INSERT INTO board VALUES (1, ?, ?, ?)",
                       (BOARD_NAME, BOARD_LOGS, min(self.days)))
            for date, (doors, hours) in self.days.items():
                db.execute("INSERT INTO day VALUES (?, 'SYSOP.LOG', 100, 0, ?)",
                           (date, NEWEST.isoformat()))
                for program, (name, launches) in doors.items():
                    db.execute("INSERT INTO door_day VALUES (?, ?, ?, ?)",
                               (date, program, name, launches))
                for hour, launches in enumerate(hours):
                    db.execute("INSERT INTO hour_day VALUES (?, ?, ?)", (date, hour, launches))
        db.close()

    def page(self, program):
        return subprocess.run([program, str(self.path), "--html"], check=True,
                              capture_output=True).stdout

    def since(self, days):
        """The dates of the last days days, as ISO text, oldest first."""
        first = (NEWEST - datetime.timedelta(days=days - 1)).isoformat()
        return sorted(d for d in self.days if d >= first)

    def launches_per_day(self, days):
        return {d: sum(n for _, n in self.days[d][0].values()) for d in self.since(days)}

    def door_sum(self, program, first_back, last_back):
        """A door's launches from first_back days before NEWEST to last_back."""
        total = 0
        for back in range(last_back, first_back + 1):
            date = (NEWEST - datetime.timedelta(days=back)).isoformat()
            if date in self.days and program in self.days[date][0]:
                total += self.days[date][0][program][1]
        return total

    def weekday_hours(self):
        """[weekday Sunday=0][hour] over the last 365 days."""
        cells = [[0] * 24 for _ in range(7)]
        for date in self.since(365):
            weekday = (datetime.date.fromisoformat(date).weekday() + 1) % 7
            for hour, launches in enumerate(self.days[date][1]):
                cells[weekday][hour] += launches
        return cells

    def close(self):
        shutil.rmtree(self.scratch, ignore_errors=True)
