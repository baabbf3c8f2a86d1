"""Driving the real program in a terminal, for scripts/compare-screens,
scripts/screenshots and scripts/measure: the program on a pseudo-terminal
of a given size and environment (TERM among it), or in a private tmux
server's window, read back as capture-pane shows it; and waiting, with a
timeout, for a screen that has stopped changing. What a capture's cells
are and the colours behind them is in screen_cells.py."""
import fcntl
import os
import pty
import struct
import subprocess
import termios
import time


def winsize(rows, columns):
    """A window size as TIOCSWINSZ takes it."""
    return struct.pack("HHHH", rows, columns, 0, 0)


def spawn(argv, env, cwd, size):
    """Starts argv[0] on a pseudo-terminal of its own of `size` (winsize()'s
    bytes, or those TIOCGWINSZ gave), with only the environment `env`, in
    the directory `cwd`; returns its pid and the terminal's master side."""
    pid, master = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(1, termios.TIOCSWINSZ, size)
            os.chdir(cwd)
            os.execve(argv[0], argv, env)
        finally:
            os._exit(127)
    return pid, master


def read_available(master):
    """What the terminal has sent: the bytes one read gives, or b"" once the
    program's side has closed."""
    try:
        return os.read(master, 65536)
    except OSError:
        return b""


def poll(check, timeout, interval):
    """Calls check() every `interval` seconds until it gives something true,
    and returns that; None once `timeout` seconds have passed."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        time.sleep(interval)
    return None


def until_steady(read, ready, timeout, interval):
    """Reads the screen (read()) every `interval` seconds until two reads
    running are the same and ready(screen) holds, and returns it: then the
    program has drawn what was waited for and stopped drawing. None once
    `timeout` seconds have passed."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        now = read()
        if now == last and ready(now):
            return now
        last = now
        time.sleep(interval)
    return None


class Tmux:
    """A tmux server of its own, its socket named from `prefix`, holding one
    session "q": a window of `columns` x `rows` running the shell command
    `command`, with TERM `term` inside it, no status line, no wait after an
    Esc, and the further `options` ("window-size latest") set."""

    def __init__(self, prefix, work, term, columns, rows, command, options=()):
        self.socket = f"{prefix}-{os.getpid()}-{time.monotonic_ns()}"
        conf = os.path.join(work, f"{self.socket}.conf")
        with open(conf, "w") as f:
            f.write(f"set -g default-terminal {term}\nset -g status off\nset -g escape-time 0\n")
            f.writelines(f"set -g {option}\n" for option in options)
        self.tmux("-f", conf, "new-session", "-d", "-s", "q", "-x", str(columns), "-y", str(rows),
                  command)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-u", "-L", self.socket, *args], check=True,
                              capture_output=True, text=True).stdout

    def capture(self):
        """The window with its colours, as capture-pane -e -N gives it."""
        return self.tmux("capture-pane", "-p", "-e", "-N", "-t", "q")

    def text(self):
        return self.tmux("capture-pane", "-p", "-t", "q")

    def cursor(self):
        """Where the cursor stands: row and column, both counted from 1."""
        y, x = self.tmux("display-message", "-p", "-t", "q", "#{cursor_y} #{cursor_x}").split()
        return int(y) + 1, int(x) + 1

    def type(self, text):
        """The characters of `text`, each as one key."""
        if text:
            self.tmux("send-keys", "-t", "q", "-l", text)

    def key(self, name):
        """One key by tmux's name for it (Enter, Escape, ...)."""
        self.tmux("send-keys", "-t", "q", name)

    def resize(self, columns, rows):
        self.tmux("resize-window", "-t", "q", "-x", str(columns), "-y", str(rows))

    def settle(self, wanted, timeout, interval=0.15):
        """The capture once `wanted` shows in the text (None: anything does)
        and the window has stopped changing; None after `timeout` seconds."""
        return until_steady(self.capture, lambda _: wanted is None or wanted in self.text(),
                            timeout, interval)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
