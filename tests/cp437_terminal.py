#!/usr/bin/env python3
"""A caller's code page 437 terminal inside a UTF-8 one: runs a command (a
telnet client) on a terminal of its own and shows what it writes with each
byte as the glyph of code page 437 that a board's caller sees, as UTF-8,
passing the keys typed straight through. The door sends a remote caller the
board's own bytes (box lines, bars); a UTF-8 terminal would drop them.

    tests/cp437_terminal.py COMMAND [ARGUMENT]...
"""

import codecs
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import tty


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    size = os.get_terminal_size(sys.stdin.fileno())
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(sys.argv[1], sys.argv[1:])
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", size.lines, size.columns, 0, 0))
    saved = termios.tcgetattr(sys.stdin.fileno())
    tty.setraw(sys.stdin.fileno())
    decoder = codecs.getincrementaldecoder("cp437")()
    try:
        while True:
            ready, _, _ = select.select([master, sys.stdin.fileno()], [], [])
            if master in ready:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    data = b""
                if not data:
                    break
                os.write(sys.stdout.fileno(), decoder.decode(data).encode("utf-8"))
            if sys.stdin.fileno() in ready:
                keys = os.read(sys.stdin.fileno(), 4096)
                if not keys:
                    break
                os.write(master, keys)
    finally:
        termios.tcsetattr(sys.stdin.fileno(), termios.TCSADRAIN, saved)
        _, status = os.waitpid(pid, 0)
    sys.exit(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
