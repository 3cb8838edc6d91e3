#!/usr/bin/env python3
"""Write a board and years of its history database, for benchmarks and large fixtures.

The directory gets the KESTRAMO.DAT of tools/make-board.py (the same doors,
titles and colours) and history.db: one recorded day for each of --days
days ending on --last, with every listed door's launches (zero included, as
a recording run stores them) and the 24 hours of the day, in the tables of
src/history/history_schema.h, which this reads so that the two can never
differ. The launches are shaped like a board's years: a few doors carry
most of them, weekends and evenings are busier, some doors fade over the
years while others arrive late, and the last few doors of the list have
not been opened for the last 40 days. A day in every 50 (--missing) is
missing, as the nights the board was down.

Everything depends only on the arguments: the same arguments give the same
rows on any machine and any Python 3 (the file's bytes also depend on the
SQLite library).

Usage: python3 tools/make-history.py --out DIR [--days 3650] [--doors 99]
           [--last 2000-02-18] [--missing 50] [--seed 1]
"""

import argparse
import datetime
import importlib.machinery
import os
import re
import sqlite3
import sys
import types

HERE = os.path.dirname(os.path.abspath(__file__))


def board_module():
    # make-board.py's hyphen keeps it out of reach of a plain import.
    loader = importlib.machinery.SourceFileLoader("make_board", os.path.join(HERE, "make-board.py"))
    module = types.ModuleType(loader.name)
    module.__file__ = loader.path
    loader.exec_module(module)
    return module


def schema():
    with open(os.path.join(HERE, "..", "src", "history", "history_schema.h")) as f:
        text = f.read()
    sql = "".join(re.findall(r'R"sql\((.*?)\)sql"', text, re.S))
    version = int(re.search(r"kHistorySchemaVersion = (\d+);", text).group(1))
    return sql, version


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", required=True, help="board directory to write")
    ap.add_argument("--days", type=int, default=3650, help="days of history (default 3650)")
    ap.add_argument("--doors", type=int, default=99, help="doors listed, 1 to 99 (default 99)")
    ap.add_argument("--last", default="2000-02-18", help="the newest day (default 2000-02-18)")
    ap.add_argument("--missing", type=int, default=50,
                    help="one day in N not recorded, 0 for none (default 50)")
    ap.add_argument("--seed", type=int, default=1, help="seed (default 1)")
    args = ap.parse_args()
    if not 1 <= args.doors <= 99:
        sys.exit("make-history: --doors must lie between 1 and 99")
    if args.days < 1:
        sys.exit("make-history: --days must be at least 1")
    last = datetime.date.fromisoformat(args.last)

    board = board_module()
    doors = board.door_table(args.doors)
    os.makedirs(os.path.join(args.out, "LOGS"), exist_ok=True)
    board.write_config(args.out, doors)
    programs = [board.program_file(name) for name, _ in doors]
    titles = [title for _, title in doors]
    idle = min(3, args.doors - 1)

    path = os.path.join(args.out, "history.db")
    if os.path.exists(path):
        os.remove(path)
    sql, version = schema()
    db = sqlite3.connect(path)
    db.executescript(sql + "PRAGMA user_version = %d;" % version)
    rng = board.SplitMix(args.seed)
    days, door_rows, hour_rows = [], [], []
    launches_in_all = 0
    for back in range(args.days - 1, -1, -1):
        date = last - datetime.timedelta(days=back)
        if back > 0 and args.missing and rng.below(args.missing) == 0:
            continue
        text = date.isoformat()
        age = args.days - 1 - back  # days since the history began
        weekend = date.weekday() >= 4  # Friday to Sunday nights
        calls = 150 + rng.below(100) + (80 if weekend else 0)
        counts = [0] * len(doors)
        for k in range(len(doors)):
            # Falling off with the place in the list; every seventh door
            # fades over the years, every eleventh arrives half-way.
            weight = 1200 // (k + 1) + 1
            if k % 7 == 3:
                weight = weight * max(args.days - age, 1) // args.days
            if k % 11 == 5 and age < args.days // 2:
                weight = 0
            if k >= len(doors) - idle and back < 40:
                weight = 0
            if weight:
                counts[k] = rng.below(2 * weight * calls // 1200 + 2)
        total = sum(counts)
        launches_in_all += total
        hours = [0] * 24
        weights = board.HOUR_WEIGHTS
        for _ in range(total):
            r = rng.below(sum(weights))
            hour = 0
            while r >= weights[hour]:
                r -= weights[hour]
                hour += 1
            hours[hour] += 1
        # A launch now and then at a time the board writes oddly, in the cell
        # the time bulletin does not show.
        unshown = 1 if rng.below(20) == 0 else 0
        days.append((text, "SYSOP.LOG", 2000 + 7 * total + rng.below(500), unshown, text))
        for k, count in enumerate(counts):
            door_rows.append((text, programs[k], titles[k], count))
        for hour, count in enumerate(hours):
            hour_rows.append((text, hour, count))
    with db:
        # The board the store belongs to, as a night's run in --out records
        # it: its first title line, and its log directory as the board
        # resolves it (drive C: standing for the root).
        logs = "C:" + os.path.abspath(args.out).replace("/", "\\") + "\\LOGS"
        db.execute("INSERT INTO board VALUES (1, ?, ?, ?)",
                   ("Night Owl Board", logs, days[0][0] if days else last.isoformat()))
        db.executemany("INSERT INTO day VALUES (?, ?, ?, ?, ?)", days)
        db.executemany("INSERT INTO door_day VALUES (?, ?, ?, ?)", door_rows)
        db.executemany("INSERT INTO hour_day VALUES (?, ?, ?)", hour_rows)
    db.execute("VACUUM")
    db.close()
    print("%s: %d recorded days to %s, %d doors, %d launches, %d bytes"
          % (path, len(days), last.isoformat(), len(doors), launches_in_all,
             os.path.getsize(path)))


if __name__ == "__main__":
    main()
