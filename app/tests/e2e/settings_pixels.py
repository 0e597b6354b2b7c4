#!/usr/bin/env python3
"""Pixels of a binary PPM (P6) picture, standard library only:
  settings_pixels.py FILE spans Y RRGGBB [TOL]        the runs of that colour along row Y, "x0 x1" a line
  settings_pixels.py FILE column X RRGGBB [TOL]       the same down column X, "y0 y1" a line
  settings_pixels.py FILE count RRGGBB X0 Y0 X1 Y1 [TOL]  how many pixels in the box have that colour
  settings_pixels.py FILE colours X0 Y0 X1 Y1         how many different colours the box holds
A pixel has the colour when no channel differs by more than TOL (default 0)."""
import sys


def read_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit(f"{path}: only 8-bit P6")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    return width, height, pixels


def near(pixel, colour, tol):
    return all(abs(a - b) <= tol for a, b in zip(pixel, colour))


def print_runs(values, colour, tol):
    start = None
    for i in range(len(values) + 1):
        inside = i < len(values) and near(values[i], colour, tol)
        if inside and start is None:
            start = i
        elif not inside and start is not None:
            print(start, i - 1)
            start = None


def main():
    width, height, pixels = read_ppm(sys.argv[1])
    what = sys.argv[2]
    if what == "spans":
        y, colour = int(sys.argv[3]), bytes.fromhex(sys.argv[4].lstrip("#"))
        tol = int(sys.argv[5]) if len(sys.argv) > 5 else 0
        row = pixels[y * width * 3:(y + 1) * width * 3]
        print_runs([row[x * 3:x * 3 + 3] for x in range(width)], colour, tol)
    elif what == "column":
        x, colour = int(sys.argv[3]), bytes.fromhex(sys.argv[4].lstrip("#"))
        tol = int(sys.argv[5]) if len(sys.argv) > 5 else 0
        print_runs([pixels[(y * width + x) * 3:(y * width + x) * 3 + 3] for y in range(height)], colour, tol)
    elif what == "count":
        colour = bytes.fromhex(sys.argv[3].lstrip("#"))
        x0, y0, x1, y1 = (int(v) for v in sys.argv[4:8])
        tol = int(sys.argv[8]) if len(sys.argv) > 8 else 0
        n = 0
        for y in range(max(y0, 0), min(y1, height)):
            row = pixels[y * width * 3:(y + 1) * width * 3]
            n += sum(1 for x in range(max(x0, 0), min(x1, width)) if near(row[x * 3:x * 3 + 3], colour, tol))
        print(n)
    elif what == "colours":
        x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
        seen = set()
        for y in range(max(y0, 0), min(y1, height)):
            row = pixels[y * width * 3:(y + 1) * width * 3]
            seen.update(row[x * 3:x * 3 + 3] for x in range(max(x0, 0), min(x1, width)))
        print(len(seen))
    else:
        raise SystemExit("spans, column, count or colours")


main()
