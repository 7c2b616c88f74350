#!/usr/bin/env python3
"""Turns a resource list into a C++ source holding the resource table of one library.

usage: embed.py <list file> <output .cpp>

The source defines the entries and registers them with the window system's resource table when the
library is loaded. Resource formats follow the window system's: a bitmap without its file header, an
icon file split into a group directory and one icon resource per image, string tables in blocks of
16 counted UTF-16 strings.
"""
import os
import struct
import sys

TYPE_IDS = {"BITMAP": 2, "ICON": 3, "STRING": 6, "RCDATA": 10, "GROUP_ICON": 14}


def read(path):
    with open(path, "rb") as f:
        return f.read()


def split_icon(data, first_id):
    """An .ico file becomes its group directory and its images, numbered from first_id."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise SystemExit("not an icon file")
    group = struct.pack("<HHH", 0, 1, count)
    images = []
    for i in range(count):
        w, h, colors, res, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        group += struct.pack("<BBBBHHIH", w, h, colors, res, planes, bits, size, first_id + i)
        images.append((first_id + i, data[offset:offset + size]))
    return group, images


def string_blocks(path):
    strings = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            ident, _, text = line.partition(" ")
            text = text.replace("\\\\", "\0").replace("\\n", "\n").replace("\\t", "\t").replace("\0", "\\")
            strings[int(ident)] = text
    blocks = {}
    for ident, text in strings.items():
        blocks.setdefault(ident // 16 + 1, [""] * 16)[ident % 16] = text
    out = []
    for block, texts in sorted(blocks.items()):
        data = b""
        for text in texts:
            units = text.encode("utf-16-le")
            data += struct.pack("<H", len(units) // 2) + units
        out.append((block, data))
    return out


def cpp_name(name):
    if isinstance(name, int):
        return "MAKEINTRESOURCE(%d)" % name
    return '"%s"' % name.replace("\\", "\\\\").replace('"', '\\"')


def main():
    list_file, output = sys.argv[1], sys.argv[2]
    base = os.path.dirname(os.path.abspath(list_file))
    entries = []  # (type id or name, resource name or id, bytes)
    next_icon_id = 1
    with open(list_file, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            parts = line.split()
            if len(parts) != 3:
                raise SystemExit("%s:%d: expected 'name type file'" % (list_file, number))
            name, kind, path = parts
            name = int(name) if name.isdigit() else name
            data_path = os.path.join(base, path)
            kind_upper = kind.upper()
            if kind_upper == "BITMAP":
                entries.append((2, name, read(data_path)[14:]))
            elif kind_upper == "ICON":
                group, images = split_icon(read(data_path), next_icon_id)
                next_icon_id += len(images)
                for ident, image in images:
                    entries.append((3, ident, image))
                entries.append((14, name, group))
            elif kind_upper == "STRING":
                for block, data in string_blocks(data_path):
                    entries.append((6, block, data))
            else:
                entries.append((TYPE_IDS.get(kind_upper, kind), name, read(data_path)))

    lines = ["// Generated from %s by embed.py; edit the list and the files it names, not this file." %
             os.path.basename(list_file),
             '#include "platform/win/Resources.h"', "", "namespace {", ""]
    for i, (_, _, data) in enumerate(entries):
        lines.append("const BYTE data%d[] = {" % i)
        for start in range(0, max(len(data), 1), 24):
            chunk = data[start:start + 24]
            lines.append("    " + ", ".join("0x%02X" % b for b in chunk) + ("," if chunk else "0"))
        lines.append("};")
    lines.append("")
    lines.append("const ResourceEntry entries[] = {")
    for i, (kind, name, data) in enumerate(entries):
        lines.append("    {%s, %s, data%d, %d}," % (cpp_name(kind), cpp_name(name), i, len(data)))
    lines.append("};")
    lines.append("")
    lines.append("const ResourceTableRegistration registration(entries, sizeof entries / sizeof entries[0]);")
    lines.append("")
    lines.append("}  // namespace")
    text = "\n".join(lines) + "\n"
    if os.path.exists(output) and read(output) == text.encode():
        return
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
