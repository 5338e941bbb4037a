"""The program never leaves the terminal broken, uses no processor while it waits, survives a
resize, and follows redirected standard input and output."""

import os
import subprocess
import signal
import tempfile
import time

import harness
from harness import MENU, Session, expect, expect_rows


def check_signal_restores(binary, signal_number):
    with Session(binary) as s:
        s.wait_for_menu()
        pid = s.program_pid()
        os.kill(pid, signal_number)
        status = s.exit_status()
        expect(status == 128 + signal_number, f"exit status {status} after signal {signal_number}")
        before, after = s.stty()
        expect(before == after, f"stty settings changed:\n{before}\n{after}")
        _, _, visible = s.cursor()
        expect(visible, "the cursor is visible again")


def test_sigterm_restores_the_terminal(binary):
    check_signal_restores(binary, signal.SIGTERM)


def test_sighup_restores_the_terminal(binary):
    check_signal_restores(binary, signal.SIGHUP)


def test_sigint_and_sigquit_from_outside_restore_the_terminal(binary):
    check_signal_restores(binary, signal.SIGINT)
    check_signal_restores(binary, signal.SIGQUIT)


def test_crash_signal_restores_then_dies_by_it(binary):
    check_signal_restores(binary, signal.SIGSEGV)


def pane_stty(s):
    tty = s.tmux("display-message", "-p", "-t", "e2e", "#{pane_tty}").strip()
    return subprocess.run(["stty", "-g", "-F", tty], capture_output=True, text=True).stdout.strip()


def test_stop_gives_the_terminal_back_and_continue_takes_it_again(binary):
    with Session(binary) as s:
        s.wait_for_menu()
        pid = s.program_pid()
        raw = pane_stty(s)
        os.kill(pid, signal.SIGTSTP)
        deadline = time.time() + 5
        while pane_stty(s) == raw and time.time() < deadline:
            time.sleep(0.05)
        before = s.stty_before()
        expect(pane_stty(s) == before, "the terminal's settings are given back while stopped")
        _, _, visible = s.cursor()
        expect(visible, "the cursor is shown while stopped")
        os.kill(pid, signal.SIGCONT)
        while pane_stty(s) != raw and time.time() < deadline:
            time.sleep(0.05)
        expect(pane_stty(s) == raw, "raw mode again after continuing")
        s.tmux("send-keys", "-t", "e2e", "-R")  # the terminal is reset and cleared
        s.tmux("clear-history", "-t", "e2e")
        os.kill(pid, signal.SIGWINCH)
        s.wait_for_menu()
        s.keys("F1")
        s.wait_for_text(17, " Enter factional coordinate value : ? ", 8)


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def test_no_processor_time_while_waiting_at_the_menu(binary):
    with Session(binary) as s:
        s.wait_for_menu()
        pid = s.program_pid()
        start = cpu_ticks(pid)
        time.sleep(2.0)
        used = cpu_ticks(pid) - start
        expect(used <= 1, f"{used} clock ticks used in 2 s at the menu")


def test_resize_repaints_whole_screen(binary):
    with Session(binary) as s:
        s.wait_for_menu()
        s.keys("F1")
        s.wait_for_text(15, harness.PANEL[0])
        s.tmux("resize-window", "-t", "e2e", "-x", "60", "-y", "20")
        time.sleep(0.3)
        s.tmux("resize-window", "-t", "e2e", "-x", "80", "-y", "25")
        rows = s.wait_for(lambda r: r[:13] == [m.ljust(80) for m in MENU]
                          and r[14] == harness.PANEL[0].ljust(80), "the repainted screen")
        expect_rows(rows, 19, harness.PANEL[4:], "key panel after resize")
        expect(rows[16][7:45] == " Enter factional coordinate value : ? ", "the prompt", rows)
        expect_rows(rows, 24, ["", ""], "nothing left over below the panel")


def test_ascii_fallback_without_utf8(binary):
    with Session(binary, env={"LANG": "C", "LC_ALL": "C"}) as s:
        rows = s.wait_for(lambda r: r[0].startswith("    +" + "=" * 69 + "+"), "ASCII box")
        expect(rows[1].startswith("    |       Select by pressing"), "ASCII vertical line", rows)


def test_redirected_output_and_end(binary):
    # The console's writes go to the file, in the program's own code page, each line ended by
    # CR LF; the screen is only cleared.
    with Session(binary, stdout="out.txt") as s:
        s.program_pid()
        rows = s.settle(0.3)
        expect(all(r.strip() == "" for r in rows), "the screen is blank", rows)
        s.keys("F3")
        s.settle(0.2)
        s.keys("z")
        expect(s.exit_status() == 0, "exit status 0", s.rows())
        with open(os.path.join(s.dir, "out.txt"), "rb") as f:
            out = f.read()
        menu = b"".join(row.encode("cp437") + b"\r\n" for row in MENU)
        expect(out.startswith(menu), f"the menu opens the file: {out[:200]!r}")
        expect(b"      This program courtesy of The Quorvelle Company\r\n" in out,
               f"the credits are in the file: {out!r}")


def test_redirected_input_ends_at_its_end(binary):
    with tempfile.TemporaryDirectory(prefix="talvexor-in-") as d:
        path = os.path.join(d, "in.txt")
        with open(path, "wb") as f:
            f.write(b"abc")
        with Session(binary, stdin=path) as s:
            expect(s.exit_status() == 0, "the end of standard input ends the program")
            before, after = s.stty()
            expect(before == after, "stty settings kept")


if __name__ == "__main__":
    harness.run([
        test_sigterm_restores_the_terminal,
        test_sighup_restores_the_terminal,
        test_sigint_and_sigquit_from_outside_restore_the_terminal,
        test_crash_signal_restores_then_dies_by_it,
        test_no_processor_time_while_waiting_at_the_menu,
        test_resize_repaints_whole_screen,
        test_stop_gives_the_terminal_back_and_continue_takes_it_again,
        test_ascii_fallback_without_utf8,
        test_redirected_output_and_end,
        test_redirected_input_ends_at_its_end,
    ])
