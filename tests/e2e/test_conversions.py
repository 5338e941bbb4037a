"""Both conversions with real keys: the menu's own examples, a negative value, a line asked for
again, the result hold, and the overflow that ends the run."""

import os
import re

import harness
from harness import MENU, Session, expect, expect_rows

F1_PROMPT = " Enter factional coordinate value : ? "
F2_INSTRUCTION = " Enter coordinates as degrees,minutes,seconds (include commas!)"
REPORT = re.compile(r"^Overflow in module TALVEXOR at address [0-9A-F]{4}:[0-9A-F]{4}")


def convert(s, key, typed):
    s.keys(key)
    if key == "F1":
        s.wait_for_text(17, F1_PROMPT, 8)
    else:
        s.wait_for_text(18, "? ", 20)
    s.type(typed)
    s.keys("Enter")


def test_menu_examples_both_ways(binary):
    with Session(binary) as s:
        s.wait_for_menu()
        convert(s, "F1", "32.50834")
        rows = s.wait_for_text(
            20, " 32.50834 Converts to:  32 degrees  30 minutes  30 seconds.", 8)
        expect(rows[16][7:53] == F1_PROMPT + "32.50834", "the typed line stays", rows)
        s.keys("x")
        s.wait_for(lambda r: r[14].strip() == "", "the menu again")
        convert(s, "F2", "32,30,30")
        rows = s.wait_for_text(20, " Fractional coordinate is : 32.50834 ", 8)
        expect(rows[16][7:70] == F2_INSTRUCTION, "the instruction line", rows)
        expect(rows[17][19:29] == "? 32,30,30", "the typed line on row 18", rows)


def test_negative_value_splits_downward(binary):
    with Session(binary) as s:
        s.wait_for_menu()
        convert(s, "F1", "-32.50834")
        s.wait_for_text(20, "-32.50834 Converts to: -33 degrees  29 minutes  29.9 seconds.", 8)
        s.keys("Enter")
        s.wait_for(lambda r: r[14].strip() == "", "the menu again")
        convert(s, "F2", "-33, 29, 29.9")
        s.wait_for_text(20, " Fractional coordinate is :-32.50836 ", 8)


def test_bad_line_is_asked_for_again(binary):
    with Session(binary) as s:
        s.wait_for_menu()
        convert(s, "F1", "abc")
        rows = s.wait_for_text(19, harness.REDO_FROM_START)
        expect(rows[17][:7] == harness.BOX_BLANK[:7], "row 18 is not written", rows)
        rows = s.wait_for_text(20, F1_PROMPT)
        row, column, visible = s.cursor()
        expect((row, column, visible) == (20, 39, True), f"cursor at {row},{column}", rows)
        s.type("10.1234639")
        s.keys("Enter")
        s.wait_for_text(20, " 10.12346 Converts to:  10 degrees  7 minutes  24.4 seconds.", 8)
        # The key that ends the hold is taken: F3 brings the menu back, not the credits.
        s.keys("F3")
        rows = s.wait_for(lambda r: r[14].strip() == "", "the menu again")
        expect_rows(rows, 1, MENU, "menu")


def test_overflow_report_hold_prompt_and_status_zero(binary):
    with Session(binary) as s:
        s.wait_for_menu()
        convert(s, "F2", "3.4E38,3E38,0")
        rows = s.wait_for(lambda r: any(REPORT.match(x) for x in r), "the overflow report")
        report_row = next(i for i, x in enumerate(rows) if REPORT.match(x))
        # The report's own line end, then the hold prompt's: one row is left between them.
        rows = s.wait_for_text(report_row + 3, "Hit any key to return to system")
        expect(" Fractional coordinate" not in "".join(rows), "no result line", rows)
        s.keys("q")
        status = s.exit_status()
        rows = s.rows()
        expect(status == 0, f"exit status {status}", rows)
        expect(REPORT.match(rows[report_row]), "the report stays on the screen", rows)
        expect(rows[24].strip() == "", "the bottom row is blank at the end", rows)
        before, after = s.stty()
        expect(before == after, f"stty settings changed:\n{before}\n{after}")


def test_overflow_with_output_redirected_goes_to_the_file(binary):
    with Session(binary, stdout="out.txt") as s:
        # The menu goes to the file; the screen only shows the echo of the typed line, at
        # the cursor that line input was given (row 18, column 20).
        s.program_pid()
        s.settle(0.3)
        s.keys("F2")
        s.settle(0.2)
        s.type("3.4E38,3E38,0")
        s.wait_for_text(18, "3.4E38,3E38,0", 20)
        s.keys("Enter")
        status = s.exit_status()
        expect(status == 0, f"exit status {status}, without a key", s.rows())
        with open(os.path.join(s.dir, "out.txt"), "rb") as f:
            out = f.read()
        expect(re.search(rb"\r\nOverflow in module TALVEXOR at address [0-9A-F]{4}:[0-9A-F]{4}"
                         rb"\r\n$", out) is not None, f"the report ends the file: {out!r}")
        expect(b"Hit any key" not in out, f"no hold prompt in the file: {out!r}")
        expect(F2_INSTRUCTION.encode() in out, f"the instruction went to the file: {out!r}")


if __name__ == "__main__":
    harness.run([
        test_menu_examples_both_ways,
        test_negative_value_splits_downward,
        test_bad_line_is_asked_for_again,
        test_overflow_report_hold_prompt_and_status_zero,
        test_overflow_with_output_redirected_goes_to_the_file,
    ])
