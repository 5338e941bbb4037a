"""The terminal's answers when they come late, split, out of order or with a DEL inside, and the
keys typed meanwhile: no answer is ever typed nor left for the shell, and no typed key is lost
or taken for one. The program runs behind the slow link (slow_link.py), which answers the
start-up queries itself, as each case says, or never."""

import json
import os
import tempfile
import time

import harness
from harness import Session, expect

F1_PROMPT = " Enter factional coordinate value : ? "
FIELD = 8 + len(F1_PROMPT)

STYLE = b"\x1bP1$r2 q\x1b\\"
COLOUR = b"\x1b]12;rgb:1234/5678/9abc\x07"
DA = b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"
STYLE_BACK = b"\x1b[2 q"
COLOUR_BACK = b"\x1b]12;rgb:1234/5678/9abc\x07"


def field(rows):
    return rows[16][FIELD - 1:74].rstrip()


def answers(*parts):
    """The slow link's answers: (gap before it in seconds, bytes) pieces."""
    return ["--answers", json.dumps([[gap, data.hex()] for gap, data in parts])]


def given_back(out):
    return out[out.rfind(b"\x1b[?25h") + 6:]


def start_f1(s):
    s.wait_for_menu()
    s.keys("F1")
    s.wait_for_text(17, F1_PROMPT, 8)


def typed_line_survives(binary, parts, wait, expect_back=()):
    """5 typed at the F1 prompt; the answers come as `parts`; after `wait` seconds 6 is typed:
    the line must read 56, nothing of an answer in it; at the end nothing is left unread and
    `expect_back` is given back."""
    with Session(binary, link=answers(*parts)) as s:
        start_f1(s)
        s.type("5")
        s.wait_for(lambda r: field(r) == "5", "the line to read 5")
        time.sleep(wait)
        s.type("6")
        time.sleep(0.3)
        rows = s.wait_for(lambda r: field(r) == "56", "the line to read 56, nothing else", 3)
        s.keys("Enter")
        s.wait_for_text(20, " 56 Converts to:", 8)
        s.keys("x")
        s.wait_for_menu()
        expect(s.end_at_the_menu() == 0, "the run ends", rows)
        back = given_back(s.output_bytes())
        for part in expect_back:
            expect(part in back, f"{part!r} is given back: {back!r}")
        report = s.link_report()
        expect(report["left"] == "", f"nothing left unread: {bytes.fromhex(report['left'])!r}")


def test_an_answer_straddling_the_deadline_is_not_typed(binary):
    typed_line_survives(binary, [(1.9, DA[:12]), (0.3, DA[12:])], 3.0)


def test_late_answers_in_pieces_are_not_typed(binary):
    # Well after the deadline, nothing having come before; each begun beyond doubt.
    typed_line_survives(binary, [(2.4, b"\x1bP1$"), (0.1, b"r2 q\x1b\\"), (0.1, b"\x1b]12;"),
                                 (0.1, b"rgb:1/2/3\x07"), (0.1, b"\x1b[?6"), (0.1, b"4;1c")],
                        3.5)


def test_the_device_attributes_first_then_the_others_split(binary):
    # A multiplexer answers the device attributes itself; the terminal's answers follow split.
    typed_line_survives(binary, [(0.5, DA), (0.1, b"\x1bP1$"), (0.1, b"r2 q\x1b\\"),
                                 (0.1, b"\x1b]12;rgb:12"), (0.1, b"34/5678/9abc\x07")], 2.0)


def test_answers_split_right_after_their_esc_are_not_typed(binary):
    # The piece boundary right after the ESC, more than the escape timeout before the rest:
    # after the deadline with nothing come before, and after a device attributes answer that
    # came first.
    typed_line_survives(binary, [(2.4, b"\x1b"), (0.1, b"[?64;1;2c")], 3.0)
    typed_line_survives(binary, [(0.5, DA), (0.1, b"\x1b"), (0.1, b"]12;rgb:1234/5678/9abc\x07"),
                                 (0.1, b"\x1b"), (0.1, b"P1$r2 q\x1b\\")], 1.5)


def test_a_del_inside_the_answers(binary):
    typed_line_survives(binary, [(0.5, b"\x1bP1$r2\x7f q\x1b\\"),
                                 (0.05, b"\x1b]12;rgb:12\x7f34/5678/9abc\x07"),
                                 (0.05, b"\x1b\x7f[?64;1;22c")], 1.5, (STYLE_BACK, COLOUR_BACK))


def test_the_end_waits_for_the_device_attributes_after_another_answer(binary):
    # The style and colour in time, the device attributes 2.5 s later, past the deadline: the
    # run ended at once waits for them, and none is left for the shell.
    with Session(binary, link=answers((0.2, STYLE + COLOUR), (2.5, DA))) as s:
        s.wait_for_menu()
        time.sleep(0.5)
        expect(s.end_at_the_menu() == 0, "the run ends")
        report = s.link_report()
        expect(report["left"] == "", f"nothing left unread: {bytes.fromhex(report['left'])!r}")
        back = given_back(s.output_bytes())
        expect(STYLE_BACK in back and COLOUR_BACK in back, f"the answers given back: {back!r}")


def test_keys_after_the_closing_key_are_left_for_the_shell(binary):
    with Session(binary, link=answers((0.05, STYLE + COLOUR + DA))) as s:
        s.wait_for_menu()
        time.sleep(0.3)  # the answers in: the end then reads the terminal for nothing else
        s.keys("F3")
        s.wait_for_text(17, "    \u2551", 1)
        s.link_command(send=[[0, b"xls\r".hex()]])  # one read: the closing key and a command
        expect(s.exit_status() == 0, "the run ends")
        left = bytes.fromhex(s.link_report()["left"])
        # Left unread as typed (\r in raw mode), not put back (which would read ls\n): so it
        # is there also where the system refuses to have bytes put back.
        expect(left == b"ls\r", f"the command is left unread for the shell: {left!r}")


def test_keys_typed_at_the_terminal_with_input_redirected_are_left(binary):
    with tempfile.TemporaryDirectory(prefix="talvexor-fifo-") as d:
        fifo = os.path.join(d, "in")
        os.mkfifo(fifo)
        with Session(binary, stdin=fifo, link=answers((0.8, STYLE + COLOUR + DA))) as s:
            writer = os.open(fifo, os.O_WRONLY)
            try:
                s.wait_for_menu()
                s.link_command(send=[[0, b"ls".hex()]])  # typed while answers are expected
                time.sleep(2.5)
            finally:
                os.close(writer)
            expect(s.exit_status() == 0, "the end of the input ends the run")
            left = bytes.fromhex(s.link_report()["left"])
            expect(left == b"ls", f"the keys are left for the shell, no answer: {left!r}")


def test_a_slowly_typed_sequence_is_not_dropped(binary):
    # A terminal that never answers; Esc [ 1 2 typed 100 ms apart while answers may come.
    with Session(binary, link=answers()) as s:
        start_f1(s)
        s.link_command(type="x\x1b[12", interval=0.1)
        rows = s.wait_for(lambda r: field(r) == "[12", "the line to read [12 (Esc cleared x)",
                          4)
        s.keys("Escape")
        time.sleep(0.1)
        s.keys("Enter")
        s.wait_for_text(17, F1_PROMPT, 8)
        del rows


def test_the_hold_prompt_waits_for_a_new_key(binary):
    # A terminal that never answers; Ctrl+C and Esc in one write: the break's hold prompt must
    # not take the Esc typed before it.
    with Session(binary, link=answers()) as s:
        start_f1(s)
        s.link_command(send=[[0, b"\x03\x1b".hex()]])
        s.wait_for(lambda r: any("Hit any key" in row for row in r), "the hold prompt")
        time.sleep(2.5)
        expect(not os.path.exists(os.path.join(s.dir, "status")),
               "the hold prompt still waits for a key", s.rows())
        s.type("k")
        expect(s.exit_status() is not None, "the key ends the run")


if __name__ == "__main__":
    harness.run([
        test_an_answer_straddling_the_deadline_is_not_typed,
        test_late_answers_in_pieces_are_not_typed,
        test_the_device_attributes_first_then_the_others_split,
        test_answers_split_right_after_their_esc_are_not_typed,
        test_a_del_inside_the_answers,
        test_the_end_waits_for_the_device_attributes_after_another_answer,
        test_keys_after_the_closing_key_are_left_for_the_shell,
        test_keys_typed_at_the_terminal_with_input_redirected_are_left,
        test_a_slowly_typed_sequence_is_not_dropped,
        test_the_hold_prompt_waits_for_a_new_key,
    ])
