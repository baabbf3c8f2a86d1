"""The full screen beside a plain ncursesw program drawing the same
screens, on a pseudo-terminal of 80x25: run by scripts/bench-screen, which
says what is measured.

    bench_screen.py PROGRAM PEER SCREENS RUNS CHANGES"""
import os
import re
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from terminal_driver import read_available, spawn, winsize

PROGRAM, PEER, SCREENS = (os.path.abspath(name) for name in sys.argv[1:4])
RUNS, CHANGES = int(sys.argv[4]), int(sys.argv[5])
TERMS = ["xterm-256color", "linux", "tmux-256color", "screen"]
# What each key brings, from the menu: the three information pages and the
# menu again. A screen is complete once its text has come and the output
# has then been quiet for a while.
PAGES = ((b"6", b"FEATURES"), (b"x", b"MAIDENHEAD"), (b"x", b"STORING"), (b"x", b"Program Info"))
MENU_TEXT = b"Program Info"
GIVE_UP = 60.0


class Run:
    """argv on a pty of its own in an empty working directory."""

    def __init__(self, argv, term):
        self.work = tempfile.mkdtemp(prefix="qth-bench-screen-")
        env = {"PATH": "/usr/bin:/bin", "HOME": self.work, "TERM": term, "LC_ALL": "C.UTF-8"}
        self.started = time.perf_counter()
        self.pid, self.master = spawn(argv, env, self.work, winsize(25, 80))
        self.output = bytearray()
        self.last_byte = self.started
        self.ended = False

    def settle(self, wanted, quiet):
        """Reads until `wanted` has come and then nothing for `quiet` s."""
        start = len(self.output)
        deadline = time.perf_counter() + GIVE_UP
        while time.perf_counter() < deadline and not self.ended:
            ready, _, _ = select.select([self.master], [], [], quiet)
            if not ready:
                if wanted in self.output[start:]:
                    return
                continue
            chunk = read_available(self.master)
            if not chunk:
                self.ended = True
                return
            self.output += chunk
            self.last_byte = time.perf_counter()
        sys.exit(f"bench-screen: {wanted!r} never came")

    def end(self):
        """Esc, then everything read until the program has gone; its rusage."""
        os.write(self.master, b"\x1b")
        while not self.ended:
            self.settle(b"\0", 1.0)
        _, _, usage = os.wait4(self.pid, 0)
        os.close(self.master)
        shutil.rmtree(self.work, ignore_errors=True)
        return usage


def session(argv, term, changes, quiet):
    """The menu, then `changes` screen changes through option 6's pages;
    returns the start-up to the full menu (ms), the bytes of the menu, and
    the process's rusage."""
    run = Run(argv, term)
    run.settle(MENU_TEXT, quiet)
    startup = (run.last_byte - run.started) * 1000
    menu = len(run.output)
    for i in range(changes):
        key, wanted = PAGES[i % len(PAGES)]
        os.write(run.master, key)
        run.settle(wanted, quiet)
    return startup, menu, run.end()


def programs():
    return (("qthgrids", [PROGRAM]), ("ncursesw", [PEER, SCREENS]))


def instructions(argv, term, changes):
    """Instructions the process runs (callgrind's count, without the
    dynamic loader's start), repeatable from run to run."""
    out = tempfile.mkdtemp(prefix="qth-bench-callgrind-")
    try:
        report = os.path.join(out, "callgrind.out")
        session(["/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=" + report, *argv],
                term, changes, 0.15)
        text = open(report).read()
        return int(re.search(r"^summary: (\d+)", text, re.M).group(1))
    finally:
        shutil.rmtree(out, ignore_errors=True)


def cpu_ms(usage):
    return (usage.ru_utime + usage.ru_stime) * 1000


def main():
    print(f"At 80x25, LC_ALL=C.UTF-8, {CHANGES} screen changes (option 6's pages in turn)")
    print()
    print("Start-up to the first full menu, ms, median of "
          f"{RUNS} runs interleaved (fastest-slowest)")
    for term in TERMS:
        times = {name: [] for name, _ in programs()}
        for _ in range(RUNS):
            for name, argv in programs():
                times[name].append(session(argv, term, 0, 0.3)[0])
        figures = {name: statistics.median(t) for name, t in times.items()}
        print(f"  {term:<16}" + "".join(
            f"{name} {figures[name]:6.2f} ({min(t):.2f}-{max(t):.2f})  "
            for name, t in times.items()) + f"ratio {figures['qthgrids'] / figures['ncursesw']:.2f}")
    print()
    print(f"CPU per screen change on {TERMS[0]}: callgrind's instructions of a session with the "
          f"{CHANGES} changes less those of one without, over {CHANGES}")
    per = {}
    for name, argv in programs():
        per[name] = (instructions(argv, TERMS[0], CHANGES) - instructions(argv, TERMS[0], 0)) / CHANGES
    print("  " + "".join(f"{name} {per[name]:>11,.0f}  " for name, _ in programs()) +
          f"ratio {per['qthgrids'] / per['ncursesw']:.2f}")
    print()
    print("CPU per screen change: user+system time of a session with the changes less that of "
          f"one without, over {CHANGES}, in microseconds")
    for term in TERMS:
        cpu = {}
        for name, argv in programs():
            full = cpu_ms(session(argv, term, CHANGES, 0.01)[2])
            none = cpu_ms(session(argv, term, 0, 0.01)[2])
            cpu[name] = (full - none) / CHANGES * 1000
        print(f"  {term:<16}" + "".join(f"{name} {cpu[name]:7.1f}  " for name, _ in programs()) +
              f"ratio {cpu['qthgrids'] / cpu['ncursesw']:.2f}")


main()
