#!/usr/bin/env python3
"""The door behind a real network connection, with the distribution's
telnet client in a tmux pane as the caller: first with socat standing in
for a Linux board's listener (the door gets the connection on standard
input and output, DORINFO1.DEF naming a serial line), then handed the
accepted socket itself in DOOR32.SYS (comm type 2, the descriptor
inherited), ANSI and ASCII. Each is driven key by key through the menu and
the bulletins, against kestramo-history's, then Q: the door ends with
status 0, the client sees the connection closed and no door process is
left. Last, a scripted client on the handed socket checks the telnet
protocol's bytes: the door's opening offers, CR only as CR LF or CR NUL,
and that negotiation, a doubled 255 and CR NUL from the client are taken
without harm.

    tests/door_network_test.py KESTRAMO-HISTORY KESTRAMO-DOOR
"""

import re
import shlex
import shutil
import socket
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from door_fixture import (BULLETIN_KEYS, FAREWELL, MENU_KEYS, Board, HandleListener,  # noqa: E402
                          Pane, Reports, SocatListener, Tour, processes_with, wait_until)
from sample_page import Checks  # noqa: E402

check = Checks("door_network_test")
IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
ECHO, SGA, NAWS, TTYPE = 1, 3, 31, 24


def door_left(board, marker):
    return processes_with(marker, board.door_program)


def telnet_client(port):
    """The telnet client, in a code page 437 terminal as a caller's is."""
    relay = Path(__file__).resolve().parent / "cp437_terminal.py"
    return f"{shlex.quote(sys.executable)} {shlex.quote(str(relay))} telnet 127.0.0.1 {port}"


def text_of(data):
    """The door's data without its colour and cursor sequences."""
    return re.sub(rb"\x1b\[[0-9;]*[A-Za-z]", b"", data)


def through_socat(board, reports):
    label = "socat, DORINFO1.DEF"
    drop = board.drop_file("DORINFO1.DEF", port="COM1", baud=115200, graphics=1)
    listener = SocatListener(board, drop)
    pane = Pane(80, 24)
    try:
        pane.start(telnet_client(listener.port))
        tour = Tour(pane, board, reports, check, label, False, 24)
        if tour.walk(full=False):
            pane.keys("q")
            check(pane.wait_for_end(30), f"{label}: the client did not end after Q")
            screen = pane.screen()
            check(any(FAREWELL in row for row in screen), f"{label}: no farewell: {screen[-4:]}")
            check(any("Connection closed by foreign host" in row for row in screen),
                  f"{label}: the client did not see the connection closed: {screen[-4:]}")
    finally:
        pane.close()
        # With the client gone the door ends, whatever happened before.
        check(wait_until(lambda: not door_left(board, str(drop)), 20),
              f"{label}: a door process is left")
        listener.close()


def on_handed_socket(board, reports, emulation):
    label = f"DOOR32.SYS socket, {'ANSI' if emulation else 'ASCII'}"
    listener = HandleListener(board, emulation=emulation)
    pane = Pane(80, 24)
    try:
        pane.start(telnet_client(listener.port))
        door = listener.wait_for_door()
        tour = Tour(pane, board, reports, check, label, emulation == 0, 24)
        if tour.walk(full=False):
            pane.keys("q")
            check(pane.wait_for_end(30), f"{label}: the client did not end after Q")
            try:
                door.wait(20)
            except Exception:
                check(False, f"{label}: the door was still running after Q")
            out, err = door.stdout.read(), door.stderr.read()
            check(door.returncode == 0, f"{label}: exit status {door.returncode} ({err!r})")
            check(out == b"" and err == b"", f"{label}: the door wrote {out[:80]!r} on its "
                  f"standard output, {err[:200]!r} on its standard error")
            screen = pane.screen()
            check(any(FAREWELL in row for row in screen), f"{label}: no farewell: {screen[-4:]}")
    finally:
        pane.close()
        check(listener.drop is None or
              wait_until(lambda: not door_left(board, str(listener.drop)), 20),
              f"{label}: a door process is left")
        listener.close()


def telnet_data(raw):
    """The door's data on the wire with its commands taken out, and the
    commands, as (verb, option) pairs."""
    data, commands = bytearray(), []
    i = 0
    while i < len(raw):
        if raw[i] != IAC:
            data.append(raw[i])
            i += 1
        elif i + 1 < len(raw) and raw[i + 1] == IAC:
            data.append(IAC)
            i += 2
        elif i + 2 < len(raw) and raw[i + 1] in (DO, DONT, WILL, WONT):
            commands.append((raw[i + 1], raw[i + 2]))
            i += 3
        elif i + 1 < len(raw) and raw[i + 1] == SB:
            end = raw.find(bytes([IAC, SE]), i)
            i = len(raw) if end < 0 else end + 2
        else:
            i += 2
    return bytes(data), commands


def scripted_client(board):
    label = "scripted telnet client"
    listener = HandleListener(board)
    client = socket.create_connection(("127.0.0.1", listener.port))
    client.settimeout(30)
    raw = bytearray()

    def read_until(condition, timeout=30):
        deadline = time.monotonic() + timeout
        while not condition(bytes(raw)) and time.monotonic() < deadline:
            try:
                chunk = client.recv(65536)
            except socket.timeout:
                break
            if not chunk:
                return False
            raw.extend(chunk)
        return condition(bytes(raw))

    try:
        door = listener.wait_for_door()
        check(read_until(lambda r: MENU_KEYS.encode() in text_of(telnet_data(r)[0])),
              f"{label}: no menu came")
        _, commands = telnet_data(bytes(raw))
        check((WILL, ECHO) in commands and (WILL, SGA) in commands,
              f"{label}: the door's opening offers {commands}, not WILL ECHO and WILL SGA")
        # What a client answers and asks, a literal 255 (doubled), a key
        # split inside its sequence, CR NUL: none of it may be a key but the
        # ones meant, nor harm the door.
        client.sendall(bytes([IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, NAWS, IAC, SB, NAWS, 0, 80,
                              0, 24, IAC, SE, IAC, WILL, TTYPE, IAC, IAC, 13, 0]))
        client.sendall(b"d")
        check(read_until(lambda r: BULLETIN_KEYS.encode() in text_of(telnet_data(r)[0])),
              f"{label}: D gave no bulletin after the negotiation")
        client.sendall(b"\x1b[")
        time.sleep(0.05)
        client.sendall(b"6~q")
        client.sendall(b"q")
        check(read_until(lambda r: FAREWELL.encode() in text_of(telnet_data(r)[0])),
              f"{label}: no farewell after Q")
        read_until(lambda r: False, 20)  # to the end of the connection
        try:
            door.wait(20)
        except Exception:
            check(False, f"{label}: the door was still running after Q")
        check(door.returncode == 0, f"{label}: exit status {door.returncode}")
        data, _ = telnet_data(bytes(raw))
        lone = [i for i, byte in enumerate(data) if byte == 13 and data[i + 1:i + 2] not in
                (b"\n", b"\0")]
        check(not lone, f"{label}: {len(lone)} CRs the door sent neither as CR LF nor CR NUL")
    finally:
        client.close()
        listener.close()


def main():
    history_program, door_program = sys.argv[1], sys.argv[2]
    if not Path(door_program).exists():
        print(f"skipped: the door is not built ({door_program})")
        sys.exit(77)
    missing = [tool for tool in ("tmux", "socat", "telnet") if shutil.which(tool) is None]
    board = Board(history_program, door_program)
    reports = Reports(board)
    try:
        scripted_client(board)
        if "tmux" not in missing and "telnet" not in missing:
            if "socat" not in missing:
                through_socat(board, reports)
            on_handed_socket(board, reports, 1)
            on_handed_socket(board, reports, 0)
    finally:
        board.close()
    if missing and not check.failures:
        print(f"skipped: {', '.join(missing)} not installed: the runs with the telnet client"
              f"{' and socat' if 'socat' in missing else ''} were left out")
        sys.exit(77)
    check.finish()


if __name__ == "__main__":
    main()
