"""alacritty, which applies what comes before a query in the same write before it answers,
and sends its keypad's Enter as 0x0A: the user's cursor colour comes back after the run, and
the keypad's Enter ends the line."""

import xharness
from emulators import Run
from xharness import XDisplay


def test_light_theme(binary):
    with XDisplay() as display:
        Run(display, binary, "alacritty", "alacritty-light", light=True).check_all(light=True)


def test_a_cursor_colour_configured(binary):
    with XDisplay() as display:
        Run(display, binary, "alacritty", "alacritty-green-cursor",
            options=("-o", "colors.cursor.cursor='#00ff00'")).check_all(light=False)


if __name__ == "__main__":
    xharness.run([test_light_theme, test_a_cursor_colour_configured])
