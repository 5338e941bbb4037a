"""Redirected standard output is collected between waits, and never behind the screen: while
the program waits for a key, and after a signal ends it, the file holds every line written so
far."""

import os
import signal
import tempfile
import time

import harness
from harness import MENU, Session, expect

MENU_BYTES = b"".join(row.encode("cp437") + b"\r\n" for row in MENU)


def file_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def wait_for_file(path, predicate, what, timeout=10.0):
    deadline = time.time() + timeout
    while True:
        data = file_bytes(path)
        if predicate(data):
            return data
        if time.time() > deadline:
            raise harness.Failure(f"timed out waiting for {what} in the file: {data[-300:]!r}")
        time.sleep(0.03)


def test_file_is_up_to_date_at_every_wait_for_a_key(binary):
    with Session(binary, stdout="out.txt") as s:
        path = os.path.join(s.dir, "out.txt")
        pid = s.program_pid()
        wait_for_file(path, lambda d: d.startswith(MENU_BYTES), "the menu")
        s.keys("F1")
        prompt = b" Enter factional coordinate value : ? "
        wait_for_file(path, lambda d: d.endswith(prompt), "the F1 prompt")
        s.type("0.5")
        s.keys("Enter")
        # The result is written, then the program waits for a key under it.
        wait_for_file(path, lambda d: b"Converts to: " in d and d.endswith(b"\r\n"),
                      "the result line")
        data = file_bytes(path)
        expect(b"0.5" in data[data.index(prompt):], f"the typed line follows the prompt: {data!r}")
        os.kill(pid, signal.SIGTERM)
        expect(s.exit_status() == 128 + signal.SIGTERM, "ended by the signal")
        expect(file_bytes(path) == data, "nothing was left behind, nothing written twice")


def test_file_is_up_to_date_while_redirected_input_waits(binary):
    with tempfile.TemporaryDirectory(prefix="talvexor-fifo-") as d:
        fifo = os.path.join(d, "in")
        os.mkfifo(fifo)
        with Session(binary, stdin=fifo, stdout=os.path.join(d, "out.txt")) as s:
            writer = os.open(fifo, os.O_WRONLY)  # opens once the program has opened it
            try:
                # The program now waits in a read of standard input, with the menu written.
                wait_for_file(os.path.join(d, "out.txt"), lambda data: data == MENU_BYTES,
                              "the menu")
            finally:
                os.close(writer)
            expect(s.exit_status() == 0, "the end of standard input ends the program")


if __name__ == "__main__":
    harness.run([
        test_file_is_up_to_date_at_every_wait_for_a_key,
        test_file_is_up_to_date_while_redirected_input_waits,
    ])
