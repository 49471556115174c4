#!/usr/bin/python3
"""Draws the program's own pictures (RT_RCDATA PNGs of JxKivo), its manifest and the gallery sheet.

The look follows the skin libraries (resources/skins/gen_skins.py): the same blue accent, greys, yellow
smileys with a warm edge, rounded shapes and straight alpha wherever a picture is drawn over something
(a transparent pixel is stored as 0x00FFFFFF). cairo draws, anti-aliased; Pillow writes the files. The
build only reads the committed output, so run this by hand after a change:
    /usr/bin/python3 resources/images/gen_images.py
"""
import math
import os
import random

import cairo
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The skins' palette, as 0..1 triples.


def rgb(r, g, b):
    return (r / 255.0, g / 255.0, b / 255.0)


ACCENT = rgb(6, 133, 205)
ACCENT_LIGHT = rgb(0, 204, 255)
ACCENT_DARK = rgb(4, 96, 150)
GREY = rgb(135, 138, 142)
LIGHT_GREY = rgb(200, 200, 200)
WHITE = rgb(255, 255, 255)
INK = rgb(60, 60, 60)
RED = rgb(214, 69, 65)
RED_DARK = rgb(160, 45, 42)
GREEN = rgb(60, 170, 80)
AMBER = rgb(245, 166, 35)
YELLOW = rgb(255, 204, 51)
YELLOW_EDGE = rgb(214, 150, 20)
FACE_INK = rgb(92, 58, 20)
TOOLBAR_GLYPH = rgb(214, 214, 214)
TEAR = rgb(80, 160, 235)
PINK = rgb(240, 110, 130)


# ---- canvas ---------------------------------------------------------------------------------------

class Pic:
    """One picture: a cairo surface, the backdrop it is shown on in the gallery and what it shows."""

    def __init__(self, w, h, backdrop='light'):
        self.w, self.h = w, h
        self.surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
        self.cr = cairo.Context(self.surface)
        self.cr.set_line_cap(cairo.LINE_CAP_ROUND)
        self.cr.set_line_join(cairo.LINE_JOIN_ROUND)
        self.backdrop = backdrop

    def image(self):
        self.surface.flush()
        data = bytes(self.surface.get_data())
        im = Image.frombuffer('RGBA', (self.w, self.h), data, 'raw', 'BGRa', 0, 1)
        # Straight alpha; a fully transparent pixel is white with alpha 0, as the platform expects.
        px = im.load()
        opaque = True
        for y in range(self.h):
            for x in range(self.w):
                r, g, b, a = px[x, y]
                if a == 0:
                    px[x, y] = (255, 255, 255, 0)
                if a != 255:
                    opaque = False
        return im.convert('RGB') if opaque else im


def fill(cr, colour, alpha=1.0):
    cr.set_source_rgba(colour[0], colour[1], colour[2], alpha)
    cr.fill()


def stroke(cr, colour, width, alpha=1.0):
    cr.set_source_rgba(colour[0], colour[1], colour[2], alpha)
    cr.set_line_width(width)
    cr.stroke()


def round_rect(cr, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def circle(cr, x, y, r):
    cr.new_sub_path()
    cr.arc(x, y, r, 0, 2 * math.pi)


def ellipse(cr, x, y, rx, ry, angle=0.0):
    cr.save()
    cr.translate(x, y)
    cr.rotate(angle)
    cr.scale(rx, ry)
    cr.new_sub_path()
    cr.arc(0, 0, 1, 0, 2 * math.pi)
    cr.restore()


def arc_deg(cr, x, y, r, a0, a1):
    cr.new_sub_path()
    cr.arc(x, y, r, math.radians(a0), math.radians(a1))


def poly(cr, pts, close=True):
    cr.move_to(*pts[0])
    for p in pts[1:]:
        cr.line_to(*p)
    if close:
        cr.close_path()


def lighten(c, k):
    return tuple(v + (1 - v) * k for v in c)


def darken(c, k):
    return tuple(v * (1 - k) for v in c)


def vgradient(y0, y1, top, bottom):
    g = cairo.LinearGradient(0, y0, 0, y1)
    g.add_color_stop_rgb(0, *top)
    g.add_color_stop_rgb(1, *bottom)
    return g


def heart_path(cr, x, y, s):
    """A heart of width about 2s centred on (x, y)."""
    cr.move_to(x, y + s * 0.95)
    cr.curve_to(x - s * 1.35, y + s * 0.05, x - s * 1.0, y - s * 1.05, x, y - s * 0.4)
    cr.curve_to(x + s * 1.0, y - s * 1.05, x + s * 1.35, y + s * 0.05, x, y + s * 0.95)
    cr.close_path()


def star_path(cr, x, y, r_out, r_in, points=5, rot=-90):
    pts = []
    for k in range(points * 2):
        r = r_out if k % 2 == 0 else r_in
        a = math.radians(rot + 180.0 / points * k)
        pts.append((x + r * math.cos(a), y + r * math.sin(a)))
    poly(cr, pts)


def drop_path(cr, x, y, r):
    """A tear drop with its round end at (x, y) and its point above."""
    cr.move_to(x, y - r * 2.3)
    cr.curve_to(x + r * 0.4, y - r * 1.4, x + r, y - r * 0.8, x + r, y)
    cr.arc(x, y, r, 0, math.pi)
    cr.curve_to(x - r, y - r * 0.8, x - r * 0.4, y - r * 1.4, x, y - r * 2.3)
    cr.close_path()


# ---- presence marks -----------------------------------------------------------------------------

def presence_mark(kind, size, backdrop='light'):
    """Online, away, invisible or offline as a round mark with a white rim, so that it reads on a face."""
    p = Pic(size, size, backdrop)
    cr = p.cr
    c = size / 2.0
    rim = max(1.5, size / 11.0)
    circle(cr, c, c, c - 0.5)
    fill(cr, WHITE)
    r = c - 0.5 - rim
    if kind == 'invisible':
        circle(cr, c, c, r)
        fill(cr, rgb(250, 250, 250))
        circle(cr, c, c, r - rim * 0.9)
        stroke(cr, GREY, rim * 1.1)
        return p
    colour = {'online': GREEN, 'away': AMBER, 'offline': rgb(160, 163, 167)}[kind]
    circle(cr, c, c, r)
    cr.set_source(vgradient(c - r, c + r, lighten(colour, 0.18), darken(colour, 0.08)))
    cr.fill()
    w = max(1.4, size / 12.0)
    if kind == 'away':
        # Clock hands.
        poly(cr, [(c, c - r * 0.62), (c, c), (c + r * 0.5, c + r * 0.3)], close=False)
        stroke(cr, WHITE, w)
    elif kind == 'online':
        poly(cr, [(c - r * 0.48, c + r * 0.02), (c - r * 0.12, c + r * 0.38), (c + r * 0.52, c - r * 0.36)],
             close=False)
        stroke(cr, WHITE, w)
    else:
        poly(cr, [(c - r * 0.45, c), (c + r * 0.45, c)], close=False)
        stroke(cr, WHITE, w)
    return p


# ---- list and header pictures --------------------------------------------------------------------

FACE_RADIUS = 10


def face_frame():
    """Laid over a 60 x 60 face centred in it: a soft outer line and a thin white inner rim."""
    p = Pic(64, 64, 'face_frame')
    cr = p.cr
    cr.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    round_rect(cr, 0.5, 0.5, 63, 63, FACE_RADIUS + 2)
    round_rect(cr, 2, 2, 60, 60, FACE_RADIUS)
    fill(cr, rgb(150, 150, 150), 0.55)
    round_rect(cr, 2, 2, 60, 60, FACE_RADIUS)
    round_rect(cr, 3.5, 3.5, 57, 57, FACE_RADIUS - 1.5)
    fill(cr, WHITE, 0.85)
    return p


def tile(cr, colour, size=60, x=0, y=0):
    round_rect(cr, x, y, size, size, FACE_RADIUS)
    cr.set_source(vgradient(y, y + size, lighten(colour, 0.2), darken(colour, 0.06)))
    cr.fill()


def person_glyph(cr, x, y, s, colour, alpha=1.0):
    """A head and shoulders; s is the head's radius, (x, y) its centre."""
    circle(cr, x, y, s)
    fill(cr, colour, alpha)
    cr.move_to(x - s * 1.9, y + s * 3.1)
    cr.curve_to(x - s * 1.9, y + s * 1.5, x - s * 1.0, y + s * 1.25, x, y + s * 1.25)
    cr.curve_to(x + s * 1.0, y + s * 1.25, x + s * 1.9, y + s * 1.5, x + s * 1.9, y + s * 3.1)
    cr.close_path()
    fill(cr, colour, alpha)


def group_glyph(cr, cx, cy, s, colour, back_colour):
    # Two people behind, one in front, each front figure cut out of the ones behind by a rim.
    for dx in (-1, 1):
        person_glyph(cr, cx + dx * s * 1.55, cy - s * 0.25, s * 0.78, colour, 0.72)
    cr.save()
    circle(cr, cx, cy + s * 0.2, s * 1.22)
    cr.move_to(cx - s * 2.25, cy + s * 3.6)
    cr.curve_to(cx - s * 2.25, cy + s * 1.4, cx - s * 1.2, cy + s * 1.25, cx, cy + s * 1.25)
    cr.curve_to(cx + s * 1.2, cy + s * 1.25, cx + s * 2.25, cy + s * 1.4, cx + s * 2.25, cy + s * 3.6)
    cr.close_path()
    fill(cr, back_colour)
    cr.restore()
    person_glyph(cr, cx, cy + s * 0.2, s, colour)


def group_icon(receiving):
    p = Pic(60, 60)
    cr = p.cr
    tile(cr, ACCENT if receiving else rgb(150, 153, 157))
    cr.save()
    round_rect(cr, 0, 0, 60, 60, FACE_RADIUS)
    cr.clip()
    group_glyph(cr, 30, 22, 7.2, WHITE, ACCENT if receiving else rgb(150, 153, 157))
    cr.restore()
    if not receiving:
        # A muted bell in the corner: messages of this group are not received.
        circle(cr, 46, 46, 11)
        fill(cr, WHITE)
        circle(cr, 46, 46, 9.3)
        fill(cr, RED)
        bell(cr, 46, 46.5, 5.2, WHITE)
        poly(cr, [(40.5, 40.5), (51.5, 51.5)], close=False)
        stroke(cr, WHITE, 2.0)
    return p


def bell(cr, x, y, s, colour):
    cr.move_to(x - s, y + s * 0.55)
    cr.curve_to(x - s * 0.7, y + s * 0.2, x - s * 0.75, y - s * 0.2, x - s * 0.7, y - s * 0.45)
    cr.curve_to(x - s * 0.6, y - s * 1.05, x + s * 0.6, y - s * 1.05, x + s * 0.7, y - s * 0.45)
    cr.curve_to(x + s * 0.75, y - s * 0.2, x + s * 0.7, y + s * 0.2, x + s, y + s * 0.55)
    cr.close_path()
    fill(cr, colour)
    circle(cr, x, y + s * 0.78, s * 0.27)
    fill(cr, colour)


def system_icon():
    p = Pic(60, 60)
    cr = p.cr
    tile(cr, rgb(242, 140, 40))
    # A megaphone: the service speaking to the user.
    poly(cr, [(15, 26), (24, 26), (40, 16), (40, 44), (24, 34), (15, 34)])
    fill(cr, WHITE)
    round_rect(cr, 19, 33, 6, 11, 2)
    fill(cr, WHITE)
    for k, r in enumerate((6, 11)):
        arc_deg(cr, 41, 30, r, -40, 40)
        stroke(cr, WHITE, 2.4, 1.0 - 0.3 * k)
    return p


def badge(w, h, r, backdrop):
    """The red unread badge; the count is drawn over it."""
    p = Pic(w, h, backdrop)
    cr = p.cr
    round_rect(cr, 0.5, 0.5, w - 1, h - 1, r)
    fill(cr, WHITE)
    round_rect(cr, 2.3, 2.3, w - 4.6, h - 4.6, r - 1.8)
    cr.set_source(vgradient(2, h - 2, rgb(238, 88, 80), rgb(200, 52, 48)))
    cr.fill()
    return p


def chevron(direction, colour, size=24, backdrop='header'):
    p = Pic(size, size, backdrop)
    cr = p.cr
    c, s = size / 2.0, size * 0.22
    pts = {'down': [(c - 1.9 * s, c - s), (c, c + s), (c + 1.9 * s, c - s)],
           'right': [(c - s, c - 1.9 * s), (c + s, c), (c - s, c + 1.9 * s)]}[direction]
    poly(cr, pts, close=False)
    stroke(cr, colour, size / 8.0)
    return p


def drop_button(pressed):
    p = Pic(60, 64)
    cr = p.cr
    if pressed:
        round_rect(cr, 8, 10, 44, 44, 10)
        fill(cr, ACCENT)
    poly(cr, [(21, 28), (39, 28), (30, 39)])
    cr.set_line_width(2)
    cr.set_source_rgb(*(WHITE if pressed else GREY))
    cr.fill_preserve()
    cr.stroke()
    return p


def account_icon():
    p = Pic(40, 40)
    cr = p.cr
    circle(cr, 20, 20, 18)
    fill(cr, rgb(225, 236, 245))
    cr.save()
    circle(cr, 20, 20, 18)
    cr.clip()
    person_glyph(cr, 20, 15.5, 5.8, ACCENT)
    cr.restore()
    circle(cr, 20, 20, 18)
    stroke(cr, ACCENT, 1.5)
    return p


def picker_pressed():
    p = Pic(68, 62, 'picker')
    cr = p.cr
    round_rect(cr, 1, 1, 66, 60, 12)
    fill(cr, ACCENT, 0.9)
    round_rect(cr, 1, 1, 66, 60, 12)
    stroke(cr, ACCENT_LIGHT, 1.5)
    return p


def copy_popup():
    """The copy popup: a dark tab with a pointer above the pressed message, which an accent ring frames.
    Drawn as a vertical 3-slice keeping the top 73 and bottom 44 rows; the first and last rows are not
    part of the source."""
    w, h = 480, 140
    p = Pic(w, h, 'light')
    cr = p.cr
    # Ring around the message, from row 55 down to 23 rows above the bottom.
    round_rect(cr, 5, 57, w - 10, h - 1 - 57 - 6, 16)
    fill(cr, ACCENT, 0.08)
    round_rect(cr, 5, 57, w - 10, h - 1 - 57 - 6, 16)
    stroke(cr, ACCENT, 3)
    # The tab the label "复制" sits on; the label spans the whole width, so the tab is centred.
    # Centred on the label's 55 rows.
    round_rect(cr, w / 2 - 70, 5, 140, 45, 12)
    poly(cr, [(w / 2 - 11, 49), (w / 2 + 11, 49), (w / 2, 58)])
    cr.set_source_rgba(0.1, 0.1, 0.1, 0.92)
    cr.fill()
    round_rect(cr, w / 2 - 69, 6, 138, 20, 11)
    fill(cr, WHITE, 0.08)
    return p


# ---- toolbar pictures ---------------------------------------------------------------------------

def toolbar_icon(kind, pressed):
    """Bottom-bar page icons, 80 x 64 so that the pressed plate and the glyph share one centre."""
    p = Pic(80, 64, 'toolbar')
    cr = p.cr
    if pressed:
        round_rect(cr, 4, 3, 72, 58, 12)
        cr.set_source(vgradient(3, 61, rgb(20, 150, 220), ACCENT_DARK))
        cr.fill()
        round_rect(cr, 5, 4, 70, 26, 11)
        fill(cr, WHITE, 0.12)
    colour = WHITE if pressed else TOOLBAR_GLYPH
    back = ACCENT if pressed else rgb(52, 52, 52)
    cx, cy = 40, 32
    if kind == 'contacts':
        person_glyph(cr, cx, cy - 10, 7.5, colour)
    elif kind == 'groups':
        group_glyph(cr, cx, cy - 9, 6.0, colour, back)
    else:
        # Two overlapping speech bubbles.
        round_rect(cr, cx - 4, cy - 14, 21, 17, 6)
        poly(cr, [(cx + 9, cy + 2), (cx + 15, cy + 2), (cx + 16, cy + 8)])
        fill(cr, colour, 0.7)
        round_rect(cr, cx - 19, cy - 8, 26, 20, 7)
        fill(cr, back)
        round_rect(cr, cx - 17, cy - 6, 22, 16, 5.5)
        poly(cr, [(cx - 12, cy + 9), (cx - 5, cy + 9), (cx - 14, cy + 16)])
        fill(cr, colour)
        for k in range(3):
            circle(cr, cx - 12 + k * 6, cy + 2, 1.6)
            fill(cr, back)
    return p


def title_icon(kind, pressed):
    """The chat toolbar's middle button: faces or keyboard, drawn beside its text."""
    p = Pic(40, 40, 'toolbar')
    cr = p.cr
    colour = ACCENT_LIGHT if pressed else TOOLBAR_GLYPH
    if kind == 'faces':
        circle(cr, 20, 20, 15)
        stroke(cr, colour, 2.6)
        for ex in (14.5, 25.5):
            ellipse(cr, ex, 16.5, 1.9, 2.4)
            fill(cr, colour)
        arc_deg(cr, 20, 20, 8.5, 25, 155)
        stroke(cr, colour, 2.6)
    else:
        round_rect(cr, 3.5, 9.5, 33, 22, 4)
        stroke(cr, colour, 2.4)
        for row in range(2):
            for k in range(5):
                round_rect(cr, 7.3 + k * 5.5, 13.5 + row * 5, 3.4, 3, 0.8)
                fill(cr, colour)
        round_rect(cr, 12, 24, 16, 3, 1)
        fill(cr, colour)
    return p


# ---- the logo -----------------------------------------------------------------------------------

def letter_strokes():
    """The word "Kivo" as strokes on a grid: x from 0, y 0 (cap) to 10 (base line)."""
    o = [(a, b) for a, b in ((math.cos(math.radians(t)) * 3.2 + 23.2, math.sin(math.radians(t)) * 3.5 + 6.5)
                             for t in range(0, 361, 10))]
    return [
        [(0, 0), (0, 10)], [(5.6, 0), (0.4, 5.6)], [(2.0, 4.2), (6.0, 10)],
        [(9.6, 3), (9.6, 10)], [(9.6, -0.1), (9.6, 0.0)],
        [(12.6, 3), (15.5, 10), (18.4, 3)],
        o,
    ]


def logo():
    w, h = 480, 231
    p = Pic(w, h, 'none')
    cr = p.cr
    cr.set_source(vgradient(0, h, rgb(18, 150, 220), rgb(4, 104, 170)))
    cr.paint()
    # Soft rings for depth.
    for k, (x, y, r, a) in enumerate(((420, 20, 130, 0.07), (60, 230, 150, 0.06), (300, 250, 90, 0.05))):
        circle(cr, x, y, r)
        fill(cr, WHITE, a)
    # The mark: a speech bubble with a smile.
    bx, by = 136, 112
    cr.save()
    cr.translate(0, 4)
    round_rect(cr, bx - 52, by - 44, 104, 80, 30)
    poly(cr, [(bx - 26, by + 30), (bx - 4, by + 30), (bx - 36, by + 58)])
    fill(cr, (0, 0, 0), 0.12)
    cr.restore()
    round_rect(cr, bx - 52, by - 44, 104, 80, 30)
    poly(cr, [(bx - 26, by + 30), (bx - 4, by + 30), (bx - 36, by + 56)])
    fill(cr, WHITE)
    for ex in (bx - 17, bx + 17):
        ellipse(cr, ex, by - 10, 5.5, 7)
        fill(cr, ACCENT)
    arc_deg(cr, bx, by - 8, 24, 30, 150)
    stroke(cr, ACCENT, 7)
    # The word, white, in strokes.
    cr.save()
    cr.translate(214, 80)
    cr.scale(6.6, 6.6)
    for s in letter_strokes():
        poly(cr, s, close=False)
        cr.set_source_rgba(1, 1, 1, 1)
        cr.set_line_width(1.45)
        cr.stroke()
    cr.restore()
    # A thin underline of light under the word.
    round_rect(cr, 214, 166, 188, 4, 2)
    fill(cr, ACCENT_LIGHT, 0.9)
    return p


# ---- emoticons ----------------------------------------------------------------------------------
# A 40 x 40 yellow face with features chosen from the tables below, or a small object. Every emoticon
# is one entry of EMOTICONS: (meaning, what to draw).

TINTS = {
    None: (rgb(255, 230, 120), rgb(250, 190, 40), YELLOW_EDGE),
    'red': (rgb(255, 150, 110), rgb(232, 78, 58), rgb(180, 50, 35)),
    'green': (rgb(210, 235, 140), rgb(150, 200, 80), rgb(100, 150, 50)),
    'blue': (rgb(205, 235, 255), rgb(130, 190, 240), rgb(70, 130, 190)),
    'pink': (rgb(255, 205, 215), rgb(245, 140, 165), rgb(200, 90, 120)),
    'purple': (rgb(205, 160, 240), rgb(150, 90, 210), rgb(100, 55, 150)),
}
EX, EY = (14.0, 26.0), 17.0


def face_base(cr, tint=None, cy=21.0):
    hi, lo, edge = TINTS[tint]
    g = cairo.RadialGradient(15, cy - 7, 2, 20, cy, 19)
    g.add_color_stop_rgb(0, *hi)
    g.add_color_stop_rgb(1, *lo)
    circle(cr, 20, cy, 17.6)
    cr.set_source(g)
    cr.fill()
    circle(cr, 20, cy, 17.6)
    stroke(cr, edge, 1.3)


def ink_line(cr, pts, w=1.9, colour=FACE_INK):
    poly(cr, pts, close=False)
    stroke(cr, colour, w)


def eyes(cr, kind):
    l, r = EX
    y = EY
    if kind == 'dot':
        for x in (l, r):
            ellipse(cr, x, y, 2.1, 2.8)
            fill(cr, FACE_INK)
    elif kind == 'tiny':
        for x in (l, r):
            circle(cr, x, y, 1.5)
            fill(cr, FACE_INK)
    elif kind in ('big', 'roll', 'side', 'teary', 'mismatch', 'shine'):
        for i, x in enumerate((l, r)):
            rx, ry = 4.2, 4.9
            if kind == 'mismatch' and i == 1:
                rx, ry = 2.6, 3.0
            ellipse(cr, x, y, rx, ry)
            fill(cr, WHITE)
            ellipse(cr, x, y, rx, ry)
            stroke(cr, FACE_INK, 1.1)
            px, py = {'roll': (0, -2.6), 'side': (2.0, 0.6)}.get(kind, (0.4, 0.8))
            pr = 2.4 if kind != 'shine' else 3.1
            if kind == 'mismatch' and i == 1:
                pr, px, py = 1.3, 0.3, 0.4
            circle(cr, x + px, y + py, pr)
            fill(cr, FACE_INK)
            if kind in ('shine', 'teary', 'big'):
                circle(cr, x + px - 1.0, y + py - 1.2, 1.0 if kind != 'shine' else 1.3)
                fill(cr, WHITE)
            if kind == 'teary':
                cr.save()
                ellipse(cr, x, y, rx, ry)
                cr.clip()
                cr.rectangle(x - 5, y + 1.8, 10, 4)
                fill(cr, TEAR, 0.75)
                cr.restore()
        if kind == 'side':
            for x in (l, r):
                ink_line(cr, [(x - 4.4, y - 1.6), (x + 4.4, y - 1.6)], 1.8)
    elif kind == 'happy':
        for x in (l, r):
            arc_deg(cr, x, y + 1.6, 3.4, 200, 340)
            stroke(cr, FACE_INK, 2.0)
    elif kind == 'sadclosed':
        for x in (l, r):
            arc_deg(cr, x, y - 1.4, 3.2, 20, 160)
            stroke(cr, FACE_INK, 2.0)
    elif kind == 'flat':
        for x in (l, r):
            ink_line(cr, [(x - 3.2, y), (x + 3.2, y)], 2.0)
    elif kind == 'half':
        for x in (l, r):
            ink_line(cr, [(x - 3.4, y - 0.2), (x + 3.4, y - 0.2)], 1.6)
            arc_deg(cr, x, y - 0.2, 2.4, 0, 180)
            fill(cr, FACE_INK)
    elif kind == 'wink':
        ellipse(cr, l, y, 2.1, 2.8)
        fill(cr, FACE_INK)
        arc_deg(cr, r, y + 1.6, 3.4, 200, 340)
        stroke(cr, FACE_INK, 2.0)
    elif kind == 'heart':
        for x in (l, r):
            heart_path(cr, x, y + 0.3, 3.7)
            fill(cr, rgb(230, 40, 60))
    elif kind == 'star':
        for x in (l, r):
            star_path(cr, x, y + 0.3, 4.8, 2.0)
            fill(cr, rgb(255, 255, 255))
            star_path(cr, x, y + 0.3, 4.8, 2.0)
            stroke(cr, rgb(235, 110, 30), 1.2)
    elif kind == 'x':
        for x in (l, r):
            ink_line(cr, [(x - 2.6, y - 2.6), (x + 2.6, y + 2.6)], 2.0)
            ink_line(cr, [(x - 2.6, y + 2.6), (x + 2.6, y - 2.6)], 2.0)
    elif kind == 'spiral':
        for x in (l, r):
            pts = [(x + 0.36 * t * math.cos(t), y + 0.36 * t * math.sin(t)) for t in
                   [k * 0.25 for k in range(0, 51)]]
            ink_line(cr, pts, 1.3)
    elif kind == 'squint':
        ink_line(cr, [(l - 3, y - 2.8), (l + 2.6, y), (l - 3, y + 2.8)], 2.0)
        ink_line(cr, [(r + 3, y - 2.8), (r - 2.6, y), (r + 3, y + 2.8)], 2.0)
    elif kind == 'sunglasses':
        for x in (l, r):
            round_rect(cr, x - 5.6, y - 3.6, 11.2, 7.6, 3.2)
            fill(cr, rgb(30, 30, 34))
            ink_line(cr, [(x - 3.5, y - 1.5), (x - 1.0, y - 1.5)], 1.2, rgb(120, 120, 130))
        ink_line(cr, [(l + 5.4, y - 2.2), (r - 5.4, y - 2.2)], 1.6, rgb(30, 30, 34))
        ink_line(cr, [(l - 5.4, y - 2.4), (3.4, y - 4)], 1.4, rgb(30, 30, 34))
        ink_line(cr, [(r + 5.4, y - 2.4), (36.6, y - 4)], 1.4, rgb(30, 30, 34))
    elif kind == 'glasses':
        for x in (l, r):
            circle(cr, x, y, 4.6)
            fill(cr, WHITE, 0.6)
            circle(cr, x, y, 4.6)
            stroke(cr, rgb(40, 40, 40), 1.5)
            circle(cr, x + 0.4, y + 0.6, 1.7)
            fill(cr, FACE_INK)
        ink_line(cr, [(l + 4.6, y - 0.6), (r - 4.6, y - 0.6)], 1.4, rgb(40, 40, 40))
    elif kind == 'money':
        for x in (l, r):
            circle(cr, x, y, 4.6)
            fill(cr, rgb(60, 160, 70))
            cr.move_to(x + 2.0, y - 2.0)
            cr.curve_to(x + 1.0, y - 3.4, x - 2.4, y - 2.8, x - 1.8, y - 0.9)
            cr.curve_to(x - 1.2, y + 0.4, x + 2.4, y + 0.1, x + 1.9, y + 1.9)
            cr.curve_to(x + 1.4, y + 3.4, x - 1.4, y + 3.2, x - 2.2, y + 2.0)
            stroke(cr, WHITE, 1.2)
            ink_line(cr, [(x, y - 4.0), (x, y + 4.0)], 1.0, WHITE)
    elif kind == 'angry':
        for x, s in ((l, 1), (r, -1)):
            ellipse(cr, x, y + 1.0, 2.1, 2.4)
            fill(cr, FACE_INK)
            ink_line(cr, [(x - 4.2 * s, y - 4.2), (x + 3.2 * s, y - 1.4)], 2.2)
    elif kind == 'cry':
        for x in (l, r):
            ink_line(cr, [(x - 3.4, y - 1.2), (x, y + 1.2), (x + 3.4, y - 1.2)], 2.0)


def brows(cr, kind):
    l, r = EX
    y = EY - 6.5
    if kind == 'angry':
        ink_line(cr, [(l - 4, y - 1), (l + 3.5, y + 2)], 2.0)
        ink_line(cr, [(r + 4, y - 1), (r - 3.5, y + 2)], 2.0)
    elif kind == 'worried':
        ink_line(cr, [(l - 4, y + 1.6), (l + 3.5, y - 1)], 1.8)
        ink_line(cr, [(r + 4, y + 1.6), (r - 3.5, y - 1)], 1.8)
    elif kind == 'raised':
        for x in (l, r):
            arc_deg(cr, x, y + 1.5, 4, 215, 325)
            stroke(cr, FACE_INK, 1.8)
    elif kind == 'one':
        ink_line(cr, [(l - 3.5, y + 1.2), (l + 3.5, y + 1.2)], 1.8)
        arc_deg(cr, r, y + 0.5, 4, 210, 330)
        stroke(cr, FACE_INK, 1.8)


def mouth(cr, kind):
    cx, y = 20.0, 27.5
    if kind == 'smile':
        arc_deg(cr, cx, y - 5.5, 7.5, 30, 150)
        stroke(cr, FACE_INK, 2.0)
    elif kind == 'small':
        arc_deg(cr, cx, y - 3, 4, 35, 145)
        stroke(cr, FACE_INK, 1.9)
    elif kind in ('grin', 'laugh', 'bigopen'):
        top = y - 2.5 if kind != 'bigopen' else y - 3.5
        cr.move_to(cx - 8.5, top)
        cr.curve_to(cx - 8, top + 10.5, cx + 8, top + 10.5, cx + 8.5, top)
        cr.close_path()
        fill(cr, rgb(120, 40, 30))
        cr.save()
        cr.move_to(cx - 8.5, top)
        cr.curve_to(cx - 8, top + 10.5, cx + 8, top + 10.5, cx + 8.5, top)
        cr.close_path()
        cr.clip()
        if kind == 'grin':
            cr.rectangle(cx - 9, top - 1, 18, 3.8)
            fill(cr, WHITE)
        else:
            ellipse(cr, cx, top + 8.5, 5, 3.6)
            fill(cr, rgb(240, 100, 100))
            cr.rectangle(cx - 9, top - 1, 18, 2.6)
            fill(cr, WHITE)
        cr.restore()
        cr.move_to(cx - 8.5, top)
        cr.curve_to(cx - 8, top + 10.5, cx + 8, top + 10.5, cx + 8.5, top)
        cr.close_path()
        stroke(cr, FACE_INK, 1.3)
    elif kind == 'o':
        ellipse(cr, cx, y, 2.8, 3.2)
        stroke(cr, FACE_INK, 1.8)
    elif kind == 'O':
        ellipse(cr, cx, y + 0.5, 4.2, 5.2)
        fill(cr, rgb(120, 40, 30))
        ellipse(cr, cx, y + 0.5, 4.2, 5.2)
        stroke(cr, FACE_INK, 1.3)
    elif kind == 'yawn':
        ellipse(cr, cx, y + 0.5, 6.0, 5.4)
        fill(cr, rgb(120, 40, 30))
        ellipse(cr, cx, y + 3.5, 3.6, 1.8)
        fill(cr, rgb(240, 100, 100))
    elif kind == 'flat':
        ink_line(cr, [(cx - 6, y), (cx + 6, y)], 2.0)
    elif kind == 'frown':
        arc_deg(cr, cx, y + 6, 7, 215, 325)
        stroke(cr, FACE_INK, 2.0)
    elif kind == 'smallfrown':
        arc_deg(cr, cx, y + 4, 4, 220, 320)
        stroke(cr, FACE_INK, 1.9)
    elif kind == 'wavy':
        pts = [(cx - 7 + t * 0.5, y + 1.4 * math.sin(t * 0.5 * 1.1)) for t in range(0, 29)]
        ink_line(cr, pts, 1.8)
    elif kind == 'zigzag':
        ink_line(cr, [(cx - 7, y + 1), (cx - 4.5, y - 1), (cx - 1.5, y + 1), (cx + 1.5, y - 1), (cx + 4.5, y + 1),
                      (cx + 7, y - 1)], 1.7)
    elif kind == 'tongue':
        arc_deg(cr, cx, y - 5.5, 7.5, 30, 150)
        stroke(cr, FACE_INK, 2.0)
        cr.move_to(cx - 1.5, y + 1.4)
        cr.curve_to(cx - 1.5, y + 7.5, cx + 6.5, y + 7.5, cx + 5.5, y + 0.6)
        cr.close_path()
        fill(cr, rgb(235, 90, 100))
        ink_line(cr, [(cx + 2.1, y + 2), (cx + 2.3, y + 4.3)], 0.9, rgb(190, 50, 60))
    elif kind == 'kiss':
        cr.move_to(cx - 1.0, y - 3.6)
        cr.curve_to(cx + 3.6, y - 3.6, cx + 3.6, y - 0.4, cx, y)
        cr.curve_to(cx + 3.6, y + 0.4, cx + 3.6, y + 3.6, cx - 1.0, y + 3.6)
        stroke(cr, FACE_INK, 1.9)
    elif kind == 'grimace':
        round_rect(cr, cx - 8, y - 3.5, 16, 7, 3)
        fill(cr, WHITE)
        for k in (-4, 0, 4):
            ink_line(cr, [(cx + k, y - 3.3), (cx + k, y + 3.3)], 0.9)
        ink_line(cr, [(cx - 8, y), (cx + 8, y)], 0.9)
        round_rect(cr, cx - 8, y - 3.5, 16, 7, 3)
        stroke(cr, FACE_INK, 1.3)
    elif kind == 'smirk':
        cr.move_to(cx - 6, y + 0.5)
        cr.curve_to(cx - 1, y + 2.5, cx + 4, y + 1.2, cx + 7, y - 3)
        stroke(cr, FACE_INK, 2.0)
    elif kind == 'zip':
        ink_line(cr, [(cx - 8, y), (cx + 8, y)], 2.0)
        for k in range(-6, 7, 3):
            ink_line(cr, [(cx + k, y - 2), (cx + k, y + 2)], 1.1)
        round_rect(cr, cx + 7, y - 1.5, 3.5, 5, 1)
        fill(cr, rgb(150, 150, 150))
    elif kind == 'buck':
        arc_deg(cr, cx, y - 5.5, 7.5, 30, 150)
        stroke(cr, FACE_INK, 2.0)
        cr.rectangle(cx - 2.6, y + 1.6, 2.5, 3)
        cr.rectangle(cx + 0.2, y + 1.6, 2.5, 3)
        fill(cr, WHITE)
        cr.rectangle(cx - 2.6, y + 1.6, 5.3, 3)
        stroke(cr, FACE_INK, 0.8)
    elif kind == 'chatter':
        round_rect(cr, cx - 7, y - 3, 14, 6, 2.5)
        fill(cr, WHITE)
        ink_line(cr, [(cx - 6.5, y), (cx - 4, y - 1.5), (cx - 1.5, y + 1.5), (cx + 1.5, y - 1.5), (cx + 4, y + 1.5),
                      (cx + 6.5, y)], 1.0)
        round_rect(cr, cx - 7, y - 3, 14, 6, 2.5)
        stroke(cr, FACE_INK, 1.2)
    elif kind == 'pout':
        ellipse(cr, cx + 1, y + 0.5, 2.6, 2.0)
        fill(cr, rgb(210, 80, 80))
    elif kind == 'none':
        pass


def extras(cr, names):
    l, r = EX
    for n in names:
        if n == 'blush':
            for x in (l - 3, r + 3):
                ellipse(cr, x, 23.5, 3.6, 2.2)
                fill(cr, rgb(245, 110, 110), 0.55)
        elif n == 'bigblush':
            for x in (l - 2, r + 2):
                ellipse(cr, x, 23.0, 4.8, 3.0)
                fill(cr, rgb(240, 80, 90), 0.7)
        elif n == 'tear':
            drop_path(cr, r + 1.5, 25.5, 2.1)
            fill(cr, TEAR)
        elif n == 'streams':
            for x in (l, r):
                round_rect(cr, x - 1.8, EY + 1.5, 3.6, 17, 1.8)
                fill(cr, TEAR, 0.9)
        elif n == 'joytears':
            for x, s in ((l - 4.5, -1), (r + 4.5, 1)):
                drop_path(cr, x + s * 1.2, 23, 2.4)
                fill(cr, TEAR)
        elif n == 'sweat':
            drop_path(cr, 33, 12.5, 2.4)
            fill(cr, TEAR)
            drop_path(cr, 33, 12.5, 2.4)
            stroke(cr, WHITE, 0.8)
        elif n == 'vein':
            for k in range(4):
                a = math.radians(45 + k * 90)
                ink_line(cr, [(32 + 1.2 * math.cos(a), 8 + 1.2 * math.sin(a)),
                              (32 + 4 * math.cos(a + 0.35), 8 + 4 * math.sin(a + 0.35))], 1.6, rgb(200, 30, 30))
        elif n == 'zzz':
            for k, (x, y, s) in enumerate(((28, 9, 4.2), (33.5, 4.5, 3.2))):
                ink_line(cr, [(x, y), (x + s, y), (x, y + s), (x + s, y + s)], 1.4, ACCENT)
        elif n == 'bubble':
            circle(cr, 26.5, 30.5, 3.6)
            fill(cr, rgb(200, 235, 255), 0.9)
            circle(cr, 26.5, 30.5, 3.6)
            stroke(cr, TEAR, 0.9)
        elif n == 'question':
            arc_deg(cr, 33.5, 7.0, 3.4, 190, 400)
            cr.line_to(33.5, 13.0)
            stroke(cr, ACCENT, 2.0)
            circle(cr, 33.5, 16.6, 1.2)
            fill(cr, ACCENT)
        elif n == 'exclaim':
            ink_line(cr, [(34, 2.5), (34, 10.5)], 2.6, RED)
            circle(cr, 34, 14.3, 1.4)
            fill(cr, RED)
        elif n == 'halo':
            ellipse(cr, 20, 3.6, 10, 2.6)
            stroke(cr, rgb(255, 215, 0), 2.0)
        elif n == 'horns':
            for s in (-1, 1):
                poly(cr, [(20 + s * 8, 7.0), (20 + s * 15.5, 0.5), (20 + s * 13.5, 11)])
                fill(cr, rgb(120, 60, 170))
        elif n == 'hearts':
            for x, y, s in ((6, 8, 3.2), (34, 6, 3.8), (35, 33, 2.8)):
                heart_path(cr, x, y, s)
                fill(cr, rgb(235, 50, 80))
        elif n == 'sidekiss':
            heart_path(cr, 34, 30, 3.4)
            fill(cr, rgb(235, 50, 80))
        elif n == 'sparkle':
            for x, y, s in ((5, 7, 3.8), (35, 9, 3.0)):
                star_path(cr, x, y, s, s * 0.3, 4, -90)
                fill(cr, rgb(255, 200, 0))
        elif n == 'bandage':
            cr.save()
            cr.translate(27, 9)
            cr.rotate(math.radians(30))
            round_rect(cr, -6, -2.2, 12, 4.4, 1.6)
            fill(cr, rgb(250, 230, 200))
            round_rect(cr, -6, -2.2, 12, 4.4, 1.6)
            stroke(cr, rgb(200, 160, 120), 0.8)
            cr.rectangle(-2, -2.2, 4, 4.4)
            fill(cr, rgb(230, 200, 170))
            cr.restore()
        elif n == 'mask':
            cr.move_to(8.5, 23)
            cr.curve_to(14, 20.5, 26, 20.5, 31.5, 23)
            cr.line_to(30.5, 32)
            cr.curve_to(26, 35.5, 14, 35.5, 9.5, 32)
            cr.close_path()
            fill(cr, WHITE)
            for y in (25.5, 29):
                ink_line(cr, [(11, y), (29, y)], 0.8, rgb(180, 180, 190))
            ink_line(cr, [(8.5, 23), (3.8, 19)], 0.9, rgb(180, 180, 190))
            ink_line(cr, [(31.5, 23), (36.2, 19)], 0.9, rgb(180, 180, 190))
        elif n == 'steam':
            for s in (-1, 1):
                x = 20 + s * 13
                for k, (dx, dy, rr) in enumerate(((0, 5.5, 3.4), (s * 2.6, 2.6, 2.6), (-s * 1.8, 2.2, 2.4))):
                    circle(cr, x + dx, dy + 0.5, rr)
                    fill(cr, rgb(236, 236, 240))
                    circle(cr, x + dx, dy + 0.5, rr)
                    stroke(cr, rgb(160, 160, 170), 0.8)
        elif n == 'heat':
            for x in (12, 20, 28):
                cr.move_to(x, 7)
                cr.curve_to(x - 2.5, 5, x + 2.5, 3, x, 0.8)
                stroke(cr, rgb(240, 90, 50), 1.4)
        elif n == 'headband':
            cr.save()
            circle(cr, 20, 21, 17.6)
            cr.clip()
            cr.rectangle(0, 5.5, 40, 4.6)
            fill(cr, RED)
            cr.restore()
            poly(cr, [(33, 8.5), (38.5, 4.5), (38.5, 12.5)])
            fill(cr, RED)
        elif n == 'party':
            poly(cr, [(21, 5.5), (31, 1), (28.5, 12)])
            fill(cr, rgb(90, 170, 240))
            circle(cr, 31, 1.6, 1.6)
            fill(cr, rgb(255, 90, 120))
            for x, y, c in ((5, 8, RED), (8, 3, GREEN), (35, 15, rgb(150, 90, 210))):
                round_rect(cr, x, y, 2.6, 2.6, 0.6)
                fill(cr, c)
        elif n == 'hand_mouth':
            ellipse(cr, 20, 30.5, 7.5, 5, -0.15)
            fill(cr, rgb(255, 200, 60))
            ellipse(cr, 20, 30.5, 7.5, 5, -0.15)
            stroke(cr, YELLOW_EDGE, 1.1)
            for k in (-3, 0, 3):
                ink_line(cr, [(17 + k, 27.5), (18.5 + k, 30)], 0.9, YELLOW_EDGE)
        elif n == 'wave':
            cr.save()
            cr.translate(32, 28)
            cr.rotate(math.radians(-15))
            cr.scale(1.3, 1.3)
            round_rect(cr, -4.5, -4, 9, 10, 3.5)
            fill(cr, rgb(255, 210, 70))
            for k in range(4):
                round_rect(cr, -4.6 + k * 2.4, -9.5 + (1.5 if k in (0, 3) else 0), 2.2, 8, 1.1)
                fill(cr, rgb(255, 210, 70))
            round_rect(cr, -4.5, -4, 9, 10, 3.5)
            stroke(cr, YELLOW_EDGE, 0.9)
            cr.restore()
            for k in range(2):
                arc_deg(cr, 32, 24, 7 + k * 2.8, -60, -10)
                stroke(cr, ACCENT, 1.2)
        elif n == 'shiver':
            for s in (-1, 1):
                for k in range(2):
                    x = 20 + s * (19.5 + k * 2.5)
                    ink_line(cr, [(x, 15), (x - s * 1, 19), (x, 23), (x - s * 1, 27)], 1.0, ACCENT)
        elif n == 'dots':
            for k in range(3):
                circle(cr, 27 + k * 4.2, 5.5, 1.4)
                fill(cr, INK)
        elif n == 'bluetop':
            cr.save()
            circle(cr, 20, 21, 17.6)
            cr.clip()
            g = cairo.LinearGradient(0, 3, 0, 16)
            g.add_color_stop_rgba(0, 0.35, 0.45, 0.85, 0.85)
            g.add_color_stop_rgba(1, 0.35, 0.45, 0.85, 0.0)
            cr.rectangle(0, 0, 40, 17)
            cr.set_source(g)
            cr.fill()
            cr.restore()
        elif n == 'drool':
            drop_path(cr, 24.5, 35, 1.9)
            fill(cr, TEAR)
        elif n == 'puff':
            for k, (x, y, rr) in enumerate(((33, 31, 2.6), (36.5, 28.5, 1.8))):
                circle(cr, x, y, rr)
                fill(cr, WHITE)
                circle(cr, x, y, rr)
                stroke(cr, rgb(170, 170, 170), 0.8)
        elif n == 'fist':
            round_rect(cr, 29, 25, 10, 9, 3.5)
            fill(cr, rgb(255, 210, 70))
            round_rect(cr, 29, 25, 10, 9, 3.5)
            stroke(cr, YELLOW_EDGE, 1.0)
            for k in (1, 2):
                ink_line(cr, [(29 + k * 3.3, 25.6), (29 + k * 3.3, 28.5)], 0.9, YELLOW_EDGE)
        elif n == 'music':
            ink_line(cr, [(33, 4), (33, 12)], 1.4, ACCENT)
            ink_line(cr, [(33, 4), (37.5, 3)], 1.6, ACCENT)
            ellipse(cr, 31.5, 12.2, 2.1, 1.6, -0.4)
            fill(cr, ACCENT)
        elif n == 'bulb':
            circle(cr, 33.5, 6, 3.8)
            fill(cr, rgb(255, 235, 120))
            circle(cr, 33.5, 6, 3.8)
            stroke(cr, rgb(220, 160, 0), 1.0)
            cr.rectangle(32, 9.5, 3, 2.5)
            fill(cr, GREY)


def face_emoticon(spec):
    tint = spec.get('tint')
    p = Pic(40, 40, 'light')
    cr = p.cr
    if spec.get('tilt'):
        cr.translate(20, 20)
        cr.rotate(math.radians(spec['tilt']))
        cr.translate(-20, -20)
    back = [e for e in spec.get('x', ()) if e in ('halo', 'horns', 'party')]
    extras(cr, [e for e in back if e != 'party'])
    face_base(cr, tint)
    brows(cr, spec.get('b', ''))
    eyes(cr, spec.get('e', 'dot'))
    mouth(cr, spec.get('m', 'smile'))
    extras(cr, [e for e in spec.get('x', ()) if e not in back or e == 'party'])
    return p


def object_emoticon(kind):
    p = Pic(40, 40, 'light')
    cr = p.cr
    if kind == 'heart':
        heart_path(cr, 20, 21, 14)
        cr.set_source(vgradient(6, 36, rgb(250, 90, 110), rgb(210, 30, 60)))
        cr.fill()
        ellipse(cr, 13, 13.5, 3.5, 2.2, -0.6)
        fill(cr, WHITE, 0.6)
    elif kind == 'broken':
        for s, dx in ((-1, -1.4), (1, 1.4)):
            cr.save()
            cr.translate(dx, 0)
            if s < 0:
                poly(cr, [(0, 0), (21, 0), (17.5, 13), (22.5, 20), (18, 27), (20, 40), (0, 40)])
            else:
                poly(cr, [(21, 0), (40, 0), (40, 40), (20, 40), (18, 27), (22.5, 20), (17.5, 13)])
            cr.clip()
            heart_path(cr, 20, 21, 14)
            fill(cr, rgb(200, 40, 60))
            cr.restore()
    elif kind in ('rose', 'wilted'):
        wilt = kind == 'wilted'
        stem = rgb(70, 150, 60) if not wilt else rgb(140, 130, 70)
        cr.move_to(20, 19)
        cr.curve_to(19, 27, 22, 31, 20, 38) if not wilt else cr.curve_to(21, 27, 25, 31, 28, 37)
        stroke(cr, stem, 2.2)
        ellipse(cr, 14.5, 29.5, 4.5, 2.2, 0.6)
        fill(cr, stem)
        cr.save()
        if wilt:
            cr.translate(20, 13)
            cr.rotate(math.radians(35))
            cr.translate(-20, -13)
        petal = rgb(220, 40, 60) if not wilt else rgb(150, 90, 90)
        for k in range(5):
            a = math.radians(-90 + k * 72)
            circle(cr, 20 + 6 * math.cos(a), 13 + 6 * math.sin(a), 5.6)
            fill(cr, petal)
        circle(cr, 20, 13, 5.6)
        fill(cr, darken(petal, 0.15))
        arc_deg(cr, 20, 13, 3.2, 180, 520)
        stroke(cr, darken(petal, 0.35), 1.2)
        cr.restore()
        if wilt:
            ellipse(cr, 12, 37, 3, 1.5)
            fill(cr, rgb(150, 90, 90))
    elif kind == 'cake':
        round_rect(cr, 6, 20, 28, 16, 3)
        fill(cr, rgb(250, 220, 180))
        cr.move_to(6, 24)
        for k in range(7):
            cr.curve_to(6 + k * 4 + 1, 29, 6 + k * 4 + 3, 29, 6 + k * 4 + 4, 24)
        cr.line_to(34, 20)
        cr.line_to(6, 20)
        cr.close_path()
        fill(cr, rgb(250, 120, 160))
        round_rect(cr, 4, 34, 32, 3, 1.5)
        fill(cr, rgb(180, 180, 190))
        for x in (13, 20, 27):
            round_rect(cr, x - 1.2, 11, 2.4, 9, 1)
            fill(cr, rgb(120, 180, 240))
            drop_path(cr, x, 8.6, 1.7)
            fill(cr, rgb(250, 170, 30))
    elif kind == 'gift':
        round_rect(cr, 6, 17, 28, 19, 2)
        fill(cr, rgb(220, 60, 70))
        round_rect(cr, 4, 12, 32, 7, 2)
        fill(cr, rgb(235, 80, 90))
        cr.rectangle(17.5, 12, 5, 24)
        fill(cr, rgb(255, 210, 60))
        for s in (-1, 1):
            ellipse(cr, 20 + s * 5, 8.5, 5, 3, s * 0.5)
            stroke(cr, rgb(255, 200, 40), 2.4)
    elif kind == 'sun':
        for k in range(8):
            a = math.radians(k * 45)
            ink_line(cr, [(20 + 12.5 * math.cos(a), 20 + 12.5 * math.sin(a)),
                          (20 + 17.5 * math.cos(a), 20 + 17.5 * math.sin(a))], 2.6, rgb(250, 170, 20))
        circle(cr, 20, 20, 9.5)
        cr.set_source(vgradient(10, 30, rgb(255, 225, 80), rgb(250, 170, 20)))
        cr.fill()
    elif kind == 'moon':
        circle(cr, 18, 21, 15)
        cr.set_source(vgradient(6, 36, rgb(255, 225, 90), rgb(245, 180, 30)))
        cr.fill()
        cr.set_operator(cairo.OPERATOR_DEST_OUT)
        circle(cr, 26, 15, 13)
        fill(cr, WHITE)
        cr.set_operator(cairo.OPERATOR_OVER)
        star_path(cr, 32, 30, 4, 1.3, 4)
        fill(cr, rgb(250, 205, 60))
    elif kind == 'star':
        star_path(cr, 20, 21.5, 17, 7.5)
        cr.set_source(vgradient(4, 36, rgb(255, 225, 80), rgb(248, 165, 20)))
        cr.fill()
        star_path(cr, 20, 21.5, 17, 7.5)
        stroke(cr, rgb(214, 140, 20), 1.2)
    elif kind == 'lightning':
        poly(cr, [(23, 2), (9, 23), (18, 23), (15, 38), (31, 15), (21.5, 15), (26, 2)])
        fill(cr, rgb(255, 200, 30))
        poly(cr, [(23, 2), (9, 23), (18, 23), (15, 38), (31, 15), (21.5, 15), (26, 2)])
        stroke(cr, rgb(220, 140, 10), 1.2)
    elif kind == 'bomb':
        circle(cr, 18, 24, 12.5)
        cr.set_source(vgradient(11, 37, rgb(90, 90, 100), rgb(30, 30, 36)))
        cr.fill()
        ellipse(cr, 13.5, 19, 3.5, 2.2, -0.7)
        fill(cr, WHITE, 0.35)
        round_rect(cr, 23, 9, 6, 6, 1.5)
        fill(cr, rgb(60, 60, 66))
        cr.move_to(27, 10)
        cr.curve_to(29, 5, 32, 6, 33, 4)
        stroke(cr, rgb(160, 120, 70), 1.5)
        star_path(cr, 34, 3.5, 3.5, 1.3, 6)
        fill(cr, rgb(255, 120, 20))
    elif kind == 'coffee':
        cr.move_to(7, 15)
        cr.line_to(29, 15)
        cr.curve_to(29, 30, 26, 34, 18, 34)
        cr.curve_to(10, 34, 7, 30, 7, 15)
        cr.close_path()
        fill(cr, WHITE)
        cr.move_to(7, 15)
        cr.line_to(29, 15)
        cr.curve_to(29, 30, 26, 34, 18, 34)
        cr.curve_to(10, 34, 7, 30, 7, 15)
        cr.close_path()
        stroke(cr, rgb(150, 110, 80), 1.4)
        ellipse(cr, 18, 16.5, 10, 1.8)
        fill(cr, rgb(120, 70, 40))
        arc_deg(cr, 30, 22, 4.2, -90, 90)
        stroke(cr, rgb(150, 110, 80), 2.0)
        ellipse(cr, 18, 36.5, 15, 2)
        fill(cr, rgb(200, 200, 205))
        for x in (14, 21):
            cr.move_to(x, 12)
            cr.curve_to(x - 2.5, 9, x + 2.5, 7, x, 3.5)
            stroke(cr, rgb(180, 180, 180), 1.4)
    elif kind == 'beer':
        round_rect(cr, 8, 10, 20, 27, 3)
        fill(cr, rgb(250, 190, 40))
        round_rect(cr, 8, 10, 20, 27, 3)
        stroke(cr, rgb(200, 140, 20), 1.3)
        arc_deg(cr, 28, 23, 5, -90, 90)
        stroke(cr, rgb(200, 140, 20), 2.4)
        for x, r_ in ((10.5, 4), (16, 4.5), (22, 4.2), (26, 3.2)):
            circle(cr, x, 10, r_)
            fill(cr, WHITE)
        for x, y in ((13, 22), (19, 28), (23, 19)):
            circle(cr, x, y, 1.1)
            fill(cr, WHITE, 0.7)
    elif kind == 'watermelon':
        cr.move_to(3, 14)
        cr.arc_negative(20, 14, 17, math.pi, 0)
        cr.close_path()
        cr.save()
        cr.translate(0, 0)
        cr.restore()
        cr.new_path()
        arc_deg(cr, 20, 12, 17, 0, 180)
        cr.close_path()
        fill(cr, rgb(60, 150, 60))
        arc_deg(cr, 20, 12, 14.5, 0, 180)
        cr.close_path()
        fill(cr, rgb(235, 250, 210))
        arc_deg(cr, 20, 12, 13, 0, 180)
        cr.close_path()
        fill(cr, rgb(235, 60, 70))
        for x, y in ((12, 16), (17, 20), (23, 20), (28, 16), (20, 15)):
            ellipse(cr, x, y, 0.9, 1.5)
            fill(cr, rgb(40, 30, 30))
    elif kind == 'rice':
        for k in range(7):
            circle(cr, 10 + k * 3.4, 17 - 3 * math.sin(k / 6 * math.pi), 4)
            fill(cr, WHITE)
            circle(cr, 10 + k * 3.4, 17 - 3 * math.sin(k / 6 * math.pi), 4)
            stroke(cr, rgb(210, 210, 210), 0.6)
        cr.move_to(3, 19)
        cr.line_to(37, 19)
        cr.curve_to(36, 31, 28, 35, 20, 35)
        cr.curve_to(12, 35, 4, 31, 3, 19)
        cr.close_path()
        fill(cr, rgb(70, 140, 210))
        ink_line(cr, [(6, 24), (34, 24)], 1.2, WHITE)
        ink_line(cr, [(26, 4), (36, 15)], 1.6, rgb(160, 110, 60))
        ink_line(cr, [(30, 3), (38, 14)], 1.6, rgb(160, 110, 60))
    elif kind == 'football':
        circle(cr, 20, 20, 16.5)
        fill(cr, WHITE)
        star_path(cr, 20, 20, 4.6, 4.6, 5)
        fill(cr, rgb(40, 40, 45))
        for k in range(5):
            a = math.radians(-90 + 72 * k)
            cr.save()
            circle(cr, 20, 20, 16.5)
            cr.clip()
            star_path(cr, 20 + 16.5 * math.cos(a), 20 + 16.5 * math.sin(a), 4.4, 4.4, 5, -90 + 72 * k + 36)
            fill(cr, rgb(40, 40, 45))
            cr.restore()
            ink_line(cr, [(20 + 4.6 * math.cos(a), 20 + 4.6 * math.sin(a)),
                          (20 + 12.2 * math.cos(a), 20 + 12.2 * math.sin(a))], 1.0, rgb(40, 40, 45))
        circle(cr, 20, 20, 16.5)
        stroke(cr, rgb(40, 40, 45), 1.3)
    elif kind == 'basketball':
        circle(cr, 20, 20, 16.5)
        cr.set_source(vgradient(4, 36, rgb(250, 150, 60), rgb(225, 105, 30)))
        cr.fill()
        cr.save()
        circle(cr, 20, 20, 16.5)
        cr.clip()
        ink_line(cr, [(3, 20), (37, 20)], 1.3, rgb(90, 40, 20))
        ink_line(cr, [(20, 3), (20, 37)], 1.3, rgb(90, 40, 20))
        for s in (-1, 1):
            arc_deg(cr, 20 + s * 24, 20, 18, 0, 360)
            stroke(cr, rgb(90, 40, 20), 1.3)
        cr.restore()
        circle(cr, 20, 20, 16.5)
        stroke(cr, rgb(150, 70, 25), 1.2)
    elif kind in ('thumbsup', 'thumbsdown'):
        cr.save()
        if kind == 'thumbsdown':
            cr.translate(20, 20)
            cr.rotate(math.pi)
            cr.translate(-20, -20)
        skin, edge = rgb(255, 205, 70), YELLOW_EDGE
        round_rect(cr, 5, 19, 7, 17, 2)
        fill(cr, rgb(70, 140, 210))
        cr.move_to(13, 19)
        cr.line_to(18, 12)
        cr.curve_to(19, 8, 19, 5, 21, 4)
        cr.curve_to(25, 4, 26, 9, 24, 16)
        cr.line_to(32, 16)
        cr.curve_to(36, 16, 36, 20, 34, 21)
        cr.curve_to(36, 22, 36, 26, 33, 27)
        cr.curve_to(35, 28, 34, 32, 32, 32.5)
        cr.curve_to(33, 34, 32, 36.5, 29, 36.5)
        cr.line_to(16, 36.5)
        cr.curve_to(14, 36.5, 13, 35.5, 13, 34)
        cr.close_path()
        cr.set_source_rgb(*skin)
        cr.fill_preserve()
        stroke(cr, edge, 1.2)
        for y in (21.5, 27, 32.3):
            ink_line(cr, [(26, y), (33, y)], 1.0, edge)
        cr.restore()
    elif kind == 'victory':
        skin, edge = rgb(255, 205, 70), YELLOW_EDGE
        for ang in (-14, 14):
            cr.save()
            cr.translate(20, 24)
            cr.rotate(math.radians(ang))
            round_rect(cr, -3, -21, 6, 22, 3)
            cr.set_source_rgb(*skin)
            cr.fill_preserve()
            stroke(cr, edge, 1.1)
            cr.restore()
        round_rect(cr, 10, 20, 20, 17, 6)
        cr.set_source_rgb(*skin)
        cr.fill_preserve()
        stroke(cr, edge, 1.2)
        ink_line(cr, [(14, 25), (24, 25)], 1.0, edge)
        ink_line(cr, [(14, 29.5), (24, 29.5)], 1.0, edge)
        ellipse(cr, 12.5, 28, 4, 5.5, 0.3)
        cr.set_source_rgb(*skin)
        cr.fill_preserve()
        stroke(cr, edge, 1.1)
    elif kind == 'fist':
        skin, edge = rgb(255, 205, 70), YELLOW_EDGE
        round_rect(cr, 7, 9, 26, 24, 8)
        cr.set_source_rgb(*skin)
        cr.fill_preserve()
        stroke(cr, edge, 1.3)
        for x in (13.5, 20, 26.5):
            ink_line(cr, [(x, 9.5), (x, 18)], 1.1, edge)
        round_rect(cr, 7, 18, 18, 7, 3.5)
        cr.set_source_rgb(*skin)
        cr.fill_preserve()
        stroke(cr, edge, 1.1)
        round_rect(cr, 12, 32, 16, 6, 2)
        fill(cr, rgb(70, 140, 210))
    elif kind == 'clap':
        skin, edge = rgb(255, 205, 70), YELLOW_EDGE
        for ang, dx in ((-24, -4.5), (20, 4.5)):
            cr.save()
            cr.translate(20 + dx, 27)
            cr.rotate(math.radians(ang))
            for k in range(4):
                round_rect(cr, -6 + k * 3.1, -17 + (2 if k in (0, 3) else 0), 3.0, 12, 1.5)
                cr.set_source_rgb(*skin)
                cr.fill_preserve()
                stroke(cr, edge, 0.9)
            round_rect(cr, -6.3, -8, 12.6, 16, 5)
            cr.set_source_rgb(*skin)
            cr.fill_preserve()
            stroke(cr, edge, 1.1)
            cr.restore()
        for k in range(3):
            a = math.radians(-90 + (k - 1) * 40)
            ink_line(cr, [(20 + 10 * math.cos(a), 8 + 5 * math.sin(a)),
                          (20 + 14 * math.cos(a), 7 + 6.5 * math.sin(a))], 1.6, ACCENT)
    elif kind == 'lips':
        cr.move_to(3, 20)
        cr.curve_to(9, 10, 15, 11, 20, 15)
        cr.curve_to(25, 11, 31, 10, 37, 20)
        cr.curve_to(30, 31, 10, 31, 3, 20)
        cr.close_path()
        cr.set_source(vgradient(10, 30, rgb(245, 70, 90), rgb(200, 20, 50)))
        cr.fill()
        cr.move_to(4, 20)
        cr.curve_to(12, 22, 28, 22, 36, 20)
        stroke(cr, rgb(140, 10, 30), 1.2)
        ellipse(cr, 13, 25, 4, 1.4)
        fill(cr, WHITE, 0.45)
    elif kind == 'pig':
        for s in (-1, 1):
            poly(cr, [(20 + s * 6, 8), (20 + s * 16, 4), (20 + s * 14, 14)])
            fill(cr, rgb(240, 150, 170))
        circle(cr, 20, 21, 16)
        cr.set_source(vgradient(5, 37, rgb(255, 195, 210), rgb(245, 150, 175)))
        cr.fill()
        circle(cr, 20, 21, 16)
        stroke(cr, rgb(214, 120, 140), 1.2)
        for x in (13, 27):
            circle(cr, x, 16, 1.9)
            fill(cr, FACE_INK)
        round_rect(cr, 12.5, 21, 15, 10, 5)
        fill(cr, rgb(240, 130, 155))
        for x in (17, 23):
            ellipse(cr, x, 26, 1.5, 2.1)
            fill(cr, rgb(150, 60, 80))
    elif kind == 'skull':
        cr.move_to(20, 3)
        cr.curve_to(32, 3, 36, 11, 35, 19)
        cr.curve_to(34.5, 24, 31, 26, 28, 27)
        cr.line_to(27.5, 34)
        cr.line_to(12.5, 34)
        cr.line_to(12, 27)
        cr.curve_to(9, 26, 5.5, 24, 5, 19)
        cr.curve_to(4, 11, 8, 3, 20, 3)
        cr.close_path()
        cr.set_source_rgb(0.97, 0.97, 0.95)
        cr.fill_preserve()
        stroke(cr, rgb(150, 150, 150), 1.2)
        for x in (13.5, 26.5):
            ellipse(cr, x, 17, 4, 4.4)
            fill(cr, rgb(50, 50, 55))
        poly(cr, [(20, 21), (18, 25), (22, 25)])
        fill(cr, rgb(50, 50, 55))
        for x in (16.5, 20, 23.5):
            ink_line(cr, [(x, 29), (x, 34)], 1.0, rgb(120, 120, 120))
    elif kind == 'ghost':
        cr.move_to(8, 36)
        cr.line_to(8, 17)
        cr.curve_to(8, 4, 32, 4, 32, 17)
        cr.line_to(32, 36)
        for k in range(4):
            x0 = 32 - k * 6
            cr.curve_to(x0 - 1.5, 32, x0 - 4.5, 32, x0 - 6, 36)
        cr.close_path()
        cr.set_source_rgb(0.98, 0.98, 1.0)
        cr.fill_preserve()
        stroke(cr, rgb(160, 170, 190), 1.2)
        for x in (15, 25):
            ellipse(cr, x, 17, 2.4, 3.4)
            fill(cr, rgb(50, 50, 70))
        ellipse(cr, 20, 25, 2.4, 2.8)
        fill(cr, rgb(50, 50, 70))
    elif kind == 'music':
        ink_line(cr, [(14, 10), (31, 5)], 3.5, ACCENT)
        ink_line(cr, [(14, 10), (14, 29)], 2.2, ACCENT)
        ink_line(cr, [(31, 5), (31, 25)], 2.2, ACCENT)
        for x, y in ((10, 30), (27, 26)):
            ellipse(cr, x, y, 5, 3.8, -0.4)
            fill(cr, ACCENT)
    elif kind == 'rain':
        for x, y, r_ in ((14, 17, 7), (23, 13, 8.5), (30, 18, 6)):
            circle(cr, x, y, r_)
            fill(cr, rgb(170, 180, 195))
        round_rect(cr, 7, 16, 29, 8, 4)
        fill(cr, rgb(170, 180, 195))
        for x in (12, 20, 28):
            drop_path(cr, x, 33, 2)
            fill(cr, TEAR)
    elif kind == 'balloon':
        cr.move_to(21, 29)
        cr.curve_to(18, 33, 23, 35, 20, 39)
        stroke(cr, GREY, 1.0)
        ellipse(cr, 21, 16, 11, 13)
        cr.set_source(vgradient(3, 29, rgb(255, 110, 130), rgb(215, 40, 70)))
        cr.fill()
        poly(cr, [(21, 28), (18.5, 31.5), (23.5, 31.5)])
        fill(cr, rgb(215, 40, 70))
        ellipse(cr, 16.5, 10.5, 2.6, 4, 0.4)
        fill(cr, WHITE, 0.5)
    elif kind == 'mail':
        round_rect(cr, 4, 10, 32, 22, 3)
        fill(cr, WHITE)
        round_rect(cr, 4, 10, 32, 22, 3)
        stroke(cr, ACCENT, 1.6)
        poly(cr, [(5, 11.5), (20, 23), (35, 11.5)], close=False)
        stroke(cr, ACCENT, 1.6)
        heart_path(cr, 30, 29, 3)
        fill(cr, RED)
    elif kind == 'clock':
        circle(cr, 20, 21, 15.5)
        fill(cr, WHITE)
        circle(cr, 20, 21, 15.5)
        stroke(cr, ACCENT, 2.4)
        for k in range(12):
            a = math.radians(k * 30)
            ink_line(cr, [(20 + 12 * math.cos(a), 21 + 12 * math.sin(a)),
                          (20 + 13.4 * math.cos(a), 21 + 13.4 * math.sin(a))], 1.0, INK)
        ink_line(cr, [(20, 21), (20, 12)], 2.0, INK)
        ink_line(cr, [(20, 21), (26, 24)], 2.0, INK)
        circle(cr, 20, 21, 1.6)
        fill(cr, RED)
    elif kind == 'umbrella':
        cr.move_to(3, 19)
        cr.curve_to(4, 5, 36, 5, 37, 19)
        for k in range(4):
            x0 = 37 - k * 8.5
            cr.curve_to(x0 - 2, 16, x0 - 6.5, 16, x0 - 8.5, 19)
        cr.close_path()
        cr.set_source(vgradient(6, 19, rgb(150, 110, 230), rgb(110, 70, 200)))
        cr.fill()
        cr.move_to(20, 18)
        cr.line_to(20, 33)
        cr.curve_to(20, 37, 14, 37, 14, 33)
        stroke(cr, rgb(90, 90, 95), 2.0)
        ink_line(cr, [(20, 5), (20, 3)], 2.0, rgb(90, 90, 95))
    elif kind == 'candy':
        cr.move_to(20, 21)
        cr.line_to(20, 38)
        stroke(cr, rgb(220, 220, 220), 2.4)
        circle(cr, 20, 14, 11)
        fill(cr, rgb(255, 120, 170))
        pts = [(20 + 0.75 * t * math.cos(t * 0.9), 14 + 0.75 * t * math.sin(t * 0.9)) for t in
               [k * 0.25 for k in range(0, 56)]]
        ink_line(cr, pts, 2.2, WHITE)
    elif kind == 'handshake':
        skin, edge = rgb(255, 205, 70), YELLOW_EDGE
        round_rect(cr, 1, 14, 8, 14, 2)
        fill(cr, rgb(70, 140, 210))
        round_rect(cr, 31, 14, 8, 14, 2)
        fill(cr, rgb(230, 90, 80))
        cr.move_to(8, 15)
        cr.curve_to(14, 11, 19, 12, 24, 14)
        cr.line_to(32, 15)
        cr.line_to(32, 27)
        cr.curve_to(26, 30, 22, 31, 17, 29)
        cr.line_to(8, 27)
        cr.close_path()
        cr.set_source_rgb(*skin)
        cr.fill_preserve()
        stroke(cr, edge, 1.2)
        for k in range(3):
            ink_line(cr, [(16 + k * 4, 19), (20 + k * 4, 23.5)], 1.0, edge)
    return p


# Emoticon i of the program's table is picture 262 + i: (meaning, drawing). A drawing is a dict of face
# features (e eyes, b brows, m mouth, x extras, tint, tilt) or the name of an object.
EMOTICONS = [
    ('微笑 smile', dict(e='dot', m='smile')),
    ('开心 grin', dict(e='dot', m='grin')),
    ('大笑 laugh', dict(e='happy', m='laugh')),
    ('笑哭 tears of joy', dict(e='happy', m='laugh', x=['joytears'])),
    ('眨眼 wink', dict(e='wink', m='smile')),
    ('害羞 shy', dict(e='happy', m='small', x=['bigblush'])),
    ('色 in love', dict(e='heart', m='grin')),
    ('亲亲 kiss', dict(e='happy', m='kiss', x=['blush'])),
    ('飞吻 blown kiss', dict(e='wink', m='kiss', x=['sidekiss'])),
    ('酷 cool', dict(e='sunglasses', m='smirk')),
    ('调皮 cheeky', dict(e='dot', m='tongue')),
    ('鬼脸 silly face', dict(e='squint', m='tongue')),
    ('难过 sad', dict(e='dot', b='worried', m='frown')),
    ('流泪 a tear', dict(e='sadclosed', m='frown', x=['tear'])),
    ('大哭 crying', dict(e='cry', m='bigopen', x=['streams'])),
    ('委屈 wronged', dict(e='big', b='worried', m='wavy')),
    ('快哭了 about to cry', dict(e='teary', b='worried', m='smallfrown')),
    ('可怜 pleading', dict(e='shine', b='worried', m='small')),
    ('发怒 angry', dict(tint='red', e='angry', m='frown')),
    ('抓狂 furious', dict(tint='red', e='angry', m='grimace', x=['vein'])),
    ('生气 fuming', dict(e='angry', m='smallfrown', x=['steam'])),
    ('惊讶 surprised', dict(e='big', b='raised', m='O')),
    ('吃惊 startled', dict(e='dot', b='raised', m='o', x=['exclaim'])),
    ('惊恐 horrified', dict(e='big', m='O', x=['bluetop'])),
    ('害怕 scared', dict(e='big', b='worried', m='zigzag', x=['shiver'])),
    ('冷汗 cold sweat', dict(e='dot', b='worried', m='flat', x=['sweat'])),
    ('尴尬 awkward', dict(e='dot', m='grimace', x=['blush'])),
    ('憨笑 goofy', dict(e='happy', m='buck', x=['blush'])),
    ('困 sleepy', dict(e='half', m='wavy')),
    ('睡 asleep', dict(e='flat', m='o', x=['zzz', 'bubble'])),
    ('哈欠 yawn', dict(e='squint', m='yawn')),
    ('疑问 puzzled', dict(e='dot', b='one', m='flat', x=['question'])),
    ('晕 dizzy', dict(e='spiral', m='wavy')),
    ('晕倒 knocked out', dict(e='x', m='O')),
    ('难受 queasy', dict(tint='green', e='half', m='wavy')),
    ('感冒 a cold', dict(e='flat', b='worried', x=['mask'])),
    ('受伤 hurt', dict(e='squint', m='frown', x=['bandage'])),
    ('闭嘴 lips sealed', dict(e='dot', m='zip')),
    ('无语 speechless', dict(e='flat', m='flat', x=['dots'])),
    ('白眼 eye roll', dict(e='roll', m='flat')),
    ('坏笑 sly', dict(e='half', m='smirk')),
    ('得意 pleased', dict(e='happy', m='smirk', x=['sparkle'], tilt=-10)),
    ('天使 angel', dict(e='happy', m='smile', x=['halo'])),
    ('恶魔 devil', dict(tint='purple', e='angry', m='grin', x=['horns'])),
    ('学霸 swot', dict(e='glasses', m='buck')),
    ('发财 rich', dict(e='money', m='grin')),
    ('崇拜 star-struck', dict(e='star', m='laugh')),
    ('撇嘴 grimace', dict(e='tiny', m='smallfrown')),
    ('嘟嘴 pucker', dict(e='dot', m='pout', x=['blush'])),
    ('鄙视 scorn', dict(e='side', m='flat')),
    ('傲慢 haughty', dict(e='flat', b='raised', m='smallfrown', tilt=-12)),
    ('饿 hungry', dict(e='shine', m='smile', x=['drool'])),
    ('热 hot', dict(tint='red', e='flat', m='tongue', x=['heat', 'sweat'])),
    ('冷 freezing', dict(tint='blue', e='squint', m='chatter', x=['shiver'])),
    ('笑翻 in stitches', dict(e='squint', m='laugh', tilt=-25)),
    ('困惑 confused', dict(e='dot', b='one', m='wavy')),
    ('哼 hmph', dict(e='flat', m='pout', x=['puff'], tilt=8)),
    ('咬牙 teeth gritted', dict(e='squint', m='grimace')),
    ('奋斗 determined', dict(e='angry', m='flat', x=['headband'])),
    ('怀疑 doubtful', dict(e='half', b='one', m='flat')),
    ('偷笑 giggle', dict(e='happy', m='none', x=['hand_mouth', 'blush'])),
    ('失望 let down', dict(e='sadclosed', b='worried', m='smallfrown')),
    ('松口气 relieved', dict(e='happy', m='small', x=['puff'])),
    ('庆祝 party', dict(e='happy', m='grin', x=['party'])),
    ('发呆 blank', dict(e='tiny', m='o')),
    ('爱慕 adoring', dict(tint='pink', e='heart', m='smile', x=['hearts'])),
    ('疯了 crazy', dict(e='mismatch', m='tongue')),
    ('再见 bye', dict(e='happy', m='smile', x=['wave'])),
    ('加油 go for it', dict(e='happy', m='laugh', x=['fist'])),
    ('灵感 idea', dict(e='big', m='smile', x=['bulb'])),
    ('唱歌 singing', dict(e='happy', m='o', x=['music'])),
    ('爱心 heart', 'heart'),
    ('心碎 broken heart', 'broken'),
    ('玫瑰 rose', 'rose'),
    ('凋谢 wilted rose', 'wilted'),
    ('红唇 lips', 'lips'),
    ('蛋糕 cake', 'cake'),
    ('礼物 gift', 'gift'),
    ('气球 balloon', 'balloon'),
    ('太阳 sun', 'sun'),
    ('月亮 moon', 'moon'),
    ('星星 star', 'star'),
    ('下雨 rain', 'rain'),
    ('闪电 lightning', 'lightning'),
    ('雨伞 umbrella', 'umbrella'),
    ('炸弹 bomb', 'bomb'),
    ('咖啡 coffee', 'coffee'),
    ('啤酒 beer', 'beer'),
    ('西瓜 watermelon', 'watermelon'),
    ('米饭 rice', 'rice'),
    ('棒棒糖 lollipop', 'candy'),
    ('足球 football', 'football'),
    ('篮球 basketball', 'basketball'),
    ('强 thumbs up', 'thumbsup'),
    ('弱 thumbs down', 'thumbsdown'),
    ('胜利 victory', 'victory'),
    ('拳头 fist', 'fist'),
    ('鼓掌 applause', 'clap'),
    ('握手 handshake', 'handshake'),
    ('猪头 pig', 'pig'),
    ('骷髅 skull', 'skull'),
    ('幽灵 ghost', 'ghost'),
    ('音乐 music', 'music'),
    ('信封 letter', 'mail'),
    ('时钟 clock', 'clock'),
]


# The second character of each emoticon's in-text code (the first is U+0014), in table order; the
# codes are plain letters and symbols, so the meanings are this program's choice. Used for the table
# in README.md.
EMOTICON_CODES = [
    0x004f, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004a, 0x004b, 0x004c,
    0x004d, 0x004e, 0x0041, 0x0073, 0x0074, 0x00a1, 0x0076, 0x0077, 0x008a, 0x008b, 0x008c, 0x008d,
    0x008e, 0x008f, 0x0078, 0x0079, 0x007a, 0x007b, 0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095,
    0x0096, 0x0097, 0x0098, 0x0099, 0x00a2, 0x00a3, 0x00a4, 0x00a5, 0x00a6, 0x00a7, 0x00a8, 0x00a9,
    0x00aa, 0x00ab, 0x00ac, 0x00ad, 0x00ae, 0x00af, 0x00b0, 0x00b1, 0x0061, 0x00b2, 0x00b3, 0x00b4,
    0x0080, 0x0081, 0x007c, 0x0062, 0x0063, 0x00b5, 0x0065, 0x0066, 0x0067, 0x009c, 0x009d, 0x009e,
    0x005e, 0x00b6, 0x0089, 0x006e, 0x006b, 0x0068, 0x007f, 0x006f, 0x0070, 0x0088, 0x00a0, 0x00b7,
    0x00b8, 0x00b9, 0x00ba, 0x00bb, 0x00bc, 0x00bd, 0x005c, 0x0056, 0x0058, 0x005a, 0x005b, 0x00be,
    0x00bf, 0x00c0, 0x00c1, 0x00c2, 0x00c3, 0x00c4, 0x00c5, 0x00c6, 0x00c7,
]


# ---- faces (user avatars) -----------------------------------------------------------------------
# 138 busts and animals on rounded tiles. They differ in several things at once (tile colour and
# lightness, hair shape and darkness, accessories), so that two faces are told apart at 60 px and also
# in the grey copy that offline friends get.

TILES = [rgb(126, 190, 240), rgb(255, 190, 120), rgb(150, 215, 160), rgb(200, 170, 235), rgb(250, 160, 170),
         rgb(255, 220, 110), rgb(110, 200, 200), rgb(175, 178, 188), rgb(80, 130, 205), rgb(232, 110, 85),
         rgb(90, 165, 105), rgb(150, 110, 195)]
SKINS = [rgb(255, 226, 200), rgb(246, 206, 172), rgb(226, 176, 132), rgb(184, 128, 88), rgb(128, 88, 62)]
HAIRS = [rgb(40, 34, 34), rgb(88, 58, 36), rgb(146, 94, 52), rgb(236, 196, 96), rgb(186, 82, 42),
         rgb(196, 196, 202), rgb(240, 128, 170), rgb(66, 116, 200)]
CLOTHES = [rgb(60, 110, 190), rgb(230, 90, 80), rgb(250, 250, 250), rgb(60, 60, 66), rgb(90, 170, 100),
           rgb(250, 190, 60), rgb(150, 90, 190), rgb(40, 150, 160)]
STYLES = ['short', 'sidepart', 'spiky', 'long', 'bob', 'ponytail', 'bun', 'curly', 'bald', 'mohawk',
          'twintails', 'cap', 'beanie', 'afro']
EXTRAS = ['none', 'none', 'glasses', 'sunglasses', 'beard', 'moustache', 'bow', 'earrings', 'headphones',
          'freckles']
EXPRESSIONS = ['smile', 'grin', 'small', 'wink', 'happy']
ANIMALS = ['cat', 'dog', 'bear', 'panda', 'rabbit', 'fox', 'pig', 'owl', 'penguin', 'frog', 'monkey', 'tiger',
           'koala', 'mouse', 'lion', 'chick', 'raccoon', 'sheep']

# Pale animals on darker tiles, so that they keep their contrast in grey.
ANIMAL_TILES = {'chick': TILES[10], 'mouse': TILES[8], 'koala': TILES[11]}

HX, HY, HRX, HRY = 30.0, 28.0, 11.5, 13.0


def edged(cr, colour):
    """Fills the path with a slightly darker edge, so that shapes keep their outline in the grey copy."""
    cr.set_source_rgb(*colour)
    cr.fill_preserve()
    stroke(cr, darken(colour, 0.3), 0.9)


def head_top(cr, extra=0.0, low=0.0):
    """The hair cap over the head's top half, from ear to ear."""
    cr.move_to(HX - HRX - 1.2 - extra, HY + 1 + low)
    cr.curve_to(HX - HRX - 2.5 - extra, HY - HRY - 8 - extra, HX + HRX + 2.5 + extra, HY - HRY - 8 - extra,
                HX + HRX + 1.2 + extra, HY + 1 + low)
    cr.curve_to(HX + HRX - 1, HY - 7, HX + 5, HY - 9, HX, HY - 8.5)
    cr.curve_to(HX - 5, HY - 9, HX - HRX + 1, HY - 7, HX - HRX - 1.2 - extra, HY + 1 + low)
    cr.close_path()


def hair_back(cr, style, colour):
    if style == 'long':
        round_rect(cr, HX - 15, HY - 12, 30, 34, 12)
        edged(cr, colour)
    elif style == 'bob':
        round_rect(cr, HX - 14.5, HY - 12, 29, 25, 11)
        edged(cr, colour)
    elif style == 'ponytail':
        ellipse(cr, HX + 14, HY - 2, 5, 9, 0.5)
        edged(cr, colour)
    elif style == 'twintails':
        for s in (-1, 1):
            ellipse(cr, HX + s * 16, HY + 6, 4.5, 10, -s * 0.3)
            edged(cr, colour)
    elif style == 'afro':
        circle(cr, HX, HY - 4, 19)
        edged(cr, colour)
    elif style == 'bun':
        circle(cr, HX, HY - HRY - 3.5, 6)
        edged(cr, colour)
    elif style == 'curly':
        for k in range(9):
            a = math.radians(180 + k * 22.5)
            circle(cr, HX + 12.5 * math.cos(a), HY - 2 + 13.5 * math.sin(a), 4.6)
            edged(cr, colour)


def hair_front(cr, style, colour):
    dark = darken(colour, 0.22)
    if style in ('short', 'ponytail', 'bun', 'long', 'twintails'):
        head_top(cr)
        edged(cr, colour)
        if style in ('long', 'twintails'):
            # A parting.
            ink_line(cr, [(HX + 1, HY - HRY - 1.5), (HX - 1, HY - 9)], 1.0, dark)
    elif style == 'sidepart':
        head_top(cr)
        edged(cr, colour)
        cr.move_to(HX - HRX - 1, HY - 3)
        cr.curve_to(HX - 6, HY - 14, HX + 8, HY - 12, HX + HRX + 1.5, HY - 2)
        cr.curve_to(HX + 6, HY - 7, HX - 2, HY - 8, HX - HRX - 1, HY - 3)
        edged(cr, colour)
        ink_line(cr, [(HX - 5, HY - HRY - 1), (HX - 3, HY - 8)], 1.0, dark)
    elif style == 'spiky':
        pts = [(HX - HRX - 1.5, HY - 1)]
        for k in range(7):
            t = k / 6.0
            x = HX - HRX + t * 2 * HRX
            pts.append((x - 1.8, HY - HRY - 1 + abs(t - 0.5) * 6))
            pts.append((x + 0.5, HY - HRY - 7 + abs(t - 0.5) * 8))
        pts += [(HX + HRX + 1.5, HY - 1), (HX + 6, HY - 9), (HX - 6, HY - 9)]
        poly(cr, pts)
        edged(cr, colour)
    elif style == 'bob':
        # Over the back piece of the same colour: no edge, or it would read as a band.
        head_top(cr, 0.8)
        fill(cr, colour)
        cr.rectangle(HX - HRX + 1, HY - 11, 2 * HRX - 2, 3.5)
        fill(cr, colour)
    elif style == 'curly':
        for k in range(7):
            a = math.radians(200 + k * 23.3)
            circle(cr, HX + 9.5 * math.cos(a), HY - 4 + 9 * math.sin(a), 4.2)
            edged(cr, colour)
    elif style == 'mohawk':
        round_rect(cr, HX - 3.5, HY - HRY - 7, 7, 14, 3.5)
        edged(cr, colour)
    elif style == 'afro':
        head_top(cr, 1.5, -4)
        fill(cr, colour)
    elif style == 'bald':
        ellipse(cr, HX - 4, HY - 8, 3.4, 1.8, -0.4)
        fill(cr, WHITE, 0.35)
    elif style == 'cap':
        head_top(cr, 0.6, -4)
        edged(cr, colour)
    elif style == 'beanie':
        pass


def headwear(cr, style, colour, tint):
    if style == 'cap':
        cr.move_to(HX - HRX - 1.5, HY - 5)
        cr.curve_to(HX - HRX - 1, HY - HRY - 7, HX + HRX + 1, HY - HRY - 7, HX + HRX + 1.5, HY - 5)
        cr.close_path()
        edged(cr, tint)
        round_rect(cr, HX - 2, HY - 7, 20, 3.6, 1.8)
        fill(cr, darken(tint, 0.25))
        circle(cr, HX, HY - HRY - 3, 1.4)
        fill(cr, darken(tint, 0.3))
    elif style == 'beanie':
        cr.move_to(HX - HRX - 1.5, HY - 4)
        cr.curve_to(HX - HRX - 1, HY - HRY - 9, HX + HRX + 1, HY - HRY - 9, HX + HRX + 1.5, HY - 4)
        cr.close_path()
        edged(cr, tint)
        round_rect(cr, HX - HRX - 2, HY - 7, 2 * HRX + 4, 5, 2)
        fill(cr, darken(tint, 0.2))
        circle(cr, HX, HY - HRY - 6.5, 3)
        fill(cr, lighten(tint, 0.4))


def bust(cr, skin, clothes):
    cr.move_to(6, 62)
    cr.curve_to(6, 50, 14, 46, 30, 46)
    cr.curve_to(46, 46, 54, 50, 54, 62)
    cr.close_path()
    edged(cr, clothes)
    round_rect(cr, HX - 4, HY + 8, 8, 10, 3)
    fill(cr, darken(skin, 0.12))
    poly(cr, [(HX - 6, 46.2), (HX, 53), (HX + 6, 46.2)])
    fill(cr, darken(skin, 0.12) if clothes != WHITE else lighten(clothes, 0.0))
    if clothes == WHITE:
        poly(cr, [(HX - 6, 46.2), (HX, 53), (HX + 6, 46.2)], close=False)
        stroke(cr, rgb(200, 200, 205), 1.0)
    for s in (-1, 1):
        circle(cr, HX + s * (HRX + 0.3), HY + 1.5, 2.8)
        fill(cr, darken(skin, 0.06))
    ellipse(cr, HX, HY, HRX, HRY)
    edged(cr, skin)


def person_face(cr, expression, extra, skin):
    ink = rgb(50, 36, 30)
    ey, l, r = HY + 1, HX - 4.6, HX + 4.6
    if expression == 'happy':
        for x in (l, r):
            arc_deg(cr, x, ey + 1.2, 2.4, 200, 340)
            stroke(cr, ink, 1.6)
    elif expression == 'wink':
        ellipse(cr, l, ey, 1.5, 1.9)
        fill(cr, ink)
        arc_deg(cr, r, ey + 1.2, 2.4, 200, 340)
        stroke(cr, ink, 1.6)
    elif extra != 'sunglasses':
        for x in (l, r):
            ellipse(cr, x, ey, 1.5, 1.9)
            fill(cr, ink)
    my = HY + 6.5
    if expression == 'grin':
        cr.move_to(HX - 5, my - 1)
        cr.curve_to(HX - 4.5, my + 5.5, HX + 4.5, my + 5.5, HX + 5, my - 1)
        cr.close_path()
        fill(cr, rgb(130, 50, 45))
        cr.save()
        cr.move_to(HX - 5, my - 1)
        cr.curve_to(HX - 4.5, my + 5.5, HX + 4.5, my + 5.5, HX + 5, my - 1)
        cr.close_path()
        cr.clip()
        cr.rectangle(HX - 5, my - 1, 10, 1.8)
        fill(cr, WHITE)
        ellipse(cr, HX, my + 4, 3, 1.6)
        fill(cr, rgb(230, 110, 110))
        cr.restore()
    elif expression == 'small':
        arc_deg(cr, HX, my - 1.6, 2.8, 35, 145)
        stroke(cr, ink, 1.5)
    else:
        arc_deg(cr, HX, my - 3, 4.8, 35, 145)
        stroke(cr, ink, 1.6)
    cheek = rgb(245, 120, 110)
    if extra == 'freckles':
        for s in (-1, 1):
            for dx, dy in ((0, 0), (1.8, 1.0), (-1.4, 1.3)):
                circle(cr, HX + s * 7 + dx, HY + 4 + dy, 0.55)
                fill(cr, darken(skin, 0.4))
    else:
        for s in (-1, 1):
            ellipse(cr, HX + s * 7.2, HY + 4.5, 2.4, 1.4)
            fill(cr, cheek, 0.35)


def facial_hair(hair, style):
    natural = HAIRS[:6]
    return hair if hair in natural and style != 'bald' else HAIRS[1]


def accessory(cr, extra, hair, style):
    if extra == 'glasses':
        for s in (-1, 1):
            round_rect(cr, HX + s * 4.6 - 3.6, HY - 1.8, 7.2, 5.6, 2)
            stroke(cr, rgb(40, 40, 44), 1.3)
        ink_line(cr, [(HX - 1, HY), (HX + 1, HY)], 1.2, rgb(40, 40, 44))
    elif extra == 'sunglasses':
        for s in (-1, 1):
            round_rect(cr, HX + s * 4.8 - 4, HY - 1.8, 8, 5.6, 2.2)
            fill(cr, rgb(30, 30, 36))
        ink_line(cr, [(HX - 1.5, HY - 0.6), (HX + 1.5, HY - 0.6)], 1.3, rgb(30, 30, 36))
    elif extra == 'beard':
        cr.move_to(HX - HRX + 0.5, HY + 1)
        cr.curve_to(HX - HRX + 1, HY + 16, HX + HRX - 1, HY + 16, HX + HRX - 0.5, HY + 1)
        cr.curve_to(HX + 6, HY + 8, HX - 6, HY + 8, HX - HRX + 0.5, HY + 1)
        cr.close_path()
        fill(cr, facial_hair(hair, style))
        ellipse(cr, HX, HY + 8, 3.5, 1.6)
        fill(cr, rgb(130, 50, 45))
    elif extra == 'moustache':
        for s in (-1, 1):
            ellipse(cr, HX + s * 2.6, HY + 4.4, 3.2, 1.4, s * 0.25)
            fill(cr, facial_hair(hair, style))
    elif extra == 'bow':
        x, y = HX + 8, HY - HRY + 2
        poly(cr, [(x, y), (x - 6, y - 4), (x - 6, y + 4)])
        poly(cr, [(x, y), (x + 6, y - 4), (x + 6, y + 4)])
        fill(cr, rgb(235, 60, 90))
        circle(cr, x, y, 1.8)
        fill(cr, rgb(200, 40, 70))
    elif extra == 'earrings':
        for s in (-1, 1):
            circle(cr, HX + s * (HRX + 0.5), HY + 5.5, 1.6)
            fill(cr, rgb(255, 200, 40))
    elif extra == 'headphones':
        arc_deg(cr, HX, HY - 1, HRX + 2.5, 180, 360)
        stroke(cr, rgb(50, 50, 56), 2.4)
        for s in (-1, 1):
            round_rect(cr, HX + s * (HRX + 2.5) - 3, HY - 3, 6, 9, 2.5)
            fill(cr, rgb(230, 70, 70))


def animal_face(cr, kind):
    cx, cy = 30.0, 32.0

    def ears(colour, r=6.0, dx=12.0, dy=-11.0, inner=None):
        for s in (-1, 1):
            circle(cr, cx + s * dx, cy + dy, r)
            fill(cr, colour)
            if inner:
                circle(cr, cx + s * dx, cy + dy, r * 0.55)
                fill(cr, inner)

    def pointy(colour, inner=None, w=7.0, h=13.0):
        for s in (-1, 1):
            poly(cr, [(cx + s * 4, cy - 12), (cx + s * (4 + w * 1.3), cy - 12 - h), (cx + s * 15, cy - 3)])
            fill(cr, colour)
            if inner:
                poly(cr, [(cx + s * 6.5, cy - 11), (cx + s * (5.5 + w), cy - 10 - h * 0.75), (cx + s * 12.5, cy - 5)])
                fill(cr, inner)

    def head(colour, rx=15.0, ry=14.0):
        ellipse(cr, cx, cy, rx, ry)
        edged(cr, colour)

    def dots(y=-2.0, dx=5.5, r=1.9, colour=rgb(40, 30, 30)):
        for s in (-1, 1):
            circle(cr, cx + s * dx, cy + y, r)
            fill(cr, colour)
            circle(cr, cx + s * dx - 0.6, cy + y - 0.7, 0.6)
            fill(cr, WHITE)

    def smile(y=4.0, r=3.0, colour=rgb(60, 40, 35)):
        for s in (-1, 1):
            arc_deg(cr, cx + s * r * 0.9, cy + y, r * 0.9, 20, 160)
            stroke(cr, colour, 1.3)

    if kind == 'cat':
        c = rgb(250, 160, 70)
        pointy(c, rgb(255, 200, 180))
        head(c)
        for s in (-1, 1):
            ink_line(cr, [(cx + s * 2, cy - 13), (cx + s * 3, cy - 8)], 1.4, darken(c, 0.2))
        dots()
        poly(cr, [(cx - 1.5, cy + 1.5), (cx + 1.5, cy + 1.5), (cx, cy + 3)])
        fill(cr, rgb(230, 100, 120))
        smile()
        for s in (-1, 1):
            for k in (-1, 1):
                ink_line(cr, [(cx + s * 8, cy + 3 + k), (cx + s * 15, cy + 2 + k * 2.5)], 0.8, rgb(120, 80, 50))
    elif kind == 'dog':
        c = rgb(210, 160, 110)
        head(c, 14, 13.5)
        for s in (-1, 1):
            ellipse(cr, cx + s * 13, cy - 2, 4.5, 9.5, s * 0.35)
            fill(cr, rgb(120, 80, 50))
        ellipse(cr, cx, cy + 5, 7.5, 5.5)
        fill(cr, rgb(245, 225, 200))
        dots(-3)
        ellipse(cr, cx, cy + 2.5, 2.6, 1.9)
        fill(cr, rgb(40, 30, 30))
        smile(5.5)
        ellipse(cr, cx, cy + 9.3, 1.8, 1.5)
        fill(cr, rgb(235, 100, 110))
    elif kind == 'bear':
        c = rgb(160, 110, 70)
        ears(c, 5.5, 11, -11, rgb(210, 160, 120))
        head(c)
        ellipse(cr, cx, cy + 5, 6.5, 5)
        fill(cr, rgb(225, 190, 150))
        dots(-2.5)
        ellipse(cr, cx, cy + 2.8, 2.4, 1.7)
        fill(cr, rgb(50, 35, 30))
        smile(5.2, 2.4)
    elif kind == 'panda':
        ears(rgb(40, 40, 44), 5.5, 11, -11)
        head(WHITE)
        for s in (-1, 1):
            ellipse(cr, cx + s * 6, cy - 1, 3.8, 4.8, s * 0.5)
            fill(cr, rgb(40, 40, 44))
            circle(cr, cx + s * 6, cy - 1.5, 1.4)
            fill(cr, WHITE)
        ellipse(cr, cx, cy + 4.5, 2.3, 1.6)
        fill(cr, rgb(40, 40, 44))
        smile(6.5, 2.2)
    elif kind == 'rabbit':
        c = rgb(250, 250, 252)
        for s in (-1, 1):
            ellipse(cr, cx + s * 6, cy - 17, 4, 11, s * 0.15)
            fill(cr, c)
            ellipse(cr, cx + s * 6, cy - 16, 2, 7.5, s * 0.15)
            fill(cr, rgb(250, 170, 190))
        head(c, 14, 13)
        dots(-1, 5.5, 1.9)
        ellipse(cr, cx, cy + 3, 1.8, 1.3)
        fill(cr, rgb(240, 110, 140))
        smile(4.6, 2.2)
        for s in (-1, 1):
            ellipse(cr, cx + s * 8.5, cy + 4, 2.4, 1.5)
            fill(cr, rgb(250, 150, 170), 0.6)
    elif kind == 'fox':
        c = rgb(240, 120, 40)
        pointy(c, rgb(60, 40, 35), 8, 14)
        cr.move_to(cx - 15, cy - 4)
        cr.curve_to(cx - 12, cy - 16, cx + 12, cy - 16, cx + 15, cy - 4)
        cr.curve_to(cx + 12, cy + 8, cx + 4, cy + 13, cx, cy + 13)
        cr.curve_to(cx - 4, cy + 13, cx - 12, cy + 8, cx - 15, cy - 4)
        fill(cr, c)
        cr.move_to(cx - 14, cy - 1)
        cr.curve_to(cx - 6, cy - 1, cx - 3, cy + 3, cx, cy + 3)
        cr.curve_to(cx + 3, cy + 3, cx + 6, cy - 1, cx + 14, cy - 1)
        cr.curve_to(cx + 10, cy + 9, cx + 4, cy + 13, cx, cy + 13)
        cr.curve_to(cx - 4, cy + 13, cx - 10, cy + 9, cx - 14, cy - 1)
        fill(cr, WHITE)
        dots(-4, 5.5, 1.8)
        ellipse(cr, cx, cy + 5, 2.2, 1.6)
        fill(cr, rgb(40, 30, 30))
    elif kind == 'pig':
        c = rgb(250, 175, 190)
        pointy(c, None, 5, 8)
        head(c)
        ellipse(cr, cx, cy + 3.5, 6, 4.3)
        fill(cr, rgb(240, 140, 160))
        for s in (-1, 1):
            ellipse(cr, cx + s * 2.2, cy + 3.5, 1.1, 1.7)
            fill(cr, rgb(170, 70, 90))
        dots(-4, 6)
    elif kind == 'owl':
        c = rgb(150, 105, 70)
        pointy(c, None, 4, 7)
        head(c, 15, 15)
        for s in (-1, 1):
            circle(cr, cx + s * 6.3, cy - 2, 5.6)
            fill(cr, WHITE)
            circle(cr, cx + s * 6.3, cy - 2, 2.8)
            fill(cr, rgb(40, 30, 30))
            circle(cr, cx + s * 6.3 - 0.9, cy - 3, 0.9)
            fill(cr, WHITE)
        poly(cr, [(cx - 2.3, cy + 3), (cx + 2.3, cy + 3), (cx, cy + 7)])
        fill(cr, rgb(250, 180, 40))
        ellipse(cr, cx, cy + 12, 8, 3.5)
        fill(cr, rgb(220, 190, 150))
    elif kind == 'penguin':
        head(rgb(45, 50, 62), 15, 15)
        cr.move_to(cx, cy - 6)
        cr.curve_to(cx - 3, cy - 11, cx - 12, cy - 8, cx - 11, cy + 1)
        cr.curve_to(cx - 11, cy + 9, cx - 5, cy + 13, cx, cy + 13)
        cr.curve_to(cx + 5, cy + 13, cx + 11, cy + 9, cx + 11, cy + 1)
        cr.curve_to(cx + 12, cy - 8, cx + 3, cy - 11, cx, cy - 6)
        fill(cr, WHITE)
        dots(-1.5, 5, 1.9)
        poly(cr, [(cx - 3, cy + 3), (cx + 3, cy + 3), (cx, cy + 6.5)])
        fill(cr, rgb(250, 170, 40))
    elif kind == 'frog':
        c = rgb(110, 190, 90)
        for s in (-1, 1):
            circle(cr, cx + s * 7.5, cy - 10, 5.5)
            fill(cr, c)
            circle(cr, cx + s * 7.5, cy - 10, 3.6)
            fill(cr, WHITE)
            circle(cr, cx + s * 7.5, cy - 9.5, 2)
            fill(cr, rgb(30, 30, 30))
        ellipse(cr, cx, cy + 1, 16, 12)
        fill(cr, c)
        arc_deg(cr, cx, cy - 2, 10, 30, 150)
        stroke(cr, rgb(50, 110, 50), 1.6)
        for s in (-1, 1):
            ellipse(cr, cx + s * 10.5, cy + 3, 2.6, 1.6)
            fill(cr, rgb(250, 140, 150), 0.6)
    elif kind == 'monkey':
        c = rgb(150, 95, 60)
        ears(c, 5.5, 14, -2, rgb(240, 200, 160))
        head(c, 14, 14)
        cr.move_to(cx, cy - 4)
        cr.curve_to(cx - 3, cy - 10, cx - 11, cy - 8, cx - 10, cy)
        cr.curve_to(cx - 10, cy + 10, cx - 3, cy + 12, cx, cy + 12)
        cr.curve_to(cx + 3, cy + 12, cx + 10, cy + 10, cx + 10, cy)
        cr.curve_to(cx + 11, cy - 8, cx + 3, cy - 10, cx, cy - 4)
        fill(cr, rgb(240, 200, 160))
        dots(-2, 4.5, 1.8)
        for s in (-1, 1):
            circle(cr, cx + s * 1.5, cy + 3, 0.8)
            fill(cr, rgb(90, 60, 40))
        arc_deg(cr, cx, cy + 3, 5, 30, 150)
        stroke(cr, rgb(90, 60, 40), 1.4)
    elif kind == 'tiger':
        c = rgb(250, 170, 50)
        ears(c, 5, 11, -11, rgb(255, 235, 210))
        head(c, 15, 14)
        for s in (-1, 1):
            for k in range(2):
                ink_line(cr, [(cx + s * 15, cy - 2 + k * 5), (cx + s * 10, cy - 1 + k * 5)], 1.8, rgb(60, 40, 30))
        for k in (-3, 0, 3):
            ink_line(cr, [(cx + k, cy - 13), (cx + k * 0.6, cy - 9)], 1.6, rgb(60, 40, 30))
        ellipse(cr, cx, cy + 5, 7, 5)
        fill(cr, rgb(255, 240, 220))
        dots(-2.5)
        poly(cr, [(cx - 2, cy + 2), (cx + 2, cy + 2), (cx, cy + 4)])
        fill(cr, rgb(200, 80, 90))
        smile(5.3, 2.3)
    elif kind == 'koala':
        c = rgb(165, 170, 180)
        ears(c, 7.5, 13, -8, rgb(235, 220, 225))
        head(c, 14, 13)
        ellipse(cr, cx, cy + 2, 3.6, 4.8)
        fill(cr, rgb(60, 60, 70))
        dots(-2.5, 6.5, 1.7)
        smile(7.5, 2.0)
    elif kind == 'mouse':
        c = rgb(185, 185, 195)
        ears(c, 7.5, 11.5, -11, rgb(250, 180, 195))
        head(c, 13, 12.5)
        dots(-1, 4.5, 1.8)
        circle(cr, cx, cy + 3.5, 1.8)
        fill(cr, rgb(240, 110, 140))
        for s in (-1, 1):
            for k in (-1, 1):
                ink_line(cr, [(cx + s * 4, cy + 4 + k), (cx + s * 12, cy + 3 + k * 2.5)], 0.8, rgb(110, 110, 120))
    elif kind == 'lion':
        for k in range(12):
            a = math.radians(k * 30)
            circle(cr, cx + 13 * math.cos(a), cy + 13 * math.sin(a), 6)
            fill(cr, rgb(200, 110, 40))
        head(rgb(250, 195, 90), 12.5, 12.5)
        dots(-2.5, 4.8)
        poly(cr, [(cx - 2.2, cy + 2), (cx + 2.2, cy + 2), (cx, cy + 4.2)])
        fill(cr, rgb(120, 60, 40))
        smile(5.4, 2.2)
    elif kind == 'chick':
        c = rgb(255, 220, 60)
        for k in range(3):
            ellipse(cr, cx - 2 + k * 2, cy - 14, 1.8, 4, (k - 1) * 0.5)
            fill(cr, c)
        head(c, 14, 14)
        dots(-2, 5.5)
        poly(cr, [(cx - 3.5, cy + 2), (cx + 3.5, cy + 2), (cx, cy + 6.5)])
        fill(cr, rgb(245, 140, 40))
        for s in (-1, 1):
            ellipse(cr, cx + s * 9, cy + 4, 2.5, 1.5)
            fill(cr, rgb(250, 130, 110), 0.6)
    elif kind == 'raccoon':
        c = rgb(150, 150, 158)
        pointy(c, rgb(60, 60, 66), 5, 8)
        head(c)
        cr.move_to(cx - 14, cy - 1)
        cr.curve_to(cx - 10, cy - 6, cx - 3, cy - 5, cx, cy - 2)
        cr.curve_to(cx + 3, cy - 5, cx + 10, cy - 6, cx + 14, cy - 1)
        cr.curve_to(cx + 10, cy + 4, cx + 3, cy + 3, cx, cy + 1)
        cr.curve_to(cx - 3, cy + 3, cx - 10, cy + 4, cx - 14, cy - 1)
        fill(cr, rgb(55, 55, 62))
        dots(-1, 6, 1.8, WHITE)
        for s in (-1, 1):
            circle(cr, cx + s * 6, cy - 1, 1.1)
            fill(cr, rgb(30, 30, 30))
        ellipse(cr, cx, cy + 6, 6, 5)
        fill(cr, rgb(240, 240, 240))
        ellipse(cr, cx, cy + 4.5, 2, 1.5)
        fill(cr, rgb(30, 30, 30))
    elif kind == 'sheep':
        for k in range(10):
            a = math.radians(k * 36)
            circle(cr, cx + 11 * math.cos(a), cy - 1 + 11 * math.sin(a), 6)
            fill(cr, rgb(250, 250, 250))
        for s in (-1, 1):
            ellipse(cr, cx + s * 11, cy, 4, 2.2, s * 0.4)
            fill(cr, rgb(90, 80, 80))
        ellipse(cr, cx, cy + 2, 8, 9)
        fill(cr, rgb(90, 80, 80))
        for s in (-1, 1):
            circle(cr, cx + s * 3.5, cy, 1.6)
            fill(cr, WHITE)
            circle(cr, cx + s * 3.5, cy + 0.3, 0.8)
            fill(cr, rgb(20, 20, 20))
        arc_deg(cr, cx, cy + 4, 2.5, 30, 150)
        stroke(cr, WHITE, 1.1)


def face_specs():
    """The 138 faces in order of their picture: a person's features or an animal, each once."""
    rnd = random.Random(21)
    animal_at = {int(round(5 + k * 7.5)) for k in range(len(ANIMALS))}
    combos = [(s, h, t) for s in range(len(STYLES)) for h in range(len(HAIRS)) for t in range(len(TILES))]
    rnd.shuffle(combos)
    specs, used_pairs, prev = [], set(), None
    animals = list(ANIMALS)
    for i in range(138):
        if i in animal_at:
            animal = animals.pop(0)
            specs.append(dict(animal=animal, tile=ANIMAL_TILES.get(animal, TILES[(i * 5) % len(TILES)])))
            prev = None
            continue
        for k, (s, h, t) in enumerate(combos):
            # Fun hair colours are rare; no style and colour twice until every pair has been used, and
            # never the neighbour's tile or style.
            if h >= 6 and rnd.random() < 0.7:
                continue
            if (s, h) in used_pairs and len(used_pairs) < 100:
                continue
            if prev and (prev[0] == s or prev[2] == t):
                continue
            break
        combos.pop(k)
        used_pairs.add((s, h))
        prev = (s, h, t)
        extra = EXTRAS[rnd.randrange(len(EXTRAS))]
        if extra in ('bow', 'earrings') and STYLES[s] in ('bald', 'mohawk'):
            extra = 'none'
        if extra == 'headphones' and STYLES[s] in ('cap', 'beanie', 'bun', 'afro'):
            extra = 'none'
        if extra in ('beard', 'moustache') and STYLES[s] in ('long', 'bob', 'ponytail', 'bun', 'twintails'):
            extra = 'none'
        specs.append(dict(style=STYLES[s], hair=HAIRS[h], tile=TILES[t], skin=SKINS[rnd.randrange(len(SKINS))],
                          clothes=CLOTHES[rnd.randrange(len(CLOTHES))], extra=extra,
                          expression=EXPRESSIONS[rnd.randrange(len(EXPRESSIONS))],
                          hat=CLOTHES[rnd.randrange(len(CLOTHES))]))
    # Face 0 stands for anyone whose face is not known (strangers, requests): a plain, friendly bust.
    specs[2] = dict(style='short', hair=HAIRS[0], tile=TILES[0], skin=SKINS[1], clothes=CLOTHES[2], extra='none',
                    expression='smile', hat=CLOTHES[0])
    return specs


def avatar(spec):
    p = Pic(60, 60, 'light')
    cr = p.cr
    tile(cr, spec['tile'])
    cr.save()
    round_rect(cr, 0, 0, 60, 60, FACE_RADIUS)
    cr.clip()
    if 'animal' in spec:
        animal_face(cr, spec['animal'])
    else:
        cr.translate(30, 60)
        cr.scale(1.1, 1.1)
        cr.translate(-30, -60)
        style = spec['style']
        hair_back(cr, style, spec['hair'])
        bust(cr, spec['skin'], spec['clothes'])
        person_face(cr, spec['expression'], spec['extra'], spec['skin'])
        hair_front(cr, style, spec['hair'])
        headwear(cr, style, spec['hair'], spec['hat'] if spec['hat'] != spec['tile'] else RED)
        accessory(cr, spec['extra'], spec['hair'], style)
    cr.restore()
    return p


# ---- the program's pictures ---------------------------------------------------------------------

FACE_PICTURES = [126 + i for i in range(136)] + [124, 125]


def pictures():
    """Identifier -> (picture, what it shows, where it is drawn)."""
    p = {}
    p[102] = (presence_mark('online', 24), 'online mark on a face (loaded by the contact list, not drawn)',
              'contact row overlay 24 x 24')
    p[103] = (presence_mark('invisible', 22, 'toolbar'), 'own presence: invisible', 'main toolbar, 22 x 22')
    p[104] = (presence_mark('away', 24), 'away mark on a face', 'contact row overlay 24 x 24')
    p[105] = (presence_mark('away', 22, 'toolbar'), 'own presence: away', 'main toolbar, 22 x 22')
    p[106] = (presence_mark('offline', 24), 'offline mark (loaded by the contact list, not drawn)',
              'contact row overlay 24 x 24')
    p[110] = (chevron('down', rgb(96, 100, 106)), 'category open', 'category header, left 60 px of 72')
    p[111] = (chevron('right', rgb(96, 100, 106)), 'category closed', 'category header, left 60 px of 72')
    p[112] = (logo(), 'logo', 'login and progress windows, 480 x 231')
    for pid, kind, pressed in ((114, 'contacts', False), (115, 'contacts', True), (118, 'groups', False),
                               (113, 'groups', True), (116, 'sessions', False), (117, 'sessions', True)):
        p[pid] = (toolbar_icon(kind, pressed), '%s page%s' % (kind, ', chosen' if pressed else ''),
                  'main toolbar icon band 84 x 70')
    p[121] = (face_frame(), 'face frame (over a 60 x 60 face)', 'rows and headers, centred 1 px low')
    p[122] = (group_icon(True), 'group, messages received', 'group and conversation rows, headers')
    p[387] = (group_icon(False), 'group, messages not received', 'group rows')
    p[123] = (badge(36, 28, 14, 'toolbar'), 'unread badge on the toolbar', 'main toolbar 44 x 35, count size 18')
    p[378] = (badge(44, 44, 22, 'light'), 'unread badge of a conversation', 'row, 60 x 82 band, count size 27')
    p[379] = (system_icon(), 'system notices', 'conversation rows and header')
    specs = face_specs()
    for k, pid in enumerate(sorted(FACE_PICTURES)):
        s = specs[k]
        if 'animal' in s:
            what = s['animal']
        else:
            what = '%s hair' % s['style'] + (', %s' % s['extra'] if s['extra'] != 'none' else '')
        index = FACE_PICTURES.index(pid)
        p[pid] = (avatar(s), 'face %d: %s' % (index, what), 'rows 60 x 60, grey when offline')
    for i, (meaning, drawing) in enumerate(EMOTICONS):
        pic = face_emoticon(drawing) if isinstance(drawing, dict) else object_emoticon(drawing)
        p[262 + i] = (pic, 'emoticon %d, code U+0014 U+%04X: %s' % (i, EMOTICON_CODES[i], meaning),
                      'text lines and picker, 40 x 40')
    p[367] = (picker_pressed(), 'emoticon pressed', 'under a pressed face of the picker, 80 x 69 button')
    p[374] = (account_icon(), 'saved account (loaded by the account list, not drawn)', 'account list row')
    p[375] = (presence_mark('online', 32), 'status row: online', 'status window, left 60 px')
    p[376] = (presence_mark('invisible', 32), 'status row: invisible', 'status window, left 60 px')
    p[377] = (presence_mark('away', 32), 'status row: away', 'status window, left 60 px')
    p[380] = (copy_popup(), 'copy popup frame', 'chat and record windows, 3-slice, caps 73 and 44')
    p[381] = (drop_button(True), 'saved accounts button, pressed', 'login form 60 x 64')
    p[382] = (drop_button(False), 'saved accounts button', 'login form 60 x 64')
    p[384] = (title_icon('faces', False), 'faces button', 'chat toolbar middle')
    p[385] = (title_icon('faces', True), 'faces button, pressed', 'chat toolbar middle')
    p[386] = (title_icon('keyboard', False), 'keyboard button', 'chat toolbar middle')
    p[383] = (title_icon('keyboard', True), 'keyboard button, pressed', 'chat toolbar middle')
    return p


# ---- output -------------------------------------------------------------------------------------

BACKDROPS = {
    'light': ((255, 255, 255), (255, 255, 255)),
    'face_frame': ((255, 255, 255), (255, 255, 255)),
    'none': ((255, 255, 255), (255, 255, 255)),
    'toolbar': ((78, 78, 78), (26, 26, 26)),
    'header': ((223, 227, 231), (197, 201, 209)),
    'picker': ((44, 44, 44), (44, 44, 44)),
}


def backdrop_image(kind, w, h):
    top, bottom = BACKDROPS[kind]
    im = Image.new('RGB', (w, h))
    for y in range(h):
        t = y / max(1, h - 1)
        c = tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(3))
        im.paste(c, (0, y, w, y + 1))
    return im


SECTIONS = [
    ('Faces 124-261 (face i is picture 126 + i; faces 136 and 137 are 124 and 125)', lambda i: 124 <= i <= 261),
    ('Emoticons 262-366 (emoticon i is picture 262 + i)', lambda i: 262 <= i <= 366),
    ('Marks, list and header pictures', lambda i: i in (102, 103, 104, 105, 106, 110, 111, 121, 122, 123, 367, 374,
                                                        375, 376, 377, 378, 379, 381, 382, 387)),
    ('Toolbar pictures', lambda i: i in (113, 114, 115, 116, 117, 118, 383, 384, 385, 386)),
    ('Logo and copy popup', lambda i: i in (112, 380)),
]


def label(text, size=11, colour=(90, 90, 90)):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, 8 * len(text) + 8, size + 6)
    cr = cairo.Context(s)
    cr.select_font_face('DejaVu Sans', cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)
    ext = cr.text_extents(text)
    w = int(math.ceil(ext.x_advance)) + 2
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, size + 6)
    cr = cairo.Context(s)
    cr.select_font_face('DejaVu Sans', cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)
    cr.set_source_rgb(*(c / 255.0 for c in colour))
    cr.move_to(1, size)
    cr.show_text(text)
    s.flush()
    return Image.frombuffer('RGBA', (s.get_width(), s.get_height()), bytes(s.get_data()), 'raw', 'BGRa', 0, 1)


def gallery(images, backdrops, width=960, scale=1, grey=False):
    """Every picture at its real size (times scale) on the background it is drawn over, with its number."""
    y = 8
    placed = []
    for title, member in SECTIONS:
        ids = [i for i in sorted(images) if member(i)]
        if not ids:
            continue
        head = label(title, 13, (40, 40, 40))
        placed.append((head, (10, y)))
        y += head.height + 6
        x, row_h = 10, 0
        for pid in ids:
            im = images[pid]
            if grey:
                im = greyed(im)
            w, h = im.width * scale, im.height * scale
            cell_w = max(w + 8, 40)
            if x + cell_w > width - 10:
                x, y = 10, y + row_h + 6
                row_h = 0
            back = backdrop_image(backdrops[pid], w + 8, h + 8)
            big = im.resize((w, h), Image.NEAREST) if scale != 1 else im
            if big.mode == 'RGBA':
                back.paste(big, (4, 4), big)
            else:
                back.paste(big, (4, 4))
            placed.append((back, (x + (cell_w - w - 8) // 2, y)))
            num = label(str(pid), 10)
            placed.append((num, (x + (cell_w - num.width) // 2, y + h + 9)))
            x += cell_w + 6
            row_h = max(row_h, h + 8 + num.height + 4)
        y += row_h + 14
    sheet = Image.new('RGB', (width, y), (236, 236, 236))
    for im, pos in placed:
        if im.mode == 'RGBA':
            sheet.paste(im, pos, im)
        else:
            sheet.paste(im, pos)
    return sheet


def greyed(im):
    """The offline look: the picture over 0xECECEC, each pixel the nearest grey (the mean of its channels),
    as the contact list's grey-palette copy shows it."""
    back = Image.new('RGB', im.size, (236, 236, 236))
    if im.mode == 'RGBA':
        back.paste(im, (0, 0), im)
    else:
        back.paste(im, (0, 0))
    return back.convert('L', (1 / 3.0, 1 / 3.0, 1 / 3.0, 0)).convert('RGB')


def write_readme(table):
    lines = ['# The program\'s own pictures',
             '',
             'RT_RCDATA PNG resources of JxKivo, drawn by `gen_images.py` (run it after a change; the output is',
             'committed and the build only packs it, see `JxKivo.manifest`). The gallery is',
             '`docs/gallery/pictures.png`. Pictures drawn over something keep straight alpha; transparent pixels',
             'are stored as 0x00FFFFFF. Only the identifiers the screens use exist; the others of 101..388',
             '(101, 107-109, 119, 120, 368-373, 388) are named by no screen and are left out.',
             '',
             'While drawing, `JX_PICTURE_PREVIEW=<folder>` also writes the sheet three times enlarged and the',
             'sheet in the grey that offline faces get, for looking at the details.',
             '',
             '| id | size | alpha | shows | drawn |',
             '|---|---|---|---|---|']
    for pid, (im, what, where) in sorted(table.items()):
        lines.append('| %d | %d x %d | %s | %s | %s |' % (pid, im.width, im.height,
                                                          'yes' if im.mode == 'RGBA' else 'no', what, where))
    with open(os.path.join(HERE, 'README.md'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    table = pictures()
    folder = os.path.join(HERE, 'png')
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        if old.endswith('.png'):
            os.remove(os.path.join(folder, old))
    images, backdrops, rows = {}, {}, {}
    manifest = ['# The program\'s own pictures: one PNG per RT_RCDATA identifier, made by gen_images.py.']
    for pid, (pic, what, where) in sorted(table.items()):
        im = pic.image()
        im.save(os.path.join(folder, '%d.png' % pid), optimize=True)
        images[pid], backdrops[pid], rows[pid] = im, pic.backdrop, (im, what, where)
        manifest.append('RCDATA %d png/%d.png' % (pid, pid))
    with open(os.path.join(HERE, 'JxKivo.manifest'), 'w') as f:
        f.write('\n'.join(manifest) + '\n')
    write_readme(rows)
    docs = os.path.join(ROOT, 'docs', 'gallery')
    os.makedirs(docs, exist_ok=True)
    gallery(images, backdrops).save(os.path.join(docs, 'pictures.png'), optimize=True)
    preview = os.environ.get('JX_PICTURE_PREVIEW')
    if preview:
        # Enlarged and grey sheets, for looking at the pictures while drawing them.
        gallery(images, backdrops, 1400, 3).save(os.path.join(preview, 'pictures_x3.png'))
        gallery(images, backdrops, 960, 1, True).save(os.path.join(preview, 'pictures_grey.png'))
    print('%d pictures' % len(images))


if __name__ == '__main__':
    main()
