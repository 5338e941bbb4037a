"""The batch conversion as users run it: files and standard input both ways, the failed lines
marked and said, missing files, usage errors, a full disk, a closed standard output, `| head` on
endless input, and the progress line on a terminal."""

import os
import pty
import select
import signal
import subprocess
import tempfile
import time

import harness
from harness import expect

ENV = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm")


def run(binary, arguments, stdin=b"", stdout=subprocess.PIPE):
    return subprocess.run([binary, *arguments], input=stdin, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=60, env=ENV, start_new_session=True)


def test_files_and_standard_input_both_ways(binary):
    with tempfile.TemporaryDirectory() as folder:
        decimal = os.path.join(folder, "decimal.txt")
        with open(decimal, "wb") as f:
            f.write(b"32.50834\n-32.50834\r\n\nnorth\n12345678\n0.5")
        done = run(binary, ["--to-dms", decimal])
        expect(done.stdout == b"32\t30\t30\n-33\t29\t29.9\n\nerror\n1.234568E+07\t0\t0\n0\t30\t0\n",
               f"the output lines: {done.stdout!r}")
        expect(done.stderr == f"talvexor: {decimal}:4: not a decimal value (the F1 prompt answers "
               "Redo from start)\n".encode(), f"the message: {done.stderr!r}")
        expect(done.returncode == 1, f"status {done.returncode} with a failed line")
        # The output of one direction, its tabs made commas, is the input of the other.
        dms = b"".join(line.replace(b"\t", b",") + b"\n"
                       for line in done.stdout.splitlines() if line not in (b"", b"error"))
        back = run(binary, ["--to-decimal", "-"], stdin=dms)
        expect((back.returncode, back.stdout, back.stderr) ==
               (0, b"32.50834\n-32.50836\n1.234568E+07\n.5\n", b""),
               f"back: {back.returncode} {back.stdout!r} {back.stderr!r}")
        # Two files and standard input between them, in order.
        done = run(binary, ["--to-decimal", decimal, "-", decimal], stdin=b"1,30,0\n")
        expect(done.stdout.count(b"\n") == 6 + 1 + 6 and b"\n1.5\n" in done.stdout,
               f"every line of each: {done.stdout!r}")


def test_missing_files_and_usage_errors(binary):
    with tempfile.TemporaryDirectory() as folder:
        present = os.path.join(folder, "present.txt")
        with open(present, "wb") as f:
            f.write(b"1.5\n")
        missing = os.path.join(folder, "missing.txt")
        done = run(binary, ["--to-dms", missing, present, folder])
        expect(done.returncode == 1, f"status {done.returncode}")
        expect(done.stdout == b"1\t30\t0\n", f"the file that is there converted: {done.stdout!r}")
        lines = done.stderr.decode().splitlines()
        expect(len(lines) == 2 and lines[0] == f"talvexor: {missing}: No such file or directory"
               and lines[1].startswith(f"talvexor: {folder}: "), f"said: {lines}")
    for arguments in (["--to-dms", "--to-decimal"], ["--to-dms", "--bogus"], ["x", "--to-dm"]):
        done = run(binary, arguments)
        expect(done.returncode == 2 and done.stdout == b"" and
               len(done.stderr.splitlines()) == 1, f"{arguments}: {done.returncode} "
               f"{done.stderr!r}")


def test_write_errors(binary):
    lines = b"1.5\n" * 100000
    with open("/dev/full", "wb") as full:
        done = run(binary, ["--to-dms"], stdin=lines, stdout=full)
    expect(done.returncode == 1 and b"standard output: No space left on device" in done.stderr,
           f"a full disk: {done.returncode} {done.stderr!r}")
    done = subprocess.run(["sh", "-c", 'exec "$@" >&-', "sh", binary, "--to-decimal"],
                          input=b"1,2,3\n", stderr=subprocess.PIPE, timeout=60)
    expect(done.returncode == 1 and b"standard output" in done.stderr,
           f"a closed standard output: {done.returncode} {done.stderr!r}")
    # Endless input into `head`: the run ends when head has gone, quietly.
    with tempfile.TemporaryDirectory() as folder:
        pipeline = subprocess.Popen(
            ["sh", "-c", 'yes 12.25 | "$1" --to-dms 2>"$2"/err | head -n 2; cat "$2"/err', "sh",
             binary, folder], stdout=subprocess.PIPE, start_new_session=True)
        try:
            out, _ = pipeline.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            os.killpg(pipeline.pid, signal.SIGKILL)
            pipeline.communicate()
            out = b"(still running after 60 s)"
    expect(out == b"12\t15\t0\n12\t15\t0\n", f"head's lines, then no message: {out!r}")


def test_a_live_source_is_answered_line_by_line(binary):
    child = subprocess.Popen([binary, "--to-decimal"], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV)
    try:
        answers = []
        for line in (b"1,30,0\n", b"2,15,0\n"):
            child.stdin.write(line)
            child.stdin.flush()
            ready = select.select([child.stdout], [], [], 10)[0]
            answers.append(os.read(child.stdout.fileno(), 4096) if ready else b"(nothing)")
        child.stdin.close()
        status = child.wait(timeout=30)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    expect(answers == [b"1.5\n", b"2.25\n"] and status == 0,
           f"each line answered before the next is typed: {answers}, status {status}")


def test_progress_line_on_a_terminal(binary):
    master, slave = pty.openpty()
    child = subprocess.Popen([binary, "--to-dms"], stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=slave, env=ENV)
    os.close(slave)
    # Lines enough for a few reads, the rest after more than a second.
    child.stdin.write(b"1.5\n" * 200000)
    child.stdin.flush()
    time.sleep(1.6)
    child.stdin.write(b"2.5\n" * 200000)
    child.stdin.close()
    seen = b""
    while True:
        ready = select.select([master], [], [], 10)[0]
        if not ready:
            break
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    status = child.wait(timeout=30)
    os.close(master)
    expect(status == 0, f"status {status}")
    expect(b"\rtalvexor: " in seen and b" lines" in seen, f"a progress line: {seen!r}")
    last = seen.rstrip(b" ").rsplit(b"\r", 2)
    expect(seen.endswith(b"\r") and last[-2].strip(b" ") == b"",
           f"the line cleared at the end: {seen[-120:]!r}")


if __name__ == "__main__":
    harness.run([
        test_files_and_standard_input_both_ways,
        test_missing_files_and_usage_errors,
        test_write_errors,
        test_a_live_source_is_answered_line_by_line,
        test_progress_line_on_a_terminal,
    ])
