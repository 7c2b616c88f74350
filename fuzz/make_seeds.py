#!/usr/bin/env python3
"""Writes the seed inputs of the fuzzing harnesses into corpus/<harness>/seed-*.

Everything is made here: sentences written bit by bit, request heads, pictures encoded by the
small PNG, BMP, ICO and JPEG writers below, options files and packed skins naming the pictures
that the skin harnesses put beside them. Run it from anywhere; it rewrites only the seed-* files,
so inputs kept from faults (named after what they found) stay.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def write_seeds(harness, seeds):
    folder = os.path.join(CORPUS, harness)
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        if name.startswith("seed-"):
            os.remove(os.path.join(folder, name))
    for name, data in seeds.items():
        if isinstance(data, str):
            data = data.encode("latin-1")
        with open(os.path.join(folder, "seed-" + name), "wb") as out:
            out.write(data)


# ---- Sentences ----

class Bits:
    def __init__(self):
        self.bits = ""

    def put(self, value, width):
        self.bits += format(value & ((1 << width) - 1), "0%db" % width)
        return self

    def text(self, text, characters):
        for i in range(characters):
            c = ord(text[i]) if i < len(text) else 64
            self.put(c - 64 if c >= 64 else c, 6)
        return self


def armour(bits):
    fill = (6 - len(bits) % 6) % 6
    bits += "0" * fill
    chars = ""
    for at in range(0, len(bits), 6):
        v = int(bits[at:at + 6], 2)
        chars += chr(v + 48 if v < 40 else v + 56)
    return chars, fill


def checksummed(body, start="!"):
    sum_ = 0
    for c in body:
        sum_ ^= ord(c)
    return "%s%s*%02X" % (start, body, sum_)


def sentences(bits, parts=1, sequence="", channel="A", talker="AIVDM"):
    payload, fill = armour(bits)
    size = -(-len(payload) // parts)
    chunks = [payload[i:i + size] for i in range(0, len(payload), size)]
    lines = []
    for number, chunk in enumerate(chunks, 1):
        last = number == len(chunks)
        lines.append(checksummed("%s,%d,%d,%s,%s,%s,%d" % (talker, len(chunks), number, sequence, channel, chunk,
                                                            fill if last else 0)))
    return lines


def position(mmsi, lat, lon, type_=1, heading=90):
    b = Bits().put(type_, 6).put(0, 2).put(mmsi, 30).put(0, 4).put(-128, 8).put(123, 10).put(1, 1)
    return b.put(lon, 28).put(lat, 27).put(900, 12).put(heading, 9).put(30, 6).bits


def base_station(mmsi):
    b = Bits().put(4, 6).put(0, 2).put(mmsi, 30).put(2024, 14).put(5, 4).put(17, 5).put(12, 5).put(30, 6)
    return b.put(0, 6).put(1, 1).put(600000, 28).put(33000000, 27).put(1, 4).put(0, 10).put(0, 1).put(0, 19).bits


def static_voyage(mmsi, name):
    b = Bits().put(5, 6).put(0, 2).put(mmsi, 30).put(0, 2).put(9123456, 30).text("CALL", 7).text(name, 20)
    b.put(70, 8).put(100, 9).put(20, 9).put(5, 6).put(5, 6).put(1, 4).put(0x4A2C0, 20).put(80, 8)
    return b.text("HARBOUR", 20).put(0, 1).put(0, 1).bits


def class_b(mmsi, type_=18):
    b = Bits().put(type_, 6).put(0, 2).put(mmsi, 30).put(0, 8).put(55, 10).put(1, 1).put(-600000, 28)
    b.put(-3000000, 27).put(1800, 12).put(180, 9).put(12, 6)
    if type_ == 19:
        b.put(0, 4).text("SAILOR", 20).put(37, 8).put(10, 9).put(2, 9).put(2, 6).put(2, 6).put(1, 4).put(0, 7)
    else:
        b.put(0, 29)
    return b.bits


def static_report(mmsi, part):
    b = Bits().put(24, 6).put(0, 2).put(mmsi, 30).put(part, 2)
    if part == 0:
        return b.text("DINGHY", 20).bits
    return b.put(36, 8).text("VEND", 7).text("CALLB", 7).put(5, 9).put(3, 9).put(1, 6).put(1, 6).put(0, 6).bits


def binary_broadcast(mmsi, bits):
    b = Bits().put(8, 6).put(0, 2).put(mmsi, 30).put(0, 2).put(0x0101, 16)
    while len(b.bits) < bits:
        b.put(0b101, 3)
    return b.bits[:bits]


def sentence_seeds():
    lines = lambda ls: "\r\n".join(ls) + "\r\n"
    seeds = {}
    seeds["position"] = lines(sentences(position(244123456, 33000000, 600000)))
    seeds["two-fragments"] = lines(sentences(static_voyage(211000001, "NORTHERN STAR"), 2, "3", "B"))
    seeds["three-fragments"] = lines(sentences(binary_broadcast(2655000, 1000), 3, "7", "A"))
    seeds["interleaved"] = lines(sentences(static_voyage(1, "ONE"), 2, "1", "A")[:1] +
                                 sentences(static_voyage(2, "TWO"), 2, "2", "B") +
                                 sentences(static_voyage(1, "ONE"), 2, "1", "A")[1:])
    seeds["mixed"] = lines(sentences(base_station(2570000)) + sentences(class_b(367000001)) +
                           sentences(class_b(367000002, 19)) + sentences(static_report(367000003, 0)) +
                           sentences(static_report(367000003, 1), channel="2") +
                           [checksummed("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", "$")] +
                           sentences(position(244000009, -3000000, -600000, 3), channel="C", talker="BSVDO"))
    seeds["duplicates"] = lines(sentences(position(244123456, 33000000, 600000)) * 3)
    seeds["datagrams"] = (lines(sentences(position(1, 1, 1))) + "\xff" + "junk before !AIVDM,1,1,,B," + "\xff" +
                          lines(sentences(position(2, 2, 2, 2))) + "\t\t" + "\x00\xff" +
                          lines(sentences(static_voyage(3, "THREE"), 2, "9")))
    seeds["bad-checksums"] = "!AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00\r\n!AIVDM,1,1,,A,1,0*zz\r\n*1\r\n"
    seeds["fill-bits"] = lines([checksummed("AIVDM,1,1,,A,1,9"), checksummed("AIVDM,1,1,,A,w,6"),
                                checksummed("AIVDM,2,2,,A,0,7"), checksummed("AIVDM,9,9,9,3,00,0")])
    # The line buffer's limit: 4999 characters without a line end are kept, the 5000th empties it.
    seeds["incomplete-line-at-limit"] = ("!" + "A" * 4998 + "\xff" + "A" + "\xff" +
                                         lines(sentences(position(244000010, 1, 1))))
    seeds["junk-then-sentences"] = ("!AIVDM,1,1,,A,13" + "#$%&'()*+,-./0123456789" * 173 + "\xff\r\n" +
                                    lines([sentences(position(244000100 + i, i, i))[0] for i in range(30)]))
    return seeds


# ---- HTTP ----

def http_seeds():
    head = lambda path, host="localhost:7080", extra="": (
        "GET %s HTTP/1.1\r\nHost: %s\r\nUser-Agent: viewer\r\n%s\r\n" % (path, host, extra))
    return {
        "document": head("/"),
        "getkml": head("/GetKML.html?refresh=1", "192.168.1.20"),
        "icon": head("/327.png"),
        "icon-escaped": head("/%31%32%33.png", "[::1]:7080"),
        "negative-icon": head("/-5.png", "station.example"),
        "no-host": "GET /getkml.html HTTP/1.0\r\n\r\n",
        "bad-host": head("/", "a<b>&c\"'"),
        "head": "HEAD /0.png HTTP/1.1\r\nhost: x\r\n\r\n",
        # The Host rules of HTTP/1.1 and a target in absolute form, whose authority is the host.
        "two-hosts": "GET / HTTP/1.1\r\nHost: a\r\nhost: b\r\n\r\n",
        "absolute-target": "GET http://viewer.example:7080/getkml.html?x=1 HTTP/1.1\r\nHost: other\r\n\r\n",
        "absolute-http10": "GET HTTP://a.example HTTP/1.0\r\n\r\n",
        # Lines named like the Host line: a folded Host line reaches the server as one of these.
        "host-folded": "GET / HTTP/1.1\r\nHostb: a\r\n\r\n",
        "host-named-longer": "GET / HTTP/1.0\r\nHost-Name: a\r\nHost: b\r\n\r\n",
        # The longest host a viewer sends, and one with characters the document escapes, as KMZ.
        "longest-host": head("/", "h" * 63 + "." + "i" * 63 + "." + "j" * 63 + "." + "k" * 61 + ":65535"),
        "escaped-host-kmz": head("/", "a&b<c>:7080", "X: y\r\n"),
        # Request lines that are not HTTP (400 before the handler) and methods the station refuses.
        "not-a-method": head("/").replace("GET", "G@T", 1),
        "control-in-method": head("/", "x").replace("GET", "G\x01T", 1),
        "brew": head("/getkml.html").replace("GET", "BREW", 1),
        "lower-case-get": head("/", "viewer.example").replace("GET", "get", 1),
    }


# ---- Pictures ----

def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, colour_type, depth, rows, interlace=0, extra=b"", filters=None):
    """rows: raw scanline bytes without filter bytes (already in the Adam7 pass order when
    interlaced: a list of rows of every pass)."""
    raw = b""
    for i, row in enumerate(rows):
        f = filters[i % len(filters)] if filters else 0
        raw += bytes([f]) + row
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def adam7_rows(width, height, row_bytes):
    starts = [(0, 0, 8, 8), (0, 4, 8, 8), (4, 0, 8, 4), (0, 2, 4, 4), (2, 0, 4, 2), (0, 1, 2, 2), (1, 0, 2, 1)]
    rows = []
    for row0, col0, row_step, col_step in starts:
        if col0 >= width:
            continue
        pass_width = (width - col0 + col_step - 1) // col_step
        for y in range(row0, height, row_step):
            rows.append(row_bytes(pass_width, y))
    return rows


def png_seeds():
    w, h = 9, 7
    rgba = lambda width, y: b"".join(bytes((x * 28 % 256, y * 36 % 256, 200, (255 - x * 20) % 256)) for x in range(width))
    rgb16 = lambda width, y: b"".join(struct.pack(">HHH", x * 7000, y * 9000, 65534) for x in range(width))
    grey = lambda depth: (lambda width, y: bytes(((x + y) * 37 % 256) for x in range((width * depth + 7) // 8)))
    plte = png_chunk(b"PLTE", bytes(range(48)))
    return {
        "rgba": png(w, h, 6, 8, [rgba(w, y) for y in range(h)], filters=[0, 1, 2, 3, 4],
                    extra=png_chunk(b"gAMA", struct.pack(">I", 45000))),
        "rgba-interlaced": png(w, h, 6, 8, adam7_rows(w, h, rgba), interlace=1, filters=[2, 4, 1]),
        "rgb16": png(w, h, 2, 16, [rgb16(w, y) for y in range(h)], filters=[4],
                     extra=png_chunk(b"bKGD", struct.pack(">HHH", 1, 2, 3)) +
                     png_chunk(b"tRNS", struct.pack(">HHH", 7000, 9000, 65534)) + plte),
        "grey1": png(17, 5, 0, 1, [grey(1)(17, y) for y in range(5)],
                     extra=png_chunk(b"tRNS", struct.pack(">H", 1))),
        "grey2-bkgd": png(13, 4, 0, 2, [grey(2)(13, y) for y in range(4)],
                          extra=png_chunk(b"bKGD", struct.pack(">H", 2))),
        "grey16": png(5, 5, 0, 16, [grey(16)(5, y) for y in range(5)]),
        "grey-alpha": png(6, 3, 4, 8, [grey(16)(6, y) for y in range(3)]),
        "indexed4": png(11, 6, 3, 4, [grey(4)(11, y) for y in range(6)], extra=plte + png_chunk(b"tRNS", b"\x00\x80")),
        "indexed2-interlaced": png(10, 10, 3, 2, adam7_rows(10, 10, grey(2)), interlace=1, extra=plte),
        "ancillary": png(3, 3, 6, 8, [rgba(3, y) for y in range(3)], extra=png_chunk(b"tEXt", b"Comment\x00seed")),
    }


def bmp(width, height, bits, pixels, palette=b"", compression=0, masks=b"", header=40, top_down=False):
    stride = (width * bits + 31) // 32 * 4
    offset = 14 + header + len(masks) + len(palette)
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", header, width, -height if top_down else height, 1, bits, compression,
                           stride * height, 2835, 2835, len(palette) // (3 if header == 12 else 4), 0)
        info += b"\x00" * (header - 40)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + masks + palette + pixels


def bmp_rows(width, height, bits, value):
    stride = (width * bits + 31) // 32 * 4
    out = b""
    for y in range(height):
        row = bytes(value(x, y) for x in range(stride))
        out += row
    return out


def ico(width, height):
    colour = bmp_rows(width, height, 32, lambda x, y: (x * 11 + y) % 256)
    mask = bmp_rows(width, height, 1, lambda x, y: 0x0F)
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    image = header + colour + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", width, height, 0, 0, 1, 32, len(image), 22) + image


def bmp_seeds():
    grey_palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    return {
        "rgb24": bmp(7, 5, 24, bmp_rows(7, 5, 24, lambda x, y: (x * 13 + y * 7) % 256)),
        "rgba32-top-down": bmp(6, 4, 32, bmp_rows(6, 4, 32, lambda x, y: (x * 40) % 256), top_down=True),
        "indexed8": bmp(9, 3, 8, bmp_rows(9, 3, 8, lambda x, y: x * 20), grey_palette),
        "indexed4": bmp(9, 3, 4, bmp_rows(9, 3, 4, lambda x, y: x * 17 % 256), grey_palette[:64]),
        "mono": bmp(19, 2, 1, bmp_rows(19, 2, 1, lambda x, y: 0xA5), b"\x00\x00\x00\x00\xff\xff\xff\x00"),
        "rgb565": bmp(5, 5, 16, bmp_rows(5, 5, 16, lambda x, y: x * 31 % 256), compression=3,
                      masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F)),
        "v5-header": bmp(4, 4, 32, bmp_rows(4, 4, 32, lambda x, y: 0x80), header=124),
        "core-header": bmp(5, 3, 8, bmp_rows(5, 3, 8, lambda x, y: x), bytes(range(48)) * 16, header=12),
        "icon": ico(16, 16),
    }


# A baseline JPEG writer: 8 x 8 DCT, the example quantisation and Huffman tables of the JPEG
# standard, grey or YCbCr with 2 x 2 or 1 x 1 sampling, optional restart intervals.

LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56,
          14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
          49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99,
            47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32
ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,
          7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
          39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435"
    "363738393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798"
    "999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4"
    "f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a262728"
    "292a35363738393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a9293"
    "9495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9"
    "eaf2f3f4f5f6f7f8f9fa"))


def huffman_codes(table):
    counts, symbols = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out, self.acc, self.n = bytearray(), 0, 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc, self.n = 0, 0

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


def magnitude(value):
    size = abs(value).bit_length()
    return size, value if value >= 0 else value + (1 << size) - 1


def encode_block(writer, block, quant, dc_codes, ac_codes, previous_dc):
    coefficients = []
    for v in range(8):
        for u in range(8):
            cu = math.sqrt(0.5) if u == 0 else 1.0
            cv = math.sqrt(0.5) if v == 0 else 1.0
            s = sum(block[y][x] * math.cos((2 * x + 1) * u * math.pi / 16) * math.cos((2 * y + 1) * v * math.pi / 16)
                    for y in range(8) for x in range(8))
            coefficients.append(int(round(0.25 * cu * cv * s / quant[v * 8 + u])))
    zz = [coefficients[i] for i in ZIGZAG]
    size, bits = magnitude(zz[0] - previous_dc)
    writer.put(*dc_codes[size])
    writer.put(bits, size)
    run = 0
    for k in range(1, 64):
        if zz[k] == 0:
            run += 1
            continue
        while run > 15:
            writer.put(*ac_codes[0xF0])
            run -= 16
        size, bits = magnitude(zz[k])
        writer.put(*ac_codes[(run << 4) | size])
        writer.put(bits, size)
        run = 0
    if run:
        writer.put(*ac_codes[0])
    return zz[0]


def segment(marker, data):
    return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data


def jpeg(width, height, colour, subsampled=False, restart=0, progressive_marker=False):
    pixel = lambda x, y: ((x * 255) // max(1, width - 1), (y * 255) // max(1, height - 1), 128)
    planes = []
    if colour:
        for index in range(3):
            def plane(x, y, index=index):
                r, g, b = pixel(min(x, width - 1), min(y, height - 1))
                return [0.299 * r + 0.587 * g + 0.114 * b, -0.1687 * r - 0.3313 * g + 0.5 * b + 128,
                        0.5 * r - 0.4187 * g - 0.0813 * b + 128][index]
            planes.append(plane)
    else:
        planes.append(lambda x, y: sum(pixel(min(x, width - 1), min(y, height - 1))) / 3)
    sampling = [(2, 2) if subsampled else (1, 1)] + [(1, 1)] * (len(planes) - 1)
    hmax, vmax = sampling[0]
    mcus_x, mcus_y = -(-width // (8 * hmax)), -(-height // (8 * vmax))
    out = b"\xff\xd8" + segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    out += segment(0xDB, b"\x00" + bytes(LUMA_Q[i] for i in ZIGZAG) + b"\x01" + bytes(CHROMA_Q[i] for i in ZIGZAG))
    frame = struct.pack(">BHHB", 8, height, width, len(planes))
    for i, (h, v) in enumerate(sampling):
        frame += bytes([i + 1, (h << 4) | v, 0 if i == 0 else 1])
    out += segment(0xC2 if progressive_marker else 0xC0, frame)
    for kind, index, table in ((0, 0, DC_LUMA), (1, 0, AC_LUMA), (0, 1, DC_CHROMA), (1, 1, AC_CHROMA)):
        out += segment(0xC4, bytes([(kind << 4) | index]) + bytes(table[0]) + bytes(table[1]))
    if restart:
        out += segment(0xDD, struct.pack(">H", restart))
    scan = bytes([len(planes)])
    for i in range(len(planes)):
        scan += bytes([i + 1, 0x00 if i == 0 else 0x11])
    out += segment(0xDA, scan + b"\x00\x3f\x00")
    codes = [(huffman_codes(DC_LUMA), huffman_codes(AC_LUMA)), (huffman_codes(DC_CHROMA), huffman_codes(AC_CHROMA))]
    writer = BitWriter()
    previous = [0] * len(planes)
    mcu_count = 0
    for my in range(mcus_y):
        for mx in range(mcus_x):
            if restart and mcu_count and mcu_count % restart == 0:
                writer.flush()
                writer.out += bytes([0xFF, 0xD0 + (mcu_count // restart - 1) % 8])
                previous = [0] * len(planes)
            mcu_count += 1
            for i, plane in enumerate(planes):
                h, v = sampling[i]
                scale_x, scale_y = hmax // h, vmax // v
                for by in range(v):
                    for bx in range(h):
                        block = [[plane((mx * h + bx) * 8 * scale_x + x * scale_x, (my * v + by) * 8 * scale_y +
                                        y * scale_y) - 128 for x in range(8)] for y in range(8)]
                        dc, ac = codes[0 if i == 0 else 1]
                        previous[i] = encode_block(writer, block, LUMA_Q if i == 0 else CHROMA_Q, dc, ac, previous[i])
    writer.flush()
    return out + bytes(writer.out) + b"\xff\xd9"


def jpeg_seeds():
    return {
        "grey": jpeg(16, 8, False),
        "colour": jpeg(13, 11, True),
        "colour-subsampled": jpeg(24, 17, True, subsampled=True),
        "restarts": jpeg(32, 8, True, restart=1),
        "truncated": jpeg(16, 16, True)[:-40],
    }


# ---- Skins ----

OPTIONS = """[GLOBALINFO]
VERSION=8.10
AUTHOR=Seed
DESCRIPTION=Seed skin #1
MASTERBITMAP=MASTER.BMP
BORDERWIDTH=4
TITLEHEIGHT=$1E
SHADOW1OFFSET=2
SHADOW1BLUR=3
CHECKBOXCHECKED=@0000,0000,0030,0010 3 1
RADIOBUTTON=^0000,0010,0040,0040 0002,0002,0002,0002 3 1 1 2
EXBORDER=!GLYPH.PNG!1!0!3!2!2!2!2!1
[BUTTON]
STATES=3
COLOR=0xE0E0E0
FONTCOLOR=0
TCLEFT=-2147483633
GRADIENTPERCENT=50
GRADIENTDATA=16777215;8421504;50;0;0
BORDERSMASK=BUTTON.BMP
GLYPHMASK=~0000,0000,0016,0016 01 1
HOTCOLOR=$00FFFF
HOTGRADIENTDATA=255;65280;100;0;1
GLOW=4
GCOL=255
GSIZE=3
[EDIT]
PARENTCLASS=BUTTON
BORDERSMASK=Border # (0, 0, 30, 30) (3, 1, 2, 1)
PATTERN=TEXTURE.JPG
HOTPATTERN=~0000,0000,0008,0008 00 0
[PANEL]
PARENTCLASS=EDIT
STATES=1
FADINGENABLED=TRUE
FADINGITERATIONS=7
; comment
[MENUITEM]
PARENTCLASS=MENUITEM
IMGTOPLEFT=!BUTTON.BMP!3!1!0
"""

OLD_OPTIONS = """[GLOBALINFO]
VERSION=7.2
MASTERBITMAP=MASTER.BMP
[CHECKBOX]
BORDERSMASK=^0000,0000,0045,0044 0000,0000,0000,0000 3 1 0 0
GLYPHMASK=!GLYPH.PNG!3!1!4
"""


def skin_options_seeds():
    return {
        "options": OPTIONS.replace("\n", "\r\n"),
        "old-version": OLD_OPTIONS,
        "new-version": "[GLOBALINFO]\nVERSION=9.5\n[BUTTON]\nSTATES=2\nHOTTCLEFT=3\n",
        "empty": "",
    }


def skin_pictures():
    """Pictures for the packed skins, made here (the options harness copies the repository's)."""
    master = bmp(48, 48, 24, bmp_rows(48, 48, 24, lambda x, y: 0xC0 if x % 3 else 0xFF))
    button = bmp(27, 18, 32, bmp_rows(27, 18, 32, lambda x, y: (x * 9 + y) % 256))
    glyph = png_seeds()["rgba"]
    texture = jpeg_seeds()["colour"]
    return {"MASTER.BMP": master, "BUTTON.BMP": button, "GLYPH.PNG": glyph, "TEXTURE.JPG": texture}


def packed(entries, count=None):
    out = b"VSzf" + struct.pack("<i", len(entries) if count is None else count)
    for name, content in entries:
        encoded = name.encode("latin-1")
        out += struct.pack("<i", len(encoded)) + encoded + struct.pack("<i", len(content)) + zlib.compress(content)
    return out


def plain(entries):
    """The same entries unpacked, for the harness to pack (see SkinPackFuzzer.cpp)."""
    out = b"plain:" + struct.pack("<i", len(entries))
    for name, content in entries:
        encoded = name.encode("latin-1")
        out += struct.pack("<i", len(encoded)) + encoded + struct.pack("<i", len(content)) + content
    return out


def skin_pack_seeds():
    pictures = skin_pictures()
    whole = [("Options.dat", OPTIONS.encode())] + list(pictures.items())
    return {
        "plain-skin": plain(whole),
        "plain-old-skin": plain([("OPTIONS.DAT", OLD_OPTIONS.encode()), ("GLYPH.PNG", pictures["GLYPH.PNG"])]),
        "skin": packed(whole),
        "old-skin": packed([("OPTIONS.DAT", OLD_OPTIONS.encode()), ("GLYPH.PNG", pictures["GLYPH.PNG"]),
                            ("master.bmp", pictures["MASTER.BMP"])]),
        "no-options": packed([("BUTTON.BMP", pictures["BUTTON.BMP"])]),
        "no-entries": packed([]),
    }


# ---- Line readers and FTP replies ----

def chunked(options, sizes, stream):
    """The layout of fuzz/Chunks.h: options, a count, chunk sizes (below 192: the byte plus one;
    above: multiples of 64), then the stream."""
    if isinstance(stream, str):
        stream = stream.encode("latin-1")
    return bytes([options, len(sizes) - 1] + sizes) + stream


def numbered_sentences(count, first_mmsi):
    return [sentences(position(first_mmsi + i, 33000000 + i, 600000 - i))[0] for i in range(count)]


def tcp_line_seeds():
    lines = numbered_sentences(4, 244000100)
    crlf = "\r\n".join(lines) + "\r\n"
    return {
        "station-lines": chunked(1, [8, 120], "xx" + crlf + "\r\n" + "$GPGGA,1*00\r\npartial"),
        "lf-lines": chunked(0, [0, 63], "\n".join(lines) + "\r\n\r\r\nlast\r"),
        "line-too-long": chunked(1, [255], crlf + "!" + "A" * 1600 + "\r\n" + crlf),
        "limit-16": chunked(3, [14, 15, 16], "fifteen chars..\r\nsixteen chars...\r\nseventeen chars..\r\n"),
        "limit-1": chunked(5, [0], "a\r\n\r\nbc\r\n"),
        "default-limit": chunked(7, [255, 255, 255], "x" * 10000 + "\r\n" + crlf + "y" * 5000 + "\r"),
    }


def serial_chunk_seeds():
    lines = numbered_sentences(30, 211000100)
    block = "\r\n" + "\r\n".join(lines) + "\r\n"
    junk = "!AIVDM,1,1,,A,13"
    while len(junk) < 4000:
        junk += chr(35 + (len(junk) * 7) % 90)
    return {
        # 4,000 characters without a line end, read as an arrival of their own, then 30 sentences.
        "junk-then-sentences": chunked(0, [255], junk + block),
        "junk-and-sentences-in-bytes": chunked(0, [190, 0, 5, 255], junk + block),
        "overflow-then-sentence": chunked(0, [255, 255], "$" + "z" * 6000 + block),
        "terminators-and-nul": chunked(0, [2, 9], lines[0] + "\t" + lines[1] + "\n\r\x00" + lines[2] + "\r\rxx" +
                                        lines[3] + "\r\n"),
        "one-byte-chunks": chunked(0, [0], "\r\n".join(lines[:3]) + "\r\n"),
        "read-in-pieces": chunked(0, [238], block),
    }


def ftp_reply_seeds():
    """Replies in the order the client sends its commands on its one control connection: the
    log-in (USER, PASS, PWD), the store (EPSV or PASV, TYPE, STOR), the rename (RNFR, RNTO), the
    delete (DELE) and the goodbye (QUIT)."""
    logged_in = "220 Ready\r\n331 Password required\r\n230 Logged in\r\n257 \"/\" is the current folder\r\n"
    extended = "229 Entering Extended Passive Mode (|||%E|)\r\n"
    passive = "500 EPSV not understood\r\n227 Entering Passive Mode (%P)\r\n"
    transfer = "200 Type set to I\r\n150 Opening data connection\r\n226 Transfer complete\r\n"
    stored = logged_in + extended + transfer
    renamed = "350 Ready for destination name\r\n250 Renamed\r\n"
    deleted = "250 Deleted\r\n"
    goodbye = "221 Goodbye\r\n"
    return {
        "session": stored + renamed + deleted + goodbye,
        "session-passive": logged_in + passive + transfer + renamed + deleted + goodbye,
        "greeting-of-several-lines": "220-First line\r\nSecond line\r\n  234 A line beginning with numbers\r\n"
                                     "220 The last line\r\n",
        "greeting-without-end": "220-\r\n" * 1100,
        "greeting-bare-code": "220\r\n" + logged_in,
        "greeting-inner-last-line": "220-Welcome\r\n220-Busy? 421 is not the end\r\n421 Too many users\r\n"
                                    "220 Ready\r\n",
        "refused": "421 Too many users\r\n",
        "login-refused": "220 Ready\r\n331 Password required\r\n530 Login incorrect\r\n",
        "upload-refused": logged_in + extended + "200 Type set to I\r\n550 No such folder\r\n" + renamed + goodbye,
        "one-connection-login-without-password": "220 Ready\r\n230 Logged in at once\r\n257 \"/\" is the current "
                                                 "folder\r\n229-Entering\r\n229 Extended Passive Mode (|||%E|)\r\n"
                                                 "200 Type set to I\r\n125 Data connection already open\r\n"
                                                 "250 Stored\r\n" + renamed + deleted + goodbye,
        "one-connection-passive-without-port": logged_in + "500 EPSV not understood\r\n"
                                               "227 Entering Passive Mode (300,1,2,3,4,5) (1,2,3,4,0,0)\r\n",
        "one-connection-store-refused": "220 Ready\r\n331-Password\r\n331 required\r\n230-Welcome\r\nto the server\r\n"
                                        "230 Logged in\r\n257 \"/\" is the current folder\r\n" + extended +
                                        "200 Type set to I\r\n553 Not allowed\r\n",
        "one-connection-transfer-refused": logged_in + extended + "200 Type set to I\r\n150 Opening data connection\r\n"
                                           "452 Disk full\r\n",
        # The ways servers refuse renames and deletes, and replies to them that end the session.
        "rename-refused": stored + "550 Not enough privileges\r\n503 Bad sequence of commands\r\n"
                          "550 No such file\r\n" + goodbye,
        "rename-not-implemented": stored + "502 Command not implemented\r\n502 Command not implemented\r\n" +
                                  deleted + goodbye,
        "rename-onto-file-refused": stored + "350 Ready for destination name\r\n553 File exists\r\n" + deleted +
                                    goodbye,
        "rename-replies-of-several-lines": stored + "350-Ready\r\n350 for the name\r\n250-Renamed\r\nas asked\r\n"
                                           "250 Done\r\n550-Not\r\n550 allowed\r\n" + goodbye,
        "rename-refused-for-now": stored + "450 File busy\r\n503 Bad sequence of commands\r\n" + deleted + goodbye,
        "rename-cut": stored + "350 Ready for destination name\r\n",
        "rename-reply-not-ftp": stored + "Hello\r\n",
        "delete-refused": stored + renamed + "550 Not allowed to delete\r\n" + goodbye,
        "goodbye-unanswered": stored + renamed + deleted,
        "goodbye-refused": stored + renamed + deleted + "500 Unknown command\r\n",
    }


# ---- Sound recordings ----

def wav_chunk(kind, data, size=None):
    pad = b"\0" if len(data) % 2 else b""
    return kind + struct.pack("<I", len(data) if size is None else size) + data + pad


def wav_format(rate, channels, extra=None):
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * 2, channels * 2, 16)
    return fmt if extra is None else fmt + struct.pack("<H", len(extra)) + extra


def wav(chunks, riff_size=None):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) if riff_size is None else riff_size) + body


def tone(frames, channels):
    return b"".join(struct.pack("<h", int(12000 * math.sin(i * 0.7 + c))) for i in range(frames) for c in range(channels))


def wav_seeds():
    mono = tone(300, 1)
    return {
        "mono-48k": wav([wav_chunk(b"fmt ", wav_format(48000, 1)), wav_chunk(b"data", mono)]),
        "stereo-44k": wav([wav_chunk(b"fmt ", wav_format(44100, 2)), wav_chunk(b"data", tone(200, 2))]),
        "lowest-rate": wav([wav_chunk(b"fmt ", wav_format(20000, 1)), wav_chunk(b"data", mono)]),
        "highest-rate": wav([wav_chunk(b"fmt ", wav_format(384000, 2)), wav_chunk(b"data", tone(400, 2))]),
        # A list chunk of odd size with its pad byte, a fact chunk, a format with its extra-size field.
        "list-fact-format18": wav([wav_chunk(b"LIST", b"INFOINAM\x05\0\0\0buoy\0"),
                                   wav_chunk(b"fmt ", wav_format(48000, 1, b"")),
                                   wav_chunk(b"fact", struct.pack("<I", 300)), wav_chunk(b"data", mono)]),
        # Streamed: sizes unknown to the writer; read to the end.
        "streamed": wav([wav_chunk(b"fmt ", wav_format(48000, 1)), wav_chunk(b"data", mono, 0xFFFFFFFF)],
                        0xFFFFFFFF),
        "streamed-size-zero": wav([wav_chunk(b"fmt ", wav_format(48000, 2)), wav_chunk(b"data", mono, 0)], 0),
        "cut-short": wav([wav_chunk(b"fmt ", wav_format(48000, 1)), wav_chunk(b"data", mono, 2 * len(mono))]),
        # Half a frame at the end, no pad byte: odd in length, so read as from a pipe.
        "half-frame-at-the-end": wav([wav_chunk(b"fmt ", wav_format(48000, 2)),
                                      b"data" + struct.pack("<I", 603) + tone(150, 2) + b"\x01\x02\x03"]),
    }


# ---- KML document (see KmlFuzzer.cpp) ----

def kml_seeds():
    def field(text, size, raw=False):
        data = text.encode("latin-1") if raw else bytes((c - 64 if c >= 64 else c) for c in text.encode())
        return (data + (b"\0" if raw else b"@") * size)[:size]

    def vessel(mmsi, name, lat, lon, sog=0, cog=3600, ship=70, eta=0, raw=False, last_seen=1773480353,
               nav=0, distance=12.5, bearing=271, call="PDXY", dest="ROTTERDAM"):
        return (struct.pack("<qIBbIBiiIII", last_seen, mmsi, nav, -128, sog, 1, lon, lat, cog, 91, 9074729) +
                field(call, 7, raw) + field(name, 20, raw) + struct.pack("<B5IB", ship, 100, 20, 8, 12, eta, 87) +
                field(dest, 20, raw) + struct.pack("<dH", distance, bearing))

    def text(data):
        return bytes([len(data)]) + data

    def document(switches, vessels, site=b"Quay", host=b"localhost:7080", lat=32100000, lon=-2700000):
        return (bytes([switches]) + struct.pack("<ii", lat, lon) + text(site) + text(host) + bytes([len(vessels)]) +
                b"".join(vessels))

    eta = (3 << 16) | (14 << 11) | (7 << 6) | 5
    ships = [vessel(244123456, "R&D <ONE>", 32100000, -2700000, 11, 900, 80, eta),
             vessel(211000001, "DRIFTER", 1, 1, ship=150, nav=5)]
    return {
        "served": document(0b00110, ships),
        "file": document(0b00001, ships, site=b"North & 'South'"),
        "file-names-kmz": document(0b01011, ships),
        "served-kmz": document(0b01000, ships[:1]),
        "raw-texts": document(0b10110, [vessel(1, "TUG\x07\xc3", 6, 6, raw=True, call="\x1f\xe2\x82",
                                                dest="PORT\x0b\xef\xbf\xbf")], site=b"N\x01Q\x1b\xff\tA&B"),
        "extremes": document(0b00110, [vessel(0xFFFFFFFF, "@@@@", -0x80000000, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                              255, 0xFFFFFFFF, nav=255, distance=float("nan"), bearing=65535,
                                              last_seen=-1)], lat=-0x80000000, lon=0x7FFFFFFF),
    }


# ---- Settings file rows (see ParamsFuzzer.cpp) ----

def params_seeds():
    keys = ["MODE_CONFIG", "TCP_CONFIG", "UDP_CONFIG", "SERIAL_CONFIG", "TCP_SERVER_CONFIG", "SOUND_CONFIG",
            "HTTP_CONFIG", "CLOSE_TO_TRAY", "START_DOWN", "AUTO_CONNECT", "SHOW_HINT", "VDM_ONLY", "CHANNEL_C",
            "HTTP_ENABLED", "HTTP_ONLY_LOCALHOST", "PURGE_SNAPSHOT", "USE_KMZ", "EXPORT_KML", "EXPORT_KML_INTERVAL",
            "SHOW_VESSELS_NAME", "STATION_LAT", "STATION_LON", "SITE_NAME", "ENABLE_FTP", "FTP_HOST", "FTP_PORT",
            "FTP_USER", "FTP_PASS", "FTP_RDIR", "WAVE_MAPPER"]
    integer = lambda v: b"\0" + struct.pack("<q", v)
    small = lambda v: b"\1" + struct.pack("<b", v)
    real = lambda v: b"\2" + struct.pack("<d", v)
    text = lambda t: b"\3" + bytes([len(t)]) + (t.encode("latin-1") if isinstance(t, str) else t)
    blob = lambda t: b"\4" + bytes([len(t)]) + t
    null = b"\5"
    huge = lambda units, fill: b"\6" + struct.pack("<H", units) + fill
    key = lambda name: b"\7" + bytes([keys.index(name)])
    users, misc, netconfig = 0, 1, 2

    def row(table, *values, repeats=1):
        shift = {1: 0, 8: 12, 64: 13, 512: 14, 4096: 15}[repeats]
        return bytes([shift * 3 + table]) + b"".join(values)

    def destination(address, port, active=1, dst=30, repeats=1):
        return row(users, text(address), integer(port), integer(30000000), integer(-6000000), integer(36000000),
                   integer(6000000), integer(134217727), small(active), text("comment"), small(dst), repeats=repeats)

    switches = b"".join(row(misc, key(name), small(1), null) for name in
                        ["VDM_ONLY", "CHANNEL_C", "HTTP_ENABLED", "USE_KMZ", "EXPORT_KML", "SHOW_VESSELS_NAME"])
    return {
        "station": (row(netconfig, text(""), small(2), key("MODE_CONFIG")) +
                    row(netconfig, text("127.0.0.1"), integer(10110), key("UDP_CONFIG")) +
                    row(netconfig, text("0.0.0.0"), integer(7080), key("HTTP_CONFIG")) + switches +
                    row(misc, key("PURGE_SNAPSHOT"), small(5), null) +
                    row(misc, key("STATION_LAT"), integer(32100000), null) +
                    row(misc, key("SITE_NAME"), null, text("North Quay & Pier")) +
                    row(misc, key("FTP_PORT"), null, text(" 21ftp")) +
                    destination("127.0.0.1", 10111) + destination("192.168.1.9", 10112, active=3)),
        "odd-types": (row(netconfig, blob(b""), real(1.0), key("MODE_CONFIG")) +
                      row(netconfig, blob(b"\xff\x00host"), text("4001x"), key("TCP_CONFIG")) +
                      row(misc, key("CLOSE_TO_TRAY"), text("yes"), null) +
                      row(misc, key("PURGE_SNAPSHOT"), real(2.5), null) +
                      row(misc, key("STATION_LON"), integer(-(1 << 63)), null) +
                      row(misc, key("SITE_NAME"), null, huge(16384, b"\x01")) +
                      row(misc, key("FTP_PORT"), null, huge(2, b"9")) +
                      row(users, huge(4097, b"\r"), text("9"), real(0.5), text("0"), blob(b"\x01"), small(0),
                          text("all"), small(3), null, text("30s"))),
        "sound": (row(netconfig, null, small(5), key("MODE_CONFIG")) +
                  row(netconfig, text("WAVE_MAPPER"), small(12), key("SOUND_CONFIG"))),
        "long-destination-list": destination("127.0.0.1", 20000, repeats=4096) + destination("x", 0, repeats=64),
    }


# ---- HTTP engine (see HttpEngineFuzzer.cpp) ----

def http_engine_seeds():
    station, plain, station_closing, plain_closing, kmz = "\x00", "\x01", "\x02", "\x03", "\x04"
    get = lambda path, extra="": "GET %s HTTP/1.1\r\nHost: localhost\r\n%s\r\n" % (path, extra)
    post = lambda path, body, extra="": ("POST %s HTTP/1.1\r\nHost: localhost\r\nContent-Length: %d\r\n%s\r\n%s" %
                                         (path, len(body), extra, body))
    chunked = lambda path, chunks: ("POST %s HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n" % path +
                                    "".join("%x\r\n%s\r\n" % (len(c), c) for c in chunks) + "0\r\n\r\n")
    return {
        "document": station + get("/"),
        "pipelined": station + get("/0.png") + get("/327.png") + get("/getkml.htm", "Connection: close\r\n"),
        "body-refused": station + post("/", "hello"),
        "chunked-refused": station + chunked("/", ["hello"]),
        "pieces": plain + "\xff".join(["GET /e HT", "TP/1.1\r\nHost: a\r\nContent-", "Length: 5\r\n\r\nhe", "llo"]),
        "echo": plain + post("/e", "x" * 64) + post("/e", "x" * 65),
        "chunked-echo": plain + chunked("/e", ["abc", "defgh"]) + chunked("/e", ["y" * 40, "z" * 40]),
        "continue": plain + post("/e", "body", "Expect: 100-continue\r\n"),
        "answers": plain + get("/l") + get("/h%0d%0aX-Injected:%201") + get("/t") + get("/s418") + get("/s0"),
        "other-methods": (plain + "PUT /e HTTP/1.1\r\nHost: a\r\nContent-Length: 2\r\n\r\nok" +
                          "DELETE /x HTTP/1.1\r\nHost: a\r\n\r\n"),
        "http10": plain + "GET /x HTTP/1.0\r\nConnection: keep-alive\r\n\r\nHEAD /l HTTP/1.0\r\n\r\n",
        "half-sent": station_closing + "GET /getkml.html HTT",
        "half-sent-body": plain_closing + post("/e", "0123456789")[:-4],
        "sent-whole": station_closing + get("/327.png"),
        # A head that arrives a byte at a time, and a client that ends its sending between requests
        # of a kept-alive connection: what the server's shares see as a head arriving and a client
        # that has left.
        "trickled-head": station + "\xff".join(get("/0.png")),
        "ended-between-requests": station_closing + get("/0.png") + get("/1.png"),
        # The Host rules of HTTP/1.1 (400, and the connection ends) and targets in absolute form.
        "host-missing": station + "GET / HTTP/1.1\r\n\r\n" + get("/"),
        "host-empty": station + "GET / HTTP/1.1\r\nHost:\r\n\r\n",
        "host-twice": station + "GET /0.png HTTP/1.1\r\nHost: a\r\nHost: a\r\n\r\n",
        "host-missing-body": plain + "POST /e HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello" + get("/e"),
        "absolute-target": (station + "GET http://viewer.example:7080/ HTTP/1.1\r\nHost: other\r\n\r\n" +
                            "GET HTTP://a.example HTTP/1.0\r\n\r\n"),
        "absolute-refused": (plain + "GET http://u@x/h HTTP/1.1\r\nHost: x\r\n\r\n" +
                             "GET ftp://x/h HTTP/1.1\r\nHost: x\r\n\r\nGET /x HTTP/1.0\r\nHost: a\r\nHost: b\r\n\r\n"),
        # Heads that leave the engine little of a connection's memory for the document's answer.
        "folded-lines": station + get("/", "X-Folded: a\r\n b\r\n\t c\r\n"),
        "many-lines": station + get("/", "".join("x%d: y\r\n" % i for i in range(300))),
        # A folded Host line, refused as folded in either version, and other lines folded beside one.
        "host-folded": (station + "GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n" +
                        "GET / HTTP/1.0\r\nHost:\r\n\tstation\r\n\r\n"),
        "host-beside-folded": plain + "GET /h HTTP/1.1\r\nHost: a\r\nHostile: x\r\n y\r\n\r\n" + get("/e"),
        # Unknown paths (404), methods refused with Allow (405), HEAD of each kind of path.
        "not-found": station + get("/nothing") + get("/getkml.htm") + get("/330.png") + get("/123.PNG") + get("/-5.png"),
        "methods-refused": (station + "DELETE / HTTP/1.1\r\nHost: a\r\n\r\n" + "OPTIONS * HTTP/1.1\r\nHost: a\r\n\r\n" +
                            "POST /getkml.html HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n" +
                            "BREW /0.png HTTP/1.1\r\nHost: a\r\n\r\n" + get("/0.png")),
        "head-requests": (station + "HEAD / HTTP/1.1\r\nHost: a\r\n\r\nHEAD /nothing HTTP/1.1\r\nHost: a\r\n\r\n" +
                          "HEAD /0.png HTTP/1.1\r\nHost: a\r\n\r\n" + "HEAD /GetKML.html HTTP/1.0\r\n\r\n"),
        "method-without-event": plain + "DELETE /x HTTP/1.1\r\nHost: a\r\n\r\nPATCH /e HTTP/1.1\r\nHost: a\r\n\r\n" + get("/e"),
        # The document's answer (the head made for the host, the rest as it lies) for heads that
        # leave the engine's memory for the connection all but full, and past it (431).
        "document-lines-near-the-limit": station + get("/", "".join("x%d: y\r\n" % i for i in range(440))),
        "document-lines-at-the-limit": station + get("/", "".join("x%d: y\r\n" % i for i in range(447))),
        "document-lines-past-the-limit": station + get("/", "".join("x%d: y\r\n" % i for i in range(452))),
        # Documents for many hosts in turn, and HEAD for them.
        "document-hosts": station + "".join("GET / HTTP/1.1\r\nHost: h%d.example:%d\r\n\r\n" % (i, 7000 + i)
                                            for i in range(10)) +
                          "HEAD / HTTP/1.1\r\nHost: h3.example:7003\r\n\r\n" + get("/getkml.html"),
        # The same as KMZ: the middle packed for a few hosts, the others' sent stored.
        "document-hosts-kmz": kmz + "".join("GET / HTTP/1.1\r\nHost: k%d.example:%d\r\n\r\n" % (i, 7000 + i)
                                            for i in range(12)) +
                              "HEAD / HTTP/1.1\r\nHost: k3.example:7003\r\n\r\n" + get("/getkml.html"),
        # A request line that does not begin with a method is no HTTP (400, and the connection
        # ends); a method of the right form that the station does not take, 405.
        "not-a-method": station + "G@T / HTTP/1.1\r\nHost: a\r\n\r\n" + get("/"),
        "not-a-method-plain": plain + "GET /e HTTP/1.1\r\nHost: a\r\n\r\nG(T /e HTTP/1.1\r\nHost: a\r\n\r\n",
        "methods-of-the-right-form": (station + "get / HTTP/1.1\r\nHost: a\r\n\r\n" +
                                      "M-SEARCH * HTTP/1.1\r\nHost: a\r\n\r\n" + "BREW! / HTTP/1.1\r\nHost: a\r\n\r\n" +
                                      get("/0.png")),
    }


# ---- The user's settings store ----

def registry_seeds():
    theme = "[Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager]\n"
    return {
        "theme": theme + "ColorName=sz:Metallic\n",
        "theme-of-another-type": theme + "ColorName=dword:5\n",
        "every-type": ("[Software\\Station]\nName=sz:Harbour\\nNorth\\e1\\\\\nPath=expand:%HOME%/ais\n"
                       "Count=dword:-42\nBig=dword:99999999999\nBytes=hex:00ff10Ab\nOdd=hex:abc\n"
                       "\\e=sz:named by an escape\n=sz:default value\n"),
        "nested": "[A]\nx=dword:1\n\n[A\\B]\ny=sz:2\n[a\\b\\C]\r\nz=hex:\r\n[]\nroot=sz:r\n",
        "odd-lines": "value before any key=sz:x\n[Key]\nno equals sign\nname=no type\nname=other:1\n[unclosed\n",
        "bracketed-name": "[Key]\n\\[a]=sz:b]\n",
        # Key names holding line breaks, a bracketed name and "%", escaped in the key's line.
        "escaped-key-names": ("[Software]\nKept=sz:own\n\n"
                              "[Software\\Odd%0A[Software]%0D%0AInjected=sz:yes%0A50%25]\nInside=sz:odd\n\n"
                              "[Lone%\\100%\\%0]\nx=sz:%\n"),
    }


# ---- X servers' answers to a connection's setup ----

def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def x_setup_success(screens=1, vendor=b"The X.Org Foundation", formats=((1, 1, 32), (24, 32, 32))):
    fixed = struct.pack("<IIIIHHBBBBBBBB4x", 12101004, 0x200000, 0x1FFFFF, 256, len(vendor), 65535, screens,
                        len(formats), 0, 0, 32, 32, 8, 255)
    body = fixed + pad4(vendor)
    for depth, bits, pad in formats:
        body += struct.pack("<BBB5x", depth, bits, pad)
    for number in range(screens):
        # A screen of 1024 x 768 with one depth of one true-colour visual.
        visual = struct.pack("<IBBHIII4x", 0x21 + number, 4, 8, 256, 0xFF0000, 0xFF00, 0xFF)
        depth = struct.pack("<BxH4x", 24, 1) + visual
        body += struct.pack("<IIIIIHHHHHHIBBBB", 0x100 + number, 0x20, 0xFFFFFF, 0, 0xFA8033, 1024, 768, 271, 203,
                            1, 1, 0x21 + number, 0, 0, 24, 1) + depth
    return struct.pack("<BxHHH", 1, 11, 0, len(body) // 4) + body


def x_setup_refusal(status, reason, reason_length=None):
    body = pad4(reason)
    length = len(reason) if reason_length is None else reason_length
    if status == 0:
        return struct.pack("<BBHHH", 0, length, 11, 0, len(body) // 4) + body
    return struct.pack("<B5xH", status, len(body) // 4) + body


def x_setup_seeds():
    success = x_setup_success()
    return {
        "success": success,
        "success-two-screens": x_setup_success(screens=2),
        "success-then-events": success + b"\x0c" + b"\0" * 31,
        "success-cut-short": success[:30],
        "success-too-short": struct.pack("<BxHHH", 1, 11, 0, 4) + b"\0" * 16,
        "failed": x_setup_refusal(0, b"No protocol specified\n"),
        "failed-without-reason": x_setup_refusal(0, b""),
        "failed-reason-longer-than-sent": x_setup_refusal(0, b"Maximum number of clients reached", 200),
        "authenticate": x_setup_refusal(2, b"Authorization required, but no authorization protocol specified\n"),
        "authenticate-without-reason": x_setup_refusal(2, b""),
        "refusal-cut-short": x_setup_refusal(0, b"Invalid MIT-MAGIC-COOKIE-1 key")[:20],
        "unknown-status": b"\x07" + success[1:],
        "head-only": success[:8],
    }


def main():
    write_seeds("sentence", sentence_seeds())
    write_seeds("http", http_seeds())
    write_seeds("png", png_seeds())
    write_seeds("bmp", bmp_seeds())
    write_seeds("jpeg", jpeg_seeds())
    write_seeds("skinoptions", skin_options_seeds())
    write_seeds("skinpack", skin_pack_seeds())
    write_seeds("tcpline", tcp_line_seeds())
    write_seeds("serialchunks", serial_chunk_seeds())
    write_seeds("ftpreply", ftp_reply_seeds())
    write_seeds("wav", wav_seeds())
    write_seeds("kml", kml_seeds())
    write_seeds("params", params_seeds())
    write_seeds("httpengine", http_engine_seeds())
    write_seeds("registry", registry_seeds())
    write_seeds("xsetup", x_setup_seeds())


if __name__ == "__main__":
    main()
