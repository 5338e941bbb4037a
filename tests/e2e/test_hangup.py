"""A terminal that goes away ends the program at once, as the normal end does; it never spins.

These tests run the program on a pseudo-terminal of their own (not tmux), so that the terminal
can be closed under it. The program is started with SIGHUP ignored, as under nohup, so that the
closed terminal is seen by its reads and not by a signal.
"""

import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time

import harness
from harness import expect

CORNER = "\u255d".encode()


def start(binary):
    pid, master = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
            env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm")
            os.execve(binary, [binary], env)
        finally:
            os._exit(127)
    return pid, master


def read_until(master, marker, timeout=5.0):
    seen = b""
    deadline = time.time() + timeout
    while marker not in seen and time.time() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            seen += os.read(master, 65536)
    return seen


def wait_exit(pid, timeout=5.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return status
        time.sleep(0.02)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    return None


def check_hangup(binary, keys):
    pid, master = start(binary)
    seen = read_until(master, CORNER)
    expect(CORNER in seen, f"the menu was drawn: {seen[:200]!r}")
    if keys:
        os.write(master, keys)
        time.sleep(0.2)
        read_until(master, b"\x00", timeout=0.2)  # take what was drawn
    os.close(master)
    status = wait_exit(pid)
    expect(status is not None, "the program ended when its terminal went away")
    expect(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0,
           f"ended normally with status 0, not {status}")


def test_hangup_at_the_menu_ends_the_run(binary):
    check_hangup(binary, b"")


def test_hangup_while_a_line_is_typed_ends_the_run(binary):
    check_hangup(binary, b"\x1bOP12.5")


if __name__ == "__main__":
    harness.run([
        test_hangup_at_the_menu_ends_the_run,
        test_hangup_while_a_line_is_typed_ends_the_run,
    ])
