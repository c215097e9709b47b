#!/usr/bin/env python3
"""Draws the tool's images (splash screen, logo, menu, tool and page icons)
and writes them as PNG files into resources/, and the tool icons that the
help book shows in its text into resources/help/book/images/ (as icon_*.png).

Standard library only: every shape is a signed distance function, so edges
are anti-aliased by their distance to the pixel centre, and text uses a small
stroke font defined below. Run from anywhere:

    python3 tools/make_images.py [output folder]

(the book's icons go to help/book/images/ below the output folder).

The output is deterministic; the PNG files are committed beside this script
and embedded into the executable at build time.
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------
# Palette: one blue family, an orange accent, red and green for stop/start.

NAVY = (22, 58, 110)
BLUE = (37, 99, 170)
MID_BLUE = (74, 137, 214)
LIGHT_BLUE = (174, 199, 240)
PALE_BLUE = (228, 237, 250)
ORANGE = (240, 140, 20)
RED = (206, 44, 44)
GREEN = (46, 150, 64)
GREY = (96, 104, 116)
LIGHT_GREY = (206, 212, 220)
WHITE = (255, 255, 255)
YELLOW = (246, 196, 58)
DARK = (40, 44, 52)


# ---------------------------------------------------------------------------
# Signed distance functions (negative inside), in pixel units.

def sd_circle(cx, cy, r):
    def f(x, y):
        return math.hypot(x - cx, y - cy) - r
    return f, (cx - r, cy - r, cx + r, cy + r)


def sd_ring(cx, cy, r, width):
    def f(x, y):
        return abs(math.hypot(x - cx, y - cy) - r) - width / 2
    e = r + width / 2
    return f, (cx - e, cy - e, cx + e, cy + e)


def sd_box(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def f(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        inside = min(max(qx, qy), 0.0)
        return outside + inside - radius
    return f, (x0, y0, x1, y1)


def sd_box_outline(x0, y0, x1, y1, radius, width):
    inner, bbox = sd_box(x0, y0, x1, y1, radius)

    def f(x, y):
        return abs(inner(x, y) + width / 2) - width / 2
    return f, bbox


def _seg_dist(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / l2))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def sd_polyline(points, width):
    """A stroke with round joins and caps along the points."""
    segs = list(zip(points, points[1:])) or [(points[0], points[0])]
    h = width / 2

    def f(x, y):
        return min(_seg_dist(x, y, a[0], a[1], b[0], b[1]) for a, b in segs) - h
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return f, (min(xs) - h, min(ys) - h, max(xs) + h, max(ys) + h)


def sd_polygon(points):
    n = len(points)

    def f(x, y):
        d = min(_seg_dist(x, y, *points[i], *points[(i + 1) % n]) for i in range(n))
        inside = False
        j = n - 1
        for i in range(n):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return -d if inside else d
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return f, (min(xs), min(ys), max(xs), max(ys))


def arc_points(cx, cy, rx, ry, deg0, deg1, steps=None):
    """Points on an ellipse arc; angles in degrees, 0 to the right, growing
    clockwise on screen (y points down)."""
    if steps is None:
        steps = max(4, int(abs(deg1 - deg0) / 6))
    pts = []
    for i in range(steps + 1):
        t = math.radians(deg0 + (deg1 - deg0) * i / steps)
        pts.append((cx + rx * math.cos(t), cy + ry * math.sin(t)))
    return pts


# ---------------------------------------------------------------------------
# Canvas: RGBA floats, painted with "over" compositing.

class Canvas:
    def __init__(self, w, h, background=None):
        self.w, self.h = w, h
        bg = background + (1.0,) if background else (0, 0, 0, 0.0)
        self.px = [[list(bg) for _ in range(w)] for _ in range(h)]

    def blend(self, x, y, color, alpha):
        if alpha <= 0:
            return
        p = self.px[y][x]
        a0 = p[3]
        a = alpha + a0 * (1 - alpha)
        for c in range(3):
            src = color[c]
            if a > 0:
                p[c] = (src * alpha + p[c] * a0 * (1 - alpha)) / a
        p[3] = a

    def fill(self, shape, color, opacity=1.0):
        f, (x0, y0, x1, y1) = shape
        for y in range(max(0, int(math.floor(y0 - 1))), min(self.h, int(math.ceil(y1 + 1)) + 1)):
            for x in range(max(0, int(math.floor(x0 - 1))), min(self.w, int(math.ceil(x1 + 1)) + 1)):
                d = f(x + 0.5, y + 0.5)
                cov = max(0.0, min(1.0, 0.5 - d))
                if cov > 0:
                    self.blend(x, y, color, cov * opacity)

    def vgradient(self, x0, y0, x1, y1, top, bottom):
        for y in range(y0, y1):
            t = (y - y0) / max(1, (y1 - y0 - 1))
            col = tuple(top[c] + (bottom[c] - top[c]) * t for c in range(3))
            for x in range(x0, x1):
                self.blend(x, y, col, 1.0)

    def png(self, alpha=True):
        rows = []
        for row in self.px:
            line = bytearray([0])
            for r, g, b, a in row:
                if alpha:
                    line += bytes([_c(r), _c(g), _c(b), _c(a * 255)])
                else:
                    # Flatten onto white for images without alpha.
                    line += bytes([_c(r * a + 255 * (1 - a)), _c(g * a + 255 * (1 - a)),
                                   _c(b * a + 255 * (1 - a))])
            rows.append(bytes(line))
        raw = b"".join(rows)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        ihdr = struct.pack(">IIBBBBB", self.w, self.h, 8, 6 if alpha else 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def _c(v):
    return max(0, min(255, int(round(v))))


# ---------------------------------------------------------------------------
# Stroke font: capitals, digits and a little punctuation on a grid with the
# cap height 6 (y down, baseline at 6). Each glyph: (advance, strokes).

def _glyphs():
    A = arc_points
    g = {
        "A": (4, [[(0, 6), (2, 0), (4, 6)], [(0.7, 4), (3.3, 4)]]),
        "B": (4.2, [[(0, 0), (0, 6)],
                    [(0, 0), (2.5, 0)] + A(2.5, 1.5, 1.5, 1.5, -90, 90) + [(0, 3)],
                    [(0, 3), (2.7, 3)] + A(2.7, 4.5, 1.5, 1.5, -90, 90) + [(0, 6)]]),
        "C": (4.2, [A(2.3, 3, 2.3, 3, 40, 320)]),
        "D": (4.2, [[(0, 0), (0, 6)], [(0, 0), (1.4, 0)] + A(1.4, 3, 2.8, 3, -90, 90) + [(0, 6)]]),
        "E": (3.6, [[(3.6, 0), (0, 0), (0, 6), (3.6, 6)], [(0, 3), (3, 3)]]),
        "F": (3.5, [[(3.5, 0), (0, 0), (0, 6)], [(0, 3), (3, 3)]]),
        "G": (4.4, [A(2.3, 3, 2.3, 3, -40, -360) + [(2.5, 3)]]),
        "H": (4, [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]]),
        "I": (0, [[(0, 0), (0, 6)]]),
        "J": (3, [[(3, 0), (3, 4.5)] + A(1.5, 4.5, 1.5, 1.5, 0, 180)]),
        "K": (4, [[(0, 0), (0, 6)], [(4, 0), (0, 4)], [(1.4, 2.8), (4, 6)]]),
        "L": (3.5, [[(0, 0), (0, 6), (3.5, 6)]]),
        "M": (5, [[(0, 6), (0, 0), (2.5, 4), (5, 0), (5, 6)]]),
        "N": (4, [[(0, 6), (0, 0), (4, 6), (4, 0)]]),
        "O": (4.6, [A(2.3, 3, 2.3, 3, 0, 360, 60)]),
        "P": (4, [[(0, 6), (0, 0), (2.4, 0)] + A(2.4, 1.6, 1.6, 1.6, -90, 90) + [(0, 3.2)]]),
        "Q": (4.6, [A(2.3, 3, 2.3, 3, 0, 360, 60), [(2.8, 4.4), (4.7, 6.4)]]),
        "R": (4, [[(0, 6), (0, 0), (2.4, 0)] + A(2.4, 1.6, 1.6, 1.6, -90, 90) + [(0, 3.2)],
                  [(2.2, 3.2), (4, 6)]]),
        "S": (4, [A(2, 1.5, 1.9, 1.5, -25, -270) + A(2, 4.5, 2, 1.5, -90, 155)]),
        "T": (4, [[(0, 0), (4, 0)], [(2, 0), (2, 6)]]),
        "U": (4, [[(0, 0), (0, 4)] + A(2, 4, 2, 2, 180, 0) + [(4, 0)]]),
        "V": (4, [[(0, 0), (2, 6), (4, 0)]]),
        "W": (5.4, [[(0, 0), (1.35, 6), (2.7, 1.6), (4.05, 6), (5.4, 0)]]),
        "X": (4, [[(0, 0), (4, 6)], [(4, 0), (0, 6)]]),
        "Y": (4, [[(0, 0), (2, 3), (4, 0)], [(2, 3), (2, 6)]]),
        "Z": (4, [[(0, 0), (4, 0), (0, 6), (4, 6)]]),
        "0": (4, [A(2, 3, 2, 3, 0, 360, 60)]),
        "1": (2, [[(0.4, 1.2), (2, 0), (2, 6)]]),
        "2": (4, [A(2, 2, 2, 2, 200, 390) + [(0, 6), (4, 6)]]),
        "3": (4, [A(2, 1.5, 1.9, 1.5, 200, 450) + A(2, 4.5, 2, 1.5, 270, 520)]),
        "4": (4.2, [[(3, 6), (3, 0), (0, 4.2), (4.2, 4.2)]]),
        "5": (4, [[(3.8, 0), (0.4, 0), (0.3, 2.9)] + A(2, 4.1, 2, 1.9, 220, 510)]),
        "6": (4, [A(2, 4.2, 2, 1.8, 0, 360, 48), A(2.6, 4.2, 2.6, 4.2, 180, 282)]),
        "7": (4, [[(0, 0), (4, 0), (1.5, 6)]]),
        "8": (4, [A(2, 1.45, 1.7, 1.45, 0, 360, 48), A(2, 4.4, 2, 1.6, 0, 360, 48)]),
        "9": (4, [A(2, 1.8, 2, 1.8, 0, 360, 48), A(1.4, 1.8, 2.6, 4.2, 0, 102)]),
        ":": (0, [[(0, 2), (0, 2)], [(0, 5.6), (0, 5.6)]]),
        ".": (0, [[(0, 5.6), (0, 5.6)]]),
        "-": (2.4, [[(0, 3.3), (2.4, 3.3)]]),
        "?": (3.6, [A(1.8, 1.7, 1.8, 1.7, 190, 400) + [(1.8, 3.6), (1.8, 4.2)], [(1.8, 5.8), (1.8, 5.8)]]),
        " ": (2.2, []),
    }
    return g


GLYPHS = _glyphs()


def text_width(text, cap, weight, spacing=1.6):
    s = cap / 6.0
    w = 0.0
    for i, ch in enumerate(text):
        adv, _ = GLYPHS[ch]
        w += adv * s + (spacing * s if i < len(text) - 1 else 0)
    return w + weight


def draw_text(canvas, text, x, y, cap, weight, color, spacing=1.6):
    """Draws text with the top-left of its cap box at (x, y)."""
    s = cap / 6.0
    pen = x + weight / 2
    top = y + weight / 2
    for ch in text:
        adv, strokes = GLYPHS[ch]
        for stroke in strokes:
            pts = [(pen + px * s, top + py * s) for px, py in stroke]
            canvas.fill(sd_polyline(pts, weight), color)
        pen += adv * s + spacing * s


# ---------------------------------------------------------------------------
# The images.

def splash():
    w, h = 500, 300
    c = Canvas(w, h, WHITE)
    band = 150
    c.vgradient(0, 0, w, band, NAVY, BLUE)
    # A faint network pattern in the band.
    nodes = [(408, 26), (440, 62), (478, 30), (462, 118), (410, 104), (486, 84)]
    for a, b in [(0, 1), (1, 2), (1, 3), (1, 4), (2, 5), (3, 5), (3, 4)]:
        c.fill(sd_polyline([nodes[a], nodes[b]], 2.0), LIGHT_BLUE, 0.35)
    for n in nodes:
        c.fill(sd_circle(n[0], n[1], 6), LIGHT_BLUE, 0.55)
        c.fill(sd_circle(n[0], n[1], 3), WHITE, 0.8)
    c.fill(sd_box(0, band, w, band + 5), ORANGE)

    draw_text(c, "ZOLT QUILLON", 40, 42, 34, 5.6, WHITE, spacing=1.8)
    draw_text(c, "AUTOMOTIVE ETHERNET SWITCH", 42, 100, 12, 2.0, LIGHT_BLUE, spacing=1.9)

    draw_text(c, "CONFIGURATION TOOL", 70, 182, 14, 2.4, NAVY, spacing=1.9)
    # (70, 220) is kept free: the program writes its version there.

    # The box: a rounded case with its four ports and their lights.
    bx0, by0, bx1, by1 = 318, 186, 470, 262
    c.fill(sd_box(bx0 + 3, by0 + 4, bx1 + 3, by1 + 4, 10), (0, 0, 0), 0.12)
    c.fill(sd_box(bx0, by0, bx1, by1, 10), LIGHT_GREY)
    c.fill(sd_box(bx0 + 2, by0 + 2, bx1 - 2, by0 + 18, 8), WHITE, 0.5)
    c.fill(sd_box_outline(bx0, by0, bx1, by1, 10, 2), GREY)
    for i in range(4):
        px = bx0 + 14 + i * 34
        c.fill(sd_box(px, by0 + 28, px + 24, by0 + 52, 2), DARK)
        c.fill(sd_box(px + 6, by0 + 30, px + 18, by0 + 35, 1), GREY)
        c.fill(sd_circle(px + 12, by0 + 62, 3.2), GREEN if i != 2 else ORANGE)
    c.fill(sd_box(18, 284, 482, 285), LIGHT_GREY)
    return c.png(alpha=False)


def logo(size=32):
    c = Canvas(size, size)
    s = size / 32.0
    c.fill(sd_box(1 * s, 1 * s, 31 * s, 31 * s, 7 * s), BLUE)
    c.fill(sd_box(1 * s, 1 * s, 31 * s, 16 * s, 7 * s), MID_BLUE, 0.35)
    c.fill(sd_polyline([(9 * s, 9 * s), (23 * s, 9 * s), (9 * s, 23 * s), (23 * s, 23 * s)], 4.2 * s), WHITE)
    c.fill(sd_circle(25.5 * s, 25.5 * s, 3.2 * s), ORANGE)
    return c.png()


def folder(c, s, open_=True):
    c.fill(sd_polygon([(1 * s, 3 * s), (6 * s, 3 * s), (7.5 * s, 4.5 * s), (14 * s, 4.5 * s),
                       (14 * s, 13.5 * s), (1 * s, 13.5 * s)]), (201, 146, 34))
    if open_:
        c.fill(sd_polygon([(3 * s, 7 * s), (15.5 * s, 7 * s), (13.5 * s, 13.5 * s), (1 * s, 13.5 * s)]), YELLOW)
    else:
        c.fill(sd_box(1 * s, 6 * s, 14 * s, 13.5 * s, 1 * s), YELLOW)


def openconfig():
    c = Canvas(16, 16)
    folder(c, 1.0)
    c.fill(sd_polyline([(10.5, 5.2), (10.5, 1.2)], 1.6), BLUE)
    c.fill(sd_polygon([(8.2, 3.2), (12.8, 3.2), (10.5, 0.4)]), BLUE)
    return c.png()


def floppy(c, x0, y0, size):
    s = size / 16.0
    c.fill(sd_polygon([(x0 + 1 * s, y0 + 1 * s), (x0 + 12.5 * s, y0 + 1 * s), (x0 + 15 * s, y0 + 3.5 * s),
                       (x0 + 15 * s, y0 + 15 * s), (x0 + 1 * s, y0 + 15 * s)]), BLUE)
    c.fill(sd_box(x0 + 4 * s, y0 + 1 * s, x0 + 11.5 * s, y0 + 6 * s), LIGHT_GREY)
    c.fill(sd_box(x0 + 9 * s, y0 + 2 * s, x0 + 10.5 * s, y0 + 5 * s), BLUE)
    c.fill(sd_box(x0 + 3.5 * s, y0 + 8.5 * s, x0 + 12.5 * s, y0 + 15 * s, 0.5 * s), WHITE)
    c.fill(sd_box(x0 + 5 * s, y0 + 10.3 * s, x0 + 11 * s, y0 + 11 * s), LIGHT_GREY)
    c.fill(sd_box(x0 + 5 * s, y0 + 12.3 * s, x0 + 11 * s, y0 + 13 * s), LIGHT_GREY)


def saveconfig():
    c = Canvas(16, 16)
    floppy(c, 0, 0, 16)
    return c.png()


def store_red():
    # The box's memory chip with an arrow going in: store on the device.
    c = Canvas(16, 16)
    c.fill(sd_box(2, 7, 14, 15, 1.5), RED)
    for i in range(4):
        x = 3.5 + i * 3
        c.fill(sd_box(x, 5.6, x + 1.4, 7.2), GREY)
    c.fill(sd_box(4, 10, 12, 12, 0.6), WHITE, 0.85)
    c.fill(sd_polyline([(8, 0.5), (8, 4.2)], 1.8), RED)
    c.fill(sd_polygon([(5.2, 2.6), (10.8, 2.6), (8, 6.0)]), RED)
    return c.png()


def exit_icon():
    c = Canvas(24, 24)
    # Door frame and open door, arrow leaving to the right.
    c.fill(sd_box_outline(3, 2, 14, 22, 1, 2), GREY)
    c.fill(sd_polygon([(3, 2), (10, 4.5), (10, 23.5), (3, 22)]), (150, 98, 60))
    c.fill(sd_circle(8.5, 13, 1), YELLOW)
    c.fill(sd_polyline([(12, 12), (20, 12)], 2.6), RED)
    c.fill(sd_polygon([(17.5, 7.5), (23, 12), (17.5, 16.5)]), RED)
    return c.png()


def home():
    c = Canvas(22, 22)
    c.fill(sd_box(4.5, 10, 17.5, 20, 0.5), WHITE)
    c.fill(sd_box_outline(4.5, 10, 17.5, 20, 0.5, 1.6), BLUE)
    c.fill(sd_box(9, 13.5, 13, 20), ORANGE)
    c.fill(sd_polyline([(2, 11.5), (11, 3), (20, 11.5)], 2.4), BLUE)
    c.fill(sd_box(15, 3.5, 17, 8), BLUE)
    return c.png()


def speech_bubble(c, size, color):
    s = size / 22.0
    c.fill(sd_box(1.5 * s, 2 * s, 20.5 * s, 16 * s, 4 * s), color)
    c.fill(sd_polygon([(5 * s, 14 * s), (10 * s, 14 * s), (4.5 * s, 20.5 * s)]), color)


def faq():
    c = Canvas(22, 22)
    speech_bubble(c, 22, BLUE)
    draw_text(c, "?", 8.6, 4.2, 9, 2.0, WHITE, 0)
    return c.png()


def download():
    c = Canvas(24, 24)
    c.fill(sd_polyline([(12, 2), (12, 13)], 3.4), BLUE)
    c.fill(sd_polygon([(5.5, 10.5), (18.5, 10.5), (12, 17.5)]), BLUE)
    c.fill(sd_polyline([(3, 16), (3, 21), (21, 21), (21, 16)], 2.4), GREY)
    return c.png()


def guide():
    c = Canvas(24, 24)
    # An open book.
    c.fill(sd_polygon([(1.5, 5), (11.2, 6.5), (11.2, 21), (1.5, 19.5)]), BLUE)
    c.fill(sd_polygon([(22.5, 5), (12.8, 6.5), (12.8, 21), (22.5, 19.5)]), BLUE)
    c.fill(sd_polygon([(3, 4), (11, 5.4), (11, 19.4), (3, 18)]), WHITE)
    c.fill(sd_polygon([(21, 4), (13, 5.4), (13, 19.4), (21, 18)]), WHITE)
    for i in range(4):
        y = 8 + i * 2.6
        c.fill(sd_polyline([(4.6, y), (9.4, y + 0.9)], 1.0), LIGHT_BLUE)
        c.fill(sd_polyline([(19.4, y), (14.6, y + 0.9)], 1.0), LIGHT_BLUE)
    return c.png()


def helpwindow():
    c = Canvas(24, 24)
    c.fill(sd_circle(12, 12, 10.8), BLUE)
    c.fill(sd_ring(12, 12, 10.8, 1.2), NAVY)
    draw_text(c, "?", 9.2, 5.2, 13, 2.6, WHITE, 0)
    return c.png()


def info():
    c = Canvas(24, 24)
    c.fill(sd_circle(12, 12, 10.8), BLUE)
    c.fill(sd_ring(12, 12, 10.8, 1.2), NAVY)
    c.fill(sd_circle(12, 6.8, 1.9), WHITE)
    c.fill(sd_polyline([(12, 10.5), (12, 17.5)], 3.2), WHITE)
    c.fill(sd_polyline([(9.5, 18.6), (14.5, 18.6)], 1.6), WHITE)
    return c.png()


def update():
    # Two chasing arrows: refresh the list.
    c = Canvas(16, 16)
    c.fill(sd_polyline(arc_points(8, 8, 5.5, 5.5, 200, 330), 2.2), GREEN)
    c.fill(sd_polygon([(11.2, 1.8), (15.5, 5.6), (10.2, 6.6)]), GREEN)
    c.fill(sd_polyline(arc_points(8, 8, 5.5, 5.5, 20, 150), 2.2), GREEN)
    c.fill(sd_polygon([(4.8, 14.2), (0.5, 10.4), (5.8, 9.4)]), GREEN)
    return c.png()


def reset():
    # The power symbol.
    c = Canvas(21, 21)
    c.fill(sd_circle(10.5, 10.5, 10), RED)
    c.fill(sd_polyline(arc_points(10.5, 11.2, 5.6, 5.6, -50, 230), 2.2), WHITE)
    c.fill(sd_polyline([(10.5, 3.6), (10.5, 10.4)], 2.2), WHITE)
    return c.png()


def console():
    c = Canvas(24, 24)
    c.fill(sd_box(1, 3, 23, 21, 2.5), DARK)
    c.fill(sd_box(1, 3, 23, 7, 2.5), GREY)
    c.fill(sd_box(1, 5, 23, 7), GREY)
    c.fill(sd_polyline([(5, 10.5), (9, 13.5), (5, 16.5)], 1.8), (120, 230, 120))
    c.fill(sd_polyline([(11, 17), (17, 17)], 1.8), (120, 230, 120))
    return c.png()


def page_frame(c):
    c.fill(sd_box(1, 1, 31, 31, 6), PALE_BLUE)
    c.fill(sd_box_outline(1, 1, 31, 31, 6, 1.4), MID_BLUE)


def portconfig():
    # An RJ45 socket with a slider beneath: a port's settings.
    c = Canvas(32, 32)
    page_frame(c)
    c.fill(sd_polygon([(7, 6), (25, 6), (25, 19), (20.5, 19), (20.5, 22), (11.5, 22), (11.5, 19), (7, 19)]), NAVY)
    for i in range(6):
        x = 9.6 + i * 2.55
        c.fill(sd_box(x, 7.5, x + 1.3, 11), YELLOW)
    c.fill(sd_polyline([(6, 26.5), (26, 26.5)], 1.6), GREY)
    c.fill(sd_circle(19, 26.5, 2.6), ORANGE)
    return c.png()


def vlan():
    # Three hosts on two coloured virtual networks.
    c = Canvas(32, 32)
    page_frame(c)
    c.fill(sd_polyline([(16, 9), (8, 22)], 2.0), BLUE)
    c.fill(sd_polyline([(16, 9), (24, 22)], 2.0), ORANGE)
    c.fill(sd_box(11, 4, 21, 12, 1.5), NAVY)
    c.fill(sd_box(3, 19, 13, 27, 1.5), BLUE)
    c.fill(sd_box(19, 19, 29, 27, 1.5), ORANGE)
    for x0 in (11, 3, 19):
        y0 = 4 if x0 == 11 else 19
        c.fill(sd_box(x0 + 2, y0 + 2, x0 + 8, y0 + 5, 0.5), WHITE, 0.8)
    return c.png()


def sniffing():
    # A magnifier over a packet stream.
    c = Canvas(32, 32)
    page_frame(c)
    for i in range(4):
        x = 5 + i * 6
        c.fill(sd_box(x, 21.5, x + 4, 25.5, 0.8), BLUE if i != 2 else ORANGE)
    c.fill(sd_circle(14, 13, 6.5), WHITE, 0.85)
    c.fill(sd_ring(14, 13, 6.5, 2.4), NAVY)
    c.fill(sd_polyline([(18.8, 17.8), (25.5, 24.5)], 3.4), NAVY)
    return c.png()


def counter():
    # Bars of a statistics chart.
    c = Canvas(32, 32)
    page_frame(c)
    for i, hgt in enumerate((8, 14, 11, 19)):
        x = 6 + i * 5.5
        c.fill(sd_box(x, 26 - hgt, x + 4, 26, 0.6), BLUE if i != 3 else ORANGE)
    c.fill(sd_polyline([(4.5, 26.8), (27.5, 26.8)], 1.4), GREY)
    return c.png()


def cansettings():
    # Two nodes on the two-wire bus, and a clock for the life cycle.
    c = Canvas(32, 32)
    page_frame(c)
    c.fill(sd_polyline([(4, 21), (28, 21)], 1.6), NAVY)
    c.fill(sd_polyline([(4, 25), (28, 25)], 1.6), ORANGE)
    for x in (8, 17):
        c.fill(sd_polyline([(x, 16), (x, 21)], 1.4), NAVY)
        c.fill(sd_polyline([(x + 2.4, 16), (x + 2.4, 25)], 1.4), ORANGE)
        c.fill(sd_box(x - 3, 11, x + 5.4, 16.5, 1.2), BLUE)
    c.fill(sd_circle(23.5, 8.5, 5), WHITE)
    c.fill(sd_ring(23.5, 8.5, 5, 1.5), NAVY)
    c.fill(sd_polyline([(23.5, 8.5), (23.5, 5.5)], 1.3), NAVY)
    c.fill(sd_polyline([(23.5, 8.5), (25.7, 9.7)], 1.3), NAVY)
    return c.png()


def softwareupdate():
    # A chip with an arrow going down into it.
    c = Canvas(32, 32)
    page_frame(c)
    c.fill(sd_box(8, 15, 24, 27, 1.5), NAVY)
    for i in range(5):
        x = 9.5 + i * 3
        c.fill(sd_box(x, 13.2, x + 1.4, 15), GREY)
        c.fill(sd_box(x, 27, x + 1.4, 28.8), GREY)
    c.fill(sd_circle(11, 24, 1), WHITE, 0.7)
    c.fill(sd_polyline([(16, 4), (16, 10.5)], 2.6), GREEN)
    c.fill(sd_polygon([(11.5, 8.5), (20.5, 8.5), (16, 13.5)]), GREEN)
    return c.png()


def start():
    c = Canvas(16, 16)
    c.fill(sd_polygon([(3.5, 2), (14, 8), (3.5, 14)]), GREEN)
    return c.png()


def stop():
    c = Canvas(16, 16)
    c.fill(sd_box(2.5, 2.5, 13.5, 13.5, 1.5), RED)
    return c.png()


def clear():
    # An eraser wiping lines away.
    c = Canvas(32, 32)
    for i in range(3):
        y = 8 + i * 5
        c.fill(sd_polyline([(4, y), (18 - i * 3, y)], 2.0), LIGHT_GREY)
    c.fill(sd_polygon([(12, 22), (22, 12), (29, 19), (19, 29)]), (232, 110, 120))
    c.fill(sd_polygon([(12, 22), (17, 17), (24, 24), (19, 29)]), WHITE)
    c.fill(sd_polyline([(12, 22), (22, 12), (29, 19), (19, 29), (12, 22)], 1.2), GREY)
    c.fill(sd_polyline([(10, 29.5), (28, 29.5)], 1.2), GREY)
    return c.png()


IMAGES = {
    "SPLASH": splash,
    "LOGO": logo,
    "OPENCONFIG": openconfig,
    "SAVECONFIG": saveconfig,
    "EXIT": exit_icon,
    "STORE_RED": store_red,
    "HOME": home,
    "FAQ": faq,
    "DOWNLOAD": download,
    "GUIDE": guide,
    "HELPWINDOW": helpwindow,
    "INFO": info,
    "UPDATE": update,
    "RESET": reset,
    "CONSOLE": console,
    "PORTCONFIG": portconfig,
    "VLAN": vlan,
    "SNIFFING": sniffing,
    "COUNTER": counter,
    "CANSETTINGS": cansettings,
    "SOFTWAREUPDATE": softwareupdate,
    "START": start,
    "STOP": stop,
    "CLEAR": clear,
}


# The tools of the main window's tool bar and of the CAN trace window, as the
# help book shows them beside their names: file name in the book, image.
BOOK_ICONS = {
    "icon_update": "UPDATE",
    "icon_load": "OPENCONFIG",
    "icon_save": "SAVECONFIG",
    "icon_store": "STORE_RED",
    "icon_about": "INFO",
    "icon_downloads": "DOWNLOAD",
    "icon_website": "HOME",
    "icon_help": "HELPWINDOW",
    "icon_reset": "RESET",
    "icon_console": "CONSOLE",
    "icon_exit": "EXIT",
    "icon_start": "START",
    "icon_stop": "STOP",
    "icon_clear": "CLEAR",
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    book = os.path.join(out, "help", "book", "images")
    os.makedirs(book, exist_ok=True)
    made = {}
    for name, make in IMAGES.items():
        made[name] = make()
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(made[name])
    for file_name, name in BOOK_ICONS.items():
        with open(os.path.join(book, file_name + ".png"), "wb") as f:
            f.write(made[name])


if __name__ == "__main__":
    main()
