"""The terminal's modes and answers at the edges of a run, each on a pseudo-terminal of its own:
keys typed before the program takes the terminal, answers to the start-up questions that come
late, and raw mode taken again after a stop that the program never saw."""

import os
import signal
import termios
import time

import harness
from harness import expect
from pty_run import CORNER, Run, exited_with, status_text

F1 = b"\x1bOP"
F3 = b"\x1bOR"
PROMPT = b" Enter factional coordinate value : "
# What xterm answers: the cursor style (DECRQSS), the cursor colour, the device attributes.
ANSWERS = b"\x1bP1$r6 q\x1b\\" + b"\x1b]12;rgb:1234/5678/9abc\x07" + b"\x1b[?64;1;2;6c"


def given_back(out):
    """What the program writes after showing the cursor for the last time."""
    return out[out.rfind(b"\x1b[?25h") + 6:]


def test_keys_typed_before_the_start_are_kept(binary):
    # Typed while the terminal is still the shell's: taking it into raw mode keeps them.
    with Run(binary, typed_ahead=F1) as run:
        expect(run.read_until(PROMPT), "F1, typed before the start, opens the F1 prompt:\n"
               f"{run.seen[-400:]!r}")


def test_late_answers_are_waited_for_at_the_end(binary):
    # The run ends at once, and the terminal answers the start-up questions a little later,
    # still within the wait for them: the answers are read (never left for the shell to find)
    # and the cursor style and colour they report are given back.
    with Run(binary) as run:
        expect(run.read_until(CORNER), "the menu is drawn")
        run.write(F3)
        expect(run.read_until("║".encode()), "the credits are shown")
        run.write(b"x")
        time.sleep(0.1)
        run.write(ANSWERS)
        status = run.wait()
        expect(exited_with(status, 0), f"the run ends ({status_text(status)})")
        back = given_back(run.seen)
        expect(b"\x1b[6 q" in back and b"\x1b]12;rgb:1234/5678/9abc\x07" in back,
               f"the reported cursor style and colour are given back: {back!r}")


def test_raw_mode_again_after_a_stop_it_did_not_see(binary):
    # SIGSTOP cannot be caught: the terminal keeps the program's modes while it is stopped,
    # and a shell sets its own meanwhile. On SIGCONT the program takes raw mode again.
    with Run(binary) as run:
        expect(run.read_until(CORNER), "the menu is drawn")
        raw = run.settings()
        expect(raw != run.settings_before, "raw mode while running")
        os.kill(run.program_pid, signal.SIGSTOP)
        time.sleep(0.1)
        termios.tcsetattr(run.master, termios.TCSANOW, run.settings_before)
        os.kill(run.program_pid, signal.SIGCONT)
        deadline = time.time() + 5
        while run.settings() != raw and time.time() < deadline:
            run.drain(0.05)
        expect(run.settings() == raw, f"raw mode again after continuing:\n{raw}\n"
               f"{run.settings()}")
        run.write(F1)
        expect(run.read_until(PROMPT), "the keys are read as before")


if __name__ == "__main__":
    harness.run([
        test_keys_typed_before_the_start_are_kept,
        test_late_answers_are_waited_for_at_the_end,
        test_raw_mode_again_after_a_stop_it_did_not_see,
    ])
