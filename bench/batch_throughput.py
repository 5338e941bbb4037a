"""The batch conversion's throughput beside the batch tools users know and a plain C++ loop, and
its peak memory from 10^3 to 10^7 lines.

Usage: batch_throughput.py BUILD_DIR [LINES]

On the same numbers (LINES of them, 10^6 by default): `talvexor --to-dms` on one decimal value a
line, `talvexor --to-decimal` on one degrees,minutes,seconds a line, the plain loop
(batch_plain_loop: std::from_chars, std::to_chars, block writes) on the same files, PROJ's
cs2cs (decimal to DMS, and DMS to decimal with -f) and GeographicLib's GeoConvert (-d to DMS,
-g from DMS) on the same numbers paired as longitude/latitude or latitude/longitude lines, as
those tools read them. Output goes to /dev/null. Each run is repeated and the fastest taken;
figures in numbers per second, and the ratios the batch conversion's goals are set in. Then the
peak resident memory (ru_maxrss) of `talvexor --to-dms` on 10^3, 10^5 and 10^7 lines.
GNU time (/usr/bin/time, Debian's `time`) reads the peak; without it the column shows 0.
Nothing passes or fails here.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

REPEATS = 3


def measure(command, stdin_path):
    """The fastest wall time of REPEATS runs and the largest peak RSS (KiB). The peak is read by
    GNU time, whose small process starts the program: a process forked from this one (large,
    with the numbers in its lists) would count this one's pages as its own peak."""
    best = None
    peak = 0
    timer = os.path.exists("/usr/bin/time")
    for _ in range(REPEATS):
        with open(stdin_path, "rb") as stdin, open(os.devnull, "wb") as devnull, \
                tempfile.NamedTemporaryFile("r") as report:
            start = time.perf_counter()
            prefix = ["/usr/bin/time", "-o", report.name, "-f", "%M"] if timer else []
            status = subprocess.run([*prefix, *command],
                                    stdin=stdin, stdout=devnull,
                                    stderr=subprocess.DEVNULL).returncode
            elapsed = time.perf_counter() - start
            kib = report.read().strip().splitlines()
        if status != 0:
            print(f"  ({command[0]} ended with status {status})")
        best = elapsed if best is None else min(best, elapsed)
        peak = max(peak, int(kib[-1]) if kib and kib[-1].isdigit() else 0)
    return best, peak


def dms_text(value):
    degrees = int(abs(value))
    minutes_float = (abs(value) - degrees) * 60
    minutes = int(minutes_float)
    seconds = round((minutes_float - minutes) * 60, 1)
    if seconds >= 60:
        seconds = 59.9
    return degrees, minutes, seconds


def main():
    build = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    talvexor = os.path.join(build, "talvexor")
    plain = os.path.join(build, "batch_plain_loop")
    rng = random.Random(29)
    values = [rng.uniform(-90, 90) for _ in range(lines)]
    folder = tempfile.mkdtemp(prefix="talvexor-batch-bench-")
    try:
        files = {}

        def write(name, text_lines):
            path = os.path.join(folder, name)
            with open(path, "w") as f:
                f.write("\n".join(text_lines) + "\n")
            files[name] = path

        write("decimal", [f"{v:.6f}" for v in values])
        dms = [dms_text(v) for v in values]
        write("dms", [f"{'-' if v < 0 else ''}{d},{m},{s}" for v, (d, m, s) in zip(values, dms)])
        pairs = list(zip(values[0::2], values[1::2]))
        write("decimal_pairs", [f"{a:.6f} {b:.6f}" for a, b in pairs])
        cs2cs_dms = [f"{d}d{m}'{s}\"{'W' if v < 0 else 'E'}" for v, (d, m, s) in zip(values, dms)]
        write("cs2cs_dms_pairs", [f"{a} {b}" for a, b in zip(cs2cs_dms[0::2], cs2cs_dms[1::2])])
        geo_dms = [f"{'-' if v < 0 else ''}{d}:{m}:{s}" for v, (d, m, s) in zip(values, dms)]
        write("geo_dms_pairs", [f"{a} {b}" for a, b in zip(geo_dms[0::2], geo_dms[1::2])])

        numbers = 2 * len(pairs)
        longlat = ["+proj=longlat", "+datum=WGS84", "+to", "+proj=longlat", "+datum=WGS84"]
        runs = [
            ("to_dms", "talvexor --to-dms", [talvexor, "--to-dms"], "decimal", lines),
            ("to_dms", "plain loop", [plain, "--to-dms"], "decimal", lines),
            ("to_dms", "cs2cs", ["cs2cs", *longlat], "decimal_pairs", numbers),
            ("to_dms", "GeoConvert -d", ["GeoConvert", "-d"], "decimal_pairs", numbers),
            ("to_decimal", "talvexor --to-decimal", [talvexor, "--to-decimal"], "dms", lines),
            ("to_decimal", "plain loop", [plain, "--to-decimal"], "dms", lines),
            ("to_decimal", "cs2cs -f %.7g", ["cs2cs", "-f", "%.7g", *longlat],
             "cs2cs_dms_pairs", numbers),
            ("to_decimal", "GeoConvert -g", ["GeoConvert", "-g"], "geo_dms_pairs", numbers),
        ]
        rates = {}
        print(f"{lines} numbers each; the fastest of {REPEATS} runs, output to /dev/null")
        print(f"{'direction':<11} {'program':<22} {'seconds':>8} {'M numbers/s':>12} "
              f"{'peak RSS KiB':>13}")
        for direction, name, command, input_name, count in runs:
            if shutil.which(command[0]) is None and not os.path.exists(command[0]):
                print(f"{direction:<11} {name:<22} (not installed: tools/install-deps bench)")
                continue
            seconds, peak = measure(command, files[input_name])
            rates[(direction, name)] = count / seconds
            print(f"{direction:<11} {name:<22} {seconds:8.3f} {count / seconds / 1e6:12.2f} "
                  f"{peak:13d}")
        print("ratios (the batch conversion's rate over the other's; goals: >= 3 over cs2cs, "
              ">= 5 over GeoConvert, >= 1/1.5 = 0.67 of the plain loop)")
        for direction, ours in (("to_dms", "talvexor --to-dms"),
                                ("to_decimal", "talvexor --to-decimal")):
            if (direction, ours) not in rates:
                continue
            for (d, name), rate in rates.items():
                if d == direction and name != ours:
                    print(f"  {ours} / {name}: {rates[(direction, ours)] / rate:.2f}")

        print("peak resident memory of talvexor --to-dms by the input's length")
        base = [f"{v:.6f}" for v in values[:1000]]
        for count in (1000, 100000, 10000000):
            path = os.path.join(folder, f"rss_{count}")
            block = ("\n".join(base) + "\n").encode()
            with open(path, "wb") as f:
                for _ in range(count // 1000):
                    f.write(block)
            seconds, peak = measure([talvexor, "--to-dms"], path)
            print(f"  {count:>9} lines: {peak:7d} KiB ({seconds:.2f} s)")
            os.remove(path)
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
