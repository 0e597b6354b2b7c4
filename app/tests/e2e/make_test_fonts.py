#!/usr/bin/env python3
"""Writes the fonts the font tests put in a fonts folder:   make_test_fonts.py OUT_DIR

crafted/  damaged fonts any program of the user could put in the user's fonts folder. Each is a
          small TrueType (or OpenType) font whose character map claims the icons' private-use
          characters U+E700..U+EDFF, so that the search for a missing icon reaches it, with one fault:
  hhea-at-zero.ttf     the hhea table's record points at the start of the file
  ttc-version-1-1.ttc  a collection of version 1.1, which no reader knows
  loca-1gib.ttf        glyph 1's outline is said to start 1 GiB into the glyf table
  cmap4-huge.ttf       some 390 KB of format-4 segments, each mapping U+0000..U+FFFE (2^31 mappings)
  cff-zeroes.otf       16 zero bytes of CFF outlines
costly/   valid fonts, whole and unharmed, that cost FreeType minutes to open or to draw. Each claims
          the icons' characters, and U+1F389 (an emoji) too:
  colr-layers.ttf      every character is 20 colour layers of a glyph 32 times the font's height
  cmap-records.ttf     65,535 character-map records, each pointing at one map of 200,000 groups
                       (2.9 MB), which FreeType checks once a record when it opens the face
  cmap-records-60k.ttf the same in 60 KB, for the fuzzer's seeds: 4,000 records, 2,300 groups
  cff-subrs.otf        CFF outlines: the one glyph declares 96 stems and calls a tree of subroutines
                       five levels deep, each calling the next twelve times, each call at the bottom
                       rebuilding FreeType's map of the hints: about a second a load, within its limits
  colr-cff-layers.otf  U+1F389 (only) as 48 colour layers of such a glyph a tenth as costly
  cff-subrs-seed.otf   the shape of cff-subrs.otf, cheap, for the fuzzer's seeds: four calls, three deep,
                       for U+E711 and U+1F389
emoji/    seguiemj.ttf, a colour (COLR/CPAL) emoji font under the name Windows gives its own: a
          yellow cone with a red and a blue confetto for U+1F389 (which DejaVu Sans lacks), a yellow
          face with dark eyes for U+1F600 and a red heart for U+2764."""
import os
import struct
import sys

ICONS = (0xE700, 0xEDFF)


def table_directory(tables, version=0x00010000, base=0):
    """The font file: the directory, then the tables, each padded to 4 bytes. `tables` is a list of
    (tag, bytes, offset override or None)."""
    head = struct.pack(">IHHHH", version, len(tables), 0, 0, 0)
    at = base + 12 + 16 * len(tables)
    records, bodies = b"", b""
    for tag, body, override in tables:
        records += tag.encode("ascii") + struct.pack(">III", 0, at if override is None else override, len(body))
        padded = body + b"\0" * (-len(body) % 4)
        bodies += padded
        at += len(padded)
    return head + records + bodies


def cmap4(first, last):
    """One segment first..last through a glyph id array of 1s, and the end marker."""
    n = 2
    ends = struct.pack(">HH", last, 0xFFFF)
    starts = struct.pack(">HH", first, 0xFFFF)
    deltas = struct.pack(">hh", 0, 1)
    offsets = struct.pack(">HH", 2 * n, 0)  # from its own place to the array after the last offset
    glyphs = struct.pack(">H", 1) * (last - first + 1)
    body = ends + b"\0\0" + starts + deltas + offsets + glyphs
    sub = struct.pack(">HHHHHHH", 4, 14 + len(body), 0, 2 * n, 2, 0, 0) + body
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def cmap4_huge(segments):
    """`segments` segments, each U+0000..U+FFFE through one shared glyph id array of 1s."""
    n = segments + 1
    ends = struct.pack(">H", 0xFFFE) * segments + struct.pack(">H", 0xFFFF)
    starts = struct.pack(">H", 0) * segments + struct.pack(">H", 0xFFFF)
    deltas = struct.pack(">h", 0) * segments + struct.pack(">h", 1)
    # Each offset counts from its own place to the array after the last offset.
    offsets = b"".join(struct.pack(">H", 2 * (n - i)) for i in range(segments)) + struct.pack(">H", 0)
    glyphs = struct.pack(">H", 1) * 0xFFFF
    sub = struct.pack(">HHHHHHH", 4, 0, 0, 2 * n, 0, 0, 0) + ends + b"\0\0" + starts + deltas + offsets + glyphs
    sub = sub[:2] + struct.pack(">H", 0xFFFF) + sub[4:]
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def head(long_loca=False):
    return struct.pack(">IIIIHHQQhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, 1000, 0, 0,
                       50, 0, 550, 700, 0, 8, 2, 1 if long_loca else 0, 0)


def hhea(glyphs=2):
    return struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 600, 0, 0, 550, 1, 0, 0, 0, 0, 0, 0, 0,
                       glyphs)


def maxp(truetype=True, glyphs=2):
    if not truetype:
        return struct.pack(">IH", 0x00005000, glyphs)
    return struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, glyphs, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)


def hmtx(glyphs=2):
    return struct.pack(">Hh", 600, 0) + struct.pack(">Hh", 600, 50) * (glyphs - 1)


def box_glyph():
    g = struct.pack(">hhhhh", 1, 50, 0, 550, 700) + struct.pack(">HH", 3, 0) + b"\x01" * 4
    g += struct.pack(">hhhh", 50, 500, 0, -500) + struct.pack(">hhhh", 0, 0, 700, 0)
    return g + b"\0" * (-len(g) % 4)


def truetype_tables(cmap, long_loca=False, loca=None):
    glyf = box_glyph()
    if loca is None:
        loca = struct.pack(">III", 0, 0, len(glyf)) if long_loca else struct.pack(">HHH", 0, 0, len(glyf) // 2)
    return [("cmap", cmap, None), ("glyf", glyf, None), ("head", head(long_loca), None), ("hhea", hhea(), None),
            ("hmtx", hmtx(), None), ("loca", loca, None), ("maxp", maxp(), None)]


def crafted():
    fonts = {}
    icons = cmap4(*ICONS)
    fonts["hhea-at-zero.ttf"] = table_directory(
        [(tag, body, 0 if tag == "hhea" else None) for tag, body, _ in truetype_tables(icons)])
    face = table_directory(truetype_tables(icons), base=16)
    fonts["ttc-version-1-1.ttc"] = b"ttcf" + struct.pack(">III", 0x00010001, 1, 16) + face
    fonts["loca-1gib.ttf"] = table_directory(
        truetype_tables(icons, long_loca=True, loca=struct.pack(">III", 0, 0x40000000, 0x40000024)))
    fonts["cmap4-huge.ttf"] = table_directory(truetype_tables(cmap4_huge(32000)))
    fonts["cff-zeroes.otf"] = table_directory(
        [("CFF ", b"\0" * 16, None), ("cmap", icons, None), ("head", head(), None), ("hhea", hhea(), None),
         ("hmtx", hmtx(), None), ("maxp", maxp(truetype=False), None)], version=0x4F54544F)
    return fonts


def cmap_groups(groups, records=1):
    """A format-13 map of `groups` groups, each to glyph 1, behind `records` records that all point at it."""
    sub = struct.pack(">HHIII", 13, 0, 16 + 12 * len(groups), 0, len(groups))
    sub += b"".join(struct.pack(">III", first, last, 1) for first, last in groups)
    at = 4 + 8 * records
    return struct.pack(">HH", 0, records) + struct.pack(">HHI", 3, 10, at) * records + sub


def costly():
    fonts = {}
    claimed = [ICONS, (0x1F389, 0x1F389)]
    # Glyph 1 (the characters') is a small box whose colour layers are 20 copies of glyph 2, a box of
    # 32,000 units where the font is 1,000 high (its ascent and descent): 896 pixels at 28.
    small = box_glyph()
    x0, y0, x1, y1 = -16000, -16000, 16000, 16000
    huge = struct.pack(">hhhhh", 1, x0, y0, x1, y1) + struct.pack(">HH", 3, 0) + b"\x01" * 4
    huge += struct.pack(">hhhh", x0, x1 - x0, 0, x0 - x1) + struct.pack(">hhhh", y0, 0, y1 - y0, 0)
    glyf = small + huge
    loca = struct.pack(">HHHH", 0, 0, len(small) // 2, len(glyf) // 2)
    layers = 20
    colr = struct.pack(">HHIIH", 0, 1, 14, 20, layers) + struct.pack(">HHH", 1, 0, layers)
    colr += b"".join(struct.pack(">HH", 2, i % 4) for i in range(layers))
    cpal = struct.pack(">HHHHIH", 0, 4, 1, 4, 14, 0) + bytes.fromhex("0000ffff00ff00ffff0000ff00ffffff")
    fonts["colr-layers.ttf"] = table_directory(
        [("COLR", colr, None), ("CPAL", cpal, None), ("cmap", cmap_groups(claimed), None), ("glyf", glyf, None),
         ("head", head(), None), ("hhea", hhea(3), None), ("hmtx", hmtx(3), None), ("loca", loca, None),
         ("maxp", maxp(glyphs=3), None)])
    # Every other character from U+0000 on, the icons' and U+1F389 among them.
    for name, groups, records in (("cmap-records.ttf", 200000, 65535), ("cmap-records-60k.ttf", 2300, 4000)):
        every_other = [(2 * i, 2 * i) for i in range(groups) if not ICONS[0] <= 2 * i <= ICONS[1]]
        every_other = sorted(every_other + [ICONS, (0x1F389, 0x1F389)])
        fonts[name] = table_directory(truetype_tables(cmap_groups(every_other, records=records)))
    fonts["cff-subrs.otf"] = cff_subroutines(12, 5)
    fonts["colr-cff-layers.otf"] = cff_subroutines(12, 4, layers=48)
    fonts["cff-subrs-seed.otf"] = cff_subroutines(4, 3, claimed=[0xE711, 0x1F389])
    return fonts


def cff_subroutines(fan_out, depth, layers=0, claimed=None):
    """CFF outlines whose box first calls a tree of global subroutines (see costly/ above), for the
    icons' characters and U+1F389 or the `claimed` ones; with `layers`, U+1F389 alone, drawn as that
    many colour layers of the box."""
    from io import BytesIO

    from fontTools.fontBuilder import FontBuilder
    from fontTools.misc.psCharStrings import T2CharString

    bias, stems = 107, 96
    subrs = [[level + 1 - bias, "callgsubr"] * fan_out + ["return"] for level in range(depth)]
    subrs.append(["cntrmask", b"\xff" * (stems // 8), "return"])
    program = []
    for _ in range(stems // 24):
        program += [5, 20] + [10, 20] * 23 + ["hstem"]
    program += [0 - bias, "callgsubr", 50, 0, "rmoveto", 500, 0, "rlineto", 0, 700, "rlineto", -500, 0, "rlineto",
                "endchar"]
    fb = FontBuilder(1000, isTTF=False)
    order = [".notdef", "box", "party"] if layers else [".notdef", "box"]
    fb.setupGlyphOrder(order)
    if claimed is None:
        claimed = [0x1F389] if layers else list(range(ICONS[0], ICONS[1] + 1)) + [0x1F389]
    fb.setupCharacterMap({c: "party" if layers else "box" for c in claimed})
    charstrings = {name: T2CharString(program=program if name == "box" else ["endchar"]) for name in order}
    if layers:
        charstrings["party"] = T2CharString(program=[50, 0, "rmoveto", 500, 0, "rlineto", 0, 700, "rlineto",
                                                     "endchar"])
    fb.setupCFF("Costly", {"FullName": "Costly"}, charstrings, {})
    global_subrs = fb.font["CFF "].cff.GlobalSubrs
    for body in subrs:
        global_subrs.append(T2CharString(program=body))
    fb.setupHorizontalMetrics({name: (600, 50) for name in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Costly", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    if layers:
        fb.setupCPAL([[(1.0, 0.8, 0.0, 1.0), (0.9, 0.1, 0.15, 1.0)]])
        fb.setupCOLR({"party": [("box", i % 2) for i in range(layers)]})
    out = BytesIO()
    fb.save(out)
    return out.getvalue()


def colour_emoji():
    from io import BytesIO

    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen

    def circle(pen, cx, cy, r):
        k = 0.5523 * r
        pen.moveTo((cx + r, cy))
        pen.curveTo((cx + r, cy + k), (cx + k, cy + r), (cx, cy + r))
        pen.curveTo((cx - k, cy + r), (cx - r, cy + k), (cx - r, cy))
        pen.curveTo((cx - r, cy - k), (cx - k, cy - r), (cx, cy - r))
        pen.curveTo((cx + k, cy - r), (cx + r, cy - k), (cx + r, cy))
        pen.closePath()

    def glyph(draw):
        from fontTools.pens.cu2quPen import Cu2QuPen
        pen = TTGlyphPen(None)
        draw(Cu2QuPen(pen, 1.0))
        return pen.glyph()

    def heart(pen):
        pen.moveTo((500, 60))
        pen.curveTo((300, 220), (80, 380), (80, 560))
        pen.curveTo((80, 700), (180, 780), (290, 780))
        pen.curveTo((390, 780), (460, 720), (500, 640))
        pen.curveTo((540, 720), (610, 780), (710, 780))
        pen.curveTo((820, 780), (920, 700), (920, 560))
        pen.curveTo((920, 380), (700, 220), (500, 60))
        pen.closePath()

    def eyes(pen):
        circle(pen, 360, 480, 70)
        circle(pen, 640, 480, 70)

    def cone(pen):
        pen.moveTo((60, 0))
        pen.lineTo((300, 640))
        pen.lineTo((700, 240))
        pen.closePath()

    def mouth(pen):
        pen.moveTo((300, 300))
        pen.lineTo((700, 300))
        pen.lineTo((600, 200))
        pen.lineTo((400, 200))
        pen.closePath()

    glyphs = {
        ".notdef": glyph(lambda p: None),
        "face": glyph(lambda p: circle(p, 500, 400, 420)),
        "eyes": glyph(eyes),
        "mouth": glyph(mouth),
        "heart": glyph(heart),
        "cone": glyph(cone),
        # Large confetti: a test looks for their colours in a picture of text at 14 pixels.
        "red-dots": glyph(lambda p: circle(p, 560, 740, 170)),
        "blue-dots": glyph(lambda p: circle(p, 820, 460, 170)),
    }
    order = list(glyphs)
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x1F389: "cone", 0x1F600: "face", 0x2764: "heart"})
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (1000, 0) for name in order})
    fb.setupHorizontalHeader(ascent=900, descent=-100)
    fb.setupNameTable({"familyName": "Test Emoji", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=900, sTypoDescender=-100, usWinAscent=900, usWinDescent=100)
    fb.setupPost()
    # Palette colours as (red, green, blue, alpha) from 0 to 1.
    fb.setupCPAL([[(1.0, 0.8, 0.0, 1.0), (0.25, 0.15, 0.05, 1.0), (0.9, 0.1, 0.15, 1.0), (0.1, 0.4, 0.95, 1.0)]])
    fb.setupCOLR({"face": [("face", 0), ("eyes", 1), ("mouth", 1)], "heart": [("heart", 2)],
                  "cone": [("cone", 0), ("red-dots", 2), ("blue-dots", 3)]})
    out = BytesIO()
    fb.save(out)
    return out.getvalue()


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "crafted"), exist_ok=True)
    os.makedirs(os.path.join(out, "emoji"), exist_ok=True)
    os.makedirs(os.path.join(out, "costly"), exist_ok=True)
    for folder, fonts in (("crafted", crafted()), ("costly", costly())):
        for name, data in fonts.items():
            with open(os.path.join(out, folder, name), "wb") as f:
                f.write(data)
    with open(os.path.join(out, "emoji", "seguiemj.ttf"), "wb") as f:
        f.write(colour_emoji())


if __name__ == "__main__":
    main()
