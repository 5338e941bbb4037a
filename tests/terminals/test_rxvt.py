"""rxvt-unicode in its stock colours (black on white, a steady black block): the editing cursor
shows on the program's black screen in both shapes, the end leaves the terminal light and its
cursor the steady black block it was."""

import xharness
from emulators import Run
from xharness import XDisplay, XTerminal, expect, program_command


def test_the_steady_black_block_comes_back(binary):
    """rxvt-unicode answers neither the cursor-style nor the cursor-colour query, takes the
    configured shape (DECSCUSR 0) as a blinking block and has no colour reset: after the run
    its cursor is the steady black block it was."""
    with XDisplay() as display:
        Run(display, binary, "urxvt", "rxvt-stock").check_all(light=True)


def test_the_editing_cursor_shows_in_the_stock_colours(binary):
    with XDisplay() as display:
        script = f"touch started; {program_command(binary)}; touch ended"
        with XTerminal(display, "urxvt", script) as term:
            term.wait_for_file("started")
            menu = xharness.wait_until(
                lambda: (lambda s: s if s.brightness() < 0.3 else None)(term.settled()),
                "the menu on a black screen")
            term.keys("F1")
            term.settled()
            term.type("12345")
            at_end = term.settled()
            term.keys("Home")
            at_start = term.settled()
            term.keys("Insert")
            inserting = term.settled()
            for name, shot in (("menu", menu), ("end-of-line", at_end), ("home", at_start),
                               ("insert", inserting)):
                xharness.keep_shot(shot, f"rxvt-{name}")
            # The text is the same in the three: only the cursor differs, on the input row.
            row_height = at_end.height / 25
            for what, a, b in (("the cursor moved to the start of the line", at_end, at_start),
                               ("the cursor took the insert shape", at_start, inserting)):
                rows = a.differing_rows(b)
                expect(rows, f"{what}, but the screenshots are the same: the cursor is not seen")
                expect(all(16 * row_height - 1 <= y < 17 * row_height + 1 for y in rows),
                       f"{what}: the screenshots differ outside row 17 (pixel rows "
                       f"{rows[0]} to {rows[-1]}, a row is {row_height:.1f} high)")


def test_the_end_leaves_the_terminal_light(binary):
    with XDisplay() as display:
        script = f"touch started; {program_command(binary)}; touch ended"
        with XTerminal(display, "urxvt", script) as term:
            term.wait_for_file("started")
            xharness.wait_until(lambda: term.settled().brightness() < 0.3, "the menu")
            term.keys("F3")
            term.settled()
            term.keys("x")
            term.wait_for_file("ended")
            end = term.settled()
            xharness.keep_shot(end, "rxvt-end")
            expect(end.brightness() > 0.9, f"after the end the terminal is white again: mean "
                   f"brightness {end.brightness():.2f}")


if __name__ == "__main__":
    xharness.run([
        test_the_steady_black_block_comes_back,
        test_the_editing_cursor_shows_in_the_stock_colours,
        test_the_end_leaves_the_terminal_light,
    ])
