"""mlterm, black on white (its stock colours) and white on black: it ignores the cursor-colour controls, and after the reset (OSC 112) shows
none of the text that follows; its own cursor is black on a light theme. The shell's output
shows after the run, and the program's own editing cursor shows on the black screen."""

import xharness
from emulators import Run
from xharness import XDisplay


def test_light_theme(binary):
    with XDisplay() as display:
        Run(display, binary, "mlterm", "mlterm-light").check_all(light=True)


def test_dark_theme(binary):
    with XDisplay() as display:
        Run(display, binary, "mlterm", "mlterm-dark",
            options=("--fg", "white", "--bg", "black")).check_all(light=False)


if __name__ == "__main__":
    xharness.run([test_light_theme, test_dark_theme])
