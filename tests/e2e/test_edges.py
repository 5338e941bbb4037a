"""Runs at the edges, each on a pseudo-terminal of its own: standard descriptors closed at start,
redirected input that is slow, endless or outlived by its terminal, window sizes far beyond any
display, memory running out, and stop signals arriving while the program dies."""

import fcntl
import os
import random
import re
import signal
import struct
import termios
import threading
import time

import harness
from harness import expect
from pty_run import CORNER, STOPPED, Run, exited_with, killed_by, status_text

MENU_TOP = harness.MENU[0].strip().encode()
PROMPT = b" Enter factional coordinate value : "
SETUP = b"\x1b[?25l"  # the start has hidden the cursor: the program has taken the terminal
SHOWN = b"\x1b[?25h"  # the cursor shown again: the terminal has been given back


def text_of(output):
    """The terminal's output without its control sequences."""
    return re.sub(rb"\x1b(\[[0-?]*[ -/]*[@-~]|[=>])", b"", output)


def link(pid, fd):
    try:
        return os.readlink(f"/proc/{pid}/fd/{fd}")
    except OSError:
        return None


def terminal_descriptors(pid):
    """The program's descriptors that are open on a terminal."""
    fds = []
    for name in os.listdir(f"/proc/{pid}/fd"):
        target = link(pid, name)
        if target is not None and (target.startswith("/dev/pts/") or target == "/dev/tty"):
            fds.append(int(name))
    return sorted(fds)


def expect_given_back(run, status, what):
    after = run.settings()
    expect(after == run.settings_before, f"{what}: the terminal's settings are as they were "
           f"({status_text(status)}):\n{run.settings_before}\n{after}")


# --- Closed standard descriptors -----------------------------------------------------------

def test_closed_output_or_error_is_held_by_dev_null(binary):
    # Standard output or error closed at start: /dev/null takes its place, so the program's own
    # terminal descriptor cannot. Closed output then behaves as output redirected to /dev/null:
    # the typing stays on the screen, drawn as glyphs; nothing meant for the file (the prompt,
    # control bytes written raw) reaches the terminal.
    for closed in (1, 2):
        with Run(binary, close=(closed,)) as run:
            expect(run.read_until(b"\x1b[2J"), f"fd {closed} closed: the first frame was drawn")
            pid = run.program_pid
            expect(link(pid, closed) == "/dev/null",
                   f"fd {closed} closed: it is /dev/null, not {link(pid, closed)}")
            open_on_terminal = [fd for fd in terminal_descriptors(pid) if fd != closed]
            own = [fd for fd in open_on_terminal if fd > 2]
            expect(own, f"fd {closed} closed: the terminal has a descriptor above 2: "
                   f"{terminal_descriptors(pid)}")
            run.write(b"\x1bOP")  # F1
            time.sleep(0.2)
            run.write(b"1.5\x0f\x18\x01\x1a")
            typed = text_of(run.drain(0.5))
            if closed == 1:
                expect(PROMPT not in run.seen, f"the prompt went to /dev/null: {run.seen!r}")
                for raw in b"\x0f\x18\x01\x1a":
                    expect(bytes([raw]) not in typed, f"byte {raw:#04x} reached the terminal "
                           f"raw: {typed!r}")
                expect(typed.count(b"1.5") == 1, f"the typing shown once: {typed!r}")
                expect("☼↑☺→".encode() in typed, f"the control keys shown as glyphs: {typed!r}")
                run.write(b"\x03")  # Ctrl+C: the break ends the run (no hold: output redirected)
            else:
                expect(PROMPT in run.seen, f"the prompt is on the screen: {run.seen!r}")
                run.write(b"\x03")  # Ctrl+C: the break, then the hold prompt takes a key
                expect(run.read_until(b"Hit any key"), f"the hold prompt: {run.seen[-300:]!r}")
                run.write(b"z")
            status = run.wait()
            expect(exited_with(status, 0), f"fd {closed} closed: {status_text(status)}")
            expect_given_back(run, status, f"fd {closed} closed")


def test_closed_input_is_the_end_of_input(binary):
    # Standard input closed at start is an empty input, as /dev/null is: the run ends at once,
    # writing exactly what a run on /dev/null writes.
    outputs = []
    for closed in (True, False):
        null = None if closed else os.open("/dev/null", os.O_RDONLY)
        with Run(binary, close=(0,) if closed else (), stdin=null) as run:
            status = run.wait()
            what = "closed" if closed else "/dev/null"
            expect(exited_with(status, 0), f"standard input {what}: {status_text(status)}")
            expect_given_back(run, status, f"standard input {what}")
            outputs.append(run.seen)
        if null is not None:
            os.close(null)
    expect(outputs[0] == outputs[1],
           f"closed input and /dev/null write the same:\n{outputs[0]!r}\n{outputs[1]!r}")


# --- Redirected input that waits ------------------------------------------------------------

def test_open_pipe_shows_the_menu_at_once_and_after_a_resize(binary):
    read_end, write_end = os.pipe()
    try:
        with Run(binary, stdin=read_end) as run:
            os.close(read_end)
            read_end = None
            expect(run.read_until(CORNER, timeout=2.0),
                   f"the menu is shown while the pipe waits: {run.seen!r}")
            expect(MENU_TOP in run.seen, "the menu's top row was drawn")
            # A resize while the read waits: the screen is drawn again, whole.
            fcntl.ioctl(run.master, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
            expect(run.read_until(CORNER, timeout=2.0), "the menu is drawn again after a resize")
            expect(b"\x1b[2J" in run.seen[-4000:], "the repaint starts with a clear")
            # Bytes that arrive later are taken; the end of the input ends the run.
            os.write(write_end, b"x")
            time.sleep(0.1)
            os.close(write_end)
            write_end = None
            status = run.wait()
            expect(exited_with(status, 0), f"the end of the pipe ends the run: "
                   f"{status_text(status)}")
            expect_given_back(run, status, "after the pipe's end")
    finally:
        for fd in (read_end, write_end):
            if fd is not None:
                os.close(fd)


def test_hangup_while_reading_redirected_input_ends_the_run(binary):
    # SIGHUP ignored (nohup), standard input an open pipe that sends nothing: closing the
    # terminal ends the run, as it does at a wait for a key.
    read_end, write_end = os.pipe()
    try:
        with Run(binary, stdin=read_end, ignore_sighup=True) as run:
            os.close(read_end)
            read_end = None
            expect(run.read_until(SETUP), "the program took the terminal")
            time.sleep(0.2)
            run.close()
            status = run.wait()
            expect(exited_with(status, 0), f"the terminal's end ends the run: "
                   f"{status_text(status)}")
    finally:
        for fd in (read_end, write_end):
            if fd is not None:
                os.close(fd)


def test_interrupt_keys_stop_a_run_on_redirected_input(binary):
    # The keyboard is not the program's input: the terminal's interrupt and quit keys (as the
    # user has set them) end the run as the signals do, with the terminal given back.
    def intr_ctrl_x(mode):
        mode[6][termios.VINTR] = b"\x18"

    cases = [
        ("Ctrl+C, endless input", "/dev/zero", None, b"\x03", signal.SIGINT),
        ("Ctrl+\\, endless input", "/dev/zero", None, b"\x1c", signal.SIGQUIT),
        ("intr set to Ctrl+X", "/dev/zero", intr_ctrl_x, b"\x18", signal.SIGINT),
        ("Ctrl+C, a pipe that waits", None, None, b"\x03", signal.SIGINT),
    ]
    for what, path, change, key, signal_number in cases:
        if path is None:
            read_end, write_end = os.pipe()
        else:
            read_end, write_end = os.open(path, os.O_RDONLY), None
        try:
            with Run(binary, stdin=read_end, termios_change=change) as run:
                os.close(read_end)
                read_end = None
                expect(run.read_until(SETUP), f"{what}: the program took the terminal")
                time.sleep(0.1)
                run.write(key)
                status = run.wait()
                expect(killed_by(status, signal_number), f"{what}: {status_text(status)}")
                expect_given_back(run, status, what)
                expect(run.seen.rfind(SHOWN) > run.seen.find(SETUP),
                       f"{what}: the cursor is shown again: {run.seen[-200:]!r}")
        finally:
            for fd in (read_end, write_end):
                if fd is not None:
                    os.close(fd)


def process_state(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def test_suspend_key_stops_a_run_on_redirected_input(binary):
    # The suspend key too: the terminal is given back while the program is stopped and taken
    # again when it continues; the interrupt key then still ends it.
    read_end, write_end = os.pipe()
    try:
        with Run(binary, stdin=read_end) as run:
            os.close(read_end)
            read_end = None
            expect(run.read_until(CORNER), "the menu is shown while the pipe waits")
            raw = run.settings()
            expect(raw != run.settings_before, "the terminal is in the program's mode")
            run.write(b"\x1a")
            deadline = time.time() + 5
            while process_state(run.pid) != "T" and time.time() < deadline:
                time.sleep(0.02)
            expect(process_state(run.pid) == "T", "Ctrl+Z stopped the program")
            expect(run.settings() == run.settings_before, "the terminal is given back while "
                   "the program is stopped")
            os.kill(run.pid, signal.SIGCONT)
            while run.settings() != raw and time.time() < deadline:
                time.sleep(0.02)
            expect(run.settings() == raw, "the program's mode again after continuing")
            run.write(b"\x03")
            status = run.wait()
            expect(killed_by(status, signal.SIGINT), f"Ctrl+C then: {status_text(status)}")
            expect_given_back(run, status, "after the stop and Ctrl+C")
    finally:
        for fd in (read_end, write_end):
            if fd is not None:
                os.close(fd)


# --- Huge windows and memory ------------------------------------------------------------------

def test_huge_windows_run_normally(binary):
    # The screen is held up to its bound; a larger terminal shows the program in its top-left
    # part. A whole round, F1 with a value, then F3, each step within a few seconds.
    for rows, columns in ((65535, 65535), (10000, 10000), (40, 5000), (3000, 100)):
        what = f"{columns}x{rows}"
        with Run(binary, rows=rows, columns=columns) as run:
            expect(run.read_until(CORNER, timeout=10.0), f"{what}: the menu was drawn")
            expect(MENU_TOP in run.seen, f"{what}: the menu's top row was drawn")
            run.write(b"\x1bOP")
            expect(run.read_until(PROMPT, timeout=10.0), f"{what}: the F1 prompt")
            run.write(b"32.50834\r")
            expect(run.read_until(b" 30 seconds.", timeout=10.0), f"{what}: the result")
            run.write(b"z\x1bOR")  # the key ends the hold; F3 waits for the menu
            expect(run.read_until(b"Quorvelle", timeout=10.0), f"{what}: the credits")
            run.write(b"z")
            status = run.wait(10.0)
            expect(exited_with(status, 0), f"{what}: {status_text(status)}")
            expect_given_back(run, status, what)


def peak_memory(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmPeak:"):
                return int(line.split()[1]) * 1024
    raise harness.Failure("no VmPeak")


def test_memory_running_out_gives_a_message_after_the_terminal(binary):
    # Address-space limits between what a small window needs and what the largest screen needs:
    # every run either works or ends with the message after the terminal has been given back,
    # exit status 255; never an uncaught exception. At least one limit must be too small.
    if harness.EMULATOR:
        raise harness.Skip(f"under {harness.EMULATOR} the address space and the peak memory "
                           "are the emulator's, not the program's")
    peaks = []
    for rows, columns in ((25, 80), (65535, 65535)):
        with Run(binary, rows=rows, columns=columns) as run:
            expect(run.read_until(CORNER, timeout=10.0), f"{columns}x{rows}: the menu")
            peaks.append(peak_memory(run.program_pid))
    small, large = peaks
    expect(large > small, f"the largest screen needs more memory: {small} vs {large}")
    out_of_memory = 0
    steps = 12
    for step in range(steps + 1):
        limit = small + (large - small) * step // steps
        with Run(binary, rows=65535, columns=65535, address_space=limit) as run:
            run.read_until(CORNER, timeout=10.0)
            if CORNER in run.seen:
                run.write(b"\x1bORz")
            status = run.wait(10.0)
            what = f"address space {limit}"
            expect(b"terminate called" not in run.seen, f"{what}: uncaught: {run.seen[-300:]!r}")
            expect_given_back(run, status, what)
            if exited_with(status, 0):
                continue
            expect(exited_with(status, 255), f"{what}: {status_text(status)}")
            message = run.seen.rfind(b"talvexor: Out of memory\r\n")
            expect(message >= 0, f"{what}: the message: {run.seen[-300:]!r}")
            if SETUP in run.seen:
                given_back = run.seen.rfind(SHOWN)
                expect(run.seen.find(SETUP) < given_back < message,
                       f"{what}: the message follows the give-back: {run.seen[-300:]!r}")
            out_of_memory += 1
    expect(out_of_memory > 0, f"no limit between {small} and {large} ran out of memory")


# --- Stop signals while dying -------------------------------------------------------------------

def test_stop_signals_cannot_stop_a_dying_program(binary):
    # Under a parent with job control (a stopped process is really stopped), SIGTERM while
    # Ctrl+Z keeps arriving from the keyboard (the terminal's signal keys work again once it is
    # given back), and a stop signal sent right after SIGTERM, which then arrives while the
    # program dies: the program must die, never stop.
    stops = (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU)
    for round_number in range(45):
        stop_signal = stops[round_number % len(stops)]
        what = f"round {round_number}, {signal.Signals(stop_signal).name}"
        with Run(binary, job_control=True) as run:
            expect(run.read_until(CORNER), f"{what}: the menu")
            done = threading.Event()

            def storm():
                while not done.is_set():
                    try:
                        os.write(run.master, b"\x1a")
                    except OSError:
                        return

            writer = threading.Thread(target=storm)
            writer.start()
            try:
                time.sleep(random.uniform(0.0, 0.02))
                os.kill(run.program_pid, signal.SIGTERM)
                try:
                    os.kill(run.program_pid, stop_signal)
                except ProcessLookupError:
                    pass  # dead and reaped already
                status = run.wait(5.0)
            finally:
                done.set()
                writer.join()
            expect(not exited_with(status, STOPPED), f"{what}: the program was left stopped")
            expect(exited_with(status, 128 + signal.SIGTERM),
                   f"{what}: died by SIGTERM, not {status_text(status)}")


if __name__ == "__main__":
    harness.run([
        test_closed_output_or_error_is_held_by_dev_null,
        test_closed_input_is_the_end_of_input,
        test_open_pipe_shows_the_menu_at_once_and_after_a_resize,
        test_hangup_while_reading_redirected_input_ends_the_run,
        test_interrupt_keys_stop_a_run_on_redirected_input,
        test_suspend_key_stops_a_run_on_redirected_input,
        test_huge_windows_run_normally,
        test_memory_running_out_gives_a_message_after_the_terminal,
        test_stop_signals_cannot_stop_a_dying_program,
    ])
