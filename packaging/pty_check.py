"""Runs an installed talvexor on a pseudo-terminal of 80 by 25 cells as a user would: the menu
comes up, an F1 round (32.50834) and an F2 round (32,30,30) show their results, F3 brings the
closing screen, and one more key ends the program with status 0.

    python3 packaging/pty_check.py [--env NAME=VALUE]... [--box utf8|ascii] COMMAND...

COMMAND starts the program (for instance `chroot ROOT /usr/bin/talvexor`). Its environment is
PATH, TERM=xterm and LANG=C.UTF-8, changed by each --env. --box: the menu's box must be drawn
in UTF-8 (the default) or in its ASCII stand-ins.
"""

import fcntl
import os
import pty
import re
import select
import struct
import sys
import termios
import time

MENU = "Select by pressing desired function key:"
CLOSING = "This program courtesy of"
F1, F2, F3 = b"\x1bOP", b"\x1bOQ", b"\x1bOR"
UTF8_TOP = "\u2554\u2550\u2550\u2550".encode()
ASCII_TOP = b"+==="
ROUNDS = [
    (F1, "Enter factional coordinate value : ?", b"32.50834\r",
     "32.50834 Converts to: 32 degrees 30 minutes 30 seconds."),
    (F2, "(include commas!)", b"32,30,30\r", "Fractional coordinate is : 32.50834"),
]


def text_of(output):
    """The screen's text as the bytes draw it: a cursor move right as that many blanks, every
    other control sequence left out, runs of blanks as one."""
    output = re.sub(rb"\x1b\[(\d*)C", lambda m: b" " * int(m.group(1) or b"1"), output)
    output = re.sub(rb"\x1b(\[[0-?]*[ -/]*[@-~]|\][^\x07]*\x07|P[^\x1b]*\x1b\\|[=>])", b" ",
                    output)
    return re.sub(r"\s+", " ", output.decode("utf-8", "replace"))


def main():
    arguments = sys.argv[1:]
    env = {"PATH": "/usr/bin:/bin:/usr/sbin:/sbin", "TERM": "xterm", "LANG": "C.UTF-8"}
    box = "utf8"
    while arguments and arguments[0].startswith("--"):
        option = arguments.pop(0)
        if option == "--env":
            name, _, value = arguments.pop(0).partition("=")
            env[name] = value
        elif option == "--box":
            box = arguments.pop(0)
        else:
            raise SystemExit(f"unknown option {option}")
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.execvpe(arguments[0], arguments, env)
    seen = b""

    def wait_for(what, seconds=20):
        nonlocal seen
        deadline = time.monotonic() + seconds
        while what not in text_of(seen):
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

    def drain(seconds):
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            if select.select([master], [], [], left)[0]:
                try:
                    os.read(master, 65536)
                except OSError:
                    return

    wait_for(MENU)
    wait_for("[F3] End program.")
    utf8, ascii_box = UTF8_TOP in seen, ASCII_TOP in seen
    if (box == "utf8") != utf8 or (box == "ascii") != ascii_box:
        raise SystemExit(f"FAIL: the box is not drawn in {box}: {seen[:300]!r}")
    print(f"the menu is on the screen, its box in {box}")
    for key, prompt, line, result in ROUNDS:
        seen = b""
        os.write(master, key)
        wait_for(prompt)
        os.write(master, line)
        wait_for(result)
        print(f"{line.strip().decode()}: {result}")
        # Any key brings the menu back (only the cells that differ are drawn again).
        os.write(master, b" ")
        drain(0.5)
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
