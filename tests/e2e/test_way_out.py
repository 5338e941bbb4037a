"""After every way out the shell starts on a line of its own: at column 1 of a row with nothing on
it or below it, whatever the program left on the screen, in every geometry. The end (its blank
screen), a report on the bottom row, a report higher up and a break, in a window of the
program's own size, larger, smaller, and made smaller during the run."""

import time
from concurrent.futures import ThreadPoolExecutor

import harness
from harness import Session, dump, expect

HIT_ANY_KEY = "Hit any key to return to system"


def shown(text):
    """Waits until the text is on the screen; in a window smaller than the screen it may lie
    beyond the rows shown, and a pause then stands for the wait."""

    def wait(s, what):
        if s.height < 25 or s.width < 80:
            time.sleep(0.4)
            return
        s.wait_for(lambda rows: any(text in r for r in rows), what)

    return wait


def report_at_the_bottom(s):
    # Two lines refused scroll the screen, then the overflow's report ends on the bottom row.
    s.keys("F2")
    shown("degrees,minutes,seconds")(s, "the F2 prompt")
    for line in ["32 30 30", "x", "3.4e38,3.4e38,0"]:
        s.type(line)
        s.keys("Enter")
        time.sleep(0.2)
    shown(HIT_ANY_KEY)(s, "the hold prompt")
    s.keys("y")


def report_higher_up(s):
    s.keys("F2")
    shown("degrees,minutes,seconds")(s, "the F2 prompt")
    s.type("3.4e38,3.4e38,0")
    s.keys("Enter")
    shown(HIT_ANY_KEY)(s, "the hold prompt")
    s.keys("y")


def a_break(s):
    s.keys("F1")
    shown("Enter factional coordinate value")(s, "the F1 prompt")
    s.type("12")
    s.keys("C-c")
    shown(HIT_ANY_KEY)(s, "the hold prompt")
    s.keys("y")


def the_end(s):
    s.keys("F3")
    shown("Press any key to continue")(s, "the closing screen")
    s.keys("x")


WAYS_OUT = [the_end, report_at_the_bottom, report_higher_up, a_break]
# (columns, rows at the start, rows made smaller to during the run or None)
GEOMETRIES = [(80, 25, None), (100, 40, None), (80, 25, 20), (60, 18, None)]


def check_line_of_its_own(binary, way_out, columns, rows, smaller):
    with Session(binary, width=columns, height=rows) as s:
        s.wait_for(lambda r: any("End program." in row for row in r), "the menu")
        if smaller is not None:
            s.tmux("resize-window", "-t", "e2e", "-x", str(columns), "-y", str(smaller))
            s.height = smaller
            time.sleep(0.3)
        way_out(s)
        status = s.exit_status()
        time.sleep(0.2)
        screen = s.rows()
        row, column, _ = s.cursor()
        where = f"{way_out.__name__} in {columns}x{rows}" + (
            f" made {smaller} rows" if smaller else "")
        expect(status == 0, f"{where}: the run ends with 0, not {status}")
        expect(column == 1 and all(not r.strip() for r in screen[row - 1:]),
               f"{where}: the shell starts at row {row} column {column}, on a line of its own "
               f"with nothing below\n" + dump(screen))


def test_the_shell_starts_on_a_line_of_its_own(binary):
    def one(case):
        way_out, (columns, rows, smaller) = case
        try:
            check_line_of_its_own(binary, way_out, columns, rows, smaller)
            return None
        except harness.Failure as e:
            return str(e)

    # Each case in a tmux server of its own: four at a time.
    cases = [(way_out, geometry) for geometry in GEOMETRIES for way_out in WAYS_OUT]
    with ThreadPoolExecutor(max_workers=4) as pool:
        failures = [f for f in pool.map(one, cases) if f is not None]
    expect(not failures, f"{len(failures)} ways out:\n" + "\n\n".join(failures))


if __name__ == "__main__":
    harness.run([test_the_shell_starts_on_a_line_of_its_own])
