"""Redirected standard output read slowly while signals come: every byte reaches the reader
exactly once. A stop and a continue leave the same bytes as a run without them; an ending signal
during a blocked write leaves a beginning of them, nothing repeated, nothing left out.

Standard output is a pipe of one page read 512 bytes every 10 ms; sixty F1 rounds are typed at
once, each with a number of its own, so that a round written twice or left out shows."""

import fcntl
import os
import signal
import struct
import termios
import threading
import time

import harness
from harness import expect
from pty_run import Run, killed_by, exited_with, status_text

F_SETPIPE_SZ = 1031
F1 = b"\x1bOP"
F3 = b"\x1bOR"
CLEAR = b"\x1b[2J"  # the first frame
SHOW_CURSOR = b"\x1b[?25h"
ROUNDS = 60


def typed_rounds():
    keys = b"".join(F1 + str(1000 + i).encode() + b"\rx" for i in range(ROUNDS))
    return keys + F3 + b"x"


class SlowReader(threading.Thread):
    """Reads a pipe 512 bytes every 10 ms until its end."""

    def __init__(self, fd):
        super().__init__(daemon=True)
        self.fd = fd
        self.data = bytearray()
        self.lock = threading.Lock()

    def run(self):
        while True:
            time.sleep(0.01)
            chunk = os.read(self.fd, 512)
            if not chunk:
                return
            with self.lock:
                self.data += chunk

    def size(self):
        with self.lock:
            return len(self.data)


def pipe_full(fd):
    """Whether the pipe holds nearly a page: its writer waits for the reader."""
    held = struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]
    return held >= 2048


def slow_run(binary, signals=()):
    """One run with the rounds typed at once. `signals` are (signal, pause after it) sent in
    turn once the program waits in a write to the pipe. Gives the wait status and the bytes
    read from the pipe."""
    reader_fd, writer_fd = os.pipe()
    fcntl.fcntl(writer_fd, F_SETPIPE_SZ, 4096)
    reader = SlowReader(reader_fd)
    try:
        with Run(binary, stdout=writer_fd) as run:
            os.close(writer_fd)
            writer_fd = -1
            reader.start()
            expect(run.read_until(CLEAR, timeout=5), "the program starts")
            run.write(typed_rounds())
            if signals:
                # Well inside the rounds, with the writer waiting for the slow reader.
                deadline = time.time() + 10
                while time.time() < deadline and not (reader.size() >= 16384 and
                                                      pipe_full(reader_fd)):
                    run.drain(0.005)
                expect(pipe_full(reader_fd), "the program waits for the pipe's reader")
                for number, pause in signals:
                    os.kill(run.pid, number)
                    run.drain(pause)
            status = run.wait(timeout=30)
            shown = run.seen
        reader.join(timeout=10)
        expect(not reader.is_alive(), "the pipe's writer has closed it")
        return status, bytes(reader.data), shown
    finally:
        if writer_fd >= 0:
            os.close(writer_fd)
        os.close(reader_fd)


def rounds_in(data):
    """The numbers typed at the F1 prompt, in the order written."""
    return [int(part[:4]) for part in data.split(b"value : ? ")[1:] if part[:4].isdigit()]


def describe(data, reference):
    first = next((i for i in range(min(len(data), len(reference)))
                  if data[i] != reference[i]), min(len(data), len(reference)))
    numbers = rounds_in(data)
    twice = sorted({n for n in numbers if numbers.count(n) > 1})
    return (f"{len(data)} bytes against {len(reference)}, first difference at byte {first}; "
            f"rounds written twice: {twice[:3]}..{twice[-3:] if twice else ''}")


_reference = {}


def reference_output(binary):
    if binary not in _reference:
        status, data, _ = slow_run(binary)
        expect(exited_with(status, 0), f"the unsignalled run ends with 0: {status_text(status)}")
        expect(rounds_in(data) == list(range(1000, 1000 + ROUNDS)),
               f"the unsignalled run writes every round once: {rounds_in(data)}")
        _reference[binary] = data
    return _reference[binary]


def test_a_stop_and_a_continue_write_every_byte_once(binary):
    reference = reference_output(binary)
    status, data, shown = slow_run(binary, [(signal.SIGTSTP, 0.3), (signal.SIGCONT, 0.0)])
    expect(exited_with(status, 0), f"the run goes on to its end: {status_text(status)}")
    expect(data == reference, "the same bytes as the run without signals: " +
           describe(data, reference))
    expect(shown.count(SHOW_CURSOR) >= 2, "the terminal was given back at the stop and the end")


def check_ending_signal(binary, number, trials=2):
    reference = reference_output(binary)
    for _ in range(trials):
        status, data, shown = slow_run(binary, [(number, 0.0)])
        expect(killed_by(status, number), f"the signal ends the run: {status_text(status)}")
        expect(0 < len(data) < len(reference) and reference.startswith(data),
               "a beginning of the run's bytes, none twice: " + describe(data, reference))
        expect(SHOW_CURSOR in shown, "the cursor is shown again")


def test_sigterm_during_a_blocked_write_writes_every_byte_once(binary):
    check_ending_signal(binary, signal.SIGTERM)


def test_sighup_during_a_blocked_write_writes_every_byte_once(binary):
    check_ending_signal(binary, signal.SIGHUP)


if __name__ == "__main__":
    harness.run([
        test_a_stop_and_a_continue_write_every_byte_once,
        test_sigterm_during_a_blocked_write_writes_every_byte_once,
        test_sighup_during_a_blocked_write_writes_every_byte_once,
    ])
