#!/usr/bin/env python3
# Writes the level layouts of this folder from shapes and mirror symmetries, seeded by the
# level's name so every run writes the same text. The layouts are committed; run this again only
# to remake them (hand edits to a layout are lost then).
import math
import random

COLUMNS, ROWS = 40, 120
SIZES = {0: (1, 1), 1: (2, 1), 2: (3, 1), 3: (4, 1), 4: (2, 1), 5: (2, 2), 6: (4, 2), 7: (1, 1),
         8: (3, 1), 9: (6, 1), 10: (6, 2), 11: (5, 1)}
SYMBOLS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789*=%&$"


class Layout:
    def __init__(self):
        self.grid = [["."] * COLUMNS for _ in range(ROWS)]
        self.legend = {}
        self.generators = []
        self.boss = 0

    def symbol(self, brick_type, value):
        key = (brick_type, value)
        if key not in self.legend:
            self.legend[key] = SYMBOLS[len(self.legend)]
        return self.legend[key]

    def free(self, row, column, brick_type):
        w, h = SIZES[brick_type]
        if column < 0 or row < 0 or column + w > COLUMNS or row + h > ROWS:
            return False
        return all(self.grid[row + dr][column + dc] == "." for dr in range(h) for dc in range(w))

    def place(self, row, column, brick_type, value):
        if not self.free(row, column, brick_type):
            return False
        w, h = SIZES[brick_type]
        for dr in range(h):
            for dc in range(w):
                self.grid[row + dr][column + dc] = "+"
        self.grid[row][column] = self.symbol(brick_type, value)
        return True

    def place_mirrored(self, row, column, brick_type, value):
        w, _ = SIZES[brick_type]
        other = COLUMNS - column - w
        if other < column:
            return
        if other == column:
            self.place(row, column, brick_type, value)
        elif self.free(row, column, brick_type) and self.free(row, other, brick_type):
            self.place(row, column, brick_type, value)
            self.place(row, other, brick_type, value)

    def text(self, comment):
        lines = ["# " + comment, "# Made by make_layouts.py.", "boss %d" % self.boss]
        for g in self.generators:
            lines.append("generator %g %g %g %g %d" % g)
        for (brick_type, value), sym in sorted(self.legend.items(), key=lambda kv: kv[1]):
            lines.append("legend %s %d %d" % (sym, brick_type, value))
        lines.append("grid")
        last = max([r for r in range(ROWS) if any(ch != "." for ch in self.grid[r])], default=0)
        lines += ["".join(row) for row in self.grid[:last + 1]]
        return "\n".join(lines) + "\n"


def mask(kind, rng, x, y, width, height):
    """Whether the half-grid slot (x of 0..width-1, y of 0..height-1) holds a brick."""
    cx, cy = (width - 1) / 2, (height - 1) / 2
    a, b = kind[1], kind[2]
    shape = kind[0]
    if shape == "diamond":
        return abs(x - cx) / (cx * a + 1) + abs(y - cy) / (cy * b + 1) < 1
    if shape == "rings":
        return int(math.hypot((x - cx) * 1.0, (y - cy) * 2.0) / (1 + a * 2)) % 2 == 0
    if shape == "checker":
        return (int(x // (1 + a * 3)) + int(y // (1 + b * 2))) % 2 == 0
    if shape == "stripes":
        return y % (2 + int(a * 3)) == 0
    if shape == "vee":
        return abs(abs(x - cx) - y * (0.5 + a)) < 1 + b * 2
    if shape == "frame":
        return x < 2 or x >= width - 2 or y < 1 or y >= height - 1 or (abs(x - cx) < 2 and abs(y - cy) < 2)
    return kind[3].random() < 0.3 + a * 0.4


SHAPES = ["diamond", "rings", "checker", "stripes", "vee", "frame", "scatter"]


def fill_band(layout, rng, top, rows, shape_index, value_base, hard):
    kind = (SHAPES[shape_index % len(SHAPES)], rng.random(), rng.random(), random.Random(rng.random()))
    half = COLUMNS // 2
    for y in range(rows):
        row = top + y
        for x in range(half // 2):
            # Slots are two columns wide; the right half mirrors the left.
            if not mask(kind, rng, x, y, half // 2 * 2, rows) and not mask(kind, rng, half // 2 * 2 - 1 - x, y, half // 2 * 2, rows):
                continue
            column = x * 2
            roll = rng.random()
            value = 1 + (value_base + y) % 5
            # Indestructible bricks stand above 5000: the 3D display draws a brick of value v up
            # to 5000 as v stacked boxes.
            if hard and roll < 0.04:
                layout.place_mirrored(row, column, 4, 6000)
            elif hard and roll < 0.05:
                layout.place_mirrored(row, column, 1, 20000)
            elif roll < 0.15:
                layout.place_mirrored(row, column, 5, value)
            elif roll < 0.22:
                layout.place_mirrored(row, column, 6, value)
            elif roll < 0.27:
                layout.place_mirrored(row, column, 2, value)
            elif roll < 0.32:
                layout.place_mirrored(row, column, 8, value)
            elif roll < 0.37:
                layout.place_mirrored(row, column, 3, value)
            elif roll < 0.42:
                layout.place_mirrored(row, column, 0, value)
                layout.place_mirrored(row, column + 1, 7, value)
            elif roll < 0.52:
                layout.place_mirrored(row, column, 4, value)
            else:
                layout.place_mirrored(row, column, 1, value)
    # A long brick or two across the middle.
    if rng.random() < 0.5:
        layout.place_mirrored(top + rows, 14, 9 if rng.random() < 0.5 else 10, 1 + value_base % 5)
    if rng.random() < 0.5:
        layout.place_mirrored(top + rows + 2, 2, 11, 2)


def guardian_level(number, boss):
    """The guardian's arena is the top screen, under a band of bricks. The three screens below
    are open: the paddle climbs to the guardian at once, as the paddle advances over cleared
    rows, and the stage ends when the guardian and the band are gone."""
    rng = random.Random("niveau%d" % number)
    layout = Layout()
    fill_band(layout, rng, 1, 3, rng.randrange(len(SHAPES)), 0, False)
    for i in range(2):
        layout.generators.append((round(0.15 + 0.7 * i, 3), 0.3, 0, 1, (i + number) % 4))
    layout.boss = boss
    return layout


def normal_level(number):
    if number in (3, 12, 21):
        return guardian_level(number, 1)
    if number in (6, 18, 27):
        return guardian_level(number, 2)
    rng = random.Random("niveau%d" % number)
    layout = Layout()
    for band in range(4):
        top = band * 30 + 2 + rng.randrange(4)
        rows = 6 + rng.randrange(8) if band < 3 else 5 + rng.randrange(4)
        fill_band(layout, rng, top, rows, rng.randrange(len(SHAPES)), number + band, number >= 3)
    generators = 32 if number == 10 else min(2 + number // 4, 8)
    for i in range(generators):
        x = round(0.05 + 0.9 * ((i * 7 + number) % 32) / 31, 3)
        y = round(0.2 + (i % 4) + 0.5 * rng.random(), 3)
        layout.generators.append((x, y, 0, 1, (i + number) % 4))
    return layout


def first_level():
    layout = Layout()
    for band in range(3):
        for column in range(4, 36, 4):
            layout.place(band * 30 + 10, column, 1, 1 + band)
    for column in range(4, 36, 6):
        layout.place(96, column, 3, 1)
    # The full-width row just above the paddle: the first ball scores at once.
    for column in range(0, COLUMNS, 2):
        layout.place(108, column, 1, 1)
    return layout


def bonus_level(index):
    rng = random.Random("bonus%d" % index)
    layout = Layout()
    for band in range(4):
        fill_band(layout, rng, band * 30 + 4, 10, index * 2 + band, 0, False)
    return layout


def ray_level(index):
    """Single-cell bricks, one of which at a time fires rays. The stage has no ball: the laser
    and the missiles sent back by the magnet clear it, so its bands are short and their bricks
    take at most three hits."""
    rng = random.Random("raylevel%d" % index)
    layout = Layout()
    for band in range(4):
        top = band * 30 + 3
        for y in range(5):
            for x in range(COLUMNS // 2):
                if rng.random() < 0.25:
                    layout.place_mirrored(top + y, x, 0 if (x + y) % 2 else 7, 1 + (x + y) % 3)
    return layout


def turret_level():
    rng = random.Random("tourelles")
    layout = Layout()
    for band in range(4):
        fill_band(layout, rng, band * 30 + 5, 8, band + 3, band, True)
    return layout


def write(name, layout, comment):
    with open(name + ".txt", "w") as f:
        f.write(layout.text(comment))


write("niveau1", first_level(), "Stage 1: a few bricks on each screen and a full row just above the paddle.")
for n in range(2, 31):
    write("niveau%d" % n, normal_level(n), "Normal level %d." % n)
for i in range(3):
    write("bonus%d" % i, bonus_level(i), "Bonus level %d." % i)
for i in (1, 3):
    write("raylevel%d" % i, ray_level(i), "Ray level %d: single-cell bricks." % i)
write("tourelles", turret_level(), "Turret level.")
