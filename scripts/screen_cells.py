"""Cells of a tmux pane as tmux's capture-pane -e -N shows them, and what a
person sees of each. Used by scripts/compare-screens and scripts/screenshots."""
import re

BLOCK = "\u2588"
SGR = re.compile(r"\x1b\[([0-9;]*)m")


def cells(capture):
    """The pane as rows of (character, foreground, background, bold), the
    colours as the terminal numbers them ("d" its default), carried from
    cell to cell and row to row as tmux writes them."""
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
