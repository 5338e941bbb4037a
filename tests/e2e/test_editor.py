"""The line editor with real keys: editing a line, the function-key line, the break, and a
line that wraps and scrolls the screen."""

import harness
from harness import MENU, Session, expect

F1_PROMPT = " Enter factional coordinate value : ? "


def start_f1(s):
    s.wait_for_menu()
    s.keys("F1")
    s.wait_for_text(17, F1_PROMPT, 8)


def test_typing_and_editing_keys(binary):
    with Session(binary) as s:
        start_f1(s)
        # 3x2.5 -> Home, Right, Del -> 32.5; End; Left x2; Backspace -> 3.5 ... then put it
        # back together with Insert mode.
        s.type("3x2.50834")
        s.wait_for_text(17, F1_PROMPT + "3x2.50834", 8)
        s.keys("Home", "Right", "DC")
        s.wait_for_text(17, F1_PROMPT + "32.50834 ", 8)
        row, column, visible = s.cursor()
        expect((row, column, visible) == (17, 47, True), f"cursor at {row},{column}")
        s.keys("End", "BSpace", "BSpace")
        s.wait_for_text(17, F1_PROMPT + "32.508   ", 8)
        s.keys("Home", "IC")
        s.type("-")
        s.wait_for_text(17, F1_PROMPT + "-32.508 ", 8)
        out = s.output_bytes()
        expect(b"\x1b[2 q" in out, "Insert shows the block cursor")
        s.keys("C-e")  # deletes from the cursor on (the cursor is on the 3)
        s.wait_for_text(17, F1_PROMPT + "-       ", 8)
        s.keys("Escape")
        s.wait_for_text(17, F1_PROMPT + "        ", 8)
        s.type("32.50834")
        s.keys("Enter")
        s.wait_for_text(20, " 32.50834 Converts to:  32 degrees  30 minutes  30 seconds.", 8)


def test_ctrl_t_switches_the_function_key_line(binary):
    with Session(binary) as s:
        start_f1(s)
        s.type("12")
        s.keys("C-t")
        key_line = "".join(f"{n:<8}" for n in range(1, 11))
        rows = s.wait_for_text(25, key_line)
        expect(rows[16][7:47] == F1_PROMPT + "12", "the line is kept", rows)
        row, column, _ = s.cursor()
        expect((row, column) == (17, 48), f"the cursor stays at {row},{column}", rows)
        s.keys("C-t")
        s.wait_for(lambda r: r[24].strip() == "", "row 25 blanked again")


def test_ctrl_c_breaks_with_hold_prompt_and_status_zero(binary):
    with Session(binary) as s:
        start_f1(s)
        s.type("123")
        s.keys("Home", "C-c")
        rows = s.wait_for_text(17, F1_PROMPT + "123*Break*", 8)
        rows = s.wait_for_text(18, "Hit any key to return to system")
        s.keys("a")
        status = s.exit_status()
        expect(status == 0, f"exit status {status}", s.rows())
        rows = s.rows()
        expect(rows[16][7:55] == F1_PROMPT + "123*Break*", "the report stays", rows)
        before, after = s.stty()
        expect(before == after, f"stty settings changed:\n{before}\n{after}")
        _, _, visible = s.cursor()
        expect(visible, "the cursor is shown again", rows)


def test_long_line_wraps_and_scrolls_the_screen(binary):
    with Session(binary) as s:
        start_f1(s)
        # Two bad lines bring the prompt down to row 23.
        for row in (20, 23):
            s.type("a")
            s.keys("Enter")
            s.wait_for_text(row, F1_PROMPT)
        # 42 bytes fill row 23 from column 39, 80 fill row 24: the last of them scrolls.
        s.type("1" * 130)
        rows = s.wait_for_text(24, "1" * 8 + " ")
        expect(rows[0] == MENU[1].ljust(80), "the screen scrolled up one row", rows)
        expect(rows[21].startswith(F1_PROMPT + "1" * 42), "the line's start moved up", rows)
        expect(rows[22] == "1" * 80, "the second row of the line", rows)
        row, column, _ = s.cursor()
        expect((row, column) == (24, 9), f"cursor at {row},{column}", rows)
        s.keys("C-c")
        s.wait_for(lambda r: any(x.startswith("1" * 8 + "*Break*") for x in r),
                   "the break after the text")


if __name__ == "__main__":
    harness.run([
        test_typing_and_editing_keys,
        test_ctrl_t_switches_the_function_key_line,
        test_ctrl_c_breaks_with_hold_prompt_and_status_zero,
        test_long_line_wraps_and_scrolls_the_screen,
    ])
