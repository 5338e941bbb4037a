"""GNU screen, which erases with the terminal's own background (its description has no bce):
inside tmux, no cell of the program's screen keeps the default background, on the menu and on a
result screen; inside a light xterm, a window grown during the run is black in its new part."""

import os
import re
import shlex
import shutil
import tempfile
import time

import xharness
from xharness import TmuxPane, XDisplay, XTerminal, expect, program_command

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def backgrounds(capture):
    """For each row of `capture-pane -e -p` output, whether each cell's background is the
    terminal's default (True) or a colour (False)."""
    rows = []
    default = True
    for line in capture.split("\n"):
        cells = []
        position = 0
        for match in SGR.finditer(line):
            cells += [default] * len(line[position:match.start()])
            position = match.end()
            codes = [c for c in match.group(1).replace(":", ";").split(";")] or [""]
            i = 0
            while i < len(codes):
                code = int(codes[i]) if codes[i] else 0
                if code in (0, 49):
                    default = True
                elif 40 <= code <= 47 or 100 <= code <= 107:
                    default = False
                elif code == 48:
                    default = False
                    i += 4 if i + 1 < len(codes) and codes[i + 1] == "2" else 2
                elif code in (38, 58):
                    i += 4 if i + 1 < len(codes) and codes[i + 1] == "2" else 2
                i += 1
        cells += [default] * len(line[position:])
        rows.append(cells)
    return rows


class ScreenInTmux(TmuxPane):
    """The program in a GNU screen window of 80 by 25, inside a tmux pane of that size."""

    def __init__(self, binary):
        xharness.require("tmux", "screen")
        super().__init__(80, 25, prefix="talvexor-screen-")
        screendir = os.path.join(self.dir, "screens")
        os.mkdir(screendir, 0o700)
        # screen's defaults but one: it ends with its terminal instead of living on detached.
        screenrc = os.path.join(self.dir, "screenrc")
        with open(screenrc, "w") as f:
            f.write("autodetach off\n")
        inner = f"{program_command(binary)}; touch {shlex.quote(self.dir)}/ended; sleep 600"
        self.start(f"env SCREENDIR={shlex.quote(screendir)} SYSSCREENRC=/dev/null LANG=C.UTF-8 "
                   f"LC_ALL=C.UTF-8 screen -q -c {shlex.quote(screenrc)} "
                   f"sh -c {shlex.quote(inner)}")

    def coloured(self):
        return backgrounds("\n".join(self.rows_with_attributes()))

    def wait_for(self, row, text):
        return xharness.wait_until(lambda: text in self.rows()[row - 1],
                                   f"row {row} to read {text!r}")

    def settle(self):
        """The coloured cells once two captures a little apart are the same."""
        last = self.coloured()
        while True:
            time.sleep(0.3)
            now = self.coloured()
            if now == last:
                return now
            last = now


def default_cells(rows):
    """The cells of the 80 by 25 window in the default background; tmux leaves such cells out
    of a capture at the end of a row."""
    rows = [row[:80] + [True] * (80 - len(row)) for row in rows]
    rows += [[True] * 80] * (25 - len(rows))
    return [(r + 1, c + 1) for r, row in enumerate(rows) for c, d in enumerate(row) if d]


def expect_all_black(rows, what, text):
    cells = default_cells(rows)
    expect(not cells, f"{what}: {len(cells)} cells keep the default background, the first at "
           f"{cells[:5]}; the screen:\n" + "\n".join(text))


def test_no_cell_keeps_the_default_background(binary):
    with ScreenInTmux(binary) as s:
        s.wait_for(13, "╚")
        expect_all_black(s.settle(), "the menu", s.rows())
        s.keys("F1")
        s.wait_for(17, "Enter factional coordinate value")
        s.type("32.50834")
        s.keys("Enter")
        s.wait_for(20, "Converts to:")
        expect_all_black(s.settle(), "the result screen", s.rows())


def grown_part(shot, before):
    """The pixels of `shot` outside the window's size in `before` (its right and lower part),
    inside xterm's border (which keeps xterm's own background)."""
    border = 4
    pixels = []
    for y in range(border, shot.height - border):
        first = border if y >= before.height else before.width
        row = shot.pixels[3 * (shot.width * y + first):3 * (shot.width * y + shot.width - border)]
        pixels.append(row)
    return b"".join(pixels)


def test_the_grown_window_is_black_in_screen_inside_xterm(binary):
    """GNU screen in a light xterm, the window grown by 20 columns and 6 rows during number
    entry: the new part is black like the rest of the program's screen, and stays so at the
    break's hold prompt."""
    with XDisplay() as display:
        screendir = tempfile.mkdtemp(prefix="talvexor-screens-")
        os.chmod(screendir, 0o700)
        script = (f"printf 'autodetach off\\n' > screenrc; touch started; "
                  f"SCREENDIR={shlex.quote(screendir)} SYSSCREENRC=/dev/null screen -q -c "
                  f"screenrc sh -c {shlex.quote(program_command(binary) + '; touch ended')}")
        try:
            with XTerminal(display, "xterm", script, ("-fg", "black", "-bg", "white")) as term:
                term.wait_for_file("started")
                menu = xharness.wait_until(
                    lambda: (lambda s: s if s.brightness() < 0.3 else None)(term.settled()),
                    "the menu on a black screen")
                term.keys("F1")
                term.type("12")
                before = term.settled()
                display.run("xdotool", "windowsize", "--usehints", term.window, "100", "31")
                xharness.wait_until(lambda: term.screenshot().width > before.width,
                                    "the window to grow")
                grown = term.settled()
                term.keys("ctrl+c")
                xharness.wait_until(lambda: term.settled().pixels != grown.pixels,
                                    "the break's report")
                held = term.settled()
                for name, shot in (("menu", menu), ("entry", before), ("grown", grown),
                                   ("break", held)):
                    xharness.keep_shot(shot, f"screen-xterm-{name}")
                for what, shot in (("during number entry", grown), ("at the break", held)):
                    part = grown_part(shot, before)
                    light = sum(1 for v in part[::3] if v > 200) / (len(part) / 3)
                    expect(light < 0.01, f"the window grown {what}: {light:.0%} of the new "
                           f"part is light (the terminal's own background, not the screen's)")
                term.keys("x")
                term.wait_for_file("ended")
        finally:
            shutil.rmtree(screendir, ignore_errors=True)


if __name__ == "__main__":
    xharness.run([test_no_cell_keeps_the_default_background,
                  test_the_grown_window_is_black_in_screen_inside_xterm])
