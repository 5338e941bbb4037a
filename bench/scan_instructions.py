"""Instructions per number of the number scanner and of std::from_chars<double>.

Usage: scan_instructions.py BUILD [BASELINE_BUILD]

Runs BUILD/scan_instructions under callgrind for each text set (lit4, coord, bits, dec19),
counting only the instructions inside the reader (the scanner's ScanNumber, the F1 entry's
ParseFields or std::from_chars), and prints them per number, with the ratios to from_chars; the same for a baseline build when one is given.
Instruction counts do not move with the load of the machine. Needs valgrind; prints why and
stops without it. Nothing passes or fails here.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SETS = ["lit4", "coord", "bits", "dec19"]
READERS = {"scan": "talvexor::ScanNumber*", "entry": "talvexor::ParseFields*",
           "from_chars": "std::from_chars*"}


def instructions(program, reader, text_set):
    with tempfile.TemporaryDirectory(prefix="talvexor-callgrind-") as d:
        out = os.path.join(d, "callgrind.out")
        result = subprocess.run(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
             f"--toggle-collect={READERS[reader]}", program, reader, text_set],
            check=True, capture_output=True, text=True)
        count = int(result.stdout.split()[0])
        with open(out) as f:
            for line in f:
                m = re.match(r"^totals: (\d+)", line) or re.match(r"^summary: (\d+)", line)
                if m:
                    return int(m.group(1)) / count
    raise SystemExit("callgrind printed no total")


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    if shutil.which("valgrind") is None:
        print("valgrind is not installed: no instruction counts")
        return
    builds = [("talvexor", sys.argv[1])]
    if len(sys.argv) > 2:
        builds.append(("baseline", sys.argv[2]))
    print(f"{'build':<10} {'set':<6} {'scanner':>8} {'F1 entry':>8} {'from_chars':>10}"
          f" {'ratio':>6} {'entry':>6}  (instructions per number; ratios to from_chars)")
    for name, build in builds:
        program = os.path.join(build, "scan_instructions")
        for text_set in SETS:
            scan = instructions(program, "scan", text_set)
            entry = instructions(program, "entry", text_set)
            library = instructions(program, "from_chars", text_set)
            print(f"{name:<10} {text_set:<6} {scan:>8.1f} {entry:>8.1f} {library:>10.1f}"
                  f" {scan / library:>6.2f} {entry / library:>6.2f}")


if __name__ == "__main__":
    main()
