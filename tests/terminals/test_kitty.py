"""kitty, light, with a beam configured as its cursor (which it reports as style 1, the
blinking block): the beam and the colour come back after the run, the editing cursor shows in
both shapes, the insert block keeps its character, the keypad's Enter ends the line."""

import xharness
from emulators import Run
from xharness import XDisplay


def test_a_configured_beam_and_a_light_theme_come_back(binary):
    with XDisplay() as display:
        Run(display, binary, "kitty", "kitty-light", light=True,
            options=("-o", "cursor_shape=beam")).check_all(light=True)


def test_stock_settings(binary):
    with XDisplay() as display:
        Run(display, binary, "kitty", "kitty-stock").check_all(light=False)


if __name__ == "__main__":
    xharness.run([test_a_configured_beam_and_a_light_theme_come_back, test_stock_settings])
