#!/usr/bin/env python3
"""Write a board and years of its old day logs, for imports in benchmarks and tests.

The directory gets the KESTRAMO.DAT of tools/make-board.py (the same doors,
titles and colours) and ARCHIVE/, one day log for each of --days days ending
on --last, named SYSOP-YYYYMMDD.LOG and shaped as make-board.py shapes its
logs (every door line carries its day's date). --zip also writes
ARCHIVE.ZIP, the same logs deflated in the order of their names.

--odd adds what a real backup holds besides: for one day in 40 a shorter
copy of its log (its first half, as a board's log read before the day
ended) named SYSOP-YYYYMMDD-EARLY.LOG, for one day in 60 an identical copy
named COPY-YYYYMMDD.LOG, and three logs without a dated line
(UNDATED-1.LOG ...). In ARCHIVE.ZIP one member (the log of the --corrupt
day, counted from the first) has a byte of its data changed, so that its
checksum does not match. ARCHIVE/odd.json lists them all.

Everything depends only on the arguments: the same arguments give the same
bytes on any machine and any Python 3 (the ZIP's bytes also depend on zlib).

Usage: python3 tools/make-archive.py --out DIR [--days 3650] [--megabytes 200]
           [--doors 99] [--last 2000-02-18] [--seed 1] [--zip] [--odd]
           [--corrupt 7]
"""

import argparse
import datetime
import importlib.machinery
import json
import os
import sys
import types
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def board_module():
    # make-board.py's hyphen keeps it out of reach of a plain import.
    loader = importlib.machinery.SourceFileLoader("make_board", os.path.join(HERE, "make-board.py"))
    module = types.ModuleType(loader.name)
    module.__file__ = loader.path
    loader.exec_module(module)
    return module


def undated_log(number):
    lines = ["Logon node 1: Caller %d at 10:0%d am" % (number, number)]
    for k in range(5 + number):
        lines.append("   Opened door DICE.EXE at %d:15" % (8 + k % 12))
    lines.append("Logoff node 1")
    return "\r\n".join(lines) + "\r\n"


def corrupt_member(path, member):
    """Changes one byte in the middle of member's compressed data."""
    with zipfile.ZipFile(path) as archive:
        info = archive.getinfo(member)
    with open(path, "r+b") as f:
        f.seek(info.header_offset + 26)
        name_length = int.from_bytes(f.read(2), "little")
        extra_length = int.from_bytes(f.read(2), "little")
        at = info.header_offset + 30 + name_length + extra_length + info.compress_size // 2
        f.seek(at)
        byte = f.read(1)[0]
        f.seek(at)
        f.write(bytes([byte ^ 0x55]))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", required=True, help="board directory to write")
    ap.add_argument("--days", type=int, default=3650, help="day logs (default 3650)")
    ap.add_argument("--megabytes", type=float, default=200.0,
                    help="size of all day logs together, in millions of bytes (default 200)")
    ap.add_argument("--doors", type=int, default=99, help="doors listed, 0 to 99 (default 99)")
    ap.add_argument("--last", default="2000-02-18", help="the newest day (default 2000-02-18)")
    ap.add_argument("--seed", type=int, default=1, help="seed (default 1)")
    ap.add_argument("--zip", action="store_true", help="also write ARCHIVE.ZIP")
    ap.add_argument("--odd", action="store_true",
                    help="add early and identical copies, undated logs and a corrupt member")
    ap.add_argument("--corrupt", type=int, default=7,
                    help="with --odd and --zip, the day whose member is corrupt (default 7)")
    args = ap.parse_args()
    if not 0 <= args.doors <= 99:
        sys.exit("make-archive: --doors must lie between 0 and 99")
    if args.days < 1:
        sys.exit("make-archive: --days must be at least 1")

    board = board_module()
    doors = board.door_table(args.doors)
    archive = os.path.join(args.out, "ARCHIVE")
    os.makedirs(archive, exist_ok=True)
    board.write_config(args.out, doors)

    rng = board.SplitMix(args.seed)
    weights = [850 + rng.below(300) for _ in range(args.days)]
    total = int(args.megabytes * 1_000_000)
    last = datetime.date.fromisoformat(args.last)
    odd = {"early": [], "copies": [], "undated": [], "corrupt": None}
    names = []
    written = 0
    for day in range(args.days):
        date = last - datetime.timedelta(days=args.days - 1 - day)
        name = "SYSOP-%s.LOG" % date.strftime("%Y%m%d")
        path = os.path.join(archive, name)
        size = total * weights[day] // sum(weights)
        day_rng = board.SplitMix(args.seed * 1_000_003 + day)
        written += board.Day(day_rng, doors, date).write(path, size)
        names.append(name)
        if not args.odd:
            continue
        if day % 40 == 3:
            with open(path, "rb") as f:
                data = f.read()
            cut = data.rfind(b"\r\n", 0, len(data) // 2) + 2
            early = "SYSOP-%s-EARLY.LOG" % date.strftime("%Y%m%d")
            with open(os.path.join(archive, early), "wb") as f:
                f.write(data[:cut])
            names.append(early)
            odd["early"].append(early)
        if day % 60 == 5:
            copy = "COPY-%s.LOG" % date.strftime("%Y%m%d")
            with open(path, "rb") as f, open(os.path.join(archive, copy), "wb") as g:
                g.write(f.read())
            names.append(copy)
            odd["copies"].append(copy)
    if args.odd:
        for number in range(1, 4):
            name = "UNDATED-%d.LOG" % number
            with open(os.path.join(archive, name), "w", newline="") as f:
                f.write(undated_log(number))
            names.append(name)
            odd["undated"].append(name)
    if args.zip:
        zip_path = os.path.join(args.out, "ARCHIVE.ZIP")
        with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as z:
            for name in sorted(names):
                info = zipfile.ZipInfo(name, date_time=(1999, 12, 31, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = 0o644 << 16
                with open(os.path.join(archive, name), "rb") as f:
                    z.writestr(info, f.read())
        if args.odd:
            corrupt = sorted(n for n in names if n.startswith("SYSOP-"))[args.corrupt]
            corrupt_member(zip_path, corrupt)
            odd["corrupt"] = corrupt
    if args.odd:
        with open(os.path.join(archive, "odd.json"), "w") as f:
            json.dump(odd, f, indent=1)
    print("%s: %d day logs, %d bytes, %d doors" % (args.out, args.days, written, len(doors)))


if __name__ == "__main__":
    main()
