#!/usr/bin/env python3
"""Writes a puzzle hint file for a start field: one record, the MD5 of the field's layout and
every swap of two neighbouring caps that lines up three or more of a colour.

    make_hint.py START_FIELD.xml OUT.hint

The layout is 256 bytes, 4 a cell at 32x + 4y: type, bonus - 1, force - 1 (both as a byte, so
255 for none) and the flags chain 1, gem 2, fixed 4; an empty cell is 4 zero bytes. A move is a
byte: the cell c = 8y + x swapping with its right neighbour is 2c + 1, with the one below 2c.
Chained caps do not move; steel and empty cells line up with nothing."""

import hashlib
import struct
import sys
import xml.etree.ElementTree as ElementTree

SIZE = 8
STEEL = 7
EMPTY = -2


def read_field(path):
    """The caps as [x][y] dictionaries; a cell the file leaves out is empty."""
    caps = [[None] * SIZE for _ in range(SIZE)]
    for row in ElementTree.parse(path).getroot().iter("row"):
        y = int(row.get("index"))
        for cap in row.iter("cap"):
            x = int(cap.get("index"))
            kind = int(cap.get("type", "-1"))
            if kind == -1:
                sys.exit("%s: the cap (%d, %d) has no type; a hint needs a fixed field" % (path, x, y))
            if kind == EMPTY:
                continue
            caps[x][y] = {
                "type": kind,
                "bonus": int(cap.get("bonus", "-1")) + 1,
                "force": int(cap.get("bonus_force", "0")),
                "chain": cap.get("chain") == "true",
                "gem": cap.get("gem") == "true",
                "fixed": cap.get("fixed") == "true",
            }
    return caps


def layout(caps):
    data = bytearray(256)
    for x in range(SIZE):
        for y in range(SIZE):
            cap = caps[x][y]
            if cap is None:
                continue
            at = 32 * x + 4 * y
            data[at] = cap["type"] & 255
            data[at + 1] = (cap["bonus"] - 1) & 255
            data[at + 2] = (cap["force"] - 1) & 255
            data[at + 3] = (1 if cap["chain"] else 0) | (2 if cap["gem"] else 0) | (4 if cap["fixed"] else 0)
    return bytes(data)


def colour(types, x, y):
    if 0 <= x < SIZE and 0 <= y < SIZE and types[x][y] is not None and 0 <= types[x][y] < STEEL:
        return types[x][y]
    return None


def in_line(types, x, y):
    """The cell is part of a run of three or more of its colour, across or down."""
    kind = colour(types, x, y)
    if kind is None:
        return False
    for dx, dy in ((1, 0), (0, 1)):
        count = 1
        for sign in (1, -1):
            step = 1
            while colour(types, x + sign * step * dx, y + sign * step * dy) == kind:
                count += 1
                step += 1
        if count >= 3:
            return True
    return False


def moves(caps):
    found = []
    types = [[cap["type"] if cap else None for cap in column] for column in caps]
    for y in range(SIZE):
        for x in range(SIZE):
            for dx, dy, odd in ((1, 0, 1), (0, 1, 0)):
                nx, ny = x + dx, y + dy
                if nx >= SIZE or ny >= SIZE:
                    continue
                a, b = caps[x][y], caps[nx][ny]
                if a is None or b is None or a["chain"] or b["chain"]:
                    continue
                types[x][y], types[nx][ny] = types[nx][ny], types[x][y]
                if in_line(types, x, y) or in_line(types, nx, ny):
                    found.append(2 * (8 * y + x) + odd)
                types[x][y], types[nx][ny] = types[nx][ny], types[x][y]
    return found


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    caps = read_field(sys.argv[1])
    good = moves(caps)
    if not good or len(good) > 127:
        sys.exit("%s: %d moves; a record holds 1 to 127" % (sys.argv[1], len(good)))
    digest = hashlib.md5(layout(caps)).digest()
    with open(sys.argv[2], "wb") as out:
        out.write(struct.pack("<Bi", 1, 1) + digest + struct.pack("<b", len(good)) + bytes(good))
    print("%s: hash %s, moves %s" % (sys.argv[2], digest.hex(), " ".join(str(move) for move in good)))


if __name__ == "__main__":
    main()
