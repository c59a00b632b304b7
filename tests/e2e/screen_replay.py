#!/usr/bin/python3
"""Screens rebuilt from what a terminal was sent, for the end-to-end tests.

Two sources give the same kind of screen: a typescript (the bytes the program
wrote, as `script` logged them) and a tmux capture (`capture-pane -e -p -N`).
Both are replayed through pyte; every cell is then reduced to its character and
its PC colours, so terminals that draw colours differently (eight colours with
bold for bright, the 256-colour palette) can be compared cell for cell.

  screen_replay.py text TYPESCRIPT
      the rows of characters, for a test to wait on
  screen_replay.py compare CAPTURE CURSOR --typescript FILE [--bold-is-bright]
  screen_replay.py compare CAPTURE CURSOR --capture FILE --cursor FILE
      exit 0 when the other screen is the capture's, else 1 and the
      differences; a cursor file holds "x y shown" of the tmux pane
"""

import argparse
import re
import sys

try:
    import pyte
except ImportError:
    sys.stderr.write("python3-pyte is not installed\n")
    sys.exit(77)

COLUMNS = 80
ROWS = 25

# ANSI colour names as pyte gives them, in ANSI order (red 1, green 2, blue 4),
# and the PC's numbering of the same colours (blue 1, green 2, red 4).
ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
PC_FROM_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]

# The Status Line's clock differs between any two runs.
CLOCK = re.compile(r"\d\d:\d\d:\d\d")


class Screen(pyte.Screen):
    """pyte's screen with what it lacks: REP and the scrolls SU and SD, which
    ncurses uses, and blink, kept in the strike-through flag that the program
    never sets."""

    last_drawn = ""

    def select_graphic_rendition(self, *attrs, **kwargs):
        attrs = list(attrs)
        i = 0
        while i < len(attrs):
            if attrs[i] in (38, 48) and i + 1 < len(attrs):
                i += 3 if attrs[i + 1] == 5 else 5 if attrs[i + 1] == 2 else 1
                continue
            attrs[i] = {5: 9, 25: 29}.get(attrs[i], attrs[i])
            i += 1
        super().select_graphic_rendition(*attrs, **kwargs)

    def draw(self, data):
        super().draw(data)
        if data:
            self.last_drawn = data[-1]

    def repeat_last(self, count=1, *args, **kwargs):
        if self.last_drawn:
            self.draw(self.last_drawn * max(count, 1))

    def set_margins(self, *args, **kwargs):
        # "CSI ? Pm r" restores private modes; it sets no margins.
        if not kwargs.get("private"):
            super().set_margins(*args)

    def _scroll(self, change_lines, count):
        # Lines go or come at the top of the scroll region; the cursor stays.
        x, y = self.cursor.x, self.cursor.y
        self.cursor.y = self.margins.top if self.margins else 0
        change_lines(max(count, 1))
        self.cursor.x, self.cursor.y = x, y

    def scroll_up(self, count=1, *args, **kwargs):
        self._scroll(self.delete_lines, count)

    def scroll_down(self, count=1, *args, **kwargs):
        self._scroll(self.insert_lines, count)


class ByteStream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last", S="scroll_up", T="scroll_down")


def pc_colour(value, bright):
    """A pyte colour as a PC colour number (0-15), or None for the default."""
    if value == "default":
        return None
    name = value[6:] if value.startswith("bright") else value
    if name in ANSI_NAMES:
        base = PC_FROM_ANSI[ANSI_NAMES.index(name)]
        return base + 8 if value.startswith("bright") or bright else base
    # A palette entry or a direct colour: the VGA colour it stands for.
    rgb = int(value, 16)

    def distance(vga):
        return sum(((rgb >> s & 255) - (vga >> s & 255)) ** 2 for s in (16, 8, 0))

    return min(range(16), key=lambda i: distance(VGA[i]))


def cell_style(char, bold_is_bright):
    fg = pc_colour(char.fg, bold_is_bright and char.bold)
    bg = pc_colour(char.bg, False)
    style = ("-" if fg is None else "%X" % fg) + ("-" if bg is None else "%X" % bg)
    for flag, letter in ((char.strikethrough, "b"), (char.reverse, "r"), (char.underscore, "u")):
        if flag:
            style += letter
    if char.bold and not bold_is_bright:
        style += "B"
    return style


class Picture:
    """Characters, styles and cursor of one screen."""

    def __init__(self, screen, bold_is_bright, cursor=None):
        self.text = []
        self.styles = []
        for y in range(ROWS):
            line = screen.buffer[y]
            self.text.append("".join(line[x].data or " " for x in range(COLUMNS)))
            self.styles.append([cell_style(line[x], bold_is_bright) for x in range(COLUMNS)])
        self.text[-1] = CLOCK.sub("##:##:##", self.text[-1])
        if cursor is None:
            cursor = (min(screen.cursor.x, COLUMNS - 1), screen.cursor.y, not screen.cursor.hidden)
        self.cursor = cursor


def new_screen():
    screen = Screen(COLUMNS, ROWS)
    return screen, ByteStream(screen)


def typescript_screen(path):
    with open(path, "rb") as f:
        data = f.read()
    # `script` opens its log with a line of its own.
    if data.startswith(b"Script started"):
        data = data[data.find(b"\n") + 1:]
    screen, stream = new_screen()
    stream.feed(data)
    return screen


def capture_screen(path):
    with open(path, "rb") as f:
        data = f.read()
    # Rows end in newlines; the last one must not scroll the screen.
    rows = data.rstrip(b"\n").split(b"\n")
    screen, stream = new_screen()
    stream.feed(b"\x1b[H" + b"\r\n".join(rows[:ROWS]))
    return screen


def read_cursor(path):
    with open(path) as f:
        x, y, shown = f.read().split()
    return int(x), int(y), shown == "1"


def differences(expected, actual):
    found = []
    for y in range(ROWS):
        for x in range(COLUMNS):
            want = (expected.text[y][x], expected.styles[y][x])
            got = (actual.text[y][x], actual.styles[y][x])
            if want != got:
                found.append("row %d column %d: tmux %r %s, here %r %s" % (y, x, want[0], want[1], got[0], got[1]))
    if expected.cursor[2] != actual.cursor[2] or (expected.cursor[2] and expected.cursor[:2] != actual.cursor[:2]):
        found.append("cursor: tmux %s, here %s" % (expected.cursor, actual.cursor))
    return found


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    text = commands.add_parser("text")
    text.add_argument("typescript")
    compare = commands.add_parser("compare")
    compare.add_argument("reference")
    compare.add_argument("reference_cursor")
    compare.add_argument("--typescript")
    compare.add_argument("--bold-is-bright", action="store_true")
    compare.add_argument("--capture")
    compare.add_argument("--cursor")
    args = parser.parse_args()

    if args.command == "text":
        sys.stdout.write("\n".join(Picture(typescript_screen(args.typescript), False).text) + "\n")
        return 0
    expected = Picture(capture_screen(args.reference), False, read_cursor(args.reference_cursor))
    if args.typescript:
        actual = Picture(typescript_screen(args.typescript), args.bold_is_bright)
    else:
        actual = Picture(capture_screen(args.capture), False, read_cursor(args.cursor))
    found = differences(expected, actual)
    if not found:
        return 0
    sys.stdout.write("%d differences:\n%s\n" % (len(found), "\n".join(found[:20])))
    sys.stdout.write("--- tmux:\n%s\n--- here:\n%s\n" % ("\n".join(expected.text), "\n".join(actual.text)))
    return 1


if __name__ == "__main__":
    sys.exit(main())
