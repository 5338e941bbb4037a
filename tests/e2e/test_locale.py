"""The screen's character set, decided by the locale as the user set it: UTF-8 box glyphs where
the locale says UTF-8, also where its data is not installed (as for a static program in an
empty root; the names xx_XX.* are never installed), and the ASCII stand-ins for C, POSIX and
every other codeset. Each case on a pseudo-terminal of its own, with every locale variable
given (an empty one counts as not set)."""

import harness
from harness import expect
from pty_run import Run, exited_with, status_text

UTF8_TOP = "\u2554\u2550\u2550".encode()  # the box's top-left corner and its double line
ASCII_TOP = b"+===="
LAST_ROW = b"End program."

CASES = [
    # (what, LC_ALL, LC_CTYPE, LANG, UTF-8 expected)
    ("LANG=C.UTF-8", "", "", "C.UTF-8", True),
    ("LANG names a UTF-8 locale that is not installed", "", "", "xx_XX.UTF-8", True),
    ("LC_CTYPE names one, LANG=C", "", "xx_XX.utf8", "C", True),
    ("LC_ALL names one, LANG=C", "xx_XX.UTF-8", "", "C", True),
    ("nothing set", "", "", "", False),
    ("LANG=C", "", "", "C", False),
    ("LANG=POSIX", "", "", "POSIX", False),
    ("LC_ALL=C over LANG=C.UTF-8", "C", "", "C.UTF-8", False),
    ("LC_CTYPE=C over a LANG that is not installed", "", "C", "xx_XX.UTF-8", False),
    ("a codeset other than UTF-8, not installed", "", "", "xx_XX.ISO-8859-1", False),
    ("a name without a codeset", "", "", "xx_XX", False),
]


def test_box_glyphs_follow_the_locale(binary):
    for what, lc_all, lc_ctype, lang, utf8 in CASES:
        environment = {"LC_ALL": lc_all, "LC_CTYPE": lc_ctype, "LANG": lang}
        with Run(binary, env=environment) as run:
            expect(run.read_until(LAST_ROW, timeout=10.0), f"{what}: the menu: {run.seen[-300:]!r}")
            shown = run.seen
            run.write(b"\x1bOR")
            run.read_until(b"courtesy", timeout=10.0)
            run.write(b"x")
            status = run.wait()
            expect(exited_with(status, 0), f"{what}: F3 and a key end it: {status_text(status)}")
        expect((UTF8_TOP in shown) == utf8 and (ASCII_TOP in shown) == (not utf8),
               f"{what}: the box in {'UTF-8' if utf8 else 'ASCII'}: {shown[:200]!r}")


if __name__ == "__main__":
    harness.run([test_box_glyphs_follow_the_locale])
