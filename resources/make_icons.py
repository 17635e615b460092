#!/usr/bin/python3
"""Draws the program's tool-bar icons and its logo.

Run from anywhere: ./make_icons.py writes icons/*.png next to itself. Each
picture is drawn at eight times its size and scaled down, which gives smooth
edges without an anti-aliasing drawing library.
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The drawing canvas of the common widgets' icons.
sys.path.insert(0, os.path.join(HERE, "..", "gui", "icons"))
from make_icons import SCALE, canvas  # noqa: E402

# The tool bar is grey (#606060): light glyphs with blue accents.
LIGHT = (235, 235, 235, 255)
BLUE = (6, 127, 255, 255)
DARK = (50, 50, 50, 255)
AMBER = (255, 190, 40, 255)


def disc(c, x0, y0, x1, y1, color):
    c.draw.ellipse((x0 * SCALE, y0 * SCALE, x1 * SCALE, y1 * SCALE), fill=color)


def write_icon(c, name):
    c.save(os.path.join(HERE, "icons", name + ".png"))


def new():
    c = canvas(24)
    c.polygon([(5, 2), (14, 2), (19, 7), (19, 22), (5, 22)], LIGHT)
    c.polygon([(14, 2), (14, 7), (19, 7)], BLUE)
    write_icon(c, "new")


def open_():
    c = canvas(24)
    c.polygon([(2, 5), (9, 5), (11, 7), (20, 7), (20, 20), (2, 20)], LIGHT)
    c.polygon([(5, 11), (23, 11), (20, 20), (2, 20)], AMBER)
    write_icon(c, "open")


def save():
    c = canvas(24)
    c.rect(3, 3, 21, 21, LIGHT)
    c.rect(7, 3, 17, 9, BLUE)
    c.rect(6, 13, 18, 21, DARK)
    write_icon(c, "save")


def config():
    c = canvas(24)
    # A tree: a root with three branches.
    c.rect(3, 3, 9, 7, LIGHT)
    c.line([(6, 7), (6, 19)], LIGHT, 1.5)
    for y in (11, 19):
        c.line([(6, y), (12, y)], LIGHT, 1.5)
        c.rect(12, y - 2, 21, y + 2, BLUE)
    write_icon(c, "config")


def log():
    c = canvas(24)
    c.rect(4, 2, 20, 22, LIGHT)
    for y in (7, 11, 15, 19):
        c.line([(7, y), (17, y)], DARK, 1.5)
    disc(c, 15, 15, 22, 22, BLUE)
    write_icon(c, "log")


def options():
    c = canvas(24)
    for y, knob in ((6, 15), (12, 8), (18, 13)):
        c.line([(3, y), (21, y)], LIGHT, 1.5)
        disc(c, knob - 3, y - 3, knob + 3, y + 3, BLUE)
    write_icon(c, "options")


def about():
    c = canvas(24)
    disc(c, 2, 2, 22, 22, LIGHT)
    disc(c, 10.5, 5, 13.5, 8, BLUE)
    c.rect(10.5, 10, 13.5, 19, BLUE)
    write_icon(c, "about")


def plus():
    c = canvas(24)
    c.line([(12, 4), (12, 20)], LIGHT, 3)
    c.line([(4, 12), (20, 12)], LIGHT, 3)
    write_icon(c, "PLUS")


def logo():
    # A vibration trace over a rotor: the program's mark.
    c = canvas(200)
    disc(c, 10, 10, 190, 190, (50, 50, 50, 255))
    c.ellipse(10, 10, 190, 190, BLUE, 8)
    disc(c, 80, 80, 120, 120, LIGHT)
    pts = [(30 + x, 100 - 45 * math.sin(x / 140 * 6 * math.pi) * math.exp(-x / 120)) for x in range(0, 141, 2)]
    c.line(pts, AMBER, 6)
    write_icon(c, "logo")


if __name__ == "__main__":
    new()
    open_()
    save()
    config()
    log()
    options()
    about()
    plus()
    logo()
