#!/usr/bin/env python3
"""Renders a local web page to a PNG in headless Chromium, as a visitor's
browser would draw it. Used by tools/screenshot.py for the README's picture
of the board's page and by the browser test.

The browser is KESTRAMO_CHROMIUM when set, else the first of chromium,
chromium-browser, google-chrome and google-chrome-stable on PATH. Every run
gets a fresh, empty profile and the browser's own network traffic (updates,
sync, first-run pages) is turned off; the sandbox is turned off only when
running as root, where Chromium will not start with it.

    tools/browser_shot.py PAGE.html OUT.png [--width W] [--height H]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

CANDIDATES = ["chromium", "chromium-browser", "google-chrome", "google-chrome-stable"]


def find_chromium():
    """The browser's path, or None."""
    setting = os.environ.get("KESTRAMO_CHROMIUM")
    if setting:
        found = shutil.which(setting)
        return found if found else None
    for name in CANDIDATES:
        found = shutil.which(name)
        if found:
            return found
    return None


def _run(chromium, page, width, height, action, timeout):
    """Chromium on page with a fresh profile; action is the headless mode's
    own option (--screenshot=..., --dump-dom). Returns its standard output."""
    profile = tempfile.mkdtemp(prefix="kestramo-browser-")
    try:
        command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--hide-scrollbars", "--force-device-scale-factor=1",
                   f"--user-data-dir={profile}", f"--window-size={width},{height}", action]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            command.append("--no-sandbox")
        command.append(Path(page).resolve().as_uri())
        result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=timeout)
        if result.returncode != 0:
            raise RuntimeError(f"{chromium} failed ({result.returncode}): {result.stderr.strip()}")
        return result.stdout
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def screenshot(chromium, page, output, width, height, timeout=120):
    """Draws page (a file) into output (PNG), width x height CSS pixels."""
    _run(chromium, page, width, height, f"--screenshot={Path(output).resolve()}", timeout)
    if not Path(output).is_file():
        raise RuntimeError(f"{chromium} wrote no {output}")


def dump_dom(chromium, page, width, height, timeout=120):
    """The document as the browser holds it once the page is laid out in a
    window of width x height CSS pixels (a script of the page may have
    changed it)."""
    return _run(chromium, page, width, height, "--dump-dom", timeout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page", type=Path)
    parser.add_argument("output", type=Path)
    parser.add_argument("--width", type=int, default=1000)
    parser.add_argument("--height", type=int, default=800)
    arguments = parser.parse_args()
    chromium = find_chromium()
    if chromium is None:
        sys.exit("browser_shot: no Chromium found: apt-get install chromium, "
                 "or set KESTRAMO_CHROMIUM")
    screenshot(chromium, arguments.page, arguments.output, arguments.width, arguments.height)


if __name__ == "__main__":
    main()
