"""The screens of this tree's program and another build, side by side in
tmux, compared cell for cell as a person sees them: run by
scripts/compare-screens, which says how.

    compare_screens.py THIS-PROGRAM OTHER-PROGRAM [TERM...]

QTH_COMPARE_WINE=1: the other program is a Windows build under wine."""
import os
import shutil
import sys
import tempfile
import time

from screen_cells import as_pc, cells, seen
from terminal_driver import Tmux

THIS, OTHER = sys.argv[1], sys.argv[2]
TERMS = sys.argv[3:] or ["xterm-256color", "screen", "linux", "tmux-256color"]
WINE = os.environ.get("QTH_COMPARE_WINE") == "1"

# Keys and what each waits for, through every screen: the menu, refused
# keys, the information pages, every option with a refusal and a result,
# the run-again prompt, a window too small and a resize round trip.
STEPS = [
    ([], "ESC at any time to quit"),
    (["7"], None),
    (["6"], "FEATURES"),
    (["x"], "MAIDENHEAD LOCATORS"),
    (["x"], "return to menu"),
    (["x"], "ESC at any time to quit"),
    (["1"], "STATION LOCATION"),
    (["3", "7"], "37"),
    (["x"], None),
    (["3", "7", "Enter", "4", "8", "Enter", "0", "Enter", "S"], "Longitude"),
    (["1", "4", "4", "Enter", "5", "8", "Enter", "0", "Enter", "E"], "QF22LE"),
    (["x"], "ESC at any time to quit"),
    (["2"], "Locators must be entered"),
    (["J", "J", "0", "0", "A", "Enter"], None),
    (["q", "f", "2", "2", "m", "e"], "East or West"),
    (["x"], "ESC at any time to quit"),
    (["5"], "HOME STATION"),
    (["3", "7", "Enter", "4", "8", "Enter", "0", "Enter", "S", "1", "4", "4", "Enter", "5", "8",
      "Enter", "0", "Enter", "E"], "store this data"),
    (["S"], "has been saved"),
    (["x"], "ESC at any time to quit"),
    (["3"], "already stored on disc"),
    (["u"], "DX STATION"),
    (["5", "1", "Enter", "3", "0", "Enter", "0", "Enter", "N", "0", "Enter", "0", "Enter", "0",
      "Enter", "E"], "GREAT CIRCLE BEARING"),
    (["x"], "ESC at any time to quit"),
    (["4"], "Enter new data"),
    (["u"], "DX STATION"),
    (["F", "N", "3", "1", "p", "r"], "GREAT CIRCLE"),
    (["resize 60 20"], "Please make this window"),
    (["resize 80 25"], "GREAT CIRCLE"),
    (["resize 100 30"], "GREAT CIRCLE"),
    (["resize 80 25"], "GREAT CIRCLE"),
    (["x"], "ESC at any time to quit"),
]
if WINE:
    STEPS = [step for step in STEPS if not step[0] or not step[0][0].startswith("resize")]
    # wine's first start in a fresh prefix takes a while.
    FIRST_TIMEOUT = 180
else:
    FIRST_TIMEOUT = 20


def alike(mine, theirs):
    """Whether two cells look the same. wine's console sends white text as
    the terminal's own foreground, and on a change to white resets the
    colours and sends no background: a cell of its with the terminal's own
    background stands for white text, or a blank, on whatever background
    the Unix build shows. Colours compare as the PC colours they stand
    for, so that ANSI's colours, the nearest of 256 and colours by value
    compare alike."""
    mine, theirs = as_pc(mine), as_pc(theirs)
    if WINE:
        ch, fg, bg, bold = theirs
        if bg == "d" and ch == mine[0]:
            return ch == " " or mine[1] == 7
        if fg == "d":
            theirs = (ch, 7, bg, bold)
    return seen(mine) == seen(theirs)


class Pane:
    """The program in a tmux of its own, seen through a client of that tmux
    in a second one. tmux does not show the colours of cells erased with a
    background colour in capture-pane, but a client draws them as blanks of
    that colour, which the second tmux shows."""

    def __init__(self, program, term, work):
        os.makedirs(work, exist_ok=True)
        options = ["window-size latest"]
        self.inner = Tmux("qth-compare-in", work, term, 80, 25,
                          f"cd {work} && LC_ALL=C.UTF-8 {program}; echo; "
                          "echo qthgrids-status $?; sleep infinity", options)
        self.outer = Tmux("qth-compare-out", work, "tmux-256color", 80, 25,
                          f"LC_ALL=C.UTF-8 tmux -u -L {self.inner.socket} attach -t q", options)

    def text(self):
        return self.outer.text()

    def key(self, key):
        if key.startswith("resize "):
            _, x, y = key.split()
            self.outer.resize(x, y)
        elif len(key) == 1:
            self.inner.type(key)
        else:
            self.inner.key(key)

    def settle(self, wanted, timeout=20):
        """Until `wanted` shows and the pane has stopped changing."""
        screen = self.outer.settle(wanted, timeout)
        if screen is None:
            sys.exit(f"compare-screens: timed out waiting for {wanted!r}\n{self.text()}")
        return screen

    def close(self):
        for server in (self.outer, self.inner):
            server.close()


def ended_with_zero(pane):
    """Key 0 ends the program; its status must be 0. 1 when it is not."""
    pane.key("0")
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        text = pane.text()
        if "qthgrids-status " in text:
            status = text.split("qthgrids-status ", 1)[1].split()[0]
            if status == "0":
                return 0
            print(f"  the Windows build ended with status {status}")
            return 1
        time.sleep(0.15)
    print("  the Windows build did not end on 0")
    return 1


def compare(term):
    work = tempfile.mkdtemp(prefix="qth-compare-")
    panes = [Pane(THIS, term, os.path.join(work, "this")),
             Pane(OTHER, term, os.path.join(work, "other"))]
    differences = 0
    try:
        for number, (keys, wanted) in enumerate(STEPS, 1):
            for key in keys:
                for pane in panes:
                    pane.key(key)
                time.sleep(0.02)
            timeout = FIRST_TIMEOUT if number == 1 else 20
            mine, theirs = (cells(pane.settle(wanted, timeout)) for pane in panes)
            differing = [(r, c, x, y) for r, (a, b) in enumerate(zip(mine, theirs), 1)
                         for c, (x, y) in enumerate(zip(a, b), 1) if not alike(x, y)]
            if len(mine) != len(theirs) or any(len(a) != len(b) for a, b in zip(mine, theirs)):
                differing.append(("?", "?", "a row", "of another length"))
            if differing:
                differences += 1
                r, c, x, y = differing[0]
                print(f"  {term} step {number}: {len(differing)} cells, first row {r} "
                      f"column {c}: {seen(x) if c != '?' else x} against {seen(y) if c != '?' else y}")
        if WINE:
            differences += ended_with_zero(panes[1])
        return differences
    finally:
        for pane in panes:
            pane.close()
        shutil.rmtree(work, ignore_errors=True)


failed = 0
for term in TERMS:
    d = compare(term)
    print(f"TERM={term}: {len(STEPS)} screens, {'all the same' if d == 0 else f'{d} differ'}")
    failed += d
sys.exit(1 if failed else 0)
