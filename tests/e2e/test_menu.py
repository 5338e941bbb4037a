"""The menu, the key panel, the result hold and the closing screen in a real terminal."""

import harness
from harness import MENU, PANEL, Session, expect, expect_rows


def test_menu_is_byte_exact_and_cursor_hidden(binary):
    with Session(binary) as s:
        rows = s.wait_for_menu()
        expect_rows(rows, 1, MENU, "menu")
        expect_rows(rows, 14, [""] * 12, "rows below the menu")
        row, column, visible = s.cursor()
        expect((row, column) == (14, 1), f"cursor at {row},{column}", rows)
        expect(not visible, "the cursor is hidden at the menu", rows)


def test_keys_without_meaning_do_nothing(binary):
    with Session(binary) as s:
        s.wait_for_menu()
        before = s.output_bytes()
        s.type(";<=a ")
        s.keys("F4", "F5", "F12", "Up", "Left", "Home", "PageDown", "Escape", "Enter", "Tab",
               "BTab", "C-c", "M-x", "S-F1", "C-F2", "M-F3")
        rows = s.settle(0.4)
        expect_rows(rows, 1, MENU, "menu after ignored keys")
        expect_rows(rows, 14, [""] * 12, "nothing below the menu")
        expect(s.output_bytes() == before, "the menu was not written again")
        s.keys("F1")
        rows = s.wait_for_text(23, PANEL[-1])
        expect_rows(rows, 15, PANEL[:2], "top of the key panel")
        expect_rows(rows, 19, PANEL[4:], "bottom of the key panel")


def test_f2_panel_result_hold_then_menu_again(binary):
    with Session(binary) as s:
        s.wait_for_menu()
        s.keys("F2")
        rows = s.wait_for_text(18, "? ", 20)
        expect_rows(rows, 1, MENU, "menu under the panel")
        expect_rows(rows, 15, PANEL[:2], "top of the key panel")
        s.type("1,2,3")
        s.keys("Enter")
        s.wait_for_text(20, " Fractional coordinate is :", 8)
        # The key that ends the result hold is consumed: F1 only brings the menu back.
        s.keys("F1")
        rows = s.wait_for(lambda r: r[14].strip() == "", "the menu drawn anew")
        expect_rows(rows, 1, MENU, "menu")


def test_f3_credits_then_key_ends_with_terminal_restored(binary):
    with Session(binary) as s:
        s.wait_for_menu()
        s.keys("F3")
        rows = s.wait_for_text(17, "      This program courtesy of The Quorvelle Company", 8)
        expect(rows[16][:7] == "    ║  ", "left border kept on row 17", rows)
        expect(rows[16][74] == "║", "right border kept on row 17", rows)
        expect(rows[17] == ("    ║                     Tel: 555-014-2386").ljust(74) + "║" + " " * 5,
               "telephone line", rows)
        expect(rows[19] == ("    ║       Survey conversions for the working field navigator")
               .ljust(74) + "║" + " " * 5, "trade line", rows)
        expect(rows[18] == harness.BOX_BLANK.ljust(80), "row 19 keeps the blank box line", rows)
        expect(rows[21] == PANEL[7].ljust(80), "row 22 keeps the prompt of the panel", rows)
        s.keys("F1")
        status = s.exit_status()
        rows = s.rows()
        expect(status == 0, f"exit status {status}", rows)
        expect(all(r.strip() == "" for r in rows), "the screen is left blank", rows)
        row, column, visible = s.cursor()
        expect((row, column) == (1, 1), f"cursor at {row},{column} after the end", rows)
        expect(visible, "the cursor is shown again", rows)
        before, after = s.stty()
        expect(before == after, f"stty settings changed:\n{before}\n{after}")
        out = s.output_bytes()
        expect(b"\x1b[0 q" in out or b"\x1b[ q" in out, "the user's cursor shape is given back")


def test_keys_typed_ahead_are_taken_in_order(binary):
    with Session(binary) as s:
        s.wait_for_menu()
        s.keys("F2", "1", ",", "2", ",", "3", "Enter", "x", "F3", "y")
        expect(s.exit_status() == 0, "F2, a line, a key for the hold, F3 and a key end the run")


if __name__ == "__main__":
    harness.run([
        test_menu_is_byte_exact_and_cursor_hidden,
        test_keys_without_meaning_do_nothing,
        test_f2_panel_result_hold_then_menu_again,
        test_f3_credits_then_key_ends_with_terminal_restored,
        test_keys_typed_ahead_are_taken_in_order,
    ])
