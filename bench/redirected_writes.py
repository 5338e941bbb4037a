"""Redirected standard output at the keyboard: the write calls of one round, and the processor
time of a round beside a plain program writing the same bytes.

Usage: redirected_writes.py PROGRAM [BASELINE_PROGRAM] [--plain PLAIN_ROUNDS] [--rounds N]

Runs the program on a pseudo-terminal of its own (80x25) with standard output redirected to a
file, under `strace -e trace=write`, and types one round: F1, "0.5", Enter, a key, F3, a key,
each once the program waits again. Prints the write calls on standard output and their bytes,
and the same for a baseline program when one is given. Without strace the calls are not
counted.

With --plain (the build's plain_rounds), it then types N rounds (20000 by default) ahead, in
one stream, and takes the program's processor time (user and system, from wait4) for them,
less that of a run with no round, over N: the time of one round. plain_rounds writes the bytes
that run left in its file, line by line through the C library's buffer, and times that: the
time of the same bytes written by a plain program. The median of five runs of each is printed
with their ratio. Nothing passes or fails here.
"""

import fcntl
import os
import pty
import re
import select
import shutil
import statistics
import subprocess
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


F1_ROUND = b"\x1bOP0.5\rx"
END = b"\x1bORx"


def timed_rounds(program, rounds, out):
    """The processor time (seconds) of a run with `rounds` F1 rounds typed ahead at once,
    standard output redirected to the file `out`."""
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        fd = os.open(out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.dup2(fd, 1)
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm")
        os.execve(program, [program], env)
    keys = F1_ROUND * rounds + END
    flags = fcntl.fcntl(master, fcntl.F_GETFL)
    fcntl.fcntl(master, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    status = None
    try:
        while status is None:
            want_write = [master] if keys else []
            ready, writable, _ = select.select([master], want_write, [], 0.05)
            if master in ready:
                try:
                    os.read(master, 65536)
                except OSError:
                    pass
            if writable and keys:
                try:
                    keys = keys[os.write(master, keys[:4096]):]
                except BlockingIOError:
                    pass
            done, wait_status, usage = os.wait4(pid, os.WNOHANG)
            if done:
                status = wait_status
    finally:
        os.close(master)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        raise SystemExit(f"{program} did not end normally: status {status}")
    return usage.ru_utime + usage.ru_stime


def round_costs(program, plain, rounds, repeats=5):
    """Microseconds per round: the program's, and plain_rounds' for the same bytes."""
    directory = tempfile.mkdtemp(prefix="talvexor-rounds-")
    out = os.path.join(directory, "out.txt")
    plain_out = os.path.join(directory, "plain.txt")
    ours = []
    theirs = []
    size = 0
    try:
        for _ in range(repeats):
            empty = timed_rounds(program, 0, out)
            full = timed_rounds(program, rounds, out)
            ours.append((full - empty) / rounds * 1e6)
            size = os.path.getsize(out)
            with open(plain_out, "wb") as sink:
                result = subprocess.run([plain, out, "1"], stdout=sink, stderr=subprocess.PIPE,
                                        check=True, text=True)
            theirs.append(float(result.stderr.strip()) / rounds)
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    return statistics.median(ours), statistics.median(theirs), size / rounds


def main():
    args = sys.argv[1:]
    plain = None
    rounds = 20000
    if "--plain" in args:
        i = args.index("--plain")
        plain = os.path.abspath(args[i + 1])
        del args[i:i + 2]
    if "--rounds" in args:
        i = args.index("--rounds")
        rounds = int(args[i + 1])
        del args[i:i + 2]
    if not args:
        raise SystemExit(__doc__)
    programs = [("talvexor", args[0])]
    if len(args) > 1:
        programs.append(("baseline", args[1]))
    strace = shutil.which("strace")
    if strace is None:
        print("strace is not installed: the write calls are not counted")
    else:
        print(f"{'program':<10} {'write calls':>11} {'bytes':>7} {'file':>7}  "
              "(goal: at most 20 calls)")
        for name, program in programs:
            calls, written, size = one_round(os.path.abspath(program), strace)
            print(f"{name:<10} {calls:>11} {written:>7} {size:>7}")
    if plain is None:
        return
    print(f"\n{rounds} F1 rounds typed ahead, processor time per round "
          "(median of 5; goal: at most 1.5x the plain writer)")
    print(f"{'program':<10} {'bytes/round':>11} {'program':>10} {'plain':>10} {'ratio':>6}")
    for name, program in programs:
        ours, theirs, per_round = round_costs(os.path.abspath(program), plain, rounds)
        print(f"{name:<10} {per_round:>11.0f} {ours:>8.2f}us {theirs:>8.2f}us "
              f"{ours / theirs:>6.2f}")


if __name__ == "__main__":
    main()
