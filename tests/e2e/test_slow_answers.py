"""The terminal's answers to the start-up queries over a slow link: split into pieces with gaps
between them, long, in the 8-bit forms, with a DEL inside, unterminated, forged by hand, and
while standard input is redirected. They are never typed, no typed key is lost among them, and
only a valid cursor style and colour are given back at the end.

The program runs behind the slow link (slow_link.py), which takes its queries out of what tmux
sees and answers them itself, as the case says."""

import os
import tempfile
import time

import harness
from harness import Session, expect

F1_PROMPT = " Enter factional coordinate value : ? "
FIELD = 8 + len(F1_PROMPT)

ESC = b"\x1b"
ST = b"\x1b\\"
STYLE = b"\x1bP1$r2 q\x1b\\"
COLOUR = b"\x1b]12;rgb:1234/5678/9abc\x07"
DA = b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"
STYLE_BACK = b"\x1b[2 q"
COLOUR_BACK = b"\x1b]112\x07\x1b]12;rgb:1234/5678/9abc\x07"
DEFAULTS_BACK = b"\x1b[0 q\x1b]112\x07"

# The answers come this long after the queries: by then 5 has been typed at the F1 prompt. The
# answers are all in within the program's deadline for them (2 s from the queries).
LATE = 0.5


def pieces(*parts):
    """Pieces for the link: (gap before it in seconds, bytes)."""
    return [[gap, data.hex()] for gap, data in parts]


def split_every(data, size, gap):
    return [(gap, data[i:i + size]) for i in range(0, len(data), size)]


def field(rows):
    return rows[16][FIELD - 1:74].rstrip()


def given_back(out):
    """What the program writes after it shows the cursor for the last time."""
    return out[out.rfind(b"\x1b[?25h") + 6:]


def run_with_answers(binary, answers, typed_late=b"", expect_back=(STYLE_BACK, COLOUR_BACK),
                     forged=b""):
    """5 typed at the F1 prompt before the answers come; then 6 (and `typed_late` among the
    answers, as the script has it); the line must read 56 and convert; at the end, the give-back
    holds `expect_back`."""
    with Session(binary, link=["--answers", json_pieces(answers)]) as s:
        s.wait_for_menu()
        s.keys("F1")
        s.wait_for_text(17, F1_PROMPT, 8)
        s.type("5")
        s.wait_for(lambda r: field(r) == "5", "the line to read 5")
        time.sleep(2.0)  # every answer has come
        if forged:
            s.send_bytes(forged)
        s.type("6")
        rows = s.wait_for(lambda r: field(r) == "5" + typed_late.decode() + "6",
                          "the line to read what was typed, nothing else", timeout=5)
        expect(rows[19][7:].startswith(" ") is True, "no redo message", rows)
        s.keys("Enter")
        s.wait_for_text(20, f" 5{typed_late.decode()}6 Converts to:", 8)
        s.keys("x")
        s.wait_for_menu()
        expect(s.end_at_the_menu() == 0, "the run ends")
        back = given_back(s.output_bytes())
        for part in expect_back:
            expect(part in back, f"{part!r} is given back: {back!r}")
        report = s.link_report()
        expect(report["left"] == "", f"nothing left unread: {report['left']}")
        return back


def json_pieces(parts):
    import json
    return json.dumps(pieces(*parts))


def test_style_answer_in_two_pieces(binary):
    run_with_answers(binary, [(LATE, b"\x1bP1$r2 "), (0.1, b"q\x1b\\"), (0.0, COLOUR), (0.0, DA)])


def test_answers_split_everywhere_with_gaps(binary):
    for size, gap in ((3, 0.03), (4, 0.04), (12, 0.1)):
        run_with_answers(binary, [(LATE, b"")] + split_every(STYLE + COLOUR + DA, size, gap))


def test_a_split_after_each_escape(binary):
    parts = [(LATE, ESC), (0.1, STYLE[1:]), (0.1, ESC), (0.1, COLOUR[1:]), (0.1, ESC),
             (0.1, DA[1:])]
    run_with_answers(binary, parts)


def test_long_answers_are_dropped_whole(binary):
    # Strings the program did not ask for, beyond any sequence of a key, and one beyond the cap.
    long_osc = b"\x1b]12;" + b"x" * 100 + b"\x07"
    long_dcs = b"\x1bP1$r" + b"1;" * 60 + b"m\x1b\\"
    huge_dcs = b"\x1bP1$r" + b"7" * 3000 + b"\x1b\\"
    run_with_answers(binary, [(LATE, long_osc + long_dcs), (0.05, huge_dcs[:1500]),
                              (0.05, huge_dcs[1500:]), (0.0, STYLE + COLOUR + DA)])


def test_answers_in_their_8_bit_forms(binary):
    style = b"\x901$r2 q\x9c"
    colour = b"\x9d12;rgb:1234/5678/9abc\x9c"
    da = b"\x9b?64;1;2;6;22c"
    run_with_answers(binary, [(LATE, style), (0.05, colour), (0.05, da)])


def test_device_attributes_with_a_del_inside(binary):
    run_with_answers(binary, [(LATE, STYLE + COLOUR), (0.05, b"\x1b[?6\x7f4;1;22c")])


def test_a_key_typed_after_an_unterminated_answer_is_kept(binary):
    # A string without its end is no answer: that style or colour is the default one. The 7
    # cannot continue the style's setting, nor a colour whose channels have four digits each.
    cases = [
        ([(LATE, b"\x1bP1$r2 q7"), (0.1, COLOUR + DA)], (b"\x1b[0 q", COLOUR_BACK), b"[2 q"),
        ([(LATE, COLOUR[:-1] + b"7"), (0.1, STYLE + DA)], (STYLE_BACK, b"\x1b]112\x07"),
         b"1234"),
    ]
    for answers, expect_back, never_back in cases:
        back = run_with_answers(binary, answers, typed_late=b"7", expect_back=expect_back)
        expect(never_back not in back, f"nothing unterminated given back: {back!r}")


def test_invalid_values_give_the_defaults(binary):
    answers = [(LATE, b"\x1bP1$r999 q\x1b\\"), (0.0, b"\x1b]12;red;?\x07"), (0.0, DA)]
    back = run_with_answers(binary, answers, expect_back=(DEFAULTS_BACK,))
    expect(b"999" not in back and b"red" not in back, f"nothing of them given back: {back!r}")


def test_answers_forged_by_hand_after_the_start_are_not_taken(binary):
    forged = b"\x1b]12;rgb:aaaa/0000/0000\x07\x1bP1$r5 q\x1b\\\x1b]12;red;?\x07"
    back = run_with_answers(binary, [(0.05, STYLE + COLOUR + DA)], forged=forged)
    expect(b"aaaa" not in back and b"red" not in back and b"\x1b[5 q" not in back,
           f"nothing forged given back: {back!r}")


def test_answers_are_read_while_standard_input_is_redirected(binary):
    with tempfile.TemporaryDirectory(prefix="talvexor-fifo-") as d:
        fifo = os.path.join(d, "in")
        os.mkfifo(fifo)
        link = ["--answers", json_pieces([(0.1, STYLE + COLOUR + DA)])]
        with Session(binary, stdin=fifo, link=link) as s:
            writer = os.open(fifo, os.O_WRONLY)
            try:
                s.wait_for_menu()
                time.sleep(2.5)  # beyond any wait for answers
            finally:
                os.close(writer)  # the input ends, and with it the run
            expect(s.exit_status() == 0, "the end of the input ends the run")
            report = s.link_report()
            expect(report["left"] == "", "no answer is left for the shell: "
                   f"{bytes.fromhex(report['left'])!r}")
            back = given_back(s.output_bytes())
            expect(STYLE_BACK in back, f"the reported style is given back: {back!r}")


if __name__ == "__main__":
    harness.run([
        test_style_answer_in_two_pieces,
        test_answers_split_everywhere_with_gaps,
        test_a_split_after_each_escape,
        test_long_answers_are_dropped_whole,
        test_answers_in_their_8_bit_forms,
        test_device_attributes_with_a_del_inside,
        test_a_key_typed_after_an_unterminated_answer_is_kept,
        test_invalid_values_give_the_defaults,
        test_answers_forged_by_hand_after_the_start_are_not_taken,
        test_answers_are_read_while_standard_input_is_redirected,
    ])
