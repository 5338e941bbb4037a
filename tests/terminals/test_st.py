"""st (Debian's stterm), which does not take the cursor-colour reset (OSC 112): the colour it
reported is what gives its cursor back."""

import xharness
from emulators import Run
from xharness import XDisplay


def test_stock_settings(binary):
    with XDisplay() as display:
        Run(display, binary, "stterm", "st").check_all(light=False)


if __name__ == "__main__":
    xharness.run([test_stock_settings])
