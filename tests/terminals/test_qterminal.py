"""qterminal in its stock settings (a steady block, light text on black), which answers neither
the cursor-style nor the cursor-colour query and takes the configured shape (DECSCUSR 0) as a
blinking block: the cursor after the run is the steady block it was, the editing cursor shows in
both shapes and the insert block keeps its character."""

import xharness
from emulators import Run
from xharness import XDisplay


def test_stock_settings(binary):
    with XDisplay() as display:
        Run(display, binary, "qterminal", "qterminal-stock").check_all(light=False)


if __name__ == "__main__":
    xharness.run([test_stock_settings])
