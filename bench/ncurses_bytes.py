#!/usr/bin/env python3
"""Bytes written to the terminal for three changes of a round at the menu, talvexor beside ncurses.

The changes: the first menu (a cleared screen painted), the key panel added to it, and the menu
drawn again after a result hold (a clear and the 13 menu rows over a screen that still shows the
menu, the panel and a result: only rows 15 to 23 change, to blank).

talvexor's figures come from `render_bench --benchmark_filter=BM_MenuChanges` (its renderer on the
screen models that the converter's own routines build), the minimum from the same run: the UTF-8
bytes of the changed cells plus one absolute cursor move per run of changed cells on a row
("bridged": where rewriting the unchanged cells between two runs is shorter than the move).

ncurses' figures come from bench/ncurses_reference drawing the same screens on a fresh 80x25
pseudo-terminal with TERM=xterm-256color: its output is read until it has been quiet for 150 ms,
then one key is sent for the next change. The first change of ncurses counts everything up to
the first quiet point; the table compares it without the terminal set-up strings that have no
counterpart in talvexor's frames (alternate screen, scrolling region, insert mode, automatic
margins, keypad transmit mode; talvexor writes its own keypad mode outside its frames), and the
line below the table gives the whole figure.

Usage: ncurses_bytes.py BUILD_DIR [--dump]   (--dump prints the bytes of every change)
"""

import curses
import fcntl
import json
import os
import pty
import select
import struct
import subprocess
import sys
import termios
import time

WIDTH = 80
HEIGHT = 25
QUIET = 0.15
CHANGES = ["first menu", "key panel", "menu after a hold"]


def read_until_quiet(fd, first_wait=5.0):
    """Everything the program writes until it has been quiet for QUIET seconds."""
    data = b""
    deadline = time.monotonic() + first_wait
    while True:
        timeout = QUIET if data else max(0.0, deadline - time.monotonic())
        ready, _, _ = select.select([fd], [], [], timeout)
        if not ready:
            return data
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # the program has ended and the pty is closed
            return data
        if not chunk:
            return data
        data += chunk


def ncurses_changes(program):
    """The bytes of each change written by the reference program on a fresh pseudo-terminal."""
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", HEIGHT, WIDTH, 0, 0))
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("LINES", None)
        env.pop("COLUMNS", None)
        os.execve(program, [program], env)
    changes = []
    try:
        for index in range(len(CHANGES) + 1):
            if index > 0:
                os.write(fd, b"x")
            changes.append(read_until_quiet(fd))
        os.write(fd, b"x")  # the end
        read_until_quiet(fd, first_wait=2.0)
    finally:
        try:
            os.kill(pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
        os.close(fd)
    # Change 3 is the result being shown, which the table does not compare.
    return [changes[0], changes[1], changes[3]], changes[2]


def setup_strings():
    """The terminal set-up that ncurses writes before its first screen and that has no
    counterpart in talvexor's frames: the alternate screen (smcup), the scrolling region (csr),
    insert mode off (rmir), automatic margins on (smam) and keypad transmit mode (smkx).
    talvexor writes its own keypad mode outside its frames; the hidden cursor (civis), the
    rendition (sgr0) and the clear stay in both figures."""
    curses.setupterm("xterm-256color", -1)
    strings = []
    for name in ("smcup", "csr", "rmir", "smam", "smkx"):
        s = curses.tigetstr(name)
        if s and name == "csr":
            s = curses.tparm(s, 0, HEIGHT - 1)
        if s:
            strings.append(s)
    return strings, curses.tigetstr("clear")


def without_setup(first, setup, clear):
    """The first change less the set-up strings written before its clear."""
    at = first.find(clear)
    head, tail = (first, b"") if at < 0 else (first[:at], first[at:])
    removed = []
    for s in setup:
        if s in head:
            head = head.replace(s, b"", 1)
            removed.append(s)
    return head + tail, removed


def talvexor_counters(bench):
    out = subprocess.run(
        [bench, "--benchmark_filter=^BM_MenuChanges$", "--benchmark_format=json",
         "--benchmark_min_time=0.05"],
        check=True, capture_output=True, text=True).stdout
    for run in json.loads(out)["benchmarks"]:
        if run["name"].startswith("BM_MenuChanges"):
            return run
    raise SystemExit("render_bench printed no BM_MenuChanges")


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    build = sys.argv[1]
    dump = "--dump" in sys.argv[2:]
    program = os.path.join(build, "ncurses_reference")
    bench = os.path.join(build, "render_bench")
    if not os.path.exists(program):
        print("ncurses_reference was not built (no ncurses): the comparison is skipped")
        return
    counters = talvexor_counters(bench)
    ours = [int(counters[k]) for k in ("bytes_first", "bytes_panel", "bytes_redraw")]
    minimum = [int(counters[k]) for k in ("minimum_first", "minimum_panel", "minimum_redraw")]
    bridged = [int(counters[k]) for k in ("bridged_first", "bridged_panel", "bridged_redraw")]

    theirs_raw, _ = ncurses_changes(program)
    setup, clear = setup_strings()
    first_drawing, removed = without_setup(theirs_raw[0], setup, clear)
    theirs = [len(first_drawing), len(theirs_raw[1]), len(theirs_raw[2])]

    goals = ["<= 1.05 x ncurses", "<= 1.05 x ncurses", "<= 20 bytes"]
    met = [ours[0] <= 1.05 * theirs[0], ours[1] <= 1.05 * theirs[1], ours[2] <= 20]
    header = f"{'change':<18} {'talvexor':>8} {'ncurses':>8} {'minimum':>8} {'bridged':>8} " \
             f"{'ratio':>6}  goal"
    print(header)
    print("-" * (len(header) + 22))
    for i, name in enumerate(CHANGES):
        ratio = ours[i] / theirs[i] if theirs[i] else float("inf")
        print(f"{name:<18} {ours[i]:>8} {theirs[i]:>8} {minimum[i]:>8} {bridged[i]:>8} "
              f"{ratio:>6.3f}  {goals[i]} ({'met' if met[i] else 'NOT met'})")
    print(f"ncurses' first change with its set-up ({' + '.join(repr(s.decode()) for s in removed)}, "
          f"{len(theirs_raw[0]) - len(first_drawing)} bytes): {len(theirs_raw[0])} bytes "
          f"(ratio {ours[0] / len(theirs_raw[0]):.3f}); talvexor's set-up, written outside its "
          f"frames, is not in its figure either")
    if dump:
        for name, data in zip(CHANGES, theirs_raw):
            print(f"== ncurses, {name}: {data!r}")


if __name__ == "__main__":
    main()
