"""Over a slow link: a terminal that stops reading while the window is resized again and again
ends up showing the latest screen whole; the ending signals still end the run meanwhile; typing
at 9600 baud is echoed without a backlog; endless redirected input still shows the menu.

The program runs behind the slow link (slow_link.py) in tmux, which is the terminal: what tmux
shows is what a user behind the link sees."""

import os
import signal
import subprocess
import tempfile
import time

import harness
from harness import MENU, Session, expect, expect_rows

F1_PROMPT = " Enter factional coordinate value : ? "
FIELD = 8 + len(F1_PROMPT)


def field(rows):
    return rows[16][FIELD - 1:74].rstrip()


def start_f1(s):
    s.wait_for_menu()
    s.keys("F1")
    return s.wait_for_text(17, F1_PROMPT, 8, timeout=20)


def resize(s, columns, rows):
    s.tmux("resize-window", "-t", "e2e", "-x", str(columns), "-y", str(rows))


def resize_many(s, times):
    """Resizes the window, each resize seen on its own (tmux passes a pane's new size on after a
    short delay): each costs a whole screen, more than a terminal that is not read holds."""
    for i in range(times):
        resize(s, 80 + 20 * (i % 3), 25 + 5 * (i % 2))
        time.sleep(0.3)
    resize(s, 80, 25)
    time.sleep(0.3)


def test_a_stopped_reader_and_resizes_end_with_the_screen_whole(binary):
    with Session(binary, link=[]) as s:
        start_f1(s)
        s.type("12")
        s.wait_for(lambda r: field(r) == "12", "the line to read 12")
        expected = s.rows()
        s.link_command(pause=True)
        resize_many(s, 16)
        s.type("3")  # typed while the terminal takes nothing
        time.sleep(0.5)
        s.link_command(pause=False)
        rows = s.wait_for(lambda r: field(r) == "123", "the line to read 123", timeout=20)
        time.sleep(0.5)
        rows = s.rows()
        expect_rows(rows, 1, MENU, "the menu, whole")
        expect_rows(rows, 15, [r[:80] for r in expected[14:16]], "the F1 box, whole")
        expect(rows[16][:FIELD - 1] == expected[16][:FIELD - 1], "the prompt", rows)
        s.keys("Enter")
        s.wait_for_text(20, " 123 Converts to:", 8)


def program_alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split()[2] != "Z"
    except OSError:
        return False


def check_signal_while_the_terminal_takes_nothing(binary, signal_number):
    with Session(binary, link=[]) as s:
        start_f1(s)
        pid = s.program_pid()
        s.link_command(pause=True)
        resize_many(s, 16)
        time.sleep(0.3)
        os.kill(pid, signal_number)
        deadline = time.time() + 10
        while program_alive(pid) and time.time() < deadline:
            time.sleep(0.05)
        ended = not program_alive(pid)
        s.link_command(pause=False)
        expect(ended, f"signal {signal_number} ends the run while the terminal takes nothing")
        report = s.link_report()
        expect(report["status"] == 128 + signal_number, f"ended by the signal: {report}")
        expect(report["after"] == report["before"], "the terminal's modes are given back")


def test_sigterm_while_the_terminal_takes_nothing(binary):
    check_signal_while_the_terminal_takes_nothing(binary, signal.SIGTERM)


def test_sighup_while_the_terminal_takes_nothing(binary):
    check_signal_while_the_terminal_takes_nothing(binary, signal.SIGHUP)


def test_the_end_while_the_terminal_takes_nothing(binary):
    # F3 and a key reach the program; its last frame and give-back cannot: the end waits for
    # them a bounded time, then gives the modes back all the same.
    with Session(binary, link=[]) as s:
        s.wait_for_menu()
        pid = s.program_pid()
        s.link_command(pause=True)
        resize_many(s, 16)
        s.keys("F3")
        time.sleep(0.5)
        s.keys("x")
        deadline = time.time() + 10
        while program_alive(pid) and time.time() < deadline:
            time.sleep(0.05)
        ended = not program_alive(pid)
        s.link_command(pause=False)
        expect(ended, "the run ends while the terminal takes nothing")
        report = s.link_report()
        expect(report["status"] == 0, f"a normal end: {report['status']}")
        expect(report["after"] == report["before"], "the terminal's modes are given back")


def test_typing_and_resizes_at_9600_baud(binary):
    text = "1234567890" * 4
    with Session(binary, link=["--baud", "9600"]) as s:
        start_f1(s)
        s.link_command(type=text, interval=0.1)
        time.sleep(1.0)
        resize(s, 100, 30)
        time.sleep(0.3)
        resize(s, 80, 25)
        # Generous: typing ends after 4 s; a backlog of frames would take far longer.
        rows = s.wait_for(lambda r: field(r) == text[:74 - FIELD + 1].rstrip() or
                          r[16][FIELD - 1:].startswith(text[:20]), "every key echoed",
                          timeout=15)
        time.sleep(1.0)
        rows = s.rows()
        expect_rows(rows, 1, MENU, "the menu, whole after the resizes")
        expect(rows[16][FIELD - 1:].rstrip().startswith(text[:30]), "the typed line", rows)


def test_endless_redirected_input_shows_the_menu(binary):
    # Input that is always there to be read: a frame is due all the same.
    with Session(binary, stdin="/dev/zero") as s:
        s.wait_for_menu()
        os.kill(s.program_pid(), signal.SIGTERM)
        expect(s.exit_status() == 128 + signal.SIGTERM, "ended by the signal")
    # Input that comes as fast as a writer makes it.
    with tempfile.TemporaryDirectory(prefix="talvexor-yes-") as d:
        fifo = os.path.join(d, "in")
        os.mkfifo(fifo)
        with Session(binary, stdin=fifo) as s:
            yes = subprocess.Popen(["sh", "-c", f"exec yes > '{fifo}'"])
            try:
                s.wait_for_menu()
            finally:
                yes.kill()
                yes.wait()
            expect(s.exit_status() == 0, "the end of the input ends the run")


if __name__ == "__main__":
    harness.run([
        test_a_stopped_reader_and_resizes_end_with_the_screen_whole,
        test_sigterm_while_the_terminal_takes_nothing,
        test_sighup_while_the_terminal_takes_nothing,
        test_the_end_while_the_terminal_takes_nothing,
        test_typing_and_resizes_at_9600_baud,
        test_endless_redirected_input_shows_the_menu,
    ])
