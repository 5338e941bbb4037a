"""Drives the real program inside tmux: a real terminal emulator with an 80x25 pane
(tests/shared/tmux_pane.py, with the rules of tmux that the tests rely on).

- The program runs under a small shell wrapper that waits until the pane's output is recorded,
  records `stty -g` before and after and the exit status, then keeps the pane open so that the
  final screen can be read.
Failures print the expected and the observed screen.
"""

import json
import os
import shlex
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shared"))
from tmux_pane import Failure, TmuxPane  # noqa: E402  (the shared folder, on the path above)

WIDTH = 80
HEIGHT = 25

# The screens and texts the program shows, as every test expects them.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shared",
                       "screens.json"), encoding="utf-8") as screens:
    _SCREENS = json.load(screens)
MENU = _SCREENS["menu"]
PANEL = _SCREENS["panel"]
SELECTION = _SCREENS["texts"]["selection"]
REDO_FROM_START = _SCREENS["texts"]["redo_from_start"]

BOX_BLANK = MENU[3]  # a box's row with nothing in it


# The exit status of a file in which a test was skipped and none failed.
SKIP_RETURN_CODE = 77


class Skip(Exception):
    """A test that cannot run here, with the reason; shown, never counted as passed."""


# Set when the program runs under an emulator (a cross build's tests run under qemu-user): the
# program's process is then the emulator's.
EMULATOR = os.environ.get("TALVEXOR_E2E_EMULATOR", "")


class Session(TmuxPane):
    """One tmux server on a private socket running the program in an 80x25 pane."""

    def __init__(self, binary, env=None, stdin=None, stdout=None, width=WIDTH, height=HEIGHT,
                 link=None):
        """link: the arguments of a slow link (slow_link.py) that the program runs behind; its
        control FIFO and report are `control` and `report` in the session's folder."""
        super().__init__(width, height, prefix="talvexor-e2e-", name="e2e")
        self.binary = os.path.abspath(binary)
        environment = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "tmux-256color"}
        environment.update(env or {})
        exports = " ".join(f"{k}={shlex.quote(v)}" for k, v in environment.items())
        redirect = ""
        if stdin is not None:
            redirect += f" < {shlex.quote(stdin)}"
        if stdout is not None:
            redirect += f" > {shlex.quote(stdout)}"
        d = shlex.quote(self.dir)
        program = f"env {exports} {shlex.quote(self.binary)}{redirect}"
        self.control = os.path.join(self.dir, "control")
        self.report_path = os.path.join(self.dir, "report")
        if link is not None:
            os.mkfifo(self.control)
            relay = os.path.join(os.path.dirname(os.path.abspath(__file__)), "slow_link.py")
            words = [sys.executable, relay, "--control", self.control, "--report",
                     self.report_path, *link, "--", "sh", "-c", "exec " + program]
            program = " ".join(shlex.quote(w) for w in words)
        # The program starts once the pane's output is being recorded (below).
        script = (
            f"cd {d}; while [ ! -e {d}/recording ]; do sleep 0.01; done; "
            f"stty -g > {d}/stty.before; "
            f"{program}; echo $? > {d}/status.tmp; "
            f"stty -g > {d}/stty.after; mv {d}/status.tmp {d}/status; exec sleep 600"
        )
        self.start("sh", "-c", script)
        # Record everything the program writes to the pane.
        self.output_log = os.path.join(self.dir, "pane-output")
        self.tmux("pipe-pane", "-t", "e2e", "-O", f"cat >> {shlex.quote(self.output_log)}")
        open(os.path.join(self.dir, "recording"), "w").close()

    def program_pid(self):
        """The program's process: the child of the wrapper shell, or of the slow link."""
        name = os.path.basename(self.binary).encode()
        deadline = time.time() + 5
        while time.time() < deadline:
            parents = [str(self.pane_pid())]
            while parents:
                out = subprocess.run(["pgrep", "-P", ",".join(parents)], capture_output=True,
                                     text=True).stdout.split()
                for pid in out:
                    try:
                        with open(f"/proc/{pid}/cmdline", "rb") as f:
                            line = f.read()
                        if name in line and b"slow_link.py" not in line:
                            return int(pid)
                    except OSError:
                        pass
                parents = out
            time.sleep(0.02)
        raise Failure("the program's process was not found")

    def output_bytes(self):
        try:
            with open(self.output_log, "rb") as f:
                return f.read()
        except OSError:
            return b""

    # --- waiting -----------------------------------------------------------------------------

    def wait_for(self, predicate, what, timeout=10.0):
        deadline = time.time() + timeout
        while True:
            rows = self.rows()
            if predicate(rows):
                return rows
            if time.time() > deadline:
                raise Failure(f"timed out waiting for {what}; the screen was:\n" + dump(rows))
            time.sleep(0.03)

    def wait_for_text(self, row, text, column=1, timeout=10.0):
        return self.wait_for(lambda rows: rows[row - 1][column - 1:].startswith(text),
                             f"row {row} column {column} to read {text!r}", timeout)

    def wait_for_menu(self):
        return self.wait_for(lambda rows: rows[:13] == [r.ljust(self.width) for r in MENU],
                             "the menu")

    def end_at_the_menu(self):
        """F3 at the menu, the closing screen, a key: the program's exit status."""
        self.keys("F3")
        self.wait_for_text(17, "    \u2551", 1)
        self.keys("x")
        return self.exit_status()

    def settle(self, seconds=0.3):
        """Lets the program take keys that must not change anything, then returns the screen."""
        time.sleep(seconds)
        return self.rows()

    def exit_status(self, timeout=10.0):
        path = os.path.join(self.dir, "status")
        deadline = time.time() + timeout
        while not os.path.exists(path):
            if time.time() > deadline:
                raise Failure("the program did not end; the screen was:\n" + dump(self.rows()))
            time.sleep(0.03)
        with open(path) as f:
            return int(f.read().strip())

    def stty_before(self):
        """The settings recorded before the program started."""
        with open(os.path.join(self.dir, "stty.before")) as f:
            return f.read().strip()

    def stty(self):
        with open(os.path.join(self.dir, "stty.before")) as f:
            before = f.read().strip()
        with open(os.path.join(self.dir, "stty.after")) as f:
            after = f.read().strip()
        return before, after

    # --- the slow link ---------------------------------------------------------------------

    def link_command(self, **command):
        """A command to the slow link (see slow_link.py)."""
        with open(self.control, "w") as f:
            f.write(json.dumps(command) + "\n")

    def link_report(self, timeout=10.0):
        """The slow link's report, once the program has ended."""
        deadline = time.time() + timeout
        while not os.path.exists(self.report_path):
            if time.time() > deadline:
                raise Failure("the slow link wrote no report; the screen was:\n" +
                              dump(self.rows()))
            time.sleep(0.03)
        with open(self.report_path) as f:
            return json.load(f)

def dump(rows):
    return "\n".join(f"{i + 1:2d}|{r}|" for i, r in enumerate(rows))


def expect_rows(rows, first_row, expected, what):
    for i, want in enumerate(expected):
        got = rows[first_row - 1 + i]
        want = want.ljust(len(got))
        if got != want:
            raise Failure(f"{what}: row {first_row + i} differs\nexpected |{want}|\nobserved "
                          f"|{got}|\nwhole screen:\n" + dump(rows))


def expect(condition, message, rows=None):
    if not condition:
        raise Failure(message + ("\nscreen:\n" + dump(rows) if rows else ""))


def run(tests):
    """Runs the named test functions with the binary given on the command line."""
    binary = sys.argv[1]
    passed = failed = skipped = 0
    for test in tests:
        try:
            test(binary)
            passed += 1
            print(f"PASS {test.__name__}")
        except Skip as e:
            skipped += 1
            print(f"SKIP {test.__name__}: {e}")
        except Failure as e:
            failed += 1
            print(f"FAIL {test.__name__}\n{e}")
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    # A skip is told to CTest as one (SKIP_RETURN_CODE), never as a pass.
    sys.exit(1 if failed else SKIP_RETURN_CODE if skipped else 0)
