#!/usr/bin/python3
"""Draws the chart's own icons.

Run from anywhere: ./make_icons.py writes the PNG files next to itself.
Each icon is drawn at eight times its size and scaled down, which gives
smooth edges without an anti-aliasing drawing library.

right_shift, left_shift: the series-panel button at the top right corner of
the plot (checked: the panel is shown and the arrows point the way it goes
when hidden). Mid grey, so they read on the dark and on the light theme.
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


def main():
    chevrons(True).save(os.path.join(HERE, "right_shift.png"))
    chevrons(False).save(os.path.join(HERE, "left_shift.png"))


if __name__ == "__main__":
    main()
