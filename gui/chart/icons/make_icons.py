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
"""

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


def main():
    chevrons(True).save(os.path.join(HERE, "right_shift.png"))
    chevrons(False).save(os.path.join(HERE, "left_shift.png"))
    for name, draw in (("single_marker", single_marker), ("band_marker", band_marker), ("harm_marker", harm_marker)):
        draw().save(os.path.join(HERE, name + ".png"))


if __name__ == "__main__":
    main()
