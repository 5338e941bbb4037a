"""On the way out the give-back goes before any stale frame: a terminal that has stopped reading
with a queue of frames, and takes only a little more while the program ends, still gets its
cursor shown in its own shape, its normal keypad and its colours back once it reads again.

The test's side of the pseudo-terminal is the terminal. It stops reading, so that the window's
resizes queue repaints until the program holds a frame that the terminal has not taken; F3 and a
key end the run, and while the end waits the terminal takes one kilobyte. Everything it is sent
is then read, and the last word of each setting is looked at."""

import fcntl
import os
import re
import select
import struct
import termios
import time

import harness
from harness import expect
from pty_run import Run, exited_with, status_text

F3 = b"\x1bOR"
CLEAR = b"\x1b[2J"


def last_of(stream, pattern):
    found = list(re.finditer(pattern, stream))
    return found[-1].group(0) if found else None


def check_stalled_end(binary, taken):
    with Run(binary) as run:
        expect(run.read_until(CLEAR, timeout=5), "the program starts")
        run.drain(0.3)
        # The terminal stops reading; each resize queues a whole repaint.
        for i in range(80):
            columns, rows = (100, 30) if i % 2 else (80, 25)
            fcntl.ioctl(run.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
            time.sleep(0.02)
        run.write(F3)
        time.sleep(0.2)
        run.write(b"x")
        time.sleep(0.3)  # the end waits for the terminal to take its bytes
        stream = run.seen
        while taken > 0:
            chunk = os.read(run.master, taken)
            stream += chunk
            taken -= len(chunk)
        started = time.time()
        deadline = started + 5
        status = None
        while time.time() < deadline:
            done, wait_status = os.waitpid(run.pid, os.WNOHANG)
            if done:
                status = wait_status
                break
            time.sleep(0.01)
        ended_after = time.time() - started
        # The terminal reads again: everything queued.
        while True:
            ready, _, _ = select.select([run.master], [], [], 0.2)
            if not ready:
                break
            try:
                chunk = os.read(run.master, 65536)
            except OSError:
                break
            if not chunk:
                break
            stream += chunk
        expect(exited_with(status, 0), f"the run ends: {status_text(status)}")
        expect(ended_after < 2.0, f"within the end's limit: {ended_after:.2f} s")
        tail = stream[-120:]
        expect(last_of(stream, rb"\x1b\[\?25[hl]") == b"\x1b[?25h",
               f"the cursor is shown at the end: {tail!r}")
        expect(last_of(stream, rb"\x1b[=>]") == b"\x1b>", f"the keypad is normal: {tail!r}")
        expect(last_of(stream, rb"\x1b\[\d* q") == b"\x1b[0 q",
               f"the cursor has the terminal's own shape: {tail!r}")
        expect(last_of(stream, rb"\x1b\[[0-9;]*m") == b"\x1b[0m",
               f"the colours are the terminal's own: {tail!r}")
        settings = run.settings()
        expect(settings[3] == run.settings_before[3], "the modes are given back")


def test_a_stalled_terminal_that_takes_a_little_gets_the_give_back(binary):
    check_stalled_end(binary, 1024)


if __name__ == "__main__":
    harness.run([test_a_stalled_terminal_that_takes_a_little_gets_the_give_back])
