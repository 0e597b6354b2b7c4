#!/usr/bin/env python3
"""Writes a small TrueType icon font for the tests, whose Wine prefix has no Windows icon font:
every private-use code point U+E700..U+EDFF gets a glyph (a ring; U+E711 close is a cross), so
pictures show glyphs where Windows shows its icons, never "?".   make_icon_font.py OUT.ttf"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UPM = 1000


def ring():
    pen = TTGlyphPen(None)
    for r, clockwise in ((380, False), (280, True)):
        pts = [(500 + r, 350), (500, 350 + r), (500 - r, 350), (500, 350 - r)]
        if clockwise:
            pts.reverse()
        pen.moveTo(pts[0])
        for i in range(1, 5):
            p, q = pts[i - 1], pts[i % 4]
            # A quadratic curve through the square's corner approximates a quarter circle.
            ctrl = (p[0] + q[0] - 500, p[1] + q[1] - 350)
            pen.qCurveTo(ctrl, q)
        pen.closePath()
    return pen.glyph()


def cross():
    pen = TTGlyphPen(None)
    w = 70
    for (x0, y0, x1, y1) in ((150, 0, 850, 700), (150, 700, 850, 0)):
        dx, dy = x1 - x0, y1 - y0
        n = (dx * dx + dy * dy) ** 0.5
        ox, oy = -dy / n * w, dx / n * w
        pen.moveTo((x0 + ox, y0 + oy))
        pen.lineTo((x1 + ox, y1 + oy))
        pen.lineTo((x1 - ox, y1 - oy))
        pen.lineTo((x0 - ox, y0 - oy))
        pen.closePath()
    return pen.glyph()


def main():
    codes = list(range(0xE700, 0xEE00))
    names = [".notdef", "ring", "cross"]
    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder(names)
    cmap = {c: "ring" for c in codes}
    cmap[0xE711] = "cross"
    fb.setupCharacterMap(cmap)
    empty = TTGlyphPen(None).glyph()
    fb.setupGlyf({".notdef": empty, "ring": ring(), "cross": cross()})
    fb.setupHorizontalMetrics({n: (UPM, 0) for n in names})
    fb.setupHorizontalHeader(ascent=850, descent=-150)
    fb.setupNameTable({"familyName": "Tavrin Test Icons", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=850, sTypoDescender=-150, usWinAscent=850, usWinDescent=150)
    fb.setupPost()
    fb.save(sys.argv[1])


main()
