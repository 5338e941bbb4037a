"""The terminal's description is read only from a regular file: a FIFO nobody writes, or a link
to the terminal itself, where the description would be never holds up the start, and the
user's typing stays the program's."""

import os
import shutil
import tempfile

import harness
from harness import expect
from pty_run import CORNER, Run

F1_PROMPT = b"Enter factional coordinate value"


def check_start_with(binary, make):
    directory = tempfile.mkdtemp(prefix="talvexor-terminfo-")
    try:
        os.mkdir(os.path.join(directory, "x"))
        make(os.path.join(directory, "x", "xterm"))
        # Every place a description is looked for leads to the odd file first.
        env = {"TERMINFO": directory, "TERMINFO_DIRS": directory, "HOME": directory}
        os.symlink(directory, os.path.join(directory, ".terminfo"))
        with Run(binary, env=env) as run:
            expect(run.read_until(CORNER, timeout=5), "the menu is drawn at once")
            run.write(b"\x1bOP")
            expect(run.read_until(F1_PROMPT, timeout=5), "F1 typed at the menu is taken")
            run.write(b"5\r")
            expect(run.read_until(b"Converts to:", timeout=5), "the typed line is the program's")
            run.write(b"x\x1bOR")
            run.read_until(CORNER, timeout=5)
            run.write(b"x")
            status = run.wait()
            expect(status is not None and os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0,
                   f"the run ends normally: {status}")
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def test_a_fifo_as_the_description(binary):
    check_start_with(binary, os.mkfifo)


def test_a_link_to_the_terminal_as_the_description(binary):
    check_start_with(binary, lambda path: os.symlink("/dev/tty", path))


def test_a_link_to_standard_input_as_the_description(binary):
    check_start_with(binary, lambda path: os.symlink("/proc/self/fd/0", path))


if __name__ == "__main__":
    harness.run([
        test_a_fifo_as_the_description,
        test_a_link_to_the_terminal_as_the_description,
        test_a_link_to_standard_input_as_the_description,
    ])
