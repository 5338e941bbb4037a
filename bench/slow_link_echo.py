"""Typing over a slow line: the echo of each key at 9600 baud.

Usage: slow_link_echo.py PROGRAM [BASELINE_PROGRAM]

Runs the program in tmux behind the slow link of the end-to-end tests (tests/e2e/slow_link.py)
at 9600 baud both ways, goes to the F1 prompt, and types 40 keys at 10 a second on the link.
Then the same with the window resized after 10 keys, which sends a whole screen down the
line while the typing goes on. Prints, per program and case: the time from each key being typed to the first of the program's bytes
after it reaching the terminal (the echo; median and largest), the time from the last key to the
end of the program's output after it (the last echo whole: a backlog would show here), and the
bytes the program sent while the keys were typed. Needs tmux. Nothing passes or fails here.
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import harness  # noqa: E402

BAUD = 9600
KEYS = "0." + ("1234567890" * 4)[:38]  # 40 keys, one number
INTERVAL = 0.1


def measure(binary, resize):
    with harness.Session(binary, link=["--baud", str(BAUD)]) as s:
        s.wait_for_menu()
        s.keys("F1")
        s.wait_for_text(17, " Enter factional coordinate value : ? ", 8, timeout=20)
        time.sleep(0.5)
        s.link_command(type=KEYS, interval=INTERVAL)
        if resize:
            # After 10 keys the window is resized: a whole screen (about 2 s of the line) goes
            # out while the typing goes on.
            time.sleep(10 * INTERVAL)
            s.tmux("resize-window", "-t", "e2e", "-x", "100", "-y", "30")
            time.sleep(len(KEYS) * INTERVAL - 10 * INTERVAL + 2.0)
        else:
            time.sleep(len(KEYS) * INTERVAL + 2.0)
        s.keys("Enter")
        time.sleep(1.0)
        s.keys("x")
        s.wait_for_menu()
        s.keys("F3")
        time.sleep(2.0)
        s.keys("x")
        s.exit_status(timeout=20)
        report = s.link_report()
    typed = [t for _, t in report["typed"]]
    output = report["output"]
    last = typed[-1]
    echoes = []
    for t in typed:
        after = [when for when, _ in output if when >= t]
        echoes.append(after[0] - t if after else float("inf"))
    # The output that follows the last key, up to the Enter typed 2 s later.
    tail = [when for when, _ in output if last <= when < last + 2.0]
    last_echo_done = (tail[-1] - last) if tail else float("inf")
    sent = sum(n for when, n in output if typed[0] <= when < last + 2.0)
    return echoes, last_echo_done, sent


def main():
    programs = sys.argv[1:]
    print(f"{len(KEYS)} keys at {1 / INTERVAL:.0f} a second over {BAUD} baud "
          f"({BAUD // 10} bytes a second)")
    print(f"{'program':40} {'resize':>6} {'echo median':>12} {'echo largest':>13} {'last key done':>14} "
          f"{'bytes':>6}")
    for program in programs:
        for resize in (False, True):
            echoes, last_done, sent = measure(program, resize)
            print(f"{program:40} {'yes' if resize else 'no':>6} "
                  f"{statistics.median(echoes) * 1000:9.0f} ms "
                  f"{max(echoes) * 1000:10.0f} ms {last_done * 1000:11.0f} ms {sent:6d}")


if __name__ == "__main__":
    main()
