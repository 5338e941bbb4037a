"""The terminals people use beside xterm: kitty, alacritty, a VTE terminal (xfce4-terminal),
konsole, st and mlterm, each started as a user has it (stock settings, or a light theme),
80 by 25 cells, with its settings kept in the test's own scratch folder (HOME), and one run
of the program that every test of them makes.

What these rely on, as measured in these terminals:
- kitty and alacritty draw with OpenGL: under Xvfb they need Mesa's software renderer
  (LIBGL_ALWAYS_SOFTWARE=1, the Debian package libgl1-mesa-dri).
- xfce4-terminal reads its settings from $XDG_CONFIG_HOME/xfce4/terminal/terminalrc, and with
  --disable-server needs no session bus.
- konsole names its window after its profile: the window is found by its process.
- A cursor that blinks would make two screenshots differ: every terminal here is started with
  a steady cursor (the stock setting, except kitty's).
"""

import glob
import json
import os
import shlex
import shutil
import tempfile
import time

import xharness
from xharness import Failure, XTerminal, expect, probe, program_command

FONT = xharness.FONT

# The Debian package of each terminal's program.
PACKAGES = {"kitty": "kitty", "alacritty": "alacritty", "xfce4-terminal": "xfce4-terminal",
            "konsole": "konsole", "stterm": "stterm", "mlterm": "mlterm",
            "urxvt": "rxvt-unicode", "qterminal": "qterminal",
            "cool-retro-term": "cool-retro-term"}
MESA = "/usr/lib/*/dri/swrast_dri.so"

# F1 freed from the manual (ShortcutsNoHelpkey) only so that a run whose Esc and 1 do not
# open F1 can go on with F1 and be looked at to its end.
XFCE_SETTINGS = """[Configuration]
ShortcutsNoHelpkey=TRUE
MiscCursorBlinks=FALSE
MiscMenubarDefault=FALSE
ScrollingBar=TERMINAL_SCROLLBAR_NONE
FontName=DejaVu Sans Mono 11
"""
XFCE_LIGHT = "ColorForeground=#000000\nColorBackground=#ffffff\n"

# qterminal's stock settings but the font, no menu, tab or scroll bar, and a window of 80 by 25
# cells in that font.
QTERMINAL_SETTINGS = f"""[General]
fontFamily={FONT}
fontSize=11
MenuVisible=false
HideTabBarWithOneTab=true
ScrollbarPosition=0

[MainWindow]
size=@Size(726 470)
"""
# cool-retro-term's stock profile in a window of 81 by 25 cells.
CRT_WINDOW = "1170x810"


def require_terminal(program):
    if shutil.which(program) is None:
        raise Failure(f"missing: {program} (the Debian package {PACKAGES[program]}; "
                      f"tools/install-deps terminals installs it)")
    if program in ("kitty", "alacritty", "cool-retro-term") and not glob.glob(MESA):
        raise Failure(f"missing: Mesa's software renderer for {program} under Xvfb ({MESA}, "
                      f"the Debian package libgl1-mesa-dri; tools/install-deps terminals "
                      f"installs it)")


class Emulator(XTerminal):
    """One of the terminals above, running `script` (sh) in its scratch folder. `light` gives
    it black text on white; `options` are more of the terminal's own options."""

    def __init__(self, display, program, script, light=False, options=()):
        require_terminal(program)
        self.display = display
        self.dir = tempfile.mkdtemp(prefix=f"talvexor-{program}-")
        self.title = f"talvexor-test-{os.getpid()}-{os.path.basename(self.dir)}"
        wrapped = f"cd {shlex.quote(self.dir)}; {script}; exec sleep 600"
        config = os.path.join(self.dir, ".config")
        env = dict(display.env(), LANG="C.UTF-8", LC_ALL="C.UTF-8", HOME=self.dir,
                   XDG_CONFIG_HOME=config, LIBGL_ALWAYS_SOFTWARE="1")
        shell = ["sh", "-c", wrapped]
        if program == "kitty":
            colours = ["-o", "background=#ffffff", "-o", "foreground=#000000",
                       "-o", "cursor=#000000"] if light else []
            command = ["kitty", "--config", "NONE", "--title", self.title,
                       "-o", f"font_family={FONT}", "-o", "font_size=11",
                       "-o", "initial_window_width=80c", "-o", "initial_window_height=25c",
                       "-o", "remember_window_size=no", "-o", "cursor_blink_interval=0",
                       *colours, *options, *shell]
        elif program == "alacritty":
            colours = ["-o", "colors.primary.background='#ffffff'",
                       "-o", "colors.primary.foreground='#000000'"] if light else []
            command = ["alacritty", "--title", self.title,
                       "-o", "window.dimensions.columns=80", "-o", "window.dimensions.lines=25",
                       "-o", f"font.normal.family={FONT}", "-o", "font.size=11",
                       *colours, *options, "-e", *shell]
        elif program == "xfce4-terminal":
            os.makedirs(os.path.join(config, "xfce4", "terminal"))
            with open(os.path.join(config, "xfce4", "terminal", "terminalrc"), "w") as f:
                f.write(XFCE_SETTINGS + (XFCE_LIGHT if light else ""))
            command = ["xfce4-terminal", "--disable-server", "--title", self.title,
                       "--geometry=80x25", "--hide-menubar", "--hide-scrollbar", *options,
                       "-x", *shell]
        elif program == "konsole":
            command = ["konsole", "--nofork", "-p", "TerminalColumns=80",
                       "-p", "TerminalRows=25", *options, "-e", *shell]
        elif program == "stterm":
            command = ["stterm", "-t", self.title, "-g", "80x25", "-f", f"{FONT}:size=11",
                       *options, "-e", *shell]
        elif program == "mlterm":
            colours = []  # black on white is its stock theme
            command = ["mlterm", "-T", self.title, "-g", "80x25", "--sbmod=none",
                       *colours, *options, "-e", *shell]
        elif program == "urxvt":
            command = ["urxvt", "-title", self.title, "-geometry", "80x25",
                       "-fn", f"xft:{FONT}:size=11", "+sb", *options, "-e", *shell]
        elif program == "qterminal":
            os.makedirs(os.path.join(config, "qterminal.org"))
            with open(os.path.join(config, "qterminal.org", "qterminal.ini"), "w") as f:
                f.write(QTERMINAL_SETTINGS)
            command = ["qterminal", "-w", self.dir, *options, "-e", *shell]
        elif program == "cool-retro-term":
            command = ["cool-retro-term", "-qwindowgeometry", CRT_WINDOW, "--default-settings",
                       "-T", self.title, *options, "-e", *shell]
        else:
            raise ValueError(program)
        self._start(command, env, program)


def left_part_differs(a, b):
    """The pixel rows in which the left quarter of two screenshots differ: the part where the
    shell's line and its cursor stand, away from scroll bars and the size notes some
    terminals show over their middle."""
    expect((a.width, a.height) == (b.width, b.height), "the window changed its size")
    stride = 3 * a.width
    quarter = 3 * (a.width // 4)
    return [y for y in range(a.height)
            if a.pixels[y * stride:y * stride + quarter] !=
            b.pixels[y * stride:y * stride + quarter]]


def luminance(pixels):
    return [(pixels[i] * 299 + pixels[i + 1] * 587 + pixels[i + 2] * 114) / 255000
            for i in range(0, len(pixels), 3)]


def box_of_change(a, b):
    """The smallest box (x0, y0, x1, y1) around the pixels in which a and b differ, or None."""
    xs, ys = [], []
    for y in range(a.height):
        row_a = a.pixels[3 * a.width * y:3 * a.width * (y + 1)]
        row_b = b.pixels[3 * b.width * y:3 * b.width * (y + 1)]
        if row_a == row_b:
            continue
        ys.append(y)
        for x in range(a.width):
            if row_a[3 * x:3 * x + 3] != row_b[3 * x:3 * x + 3]:
                xs.append(x)
    if not ys:
        return None
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def crop(image, box):
    x0, y0, x1, y1 = box
    out = b""
    for y in range(y0, y1):
        out += image.pixels[3 * (image.width * y + x0):3 * (image.width * y + x1)]
    return out


# The shell's line before and after the run: text, a red cell with a letter, and the cursor on
# that cell, where a cursor drawn in reverse video and one in a fixed colour look different.
SHELL_LINE = "printf 'AB\\033[41mC\\033[0m\\033[D'"


class Run:
    """One run of the program in a terminal, as a user makes it, with screenshots of every
    state (kept where TALVEXOR_SHOTS says):
    before   the shell's line and cursor before the run
    menu     the menu
    end      a value typed in F1's prompt, the cursor after it
    home     the cursor moved to the first character (overwrite: an underline)
    insert   insert mode there (the lower half, a block)
    typed    a new value typed
    entered  that value ended with the keypad's Enter: the result
    after    the shell's line and cursor after the run
    and the terminal's answers about its cursor before and after (before.json, after.json).
    `open_keys` are the keys that open F1 at the menu."""

    def __init__(self, display, binary, program, name, light=False, options=(),
                 open_keys=("F1",)):
        self.name = name
        # The shell's line is written again at once after the run, on the screen the end has
        # cleared, before anything is asked: it shows what the shell's own output looks like
        # then (a terminal that swallows text after a control shows it only from the next
        # ESC on).
        wait = "while [ ! -e {0} ]; do sleep 0.05; done"
        script = (f"{probe('ask', 'before.json')}; clear; {SHELL_LINE}; touch ready; "
                  f"{wait.format('go')}; {program_command(binary)}; {SHELL_LINE}; "
                  f"touch ended; {wait.format('ask')}; {probe('ask', 'after.json')}; "
                  f"touch done")
        self.shots = {}
        self.failures = []  # what went wrong on the way, told with the checks
        with Emulator(display, program, script, light, options) as term:
            self.term = term
            term.wait_for_file("ready", timeout=30)
            self.shot("before")
            with open(term.path("go"), "w"):
                pass
            menu = xharness.wait_until(
                lambda: (lambda s: s if s.brightness() < 0.3 else None)(term.settled()),
                "the menu on a black screen")
            self.shots["menu"] = menu
            xharness.keep_shot(menu, f"{name}-menu")
            term.keys(*open_keys)
            try:
                xharness.wait_until(lambda: term.settled().pixels != menu.pixels,
                                    f"F1's prompt after {' '.join(open_keys)}")
            except Failure:
                self.failures.append(f"{name}: {' '.join(open_keys)} at the menu did not "
                                     f"open F1's conversion")
                term.keys("F1")
                xharness.wait_until(lambda: term.settled().pixels != menu.pixels,
                                    "F1's prompt")
            prompt = term.settled()
            term.type("12345")
            self.shot("end", prompt)
            term.keys("Home")
            self.shot("home", self.shots["end"])
            term.keys("Insert")
            self.shot("insert", self.shots["home"])
            term.keys("Escape")
            term.type("32.5")
            self.shot("typed", self.shots["insert"])
            term.keys("KP_Enter")
            self.shot("entered", self.shots["typed"])
            if not self.result_shown():
                self.failures.append(f"{name}: the keypad's Enter did not end the line: no "
                                     f"result below it")
                term.keys("Return")
                term.settled()
            term.keys("x")
            term.settled()
            term.keys("F3")
            term.settled()
            term.keys("x")
            term.wait_for_file("ended", timeout=20)
            self.shot("after")
            # Two more of the shell's line, 0.35 s apart: a cursor left blinking (half a
            # second on, half off) shows in one of the three.
            self.after_series = []
            for i in range(2):
                time.sleep(0.35)
                self.after_series.append(term.screenshot())
                xharness.keep_shot(self.after_series[-1], f"{name}-after-{i + 1}")
            with open(term.path("ask"), "w"):
                pass
            term.wait_for_file("done", timeout=20)
            with open(term.path("before.json")) as f:
                self.before = json.load(f)
            with open(term.path("after.json")) as f:
                self.after = json.load(f)

    def shot(self, state, changed_from=None):
        """The screenshot of a state once the window has settled; when the keys just sent
        should change what it shows, once it has changed from `changed_from` (or a while has
        passed: the checks then tell what did not change)."""
        if changed_from is not None:
            try:
                xharness.wait_until(
                    lambda: self.term.screenshot().pixels != changed_from.pixels,
                    f"the {state} screen", timeout=10)
            except Failure:
                pass
        image = self.term.settled()
        self.shots[state] = image
        xharness.keep_shot(image, f"{self.name}-{state}")
        return image

    def row_height(self):
        return self.shots["menu"].height / 25

    # The checks, each a message on failure, every one of them for every terminal.

    def check_shell_line_as_before(self):
        rows = left_part_differs(self.shots["before"], self.shots["after"])
        expect(not rows, f"{self.name}: the shell's line and its cursor after the run differ "
               f"from before it (pixel rows {rows[:1]} to {rows[-1:]}): the cursor's shape or "
               f"colour was not given back, or the shell's output is not shown")
        for i, shot in enumerate(self.after_series):
            rows = left_part_differs(self.shots["before"], shot)
            expect(not rows, f"{self.name}: {0.35 * (i + 1):.2f} s after the end the shell's "
                   f"line and its cursor differ from before the run (pixel rows {rows[:1]} to "
                   f"{rows[-1:]}): the steady cursor was given back blinking")

    def check_answers_as_before(self):
        for what in ("style", "colour"):
            expect(self.after[what] == self.before[what],
                   f"{self.name}: the terminal answers cursor {what} {self.after[what]!r} "
                   f"after the run, {self.before[what]!r} before it")

    def check_editing_cursor_seen(self):
        for what, a, b in (("moved to the start of the line", "end", "home"),
                           ("took the insert shape", "home", "insert")):
            rows = self.shots[a].differing_rows(self.shots[b])
            expect(rows, f"{self.name}: the cursor {what}, but the screenshots are the same: "
                   f"the editing cursor is not seen")
            expect(rows[-1] - rows[0] < 1.5 * self.row_height(),
                   f"{self.name}: the cursor {what}: the screenshots differ over more than "
                   f"one text row ({rows[0]} to {rows[-1]})")

    def check_insert_block_readable(self):
        box = box_of_change(self.shots["home"], self.shots["insert"])
        expect(box is not None, f"{self.name}: the insert cursor is not seen")
        values = luminance(crop(self.shots["insert"], box))
        light = sum(1 for v in values if v > 0.55) / len(values)
        dark = sum(1 for v in values if v < 0.35) / len(values)
        expect(light > 0.05 and dark > 0.05,
               f"{self.name}: the insert block hides its character: in the cell "
               f"{box} {light:.0%} of the pixels are light and {dark:.0%} dark")

    def result_shown(self):
        """Whether the shot after the keypad's Enter has something new below the input line
        (the result two rows further down), wherever the cursor is."""
        typed_row = self.shots["end"].differing_rows(self.shots["typed"])
        rows = self.shots["typed"].differing_rows(self.shots["entered"])
        return bool(typed_row) and any(y > typed_row[-1] + self.row_height() for y in rows)

    def check_light_again(self):
        before, after = self.shots["before"].brightness(), self.shots["after"].brightness()
        expect(after > 0.8, f"{self.name}: after the end the light terminal is not light "
               f"again: mean brightness {after:.2f} ({before:.2f} before)")

    def check_all(self, light):
        """Every check, each failure told (not only the first)."""
        checks = [self.check_shell_line_as_before, self.check_answers_as_before,
                  self.check_editing_cursor_seen,
                  self.check_insert_block_readable]
        if light:
            checks.append(self.check_light_again)
        failures = list(self.failures)
        for check in checks:
            try:
                check()
            except Failure as e:
                failures.append(str(e))
        expect(not failures, "\n".join(failures))
