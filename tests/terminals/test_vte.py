"""A VTE terminal (xfce4-terminal), which draws its cursor as the cell in reverse video and
keeps F1 for its manual: the reverse-video cursor is what it is after the run (no colour fixed),
the insert block keeps its character, and Esc then 1 opens F1's conversion."""

import xharness
from emulators import Run
from xharness import XDisplay


def test_stock_dark_theme(binary):
    with XDisplay() as display:
        Run(display, binary, "xfce4-terminal", "vte-dark",
            open_keys=("Escape", "1")).check_all(light=False)


def test_light_theme(binary):
    with XDisplay() as display:
        Run(display, binary, "xfce4-terminal", "vte-light", light=True,
            open_keys=("Escape", "1")).check_all(light=True)


if __name__ == "__main__":
    xharness.run([test_stock_dark_theme, test_light_theme])
