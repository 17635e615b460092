#!/usr/bin/python3
"""Draws the chart's own icons.

Run from anywhere: ./make_icons.py writes the PNG files next to itself.
Each icon is drawn at eight times its size and scaled down, which gives
smooth edges without an anti-aliasing drawing library.

right_shift, left_shift: the series-panel button at the top right corner of
the plot (checked: the panel is shown and the arrows point the way it goes
when hidden). Mid grey, so they read on the dark and on the light theme.

single_marker, band_marker, harm_marker: the kinds of marker (a line with a
cross, two lines with a tinted band between them, a line with its
harmonics), for tables and menus that show which kind a marker is.

up_shift, down_shift: the marker values table's Minimize action (unchecked:
the table may shrink to its header, upward; checked: it may grow again).

light_theme, dark_theme: the chart menu's theme entry (a sun offered in the
dark theme, a moon in the light one).
"""

import math
import os

from PIL import Image, ImageDraw

SCALE = 8
SIZE = 16
HERE = os.path.dirname(os.path.abspath(__file__))
GREY = (150, 150, 150, 255)


def chevrons(pointing_right):
    image = Image.new("RGBA", (SIZE * SCALE, SIZE * SCALE), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    width = round(1.8 * SCALE)
    for x0 in (3.5, 8.5):
        tip, back = (x0 + 4, x0) if pointing_right else (x0, x0 + 4)
        points = [(back * SCALE, 3.5 * SCALE), (tip * SCALE, 8 * SCALE), (back * SCALE, 12.5 * SCALE)]
        draw.line(points, fill=GREY, width=width, joint="curve")
        r = width / 2
        for x, y in (points[0], points[-1]):
            draw.ellipse((x - r, y - r, x + r, y + r), fill=GREY)
    return image.resize((SIZE, SIZE), Image.LANCZOS)


MARK = (220, 60, 60, 255)


def canvas():
    image = Image.new("RGBA", (SIZE * SCALE, SIZE * SCALE), (0, 0, 0, 0))
    return image, ImageDraw.Draw(image)


def vertical(draw, x, width=1.4, fill=GREY):
    draw.rectangle(((x - width / 2) * SCALE, 1 * SCALE, (x + width / 2) * SCALE, 15 * SCALE), fill=fill)


def cross(draw, x, y, r=2.5):
    width = round(1.3 * SCALE)
    draw.line([((x - r) * SCALE, (y - r) * SCALE), ((x + r) * SCALE, (y + r) * SCALE)], fill=MARK, width=width)
    draw.line([((x - r) * SCALE, (y + r) * SCALE), ((x + r) * SCALE, (y - r) * SCALE)], fill=MARK, width=width)


def single_marker():
    image, draw = canvas()
    vertical(draw, 8)
    cross(draw, 8, 8)
    return image.resize((SIZE, SIZE), Image.LANCZOS)


def band_marker():
    image, draw = canvas()
    draw.rectangle((4 * SCALE, 1 * SCALE, 12 * SCALE, 15 * SCALE), fill=(150, 150, 150, 110))
    vertical(draw, 4)
    vertical(draw, 12)
    return image.resize((SIZE, SIZE), Image.LANCZOS)


def harm_marker():
    image, draw = canvas()
    vertical(draw, 3, 1.8, MARK)
    for x in (7, 11, 15):
        vertical(draw, x, 1.0)
    return image.resize((SIZE, SIZE), Image.LANCZOS)


def chevron_vertical(pointing_down):
    image, draw = canvas()
    width = round(2.2 * SCALE)
    tip, back = (11.5, 5.5) if pointing_down else (4.5, 10.5)
    points = [(3 * SCALE, back * SCALE), (8 * SCALE, tip * SCALE), (13 * SCALE, back * SCALE)]
    draw.line(points, fill=GREY, width=width, joint="curve")
    r = width / 2
    for x, y in (points[0], points[-1]):
        draw.ellipse((x - r, y - r, x + r, y + r), fill=GREY)
    return image.resize((SIZE, SIZE), Image.LANCZOS)


SUN = (240, 190, 40, 255)
MOON = (90, 110, 170, 255)


def light_theme():
    image, draw = canvas()
    draw.ellipse((5 * SCALE, 5 * SCALE, 11 * SCALE, 11 * SCALE), fill=SUN)
    width = round(1.3 * SCALE)
    for k in range(8):
        a = math.pi * k / 4
        c, s = math.cos(a), math.sin(a)
        draw.line([((8 + 4.6 * c) * SCALE, (8 + 4.6 * s) * SCALE), ((8 + 7 * c) * SCALE, (8 + 7 * s) * SCALE)],
                  fill=SUN, width=width)
    return image.resize((SIZE, SIZE), Image.LANCZOS)


def dark_theme():
    image, draw = canvas()
    draw.ellipse((2 * SCALE, 2 * SCALE, 14 * SCALE, 14 * SCALE), fill=MOON)
    draw.ellipse((6 * SCALE, 0 * SCALE, 17 * SCALE, 11 * SCALE), fill=(0, 0, 0, 0))
    return image.resize((SIZE, SIZE), Image.LANCZOS)


def main():
    chevrons(True).save(os.path.join(HERE, "right_shift.png"))
    chevrons(False).save(os.path.join(HERE, "left_shift.png"))
    for name, draw in (("single_marker", single_marker), ("band_marker", band_marker), ("harm_marker", harm_marker)):
        draw().save(os.path.join(HERE, name + ".png"))
    chevron_vertical(True).save(os.path.join(HERE, "down_shift.png"))
    chevron_vertical(False).save(os.path.join(HERE, "up_shift.png"))
    light_theme().save(os.path.join(HERE, "light_theme.png"))
    dark_theme().save(os.path.join(HERE, "dark_theme.png"))


if __name__ == "__main__":
    main()
