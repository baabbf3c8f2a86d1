"""The program in xterm under Xvfb, its pictures checked against its screen
in tmux: run by scripts/screenshots, which says what is checked.

    screenshots.py PROGRAM [--check]"""
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from screen_cells import PC_COLOURS, cells, nearest_entry, rgb, seen
from terminal_driver import Tmux, poll, until_steady

PROGRAM = sys.argv[1]
# Run by xterm: it gives the program a terminal of its own and logs what it
# writes, so that the driver knows when a screen is complete.
RELAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "screenshots_relay.py")
CHECK_ONLY = "--check" in sys.argv[2:]
FONT = "DejaVu Sans Mono"
SIZES = (12, 20)
README_SIZE = 12
ROWS, COLUMNS = 25, 80
KEEP = "build-screenshots"
GIVE_UP = 30.0
QUIET = 0.3

# The colour modes: a name for the pictures, and COLORTERM (None: unset).
MODES = (("256", None), ("truecolor", "truecolor"))
README_MODE = "truecolor"
# The title bar and its text: the PC's brown and yellow, and the least
# contrast between them that still reads easily.
BROWN, YELLOW = 6, 14
TITLE_BAR, TITLE_TEXT = (1, 1), (2, 7)
LEAST_CONTRAST = 4.0
# A pixel at a stroke's edge lies this close to the blend of foreground and
# background that the font's coverage gives.
BLEND_TOLERANCE = 24

# The screens: a name to keep the picture by (None: no picture), the keys
# that lead there, and a text that shows once it is drawn.
SHOTS = [
    ("menu", "", "Program Info"),
    ("info", "6", "FEATURES"),
    (None, "xxx", "Program Info"),
    ("distance", "4QF22LEJO01AM", "GREAT CIRCLE BEARING"),
]

def wait_for(what, check):
    result = poll(check, GIVE_UP, 0.05)
    if not result:
        sys.exit(f"screenshots: timed out waiting for {what}")
    return result


class Display:
    """Xvfb on a display number of its own."""

    def __enter__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
            pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read], [], [], GIVE_UP)
            chunk = os.read(read, 16) if ready else b""
            if not chunk:
                sys.exit("screenshots: Xvfb did not start")
            number += chunk
        os.close(read)
        self.name = ":" + number.decode().strip()
        return self

    def __exit__(self, *_):
        self.server.terminate()
        self.server.wait()


class XtermRun:
    """The program in xterm at one font size, TERM=xterm-256color."""

    def __init__(self, display, size, work, colourterm):
        self.work = work
        os.makedirs(os.path.join(work, "run"))
        os.mkfifo(os.path.join(work, "keys"))
        env = {"PATH": "/usr/bin:/bin", "HOME": work, "DISPLAY": display, "LC_ALL": "C.UTF-8"}
        self.xterm = subprocess.Popen(
            ["xterm", "-geometry", f"{COLUMNS}x{ROWS}+0+0", "-b", "0", "-bw", "0", "+sb", "-u8",
             "-fa", FONT, "-fs", str(size), "-tn", "xterm-256color", "-title", "qthgrids",
             "-xrm", "XTerm*cursorBlink: false", "-e", "/usr/bin/python3", RELAY, work, PROGRAM,
             colourterm or ""],
            env=env, stderr=subprocess.DEVNULL)
        self.display = display
        self.window = wait_for("xterm's window", self.window_id)
        self.keys = os.open(os.path.join(work, "keys"), os.O_WRONLY)

    def window_id(self):
        try:
            with open(os.path.join(self.work, "windowid")) as f:
                return f.read().strip()
        except OSError:
            return None

    def output(self):
        try:
            with open(os.path.join(self.work, "output"), "rb") as f:
                return f.read()
        except OSError:
            return b""

    def type(self, keys):
        for key in keys:
            os.write(self.keys, key.encode())

    def settle(self, wanted, since):
        """Until `wanted` has come since byte `since` and the output has
        been quiet; then until two pictures running are the same."""
        deadline = time.monotonic() + GIVE_UP
        if until_steady(self.output, lambda now: wanted.encode() in now[since:], GIVE_UP,
                        QUIET) is None:
            sys.exit(f"screenshots: xterm never showed {wanted!r}")
        picture = until_steady(self.picture, lambda _: True, deadline - time.monotonic(), 0.1)
        if picture is None:
            sys.exit("screenshots: xterm's window did not settle")
        return picture

    def picture(self):
        dump = subprocess.run(["xwd", "-display", self.display, "-id", self.window, "-silent"],
                              check=True, capture_output=True).stdout
        return Picture.from_xwd(dump)

    def close(self):
        os.close(self.keys)
        self.xterm.terminate()
        self.xterm.wait()


class TmuxRun:
    """The same program in tmux: its screen, cell by cell, as the model the
    pictures are checked against."""

    def __init__(self, work, colourterm):
        wish = f"COLORTERM={colourterm}" if colourterm else "-u COLORTERM"
        run = os.path.join(work, "run")
        os.makedirs(run)
        self.server = Tmux("qth-shots", work, "tmux-256color", COLUMNS, ROWS,
                           f"cd {run} && env -u NO_COLOR {wish} LC_ALL=C.UTF-8 {PROGRAM}; "
                           "sleep infinity")

    def type(self, keys):
        self.server.type(keys)

    def screen(self, wanted):
        capture = self.server.settle(wanted, GIVE_UP)
        if capture is None:
            sys.exit(f"screenshots: tmux never showed {wanted!r}")
        return [[seen(c) for c in row] for row in cells(capture)][:ROWS], self.server.cursor()

    def close(self):
        self.server.close()


class Picture:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels  # RGB rows of bytes

    def __eq__(self, other):
        """Two pictures are the same when their pixels are."""
        return isinstance(other, Picture) and self.pixels == other.pixels

    @staticmethod
    def from_xwd(dump):
        """A window dump in X's own format: a header of 25 numbers, the
        window's name, its colour map, then rows of pixels."""
        header = struct.unpack(">25I", dump[:100])
        (size, _, _, _, width, height, _, byte_order, _, _, _, bits, line, _,
         red, green, blue) = header[:17]
        colours = header[19]
        if bits != 32:
            sys.exit(f"screenshots: {bits}-bit pixels from xwd")
        start = size + colours * 12
        order = "<" if byte_order == 0 else ">"
        rows = []
        shifts = [(mask, (mask & -mask).bit_length() - 1) for mask in (red, green, blue)]
        for y in range(height):
            values = struct.unpack_from(f"{order}{width}I", dump, start + y * line)
            row = bytearray()
            for v in values:
                row += bytes((v & mask) >> shift for mask, shift in shifts)
            rows.append(bytes(row))
        return Picture(width, height, rows)

    def pixel(self, x, y):
        row = self.pixels[y]
        return row[3 * x], row[3 * x + 1], row[3 * x + 2]

    def write_png(self, path):
        """As a PNG, with a palette when the colours fit in one."""
        colours = {}
        for row in self.pixels:
            for i in range(0, len(row), 3):
                colours.setdefault(row[i:i + 3], len(colours))
            if len(colours) > 256:
                break
        chunks = []
        if len(colours) <= 256:
            palette = b"".join(colours)
            data = b"".join(b"\0" + bytes(colours[row[i:i + 3]] for i in range(0, len(row), 3))
                            for row in self.pixels)
            chunks.append((b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 3, 0, 0, 0)))
            chunks.append((b"PLTE", palette))
        else:
            data = b"".join(b"\0" + row for row in self.pixels)
            chunks.append((b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
        chunks.append((b"IDAT", zlib.compress(data, 9)))
        chunks.append((b"IEND", b""))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            for kind, body in chunks:
                f.write(struct.pack(">I", len(body)) + kind + body)
                f.write(struct.pack(">I", zlib.crc32(kind + body)))


def blend_ok(pixel, fg, bg):
    """How far towards the foreground a pixel lies (0 the background, 1 the
    foreground), or None when it is no blend of the two."""
    spans = [f - b for f, b in zip(fg, bg)]
    steps = [(p - b) / s for p, b, s in zip(pixel, bg, spans) if abs(s) > 40]
    if not steps:
        return 0.0 if all(abs(p - b) <= BLEND_TOLERANCE for p, b in zip(pixel, bg)) else None
    t = sum(steps) / len(steps)
    if not -0.05 <= t <= 1.05:
        return None
    for p, b, s in zip(pixel, bg, spans):
        if abs(p - (b + t * s)) > BLEND_TOLERANCE:
            return None
    return t


def check(picture, screen, cursor, name):
    """The faults of a picture against the screen it should show."""
    if picture.width % COLUMNS or picture.height % ROWS:
        return [f"{name}: a window of {picture.width}x{picture.height} is not whole cells"]
    width, height = picture.width // COLUMNS, picture.height // ROWS
    faults = []
    for r, row in enumerate(screen, 1):
        for c, (ch, fg, bg, _) in enumerate(row, 1):
            if (r, c) == cursor:
                continue  # xterm draws its cursor over the cell
            if bg == "d" or fg == "d":
                faults.append(f"{name} row {r} column {c}: the terminal's default colour")
                continue
            box = [picture.pixel(x, y) for y in range((r - 1) * height, r * height)
                   for x in range((c - 1) * width, c * width)]
            if ch == " ":
                wrong = sum(1 for p in box if p != rgb(bg))
                if wrong:
                    faults.append(f"{name} row {r} column {c}: {wrong} of {len(box)} pixels are "
                                  f"not colour {bg}, the blank's")
                continue
            steps = [blend_ok(p, rgb(fg), rgb(bg)) for p in box]
            if None in steps:
                faults.append(f"{name} row {r} column {c}: '{ch}' has pixels that are neither "
                              f"colour {fg} nor {bg} nor a blend of them")
            elif max(steps) < 0.5:
                faults.append(f"{name} row {r} column {c}: '{ch}' shows no ink of colour {fg}")
    return faults


def luminance(colour):
    """The relative luminance of an sRGB colour."""
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in colour)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    light, dark = sorted((luminance(a), luminance(b)), reverse=True)
    return (light + 0.05) / (dark + 0.05)


def palette_faults(screen, colourterm, name):
    """The title bar must show the PC's brown, its text the PC's yellow:
    their values in direct colour, the nearest 256-colour entries else,
    with contrast enough between them. Returns the faults and the contrast."""
    def wanted(pc):
        value = PC_COLOURS[pc]
        return value if colourterm else rgb(nearest_entry(value))
    bar = screen[TITLE_BAR[0] - 1][TITLE_BAR[1] - 1][2]
    _, text, under, _ = screen[TITLE_TEXT[0] - 1][TITLE_TEXT[1] - 1]
    faults = []
    for what, colour, pc in (("title bar", bar, BROWN), ("title's background", under, BROWN),
                             ("title text", text, YELLOW)):
        if colour == "d" or rgb(colour) != wanted(pc):
            faults.append(f"{name}: the {what} is {colour}, not {wanted(pc)}")
    ratio = contrast(rgb(text), rgb(under)) if "d" not in (text, under) else 0
    if ratio < LEAST_CONTRAST:
        faults.append(f"{name}: the title stands at {ratio:.2f}:1 on its bar, under "
                      f"{LEAST_CONTRAST}:1")
    return faults, ratio


def main():
    shutil.rmtree(KEEP, ignore_errors=True)
    os.makedirs(KEEP)
    faults = []
    with Display() as display:
        for (mode, colourterm), size in ((m, s) for m in MODES for s in SIZES):
            work = tempfile.mkdtemp(prefix="qth-shots-")
            xterm = tmux = None
            try:
                xterm = XtermRun(display.name, size, os.path.join(work, "xterm"), colourterm)
                tmux = TmuxRun(os.path.join(work, "tmux"), colourterm)
                since = 0  # the first screen comes without a key
                for name, keys, wanted in SHOTS:
                    xterm.type(keys)
                    tmux.type(keys)
                    picture = xterm.settle(wanted, since)
                    since = len(xterm.output())
                    screen, cursor = tmux.screen(wanted)
                    if name is None:
                        continue
                    picture.write_png(os.path.join(KEEP, f"{name}-{mode}-{size}.png"))
                    label = f"{name} in {mode} at {size} points"
                    found = check(picture, screen, cursor, label)
                    faults += found
                    verdict = "as the screen says" if not found else f"{len(found)} faulty cells"
                    if name == "menu":
                        wrong, ratio = palette_faults(screen, colourterm, label)
                        faults += wrong
                        verdict += f", title at {ratio:.2f}:1" + (" (wrong colours)" if wrong else "")
                    print(f"{name} in {mode} at {FONT} {size}: {picture.width}x{picture.height}, "
                          f"{verdict}")
                    if (mode, size) == (README_MODE, README_SIZE) and \
                            name in ("menu", "distance") and not CHECK_ONLY:
                        picture.write_png(os.path.join("doc", f"{name}.png"))
            finally:
                for run in (xterm, tmux):
                    if run:
                        run.close()
                shutil.rmtree(work, ignore_errors=True)
    for fault in faults[:40]:
        print(fault)
    if faults:
        sys.exit(f"screenshots: {len(faults)} cells are not as the screen says")


main()
