#!/usr/bin/env python3
"""kestramo --json FILE run for real: every document written is valid under
docs/kestramo-run.schema.json and says what the bulletins beside it say; a
run that fails writes none, and a file that cannot be written leaves the
bulletins with exit status 1 and one line on standard error.

    tests/json_counts_test.py KESTRAMO
"""

import json
import re
import shutil
import subprocess
import sys
import tempfile
from datetime import date, timedelta
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from json_schema import Schema  # noqa: E402
from sample_page import SOURCE, Checks  # noqa: E402

check = Checks("json_counts_test")
SCHEMA = Schema("kestramo-run.schema.json")
# The count between a line's brackets in both bulletins: (|15 12|8) or None.
COUNT = re.compile(rb"\|8\(\|15(None|\d+)\|8\)")


def run(board, *arguments):
    return subprocess.run([KESTRAMO, *arguments], cwd=board, capture_output=True)


def bulletin_counts(path):
    return [0 if n == b"None" else int(n) for n in COUNT.findall(path.read_bytes())]


def valid(document, label):
    errors = SCHEMA.errors(document)
    check(not errors, f"{label}: not valid under the schema: {errors}")


def agrees_with_bulletins(document, board, label):
    """The run's counts against the bulletins' own text, and each log's
    counts against the run's."""
    doors = board / "BULLETIN" / "DOORS.ANS"
    times = board / "BULLETIN" / "TIMES.ANS"
    check(bulletin_counts(doors) == [d["launches"] for d in document["doors"]],
          f"{label}: door launches differ from the door bulletin")
    check(bulletin_counts(times) == document["hours"],
          f"{label}: hours differ from the time bulletin")
    text = doors.read_bytes()
    for line in [*document["title_lines"], document["period"]]:
        check(line.encode("cp437") in text, f"{label}: {line!r} is not in the bulletins")
    popular = document["most_popular_door"]
    name = popular["display_name"] if popular else ""
    check(b"|13" + name.encode("cp437") + b"\r\n" in text,
          f"{label}: the door bulletin names another door than {name!r}")
    hours = document["hours"]
    if document["busiest_hour"]:
        hour = document["busiest_hour"]["hour"]
        check(hours[hour] == max(hours) and hours.index(max(hours)) == hour,
              f"{label}: busiest hour {hour} of {hours}")
    run_date = date.fromisoformat(document["date"])
    check(document["period"].endswith(run_date.strftime("%m-%d-%Y")),
          f"{label}: the period line states another date than {run_date}")
    logs = document["day_logs"]
    check([d["index"] for d in logs] == list(range(len(logs))), f"{label}: log indexes")
    for log in logs:
        # The date its name implies is given only where the lines say another.
        name_date = (run_date - timedelta(days=log["index"])).isoformat()
        check(log.get("name_date", log["date"]) == name_date and log.get("name_date") != log["date"],
              f"{label}: {log['name']} stands for {log['date']}, its name for {name_date}")
        check(log["found"] or (log["lines_read"] == 0 and not any(log["hours"])),
              f"{label}: {log['name']} not found but counted")
        check([d["program"] for d in log["doors"]] == [d["program"] for d in document["doors"]],
              f"{label}: {log['name']} lists other doors")
    check([sum(column) for column in zip(*(log["hours"] for log in logs))] == hours,
          f"{label}: the logs' hours do not add up to the run's")
    for k, door in enumerate(document["doors"]):
        check(sum(log["doors"][k]["launches"] for log in logs) == door["launches"],
              f"{label}: the logs' launches of {door['program']} do not add up")
    check(sum(log["lines_read"] for log in logs) == document["lines_read"],
          f"{label}: the logs' lines do not add up")


def sample_board(scratch, name):
    board = scratch / name
    shutil.copytree(SOURCE / "examples" / "board", board)
    return board


def main():
    scratch = Path(tempfile.mkdtemp(prefix="kestramo-json-"))
    try:
        # The sample board (SYSOP4.LOG is missing), the file named relatively
        # and through a directory of its own.
        board = sample_board(scratch, "sample")
        (scratch / "out").mkdir()
        result = run(board, "6", "--json", "../out/../out/counts.json")
        check(result.returncode == 0 and result.stderr == b"", f"sample: {result}")
        document = json.loads((scratch / "out" / "counts.json").read_text(encoding="utf-8"))
        valid(document, "sample")
        agrees_with_bulletins(document, board, "sample")
        check([log["found"] for log in document["day_logs"]] == [True] * 4 + [False, True, True],
              "sample: the logs found")
        # Its lines carry March 1996; the missing SYSOP4.LOG has none, so its
        # name dates it.
        march = [(date(1996, 3, 14) - timedelta(days=k)).isoformat() for k in range(7)]
        check([log["date"] for log in document["day_logs"] if log["found"]] ==
              march[:4] + march[5:], "sample: the logs are dated by their lines")

        # A fractional day count, and names in code page 437 with the bytes a
        # JSON string must escape or turn into UTF-8.
        board = sample_board(scratch, "names")
        names = [b"Caf\x82 \xb0\xb1\xb2 \xe1\xe6\xfb", b"Back\\slash \x1b[1m\x7f\xff"]
        dat = (board / "KESTRAMO.DAT").read_bytes().split(b"\r\n")
        dat[0] = b"Night \x01wl \x84oard"
        dat += [b"STARMRCH," + names[0], b"DICE.EXE," + names[1]]
        (board / "KESTRAMO.DAT").write_bytes(b"\r\n".join(d for d in dat if d) + b"\r\n")
        result = run(board, "2.5", "--json", str(board / "names.json"))
        check(result.returncode == 0, f"names: {result}")
        document = json.loads((board / "names.json").read_bytes().decode("utf-8"))
        valid(document, "names")
        agrees_with_bulletins(document, board, "names")
        check(document["day_count"] == 3.5 and len(document["day_logs"]) == 4, "names: 3.5 days")
        check(document["title_lines"][0] == dat[0].decode("cp437"), "names: the title line")
        check([d["display_name"] for d in document["doors"][-2:]] ==
              [n.decode("cp437") for n in names], "names: the display names")

        # A file that cannot be written: status 1, one line, both bulletins.
        board = sample_board(scratch, "refused")
        result = run(board, "--json", "missing/counts.json", "6")
        check(result.returncode == 1, f"refused: status {result.returncode}")
        check(result.stderr == b"kestramo: writing the JSON counts: missing/counts.json ("
              + str(board / "missing").encode() + b"): No such file or directory\n",
              f"refused: standard error {result.stderr!r}")
        for bulletin in ("TIMES.ANS", "DOORS.ANS"):
            check((board / "BULLETIN" / bulletin).exists(), f"refused: no {bulletin}")

        # A run that ends in a Critical Error writes no document.
        board = sample_board(scratch, "failed")
        shutil.rmtree(board / "LOGS")
        (board / "LOGS").mkdir()
        result = run(board, "--json", "counts.json")
        check(result.returncode == 1 and b"No Data Found" in result.stderr, f"failed: {result}")
        check(not (board / "counts.json").exists(), "failed: a document was written")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    check.finish()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    KESTRAMO = str(Path(sys.argv[1]).resolve())
    main()
