#!/usr/bin/env python3
"""Writes the label sheet templates (.lab), their rich-text elements and the default logo
into data/etiquetas. Run again after changing a layout here; the output is committed."""
import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "etiquetas")

HEAD = r"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Liberation Sans;}{\f1\fmodern Liberation Mono;}}"

ELEMENTS = {
    "cabecera.rtf": HEAD + r"\pard\f0\fs18 DE {\b [MIINDI]}\par"
                    r"\pard\f0\fs18 Para: {\b\fs22 [SUINDI]}[VIA][VIAQRZ]\par}",
    "mensaje.rtf": HEAD + r"\pard\qc\f0\fs16{\i [mensaje]}\par}",
}
for n in (1, 3, 4, 6, 7):
    rows = [r"\pard\f1\fs12{\b Fecha      UTC   Banda Modo RST QSL}\par"]
    for k in range(1, n + 1):
        rows.append(r"\pard\f1\fs12 [da%d] [ut%d] [ba%d]  [mo%d] [rs%d] [qs%d]\par" % ((k,) * 6))
    ELEMENTS["qsos_%d.rtf" % n] = HEAD + "".join(rows) + "}"

# (file, QSOs per label, logo)
TEMPLATES = [
    ("etiq35x70_1q_l.lab", 1, True), ("etiq35x70_3q.lab", 3, False), ("etiq35x70_4q.lab", 4, False),
    ("etiq35x105_4q_l.lab", 4, True), ("etiq48x25_1q.lab", 1, False), ("etiq70x42_7q.lab", 7, False),
    ("etiq70x42_3q_l.lab", 3, True), ("etiq50x75_1q_l.lab", 1, True), ("etiq50x75_1q.lab", 1, False),
    ("etiq50x75_3q_l.lab", 3, True), ("etiq50x75_3q.lab", 3, False), ("etiq50x75_4q_l.lab", 4, True),
    ("etiq50x75_4q.lab", 4, False), ("etiq50x75_6q_l.lab", 6, True), ("etiq50x75_6q.lab", 6, False),
]


def template_lines(qsos, logo):
    x = 120 if logo else 0  # text moves right of the logo
    elems = [("cabecera.rtf", x, 15), ("qsos_%d.rtf" % qsos, x, 100),
             ("mensaje.rtf", x, 100 + (qsos + 1) * 25 + 10)]
    if logo:
        elems.insert(0, ("logo.bmp", 0, 30))
    lines = [str(len(elems))]
    for name, ex, ey in elems:
        lines += [name, str(ex), str(ey)]
    return lines


def bmp(width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + b"\0" * (row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    return header + info + bytes(data)


def logo_pixel(x, y):
    # A mast with its radials on blue, the program's own mark.
    if 18 <= x <= 21 and 10 <= y <= 54:
        return (255, 255, 255)
    if y >= 40 and abs((x - 19.5) * 1.2) <= (y - 40) * 1.1 and abs(abs(x - 19.5) * 1.2 - (y - 40) * 1.1) < 2:
        return (255, 255, 255)
    for r in (6, 11):
        d = ((x - 19.5) ** 2 + (y - 10) ** 2) ** 0.5
        if abs(d - r) < 1 and y < 14:
            return (255, 210, 60)
    return (20, 60, 140)


def main():
    os.makedirs(os.path.join(OUT, "logos"), exist_ok=True)
    for name, text in ELEMENTS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(text.encode("cp1252") + b"\r\n")
    for name, qsos, logo in TEMPLATES:
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(("\r\n".join(template_lines(qsos, logo)) + "\r\n").encode("cp1252"))
    with open(os.path.join(OUT, "logos", "_ZEL.bmp"), "wb") as f:
        f.write(bmp(40, 62, logo_pixel))
    return 0


if __name__ == "__main__":
    sys.exit(main())
