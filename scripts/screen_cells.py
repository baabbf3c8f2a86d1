"""Cells of a tmux pane as tmux's capture-pane -e -N shows them, what a
person sees of each, and the colours behind them. Used by
scripts/compare_screens.py and scripts/screenshots.py, and run by the
end-to-end tests' tests/e2e/lib.sh:

    tmux capture-pane -p -e -N | python3 scripts/screen_cells.py WIDTH

prints every cell as "ROW<tab>COL<tab>FG<tab>BG<tab>CHAR" (pc_table)."""
import re
import sys

BLOCK = "\u2588"
SGR = re.compile(r"\x1b\[([0-9;]*)m")


# xterm's default colours 0 to 15, as the terminal numbers them.
XTERM_SIXTEEN = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205),
                 (0, 205, 205), (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0),
                 (255, 255, 0), (92, 92, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
# The PC text screen's sixteen colours, in the PC's order.
PC_COLOURS = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
              (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
              (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]
# ANSI's colours 0 to 7 in the PC's numbers: ANSI's yellow is the PC's brown.
PC_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
CUBE_LEVELS = (0, 95, 135, 175, 215, 255)


def rgb(colour):
    """The red, green and blue xterm shows for a colour: one of its own
    sixteen, an entry of its 256-colour cube or grey ramp, or a colour given
    by value (a tuple)."""
    if isinstance(colour, tuple):
        return colour
    if colour < 16:
        return XTERM_SIXTEEN[colour]
    if colour >= 232:
        grey = 8 + 10 * (colour - 232)
        return (grey, grey, grey)
    cube = colour - 16
    return (CUBE_LEVELS[cube // 36], CUBE_LEVELS[cube // 6 % 6], CUBE_LEVELS[cube % 6])


def _distance(a, b):
    return sum((x - y) ** 2 for x, y in zip(a, b))


def nearest_entry(value):
    """The entry of the 256-colour cube and grey ramp nearest to a value."""
    return min(range(16, 256), key=lambda entry: (_distance(rgb(entry), value), entry))


def pc(colour):
    """The PC colour a terminal colour stands for: ANSI's sixteen by number,
    any other as the nearest of the PC's. "d" and None stay as they are."""
    if colour in ("d", None):
        return colour
    if isinstance(colour, int) and colour < 16:
        return PC_OF_ANSI[colour % 8] + (8 if colour >= 8 else 0)
    return min(range(16), key=lambda p: _distance(PC_COLOURS[p], rgb(colour)))


def cells(capture):
    """The pane as rows of (character, foreground, background, bold), the
    colours as the terminal is told them (a number, or a tuple of red,
    green and blue; "d" its default), carried from cell to cell and row to
    row as tmux writes them."""
    rows = []
    pen = {"fg": "d", "bg": "d", "bold": False}
    for line in capture.split("\n"):
        row = []
        i = 0
        while i < len(line):
            m = SGR.match(line, i)
            if m:
                _sgr(pen, m.group(1).split(";") if m.group(1) else ["0"])
                i = m.end()
            elif line[i] == "\x1b":
                i += 1
            else:
                row.append((line[i], pen["fg"], pen["bg"], pen["bold"]))
                i += 1
        rows.append(row)
    return rows


def _sgr(pen, params):
    while params:
        p = int(params.pop(0) or 0)
        if p == 0:
            pen.update(fg="d", bg="d", bold=False)
        elif p in (1, 22):
            pen["bold"] = p == 1
        elif 30 <= p <= 37 or 90 <= p <= 97:
            pen["fg"] = p - 30 if p < 90 else p - 90 + 8
        elif 40 <= p <= 47 or 100 <= p <= 107:
            pen["bg"] = p - 40 if p < 100 else p - 100 + 8
        elif p in (39, 49):
            pen["fg" if p == 39 else "bg"] = "d"
        elif p in (38, 48) and len(params) >= 2 and params[0] == "5":
            params.pop(0)
            pen["fg" if p == 38 else "bg"] = int(params.pop(0))
        elif p in (38, 48) and len(params) >= 4 and params[0] == "2":
            params.pop(0)
            pen["fg" if p == 38 else "bg"] = tuple(int(params.pop(0) or 0) for _ in range(3))


def seen(cell):
    """What a person sees of a cell: a block and a blank are one colour
    each (the block's, the blank's background); other characters keep
    their colours."""
    ch, fg, bg, bold = cell
    if ch == BLOCK and not bold:
        return (" ", None, fg, False)
    if ch == " ":
        return (" ", None, bg, False)
    return cell


def as_pc(cell):
    """A cell with its colours as the PC colours they stand for, so that one
    palette compares with another."""
    ch, fg, bg, bold = cell
    return (ch, pc(fg), pc(bg), bold)


# Any escape but SGR: skipped whole in the table.
OTHER_ESCAPE = re.compile(r"\x1b[^a-zA-Z]*[a-zA-Z]")


def pc_table(capture, width):
    """Every cell of the pane as "ROW<tab>COL<tab>FG<tab>BG<tab>CHAR", rows
    and columns counted from 1 and the colours as PC colour numbers ("d" the
    terminal's default), a bold foreground of ANSI's first eight as its
    bright one. A row that ends early is blank, out to `width` columns, in
    the colours left set."""
    lines = capture.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    pen = {"fg": "d", "bg": "d", "bold": False}

    def colours():
        fg = pen["fg"]
        if isinstance(fg, int) and pen["bold"] and fg < 8:
            fg += 8
        return f"{pc(fg)}\t{pc(pen['bg'])}"

    out = []
    for row, line in enumerate(lines, 1):
        column, i = 0, 0
        while i < len(line):
            m = SGR.match(line, i) or OTHER_ESCAPE.match(line, i)
            if m:
                if m.re is SGR:
                    _sgr(pen, m.group(1).split(";") if m.group(1) else ["0"])
                i = m.end()
                continue
            column += 1
            out.append(f"{row}\t{column}\t{colours()}\t{line[i]}\n")
            i += 1
        while column < width:
            column += 1
            out.append(f"{row}\t{column}\t{colours()}\t \n")
    return "".join(out)


if __name__ == "__main__":
    sys.stdout.write(pc_table(sys.stdin.buffer.read().decode("utf-8", "replace"), int(sys.argv[1])))
