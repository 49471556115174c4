#!/usr/bin/env python3
"""Draws the pictures of the two skin libraries, jxres and JxResV2, and writes their manifests.

One flat look: the theme's palette (blue accent, dark toolbar greys, light list greys), rounded shapes,
anti-aliased edges and straight alpha where a picture is drawn over something. Only the standard
library is used; run it from anywhere, it writes beside itself:
    python3 resources/skins/gen_skins.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

ACCENT = (6, 133, 205)
ACCENT_LIGHT = (0, 204, 255)
ACCENT_DARK = (4, 96, 150)
DARK = (52, 52, 52)
DARKER = (30, 30, 30)
MID = (74, 74, 74)
GREY = (135, 138, 142)
LIGHT_GREY = (200, 200, 200)
PANEL = (236, 236, 236)
WHITE = (255, 255, 255)
INK = (60, 60, 60)
RED = (214, 69, 65)
RED_DARK = (160, 45, 42)
GREEN = (60, 170, 80)
GREEN_DARK = (40, 125, 58)
YELLOW = (255, 204, 51)
YELLOW_EDGE = (214, 150, 20)


class Canvas:
    def __init__(self, w, h, fill=None):
        self.w, self.h = w, h
        c = fill + (1.0,) if fill else (0, 0, 0, 0.0)
        self.px = [list(c) for _ in range(w * h)]

    def blend(self, x, y, rgb, a):
        if a <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        p = self.px[y * self.w + x]
        da = p[3]
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        for i in range(3):
            p[i] = (rgb[i] * a + p[i] * da * (1 - a)) / oa
        p[3] = oa

    def shape(self, sdf, rgb, alpha=1.0, box=None):
        """Fills where the signed distance is negative, with a one-pixel soft edge."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        for y in range(max(0, int(y0) - 1), min(self.h, int(math.ceil(y1)) + 1)):
            for x in range(max(0, int(x0) - 1), min(self.w, int(math.ceil(x1)) + 1)):
                d = sdf(x + 0.5, y + 0.5)
                cov = min(1.0, max(0.0, 0.5 - d))
                if cov > 0:
                    self.blend(x, y, rgb, cov * alpha)

    def gradient(self, x0, y0, x1, y1, top, bottom, mask=None):
        for y in range(max(0, y0), min(self.h, y1)):
            t = (y - y0) / max(1, y1 - y0 - 1)
            rgb = tuple(top[i] + (bottom[i] - top[i]) * t for i in range(3))
            for x in range(max(0, x0), min(self.w, x1)):
                cov = 1.0 if mask is None else min(1.0, max(0.0, 0.5 - mask(x + 0.5, y + 0.5)))
                self.blend(x, y, rgb, cov)

    def png(self):
        opaque = all(p[3] >= 0.999 for p in self.px)
        rows = bytearray()
        for y in range(self.h):
            rows.append(0)
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                a8 = int(round(a * 255))
                if opaque:
                    rows += bytes((clamp8(r), clamp8(g), clamp8(b)))
                elif a8 == 0:
                    rows += b'\xff\xff\xff\x00'
                else:
                    rows += bytes((clamp8(r), clamp8(g), clamp8(b), a8))
        colour_type = 2 if opaque else 6

        def chunk(tag, data):
            c = struct.pack('>I', len(data)) + tag + data
            return c + struct.pack('>I', zlib.crc32(tag + data) & 0xFFFFFFFF)

        ihdr = struct.pack('>IIBBBBB', self.w, self.h, 8, colour_type, 0, 0, 0)
        return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(bytes(rows), 9)) +
                chunk(b'IEND', b''))


def clamp8(v):
    return max(0, min(255, int(round(v))))


# ---- signed distances --------------------------------------------------------------------------

def round_box(x0, y0, x1, y1, r):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2
    r = min(r, hx, hy)

    def f(x, y):
        qx, qy = abs(x - cx) - hx + r, abs(y - cy) - hy + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return f


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    l2 = dx * dx + dy * dy
    t = 0 if l2 == 0 else max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / l2))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def polyline(points, width):
    segs = list(zip(points, points[1:])) or [(points[0], points[0])]

    def f(x, y):
        return min(segment_distance(x, y, a[0], a[1], b[0], b[1]) for a, b in segs) - width / 2
    return f


def polygon(points):
    """A convex polygon, points clockwise on the screen."""
    edges = list(zip(points, points[1:] + points[:1]))

    def f(x, y):
        d = -1e9
        for (ax, ay), (bx, by) in edges:
            nx, ny = by - ay, ax - bx
            n = math.hypot(nx, ny)
            d = max(d, ((x - ax) * nx + (y - ay) * ny) / n)
        return d
    return f


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def arc(cx, cy, r, start_deg, end_deg, steps=16):
    return [(cx + r * math.cos(math.radians(start_deg + (end_deg - start_deg) * i / steps)),
             cy + r * math.sin(math.radians(start_deg + (end_deg - start_deg) * i / steps))) for i in range(steps + 1)]


# ---- glyphs on a 4 x 6 grid, drawn as strokes -------------------------------------------------------

GLYPHS = {
    '0': [[(0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 1), (3, 0), (1, 0), (0, 1)]],
    '1': [[(1, 1), (2, 0), (2, 6)], [(1, 6), (3, 6)]],
    '2': [[(0, 1), (1, 0), (3, 0), (4, 1), (4, 2), (0, 6), (4, 6)]],
    '3': [[(0, 0), (4, 0), (2, 2.5), (3, 2.5), (4, 3.5), (4, 5), (3, 6), (1, 6), (0, 5)]],
    '4': [[(3, 6), (3, 0), (0, 4), (4, 4)]],
    '5': [[(4, 0), (0, 0), (0, 2.5), (3, 2.5), (4, 3.5), (4, 5), (3, 6), (0, 6)]],
    '6': [[(3.5, 0), (1.5, 0), (0, 2), (0, 5), (1, 6), (3, 6), (4, 5), (4, 3.5), (3, 2.5), (0, 2.5)]],
    '7': [[(0, 0), (4, 0), (1.5, 6)]],
    '8': [[(1, 2.8), (0, 2), (0, 1), (1, 0), (3, 0), (4, 1), (4, 2), (3, 2.8), (1, 2.8), (0, 3.8), (0, 5), (1, 6),
           (3, 6), (4, 5), (4, 3.8), (3, 2.8)]],
    '9': [[(4, 3.5), (1, 3.5), (0, 2.5), (0, 1), (1, 0), (3, 0), (4, 1), (4, 4), (2.5, 6), (0.5, 6)]],
    '*': [[(2, 1), (2, 5)], [(0.3, 2), (3.7, 4)], [(0.3, 4), (3.7, 2)]],
    '#': [[(1.3, 0.5), (1, 5.5)], [(3, 0.5), (2.7, 5.5)], [(0, 2), (4, 2)], [(0, 4), (4, 4)]],
    '+': [[(2, 1), (2, 5)], [(0, 3), (4, 3)]],
    'P': [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)]],
    '-': [[(0, 3), (4, 3)]],
    'x': [[(0.5, 1.5), (3.5, 4.5)], [(0.5, 4.5), (3.5, 1.5)]],
    'v': [[(0, 3), (1.5, 4.7), (4, 1.3)]],
    '>': [[(1, 0), (3.5, 3), (1, 6)]],
    '<': [[(3, 0), (0.5, 3), (3, 6)]],
    'i': [[(2, 2.5), (2, 5.5)], [(2, 0.8), (2, 0.9)]],
    'bs': [[(1.5, 1), (4, 1), (4, 5), (1.5, 5), (0, 3), (1.5, 1)], [(2, 2.2), (3.2, 3.8)], [(2, 3.8), (3.2, 2.2)]],
}


def glyph(c, name, cx, cy, height, rgb, width=None, alpha=1.0):
    s = height / 6.0
    w = width if width else max(2.0, height / 8.0)
    for stroke in GLYPHS[name]:
        pts = [(cx + (px - 2) * s, cy + (py - 3) * s) for px, py in stroke]
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        c.shape(polyline(pts, w), rgb, alpha, (min(xs) - w, min(ys) - w, max(xs) + w, max(ys) + w))


# ---- picture kinds ------------------------------------------------------------------------------

def bar(w, h, face, edge, radius=10, gloss=True):
    """A rounded button face for 3-slices: a flat colour with a darker edge and a faint highlight."""
    c = Canvas(w, h)
    c.shape(round_box(1, 1, w - 1, h - 1, radius), edge)
    c.shape(round_box(2, 2, w - 2, h - 2, radius - 1), face)
    if gloss:
        c.shape(round_box(3, 3, w - 3, h / 2, radius - 2), WHITE, 0.12)
    return c


def field(w, h, pressed=False):
    c = Canvas(w, h)
    c.shape(round_box(1, 1, w - 1, h - 1, 8), ACCENT if pressed else GREY)
    c.shape(round_box(2, 2, w - 2, h - 2, 7), (232, 244, 252) if pressed else WHITE)
    return c


def icon(size, bg, name, fg=WHITE, ring_only=False):
    c = Canvas(size, size)
    r = size / 2 - 1
    if ring_only:
        c.shape(ring(size / 2, size / 2, r - 1.5, 3), bg)
    else:
        c.shape(circle(size / 2, size / 2, r), bg)
    if name:
        glyph(c, name, size / 2, size / 2, size * 0.45, fg, max(2.0, size / 12))
    return c


def plain_glyph(w, h, name, rgb, height=None, width=None):
    c = Canvas(w, h)
    glyph(c, name, w / 2, h / 2, height or h * 0.6, rgb, width)
    return c


def key_face(name):
    c = Canvas(166, 79)
    glyph(c, name, 83, 39.5, 30, INK, 4.5)
    return c


def key_pressed(w):
    c = Canvas(w, 79)
    c.shape(round_box(8, 5, w - 8, 74, 10), ACCENT)
    c.shape(round_box(8, 5, w - 8, 40, 10), WHITE, 0.15)
    return c


def keypad_background(w, h, keys):
    c = Canvas(w, h, PANEL)
    for x, y, kw, kh in keys:
        c.shape(round_box(x + 8, y + 5, x + kw - 8, y + kh - 5, 10), (210, 210, 210), 1.0,
                (x, y, x + kw, y + kh))
        c.shape(round_box(x + 8, y + 5, x + kw - 8, y + kh - 6, 10), WHITE, 1.0, (x, y, x + kw, y + kh))
    return c


def pill(w, h, rgb, alpha):
    c = Canvas(w, h)
    r = min(w, h) / 2
    c.shape(round_box(0, 0, w, h, r), rgb, alpha)
    return c


def frame(w, h, radius, fill, border, shadow=0):
    c = Canvas(w, h)
    if shadow:
        for i in range(shadow, 0, -1):
            c.shape(round_box(1, 1 + i * 0.6, w - 1, h - shadow + i * 0.6, radius + i * 0.4), (0, 0, 0), 0.04)
    c.shape(round_box(1, 1, w - 1, h - 1 - shadow, radius), border)
    if fill:
        c.shape(round_box(2, 2, w - 2, h - 2 - shadow, radius - 1), fill)
    return c


def border_frame(w, h, radius, border, inner_radius, thickness):
    """A frame whose centre is left transparent."""
    c = Canvas(w, h)
    outer = round_box(0.5, 0.5, w - 0.5, h - 0.5, radius)
    inner = round_box(thickness, thickness, w - thickness, h - thickness, inner_radius)
    c.shape(subtract(outer, inner), border)
    return c


def tiled_frame():
    # Corners 32 x 32, 33 x 32, 32 x 34, 33 x 34 around a 93 x 96 centre tile.
    w, h = 32 + 93 + 33, 32 + 96 + 34
    c = Canvas(w, h)
    for i in range(6, 0, -1):
        c.shape(round_box(6, 6 + i, w - 6, h - 6 + i * 0.5, 16 + i), (0, 0, 0), 0.035)
    c.shape(round_box(6, 6, w - 6, h - 8, 16), LIGHT_GREY)
    c.shape(round_box(7, 7, w - 7, h - 9, 15), WHITE)
    # The centre tile is plain white so that tiling shows no seams.
    for y in range(32, 128):
        for x in range(32, 125):
            c.px[y * w + x] = [255.0, 255.0, 255.0, 1.0]
    return c


def spinner(frame_no):
    c = Canvas(48, 48)
    for k in range(8):
        age = (frame_no - k) % 8
        a = max(0.18, 1.0 - age * 0.14)
        ang = math.radians(k * 45 - 90)
        c.shape(circle(24 + 15 * math.cos(ang), 24 + 15 * math.sin(ang), 4.2), ACCENT, a)
    return c


def switch(on):
    c = Canvas(96, 44)
    c.shape(round_box(2, 4, 94, 40, 18), ACCENT if on else (190, 190, 190))
    kx = 74 if on else 22
    c.shape(circle(kx, 22, 19), (0, 0, 0), 0.12)
    c.shape(circle(kx, 22, 16), WHITE)
    return c


def checkbox(checked):
    c = Canvas(40, 40)
    if checked:
        c.shape(round_box(4, 4, 36, 36, 7), ACCENT)
        glyph(c, 'v', 20, 20, 20, WHITE, 4)
    else:
        c.shape(round_box(4, 4, 36, 36, 7), GREY)
        c.shape(round_box(6, 6, 34, 34, 5), WHITE)
    return c


def radio(checked):
    c = Canvas(40, 40)
    c.shape(circle(20, 20, 15), ACCENT if checked else GREY)
    c.shape(circle(20, 20, 13), WHITE)
    if checked:
        c.shape(circle(20, 20, 8), ACCENT)
    return c


def dot(rgb):
    c = Canvas(48, 48)
    c.shape(circle(24, 24, 12), WHITE)
    c.shape(circle(24, 24, 10), rgb)
    return c


def bubble(own):
    # As wide as a message row less the scroll-bar strip (the list draws it at its natural width from the
    # row's left + 9); the tail lies inside the 25-row top cap that the vertical 3-slice keeps.
    w, h = 462, 60
    c = Canvas(w, h)
    face = (214, 238, 252) if own else WHITE
    edge = (120, 180, 220) if own else LIGHT_GREY
    # The list draws rows 1 .. h - 3 of the picture: the bottom edge lies inside them.
    body = round_box(12, 1, w - 12, h - 3, 12)
    tail = polygon([(w - 13, 8), (w - 1, 14), (w - 13, 21)]) if own else polygon([(13, 21), (1, 14), (13, 8)])
    shape = union(body, tail)
    c.shape(shape, edge)
    inner_body = round_box(13, 2, w - 13, h - 4, 11)
    inner_tail = polygon([(w - 14, 9.5), (w - 3.5, 14), (w - 14, 19.5)]) if own else \
        polygon([(14, 19.5), (3.5, 14), (14, 9.5)])
    c.shape(union(inner_body, inner_tail), face)
    return c


def smiley(kind):
    c = Canvas(32, 32)
    face = (250, 170, 190) if kind == 'pig' else YELLOW
    c.shape(circle(16, 16, 14.5), (214, 120, 140) if kind == 'pig' else YELLOW_EDGE)
    c.shape(circle(16, 16, 13.3), face)
    ink = (90, 60, 20)

    def eyes(style='dot'):
        for ex in (11, 21):
            if style == 'dot':
                c.shape(circle(ex, 12.5, 1.8), ink)
            elif style == 'line':
                c.shape(polyline([(ex - 2.5, 12.5), (ex + 2.5, 12.5)], 1.6), ink)
            elif style == 'arc':
                c.shape(polyline(arc(ex, 13.5, 2.5, 200, 340, 6), 1.5), ink)
    mouth_smile = polyline(arc(16, 17, 6.5, 20, 160), 1.8)
    if kind == 'smile':
        eyes(); c.shape(mouth_smile, ink)
    elif kind == 'grin':
        eyes()
        c.shape(subtract(circle(16, 18, 7), lambda x, y: 18 - y), ink)
        c.shape(subtract(circle(16, 18, 5.5), lambda x, y: 19.5 - y), (255, 255, 255))
    elif kind == 'tongue':
        eyes(); c.shape(mouth_smile, ink); c.shape(circle(18, 24, 3), (230, 80, 90))
    elif kind == 'sad':
        eyes(); c.shape(polyline(arc(16, 27, 6.5, 205, 335), 1.8), ink)
    elif kind == 'wink':
        c.shape(circle(11, 12.5, 1.8), ink)
        c.shape(polyline([(18.5, 12.5), (23.5, 12.5)], 1.6), ink)
        c.shape(mouth_smile, ink)
    elif kind == 'cool':
        c.shape(round_box(6, 9.5, 15, 15.5, 2.5), DARKER)
        c.shape(round_box(17, 9.5, 26, 15.5, 2.5), DARKER)
        c.shape(polyline([(14, 11), (18, 11)], 1.4), DARKER)
        c.shape(mouth_smile, ink)
    elif kind == 'unsure':
        eyes(); c.shape(polyline([(10, 22), (22, 19)], 1.8), ink)
    elif kind == 'surprised':
        eyes(); c.shape(ring(16, 21.5, 3.2, 1.8), ink)
    elif kind == 'blush':
        eyes(); c.shape(mouth_smile, ink)
        c.shape(circle(8, 18, 2.6), (240, 120, 110), 0.7); c.shape(circle(24, 18, 2.6), (240, 120, 110), 0.7)
    elif kind == 'sealed':
        eyes(); c.shape(polyline([(11, 18), (21, 24)], 1.8), ink); c.shape(polyline([(11, 24), (21, 18)], 1.8), ink)
    elif kind == 'neutral':
        eyes(); c.shape(polyline([(10.5, 21), (21.5, 21)], 1.8), ink)
    elif kind == 'kiss':
        eyes('arc'); c.shape(circle(17, 21, 2.6), (220, 60, 80))
    elif kind == 'jiong':
        c.shape(polyline([(8, 10), (12, 8)], 1.6), ink); c.shape(polyline([(24, 10), (20, 8)], 1.6), ink)
        c.shape(polyline([(9.5, 13.5), (12.5, 16)], 1.6), ink); c.shape(polyline([(22.5, 13.5), (19.5, 16)], 1.6), ink)
        c.shape(polyline([(12, 25), (12, 20), (20, 20), (20, 25)], 1.6), ink)
    elif kind == 'cry':
        eyes('line')
        c.shape(polyline([(11, 14), (11, 21)], 2.2), (80, 150, 230)); c.shape(polyline([(21, 14), (21, 21)], 2.2), (80, 150, 230))
        c.shape(polyline(arc(16, 27, 5, 215, 325), 1.8), ink)
    elif kind == 'angry':
        c.shape(polyline([(7.5, 8.5), (13, 11)], 1.8), ink); c.shape(polyline([(24.5, 8.5), (19, 11)], 1.8), ink)
        c.shape(circle(11, 14, 1.7), ink); c.shape(circle(21, 14, 1.7), ink)
        c.shape(polyline(arc(16, 26, 5.5, 210, 330), 1.8), ink)
    elif kind == 'sleepy':
        eyes('line'); c.shape(polyline([(12, 21), (20, 21)], 1.6), ink)
        c.shape(polyline([(22, 4), (26, 4), (22, 8), (26, 8)], 1.3), ACCENT)
    elif kind == 'sweat':
        eyes('line'); c.shape(polyline([(12, 21), (20, 21)], 1.6), ink)
        c.shape(union(circle(25, 9, 2.4), polygon([(23.2, 8), (25, 3.5), (26.8, 8)])), (80, 150, 230))
    elif kind == 'pig':
        c.shape(circle(11, 11.5, 1.6), ink); c.shape(circle(21, 11.5, 1.6), ink)
        c.shape(round_box(10.5, 16, 21.5, 23.5, 3.7), (214, 120, 140))
        c.shape(circle(14, 19.7, 1.3), ink); c.shape(circle(18, 19.7, 1.3), ink)
    return c


def selection_handle():
    c = Canvas(33, 42)
    c.shape(round_box(15.5, 0, 18.5, 20, 1.5), ACCENT)
    c.shape(circle(17, 28, 12.5), WHITE)
    c.shape(circle(17, 28, 10.5), ACCENT)
    return c


def triangle(w, h, down, rgb):
    c = Canvas(w, h)
    pts = [(0, 0), (w, 0), (w / 2, h)] if down else [(w / 2, 0), (w, h), (0, h)]
    c.shape(polygon(pts), rgb, 0.95)
    return c


def highlight(w, h, round_left, round_right):
    c = Canvas(w, h)
    r = 10
    left = 0 if round_left else -r - 2
    right = w if round_right else w + r + 2
    c.shape(round_box(left, 0, right, h, r), ACCENT)
    return c


def strip(w, h, rgb, alpha_top, alpha_bottom):
    c = Canvas(w, h)
    for y in range(h):
        a = alpha_top + (alpha_bottom - alpha_top) * y / max(1, h - 1)
        for x in range(w):
            c.blend(x, y, rgb, a)
    return c


def solid(w, h, rgb, alpha=1.0):
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            c.blend(x, y, rgb, alpha)
    return c


def segment(w, h, rgb):
    c = Canvas(w, h)
    c.shape(round_box(0, 0, w, h + 10, 8), rgb)
    return c


def toolbar_icon(kind, rgb=WHITE, alpha=1.0):
    c = Canvas(44, 44)
    glyph(c, '<' if kind == 'previous' else '>', 22, 22, 26, rgb, 4.5, alpha)
    return c


def ring_picture():
    c = Canvas(179, 179)
    c.shape(ring(89.5, 89.5, 85, 6), GREY)
    c.shape(ring(89.5, 89.5, 81.5, 1.5), WHITE, 0.8)
    return c


def mask_picture():
    c = Canvas(179, 179, (0, 0, 0))
    c.shape(circle(89.5, 89.5, 84), WHITE)
    return c


# ---- the two libraries ----------------------------------------------------------------------------

PHONE_KEYS = [(x, y, 166, 79) for y in (4, 74, 144, 214, 284) for x in (-1, 157, 315)]
NUM_KEYS = [(x, y, 166, 79) for y in (4, 74, 144) for x in (-1, 157, 315)] + [(4, 214, 315, 79), (315, 214, 166, 79)]


def first_library():
    p = {}
    p[102] = icon(32, GREY, '>')
    p[208] = icon(32, ACCENT, '>')
    p[109] = frame(32, 32, 8, WHITE, GREY)
    p[112] = pill(12, 60, (150, 150, 150), 0.45)
    p[116] = tiled_frame()
    p[122], p[204] = bar(64, 64, (242, 242, 242), LIGHT_GREY), bar(64, 64, (210, 210, 210), GREY)
    p[205], p[206] = bar(64, 64, ACCENT, ACCENT_DARK), bar(64, 64, ACCENT_DARK, (3, 70, 110))
    p[178], p[203] = bar(64, 64, RED, RED_DARK), bar(64, 64, RED_DARK, (120, 30, 28))
    p[212], p[213] = field(40, 56), field(40, 56, True)
    p[214], p[215] = bar(40, 56, MID, DARKER, 8), bar(40, 56, ACCENT, ACCENT_DARK, 8)
    p[136], p[211] = bar(40, 60, WHITE, LIGHT_GREY, 12, False), bar(40, 60, (220, 238, 250), ACCENT, 12, False)
    p[253], p[254] = bar(40, 50, (246, 246, 246), LIGHT_GREY, 8), bar(40, 50, ACCENT, ACCENT_DARK, 8)
    p[258], p[259] = bar(60, 72, (246, 246, 246), LIGHT_GREY, 14), bar(60, 72, ACCENT, ACCENT_DARK, 14)
    p[131] = dot(RED)
    p[134], p[135] = radio(False), radio(True)
    p[139] = dot(GREEN)
    p[140] = dot(YELLOW)
    p[158] = icon(48, ACCENT, 'i')
    p[207] = icon(48, GREEN, '+')
    for d in range(10):
        p[163 + d] = key_face(str(d))
    p[173] = key_face('bs')
    p[174] = keypad_background(480, 291, NUM_KEYS)
    p[175] = key_pressed(166)
    p[176] = key_pressed(315)
    p[179] = keypad_background(480, 359, PHONE_KEYS)
    p[194], p[195], p[196], p[197] = key_face('*'), key_face('#'), key_face('+'), key_face('P')
    p[209] = pill(24, 6, (100, 100, 100), 0.75)
    p[216] = ring_picture()
    p[218] = mask_picture()
    p[219] = strip(40, 8, (0, 0, 0), 0.22, 0.0)
    return p


def second_library():
    p = {}
    for k in range(8):
        p[101 + k] = spinner(k)
    p[110], p[111] = checkbox(False), checkbox(True)
    p[171], p[172] = checkbox(True), checkbox(False)
    p[112], p[113] = bar(64, 70, ACCENT, ACCENT_DARK), bar(64, 70, ACCENT_DARK, (3, 70, 110))
    # A light face: its caption is drawn in a fixed dark colour.
    p[147], p[146] = bar(64, 70, (246, 246, 246), LIGHT_GREY), bar(64, 70, (220, 238, 250), ACCENT)
    p[144], p[143] = bar(64, 70, (230, 230, 230), GREY), bar(64, 70, (200, 200, 200), GREY)
    p[145], p[174] = bar(64, 70, RED, RED_DARK), bar(64, 70, RED_DARK, (120, 30, 28))
    p[148], p[173] = bar(64, 70, GREEN, GREEN_DARK), bar(64, 70, GREEN_DARK, (30, 95, 44))
    p[175], p[176] = bar(64, 70, (250, 250, 250), LIGHT_GREY), bar(64, 70, (220, 238, 250), ACCENT)
    p[115] = strip(40, 72, DARK, 1.0, 1.0)
    p[118] = solid(40, 6, ACCENT)
    p[119] = segment(40, 56, MID)
    p[117] = segment(40, 56, ACCENT)
    p[116] = Canvas(2, 70)
    for y in range(70):
        p[116].blend(0, y, (20, 20, 20), 1.0)
        p[116].blend(1, y, (96, 96, 96), 1.0)
    p[123] = plain_glyph(32, 32, 'v', WHITE, 18, 3.5)
    p[122] = icon(32, ACCENT_LIGHT, 'v', WHITE)
    p[142] = plain_glyph(32, 32, 'x', WHITE, 18, 3.5)
    p[141] = icon(32, ACCENT_LIGHT, 'x', WHITE)
    p[124], p[125] = switch(True), switch(False)
    p[127] = icon(32, ACCENT, '>')
    p[128] = icon(32, GREY, '<')
    p[134] = frame(32, 32, 7, WHITE, GREY)
    p[138], p[139] = bubble(False), bubble(True)
    p[152] = plain_glyph(16, 26, '>', GREY, 20, 3)
    p[156] = icon(48, ACCENT, '+')
    p[320], p[321] = icon(48, RED, '-'), icon(48, RED_DARK, '-')
    p[161] = highlight(40, 52, True, False)
    p[162] = highlight(40, 52, False, True)
    p[163] = highlight(40, 52, False, False)
    body = Canvas(60, 64)
    body.shape(round_box(1, 3, 59, 58, 12), (24, 24, 24), 0.92)
    p[168] = body
    p[164] = Canvas(2, 40)
    for y in range(40):
        p[164].blend(0, y, (16, 16, 16), 0.9)
        p[164].blend(1, y, (110, 110, 110), 0.9)
    p[169], p[170] = triangle(26, 14, True, (24, 24, 24)), triangle(26, 14, True, ACCENT)
    p[183], p[184] = triangle(26, 14, False, (24, 24, 24)), triangle(26, 14, False, ACCENT)
    p[165] = field(48, 70)
    p[166], p[167] = icon(44, GREY, 'x'), icon(44, ACCENT, 'x')
    p[177] = solid(48, 48, (44, 44, 44))
    # Drawn as a nine-grid tiling rows 8..38 and columns 13..47: the corners and the shadow's
    # curves stay inside the fixed margins, so the tiled sides are the same on every row.
    hollow = border_frame(60, 46, 7, (110, 110, 110), 6, 1.5)
    p[178] = Canvas(60, 60)
    for i in range(14, 0, -1):
        p[178].shape(subtract(round_box(1, 1, 59, 46 + i, 7), round_box(3, 3, 57, 44, 6)), (0, 0, 0), 0.05)
    for y in range(46):
        for x in range(60):
            px = hollow.px[y * 60 + x]
            if px[3] > 0:
                p[178].blend(x, y, tuple(px[:3]), px[3])
    p[180] = pill(6, 24, (90, 90, 90), 0.8)
    for k, a in enumerate((0.6, 0.42, 0.26, 0.12)):
        p[265 + k] = pill(6, 24, (90, 90, 90), a)
    p[195] = Canvas(20, 2)
    p[196] = Canvas(2, 20)
    for i in range(20):
        a = 1.0 if 5 <= i < 15 else 0.5
        p[195].blend(i, 0, LIGHT_GREY, a); p[195].blend(i, 1, WHITE, a)
        p[196].blend(0, i, LIGHT_GREY, a); p[196].blend(1, i, WHITE, a)
    p[197] = solid(4, 4, (0, 0, 0), 0.5)
    p[301] = selection_handle()
    # The chat record's page icons: normal, pressed and disabled.
    for kind, ids in (('previous', (418, 419, 310)), ('next', (420, 421, 309))):
        p[ids[0]] = toolbar_icon(kind)
        p[ids[1]] = toolbar_icon(kind, ACCENT)
        p[ids[2]] = toolbar_icon(kind, WHITE, 0.3)
    kinds = {448: 'smile', 449: 'grin', 450: 'tongue', 452: 'sad', 453: 'wink', 454: 'cool', 455: 'unsure',
             456: 'surprised', 457: 'blush', 458: 'sealed', 459: 'neutral', 460: 'kiss', 461: 'jiong', 462: 'cry',
             463: 'angry', 464: 'sleepy', 465: 'sweat', 466: 'pig'}
    for pid, kind in kinds.items():
        p[pid] = smiley(kind)
    return p


def write_library(name, pictures):
    folder = os.path.join(HERE, name)
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        if old.endswith('.png'):
            os.remove(os.path.join(folder, old))
    lines = ['# The skin library "%s.dll": one PNG picture per RT_RCDATA identifier, made by gen_skins.py.' % name]
    for pid in sorted(pictures):
        file_name = '%d.png' % pid
        with open(os.path.join(folder, file_name), 'wb') as f:
            f.write(pictures[pid].png())
        lines.append('RCDATA %d %s/%s' % (pid, name, file_name))
    with open(os.path.join(HERE, name + '.manifest'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    write_library('jxres', first_library())
    write_library('JxResV2', second_library())
