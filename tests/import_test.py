#!/usr/bin/env python3
"""kestramo --import for real, on months of generated day logs (tools/make-archive.py):
plain files and one ZIP, with early and identical copies, undated logs and
a corrupt member. Every stored day must be what the nightly run counts of
that log alone (kestramo 0 --json, one run per log), under the date the
generator wrote in it, and of two logs of one date the one with more lines;
the same import again changes no row; an import killed at random moments
or meeting a full disk leaves the store whole and as before (or, killed
after its commit, as after).

    tests/import_test.py KESTRAMO
"""

import json
import os
import random
import resource
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from sample_page import Checks  # noqa: E402

check = Checks("import_test")
TOOLS = Path(__file__).resolve().parent.parent / "tools"
DAYS = 150


def run(board, *arguments, limit=None):
    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return subprocess.run([KESTRAMO, *arguments], cwd=board, capture_output=True,
                          preexec_fn=limited if limit else None)


def dump(database):
    """Every row of the three tables in key order; None without a store."""
    if not os.path.exists(database):
        return None
    db = sqlite3.connect(database)
    try:
        rows = []
        for sql in ("SELECT 'day', * FROM day ORDER BY date",
                    "SELECT 'door', * FROM door_day ORDER BY date, program",
                    "SELECT 'hour', * FROM hour_day ORDER BY date, hour"):
            rows += db.execute(sql).fetchall()
        return rows
    finally:
        db.close()


def integrity(database):
    db = sqlite3.connect(database)
    try:
        return db.execute("PRAGMA integrity_check").fetchall()
    finally:
        db.close()


def date_of(name):
    """The date the generator wrote into the log of that name (ISO)."""
    digits = name.split("-")[1][:8]
    return "%s-%s-%s" % (digits[:4], digits[4:6], digits[6:])


def nightly_counts(board, logs):
    """What a nightly run of each log alone counts: lines, unshown, the
    launches by program and the 24 hours."""
    single = board.parent / "single"
    (single / "LOGS").mkdir(parents=True)
    shutil.copy(board / "KESTRAMO.DAT", single)
    counts = {}
    for log in logs:
        shutil.copy(log, single / "LOGS" / "SYSOP.LOG")
        result = run(single, "-q", "--json", "counts.json", "0")
        check(result.returncode == 0, f"nightly run of {log.name}: {result}")
        day = json.loads((single / "counts.json").read_text())["day_logs"][0]
        doors = {}
        for door in day["doors"]:
            doors.setdefault(door["program"].upper(), (door["program"], door["launches"]))
        counts[log.name] = (day["lines_read"], day["unshown"],
                            sorted(doors.values()), day["hours"])
    return counts


def expected_days(names, counts, dated):
    """The store an import of names (in that order) must leave: each date
    keeps the log with the most lines, the first of equal counts."""
    days = {}
    for name in names:
        if name not in dated:
            continue
        date = dated[name]
        held = days.get(date)
        lines = counts[name][0]
        if held is None or lines > counts[held][0] or (
                lines == counts[held][0] and counts[name] != counts[held]):
            days[date] = name
    return days


def stored_days(database):
    """date -> (log name, lines, unshown, [(program, launches)], hours)."""
    db = sqlite3.connect(database)
    try:
        days = {}
        for date, log, lines, unshown in db.execute(
                "SELECT date, log_name, lines_read, unshown FROM day"):
            doors = db.execute("SELECT program, launches FROM door_day WHERE date = ? "
                               "ORDER BY program", (date,)).fetchall()
            hours = [n for (n,) in db.execute(
                "SELECT launches FROM hour_day WHERE date = ? ORDER BY hour", (date,))]
            days[date] = (log, lines, unshown, sorted(doors), hours)
        return days
    finally:
        db.close()


def matches(label, database, expected, counts):
    stored = stored_days(database)
    check(sorted(stored) == sorted(expected),
          f"{label}: dates stored {len(stored)}, expected {len(expected)}: "
          f"{sorted(set(stored) ^ set(expected))[:5]}")
    for date, name in expected.items():
        if date not in stored:
            continue
        lines, unshown, doors, hours = counts[name]
        want = (name, lines, unshown, sorted(tuple(d) for d in doors), hours)
        check(stored[date] == want, f"{label}: {date} holds {stored[date][:3]}, not {want[:3]} "
              f"of {name}")


def main():
    scratch = Path(tempfile.mkdtemp(prefix="kestramo-import-"))
    try:
        board = scratch / "board"
        subprocess.run([sys.executable, str(TOOLS / "make-archive.py"), "--out", str(board),
                        "--days", str(DAYS), "--megabytes", "3", "--doors", "30", "--zip",
                        "--odd", "--corrupt", "20"], check=True, capture_output=True)
        odd = json.loads((board / "ARCHIVE" / "odd.json").read_text())
        (board / "ARCHIVE" / "odd.json").unlink()
        logs = sorted((board / "ARCHIVE").iterdir())
        names = [log.name for log in logs]
        counts = nightly_counts(board, logs)
        dated = {name: date_of(name) for name in names if name not in odd["undated"]}
        # The first undated log is given its date on the command line.
        dated["UNDATED-1.LOG"] = "1990-01-01"
        plain = expected_days(names, counts, dated)
        check(len(plain) == DAYS + 1, f"the model holds {len(plain)} days")

        # Plain files: a directory and a log with its date.
        result = run(board, "--history", "plain.db", "--import", "ARCHIVE",
                     "ARCHIVE/UNDATED-1.LOG=01-01-1990")
        check(result.returncode == 1, f"plain: exit status {result.returncode}")
        errors = result.stderr.decode()
        check("3 refused" in errors and "ARCHIVE/UNDATED-2.LOG (no dated line)" in errors,
              f"plain: standard error {errors!r}")
        matches("plain", board / "plain.db", plain, counts)
        tally = result.stdout.decode("cp437").replace("\r", "").splitlines()[-1]
        # UNDATED-1.LOG is refused in the directory, which gives no date.
        check(tally == f"Days imported: {DAYS + 1}, replaced: {len(odd['early'])}, "
              f"kept: {len(odd['copies'])}, refused: 3", f"plain: tally {tally!r}")

        # The ZIP: the same days, but for the corrupt member, which is named.
        zipped = dict(plain)
        del zipped["1990-01-01"]
        del zipped[date_of(odd["corrupt"])]
        result = run(board, "--history", "zip.db", "--import", "ARCHIVE.ZIP")
        errors = result.stderr.decode()
        check(result.returncode == 1 and f"ARCHIVE.ZIP:{odd['corrupt']} (" in errors,
              f"zip: {result.returncode} {errors!r}")
        matches("zip", board / "zip.db", zipped, counts)

        # The same import twice: not a row changes, and every log is kept.
        fresh = before = dump(board / "zip.db")
        result = run(board, "--history", "zip.db", "--import", "ARCHIVE.ZIP")
        tally = result.stdout.decode("cp437").replace("\r", "").splitlines()[-1]
        check(dump(board / "zip.db") == before, "twice: the rows changed")
        check(tally.startswith("Days imported: 0, replaced: 0,"), f"twice: tally {tally!r}")
        check(integrity(board / "zip.db") == [("ok",)], "twice: integrity")

        # Another board's store: refused before a log is read, left byte for byte.
        other = board / "other"
        other.mkdir()
        shutil.copy(board / "KESTRAMO.DAT", other)
        held = (board / "zip.db").read_bytes()
        result = run(other, "-q", "--history", "../zip.db", "--import", "../ARCHIVE.ZIP")
        errors = result.stderr.decode()
        check(result.returncode == 1 and errors.startswith("kestramo: importing into the history:")
              and "--board-moved" in errors, f"another board: {result.returncode} {errors!r}")
        check((board / "zip.db").read_bytes() == held, "another board: the store changed")

        # Kills and a full disk, over a store that holds the first month.
        part = board / "PART"
        part.mkdir()
        for name in names[:30]:
            shutil.copy(board / "ARCHIVE" / name, part)
        result = run(board, "-q", "--history", "saved.db", "--import", "PART")
        check(result.returncode == 0 and result.stdout == b"" and result.stderr == b"",
              f"the first month, quietly: {result}")
        before = dump(board / "saved.db")
        database = board / "h.db"
        shutil.copy(board / "saved.db", database)
        started = time.monotonic()
        check(run(board, "-q", "--history", "h.db", "--import", "ARCHIVE.ZIP").returncode == 1,
              "the import over the first month")
        took = time.monotonic() - started
        after = dump(database)
        check(after != before, "the import changed nothing")

        generator = random.Random(2026)
        outcomes = {}
        for kill in range(30):
            creating = kill % 5 == 4
            for leftover in board.glob("h.db*"):
                leftover.unlink()
            if not creating:
                shutil.copy(board / "saved.db", database)
            child = subprocess.Popen([KESTRAMO, "-q", "--history", "h.db", "--import",
                                      "ARCHIVE.ZIP"], cwd=board, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            time.sleep(generator.uniform(0, took * 1.5))
            child.kill()
            child.wait()
            rows = dump(database)
            if rows is None:
                check(creating, f"kill {kill}: the store is gone")
                outcomes["none"] = outcomes.get("none", 0) + 1
                continue
            check(integrity(database) == [("ok",)], f"kill {kill}: integrity")
            as_before = not creating and rows == before
            check(as_before or rows == (fresh if creating else after),
                  f"kill {kill}: neither before nor after")
            outcome = "before" if as_before else "after"
            outcomes[outcome] = outcomes.get(outcome, 0) + 1
        # How the kills fell is the machine's business; it is shown, not checked.
        print("kills:", ", ".join(f"{k}: {n}" for k, n in sorted(outcomes.items())))

        for leftover in board.glob("h.db*"):
            leftover.unlink()
        shutil.copy(board / "saved.db", database)
        saved = database.read_bytes()
        result = run(board, "-q", "--history", "h.db", "--import", "ARCHIVE.ZIP",
                     limit=len(saved) + 16384)
        errors = result.stderr.decode()
        check(result.returncode == 1 and errors.startswith("kestramo: importing into the history:")
              and "File too large" in errors, f"full disk: {result.returncode} {errors!r}")
        check(database.read_bytes() == saved, "full disk: the store changed")
        check(sorted(p.name for p in board.glob("h.db*")) == ["h.db"],
              f"full disk: left {sorted(p.name for p in board.glob('h.db*'))}")
        check(integrity(database) == [("ok",)], "full disk: integrity")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    check.finish()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    KESTRAMO = str(Path(sys.argv[1]).resolve())
    main()
