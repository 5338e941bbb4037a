"""Keys for the terminals that keep some for themselves or send others differently: at the menu
Esc and then 1, 2 or 3 is F1, F2 or F3, also typed a while apart and also in one write (Alt with
the digit in many terminals); elsewhere they are the two keys. The byte 0x0A (the keypad's Enter
in tmux and alacritty, and Ctrl+J) ends a typed line."""

import time

import harness
from harness import MENU, Session, expect_rows

F1_PROMPT = " Enter factional coordinate value : ? "
F2_INSTRUCTION = " Enter coordinates as degrees,minutes,seconds (include commas!)"
CREDIT = "      This program courtesy of The Quorvelle Company"


def test_escape_then_a_digit_at_the_menu_is_a_function_key(binary):
    for digit, row, text in (("1", 17, F1_PROMPT), ("2", 17, F2_INSTRUCTION),
                             ("3", 17, CREDIT)):
        for together in (False, True):
            with Session(binary) as s:
                s.wait_for_menu()
                if together:
                    s.send_bytes(b"\x1b" + digit.encode())
                else:
                    s.send_bytes(b"\x1b")
                    time.sleep(0.3)  # Esc has long been Escape on its own
                    s.send_bytes(digit.encode())
                s.wait_for_text(row, text, 8)


def test_escape_and_a_digit_elsewhere_are_two_keys(binary):
    with Session(binary) as s:
        s.wait_for_menu()
        # A key between them: the digit is a digit, which the menu drops.
        s.send_bytes(b"\x1b")
        time.sleep(0.1)
        s.send_bytes(b"x1")
        rows = s.settle(0.4)
        expect_rows(rows, 1, MENU, "the menu, still")
        expect_rows(rows, 14, [""] * 12, "nothing below the menu")
        s.keys("F1")
        s.wait_for_text(17, F1_PROMPT, 8)
        # At the prompt Esc clears the line and 1 is typed.
        s.type("55")
        s.send_bytes(b"\x1b")
        time.sleep(0.1)
        s.send_bytes(b"1")
        s.wait_for_text(17, F1_PROMPT + "1 ", 8)


def test_a_line_feed_typed_ends_the_line(binary):
    with Session(binary) as s:
        s.wait_for_menu()
        s.keys("F1")
        s.wait_for_text(17, F1_PROMPT, 8)
        s.type("32.5")
        s.send_bytes(b"\n")
        s.wait_for_text(20, " 32.5 Converts to:  32 degrees  30 minutes  0 seconds.", 8)


if __name__ == "__main__":
    harness.run([
        test_escape_then_a_digit_at_the_menu_is_a_function_key,
        test_escape_and_a_digit_elsewhere_are_two_keys,
        test_a_line_feed_typed_ends_the_line,
    ])
