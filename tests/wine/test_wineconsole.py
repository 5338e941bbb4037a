"""talvexor.exe in wineconsole on a private X display, typed with real X key events.

Usage: test_wineconsole.py TALVEXOR_EXE CONSOLE_CELLS_EXE [HOST_PROGRAM [TEST...]]

The rules of Wine that these helpers rely on:
- `wineconsole PROGRAM ARGS` opens a console window of its own (80 by 25) on $DISPLAY and runs
  PROGRAM in it; the window's title is PROGRAM's path.
- X key events that reach the focused console window become console key events with the
  virtual key, the make code, the character and the control-key state of a PC keyboard
  (`xdotool key` and `xdotool type` send them through XTEST, as a keyboard would).
- A second program of the same prefix can attach to the console and read its cells
  (console_cells.exe, the project's own tool; see its header), and `console_cells run` starts
  the program inside the console, takes the console's state before and after it, and records its
  exit status.
The host program, when given, runs the same keys in tmux (tests/e2e/harness.py), so that the
bytes of a redirected standard output can be compared byte for byte.
Every step is bounded in time; failures print the screen that was seen.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from harness import MENU, PANEL, Failure, dump, expect, expect_rows  # noqa: E402

F1_PROMPT = " Enter factional coordinate value : ? "
F1_RESULT = " 32.50834 Converts to:  32 degrees  30 minutes  30 seconds."
F2_RESULT = " Fractional coordinate is : 32.50834 "
CREDIT = "      This program courtesy of The Quorvelle Company"
UNDERLINE = 13  # the cursor's height in percent of the cell, as the program sets it
LOWER_HALF = 50


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Wine:
    """A private X display and a wine prefix for the whole run."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="talvexor-wine-")
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp"], pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            display = f.readline().strip()
        if not display:
            raise Failure("Xvfb did not start")
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": ":" + display,
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        })
        # A prefix of its own unless one is given (make windows-test makes one for the unit tests
        # first, and wine makes a given one that is not there yet at its first start).
        if "WINEPREFIX" not in self.env:
            self.env["WINEPREFIX"] = os.path.join(self.dir, "prefix")
            try:
                self.run(["wineboot", "-i"], timeout=300)
            except subprocess.TimeoutExpired:
                self.close()
                raise Failure("wineboot did not make the prefix within 300 s")

    def run(self, command, timeout=60):
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)

    def xdotool(self, *args):
        return self.run(["xdotool", *args], timeout=30).stdout.decode()

    def close(self):
        try:
            self.run(["wineserver", "-k"], timeout=30)
        except subprocess.TimeoutExpired:
            pass
        self.xvfb.terminate()
        try:
            self.xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()
        shutil.rmtree(self.dir, ignore_errors=True)


class Snapshot:
    def __init__(self, text):
        lines = text.split("\n")
        header = {}
        for line in lines[:5]:
            name, *values = line.split(" ")
            header[name] = values
        self.columns, self.rows_count = (int(v) for v in header["window"])
        row, column, visible, size = header["cursor"]
        self.cursor = (int(row), int(column))
        self.cursor_visible = visible == "1"
        self.cursor_size = int(size)
        self.modes = tuple(header["modes"])
        self.codepages = tuple(header["codepages"])
        self.attributes = set(header["attributes"])
        self.rows = lines[5:5 + self.rows_count]


class Console:
    """One wineconsole window running the program through `console_cells run`."""

    def __init__(self, wine, program, cells, stdout=None, stdin=None):
        self.wine = wine
        self.program = program
        self.cells = cells
        self.dir = tempfile.mkdtemp(prefix="run-", dir=wine.dir)
        self.stdout = os.path.join(self.dir, "stdout.bin") if stdout else None
        command = ["wineconsole", cells, "run", winpath(self.dir), winpath(program)]
        if self.stdout or stdin:
            command.append(winpath(self.stdout) if self.stdout else "-")
        if stdin:
            command.append(stdin)
        # The first console of a wine session can be slow to come up on a busy machine; a window
        # that has not come up is tried once more (the program has not started before it).
        for attempt in (1, 2):
            self.process = subprocess.Popen(command, env=wine.env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.window = self.find_window(timeout=90)
            if self.window is not None:
                break
            print(f"note: the console window did not open (attempt {attempt})", flush=True)
            self.process.kill()
            self.process.wait(timeout=30)
        if self.window is None:
            raise Failure("the console window did not open")

    def find_window(self, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.wine.xdotool("search", "--name", "console_cells").split()
            if found:
                return found[-1]
            time.sleep(0.2)
        return None

    def close(self):
        # A program left running by a failed test is ended (by its process id), so that the next
        # test finds only its own.
        if not os.path.exists(os.path.join(self.dir, "status.txt")):
            for pid in self.program_pids():
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
        # The window of a console whose programs have ended goes away; the next one gets the focus.
        deadline = time.time() + 20
        while self.window in self.wine.xdotool("search", "--name", "console_cells").split():
            if time.time() > deadline:
                break
            time.sleep(0.2)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # --- reading the console ---------------------------------------------------------------

    def snapshot(self):
        path = os.path.join(self.dir, "snapshot.txt")
        result = self.wine.run(["wine", self.cells, "snapshot", winpath(path),
                                os.path.basename(self.program)], timeout=30)
        if result.returncode != 0 or not os.path.exists(path):
            return None
        with open(path, encoding="utf-8") as f:
            return Snapshot(f.read())

    def wait_for(self, predicate, what, timeout=20.0):
        deadline = time.time() + timeout
        last = None
        while True:
            snap = self.snapshot()
            if snap is not None:
                last = snap
                if predicate(snap):
                    return snap
            if time.time() > deadline:
                raise Failure(f"timed out waiting for {what}; the screen was:\n" +
                              (dump(last.rows) if last else "(none)"))
            time.sleep(0.1)

    def wait_for_text(self, row, text, column=1, timeout=20.0):
        return self.wait_for(lambda s: s.rows[row - 1][column - 1:].startswith(text),
                             f"row {row} column {column} to read {text!r}", timeout)

    def wait_for_menu(self):
        return self.wait_for(lambda s: s.rows[:13] == [r.ljust(80) for r in MENU], "the menu")

    def program_pid(self):
        """The Unix process of the program, for its processor time."""
        pids = self.program_pids()
        if len(pids) != 1:
            raise Failure(f"the program's process was not found alone: {pids}")
        return pids[0]

    def program_pids(self):
        # Wine names the program's process by the Windows path it was started with; processes
        # of other builds' programs (another tree's tests on the same machine) are not this one.
        name = winpath(self.program).encode()
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    command = f.read()
            except OSError:
                continue
            if command.split(b"\0")[0] == name:
                pids.append(int(entry))
        return pids

    def finish(self, timeout=30.0):
        """The exit status, and the console's state before the program and after it."""
        path = os.path.join(self.dir, "status.txt")
        deadline = time.time() + timeout
        while not os.path.exists(path):
            if time.time() > deadline:
                snap = self.snapshot()
                raise Failure("the program did not end; the screen was:\n" +
                              (dump(snap.rows) if snap else "(none)"))
            time.sleep(0.1)
        with open(path) as f:
            status = int(f.read().strip())
        snaps = []
        for name in ("before.txt", "after.txt"):
            with open(os.path.join(self.dir, name), encoding="utf-8") as f:
                snaps.append(Snapshot(f.read()))
        return status, snaps[0], snaps[1]

    def output(self):
        with open(self.stdout, "rb") as f:
            return f.read()

    # --- typing --------------------------------------------------------------------------------

    def focus(self):
        self.wine.xdotool("windowfocus", "--sync", self.window)

    def keys(self, *names):
        self.focus()
        self.wine.xdotool("key", "--delay", "60", *names)

    def type(self, text):
        self.focus()
        self.wine.xdotool("type", "--delay", "60", "--", text)


def expect_given_back(before, after):
    expect(after.modes == before.modes, f"console modes {after.modes}, before {before.modes}")
    expect(after.codepages == before.codepages,
           f"code pages {after.codepages}, before {before.codepages}")
    expect(after.cursor_visible == before.cursor_visible and
           after.cursor_size == before.cursor_size,
           f"cursor shown {after.cursor_visible} size {after.cursor_size}, before "
           f"{before.cursor_visible} {before.cursor_size}")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


# --- the rounds ------------------------------------------------------------------------------


def test_menu_f1_round_and_end(wine, program, cells, host):
    with Console(wine, program, cells) as c:
        snap = c.wait_for_menu()
        expect_rows(snap.rows, 14, [""] * 12, "rows below the menu")
        expect(snap.attributes == {"07"}, f"attributes {snap.attributes}", snap.rows)
        expect(not snap.cursor_visible, "the cursor is hidden at the menu", snap.rows)
        # Keys as they are typed: no processed input (Ctrl+C is a key), no line input, no echo.
        expect(int(snap.modes[0], 16) & 0x7 == 0, f"the input mode of the run: {snap.modes[0]}")
        # Waiting at the menu takes no processor time.
        pid = c.program_pid()
        start = cpu_ticks(pid)
        time.sleep(2.0)
        used = cpu_ticks(pid) - start
        expect(used <= 2, f"{used} clock ticks used in 2 s at the menu")

        c.keys("F1")
        snap = c.wait_for(lambda s: s.rows[16][7:45] == F1_PROMPT and s.cursor_visible,
                          "the prompt and the cursor")
        expect_rows(snap.rows, 15, PANEL[:2], "top of the key panel")
        expect_rows(snap.rows, 19, PANEL[4:], "bottom of the key panel")
        expect(snap.cursor_visible and snap.cursor_size == UNDERLINE and snap.cursor == (17, 46),
               f"the underline cursor at 17,46: {snap.cursor} {snap.cursor_visible} "
               f"{snap.cursor_size}", snap.rows)
        c.type("32.50834")
        snap = c.wait_for_text(17, F1_PROMPT + "32.50834", 8)
        expect(snap.cursor == (17, 54), f"the cursor after the text: {snap.cursor}", snap.rows)
        c.keys("Return")
        snap = c.wait_for_text(20, F1_RESULT, 8)
        expect(not snap.cursor_visible, "the cursor is hidden at the hold", snap.rows)
        c.keys("x")
        snap = c.wait_for(lambda s: s.rows[14].strip() == "", "the menu drawn anew")
        expect_rows(snap.rows, 1, MENU, "menu")

        c.keys("F3")
        snap = c.wait_for_text(17, CREDIT, 8)
        c.keys("F1")
        status, before, after = c.finish()
        expect(status == 0, f"exit status {status}", after.rows)
        expect(all(r.strip() == "" for r in after.rows), "the screen is left blank", after.rows)
        expect(after.cursor == (1, 1), f"cursor at {after.cursor} after the end", after.rows)
        expect_given_back(before, after)


def test_f2_round(wine, program, cells, host):
    with Console(wine, program, cells) as c:
        c.wait_for_menu()
        c.keys("F2")
        snap = c.wait_for_text(18, "? ", 20)
        expect_rows(snap.rows, 15, PANEL[:2], "top of the key panel")
        c.type("32,30,30")
        c.keys("KP_Enter")  # the grey Enter
        c.wait_for_text(20, F2_RESULT, 8)
        c.keys("space", "F3")
        c.wait_for_text(17, CREDIT, 8)
        c.keys("Escape")
        status, before, after = c.finish()
        expect(status == 0, f"exit status {status}", after.rows)
        expect_given_back(before, after)


def test_editing_keys(wine, program, cells, host):
    with Console(wine, program, cells) as c:
        c.wait_for_menu()
        c.keys("F1")
        c.wait_for_text(17, F1_PROMPT, 8)
        c.type("3x2.50834")
        c.wait_for_text(17, F1_PROMPT + "3x2.50834", 8)
        c.keys("Home", "Right", "Delete")
        snap = c.wait_for_text(17, F1_PROMPT + "32.50834 ", 8)
        expect(snap.cursor == (17, 47) and snap.cursor_size == UNDERLINE,
               f"cursor {snap.cursor} size {snap.cursor_size}", snap.rows)
        c.keys("End", "BackSpace", "BackSpace")
        c.wait_for_text(17, F1_PROMPT + "32.508   ", 8)
        c.keys("KP_Home", "Insert")  # the keypad's Home (NumLock off), then insert mode
        snap = c.wait_for(lambda s: s.cursor_size == LOWER_HALF, "the insert-shape cursor")
        expect(snap.cursor == (17, 46), f"the cursor at the start: {snap.cursor}", snap.rows)
        c.type("-")
        c.wait_for_text(17, F1_PROMPT + "-32.508 ", 8)
        c.keys("ctrl+Right")  # over the word 32 to the next one
        snap = c.wait_for(lambda s: s.cursor == (17, 50) and s.cursor_size == UNDERLINE,
                          "Ctrl+Right on the next word, insert mode off")
        c.keys("ctrl+End")
        c.wait_for_text(17, F1_PROMPT + "-32.    ", 8)
        c.keys("Escape")
        c.wait_for_text(17, F1_PROMPT + "        ", 8)
        c.type("32.50834")
        c.keys("Return")
        c.wait_for_text(20, F1_RESULT, 8)
        c.keys("x", "F3")
        c.wait_for_text(17, CREDIT, 8)
        c.keys("x")
        status, _, _ = c.finish()
        expect(status == 0, f"exit status {status}")


def break_round(wine, program, cells, key):
    with Console(wine, program, cells) as c:
        c.wait_for_menu()
        c.keys("F1")
        c.wait_for_text(17, F1_PROMPT, 8)
        c.type("32")
        c.wait_for_text(17, F1_PROMPT + "32", 8)
        c.keys(key)
        snap = c.wait_for_text(17, F1_PROMPT + "32*Break*", 8)
        snap = c.wait_for_text(18, "Hit any key to return to system")
        c.keys("a")
        status, before, after = c.finish()
        expect(status == 0, f"exit status {status}", after.rows)
        report = F1_PROMPT + "32*Break*"
        expect(after.rows[16][7:7 + len(report)] == report, "the report stays", after.rows)
        expect(after.rows[17].startswith("Hit any key to return to system"),
               "the hold prompt stays", after.rows)
        expect(after.rows[24].strip() == "", "the bottom row is blank", after.rows)
        expect(after.cursor_visible, "the cursor is shown again", after.rows)
        expect_given_back(before, after)


def test_ctrl_break_gives_break_and_hold_prompt(wine, program, cells, host):
    break_round(wine, program, cells, "ctrl+Break")


def test_ctrl_c_gives_break_and_hold_prompt(wine, program, cells, host):
    break_round(wine, program, cells, "ctrl+c")


def test_overflow_report_hold_prompt_and_status_zero(wine, program, cells, host):
    # The fatal error of an F2 sum out of range: the report with the error address (an offset
    # in the program's image, so four and four hexadecimal digits), the hold prompt, status 0.
    report = re.compile(r"^Overflow in module TALVEXOR at address [0-9A-F]{4}:[0-9A-F]{4}")
    with Console(wine, program, cells) as c:
        c.wait_for_menu()
        c.keys("F2")
        c.wait_for_text(18, "? ", 20)
        c.type("3.4E38,3E38,0")
        c.keys("Return")
        snap = c.wait_for(lambda s: any(report.match(r) for r in s.rows), "the overflow report")
        row = next(i for i, r in enumerate(snap.rows) if report.match(r))
        snap = c.wait_for_text(row + 3, "Hit any key to return to system")
        expect(" Fractional coordinate" not in "".join(snap.rows), "no result line", snap.rows)
        c.keys("q")
        status, before, after = c.finish()
        expect(status == 0, f"exit status {status}", after.rows)
        expect(report.match(after.rows[row]), "the report stays on the screen", after.rows)
        expect(after.rows[24].strip() == "", "the bottom row is blank at the end", after.rows)
        expect_given_back(before, after)


def test_ctrl_c_and_ctrl_break_at_the_menu_do_nothing(wine, program, cells, host):
    with Console(wine, program, cells) as c:
        c.wait_for_menu()
        c.keys("ctrl+c", "ctrl+Break", "Pause", "alt+x", "shift+F1", "F11")
        time.sleep(0.5)
        snap = c.wait_for_menu()
        expect_rows(snap.rows, 14, [""] * 12, "nothing below the menu")
        c.keys("F3")
        c.wait_for_text(17, CREDIT, 8)
        c.keys("x")
        status, _, _ = c.finish()
        expect(status == 0, f"exit status {status}")


def test_resize_repaints_the_whole_screen(wine, program, cells, host):
    # Another program writes over the window and resizes the screen buffer: the resize event
    # makes the program paint every cell again, at the menu and while a line is typed.
    with Console(wine, program, cells) as c:
        c.wait_for_menu()
        for stage in ("the menu", "the line editor"):
            result = wine.run(["wine", cells, "scribble", os.path.basename(program)])
            expect(result.returncode == 0, f"console_cells scribble: {result.returncode}")
            snap = c.wait_for(lambda s: all("#" not in r for r in s.rows),
                              f"the repainted screen at {stage}")
            expect_rows(snap.rows, 1, MENU, f"the menu after the resize at {stage}")
            expect(snap.attributes == {"07"}, f"attributes {snap.attributes}", snap.rows)
            if stage == "the menu":
                expect_rows(snap.rows, 14, [""] * 12, "nothing below the menu")
                c.keys("F1")
                c.type("12")
                c.wait_for_text(17, F1_PROMPT + "12", 8)
            else:
                expect(snap.rows[16][7:47] == F1_PROMPT + "12", "the typed line", snap.rows)
                expect_rows(snap.rows, 19, PANEL[4:], "bottom of the key panel")
                expect(snap.cursor == (17, 48) and snap.cursor_visible,
                       f"the cursor after the line: {snap.cursor}", snap.rows)
        c.keys("Escape", "Return")
        c.wait_for_text(20, " 0 Converts to:", 8)
        c.keys("x", "F3")
        c.wait_for_text(17, CREDIT, 8)
        c.keys("x")
        status, _, _ = c.finish()
        expect(status == 0, f"exit status {status}")


def test_frames_write_only_what_changed(wine, program, cells, host):
    # A cell that another program changes and the model does not stays as it is through the
    # frames that follow: they write only the cells of the model that changed. The line editor's
    # wait takes no processor time either.
    with Console(wine, program, cells) as c:
        c.wait_for_menu()
        c.keys("F1")
        c.wait_for_text(17, F1_PROMPT, 8)
        for row, column in ((5, 40), (17, 60), (25, 1)):
            result = wine.run(["wine", cells, "poke", os.path.basename(program), str(row),
                               str(column)])
            expect(result.returncode == 0, f"console_cells poke: {result.returncode}")
        c.type("3")
        snap = c.wait_for_text(17, F1_PROMPT + "3", 8)
        c.keys("BackSpace")
        c.type("45")
        snap = c.wait_for_text(17, F1_PROMPT + "45", 8)
        expect(snap.rows[4][39] == "#" and snap.rows[16][59] == "#" and snap.rows[24][0] == "#",
               "the cells the model did not change were not written again", snap.rows)
        pid = c.program_pid()
        start = cpu_ticks(pid)
        time.sleep(2.0)
        used = cpu_ticks(pid) - start
        expect(used <= 2, f"{used} clock ticks used in 2 s waiting for a key in the line editor")
        c.keys("Return", "x", "F3")
        c.wait_for_text(17, CREDIT, 8)
        c.keys("x")
        status, _, _ = c.finish()
        expect(status == 0, f"exit status {status}")


def test_endless_redirected_input_shows_the_menu(wine, program, cells, host):
    # Standard input that never ends and never waits: every read finds bytes, so no frame is
    # shown before a wait; the frames skipped for it are shown all the same once they are late.
    with Console(wine, program, cells, stdin="Z:\\dev\\zero") as c:
        snap = c.wait_for_menu()
        expect(snap.attributes == {"07"}, f"attributes {snap.attributes}", snap.rows)


def test_console_key_events_through_the_key_pipeline(wine, program, cells, host):
    # The Windows terminal's own unit test of its intake needs a console of its own, which wine
    # makes only on a display: it runs here, and must run, not be skipped.
    unit = os.path.join(os.path.dirname(program), "windows_terminal_test.exe")
    name = "WindowsTerminalTest.TheConsolesKeyEventsThroughTheKeyPipeline"
    result = wine.run(["wine", unit, f"--gtest_filter={name}"], timeout=120)
    out = result.stdout.decode(errors="replace")
    expect(result.returncode == 0 and "[  PASSED  ] 1 test" in out and "SKIPPED" not in out,
           f"the unit test on the display (status {result.returncode}):\n{out[-2000:]}")


def test_redirected_input_and_output_without_a_console(wine, program, cells, host):
    # No console at all: standard input and output are files; every byte of the input is a key,
    # its end ends the program, and the output has the host program's bytes.
    if not host:
        raise Failure("no host program given: the bytes have nothing to be compared with")
    keys = b"\x00\x3b;1\r32.50834\r\x1b[12~abc"
    with tempfile.TemporaryDirectory(prefix="talvexor-redirected-", dir=wine.dir) as d:
        path = os.path.join(d, "in.bin")
        with open(path, "wb") as f:
            f.write(keys)
        with open(path, "rb") as stdin:
            windows = subprocess.run(["wine", program], env=wine.env, stdin=stdin,
                                     capture_output=True, timeout=60)
        with open(path, "rb") as stdin:
            linux = subprocess.run([host], stdin=stdin, capture_output=True, timeout=60)
    expect(windows.returncode == 0, f"exit status {windows.returncode}")
    expect(b"Select by pressing" in windows.stdout, f"the menu: {windows.stdout[:200]!r}")
    expect(windows.stdout == linux.stdout,
           f"the bytes differ:\nwindows {windows.stdout!r}\nhost    {linux.stdout!r}")


# The same keys, as xdotool names them and as tmux does.
REDIRECTED_ROUND = [
    ("key", "F1", "F1"), ("type", "32.50834"), ("key", "Return", "Enter"), ("key", "x", "x"),
    ("key", "F2", "F2"), ("type", "32,30,30"), ("key", "Return", "Enter"), ("key", "x", "x"),
    ("key", "F1", "F1"), ("type", "abc"), ("key", "Return", "Enter"), ("type", "-1e3"),
    ("key", "Return", "Enter"), ("key", "x", "x"), ("key", "F3", "F3"), ("key", "x", "x"),
]


def test_redirected_output_has_the_host_programs_bytes(wine, program, cells, host):
    if not host:
        raise Failure("no host program given: the bytes have nothing to be compared with")
    with Console(wine, program, cells, stdout=True) as c:
        time.sleep(1.0)
        for step in REDIRECTED_ROUND:
            if step[0] == "type":
                c.type(step[1])
            else:
                c.keys(step[1])
            time.sleep(0.3)
        status, _, after = c.finish()
        expect(status == 0, f"exit status {status}", after.rows)
        windows_bytes = c.output()
    with tempfile.TemporaryDirectory(prefix="talvexor-host-") as d:
        path = os.path.join(d, "out.bin")
        with harness.Session(host, stdout=path) as s:
            s.program_pid()
            time.sleep(0.5)
            for step in REDIRECTED_ROUND:
                if step[0] == "type":
                    s.type(step[1])
                else:
                    s.keys(step[2])
                time.sleep(0.2)
            expect(s.exit_status() == 0, "the host program's exit status")
        with open(path, "rb") as f:
            host_bytes = f.read()
    expect(b"Converts to: " in windows_bytes and harness.REDO_FROM_START.encode() in windows_bytes,
           f"the round is in the file: {windows_bytes[-300:]!r}")
    expect(windows_bytes == host_bytes,
           f"the bytes differ:\nwindows {windows_bytes!r}\nhost    {host_bytes!r}")


TESTS = [
    test_menu_f1_round_and_end,
    test_f2_round,
    test_editing_keys,
    test_ctrl_break_gives_break_and_hold_prompt,
    test_ctrl_c_gives_break_and_hold_prompt,
    test_overflow_report_hold_prompt_and_status_zero,
    test_ctrl_c_and_ctrl_break_at_the_menu_do_nothing,
    test_resize_repaints_the_whole_screen,
    test_frames_write_only_what_changed,
    test_endless_redirected_input_shows_the_menu,
    test_console_key_events_through_the_key_pipeline,
    test_redirected_input_and_output_without_a_console,
    test_redirected_output_has_the_host_programs_bytes,
]


def main():
    program, cells = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    host = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] else None
    for tool in ("wine", "wineconsole", "wineserver", "Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print(f"FAIL: {tool} is missing (tools/install-deps windows)")
            sys.exit(1)
    # Further arguments name the tests to run (all of them by default).
    chosen = [t for t in TESTS if len(sys.argv) <= 4 or t.__name__ in sys.argv[4:]]
    wine = Wine()
    passed = failed = 0
    try:
        for test in chosen:
            try:
                test(wine, program, cells, host)
                passed += 1
                print(f"PASS {test.__name__}", flush=True)
            except (Failure, subprocess.TimeoutExpired) as e:
                failed += 1
                print(f"FAIL {test.__name__}\n{e}", flush=True)
    finally:
        wine.close()
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
