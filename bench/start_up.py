#!/usr/bin/env python3
"""How light the program is to start, beside peers measured in the same run.

`tarvik --version` against `less --version` (the median of many runs), and
the time from starting the program on an 80x25 pseudo-terminal to the first
text it draws against `vim -u NONE` on the same song file. The opening
windows then grow onto the screen for a few frames, a pause the screen is
asked to make: the time to the whole main screen is printed beside, without
a ratio. Prints each ratio and fails when the first is over 3 or the second
over 2. Also prints the shared libraries the program loads at start-up
(ldd).

Usage: bench/start_up.py BINARY [SONGFILE]     (default songs/DEMO.SNG)
"""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

RUNS = 40


def median_ms(command):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1000


ESCAPES = re.compile(rb"\x1b(\[[0-9;?<=>]*[ -/]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\)|[()][0-9A-Za-z]|[=>78DEHMNOPZc])")


def first_screen_ms(command, marker, env, cwd):
    """Time from fork to the marker's appearing in the output, escapes taken
    out; a marker of None is any text at all."""
    start = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        # The size before the program asks for it.
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(cwd)
        os.execvpe(command[0], command, env)
    seen = b""
    elapsed = None
    deadline = start + 10
    try:
        while time.perf_counter() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.5)
            if not ready:
                continue
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
            text = ESCAPES.sub(b"", seen)
            if (marker is None and text.strip()) or (marker is not None and marker in text):
                elapsed = (time.perf_counter() - start) * 1000
                break
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)
    if elapsed is None:
        sys.exit(f"start_up: {command[0]} showed no {marker!r}")
    return elapsed


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    here = os.path.dirname(os.path.abspath(__file__))
    songs = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "songs", "DEMO.SNG"))

    libraries = subprocess.run(["ldd", binary], capture_output=True, text=True, check=False).stdout.split("\n")
    names = [line.split()[0] for line in libraries if line.strip() and "vdso" not in line]
    print(f"start_up: {len(names)} shared libraries at start-up: {' '.join(os.path.basename(n) for n in names)}")

    ours = median_ms([binary, "--version"])
    peer = median_ms(["less", "--version"])
    version_ratio = ours / peer
    print(f"start_up: --version {ours:.2f} ms, less --version {peer:.2f} ms: ratio {version_ratio:.2f} (at most 3)")

    screen_ratio = None
    vim = shutil.which("vim")
    if vim:
        with tempfile.TemporaryDirectory(prefix="tarvik-start-up.") as work:
            shutil.copy(songs, os.path.join(work, "DEMO.SNG"))
            env = {"TERM": "xterm-256color", "LC_ALL": "C.UTF-8", "HOME": work, "PATH": os.environ.get("PATH", ""),
                   "TARVIK_AUDIO": "silent"}
            ours = statistics.median([first_screen_ms([binary, "DEMO.SNG"], None, env, work) for _ in range(RUNS)])
            whole = statistics.median(
                [first_screen_ms([binary, "DEMO.SNG"], b"F10=Menu Bar", env, work) for _ in range(10)])
            peer = statistics.median([first_screen_ms([vim, "-u", "NONE", "-i", "NONE", "DEMO.SNG"], None, env, work)
                                      for _ in range(RUNS)])
            screen_ratio = ours / peer
            print(f"start_up: first screen {ours:.1f} ms, vim -u NONE {peer:.1f} ms: ratio {screen_ratio:.2f} "
                  f"(at most 2); the whole main screen, its windows grown, at {whole:.1f} ms")
    else:
        print("start_up: vim is not installed; the first screen is not measured")

    if version_ratio > 3 or (screen_ratio is not None and screen_ratio > 2):
        sys.exit(1)


if __name__ == "__main__":
    main()
