"""The sample board's bulletins and their web page, made by the built
programs in a scratch directory; shared by the web-page tests."""

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent


class SamplePage:
    """kestramo 6 on a copy of examples/board, then kestramo-view --html of
    both bulletins. extra_doors are door lines added to KESTRAMO.DAT."""

    def __init__(self, kestramo, viewer, extra_doors=()):
        kestramo = str(Path(kestramo).resolve())
        self.viewer = viewer = str(Path(viewer).resolve())
        self.scratch = Path(tempfile.mkdtemp(prefix="kestramo-page-"))
        board = self.scratch / "board"
        shutil.copytree(SOURCE / "examples" / "board", board)
        if extra_doors:
            with open(board / "KESTRAMO.DAT", "ab") as configuration:
                for door in extra_doors:
                    configuration.write(door.encode("cp437") + b"\r\n")
        subprocess.run([kestramo, "6"], cwd=board, check=True, stdout=subprocess.DEVNULL)
        self.bulletins = [board / "BULLETIN" / "TIMES.ANS", board / "BULLETIN" / "DOORS.ANS"]
        self.page = self.scratch / "doors.html"
        with open(self.page, "wb") as page:
            subprocess.run([viewer, "--html", *map(str, self.bulletins)], check=True, stdout=page)

    def view(self, *arguments):
        """The viewer's standard output (UTF-8 locale) for the arguments."""
        environment = dict(os.environ, LC_ALL="C.UTF-8")
        environment.pop("NO_COLOR", None)
        return subprocess.run([self.viewer, *arguments], check=True, capture_output=True,
                              env=environment).stdout.decode("utf-8")

    def close(self):
        shutil.rmtree(self.scratch, ignore_errors=True)


class Checks:
    """Failed checks of one test script, told together at its end."""

    def __init__(self, name):
        self.name = name
        self.failures = []

    def __call__(self, condition, message):
        if not condition:
            self.failures.append(message)

    def finish(self):
        for failure in self.failures:
            print(f"{self.name}: {failure}")
        if self.failures:
            sys.exit(1)
        print(f"{self.name}: passed")
