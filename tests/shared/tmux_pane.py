"""The program in a tmux pane, for every test that drives it in tmux: the end-to-end tests
(tests/e2e) and the real-terminal tests (tests/terminals, GNU screen inside tmux).

The terminal rules these helpers rely on:
- tmux keeps a grid of cells per pane; `capture-pane -p -N` prints every row with its trailing
  blanks, as UTF-8 text, exactly as the pane shows it; with -e it prints each cell's
  attributes as SGR sequences wherever they change, the state carrying over from row to row.
- `#{cursor_x}`/`#{cursor_y}` are counted from 0 and `#{cursor_flag}` is 1 while the cursor is
  visible.
- `send-keys` with a key name (F1, Up, BSpace) sends the bytes of an xterm-compatible terminal;
  `send-keys -l` sends literal text; `send-keys -H` sends hexadecimal bytes.
"""

import os
import shutil
import subprocess
import tempfile
import time


class Failure(Exception):
    """A test's failure, with what was expected and what was seen."""


def wait_until(predicate, what, timeout=10.0, interval=0.05):
    """The predicate's first true value, or a Failure once `timeout` seconds have passed."""
    deadline = time.time() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.time() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(interval)


class TmuxPane:
    """One tmux server on a private socket, in a folder of its own (`dir`, for the files of
    the test), with one pane of `width` by `height` once start() has given it its command."""

    def __init__(self, width, height, prefix="talvexor-tmux-", name="t"):
        if shutil.which("tmux") is None:
            raise Failure("tmux is not installed: these tests run the program inside it "
                          "(tools/install-deps installs it)")
        self.dir = tempfile.mkdtemp(prefix=prefix)
        self.socket = os.path.join(self.dir, "tmux.sock")
        self.width = width
        self.height = height
        self.name = name

    def start(self, *command):
        """Runs the command (its words, or one line for the shell) in the pane, without a
        status line."""
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(self.width), "-y",
                  str(self.height), "-s", self.name, *command)
        self.tmux("set-option", "-g", "status", "off")
        self.tmux("resize-window", "-t", self.name, "-x", str(self.width), "-y", str(self.height))

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-u", "-S", self.socket, *args], capture_output=True,
                                text=True, timeout=30)
        if result.returncode != 0:
            raise Failure(f"tmux {' '.join(args)} failed: {result.stderr}")
        return result.stdout

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # --- reading the pane --------------------------------------------------------------------

    def rows(self):
        """Every row of the pane, padded with blanks to its width."""
        text = self.tmux("capture-pane", "-p", "-N", "-t", self.name)
        rows = text.split("\n")[: self.height]
        rows += [""] * (self.height - len(rows))
        return [r.ljust(self.width) for r in rows]

    def rows_with_attributes(self):
        """The rows as `capture-pane -e -p` prints them, SGR sequences included."""
        return self.tmux("capture-pane", "-e", "-p", "-N", "-t", self.name).split("\n")[
            : self.height]

    def cursor(self):
        """(row, column) counted from 1, and whether the cursor is visible."""
        x, y, flag = self.tmux("display-message", "-p", "-t", self.name,
                               "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(y) + 1, int(x) + 1, flag == "1"

    def pane_pid(self):
        return int(self.tmux("display-message", "-p", "-t", self.name, "#{pane_pid}").strip())

    # --- typing ------------------------------------------------------------------------------

    def keys(self, *names):
        for name in names:
            self.tmux("send-keys", "-t", self.name, name)

    def type(self, text):
        self.tmux("send-keys", "-t", self.name, "-l", "--", text)

    def send_bytes(self, data):
        self.tmux("send-keys", "-t", self.name, "-H", *[f"{b:02x}" for b in data])
