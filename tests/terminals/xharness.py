"""Drives the real program in real terminal emulators: xterm and rxvt-unicode on a virtual X
display (Xvfb), typed at with xdotool and looked at in screenshots, and GNU screen inside tmux.

The rules these helpers rely on:
- Xvfb -displayfd FD takes a free display and writes its number to FD once it serves it.
- Without a window manager, keys from xdotool (XTEST) go to the window that has the input focus,
  which `xdotool windowfocus` gives; xterm ignores synthetic events sent to a window, so the keys
  are never sent with --window.
- `import -window ID -depth 8 ppm:-` writes the window's pixels as a binary PPM (P6, 8 bits a
  channel; without -depth it may write 16).
- The terminal runs a shell script given on its command line; the script writes files when it
  reaches its steps, which is how a test knows where the run is.
- tmux: see tests/shared/tmux_pane.py, shared with the end-to-end tests.
A tool that is missing fails the test that needs it, naming the tool: nothing is skipped.
"""

import os
import re
import select
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "shared"))
from tmux_pane import Failure, TmuxPane, wait_until  # noqa: E402,F401  (for the tests too)
PROBE = os.path.join(HERE, "probe.py")
FONT = "DejaVu Sans Mono"


def expect(condition, message):
    if not condition:
        raise Failure(message)


def require(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        raise Failure(f"missing: {', '.join(missing)} (tools/install-deps terminals installs them)")


class Image:
    """A screenshot: width, height and RGB bytes."""

    def __init__(self, ppm):
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
        if not match:
            raise Failure(f"a screenshot that is no 8-bit PPM: {ppm[:20]!r}")
        self.width, self.height = int(match.group(1)), int(match.group(2))
        self.pixels = ppm[match.end():match.end() + 3 * self.width * self.height]

    def brightness(self):
        """The mean of all channels, 0 (black) to 1 (white)."""
        return sum(self.pixels) / (255 * len(self.pixels)) if self.pixels else 0.0

    def differing_rows(self, other):
        """The pixel rows (from 0) in which the two images differ."""
        if (self.width, self.height) != (other.width, other.height):
            return list(range(max(self.height, other.height)))
        stride = 3 * self.width
        return [y for y in range(self.height)
                if self.pixels[y * stride:(y + 1) * stride] !=
                other.pixels[y * stride:(y + 1) * stride]]

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (self.width, self.height) + self.pixels)


class XDisplay:
    """A virtual X display of its own."""

    def __init__(self):
        require("Xvfb", "xdotool", "import")
        # Xvfb picks a free display itself and writes its number to the pipe (-displayfd):
        # other runs on the same machine may be starting displays at the same moment. Its
        # abstract socket is what makes the choice exclusive (the one in /tmp/.X11-unix is
        # replaced by a server that takes the same number), so it is kept.
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            pass_fds=(write_end,))
        os.close(write_end)
        try:
            number = b""
            deadline = time.time() + 10
            while not number.endswith(b"\n") and time.time() < deadline:
                ready, _, _ = select.select([read_end], [], [], 0.1)
                if ready:
                    chunk = os.read(read_end, 16)
                    if not chunk:
                        break
                    number += chunk
            if not number.strip().isdigit():
                self.close()
                raise Failure("Xvfb did not start")
            self.name = f":{number.strip().decode()}"
        finally:
            os.close(read_end)
        try:
            self.wait_until_served()
        except Failure:
            self.close()
            raise

    def wait_until_served(self):
        """Until a client reaches this display and finds this server's screen there."""
        wait_until(lambda: self.run("xdotool", "getdisplaygeometry", check=False).split() ==
                   [b"1280", b"1024"], f"Xvfb to serve {self.name}")

    def env(self):
        return dict(os.environ, DISPLAY=self.name)

    def run(self, *args, check=True):
        result = subprocess.run(list(args), env=self.env(), capture_output=True, timeout=30)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed: {result.stderr.decode(errors='replace')}")
        return result.stdout

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class XTerminal:
    """One terminal window of 80 by 25 cells running `script` (sh), with a scratch folder of
    its own as the script's working folder. `program` is "xterm" or "urxvt"; `colours` are
    extra options for the terminal's colours (none: its stock colours)."""

    def __init__(self, display, program, script, colours=()):
        require(program)
        self.display = display
        self.dir = tempfile.mkdtemp(prefix="talvexor-xterm-")
        self.title = f"talvexor-test-{os.getpid()}-{os.path.basename(self.dir)}"
        wrapped = f"cd {shlex.quote(self.dir)}; {script}; exec sleep 600"
        if program == "xterm":
            options = ["-fa", FONT, "-fs", "11", "+sb"]
        else:
            options = ["-fn", f"xft:{FONT}:size=11", "+sb"]
        env = dict(display.env(), LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self._start([program, "-title", self.title, "-geometry", "80x25", *options, *colours,
                     "-e", "sh", "-c", wrapped], env, program)

    def _start(self, command, env, program):
        log_path = os.path.join(self.dir, "terminal.log")
        with open(log_path, "wb") as log:
            self.process = subprocess.Popen(command, env=env, stdout=log, stderr=log)
        try:
            try:
                try:
                    self.window = wait_until(self._find_window, f"the {program} window",
                                             timeout=30).split()[0]
                except Failure:
                    if self.process.poll() is None:
                        raise
                    # A terminal that could not reach the display at once (a busy machine)
                    # is started once more, and said so.
                    print(f"note: {program} ended before its window came up; started again",
                          flush=True)
                    self.display.wait_until_served()
                    with open(log_path, "ab") as log:
                        self.process = subprocess.Popen(command, env=env, stdout=log,
                                                        stderr=log)
                    self.window = wait_until(self._find_window, f"the {program} window",
                                             timeout=30).split()[0]
            except Failure as e:
                state = ("still running" if self.process.poll() is None
                         else f"ended with status {self.process.returncode}")
                with open(log_path, "rb") as log:
                    said = log.read()[-600:].decode(errors="replace")
                server = ("running" if self.display.process.poll() is None
                          else f"ended with status {self.display.process.returncode}")
                raise Failure(f"{e} on {self.display.name} ({program} {state}, Xvfb {server}; "
                              f"{program} said: {said!r})") from None
            wait_until(lambda: self.display.run("xdotool", "windowfocus", "--sync",
                                                self.window, check=False) is not None and
                       self._focused(), "the window to take the focus")
        except Failure:
            self.close()
            raise

    def _find_window(self):
        out = self.display.run("xdotool", "search", "--onlyvisible", "--name", self.title,
                               check=False)
        if not out.strip():
            # A terminal that names its window after its own profile (konsole).
            out = self.display.run("xdotool", "search", "--onlyvisible", "--pid",
                                   str(self.process.pid), check=False)
        return out.decode().strip()

    def _focused(self):
        out = self.display.run("xdotool", "getwindowfocus", check=False).decode().strip()
        return out == self.window

    def path(self, name):
        return os.path.join(self.dir, name)

    def wait_for_file(self, name, timeout=10.0):
        wait_until(lambda: os.path.exists(self.path(name)), f"the script to write {name}",
                   timeout)

    def keys(self, *names):
        self.display.run("xdotool", "key", "--delay", "30", *names)

    def type(self, text):
        self.display.run("xdotool", "type", "--delay", "30", text)

    def screenshot(self):
        return Image(self.display.run("import", "-window", self.window, "-depth", "8", "ppm:-"))

    def settled(self, timeout=10.0):
        """The screenshot once two taken a little apart are the same (the program has drawn
        what it was given)."""
        deadline = time.time() + timeout
        last = self.screenshot()
        while True:
            time.sleep(0.25)
            shot = self.screenshot()
            if shot.pixels == last.pixels:
                return shot
            if time.time() > deadline:
                raise Failure("the window did not settle")
            last = shot

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def probe(*args):
    """The shell words that run the probe with these arguments."""
    return " ".join(shlex.quote(a) for a in [sys.executable, PROBE, *args])


def program_command(binary):
    return shlex.quote(os.path.abspath(binary))


def run(tests):
    """Runs the named test functions with the binary given on the command line."""
    binary = sys.argv[1]
    passed = failed = 0
    for test in tests:
        try:
            test(binary)
            passed += 1
            print(f"PASS {test.__name__}", flush=True)
        except Failure as e:
            failed += 1
            print(f"FAIL {test.__name__}\n{e}", flush=True)
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


def keep_shot(image, name):
    """Saves a screenshot where TALVEXOR_SHOTS says, for a person to look at."""
    folder = os.environ.get("TALVEXOR_SHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        image.save(os.path.join(folder, name + ".ppm"))
