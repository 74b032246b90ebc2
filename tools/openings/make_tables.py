#!/usr/bin/env python3
"""Writes engine/records/opening_tables.cpp, the opening names compiled into
the engine, from the public opening catalogue openings-en.tsv.

    python3 tools/openings/make_tables.py [catalogue.tsv] [output.cpp]

The defaults are ../shared/data/openings/openings-en.tsv beside the
repository and the committed engine/records/opening_tables.cpp, so the build
itself never needs the catalogue.

The catalogue is Robert Gatliff's list as carried by two GPL projects' data
files (names and move strings only). Its columns: moves (from the standard
start, black's first move normalised to f5), name, sources, alt_moves (the
other catalogue's mirror form of the same line) and alt_name (the other
catalogue's differing name); '#' starts a comment line.

Every position is computed here, with a board of our own, so that the C++
table needs no work at start-up; the engine's tests replay each line with
the engine's own move code and compare, which keeps the two in step.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DEFAULT_INPUT = os.path.join(ROOT, "..", "shared", "data", "openings", "openings-en.tsv")
DEFAULT_OUTPUT = os.path.join(ROOT, "engine", "records", "opening_tables.cpp")

# No public list of French opening names could be found, so the French table
# holds only what needs no invention: the usual French names of the three
# openings of the second move, the two animals whose French words are
# certain (tiger, cat), names that are already French words (rose, ganglion,
# scorpion), and what French players use unchanged: the buffalo, the names of
# players and programs, the Japanese "tobidashi". Each row names the
# catalogue line by its English name, so a move string is never retyped.
FRENCH = [
    ("Perpendicular", "perpendiculaire"),
    ("Parallel", "parallèle"),
    ("Diagonal", "diagonale"),
    ("Tiger", "tigre"),
    ("Aubrey / Tanaka", "aubrey / tanaka"),
    ("Rose-Bill", "rose-bill"),
    ("Nicolet", "nicolet"),
    ("Tamenori", "tamenori"),
    ("Ishii", "ishii"),
    ("Spencer", "spencer"),
    ("Brightwell", "brightwell"),
    ("Stephenson", "stephenson"),
    ("Kung", "kung"),
    ("Comp'Oth", "comp'oth"),
    ("Scorpion", "scorpion"),
    ("Ganglion", "ganglion"),
    ("Cat", "chat"),
    ("Berner", "berner"),
    ("Sakaguchi", "sakaguchi"),
    ("Ralle", "ralle"),
    ("Rose", "rose"),
    ("Greenberg / Dawg", "greenberg"),
    ("Rose-birdie / Rose-Tamenori", "rose-tamenori"),
    ("Rose-Tamenori-Kling", "rose-tamenori-kling"),
    ("Brightstein", "brightstein"),
    ("Bhagat", "bhagat"),
    ("Inoue", "inoue"),
    ("Iago", "iago"),
    ("Mimura", "mimura"),
    ("Buffalo / Kenichi Variation", "buffalo"),
    ("Rose-v-Toth", "rose-v-toth"),
    ("Landau", "landau"),
    ("Maruoka", "maruoka"),
    ("Tanida", "tanida"),
    ("Aircraft / Feldborg", "feldborg"),
    ("Melnikov / Bat (Piau Continuation 1)", "melnikov"),
    ("Hamilton", "hamilton"),
    ("Heath / Tobidashi / Jumping Out", "heath / tobidashi"),
    ("Lysons", "lysons"),
]

# The three openings of the second move are usually called "... opening" in
# English; both forms are kept, the catalogue's own name first.
ENGLISH_EXTRA = {
    "f5d6": "perpendicular opening",
    "f5f4": "parallel opening",
    "f5f6": "diagonal opening",
}


# --- The board: bit x is column + 8 * row, a1 = 0, h1 = 7, h8 = 63. ---

DIRECTIONS = [(-1, -1), (0, -1), (1, -1), (-1, 0), (1, 0), (-1, 1), (0, 1), (1, 1)]
INITIAL_PLAYER = (1 << 35) | (1 << 28)  # black: d5, e4
INITIAL_OPPONENT = (1 << 27) | (1 << 36)  # white: d4, e5


def flips(x, player, opponent):
    if (player | opponent) >> x & 1:
        return 0
    col, row = x % 8, x // 8
    flipped = 0
    for dc, dr in DIRECTIONS:
        line = 0
        c, r = col + dc, row + dr
        while 0 <= c < 8 and 0 <= r < 8 and opponent >> (c + 8 * r) & 1:
            line |= 1 << (c + 8 * r)
            c, r = c + dc, r + dr
        if line and 0 <= c < 8 and 0 <= r < 8 and player >> (c + 8 * r) & 1:
            flipped |= line
    return flipped


def can_move(player, opponent):
    return any(flips(x, player, opponent) for x in range(64))


def square(text):
    col, row = ord(text[0]) - ord("a"), ord(text[1]) - ord("1")
    if not (0 <= col < 8 and 0 <= row < 8):
        raise ValueError("bad square " + text)
    return col + 8 * row


def play_line(moves):
    """The board (side to move, opponent) after the moves, passing when the
    side to move has no move but the other side has."""
    if len(moves) % 2:
        raise ValueError("odd move string " + moves)
    player, opponent = INITIAL_PLAYER, INITIAL_OPPONENT
    for i in range(0, len(moves), 2):
        if not can_move(player, opponent) and can_move(opponent, player):
            player, opponent = opponent, player
        x = square(moves[i:i + 2])
        f = flips(x, player, opponent)
        if not f:
            raise ValueError("illegal move %s in %s" % (moves[i:i + 2], moves))
        player, opponent = opponent ^ f, player | f | (1 << x)
    return player, opponent


def symmetric_square(x, s):
    col, row = x % 8, x // 8
    if s & 1:
        col = 7 - col
    if s & 2:
        row = 7 - row
    if s & 4:
        col, row = row, col
    return col + 8 * row


def symmetric_mask(b, s):
    return sum(1 << symmetric_square(x, s) for x in range(64) if b >> x & 1)


def canonical(board):
    """The smallest of the eight images, side to move's discs compared first."""
    player, opponent = board
    return min((symmetric_mask(player, s), symmetric_mask(opponent, s)) for s in range(8))


# --- Names as the engine compares them. ---

FOLD = {"è": "e", "é": "e", "ê": "e", "à": "a", "ï": "i"}


def name_key(name):
    """What the engine's look-up sees of a name: letters and digits only,
    lower case, the five accents folded."""
    key = []
    for c in name.lower():
        c = FOLD.get(c, c)
        if c.isalnum():
            key.append(c)
    return "".join(key)


def parts(name):
    return [p.strip() for p in name.split("/")] if "/" in name else []


# --- The catalogue. ---

def read_catalogue(path):
    lines = []
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            text = text.rstrip("\n")
            if not text.strip() or text.startswith("#"):
                continue
            fields = (text.split("\t") + [""] * 5)[:5]
            moves, name, _sources, alt_moves, alt_name = (field.strip() for field in fields)
            if not moves or not name:
                raise ValueError("%s:%d: no moves or no name" % (path, number))
            lines.append((moves.lower(), name, alt_moves.lower(), alt_name))
    return lines


def build(catalogue):
    english = []  # (moves, full name), catalogue order, primary name first
    for moves, name, alt_moves, alt_name in catalogue:
        board = canonical(play_line(moves))
        if alt_moves and canonical(play_line(alt_moves)) != board:
            raise ValueError("%s and %s do not reach the same position" % (moves, alt_moves))
        english.append((moves, name.lower()))
        if alt_name and alt_name.lower() != name.lower():
            english.append((moves, alt_name.lower()))
        if moves in ENGLISH_EXTRA and ENGLISH_EXTRA[moves] not in (n for _, n in english):
            english.append((moves, ENGLISH_EXTRA[moves]))

    by_name = {name: moves for moves, name, _, _ in catalogue}
    french = []
    for english_name, french_name in FRENCH:
        if english_name not in by_name:
            raise ValueError("no catalogue line named " + english_name)
        french.append((by_name[english_name], french_name))

    # A whole name must always find its own line; a part of a name ("aubrey"
    # in "aubrey / tanaka") only when no other line claims it, so that the
    # part "ganglion" of "ganglion / no-cat" leaves "ganglion" to its own line.
    claimed = {}
    for moves, name in french + english:
        key = name_key(name)
        if claimed.setdefault(key, moves) != moves:
            raise ValueError("the name %s is given to %s and %s" % (name, claimed[key], moves))

    def line_table(named):
        table, seen = [], set()
        for moves, name in named:
            for entry in [name] + parts(name):
                key = name_key(entry)
                if not key or claimed.setdefault(key, moves) != moves or key in seen:
                    continue
                seen.add(key)
                table.append((moves, entry))
        return table

    def position_table(named):
        table, seen = [], set()
        for moves, name in named:
            if name not in seen:
                seen.add(name)
                table.append((canonical(play_line(moves)), name))
        return table

    return line_table(french), line_table(english), position_table(english), position_table(french)


# --- The C++ file. ---

def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_tables(path, french_lines, english_lines, english_names, french_names):
    out = []
    out.append("// Generated by tools/openings/make_tables.py from the opening catalogue")
    out.append("// ../shared/data/openings/openings-en.tsv (Robert Gatliff's names as carried")
    out.append("// by two GPL projects' data files); do not edit: change the script or the")
    out.append("// data and run `python3 tools/openings/make_tables.py`.")
    out.append('#include "engine/records/opening.h"')
    out.append("")
    out.append("// %d French names, then %d English ones." % (len(french_lines), len(english_lines)))
    out.append("const OpeningLine opening_lines[] = {")
    for moves, name in french_lines + english_lines:
        out.append("\t{%s, %s}," % (c_string(moves), c_string(name)))
    out.append("\t{nullptr, nullptr},")
    out.append("};")
    for label, variable, names in (("English", "opening_names_english", english_names),
                                   ("French", "opening_names_french", french_names)):
        out.append("")
        out.append("// %d %s names of canonical positions." % (len(names), label))
        out.append("const OpeningName %s[] = {" % variable)
        for (player, opponent), name in names:
            out.append("\t{{0x%016XULL, 0x%016XULL}, %s}," % (player, opponent, c_string(name)))
        out.append("\t{{0, 0}, nullptr},")
        out.append("};")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def main(argv):
    source = argv[1] if len(argv) > 1 else DEFAULT_INPUT
    target = argv[2] if len(argv) > 2 else DEFAULT_OUTPUT
    french_lines, english_lines, english_names, french_names = build(read_catalogue(source))
    write_tables(target, french_lines, english_lines, english_names, french_names)
    print("%s: %d French and %d English lines, %d English and %d French positions"
          % (os.path.relpath(target), len(french_lines), len(english_lines), len(english_names), len(french_names)))
    shared = {}
    for board, name in english_names:
        shared.setdefault(board, []).append(name)
    for names in shared.values():
        if len(names) > 1:
            print("  one position, several names (the first is found): " + "; ".join(names))


if __name__ == "__main__":
    main(sys.argv)
