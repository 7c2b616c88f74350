#!/usr/bin/env python3
"""Draws the program's own pictures: the logo, the form shadows, the edit-button glyphs, the gauge's
light band, the title bar's drop-down button and the program icon. Run it from anywhere; it rewrites the files in images/.
With --icon-theme FOLDER it writes the program icon for the desktop's icon theme instead (the build
does this; nothing of it is committed).

Everything here is drawn from geometry in this file. Shapes are sampled 4 x 4 per pixel so that
edges are smooth; colours are straight (not premultiplied) RGBA.
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")


class Image:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def over(self, x, y, rgba, coverage=1.0):
        """Blends a straight-alpha colour over pixel (x, y) with a coverage in 0..1."""
        if not (0 <= x < self.width and 0 <= y < self.height) or coverage <= 0:
            return
        r, g, b, a = rgba
        sa = a / 255.0 * min(coverage, 1.0)
        dr, dg, db, da = self.px[y][x]
        da_ = da / 255.0
        oa = sa + da_ * (1 - sa)
        if oa <= 0:
            return
        mix = lambda s, d: (s * sa + d * da_ * (1 - sa)) / oa
        self.px[y][x] = (round(mix(r, dr)), round(mix(g, dg)), round(mix(b, db)), round(oa * 255))

    def shape(self, inside, rgba, box=None):
        """Fills every pixel by the share of its 4 x 4 samples for which inside(x, y) holds."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                hits = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
                if hits:
                    self.over(x, y, rgba, hits / 16.0)

    def rect(self, x0, y0, x1, y1, rgba):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.over(x, y, rgba)

    def frame(self, x0, y0, x1, y1, rgba):
        for x in range(x0, x1):
            self.over(x, y0, rgba)
            self.over(x, y1 - 1, rgba)
        for y in range(y0 + 1, y1 - 1):
            self.over(x0, y, rgba)
            self.over(x1 - 1, y, rgba)

    def blit(self, other, dx, dy):
        for y in range(other.height):
            for x in range(other.width):
                r, g, b, a = other.px[y][x]
                if a:
                    self.over(dx + x, dy + y, (r, g, b, a))


def png_bytes(img, gamma=False):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in img.px)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", img.width, img.height, 8, 6, 0, 0, 0))
    if gamma:
        out += chunk(b"gAMA", struct.pack(">I", 45455))
    return out + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def dib_bytes(img, height_factor=1, mask=False):
    """A 32-bit bottom-up DIB: header, BGRA rows, and (for icons) a 1-bit AND mask."""
    w, h = img.width, img.height
    header = struct.pack("<IiiHHIIiiII", 40, w, h * height_factor, 1, 32, 0, 0, 2835, 2835, 0, 0)
    rows = b"".join(bytes(c for (r, g, b, a) in img.px[y] for c in (b, g, r, a)) for y in reversed(range(h)))
    if mask:
        stride = ((w + 31) // 32) * 4
        for y in reversed(range(h)):
            bits = bytearray(stride)
            for x in range(w):
                if img.px[y][x][3] == 0:
                    bits[x >> 3] |= 0x80 >> (x & 7)
            rows += bytes(bits)
    return header + rows


def bmp_bytes(img):
    dib = dib_bytes(img)
    return b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, 54) + dib


def ico_bytes(images):
    dibs = [dib_bytes(im, 2, mask=True) for im in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for im, d in zip(images, dibs):
        out += struct.pack("<BBBBHHII", im.width % 256, im.height % 256, 0, 0, 1, 32, len(d), offset)
        offset += len(d)
    return out + b"".join(dibs)


def save(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


# ---- The logo: a radar scope with a sweep and a ship's echo ----------------------------------

def radar(size):
    img = Image(size, size)
    c = size / 2.0
    r = size / 2.0 - 0.5
    inside = lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= r * r
    img.shape(inside, (14, 42, 74, 255))
    ring = lambda rr, w: (lambda x, y: abs(math.hypot(x - c, y - c) - rr) <= w)
    img.shape(ring(r - 0.6, 0.6), (170, 200, 220, 255))
    for k in (0.33, 0.66):
        img.shape(ring(r * k, 0.35), (60, 150, 120, 200))
    img.shape(lambda x, y: (abs(x - c) <= 0.3 or abs(y - c) <= 0.3) and inside(x, y), (60, 150, 120, 160))

    def sweep(x, y):
        d = math.hypot(x - c, y - c)
        if d > r - 1.2 or d < 0.5:
            return False
        ang = math.degrees(math.atan2(c - y, x - c)) % 360
        return 20 <= ang <= 70
    img.shape(sweep, (80, 230, 140, 150))
    img.shape(lambda x, y: abs((x - c) * math.sin(math.radians(70)) - (c - y) * math.cos(math.radians(70))) <= 0.5
              and 0 < (x - c) * math.cos(math.radians(70)) + (c - y) * math.sin(math.radians(70)) < r - 1.2,
              (160, 255, 190, 255))
    # A ship's echo: a pointed hull heading up-right, in the lower left quadrant.
    sx, sy, s = c - r * 0.38, c + r * 0.3, r * 0.32
    hull = [(sx - s * 0.35, sy + s * 0.6), (sx + s * 0.35, sy + s * 0.6), (sx + s * 0.35, sy - s * 0.2), (sx, sy - s * 0.8),
            (sx - s * 0.35, sy - s * 0.2)]
    img.shape(lambda x, y: point_in_polygon(x, y, hull), (255, 210, 70, 255))
    return img


def point_in_polygon(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


# ---- Form shadows: black with a soft edge --------------------------------------------------

def shadow(ramp, flat, column_shift):
    img = Image(33, 33)

    def profile(i):
        if i < 0 or i > 32:
            return 0
        edge = min(i, 32 - i)
        return ramp[edge] if edge < len(ramp) else flat
    for y in range(33):
        for x in range(33):
            a = profile(x) * profile(y - column_shift) // flat
            img.px[y][x] = (0, 0, 0, a)
    return img


# ---- Edit-button glyphs: three 16 x 16 frames (normal, hot, pressed) --------------------------

def shade(rgba, factor):
    r, g, b, a = rgba
    f = lambda v: max(0, min(255, round(v * factor if factor < 1 else v + (255 - v) * (factor - 1))))
    return (f(r), f(g), f(b), a)


def glyph_page(frame, tone, extra):
    paper, line, ink = shade((250, 250, 245, 255), tone), shade((90, 100, 120, 255), tone), shade((150, 160, 180, 255), tone)
    frame.rect(3, 1, 12, 15, paper)
    frame.frame(3, 1, 12, 15, line)
    for y in (4, 6, 8, 10):
        frame.rect(5, y, 10, y + 1, ink)
    if extra:
        glass = shade((40, 110, 200, 255), tone)
        frame.shape(lambda x, y: abs(math.hypot(x - 10, y - 9) - 2.6) <= 0.7, glass)
        frame.shape(lambda x, y: abs((x - 13.2) - (y - 12.2)) <= 0.8 and 11.5 <= x <= 15 and 10.5 <= y <= 15, glass)


def glyph_folder(frame, tone, extra):
    back, front, edge = shade((220, 170, 60, 255), tone), shade((250, 205, 90, 255), tone), shade((140, 95, 20, 255), tone)
    frame.rect(1, 3, 7, 5, back)
    frame.rect(1, 4, 14, 13, back)
    frame.frame(1, 4, 14, 13, edge)
    front_pts = [(2.5, 13), (4.5, 7), (15.5, 7), (13.5, 13)]
    frame.shape(lambda x, y: point_in_polygon(x, y, front_pts), front)
    if extra:
        green = shade((40, 170, 60, 255), tone)
        frame.rect(8, 1, 13, 3, green)
        frame.shape(lambda x, y: point_in_polygon(x, y, [(12, -0.5), (15.5, 2), (12, 4.5)]), green)


def glyph_calendar(frame, tone, extra):
    paper, head, line = shade((250, 250, 250, 255), tone), shade((200, 50, 50, 255), tone), shade((90, 90, 100, 255), tone)
    frame.rect(1, 2, 15, 15, paper)
    frame.rect(1, 2, 15, 5, head)
    frame.frame(1, 2, 15, 15, line)
    for x in (4, 11):
        frame.rect(x, 1, x + 1, 4, line)
    for y in (7, 10, 13):
        for x in (3, 6, 9, 12):
            frame.rect(x, y, x + 2, y + 1, line)


def glyph_ellipsis(frame, tone, extra):
    face, edge, dot = shade((235, 235, 240, 255), tone), shade((110, 110, 130, 255), tone), shade((30, 30, 40, 255), tone)
    frame.rect(1, 4, 15, 12, face)
    frame.frame(1, 4, 15, 12, edge)
    for x in (4, 7, 10):
        frame.rect(x, 9, x + 2, 11, dot)


def glyph_calculator(frame, tone, extra):
    body, screen, key, edge = (shade((70, 80, 95, 255), tone), shade((190, 225, 190, 255), tone),
                               shade((235, 235, 235, 255), tone), shade((30, 35, 45, 255), tone))
    frame.rect(3, 1, 13, 15, body)
    frame.frame(3, 1, 13, 15, edge)
    frame.rect(5, 3, 11, 6, screen)
    for y in (8, 10, 12):
        for x in (5, 7, 9):
            frame.rect(x, y, x + 1, y + 1, key)
    frame.rect(11, 8, 12, 13, shade((240, 150, 50, 255), tone))


def glyph_strip(draw, extra_when_active=True):
    strip = Image(48, 16)
    for i, tone in enumerate((1.0, 1.15, 0.8)):
        frame = Image(16, 16)
        draw(frame, tone, extra_when_active and i > 0)
        strip.blit(frame, 16 * i, 0)
    return strip


# ---- The title bar's drop-down button: three 24 x 22 frames (normal, hot, pressed) ----------
# A plate with a one-pixel darker rim; its two outer pixels at each corner are the key colour
# (0x00FF00FF). The picture's alpha is stored inverted (0 opaque), as the library expects of it.

MENU_BUTTON_KEY = (255, 0, 255, 0)
MENU_BUTTON_PLATES = ((176, 104, 40), (216, 136, 56), (136, 76, 24))


def menu_button():
    w, h = 24, 22
    strip = Image(3 * w, h)
    for f, (r, g, b) in enumerate(MENU_BUTTON_PLATES):
        rim = (r * 3 // 4, g * 3 // 4, b * 3 // 4, 0)
        for y in range(h):
            for x in range(w):
                corner = (x in (0, w - 1) and y in (0, 1, h - 2, h - 1)) or (y in (0, h - 1) and x in (1, w - 2))
                edge = x in (0, w - 1) or y in (0, h - 1)
                strip.px[y][f * w + x] = MENU_BUTTON_KEY if corner else rim if edge else (r, g, b, 0)
    return strip


# ---- The gauge's light band: white, brightest at the middle column and the outer rows -------

def light_band():
    img = Image(60, 20)
    for y in range(20):
        row_weight = 89 + (134 - 89) * abs(y - 9.5) / 9.5
        for x in range(60):
            a = row_weight * math.sin(math.pi * x / 59) if 0 < x < 59 else 0
            img.px[y][x] = (255, 255, 255, round(a))
    return img


# The sizes of the program icon that the desktop's icon theme gets (hicolor/<n>x<n>/apps).
ICON_SIZES = (16, 32, 48, 64, 128, 256)


def icon_theme(folder):
    """Writes the program icon as quaymor.png under folder/<n>x<n>/apps for every size."""
    for size in ICON_SIZES:
        apps = os.path.join(folder, "%dx%d" % (size, size), "apps")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "quaymor.png"), "wb") as f:
            f.write(png_bytes(radar(size)))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--icon-theme":
        icon_theme(sys.argv[2])
        return
    os.makedirs(OUT, exist_ok=True)
    save("logo.bmp", bmp_bytes(radar(45)))
    save("icon.ico", ico_bytes([radar(16), radar(32), radar(48)]))
    save("shadow-active.png", png_bytes(shadow([3, 9, 15, 24, 35, 48, 63, 80, 100, 119], 128, 0)))
    save("shadow-inactive.png", png_bytes(shadow([0, 1, 3, 6, 10, 16, 24, 33, 43, 55], 76, 1)))
    save("glyph-file.png", png_bytes(glyph_strip(glyph_page), gamma=True))
    save("glyph-folder.png", png_bytes(glyph_strip(glyph_folder), gamma=True))
    save("glyph-date.png", png_bytes(glyph_strip(glyph_calendar, False), gamma=True))
    save("glyph-ellipsis.png", png_bytes(glyph_strip(glyph_ellipsis, False), gamma=True))
    save("glyph-calculator.png", png_bytes(glyph_strip(glyph_calculator, False), gamma=True))
    save("light-band.png", png_bytes(light_band()))
    save("menu-button.bmp", bmp_bytes(menu_button()))


if __name__ == "__main__":
    main()
