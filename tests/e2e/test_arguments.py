"""The program's arguments: --version and --help print their text to standard output and end
with status 0 without touching the terminal; any other argument changes nothing in a run."""

import os
import re
import subprocess

import harness
from harness import expect

# F3, then a key: the whole run, as redirected input.
KEYS = b"\x1bORx"


def run(binary, arguments, stdin=b""):
    return subprocess.run([binary, *arguments], input=stdin, capture_output=True, timeout=60,
                          env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm"),
                          start_new_session=True)


def test_version_is_one_line(binary):
    done = run(binary, ["--version"])
    expect(done.returncode == 0, f"status {done.returncode}")
    expect(re.fullmatch(rb"talvexor [0-9]+(\.[0-9]+)+\n", done.stdout) is not None,
           f"one line with the name and the version: {done.stdout!r}")
    expect(done.stderr == b"", f"nothing on standard error: {done.stderr!r}")


def test_help_names_the_keys_and_the_manual(binary):
    done = run(binary, ["--help"])
    expect(done.returncode == 0, f"status {done.returncode}")
    text = done.stdout.decode()
    for part in ("talvexor", "F1", "F2", "F3", "man talvexor"):
        expect(part in text, f"{part!r} in the help:\n{text}")
    expect("\x1b" not in text, "no terminal sequences: the terminal is not touched")


def test_other_arguments_change_nothing(binary):
    plain = run(binary, [], KEYS)
    expect(plain.returncode == 0, f"status {plain.returncode}")
    expect(b"\xc9" in plain.stdout, "the run shows the menu box on the redirected output")
    for arguments in (["-v"], ["--versions"], ["file.txt", "-x"]):
        done = run(binary, arguments, KEYS)
        expect((done.returncode, done.stdout) == (plain.returncode, plain.stdout),
               f"{arguments} runs the converter as no arguments do")


def test_unwritable_output_is_a_failure(binary):
    with open("/dev/full", "wb") as full:
        done = subprocess.run([binary, "--version"], stdout=full, stdin=subprocess.DEVNULL,
                              timeout=60)
    expect(done.returncode == 1, f"status {done.returncode} when the line could not be written")


if __name__ == "__main__":
    harness.run([
        test_version_is_one_line,
        test_help_names_the_keys_and_the_manual,
        test_other_arguments_change_nothing,
        test_unwritable_output_is_a_failure,
    ])
