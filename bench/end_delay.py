#!/usr/bin/env python3
"""How long the end takes once its key is typed, on a terminal that answers the start-up queries
at once and on one that never answers them, the run ended early (while answers may still come)
and late (long after).

The program runs on a fresh 80x25 pseudo-terminal as its controlling terminal (TERM=xterm, so
that it asks); this script plays the terminal: it answers the queries at once (the cursor style,
the colour, the device attributes, in one write), all but the device attributes, or never. At the menu it types F3, at the
closing screen a key; the time runs from that key's write to the process's exit. Figures are the
median and the largest of the rounds, in milliseconds. A second binary (a baseline build) is
measured beside the first.

Usage: bench/end_delay.py build/talvexor [baseline/talvexor] [rounds]
"""

import fcntl
import os
import pty
import re
import select
import statistics
import struct
import sys
import termios
import time

ANSWERS = b"\x1bP1$r2 q\x1b\\\x1b]12;rgb:1234/5678/9abc\x07\x1b[?64;1;2;6;22c"
# A terminal (or a link) that loses the last answer, the device attributes.
ANSWERS_BUT_DA = ANSWERS[:ANSWERS.index(b"\x1b[?")]
DA_QUERY = re.compile(rb"\x1b\[0?c")
CORNER = "\u255d".encode()


def read_until(master, pattern, seen, answer, timeout=10.0):
    deadline = time.monotonic() + timeout
    while pattern not in seen:
        left = deadline - time.monotonic()
        if left <= 0:
            raise RuntimeError(f"timed out waiting for {pattern!r}")
        ready, _, _ = select.select([master], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(master, 65536)
        except OSError:
            raise RuntimeError("the program ended early")
        seen += chunk
        if answer and DA_QUERY.search(seen) and not answer[0]:
            answer[0] = True
            os.write(master, ANSWERS if answer[1] else ANSWERS_BUT_DA)
    return seen


def one_run(binary, answers, end_after):
    pid, master = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            env = dict(os.environ, TERM="xterm", LANG="C.UTF-8", LC_ALL="C.UTF-8")
            for name in ("TMUX", "STY", "VTE_VERSION"):
                env.pop(name, None)
            os.execve(binary, [binary], env)
        finally:
            os._exit(127)
    start = time.monotonic()
    answer = [False, answers == "all"] if answers else None
    seen = read_until(master, CORNER, bytearray(), answer)
    time.sleep(max(0.0, end_after - (time.monotonic() - start)))
    os.write(master, b"\x1bOR")  # F3
    seen = read_until(master, b"courtesy", seen, answer)
    time.sleep(0.05)
    typed = time.monotonic()
    os.write(master, b"x")
    # Drain until the program has gone.
    while True:
        ready, _, _ = select.select([master], [], [], 5)
        if not ready:
            break
        try:
            if not os.read(master, 65536):
                break
        except OSError:
            break
    os.waitpid(pid, 0)
    ended = time.monotonic()
    os.close(master)
    return (ended - typed) * 1000.0


def main():
    binaries = [a for a in sys.argv[1:] if not a.isdigit()]
    rounds = int(next((a for a in sys.argv[1:] if a.isdigit()), "7"))
    cases = [("answers at once, ended at 0.4 s", "all", 0.4),
             ("answers at once, ended at 2.5 s", "all", 2.5),
             ("all but the DA answer, ended at 0.4 s", "but DA", 0.4),
             ("never answers, ended at 0.4 s", False, 0.4),
             ("never answers, ended at 2.5 s", False, 2.5)]
    print(f"the end's delay, ms from its key to the exit (median / largest of {rounds})")
    for name, answers, end_after in cases:
        line = f"  {name:38}"
        for binary in binaries:
            times = [one_run(binary, answers, end_after) for _ in range(rounds)]
            line += f"  {os.path.dirname(binary) or '.'}: {statistics.median(times):7.1f} /" \
                    f" {max(times):7.1f}"
        print(line)


if __name__ == "__main__":
    main()
