#!/usr/bin/env python3
"""A slow link between a terminal and the program: a pseudo-terminal relay, like a remote login
over a slow line or a multiplexer whose client stalls.

    slow_link.py [--baud N] [--buffer BYTES] [--control FIFO] [--report FILE]
                 [--answers JSON] -- command...

The relay runs the command on a pseudo-terminal of its own and passes bytes both ways between it
and its own standard input and output (the terminal it runs in, a tmux pane in the tests):

- --baud N: each way carries N/10 bytes a second (ten bits a byte), as a serial line does. The
  relay holds at most --buffer bytes (default 256) of the program's output that the line has not
  carried yet; beyond that it stops reading, so the program meets a terminal that takes its
  bytes no faster than the line.
- --control FIFO: JSON lines, one command each:
    {"pause": true} / {"pause": false}   stop / go on reading the program's output
    {"send": [[delay_s, "hex"], ...]}    bytes sent to the program as the terminal's, each piece
                                         after its delay from the one before
    {"type": "text", "interval": s}      the characters typed one by one, `interval` apart; the
                                         time each is typed is kept for the report
- --answers JSON: a list like the "send" command's. The program's start-up queries (the cursor
  style, the cursor colour, the device attributes) are then taken out of its output, so that the
  terminal never sees them, and these pieces are sent in their place once the last query (the
  device attributes) has been read.
- --report FILE: written at the end, JSON: the program's exit ("status", as a shell gives it),
  its terminal's settings before and after ("before", "after", as termios.tcgetattr gives them),
  the bytes left unread in its terminal's input at the end ("left", hex), the typed characters
  with their times ("typed") and when each piece of output reached the terminal ("output":
  [time, length]).

The relay ends with the program's status (128 + the signal when a signal ended it).
"""

import argparse
import fcntl
import json
import os
import re
import select
import signal
import struct
import sys
import termios
import time
import tty

QUERIES = re.compile(rb"\x1bP\$q q\x1b\\|\x1b\]12;\?(?:\x07|\x1b\\)|\x1b\[0?c")
DEVICE_ATTRIBUTES_QUERY = re.compile(rb"\x1b\[0?c")


class Line:
    """One direction of the link: bytes queued, released at the line's rate."""

    def __init__(self, baud):
        self.rate = baud / 10.0 if baud else 0.0
        self.queue = bytearray()
        self.credit = 0.0
        self.last = time.monotonic()

    def ready(self, now):
        """The bytes the line may carry now (taken off the queue)."""
        if not self.queue:
            self.last = now
            self.credit = 0.0
            return b""
        if not self.rate:
            data = bytes(self.queue)
            self.queue.clear()
            return data
        self.credit = min(self.credit + (now - self.last) * self.rate, max(1.0, self.rate * 0.02))
        self.last = now
        count = min(int(self.credit), len(self.queue))
        self.credit -= count
        data = bytes(self.queue[:count])
        del self.queue[:count]
        return data

    def next_due(self):
        """Seconds until the line can carry its next byte."""
        if not self.queue or not self.rate:
            return 0.0 if self.queue else None
        return max(0.0, (1.0 - self.credit) / self.rate)


def copy_size(source, target):
    try:
        size = fcntl.ioctl(source, termios.TIOCGWINSZ, b"\0" * 8)
        fcntl.ioctl(target, termios.TIOCSWINSZ, size)
    except OSError:
        pass


def start(command, size_from):
    master, slave = os.openpty()
    copy_size(size_from, master)
    pid = os.fork()
    if pid == 0:
        try:
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.close(master)
            os.close(slave)
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    return pid, master, slave


def left_input(slave):
    """What nobody read of the terminal's input: read at once, without a line's end."""
    mode = termios.tcgetattr(slave)
    mode[3] &= ~(termios.ICANON | termios.ECHO)
    mode[6][termios.VMIN] = 0
    mode[6][termios.VTIME] = 0
    termios.tcsetattr(slave, termios.TCSANOW, mode)
    data = b""
    while True:
        ready, _, _ = select.select([slave], [], [], 0.05)
        if not ready:
            return data
        chunk = os.read(slave, 4096)
        if not chunk:
            return data
        data += chunk


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--baud", type=int, default=0)
    parser.add_argument("--buffer", type=int, default=256)
    parser.add_argument("--control")
    parser.add_argument("--report")
    parser.add_argument("--answers")
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()

    terminal_in, terminal_out = 0, 1
    pid, master, slave = start(args.command, terminal_in)
    before = termios.tcgetattr(slave)
    saved = termios.tcgetattr(terminal_in) if os.isatty(terminal_in) else None
    if saved is not None:
        tty.setraw(terminal_in)

    resized = []
    signal.signal(signal.SIGWINCH, lambda *_: resized.append(1))
    control = None
    if args.control:
        control = os.open(args.control, os.O_RDONLY | os.O_NONBLOCK)
        keep_open = os.open(args.control, os.O_WRONLY)  # no end of file between commands
    control_text = b""

    to_program = Line(args.baud)
    to_terminal = Line(args.baud)
    scheduled = []  # (time, bytes, typed character or None)
    answers = json.loads(args.answers) if args.answers else None
    paused = False
    typed = []
    output = []
    status = None
    program_gone = False
    started = time.monotonic()

    def schedule(pieces, at=None):
        at = time.monotonic() if at is None else at
        for delay, data in pieces:
            at += delay
            scheduled.append((at, bytes.fromhex(data), None))

    while True:
        now = time.monotonic()
        if resized:
            resized.clear()
            copy_size(terminal_in, master)
        due = [s for s in scheduled if s[0] <= now]
        scheduled[:] = [s for s in scheduled if s[0] > now]
        for at, data, character in sorted(due, key=lambda s: s[0]):
            to_program.queue += data
            if character is not None:
                typed.append([character, at - started])
        data = to_program.ready(now)
        if data and not program_gone:
            try:
                os.write(master, data)
            except OSError:
                pass
        data = to_terminal.ready(now)
        if data:
            os.write(terminal_out, data)
            output.append([now - started, len(data)])

        if status is None:
            done, wait_status = os.waitpid(pid, os.WNOHANG)
            if done:
                status = (128 + os.WTERMSIG(wait_status) if os.WIFSIGNALED(wait_status)
                          else os.WEXITSTATUS(wait_status))
                paused = False
        if program_gone and not to_terminal.queue and status is not None:
            break

        watch = [terminal_in]
        if control is not None:
            watch.append(control)
        if not program_gone and not paused and len(to_terminal.queue) < args.buffer:
            watch.append(master)
        waits = [0.05]
        for line in (to_program, to_terminal):
            due_in = line.next_due()
            if due_in is not None:
                waits.append(max(due_in, 0.001))
        if scheduled:
            waits.append(max(0.0, min(s[0] for s in scheduled) - now))
        try:
            ready, _, _ = select.select(watch, [], [], min(waits))
        except InterruptedError:
            continue
        if status is not None and master in watch and master not in ready:
            program_gone = True  # ended, and all it wrote has been read
        if master in ready:
            try:
                data = os.read(master, max(1, args.buffer - len(to_terminal.queue)))
            except OSError:
                data = b""
            if not data:
                program_gone = True
            elif answers is not None:
                found = DEVICE_ATTRIBUTES_QUERY.search(data)
                data = QUERIES.sub(b"", data)
                if found:
                    schedule(answers)
                    answers = None
            to_terminal.queue += data
        if terminal_in in ready:
            data = os.read(terminal_in, 4096)
            if data:
                to_program.queue += data
        if control is not None and control in ready:
            control_text += os.read(control, 4096)
            while b"\n" in control_text:
                line, control_text = control_text.split(b"\n", 1)
                command = json.loads(line)
                if "pause" in command:
                    paused = bool(command["pause"])
                if "send" in command:
                    schedule(command["send"])
                if "type" in command:
                    at = time.monotonic()
                    for character in command["type"]:
                        scheduled.append((at, character.encode(), character))
                        at += command.get("interval", 0.1)

    after = termios.tcgetattr(slave)
    left = left_input(slave)
    if saved is not None:
        termios.tcsetattr(terminal_in, termios.TCSADRAIN, saved)
    if args.report:
        with open(args.report + ".tmp", "w") as f:
            json.dump({"status": status, "before": before[:6], "after": after[:6],
                       "left": left.hex(), "typed": typed, "output": output}, f)
        os.rename(args.report + ".tmp", args.report)
    sys.exit(status)


if __name__ == "__main__":
    main()
