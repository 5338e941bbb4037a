#!/usr/bin/env python3
"""Start-up and footprint of talvexor beside a minimal C++ program that writes the same menu.

Each program is started on a fresh 80x25 pseudo-terminal as its controlling terminal; the time
runs from just before the fork to the moment the menu's bottom-right corner has arrived on the
terminal. The peak resident memory is the process's own high-water mark (VmHWM, which starts
afresh at exec, unlike the rusage of a child forked from this interpreter), read while the
program waits for its key; talvexor is read once more at its closing screen. Both programs then
end on a key. The programs alternate, so that all see the same machine.

Usage: bench/startup.py build/talvexor build/minimal_menu [rounds] [OTHER_TALVEXOR...]

OTHER_TALVEXOR: other builds of the program measured in the same rounds, such as the static
one of the Linux packages (cmake -DTALVEXOR_STATIC=ON), each beside the first.
"""

import fcntl
import os
import pty
import select
import statistics
import struct
import sys
import termios
import time

CORNER = "\u255d".encode()  # the last glyph of the menu


def high_water_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def one_run(binary, is_program):
    start = time.perf_counter()
    pid, master = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color")
            os.execve(binary, [binary], env)
        finally:
            os._exit(127)
    seen = b""
    elapsed = None
    deadline = start + 10
    while time.perf_counter() < deadline:
        ready, _, _ = select.select([master], [], [], 0.5)
        if not ready:
            continue
        try:
            chunk = os.read(master, 65536)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
        if elapsed is None and CORNER in seen:
            elapsed = time.perf_counter() - start
            time.sleep(0.02)  # the program is waiting for its key now
            peak = high_water_kib(pid)
            if is_program:
                os.write(master, b"\x1bOR")  # F3: the closing screen
                time.sleep(0.05)
                peak = max(peak, high_water_kib(pid))
            # Any key ends either program (Enter, for the yardstick's line-buffered read).
            os.write(master, b"\r")
    # Drain until the child has gone, then collect its resource use.
    while True:
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                os.read(master, 65536)
            except OSError:
                pass
    os.close(master)
    if elapsed is None:
        raise SystemExit(f"{binary} never drew the menu; it wrote {seen[:200]!r}")
    return elapsed, peak  # seconds, KiB


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    program, minimal = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 40
    others = sys.argv[4:]
    programs = [program, *others]
    results = {name: [] for name in [*programs, minimal]}
    for _ in range(3):  # warm the page cache
        for name in programs:
            one_run(name, True)
        one_run(minimal, False)
    for _ in range(rounds):
        for name in programs:
            results[name].append(one_run(name, True))
        results[minimal].append(one_run(minimal, False))

    def summary(name):
        times = [t * 1000 for t, _ in results[name]]
        rss = max(r for _, r in results[name])
        return statistics.median(times), min(times), rss

    p_median, p_min, p_rss = summary(program)
    m_median, m_min, m_rss = summary(minimal)
    print(f"rounds: {rounds}")
    print(f"{'program':<16}{'median ms':>12}{'min ms':>10}{'peak RSS KiB':>15}  file size")
    print(f"{'talvexor':<16}{p_median:>12.3f}{p_min:>10.3f}{p_rss:>15}  "
          f"{os.path.getsize(program)} {program}")
    for other in others:
        o_median, o_min, o_rss = summary(other)
        print(f"{'talvexor':<16}{o_median:>12.3f}{o_min:>10.3f}{o_rss:>15}  "
              f"{os.path.getsize(other)} {other}")
    print(f"{'minimal C++':<16}{m_median:>12.3f}{m_min:>10.3f}{m_rss:>15}")
    print(f"time ratio (median): {p_median / m_median:.3f}  (goal: at most 1.25)")
    print(f"peak RSS: {p_rss / 1024:.2f} MiB  (goal: at most 3 MiB)")
    for other in others:
        o_median, _, o_rss = summary(other)
        print(f"{other}: time {o_median / p_median:.3f} of the first's, peak RSS "
              f"{o_rss / 1024:.2f} MiB")


if __name__ == "__main__":
    main()
