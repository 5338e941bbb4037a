"""Every signal whose default action ends the process gives the terminal back first (its modes,
the cursor shown in the user's shape, the colours reset), then ends the process by the same
signal; a continue that comes while the stop's handler still writes the output is not lost."""

import fcntl
import os
import signal
import time

import harness
from harness import expect
from pty_run import Run, killed_by, status_text

F_SETPIPE_SZ = 1031
F1 = b"\x1bOP"
CLEAR = b"\x1b[2J"  # the first frame
GIVE_BACK = b"\x1b[0m\x1b>\x1b[?25h"  # colours reset, normal keypad, the cursor shown

# Every signal that ends a process by default, the faults and the real-time ones included.
ENDING = [signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1,
          signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO,
          signal.SIGPWR, signal.SIGSYS, signal.SIGSTKFLT, signal.SIGXCPU, signal.SIGXFSZ,
          signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT,
          signal.SIGTRAP]
# Under an emulator (qemu-user) the real-time signals sent to the process are the emulator's to
# map to the program's, and it keeps the lowest of them for itself: they are tried natively only.
if not harness.EMULATOR:
    ENDING += range(signal.SIGRTMIN, signal.SIGRTMAX + 1)


def name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"SIGRTMIN+{number - signal.SIGRTMIN}"


def test_every_ending_signal_gives_the_terminal_back(binary):
    failures = []
    for number in ENDING:
        with Run(binary) as run:
            if not run.read_until(CLEAR, timeout=5):
                failures.append(f"{name(number)}: the program did not start")
                continue
            run.drain(0.05)
            before = len(run.seen)
            os.kill(run.pid, number)
            status = run.wait(timeout=5)
            modes = run.settings()
            problems = []
            if not killed_by(status, number):
                problems.append(status_text(status))
            if modes[3] != run.settings_before[3] or modes[0] != run.settings_before[0]:
                problems.append("the modes are left raw")
            if GIVE_BACK not in run.seen[before:]:
                problems.append(f"no give-back: {run.seen[before:][-80:]!r}")
            if problems:
                failures.append(f"{name(number)}: {', '.join(problems)}")
    expect(not failures, "signals that left the terminal wrong:\n" + "\n".join(failures))


def process_state(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def test_a_continue_during_the_stop_handler_drain_is_not_lost(binary):
    reader, writer = os.pipe()
    fcntl.fcntl(writer, F_SETPIPE_SZ, 4096)
    try:
        with Run(binary, stdout=writer) as run:
            os.close(writer)
            writer = -1
            expect(run.read_until(CLEAR, timeout=5), "the program starts")
            # Standard output, which nobody reads, full, and more collected besides.
            run.write((F1 + b"5\rx") * 12)
            run.drain(0.5)
            os.kill(run.pid, signal.SIGTSTP)
            time.sleep(0.05)  # the handler is still writing to the stuck output
            os.kill(run.pid, signal.SIGCONT)
            run.drain(1.5)  # beyond the handler's whole limit for its writes
            state = process_state(run.pid)
            expect(state != "T", "the program runs on after the continue, not stopped for good")
            os.kill(run.pid, signal.SIGTERM)
            status = run.wait(timeout=5)
            expect(killed_by(status, signal.SIGTERM), f"it ends by SIGTERM: {status_text(status)}")
    finally:
        os.close(reader)
        if writer >= 0:
            os.close(writer)


if __name__ == "__main__":
    harness.run([
        test_every_ending_signal_gives_the_terminal_back,
        test_a_continue_during_the_stop_handler_drain_is_not_lost,
    ])
