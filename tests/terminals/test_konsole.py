"""konsole in its stock settings, which answers neither the cursor-style nor the cursor-colour
query: the screenshots tell that the cursor after the run is the one before it."""

import xharness
from emulators import Run
from xharness import XDisplay


def test_stock_settings(binary):
    with XDisplay() as display:
        Run(display, binary, "konsole", "konsole").check_all(light=False)


if __name__ == "__main__":
    xharness.run([test_stock_settings])
