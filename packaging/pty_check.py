"""Runs an installed talvexor on a pseudo-terminal as a user would: the menu must come up, F3
must bring the closing screen, and one more key must end the program with status 0.

    python3 packaging/pty_check.py COMMAND...

COMMAND starts the program (for instance `chroot ROOT /usr/bin/talvexor`).
"""

import os
import pty
import select
import struct
import sys
import time
import fcntl
import termios

MENU = b"Select by pressing desired function key"
CLOSING = b"This program courtesy of"
F3 = b"\x1bOR"


def main():
    command = sys.argv[1:]
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = {"PATH": "/usr/bin:/bin:/usr/sbin:/sbin", "TERM": "xterm", "LANG": "C.UTF-8"}
        os.execvpe(command[0], command, env)
    seen = b""

    def wait_for(what, seconds=20):
        nonlocal seen
        deadline = time.monotonic() + seconds
        while what not in seen:
            left = deadline - time.monotonic()
            if left <= 0:
                raise SystemExit(f"FAIL: no {what!r} on the screen; last bytes: {seen[-400:]!r}")
            ready, _, _ = select.select([master], [], [], left)
            if ready:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise SystemExit(f"FAIL: the program ended before {what!r}: {seen[-400:]!r}")
                seen += chunk

    wait_for(MENU)
    print("the menu is on the screen")
    seen = b""
    os.write(master, F3)
    wait_for(CLOSING)
    print("F3 shows the closing screen")
    os.write(master, b"x")
    deadline = time.monotonic() + 20
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        if time.monotonic() > deadline:
            os.kill(pid, 9)
            raise SystemExit("FAIL: the program did not end after the key")
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                os.read(master, 65536)
            except OSError:
                pass
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        raise SystemExit(f"FAIL: the program ended with wait status {status}")
    print("a key ends it with status 0")


if __name__ == "__main__":
    main()
