"""cool-retro-term in its stock profile, which ignores the cursor-shape control (DECSCUSR): the
editing cursor tells overtype from insert all the same, and the shell's line after the run is
as before it.

Its screen is never still (noise, flicker, the glow of what moved): screenshots are compared by
the pixels whose brightness changes a lot, which noise alone leaves at a handful."""

import time

import xharness
from emulators import SHELL_LINE, Emulator, luminance
from xharness import XDisplay, expect, program_command

# A pixel changes when its brightness moves by more than this (0 to 1): an underline that
# moves changes about 50, a block a few hundred, noise none (a handful at 0.2).
THRESHOLD = 0.3
CHANGED = 20
# What the screen needs to show a change whole, the glow of the old picture faded.
SHOW = 0.6


def changed_pixels(a, b, width=None):
    """How many pixels differ much in brightness between a and b (in their left `width`
    pixels, when given)."""
    expect((a.width, a.height) == (b.width, b.height), "the window changed its size")
    if width is not None:
        stride = 3 * a.width
        a_pixels = b"".join(a.pixels[y * stride:y * stride + 3 * width] for y in range(a.height))
        b_pixels = b"".join(b.pixels[y * stride:y * stride + 3 * width] for y in range(b.height))
    else:
        a_pixels, b_pixels = a.pixels, b.pixels
    return sum(1 for x, y in zip(luminance(a_pixels), luminance(b_pixels))
               if abs(x - y) > THRESHOLD)


def test_overtype_and_insert_told_apart(binary):
    wait = "while [ ! -e {0} ]; do sleep 0.05; done"
    script = (f"clear; {SHELL_LINE}; touch ready; {wait.format('go')}; "
              f"{program_command(binary)}; {SHELL_LINE}; touch ended")
    with XDisplay() as display:
        with Emulator(display, "cool-retro-term", script) as term:
            term.wait_for_file("ready", timeout=30)

            def shot(name, changed_from=None):
                """The screen after SHOW; once it has changed from `changed_from` first (or a
                few seconds have passed: the checks tell what did not change)."""
                if changed_from is not None:
                    try:
                        xharness.wait_until(lambda: changed_pixels(changed_from,
                                                                   term.screenshot()) > CHANGED,
                                            f"the {name} screen", timeout=4)
                    except xharness.Failure:
                        pass
                time.sleep(SHOW)
                image = term.screenshot()
                xharness.keep_shot(image, f"cool-retro-term-{name}")
                return image

            before = shot("before")
            with open(term.path("go"), "w"):
                pass
            xharness.wait_until(lambda: changed_pixels(before, term.screenshot()) > 10000,
                                "the menu", timeout=20)
            shot("menu")
            term.keys("F1")
            term.type("12345")
            at_end = shot("end")
            term.keys("Home")
            at_home = shot("home", at_end)
            term.keys("Insert")
            inserting = shot("insert", at_home)
            # A value, its result, the menu, the closing screen and a key.
            term.keys("Escape")
            term.type("32.5")
            for key in ("Return", "x", "F3", "x"):
                time.sleep(0.5)
                term.keys(key)
            term.wait_for_file("ended", timeout=20)
            after = [shot("after"), shot("after-1")]

            moved = changed_pixels(at_end, at_home)
            print(f"note: pixels changed by the move {moved}, by insert mode "
                  f"{changed_pixels(at_home, inserting)}", flush=True)
            expect(moved > CHANGED, f"the cursor moved to the start of the line, but only "
                   f"{moved} pixels changed: the editing cursor is not seen")
            shaped = changed_pixels(at_home, inserting)
            expect(shaped > CHANGED, f"insert mode at the start of the line changed only "
                   f"{shaped} pixels ({moved} when the cursor moved): overtype and insert "
                   f"show the same cursor")
            for image in after:
                differ = changed_pixels(before, image, width=before.width // 4)
                expect(differ <= CHANGED, f"the shell's line and its cursor after the run "
                       f"differ from before it in {differ} pixels")


if __name__ == "__main__":
    xharness.run([test_overtype_and_insert_told_apart])
