#!/usr/bin/python3
"""Draws the icons of the dock title bar and the common widgets.

Run from anywhere: ./make_icons.py writes dock/*.png and common/*.png next
to itself. Each icon is drawn at eight times its size and scaled down, which
gives smooth edges without an anti-aliasing drawing library.
"""

import math
import os

from PIL import Image, ImageDraw

SCALE = 8
HERE = os.path.dirname(os.path.abspath(__file__))

# The dock title bar is dark grey (#606060): its glyphs are light.
LIGHT = (240, 240, 240, 255)
PIN_ON = (120, 200, 255, 255)
# Table cells and tool bars are light: their glyphs are dark.
DARK = (64, 64, 64, 255)
RED = (210, 40, 40, 255)
GREEN = (40, 160, 60, 255)
WHITE = (255, 255, 255, 255)


class canvas:
    def __init__(self, size):
        self.size = size
        self.image = Image.new("RGBA", (size * SCALE, size * SCALE), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.image)

    def p(self, x, y):
        return (x * SCALE, y * SCALE)

    def line(self, points, color, width):
        pts = [self.p(x, y) for x, y in points]
        self.draw.line(pts, fill=color, width=round(width * SCALE), joint="curve")
        r = width * SCALE / 2
        for x, y in (pts[0], pts[-1]):
            self.draw.ellipse((x - r, y - r, x + r, y + r), fill=color)

    def rect(self, x0, y0, x1, y1, color, width=None):
        box = (x0 * SCALE, y0 * SCALE, x1 * SCALE, y1 * SCALE)
        if width is None:
            self.draw.rectangle(box, fill=color)
        else:
            self.draw.rectangle(box, outline=color, width=round(width * SCALE))

    def polygon(self, points, color):
        self.draw.polygon([self.p(x, y) for x, y in points], fill=color)

    def ellipse(self, x0, y0, x1, y1, color, width):
        self.draw.ellipse((x0 * SCALE, y0 * SCALE, x1 * SCALE, y1 * SCALE), outline=color,
                          width=round(width * SCALE))

    def save(self, path):
        small = self.image.resize((self.size, self.size), Image.LANCZOS)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        small.save(path, optimize=True)


def rotated(points, cx, cy, degrees):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


def pushpin(c, color, degrees, filled):
    """A pushpin standing on its point at the bottom, turned by `degrees`."""
    size = c.size
    cx = size / 2
    u = size / 20
    head = [(cx - 4 * u, 2 * u), (cx + 4 * u, 2 * u), (cx + 4 * u, 4 * u), (cx - 4 * u, 4 * u)]
    body = [(cx - 2.5 * u, 4 * u), (cx + 2.5 * u, 4 * u), (cx + 2.5 * u, 9 * u), (cx - 2.5 * u, 9 * u)]
    collar = [(cx - 5 * u, 9 * u), (cx + 5 * u, 9 * u), (cx + 5 * u, 11 * u), (cx - 5 * u, 11 * u)]
    needle = [(cx, 11 * u), (cx, 18 * u)]
    centre = size / 2
    for part in (head, collar):
        c.polygon(rotated(part, centre, centre, degrees), color)
    if filled:
        c.polygon(rotated(body, centre, centre, degrees), color)
    else:
        outline = rotated(body + body[:1], centre, centre, degrees)
        c.line(outline, color, 1.2 * u)
    c.line(rotated(needle, centre, centre, degrees), color, 1.4 * u)


def cross(c, color, margin, width):
    s = c.size
    c.line([(margin, margin), (s - margin, s - margin)], color, width)
    c.line([(s - margin, margin), (margin, s - margin)], color, width)


def arrow(c, color, start, end, width, head):
    c.line([start, end], color, width)
    dx, dy = end[0] - start[0], end[1] - start[1]
    n = math.hypot(dx, dy)
    ux, uy = dx / n, dy / n
    left = (end[0] - head * (ux + uy * 0.8), end[1] - head * (uy - ux * 0.8))
    right = (end[0] - head * (ux - uy * 0.8), end[1] - head * (uy + ux * 0.8))
    c.polygon([(end[0] + ux * width * 0.6, end[1] + uy * width * 0.6), left, right], color)


def restore(c):
    """Two overlapping windows, the front one hiding the back one."""
    c.rect(7, 3, 17, 13, LIGHT, width=1.5)
    c.rect(7, 3, 17, 5.5, LIGHT)
    c.rect(3, 7, 13, 17, (0, 0, 0, 0))
    c.rect(3, 7, 13, 17, LIGHT, width=1.5)
    c.rect(3, 7, 13, 9.5, LIGHT)


def maximize(c):
    c.rect(4, 4, 16, 16, LIGHT, width=1.5)
    c.rect(4, 4, 16, 7, LIGHT)


def window_with_arrow(start, end):
    """A window with an arrow into it (attach) or out of it (detach)."""
    def draw(c):
        c.rect(1.5, 5.5, 10.5, 14.5, DARK, width=1.2)
        arrow(c, DARK, start, end, 1.4, 4.5)
    return draw


def arrow_into_zero(c):
    arrow(c, DARK, (1, 8), (7, 8), 1.4, 2.8)
    c.ellipse(9, 2.5, 15, 13.5, DARK, 1.5)


def plus(c):
    c.line([(3, 8), (13, 8)], GREEN, 2.2)
    c.line([(8, 3), (8, 13)], GREEN, 2.2)


def minus(c):
    c.line([(3, 8), (13, 8)], RED, 2.2)


def page(c):
    c.polygon([(3, 1.5), (10, 1.5), (13, 4.5), (13, 14.5), (3, 14.5)], DARK)
    c.polygon([(4.2, 2.7), (9.5, 2.7), (11.8, 5), (11.8, 13.3), (4.2, 13.3)], WHITE)


def folder(c):
    c.polygon([(1.5, 3), (6, 3), (7.5, 4.5), (14.5, 4.5), (14.5, 13.5), (1.5, 13.5)], DARK)
    c.rect(2.7, 6, 13.3, 12.3, WHITE)


def disk(c):
    c.polygon([(2, 2), (12, 2), (14, 4), (14, 14), (2, 14)], DARK)
    c.rect(4.5, 2.8, 11.5, 6.5, WHITE)
    c.rect(4, 9, 12, 13, WHITE)


def circling_arrows(c, color):
    """Two arcs chasing each other round: a sweep that starts over."""
    box = (3 * SCALE, 3 * SCALE, 13 * SCALE, 13 * SCALE)
    for start in (200, 20):
        c.draw.arc(box, start, start + 140, fill=color, width=round(1.6 * SCALE))
    c.polygon([(12.5, 2.5), (14.5, 7), (10, 6.5)], color)
    c.polygon([(3.5, 13.5), (1.5, 9), (6, 9.5)], color)


def pause_bars(c, color):
    c.rect(4, 3, 6.5, 13, color)
    c.rect(9.5, 3, 12, 13, color)


def cycling_pause(c):
    circling_arrows(c, DARK)
    c.rect(6.2, 6, 7.4, 10, RED)
    c.rect(8.6, 6, 9.8, 10, RED)


def edge(rising):
    """A step of the signal with a red arrowhead on it: the trigger's edge."""
    def draw(c):
        low, high = (13, 3) if rising else (3, 13)
        c.line([(1.5, low), (8, low), (8, high), (14.5, high)], DARK, 1.4)
        head = [(5.5, 9.5), (10.5, 9.5), (8, 5.5)] if rising else [(5.5, 6.5), (10.5, 6.5), (8, 10.5)]
        c.polygon(head, RED)
    return draw


def play(c):
    c.polygon([(4, 2.5), (13.5, 8), (4, 13.5)], GREEN)


def side_panel(arrow_left):
    """A window with its right-hand panel, and an arrow to show or hide it."""
    def draw(c):
        c.rect(1.5, 2.5, 14.5, 13.5, DARK, 1.2)
        c.rect(10, 2.5, 14.5, 13.5, DARK)
        start, end = ((8.5, 8), (3.5, 8)) if arrow_left else ((3.5, 8), (8.5, 8))
        arrow(c, DARK, start, end, 1.3, 2.6)
    return draw


# Path below this folder, size in pixels, drawing.
ICONS = [
    ("dock/pin.png", 20, lambda c: pushpin(c, LIGHT, 45, filled=False)),
    ("dock/pin_on.png", 20, lambda c: pushpin(c, PIN_ON, 0, filled=True)),
    ("dock/maximize.png", 20, maximize),
    ("dock/restore.png", 20, restore),
    ("dock/close.png", 20, lambda c: cross(c, LIGHT, 5, 2)),
    ("common/close.png", 12, lambda c: cross(c, DARK, 2.5, 1.6)),
    ("common/close_white.png", 12, lambda c: cross(c, WHITE, 2.5, 1.6)),
    ("common/close_red.png", 12, lambda c: cross(c, RED, 2.5, 1.6)),
    ("common/attach.png", 16, window_with_arrow((15, 1), (6.5, 9.5))),
    ("common/detach.png", 16, window_with_arrow((6, 10), (14, 2))),
    ("common/fix_on.png", 16, lambda c: pushpin(c, DARK, 0, filled=True)),
    ("common/fix_off.png", 16, lambda c: pushpin(c, DARK, 45, filled=False)),
    ("common/down-arrow.png", 16, lambda c: c.polygon([(3, 5.5), (13, 5.5), (8, 11)], DARK)),
    ("common/right-arrow.png", 16, lambda c: c.polygon([(5.5, 3), (11, 8), (5.5, 13)], DARK)),
    ("common/btn_checked.png", 16, lambda c: c.line([(2.5, 8.5), (6.5, 12.5), (13.5, 3.5)], GREEN, 2.2)),
    ("common/set_to_zero.png", 16, arrow_into_zero),
    ("options/add.png", 16, plus),
    ("options/remove.png", 16, minus),
    ("options/add_dack.png", 16, plus),
    ("options/remove_dack.png", 16, minus),
    ("options/new.png", 16, page),
    ("options/open.png", 16, folder),
    ("options/save.png", 16, disk),
    ("options/settings_show.png", 16, side_panel(True)),
    ("options/settings_hide.png", 16, side_panel(False)),
    ("osc/cycling.png", 16, lambda c: circling_arrows(c, DARK)),
    ("osc/cycling_pause.png", 16, cycling_pause),
    ("osc/front.png", 16, edge(True)),
    ("osc/decline.png", 16, edge(False)),
    ("osc/pause.png", 16, lambda c: pause_bars(c, DARK)),
    ("osc/updating.png", 16, play),
]


if __name__ == "__main__":
    for path, size, draw in ICONS:
        c = canvas(size)
        draw(c)
        c.save(os.path.join(HERE, path))
