"""Runs the program on a pseudo-terminal of the test's own, for the cases that tmux cannot set up:
closed standard descriptors, a terminal that goes away, huge window sizes, a parent without job
control, keys that must arrive while the program dies.

The program's terminal is the slave side; the test holds the master. On Linux both sides share
one set of terminal settings, so the master shows the settings the program leaves behind.
"""

import fcntl
import os
import pty
import resource
import select
import signal
import struct
import termios
import time

CORNER = "\u255d".encode()  # the menu box's last glyph: the menu has been drawn

# Exit code of the job-control parent when it saw the program stopped.
STOPPED = 99


class Run:
    """One run of the program.

    rows, columns: the window size the terminal reports.
    stdin: a descriptor to take the place of standard input (the child's copy).
    stdout: likewise for standard output.
    close: standard descriptors closed before the program starts.
    ignore_sighup: start with SIGHUP ignored, as under nohup.
    job_control: the program runs in a process group of its own in the terminal's foreground,
        below a parent in the terminal's session, as under a shell with job control (its stop
        signals then really stop it); the parent waits for it and reports a stop as STOPPED.
    termios_change: a function that edits the terminal's settings (a list, as tcgetattr gives
        it) before the start.
    address_space: a limit in bytes on the program's address space.
    typed_ahead: bytes typed on the terminal before the program starts.
Core dumps are off, so that a run that dies by SIGQUIT leaves no file behind.
    """

    def __init__(self, binary, rows=25, columns=80, stdin=None, close=(), ignore_sighup=False,
                 job_control=False, termios_change=None, env=None, address_space=None,
                 stdout=None, typed_ahead=b""):
        environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm")
        environment.update(env or {})
        pid_read, pid_write = os.pipe()
        go_read, go_write = os.pipe()
        pid, master = pty.fork()
        if pid == 0:
            try:
                os.close(pid_read)
                os.close(go_write)
                fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
                if termios_change is not None:
                    mode = termios.tcgetattr(1)
                    termios_change(mode)
                    termios.tcsetattr(1, termios.TCSANOW, mode)
                # The terminal is ready: the test notes its settings before the program starts.
                os.write(pid_write, b"r")
                os.read(go_read, 1)
                os.close(go_read)
                # Whatever the test was started with (a background job ignores them).
                for number in (signal.SIGINT, signal.SIGQUIT, signal.SIGHUP, signal.SIGXFSZ):
                    signal.signal(number, signal.SIG_DFL)
                if ignore_sighup:
                    signal.signal(signal.SIGHUP, signal.SIG_IGN)
                if job_control:
                    self._job_control_parent(binary, environment, pid_write, stdin, close,
                                             address_space, stdout)
                os.write(pid_write, str(os.getpid()).encode())
                os.close(pid_write)
                self._prepare(stdin, close, stdout)
                self._exec(binary, environment, address_space)
            finally:
                os._exit(127)
        os.close(pid_write)
        os.close(go_read)
        self.pid = pid  # the child of the test: the program, or its job-control parent
        self.master = master
        self.seen = b""
        ready = os.read(pid_read, 1)
        self.settings_before = termios.tcgetattr(master)
        if typed_ahead:
            os.write(master, typed_ahead)
        os.write(go_write, b"g")
        os.close(go_write)
        if ready != b"r":
            raise OSError("the child did not start")
        program = b""
        while True:
            chunk = os.read(pid_read, 32)
            if not chunk:
                break
            program += chunk
        os.close(pid_read)
        self.program_pid = int(program) if program else None

    @staticmethod
    def _exec(binary, environment, address_space):
        if address_space is None:
            os.execve(binary, [binary], environment)
        # Limited by a small shell just before the program starts: the test's own interpreter
        # could not go on with the limit in place.
        script = f'ulimit -v {address_space // 1024} && exec "$0"'
        os.execve("/bin/sh", ["sh", "-c", script, binary], environment)

    @staticmethod
    def _prepare(stdin, close, stdout=None):
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if stdin is not None:
            os.dup2(stdin, 0)
            os.close(stdin)
        if stdout is not None:
            os.dup2(stdout, 1)
            os.close(stdout)
        for fd in close:
            os.close(fd)

    @staticmethod
    def _job_control_parent(binary, environment, pid_write, stdin, close, address_space,
                            stdout=None):
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)
        child = os.fork()
        if child == 0:
            try:
                os.close(pid_write)
                os.setpgid(0, 0)
                # Started only once the terminal's foreground is this process group.
                while os.tcgetpgrp(1) != os.getpgrp():
                    time.sleep(0.001)
                signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                Run._prepare(stdin, close, stdout)
                Run._exec(binary, environment, address_space)
            finally:
                os._exit(127)
        try:
            os.setpgid(child, child)
        except OSError:
            pass
        os.tcsetpgrp(1, child)
        os.write(pid_write, str(child).encode())
        os.close(pid_write)
        _, status = os.waitpid(child, os.WUNTRACED)
        if os.WIFSTOPPED(status):
            os.kill(child, signal.SIGKILL)
            os.waitpid(child, 0)
            os._exit(STOPPED)
        if os.WIFSIGNALED(status):
            os._exit(128 + os.WTERMSIG(status))
        os._exit(os.WEXITSTATUS(status))

    def read_until(self, marker, timeout=5.0):
        """Reads the program's output until marker appears in what has been read since the last
        call; returns whether it did."""
        start = len(self.seen)
        deadline = time.time() + timeout
        while marker not in self.seen[start:] and time.time() < deadline:
            try:
                ready, _, _ = select.select([self.master], [], [], 0.05)
                if ready:
                    self.seen += os.read(self.master, 1 << 20)
            except OSError:
                break
        return marker in self.seen[start:]

    def drain(self, seconds=0.1):
        """Reads whatever the program writes for a while; returns it."""
        start = len(self.seen)
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                ready, _, _ = select.select([self.master], [], [], 0.02)
                if ready:
                    self.seen += os.read(self.master, 1 << 20)
            except OSError:
                break
        return self.seen[start:]

    def write(self, data):
        os.write(self.master, data)

    def settings(self):
        return termios.tcgetattr(self.master)

    def wait(self, timeout=5.0):
        """The child's wait status once it has ended, reading its output meanwhile so that it
        never blocks on a full terminal; None (and the child killed) when it does not end."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.drain(0.05)
                return status
            self.drain(0.02)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        return None

    def close(self):
        try:
            os.close(self.master)
        except OSError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        try:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        self.close()


def status_text(status):
    if status is None:
        return "still running"
    if os.WIFSIGNALED(status):
        return f"killed by signal {os.WTERMSIG(status)}"
    return f"exit status {os.WEXITSTATUS(status)}"


def exited_with(status, code):
    return status is not None and os.WIFEXITED(status) and os.WEXITSTATUS(status) == code


def killed_by(status, signal_number):
    return status is not None and os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal_number
