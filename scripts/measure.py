"""The real program's start-up, exit, memory, idle cost and bytes sent,
measured on a pseudo-terminal: run by scripts/measure, which says what is
measured.

    measure.py PROGRAM RUNS"""
import os
import re
import select
import shutil
import signal
import statistics
import sys
import tempfile
import time

from terminal_driver import spawn, winsize

PROGRAM = os.path.abspath(sys.argv[1])
RUNS = int(sys.argv[2])
ROWS, COLUMNS = 25, 80
# The menu's last line is drawn last; once it is out and the output has
# been quiet this long, the screen is complete.
MENU_LAST_TEXT = b"Program Info"
QUIET = 0.3
IDLE_SECONDS = 10
GIVE_UP = 10.0


class Run:
    """The program (or /usr/bin/time running it) on a pty of its own, in a
    working directory of its own; everything it writes is read and timed.
    Used in a with block, which ends the process and removes the directory
    however the measurement ends."""

    def __init__(self, argv, term="xterm-256color"):
        self.work = tempfile.mkdtemp(prefix="qth-measure-")
        env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.work,
            "TERM": term,
            "LC_ALL": "C.UTF-8",
        }
        self.started = time.perf_counter()
        self.pid, self.master = spawn(argv, env, self.work, winsize(ROWS, COLUMNS))
        self.output = bytearray()
        self.last_byte = self.started
        self.ended = False

    def read_for(self, seconds):
        """Reads whatever comes for this long; False once the pty has closed."""
        until = time.perf_counter() + seconds
        while not self.ended:
            left = until - time.perf_counter()
            if left <= 0:
                return True
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                self.ended = True
                break
            self.output += chunk
            self.last_byte = time.perf_counter()
        return False

    def settle(self, wanted=b""):
        """Reads until `wanted` has appeared and then nothing more came for
        QUIET seconds; returns the bytes read meanwhile."""
        start = len(self.output)
        deadline = time.perf_counter() + GIVE_UP
        while time.perf_counter() < deadline and not self.ended:
            seen = wanted in self.output[start:]
            before = len(self.output)
            self.read_for(QUIET)
            if seen and len(self.output) == before:
                return bytes(self.output[start:])
        sys.exit(f"measure: the program did not settle (waiting for {wanted!r})")

    def send(self, keys):
        os.write(self.master, keys)

    def end_with_esc(self):
        """Sends Esc and reads until the program has gone; returns the time
        from the Esc to the last byte, the end of the exit sweep, in ms."""
        sent = time.perf_counter()
        self.send(b"\x1b")
        self.read_for(GIVE_UP)
        if not self.ended:
            sys.exit("measure: the program did not end on Esc")
        return (self.last_byte - sent) * 1000

    def __enter__(self):
        return self

    def __exit__(self, *_):
        """Esc ends the program; whatever is still alive after that is killed."""
        if not self.ended:
            try:
                self.send(b"\x1b")
                self.read_for(GIVE_UP)
            except OSError:
                pass
        self.reap()
        os.close(self.master)
        shutil.rmtree(self.work, ignore_errors=True)

    def reap(self):
        for _ in range(100):
            if os.waitpid(self.pid, os.WNOHANG)[0]:
                return
            time.sleep(0.05)
        os.killpg(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)


def cpu_ms(pid):
    """CPU time used so far: the scheduler's nanosecond count where the
    kernel shows it, or else the clock ticks of user and system time."""
    try:
        with open(f"/proc/{pid}/sched") as sched:
            for line in sched:
                if line.startswith("se.sum_exec_runtime"):
                    return float(line.split(":")[1]), "scheduler run time"
    except OSError:
        pass
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    return ticks * 1000.0 / os.sysconf("SC_CLK_TCK"), "user+system clock ticks"


def wakeups(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("voluntary_ctxt_switches"):
                return int(line.split()[1])
    return 0


def program_under(time_pid):
    """The program's pid, the only child of /usr/bin/time."""
    with open(f"/proc/{time_pid}/task/{time_pid}/children") as children:
        return int(children.read().split()[0])


def start_and_end():
    """Start-up times, menu sizes and the times from Esc to the end."""
    times, sizes, exits = [], set(), []
    for _ in range(RUNS):
        with Run([PROGRAM]) as run:
            menu = run.settle(MENU_LAST_TEXT)
            times.append((run.last_byte - run.started) * 1000)
            sizes.add(len(menu))
            exits.append(run.end_with_esc())
    return times, sizes, exits


def idle_at_menu(run):
    """CPU, wake-ups and bytes sent while the program waits at the menu,
    from the moment the menu is complete: start-up is not counted."""
    run.settle(MENU_LAST_TEXT)
    pid = program_under(run.pid)
    cpu_before, how = cpu_ms(pid)
    wakeups_before = wakeups(pid)
    sent = len(run.output)
    run.read_for(IDLE_SECONDS)
    return {
        "cpu_ms": cpu_ms(pid)[0] - cpu_before,
        "how": how,
        "wakeups": wakeups(pid) - wakeups_before,
        "bytes": len(run.output) - sent,
    }


def idle_and_memory():
    reports = tempfile.mkdtemp(prefix="qth-measure-time-")
    try:
        report = os.path.join(reports, "time.txt")
        with Run(["/usr/bin/time", "-v", "-o", report, PROGRAM]) as run:
            idle = idle_at_menu(run)
        with open(report) as text:
            verbose = text.read()
    finally:
        shutil.rmtree(reports, ignore_errors=True)
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", verbose).group(1))
    return idle, rss


def keystrokes():
    """Option 1, then keys typed into its degrees field."""
    with Run([PROGRAM]) as run:
        return keys_typed(run)


def keys_typed(run):
    figures = {"menu": len(run.settle(MENU_LAST_TEXT))}
    run.send(b"7")
    figures["menu refused"] = len(run.settle())
    run.send(b"1")
    figures["option 1 screen"] = len(run.settle(b"Degrees"))
    digits = []
    for key in (b"5", b"1"):
        run.send(key)
        digits.append(len(run.settle(key)))
    figures["digits"] = digits
    run.send(b"x")
    figures["field refused"] = len(run.settle(b"\a"))
    for key in (b"5", b"1"):
        run.send(key)
        run.settle(key)
    run.send(b"\r")
    figures["return"] = len(run.settle())
    return figures


def info_pages():
    """Option 6 from the menu: each of its three pages, then the menu again."""
    with Run([PROGRAM]) as run:
        run.settle(MENU_LAST_TEXT)
        sent = []
        for key, wanted in ((b"6", b"FEATURES"), (b"x", b"MAIDENHEAD"), (b"x", b"STORING"),
                            (b"x", MENU_LAST_TEXT)):
            run.send(key)
            sent.append(len(run.settle(wanted)))
        return sent


# The terminal types whose bytes are measured, with the most the first menu
# and each return to it may cost.
GOALS = {"xterm-256color": (1200, 1200), "linux": (1200, 1200), "tmux-256color": (2800, 1700),
         "screen": (2800, 1700)}
# A serial line at 9600 baud with one start and one stop bit: 960 bytes a second.
BYTES_PER_SECOND_AT_9600 = 960


def per_term(term):
    """The first menu, the menu again from the last information page and
    from the run-again prompt after option 2, and a digit in option 1."""
    with Run([PROGRAM], term) as run:
        figures = {"menu": len(run.settle(MENU_LAST_TEXT))}
        for key in (b"6", b"x", b"x"):
            run.send(key)
            run.settle()
        run.send(b"x")
        figures["from info"] = len(run.settle(MENU_LAST_TEXT))
        run.send(b"2")
        run.settle(b"Locator")
        for key in b"qf22me":
            run.send(bytes([key]))
            run.settle()
        run.send(b"x")
        figures["from run again"] = len(run.settle(MENU_LAST_TEXT))
        run.send(b"1")
        run.settle(b"Degrees")
        run.send(b"5")
        figures["digit"] = len(run.settle(b"5"))
    return figures


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"nproc {len(os.sched_getaffinity(0))}, {model}"


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    signal.signal(signal.SIGHUP, lambda *_: sys.exit(129))
    times, sizes, exits = start_and_end()
    idle, rss = idle_and_memory()
    keys = keystrokes()
    pages = info_pages()
    menu_sizes = ", ".join(f"{size:,}" for size in sorted(sizes | {keys["menu"]}))
    rows = [
        (f"Start-up to the first full menu, median of {RUNS}",
         f"{statistics.median(times):.1f} ms (fastest {min(times):.1f}, slowest {max(times):.1f})"),
        (f"From Esc to the end of the exit sweep, median of {RUNS}",
         f"{statistics.median(exits):.0f} ms (fastest {min(exits):.0f}, slowest {max(exits):.0f})"),
        ("Peak memory (maximum resident set size)", f"{rss:,} KiB"),
        (f"CPU while idle at the menu for {IDLE_SECONDS} s",
         f"{idle['cpu_ms']:.3f} ms ({idle['how']}), {idle['wakeups']} wake-ups, "
         f"{idle['bytes']} bytes sent"),
        ("Bytes sent for the first menu", menu_sizes),
        ("Bytes for a refused key at the menu", f"{keys['menu refused']}"),
        ("Bytes to open option 1 (title, hints, form)", f"{keys['option 1 screen']:,}"),
        ("Bytes per digit in the degrees field", " and ".join(map(str, keys["digits"]))),
        ("Bytes for a refused key after two digits (bell, field emptied)", f"{keys['field refused']}"),
        ("Bytes for RETURN (field closed, next field opened)", f"{keys['return']}"),
        ("Bytes for option 6's three pages and the menu again",
         f"{' + '.join(f'{size:,}' for size in pages)}, {sum(pages) / len(pages):,.0f} a key"),
    ]
    width = max(len(name) for name, _ in rows)
    print(f"qthgrids at {COLUMNS}x{ROWS}, TERM=xterm-256color, LC_ALL=C.UTF-8")
    print(f"Machine: {machine()}")
    print()
    for name, figure in rows:
        print(f"{name:<{width}}  {figure}")
    print()
    print(f"Bytes at {COLUMNS}x{ROWS}, LC_ALL=C.UTF-8 (goals in brackets)")
    print(f"{'TERM':<16}{'first menu':>14}{'at 9600 baud':>14}{'from info':>18}"
          f"{'from run again':>18}{'digit':>7}")
    over = False
    for term, (menu_goal, return_goal) in GOALS.items():
        f = per_term(term)
        over |= f["menu"] > menu_goal or max(f["from info"], f["from run again"]) > return_goal
        print(f"{term:<16}{f['menu']:>7,} ({menu_goal:,})"
              f"{f['menu'] / BYTES_PER_SECOND_AT_9600:>12.2f} s"
              f"{f['from info']:>9,} ({return_goal:,}){f['from run again']:>9,} ({return_goal:,})"
              f"{f['digit']:>7}")
    if over:
        sys.exit("measure: more bytes than a goal allows")


main()
