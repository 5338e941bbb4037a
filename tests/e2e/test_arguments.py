"""The program's arguments: --help and --version (and -h, -V) print their text to standard output
and end without touching the terminal, with status 0, or 1 when standard output cannot take the
text (a full disk, a reader gone, a closed descriptor), never killed by SIGPIPE; any argument the
program does not know is a usage error: one line on standard error, status 2, the terminal left
alone."""

import os
import pty
import re
import select
import subprocess
import tempfile
import termios

import harness
from harness import expect

ENV = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm")
VERSION = rb"talvexor [0-9]+(\.[0-9]+)+\n"


def program(binary):
    """The command that starts the program: under wine for a Windows build."""
    if binary.endswith(".exe"):
        return ["wine", binary]
    return [binary]


class Done:
    def __init__(self, returncode, stdout, stderr):
        self.returncode, self.stdout, self.stderr = returncode, stdout, stderr


def run(binary, arguments, stdin=subprocess.DEVNULL, stdout=None, command=None):
    """The program's status and what it wrote. Its output is taken into files rather than pipes:
    wine's helper processes, which may outlive the program, would hold a pipe open."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        returncode = subprocess.run(command or [*program(binary), *arguments], stdin=stdin,
                                    stdout=out if stdout is None else stdout, stderr=err,
                                    timeout=60, env=ENV, start_new_session=True).returncode
        out.seek(0)
        err.seek(0)
        return Done(returncode, out.read(), err.read())


def on_terminal(binary, arguments):
    """Runs the program with a pseudo-terminal as its standard input and output (standard error a
    pipe): its status, its standard error, what it wrote to the terminal and whether the
    terminal's settings are as they were."""
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)
    err = tempfile.TemporaryFile()
    child = subprocess.Popen([*program(binary), *arguments], stdin=slave, stdout=slave,
                             stderr=err, env=ENV, start_new_session=True)
    try:
        status = child.wait(timeout=20)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
        status = None
    err.seek(0)
    stderr = err.read()
    err.close()
    written = b""
    while select.select([master], [], [], 0.2)[0]:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        written += chunk
    unchanged = termios.tcgetattr(slave) == before
    os.close(slave)
    os.close(master)
    return status, stderr, written, unchanged


def test_version_and_help_answer_without_the_terminal(binary):
    for arguments in (["--version"], ["-V"], ["--version", "--bogus"], ["-V", "extra"]):
        status, stderr, written, unchanged = on_terminal(binary, arguments)
        expect(status == 0, f"{arguments}: status {status}, stderr {stderr!r}")
        # (Under wine the terminal shows wine's own drawing of its console: the text is looked
        # at through a pipe below.)
        expect(binary.endswith(".exe") or
               re.fullmatch(VERSION, written.replace(b"\r\n", b"\n")) is not None,
               f"{arguments}: one line with the name and the version: {written!r}")
        expect(stderr == b"" and unchanged, f"{arguments}: {stderr!r}, terminal unchanged "
               f"{unchanged}")
        done = run(binary, arguments)
        expect(done.returncode == 0 and
               re.fullmatch(VERSION, done.stdout.replace(b"\r\n", b"\n")) is not None,
               f"{arguments} into a pipe: status {done.returncode}, {done.stdout!r}")
    for arguments in (["--help"], ["-h"]):
        done = run(binary, arguments)
        expect(done.returncode == 0, f"{arguments}: status {done.returncode}")
        text = done.stdout.decode()
        for part in ("talvexor", "F1", "F2", "F3", "--help", "--version", "The manual: "):
            expect(part in text, f"{part!r} in the help:\n{text}")
        expect("\x1b" not in text, "no terminal sequences")
        expect(done.stderr == b"", f"nothing on standard error: {done.stderr!r}")


def test_unknown_arguments_are_usage_errors_that_leave_the_terminal_alone(binary):
    for arguments, named in ((["-x"], "-x"), (["--versions"], "--versions"),
                             (["--Help"], "--Help"), (["-hV"], "-hV"), (["file.txt"], "file.txt"),
                             (["--bogus", "--help"], "--bogus"), (["-v"], "-v")):
        status, stderr, written, unchanged = on_terminal(binary, arguments)
        expect(status == 2, f"{arguments}: status {status}")
        lines = stderr.replace(b"\r\n", b"\n").decode().splitlines()
        expect(len(lines) == 1 and f"'{named}'" in lines[0] and "--help" in lines[0],
               f"{arguments}: one line that names {named!r} and points to --help: {lines}")
        expect(written == b"", f"{arguments}: nothing written to the terminal: {written[:80]!r}")
        expect(unchanged, f"{arguments}: the terminal's settings are as they were")


def test_output_that_cannot_take_the_text_is_status_1(binary):
    for arguments in (["--version"], ["--help"]):
        # A full disk: said on standard error.
        with open("/dev/full", "wb") as full:
            done = run(binary, arguments, stdout=full)
        expect(done.returncode == 1, f"{arguments} to /dev/full: status {done.returncode}")
        expect(done.stderr.strip() != b"", f"{arguments} to /dev/full: the error is said")
        # A reader gone: a failed write, not a death by SIGPIPE (the default action restored
        # for the child, as a shell gives it).
        read_end, write_end = os.pipe()
        os.close(read_end)
        done = run(binary, arguments, stdout=write_end)
        os.close(write_end)
        expect(done.returncode == 1, f"{arguments} into a closed pipe: status {done.returncode}")
        # Standard output closed: the same answer on every system.
        done = run(binary, arguments,
                   command=["sh", "-c", 'exec "$@" >&-', "sh", *program(binary), *arguments])
        expect(done.returncode == 1, f"{arguments} >&-: status {done.returncode}")
        expect(b"standard output" in done.stderr, f"{arguments} >&-: said: {done.stderr!r}")


if __name__ == "__main__":
    harness.run([
        test_version_and_help_answer_without_the_terminal,
        test_unknown_arguments_are_usage_errors_that_leave_the_terminal_alone,
        test_output_that_cannot_take_the_text_is_status_1,
    ])
