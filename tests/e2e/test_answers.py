"""Escape typed just before another key, which tmux passes on in the same write, and the
terminal's answers to the program's start-up queries: read, never typed, and used at the end to
give the user's cursor back."""

import os
import signal

import harness
from harness import Session, expect

F1_PROMPT = " Enter factional coordinate value : ? "
FIELD = 8 + len(F1_PROMPT)  # the column where the typed text starts

# What xterm answers: the cursor style (DECRQSS), the cursor colour, the device attributes.
STYLE_ANSWER = b"\x1bP1$r6 q\x1b\\"
COLOUR_ANSWER = b"\x1b]12;rgb:1234/5678/9abc\x07"
DA_ANSWER = b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"


def start_f1(s):
    s.wait_for_menu()
    s.keys("F1")
    s.wait_for_text(17, F1_PROMPT, 8)


def field(rows):
    """The typed text on row 17, up to the box's right border."""
    return rows[16][FIELD - 1:74].rstrip()


def test_escape_then_a_digit_in_one_write_keeps_the_digit(binary):
    with Session(binary) as s:
        start_f1(s)
        s.type("123")
        s.wait_for_text(17, F1_PROMPT + "123", 8)
        s.send_bytes(b"\x1b9")  # Esc clears the line, 9 is typed
        rows = s.wait_for(lambda r: field(r) == "9", "the line to read 9")
        expect(rows[16][7:FIELD - 1] == F1_PROMPT, "the prompt is kept", rows)
        s.send_bytes(b"\x1b\x1b[D")  # Esc, then Left on the empty line
        s.wait_for(lambda r: field(r) == "", "the line to be empty")
        s.type("32.5")
        s.keys("Enter")
        s.wait_for_text(20, " 32.5 Converts to:  32 degrees  30 minutes  0 seconds.", 8)


def test_escape_then_f1_in_one_write_opens_f1(binary):
    with Session(binary) as s:
        s.wait_for_menu()
        s.send_bytes(b"\x1b\x1bOP")
        s.wait_for_text(17, F1_PROMPT, 8)


def test_answers_after_the_start_are_never_typed_nor_taken(binary):
    # tmux has answered the device attributes at once: answers that come now (here typed by
    # hand) are read and dropped; the user's cursor is given back as tmux has it. Answers
    # that come in time, over a slow link, are test_slow_answers.py's.
    with Session(binary) as s:
        start_f1(s)
        s.send_bytes(STYLE_ANSWER + COLOUR_ANSWER + DA_ANSWER)
        s.type("7")
        rows = s.wait_for(lambda r: field(r) == "7", "the line to read 7 alone")
        s.keys("Enter")
        s.wait_for_text(20, " 7 Converts to:", 8)
        s.keys("x")
        s.wait_for_menu()
        expect(s.end_at_the_menu() == 0, "the run ends")
        out = s.output_bytes()
        tail = out[out.rfind(b"\x1b[?25h"):]
        expect(b"\x1b[0 q" in tail and b"rgb:1234" not in tail,
               f"the terminal's own cursor is given back: {tail!r}")


def given_back(out):
    """What the program writes after showing the cursor for the last time: the cursor's style
    and colour (a shell's message may follow on a line of its own)."""
    tail = out[out.rfind(b"\x1b[?25h") + 6:]
    end = tail.find(b"\x07", tail.find(b"\x1b]112"))
    return tail[:end + 1]


def test_cursor_colour_while_running_and_at_every_way_out(binary):
    # The end after F3, and the end by a signal.
    with Session(binary) as s:
        s.wait_for_menu()
        out = s.output_bytes()
        expect(b"\x1b]12;rgb:aa/aa/aa\x07" in out, "the cursor takes the text's colour")
        expect(b"\x1bP$q q\x1b\\" in out and out.find(b"\x1b[c") > out.find(b"\x1b]12;?"),
               "the cursor style and colour are asked for, then the device attributes")
        s.end_at_the_menu()
        # tmux answers none of the two: the terminal's own style and colour come back.
        expect(given_back(s.output_bytes()) == b"\x1b[0 q\x1b]112\x07", "the end")
    with Session(binary) as s:
        s.wait_for_menu()
        os.kill(s.program_pid(), signal.SIGTERM)
        s.exit_status()
        expect(given_back(s.output_bytes()) == b"\x1b[0 q\x1b]112\x07", "after SIGTERM")


if __name__ == "__main__":
    harness.run([
        test_escape_then_a_digit_in_one_write_keeps_the_digit,
        test_escape_then_f1_in_one_write_opens_f1,
        test_answers_after_the_start_are_never_typed_nor_taken,
        test_cursor_colour_while_running_and_at_every_way_out,
    ])
