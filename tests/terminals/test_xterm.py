"""xterm (black on white): the user's cursor style and colour, as xterm reports them before a
run, are what it reports after it; the end leaves the terminal light."""

import json

import xharness
from xharness import XDisplay, XTerminal, expect, probe, program_command

LIGHT = ("-fg", "black", "-bg", "white")


def run_to_the_end(display, binary, before_script):
    """Starts the program in xterm after before_script, takes it to its end (F3 and a key) and
    returns the terminal and the screenshot of its menu."""
    script = (f"{before_script}; {probe('ask', 'before.json')}; touch started; "
              f"{program_command(binary)}; touch ended; {probe('ask', 'after.json')}")
    term = XTerminal(display, "xterm", script, LIGHT)
    try:
        term.wait_for_file("started")
        menu = xharness.wait_until(lambda: dark(term.settled()), "the menu on a black screen")
        term.keys("F3")
        term.settled()
        term.keys("x")
        term.wait_for_file("after.json")
        return term, menu
    except BaseException:
        term.close()
        raise


def dark(shot):
    return shot if shot.brightness() < 0.3 else None


def answers(term, name):
    with open(term.path(name)) as f:
        return json.load(f)


def test_cursor_style_and_colour_are_given_back(binary):
    with XDisplay() as display:
        for style, colour in (("4", "rgb:ff/00/00"), ("6", "rgb:00/80/ff")):
            term, _ = run_to_the_end(display, binary, probe("set", style, colour))
            with term:
                before, after = answers(term, "before.json"), answers(term, "after.json")
                expect(before["style"] == style, f"xterm reports style {before['style']} for "
                       f"{style} before the run: {before['raw']!r}")
                expect(after["style"] == before["style"],
                       f"cursor style {after['style']} after the run, {before['style']} before")
                expect(before["colour"] is not None, f"xterm reports its cursor colour: {before}")
                expect(after["colour"] == before["colour"],
                       f"cursor colour {after['colour']} after the run, {before['colour']} "
                       f"before")


def test_a_light_terminal_is_light_again_after_the_end(binary):
    with XDisplay() as display:
        term, menu = run_to_the_end(display, binary, "true")
        with term:
            end = term.settled()
            xharness.keep_shot(menu, "xterm-menu")
            xharness.keep_shot(end, "xterm-end")
            expect(menu.brightness() < 0.3, f"the menu is black: {menu.brightness():.2f}")
            expect(end.brightness() > 0.9, f"after the end the terminal is white again: mean "
                   f"brightness {end.brightness():.2f}")


if __name__ == "__main__":
    xharness.run([
        test_cursor_style_and_colour_are_given_back,
        test_a_light_terminal_is_light_again_after_the_end,
    ])
