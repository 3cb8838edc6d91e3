#!/usr/bin/env python3
"""How the door ends without the caller's Q: its time left spent (DOOR.SYS
with a few seconds left), no key for the idle time (--idle 10), and the
connection dropped at seeded random moments, round after round, in each way
a connection drops: the caller's input ends, the reader of its output goes
away (the next write fails), the board sends SIGHUP, the socket DOOR32.SYS
handed over is closed by the client, and the distribution's telnet client
is killed while socat stands in for the board's listener. Every time the
door must end by itself, with status 0 where the test is its parent, and
leave no process behind. The waits are bounded but generous (the machine is
shared); how long the door took after each cause is printed, for the record.

    tests/door_endings_test.py KESTRAMO-HISTORY KESTRAMO-DOOR [ROUNDS [SEED]]

Exit status 0 passed, 1 failed, 77 when the door is not built or a part was
skipped for a missing tool (each named).
"""

import os
import random
import re
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from door_fixture import (Board, HandleListener, Pane, SocatListener,  # noqa: E402
                          processes_with, wait_until)
from sample_page import Checks  # noqa: E402

check = Checks("door_endings_test")
skipped = []
# A door must end within a second of the cause; on a loaded machine the
# wait for it may take longer, which is noted but not failed on up to this.
DEADLINE = 20
# Keys a caller may press on any screen without leaving the door.
KEYS = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "d", "t", "l", "n", "p", " ", "x",
        "\r", "\x1b", "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[5~", "\x1b[6~", "\x1b[H",
        "\x1b[F"]
TMUX_KEYS = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "d", "t", "l", "n", "p", "Space",
             "x", "Enter", "Up", "Down", "Left", "Right", "PageUp", "PageDown", "Home", "End"]


class Output:
    """Everything the door writes on a pipe, read as it comes, until stop()
    closes the reading end (the door's next write then fails)."""

    def __init__(self, fd):
        self.fd = fd
        self.data = bytearray()
        self.stopping = False
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while not self.stopping:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                chunk = os.read(self.fd, 65536)
                if not chunk:
                    return
                self.data += chunk

    def stop(self):
        self.stopping = True
        self.thread.join()
        os.close(self.fd)


def start_on_pipes(board, drop, *options):
    """The door with the caller on standard input and output (pipes)."""
    door = subprocess.Popen([board.door_program, "--history", str(board.store), *options,
                             str(drop)], cwd=board.directory, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    output = Output(os.dup(door.stdout.fileno()))
    door.stdout.close()
    return door, output


def ended(door, timeout):
    try:
        door.wait(timeout)
        return True
    except subprocess.TimeoutExpired:
        door.kill()
        door.wait()
        return False


def left_behind(board, marker):
    return processes_with(marker, board.door_program)


def timed_endings(board):
    """The time left and the idle time, each the door's own ending."""
    for label, fields, options, notice, farewell in (
            ("time left", {"seconds": 5}, (), "Your time is nearly up",
             "Your time is up: the door has closed."),
            ("idle time", {"seconds": 3600}, ("--idle", "10"), "You have been idle",
             "No key for a while: the door has closed.")):
        drop = board.drop_file("DOOR.SYS", port="COM1:", baud=115200, **fields)
        started = time.monotonic()
        door, output = start_on_pipes(board, drop, *options)
        drawn = wait_until(lambda: len(output.data) > 0, 30)
        check(drawn, f"{label}: the door drew nothing")
        first = len(output.data)
        finished = ended(door, 120)
        taken = time.monotonic() - started
        stderr = door.stderr.read()
        output.stop()
        check(finished, f"{label}: the door was still running after 120 seconds")
        check(door.returncode == 0, f"{label}: exit status {door.returncode} ({stderr!r})")
        check(stderr == b"", f"{label}: standard error {stderr!r}")
        # The warning and the farewell come after the first screen.
        later = re.sub(rb"\x1b\[[0-9;]*[A-Za-z]", b"", bytes(output.data[first:]))
        check(notice.encode() in later, f"{label}: no warning: {later[-300:]!r}")
        check(later.rfind(farewell.encode()) > later.find(notice.encode()) >= 0,
              f"{label}: no farewell after the warning: {later[-300:]!r}")
        check(not left_behind(board, str(drop)), f"{label}: a door process is left")
        print(f"door_endings_test: {label}: ended {taken:.1f} s after its start")


def press_randomly(rng, send, keys):
    for _ in range(rng.randint(0, 6)):
        send(rng.choice(keys))
        time.sleep(rng.uniform(0, 0.3))
    time.sleep(rng.uniform(0, 1.5))


def hang_up_on_pipes(board, rng, way):
    drop = board.drop_file("DOOR.SYS", port="COM1:", baud=115200)
    door, output = start_on_pipes(board, drop)
    if not wait_until(lambda: len(output.data) > 0, 30):
        check(False, f"{way}: the door drew nothing")
    press_randomly(rng, lambda key: door.stdin.write(key.encode()) or door.stdin.flush(), KEYS)
    if way == "input ends":
        started = time.monotonic()
        door.stdin.close()
    elif way == "reader gone":
        output.stop()
        output = None
        # The door finds out when it next writes. From any screen L and Q
        # draw another (the list, then the menu) and neither leaves.
        started = time.monotonic()
        door.stdin.write(b"lq")
        door.stdin.flush()
    else:
        started = time.monotonic()
        door.send_signal(signal.SIGHUP)
    finished = wait_until(lambda: door.poll() is not None, DEADLINE, step=0.001)
    taken = time.monotonic() - started
    if not finished:
        door.kill()
    door.wait()
    if output is not None:
        output.stop()
    if door.stdin and not door.stdin.closed:
        try:
            door.stdin.close()
        except BrokenPipeError:
            pass
    stderr = door.stderr.read()
    check(finished, f"{way}: the door was still running {DEADLINE} s after the cause")
    check(door.returncode == 0, f"{way}: exit status {door.returncode} ({stderr!r})")
    check(not left_behind(board, str(drop)), f"{way}: a door process is left")
    return taken


def hang_up_socket(board, rng, way):
    listener = HandleListener(board)
    client = socket.create_connection(("127.0.0.1", listener.port))
    received = bytearray()

    def read():
        while True:
            try:
                chunk = client.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            received.extend(chunk)

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    try:
        door = listener.wait_for_door()
        if not wait_until(lambda: len(received) > 0, 30):
            check(False, f"{way}: the door drew nothing")
        press_randomly(rng, lambda key: client.sendall(key.encode()), KEYS)
        started = time.monotonic()
        client.shutdown(socket.SHUT_RDWR)
        client.close()
        finished = wait_until(lambda: door.poll() is not None, DEADLINE, step=0.001)
        taken = time.monotonic() - started
        if not finished:
            door.kill()
        door.wait()
        stderr = door.stderr.read()
        check(finished, f"{way}: the door was still running {DEADLINE} s after the cause")
        check(door.returncode == 0, f"{way}: exit status {door.returncode} ({stderr!r})")
        check(door.stdout.read() == b"", f"{way}: the door wrote on its standard output")
        check(not left_behind(board, str(listener.drop)), f"{way}: a door process is left")
        return taken
    finally:
        listener.close()


def hang_up_telnet(board, rng, way):
    drop = board.drop_file("DOOR.SYS", port="COM1:", baud=115200)
    listener = SocatListener(board, drop)
    pane = Pane(80, 25)
    try:
        client = pane.start_exec(f"telnet 127.0.0.1 {listener.port}")
        if not wait_until(lambda: left_behind(board, str(drop)), 30):
            check(False, f"{way}: no door started for the connection")
            return None
        pane.wait_for(lambda rows: sum(1 for row in rows if row) > 8, 30)
        press_randomly(rng, lambda key: pane.keys(key), TMUX_KEYS)
        started = time.monotonic()
        os.kill(client, signal.SIGKILL)
        finished = wait_until(lambda: not left_behind(board, str(drop)), DEADLINE, step=0.001)
        taken = time.monotonic() - started
        check(finished, f"{way}: the door was still running {DEADLINE} s after the cause")
        for pid in left_behind(board, str(drop)):
            os.kill(pid, signal.SIGKILL)
        return taken
    finally:
        pane.close()
        listener.close()


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    history_program, door_program = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 32
    if not Path(door_program).exists():
        print(f"skipped: the door is not built ({door_program})")
        sys.exit(77)
    ways = {"input ends": hang_up_on_pipes, "reader gone": hang_up_on_pipes,
            "SIGHUP": hang_up_on_pipes, "socket closed": hang_up_socket,
            "telnet client killed": hang_up_telnet}
    missing = [tool for tool in ("socat", "telnet", "tmux") if shutil.which(tool) is None]
    if missing:
        skipped.append(f"the telnet client killed: {', '.join(missing)} not installed")
        del ways["telnet client killed"]
    board = Board(history_program, door_program)
    rng = random.Random(seed)
    figures = {way: [] for way in ways}
    try:
        timed_endings(board)
        names = list(ways)
        for round_number in range(rounds):
            way = names[round_number % len(names)]
            taken = ways[way](board, rng, way)
            if taken is not None:
                figures[way].append(taken)
    finally:
        board.close()
    everything = [taken for takes in figures.values() for taken in takes]
    print(f"door_endings_test: {rounds} hang-ups, seed {seed}")
    for way, takes in figures.items():
        if takes:
            print(f"door_endings_test: {way}: {len(takes)} rounds, median "
                  f"{statistics.median(takes) * 1000:.0f} ms, max {max(takes) * 1000:.0f} ms")
    if everything:
        slow = [taken for taken in everything if taken > 1]
        print(f"door_endings_test: all: median {statistics.median(everything) * 1000:.0f} ms, "
              f"max {max(everything) * 1000:.0f} ms, over a second: {len(slow)}")
    if check.failures:
        check.finish()
    for reason in skipped:
        print(f"skipped: {reason}")
    if skipped:
        sys.exit(77)
    check.finish()


if __name__ == "__main__":
    main()
