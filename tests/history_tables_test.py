#!/usr/bin/env python3
"""kestramo-history --csv and --json on a history made here: Python's csv
and json modules read them back to exactly the rows of the database, for
the whole history and for the last 32 days, and every JSON document is
valid under docs/kestramo-history.schema.json.

    tests/history_tables_test.py KESTRAMO-HISTORY
"""

import csv
import datetime
import io
import json
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from history_fixture import BOARD_LOGS, BOARD_NAME, NEWEST, History  # noqa: E402
from json_schema import Schema  # noqa: E402
from sample_page import Checks  # noqa: E402

check = Checks("history_tables_test")
SCHEMA = Schema("kestramo-history.schema.json")


def table(program, history, *arguments):
    return subprocess.run([program, str(history.path), *arguments], check=True,
                          capture_output=True).stdout


def expected_rows(history, dates):
    rows = []
    for date in dates:
        doors, hours = history.days[date]
        for program in sorted(doors):
            name, launches = doors[program]
            rows.append([date, "door", program, name, "", str(launches), BOARD_NAME])
        rows.extend([date, "hour", "", "", str(hour), str(n), BOARD_NAME]
                    for hour, n in enumerate(hours))
    return rows


def main():
    program = sys.argv[1]
    history = History()
    try:
        # The whole history starts on its oldest day; the last 32 days on the
        # 32nd day back, which the fixture did not record.
        month = (NEWEST - datetime.timedelta(days=31)).isoformat()
        for label, arguments, dates, first in (
                ("whole", [], sorted(history.days), min(history.days)),
                ("32 days", ["--days", "32"], history.since(32), month)):
            text = table(program, history, "--csv", *arguments).decode("utf-8")
            check(all(line.endswith("\r") for line in text.split("\n")[:-1]) and
                  text.endswith("\r\n"), f"{label}: CSV lines do not all end in CR LF")
            rows = list(csv.reader(io.StringIO(text, newline="")))
            check(rows[0] == ["date", "kind", "program", "display_name", "hour", "launches",
                              "board"],
                  f"{label}: CSV head {rows[0]}")
            want = expected_rows(history, dates)
            check(rows[1:] == want, f"{label}: CSV rows differ from the database's "
                  f"({len(rows) - 1} rows, {len(want)} in the database)")

            document = json.loads(table(program, history, "--json", *arguments))
            errors = SCHEMA.errors(document)
            check(not errors, f"{label}: not valid under the schema: {errors[:5]}")
            check(document.get("board") == {"name": BOARD_NAME, "log_directory": BOARD_LOGS},
                  f"{label}: board {document.get('board')}")
            check((document.get("first"), document.get("last")) == (first, NEWEST.isoformat()),
                  f"{label}: period {document.get('first')} to {document.get('last')}")
            days = document.get("days", [])
            check([d["date"] for d in days] == dates, f"{label}: JSON days are not the recorded ones")
            for day in days:
                doors, hours = history.days[day["date"]]
                check(day["hours"] == hours, f"{day['date']}: hours differ")
                check({d["program"]: (d["display_name"], d["launches"]) for d in day["doors"]}
                      == doors, f"{day['date']}: doors differ")
    finally:
        history.close()
    check.finish()


if __name__ == "__main__":
    main()
