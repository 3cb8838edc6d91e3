#!/usr/bin/env python3
"""Every example query of the documents (docs/HISTORY.md, KESTRAMO.DOC and
the manual pages), typed into the sqlite3 shell against a history that the
real kestramo --history made over a board written here, its logs dated by
today: each runs without a word on standard error and, unless it names a
month or year of its own, finds rows. The doors of the last 30 days are
the board's launches; the days without a log are exactly this month's
unrecorded days up to today, none to come; the dying doors leave no column
empty on a history younger than 60 days.

    tests/doc_queries_test.py REPOSITORY-ROOT KESTRAMO

Exit status: 0 passed, 1 failed, 77 skipped (no sqlite3 shell, or the date
changed during the run).
"""

import datetime
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from sample_page import Checks  # noqa: E402

check = Checks("doc_queries_test")

DOORS = [("STARMRCH", "Star Merchant"), ("DICE.EXE", "Tavern Dice"),
         ("DRAGONKP", "Dragon Keep"), ("CARGO", "Ships and Cargo")]
# The day logs written, by day index: SYSOP2.LOG is missing, a day without
# a log; each log's launches per door differ, so that a sum over the wrong
# days shows.
LOGS = {0: (3, 1, 0, 2), 1: (5, 2, 1, 0), 3: (1, 4, 2, 2), 4: (2, 0, 6, 1),
        5: (4, 3, 0, 5), 6: (7, 1, 1, 1)}


def program_of(record):
    return record if "." in record else record + ".BAT"


def write_board(board, today):
    settings = ["Night Owl Board", "Weekly Door Report", "LOGS", "DOORS.ANS", "TIMES.ANS",
                "11", "10", "15", "9", "8", "15", "12"]
    records = [f"{program},{name}" for program, name in DOORS]
    (board / "KESTRAMO.DAT").write_bytes(("\r\n".join(settings + records) + "\r\n").encode())
    (board / "LOGS").mkdir()
    for index, launches in LOGS.items():
        date = (today - datetime.timedelta(days=index)).strftime("%m-%d-%Y")
        lines = [f"  Night Owl Board  -  SysOp log for {date}",
                 "Logon node 1: Tin Whistle at 09:58"]
        for door, count in enumerate(launches):
            for n in range(count):
                lines.append(f"   Opened door {program_of(DOORS[door][0])} on {date} "
                             f"at {10 + n % 12}:15")
        name = "SYSOP.LOG" if index == 0 else f"SYSOP{index}.LOG"
        (board / "LOGS" / name).write_bytes(("\r\n".join(lines) + "\r\n").encode())


def unescape_roff(text):
    return text.replace("\\(aq", "'").replace("\\-", "-").replace("\\e", "\\")


def statements(block):
    """The statements of a block of SQL, comments dropped."""
    lines = [line for line in block.splitlines() if not line.strip().startswith("--")]
    return [s.strip() + ";" for s in "\n".join(lines).split(";") if s.strip()]


def document_queries(top):
    """(where, statement) for every example query of the documents."""
    queries = []
    history = (top / "docs" / "HISTORY.md").read_text()
    section = history.split("## Queries to type into sqlite3", 1)[1].split("\n## ", 1)[0]
    for block in re.findall(r"```sql\n(.*?)```", section, re.S):
        queries += [("docs/HISTORY.md", s) for s in statements(block)]
    for block in re.findall(r"```sh\n(.*?)```", history, re.S):
        for sql in re.findall(r"^sqlite3 [^']*'([^']*)'", block, re.M):
            queries += [("docs/HISTORY.md", s) for s in statements(sql)]
    doc = (top / "KESTRAMO.DOC").read_text().replace("\r\n", "\n")
    examples = doc.split("Example queries, typed into", 1)[1].split("\n", 1)[1]
    block = re.match(r"(?:\n|    .*\n)*", examples).group(0)
    queries += [("KESTRAMO.DOC", s) for s in statements(block)]
    for page in sorted((top / "man").glob("*.1")):
        for sql in re.findall(r"^sqlite3 .*?\\\(aq(.*)\\\(aq", page.read_text(), re.M):
            queries += [(f"man/{page.name}", s) for s in statements(unescape_roff(sql))]
    return queries


def main():
    top = Path(sys.argv[1])
    kestramo = str(Path(sys.argv[2]).resolve())
    sqlite3 = shutil.which("sqlite3")
    if sqlite3 is None:
        print("skipped: the sqlite3 shell is not installed")
        return 77
    queries = document_queries(top)
    for where, least in (("docs/HISTORY.md", 7), ("KESTRAMO.DOC", 4), ("man/kestramo.1", 1)):
        found = sum(1 for w, _ in queries if w == where)
        check(found >= least, f"{where}: {found} example queries found, {least} expected")

    with tempfile.TemporaryDirectory(prefix="kestramo-queries-") as scratch:
        board = Path(scratch)
        today = datetime.date.today()
        write_board(board, today)
        run = subprocess.run([kestramo, "--quiet", "--history", "history.db", "6"], cwd=board,
                             capture_output=True)
        if datetime.date.today() != today:
            print("skipped: the date changed during the run")
            return 77
        check(run.returncode == 0, f"kestramo --history ended with {run.returncode}: "
                                   f"{run.stderr.decode(errors='replace')}")
        recorded = {today - datetime.timedelta(days=index) for index in LOGS}

        for where, sql in queries:
            result = subprocess.run([sqlite3, "-batch", "-bail", "history.db"], cwd=board,
                                    input=sql, capture_output=True, text=True)
            rows = [line.split("|") for line in result.stdout.splitlines()]
            label = f"{where}: {' '.join(sql.split())[:70]}"
            check(result.returncode == 0 and result.stderr == "",
                  f"{label}: {result.stderr.strip() or result.returncode}")
            # A query of a month or year named in it finds rows only then.
            dated = re.search(r"LIKE '(\d{4})-(?:(\d\d)-)?%'", sql)
            if not dated or (int(dated.group(1)) == today.year and
                             (dated.group(2) is None or int(dated.group(2)) == today.month)):
                check(rows, f"{label}: no rows")

            if "NOT IN (SELECT date FROM day)" in sql:
                month = [today.replace(day=d) for d in range(1, today.day + 1)]
                want = [d.isoformat() for d in month if d not in recorded]
                check(result.stdout.split() == want,
                      f"{label}: gave {result.stdout.split()}, not {want}")
            if "AS before" in sql:
                check(rows and all(len(row) == 3 and all(row) for row in rows),
                      f"{label}: an empty column in {rows}")
                check(all(row[2] == "0" for row in rows),
                      f"{label}: a period before the history's first day counted {rows}")
            if "'-30 days')" in sql and "GROUP BY program ORDER BY launches DESC;" in sql:
                want = sorted(((program_of(DOORS[door][0]),
                                sum(launches[door] for launches in LOGS.values()))
                               for door in range(len(DOORS))), key=lambda row: -row[1])
                got = [(row[0], int(row[1])) for row in rows]
                check(got == want, f"{label}: gave {got}, not {want}")
    check.finish()
    return 0


if __name__ == "__main__":
    sys.exit(main())
