#!/usr/bin/env python3
"""Runs inside a terminal: sets the cursor's style and colour, or asks the terminal for them.

  probe.py set STYLE [COLOUR]   writes DECSCUSR STYLE (and OSC 12 COLOUR)
  probe.py ask FILE             asks for the cursor style (DECRQSS) and colour (OSC 12), then
                                for the device attributes, and writes the answers to FILE as
                                JSON: {"style": "4" or null, "colour": "rgb:..." or null}

The answers are read in raw mode up to the device attributes' answer, which every terminal
gives after the others, or for 3 seconds at most.
"""

import json
import os
import re
import select
import sys
import termios
import time
import tty


def ask(path):
    fd = os.open("/dev/tty", os.O_RDWR | os.O_NOCTTY)
    saved = termios.tcgetattr(fd)
    tty.setraw(fd)
    try:
        os.write(fd, b"\x1bP$q q\x1b\\\x1b]12;?\x07\x1b[c")
        data = b""
        deadline = time.time() + 3
        while not re.search(rb"\x1b\[\?[0-9;]*c", data) and time.time() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                data += os.read(fd, 1024)
    finally:
        termios.tcsetattr(fd, termios.TCSADRAIN, saved)
        os.close(fd)
    style = re.search(rb"\x1bP1\$r([0-9]*) q\x1b\\", data)
    colour = re.search(rb"\x1b\]12;([^\x07\x1b]*)(\x07|\x1b\\)", data)
    answers = {"style": style.group(1).decode() if style else None,
               "colour": colour.group(1).decode() if colour else None,
               "raw": data.decode("latin-1")}
    with open(path + ".tmp", "w") as f:
        json.dump(answers, f)
    os.rename(path + ".tmp", path)


def main():
    if sys.argv[1] == "set":
        out = f"\x1b[{sys.argv[2]} q"
        if len(sys.argv) > 3:
            out += f"\x1b]12;{sys.argv[3]}\x07"
        with open("/dev/tty", "w") as t:
            t.write(out)
    elif sys.argv[1] == "ask":
        ask(sys.argv[2])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
