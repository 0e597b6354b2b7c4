#!/usr/bin/env python3
"""Reads the screen of $DISPLAY with one XGetImage on the root window.

    screen_grab.py OUT [WxH+X+Y]        writes the screen, or that part of it, as an RGB PNG (a PPM
                                        when OUT ends with .ppm)
    screen_grab.py OUT --window ID      the part of the screen that the X window ID covers
    screen_grab.py --pixel X Y          prints the colour at X, Y as #rrggbb

xwd can't be used while windows come and go: with windows of more than one visual on the screen
(Wine's GL windows) it reads each window on its own and fails with BadDrawable when one of them is
destroyed meanwhile; and `xwd -root` then shows a window that lies over a GL window (a dialog over
the Preview) as an all-black box, though the screen shows it drawn. The root's image is what the
server shows and exists for as long as the display."""
import ctypes
import re
import struct
import sys
import zlib


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


# An X error (an area outside the screen, a window gone) must not end the process unexplained: the
# call that failed returns nothing and that is reported.
_ignore_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)


def open_display():
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XSetErrorHandler(_ignore_errors)
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("screen_grab: no display")
    return xlib, display


def grab(x, y, width, height):
    """Rows of RGB bytes of the area, or exits with a message."""
    xlib, display = open_display()
    xlib.XGetImage.restype = ctypes.POINTER(XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    all_planes, z_pixmap = ctypes.c_ulong(-1).value, 2
    image = xlib.XGetImage(display, xlib.XDefaultRootWindow(display), x, y, width, height,
                           all_planes, z_pixmap)
    if not image:
        sys.exit(f"screen_grab: no image of {width}x{height}+{x}+{y}")
    im = image.contents
    if im.bits_per_pixel != 32 or im.byte_order != 0 or \
            (im.red_mask, im.green_mask, im.blue_mask) != (0xff0000, 0xff00, 0xff):
        sys.exit("screen_grab: only 32-bit BGRX screens")
    raw = ctypes.string_at(im.data, im.bytes_per_line * height)
    rows = []
    for row in range(height):
        line = raw[row * im.bytes_per_line:row * im.bytes_per_line + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(bytes(rgb))
    xlib.XCloseDisplay(display)
    return rows


def screen_size():
    xlib, display = open_display()
    for name in ("XDisplayWidth", "XDisplayHeight"):
        getattr(xlib, name).argtypes = [ctypes.c_void_p, ctypes.c_int]
    size = xlib.XDisplayWidth(display, 0), xlib.XDisplayHeight(display, 0)
    xlib.XCloseDisplay(display)
    return size


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("rest", ctypes.c_byte * 256)]


def window_area(window):
    """The window's area on the screen, clipped to the screen."""
    xlib, display = open_display()
    attributes = XWindowAttributes()
    xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
    root = xlib.XDefaultRootWindow(display)
    x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
    xlib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                           ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
    if not xlib.XGetWindowAttributes(display, window, ctypes.byref(attributes)) or \
            not xlib.XTranslateCoordinates(display, window, root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                           ctypes.byref(child)):
        sys.exit(f"screen_grab: no window {window:#x}")
    xlib.XCloseDisplay(display)
    screen_width, screen_height = screen_size()
    left, top = max(x.value, 0), max(y.value, 0)
    right = min(x.value + attributes.width, screen_width)
    bottom = min(y.value + attributes.height, screen_height)
    if right <= left or bottom <= top:
        sys.exit(f"screen_grab: window {window:#x} is off the screen")
    return right - left, bottom - top, left, top


def write_ppm(path, rows):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (len(rows[0]) // 3, len(rows)) + b"".join(rows))


def write_png(path, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", len(rows[0]) // 3, len(rows), 8, 2, 0, 0, 0)
    pixels = zlib.compress(b"".join(b"\0" + row for row in rows), 1)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", pixels) + chunk(b"IEND", b""))


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[0] == "--pixel":
        r, g, b = grab(int(args[1]), int(args[2]), 1, 1)[0]
        print(f"#{r:02x}{g:02x}{b:02x}")
        return
    if len(args) == 3 and args[1] == "--window":
        width, height, x, y = window_area(int(args[2], 0))
    elif len(args) == 2:
        m = re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", args[1])
        if not m:
            sys.exit(f"screen_grab: {args[1]} is not WxH+X+Y")
        width, height, x, y = map(int, m.groups())
    elif len(args) == 1:
        (width, height), x, y = screen_size(), 0, 0
    else:
        sys.exit(__doc__)
    write = write_ppm if args[0].endswith(".ppm") else write_png
    write(args[0], grab(x, y, width, height))


if __name__ == "__main__":
    main()
