#!/usr/bin/env python3
"""Writes src/screen/arrow_sprites.cc: the 17 direction arrows of the top-right corner.

Sprite k (0..15) is the arrow pointing k * 22.5 degrees clockwise from up, sprite 16 is empty.
Sprite 0 is given pixel by pixel; the others come from the same arrow outline, turned about the
middle of the 32 x 32 grid and sampled at the pixel centres. Only 1..3 are sampled that way: the
rest are mirror images and quarter turns, so that the relations the screen relies on hold
exactly and not just up to rounding:
  sprite (8 - k) mod 16 is sprite k upside down, sprite 16 - k is sprite k left to right,
  sprite 4 and 12 are sprite 0 turned a quarter turn clockwise and anticlockwise.

  tools/make_arrow_sprites.py [--out FILE] [--pbm FILE]
--pbm also writes a picture of all 17 sprites side by side (netpbm), for looking at them.
"""

import argparse
import math
import os
import sys

SIZE = 32


def sprite_0():
    """The upward arrow exactly: head rows 1..10, row r from column 16 - r to 15 + r; shaft rows
    11..30, columns 11..20; rows 0 and 31 empty."""
    s = [[0] * SIZE for _ in range(SIZE)]
    for r in range(1, 11):
        for c in range(16 - r, 16 + r):
            s[r][c] = 1
    for r in range(11, 31):
        for c in range(11, 21):
            s[r][c] = 1
    return s


def inside_outline(x, y):
    """The outline sprite 0 samples to, in grid units (pixel (r, c) has its centre at
    (c + 0.5, r + 0.5)): a head of slope 1 with its tip at (16, 0.5) down to y = 11, and a
    shaft 10 wide from there to y = 31. No pixel centre of sprite 0 lies on an edge."""
    if 0.5 <= y < 11:
        return abs(x - 16) <= y - 0.5
    if 11 <= y < 31:
        return abs(x - 16) < 5
    return False


def sample_turned(degrees):
    """The outline turned clockwise on the screen (y grows downwards) about (16, 16), sampled
    at every pixel centre by turning the centre back into the outline's frame."""
    a = math.radians(degrees)
    ca, sa = math.cos(a), math.sin(a)
    s = [[0] * SIZE for _ in range(SIZE)]
    for r in range(SIZE):
        for c in range(SIZE):
            dx, dy = c + 0.5 - 16, r + 0.5 - 16
            x = 16 + dx * ca + dy * sa
            y = 16 - dx * sa + dy * ca
            s[r][c] = 1 if inside_outline(x, y) else 0
    return s


def upside_down(s):
    return [list(row) for row in reversed(s)]


def left_to_right(s):
    return [list(reversed(row)) for row in s]


def quarter_clockwise(s):
    # With the turning point at the grid corner (16, 16), pixel (r, c) lands exactly on pixel
    # (c, 31 - r): the top row becomes the right column.
    return [[s[SIZE - 1 - c][r] for c in range(SIZE)] for r in range(SIZE)]


def quarter_anticlockwise(s):
    return [[s[c][SIZE - 1 - r] for c in range(SIZE)] for r in range(SIZE)]


def make_sprites():
    sp = [None] * 17
    sp[0] = sprite_0()
    if sample_turned(0) != sp[0]:
        sys.exit("the outline does not sample to sprite 0")
    for k in (1, 2, 3):
        sp[k] = sample_turned(k * 22.5)
    sp[4] = quarter_clockwise(sp[0])
    for k in (1, 2, 3):
        sp[8 - k] = upside_down(sp[k])
    sp[8] = upside_down(sp[0])
    for k in range(1, 8):
        sp[16 - k] = left_to_right(sp[k])
    sp[16] = [[0] * SIZE for _ in range(SIZE)]
    check(sp)
    return sp


def check(sp):
    def need(ok, what):
        if not ok:
            sys.exit("arrow sprites: " + what)

    need(sp[0] == sprite_0(), "sprite 0")
    need(sp[4] == quarter_clockwise(sp[0]), "sprite 4 is not sprite 0 turned clockwise")
    need(sp[12] == quarter_anticlockwise(sp[0]), "sprite 12 is not sprite 0 turned anticlockwise")
    for k in range(16):
        need(sp[(8 - k) % 16] == upside_down(sp[k]), "upside-down pair %d" % k)
    for k in range(1, 16):
        need(sp[16 - k] == left_to_right(sp[k]), "left-right pair %d" % k)
    need(not any(any(row) for row in sp[16]), "sprite 16 is not empty")
    # Every sprite also matches the outline sampled at its own angle, which says the mirrors
    # and turns above did not pick a different rounding than sampling would have.
    for k in range(16):
        need(sp[k] == sample_turned(k * 22.5), "sprite %d differs from its sampled outline" % k)


def to_bytes(row):
    out = []
    for b in range(4):
        v = 0
        for bit in range(8):
            v = (v << 1) | row[b * 8 + bit]
        out.append(v)
    return out


NAMES = ["up", "22.5 degrees", "45 degrees", "67.5 degrees", "right", "112.5 degrees",
         "135 degrees", "157.5 degrees", "down", "202.5 degrees", "225 degrees",
         "247.5 degrees", "left", "292.5 degrees", "315 degrees", "337.5 degrees", "empty"]


def write_table(sp, path):
    lines = [
        "// The 17 direction arrows of the top-right corner, written by tools/make_arrow_sprites.py",
        "// (run it again instead of editing). Each row is 4 bytes, most significant bit leftmost.",
        '#include "screen/marks.h"',
        "",
        "namespace zevez {",
        "",
        "// clang-format off",
        "const uint8_t arrow_sprites[arrow_sprite_count][32][4] = {",
    ]
    for k, s in enumerate(sp):
        lines.append("    // %d: %s" % (k, NAMES[k]))
        lines.append("    {")
        for row in s:
            bs = ", ".join("0x%02X" % b for b in to_bytes(row))
            art = "".join("#" if v else "." for v in row)
            lines.append("        {%s},  // %s" % (bs, art))
        lines.append("    },")
    lines += ["};", "// clang-format on", "", "}  // namespace zevez", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def write_pbm(sp, path):
    gap = 4
    width = len(sp) * (SIZE + gap) + gap
    height = SIZE + 2 * gap
    with open(path, "w") as f:
        f.write("P1\n%d %d\n" % (width, height))
        for y in range(height):
            row = []
            for x in range(width):
                k, c = divmod(x - gap, SIZE + gap)
                r = y - gap
                lit = 0 <= r < SIZE and 0 <= c < SIZE and x >= gap and sp[k][r][c]
                row.append("1" if lit else "0")
            f.write(" ".join(row) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Writes the arrow sprite table.")
    ap.add_argument("--out", default=os.path.join(here, "..", "src", "screen", "arrow_sprites.cc"))
    ap.add_argument("--pbm", help="also write a picture of the 17 sprites")
    args = ap.parse_args()
    sp = make_sprites()
    write_table(sp, args.out)
    if args.pbm:
        write_pbm(sp, args.pbm)


if __name__ == "__main__":
    main()
