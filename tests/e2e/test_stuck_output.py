"""Redirected standard output that takes nothing, or fails: the ending signals still end the
run with the terminal given back, and output that could not be written is reported at the end
with status 1, never as a success."""

import fcntl
import os
import signal
import struct
import termios
import time

import harness
from harness import expect
from pty_run import Run, killed_by, status_text

F_SETPIPE_SZ = 1031
F1 = b"\x1bOP"
F3 = b"\x1bOR"
SHOW_CURSOR = b"\x1b[?25h"
CLEAR = b"\x1b[2J"  # the first frame


def pipe_held(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def fill_stuck_pipe(run, reader):
    """F1 rounds until standard output, a pipe of one page that nobody reads, is full, then
    more than the program collects besides: it waits for the pipe to take bytes."""
    for _ in range(100):
        run.write(F1 + b"5\rx")
        run.drain(0.05)
        if pipe_held(reader) >= 2048:
            break
    expect(pipe_held(reader) >= 2048, "standard output is (nearly) full")
    for _ in range(8):  # each round more than 1700 bytes
        run.write(F1 + b"5\rx")
        run.drain(0.05)


def check_ending_signal_with_stuck_output(binary, signal_number):
    reader, writer = os.pipe()
    fcntl.fcntl(writer, F_SETPIPE_SZ, 4096)
    try:
        with Run(binary, stdout=writer) as run:
            os.close(writer)
            writer = -1
            fill_stuck_pipe(run, reader)
            before = len(run.seen)
            os.kill(run.pid, signal_number)
            started = time.time()
            status = run.wait(timeout=10)
            expect(killed_by(status, signal_number),
                   f"signal {signal_number} ends the run: {status_text(status)} after "
                   f"{time.time() - started:.1f} s")
            expect(run.settings()[3] == run.settings_before[3] and
                   run.settings()[0] == run.settings_before[0],
                   "the terminal's modes are given back")
            expect(SHOW_CURSOR in run.seen[before:], "the cursor is shown again")
    finally:
        os.close(reader)
        if writer >= 0:
            os.close(writer)


def test_sigterm_with_a_stuck_output_pipe(binary):
    check_ending_signal_with_stuck_output(binary, signal.SIGTERM)


def test_sighup_with_a_stuck_output_pipe(binary):
    check_ending_signal_with_stuck_output(binary, signal.SIGHUP)


def test_sigint_with_a_stuck_output_pipe(binary):
    check_ending_signal_with_stuck_output(binary, signal.SIGINT)


def test_sigquit_with_a_stuck_output_pipe(binary):
    check_ending_signal_with_stuck_output(binary, signal.SIGQUIT)


def check_failed_output(binary, open_output, message):
    output = open_output()
    with Run(binary, stdout=output) as run:
        os.close(output)
        expect(run.read_until(CLEAR, timeout=5), "the program starts")
        # The run goes on as if the output had been written: a conversion, then the end.
        run.write(F1 + b"5\r")
        run.drain(0.3)
        run.write(b"x")
        run.drain(0.3)
        run.write(F3)
        run.drain(0.3)
        run.write(b"x")
        status = run.wait(timeout=10)
        expect(status is not None and os.WIFEXITED(status) and os.WEXITSTATUS(status) == 1,
               f"the end reports the failure with status 1: {status_text(status)}")
        line = f"talvexor: standard output: {message}\r\n".encode()
        expect(run.seen.count(line) == 1, f"one line names the error: {run.seen[-300:]!r}")


def test_output_to_a_full_device(binary):
    check_failed_output(binary, lambda: os.open("/dev/full", os.O_WRONLY), "No space left on device")


def test_output_to_a_pipe_whose_reader_has_gone(binary):
    def gone_reader():
        reader, writer = os.pipe()
        os.close(reader)
        return writer
    check_failed_output(binary, gone_reader, "Broken pipe")


if __name__ == "__main__":
    harness.run([
        test_sigterm_with_a_stuck_output_pipe,
        test_sighup_with_a_stuck_output_pipe,
        test_sigint_with_a_stuck_output_pipe,
        test_sigquit_with_a_stuck_output_pipe,
        test_output_to_a_full_device,
        test_output_to_a_pipe_whose_reader_has_gone,
    ])
