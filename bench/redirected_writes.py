"""Write calls on redirected standard output for one round at the keyboard.

Usage: redirected_writes.py PROGRAM [BASELINE_PROGRAM]

Runs the program on a pseudo-terminal of its own (80x25) with standard output redirected to a
file, under `strace -e trace=write`, and types one round: F1, "0.5", Enter, a key, F3, a key,
each once the program waits again. Prints the write calls on standard output and their bytes,
and the same for a baseline program when one is given. Needs strace; prints why and stops
without it. Nothing passes or fails here.
"""

import fcntl
import os
import pty
import re
import select
import shutil
import struct
import sys
import tempfile
import termios
import time

ROUND = [b"\x1bOP", b"0", b".", b"5", b"\r", b"x", b"\x1bOR", b"x"]
WRITE = re.compile(rb'^(?:\d+ +)?write\((\d+), .*\) += (\d+)$')


def drain(master, seconds):
    """Reads what the program writes to the terminal for a while."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        ready, _, _ = select.select([master], [], [], max(0.0, deadline - time.time()))
        if not ready:
            continue
        try:
            if not os.read(master, 65536):
                return False
        except OSError:
            return False
    return True


def one_round(program, strace):
    directory = tempfile.mkdtemp(prefix="talvexor-writes-")
    log = os.path.join(directory, "strace.log")
    out = os.path.join(directory, "out.txt")
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        fd = os.open(out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.dup2(fd, 1)
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm")
        os.execve(strace, [strace, "-o", log, "-e", "trace=write", "-e", "signal=none",
                           program], env)
    try:
        drain(master, 1.0)  # start-up under strace, then the menu's wait
        for key in ROUND:
            os.write(master, key)
            drain(master, 0.3)
        os.waitpid(pid, 0)
    finally:
        os.close(master)
    calls = 0
    written = 0
    with open(log, "rb") as f:
        for line in f:
            m = WRITE.match(line.rstrip())
            if m and m.group(1) == b"1":
                calls += 1
                written += int(m.group(2))
    size = os.path.getsize(out)
    shutil.rmtree(directory, ignore_errors=True)
    return calls, written, size


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    strace = shutil.which("strace")
    if strace is None:
        print("strace is not installed: the write calls are not counted")
        return
    programs = [("talvexor", sys.argv[1])]
    if len(sys.argv) > 2:
        programs.append(("baseline", sys.argv[2]))
    print(f"{'program':<10} {'write calls':>11} {'bytes':>7} {'file':>7}  (goal: at most 20 calls)")
    for name, program in programs:
        calls, written, size = one_round(os.path.abspath(program), strace)
        print(f"{name:<10} {calls:>11} {written:>7} {size:>7}")


if __name__ == "__main__":
    main()
