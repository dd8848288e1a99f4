#!/usr/bin/env python3
"""Writes gui_bindings/font_atlas_data.cpp: the painter's built-in font.

The glyphs come from the 8x16 face of Debian's xfonts-base package (the Sony
fixed font, ISO 8859-1), read from its PCF file. Each printable Latin-1 glyph
(codes 32-126 and 160-254) is cut to its inked rows and placed in a grid of
9 x 17 cells, one pixel apart so that filtering never blends two glyphs, in
the painter's 256 x 256 atlas. The glyph keeps the face's full advance of 8
pixels; its vertical offset is its top inked row within the 16-pixel line.

Only needed to regenerate the table:
    apt-get install xfonts-base
    tools/font_atlas/make_font_atlas.py > gui_bindings/font_atlas_data.cpp
"""
import gzip
import struct
import sys

FACE = "/usr/share/fonts/X11/misc/8x16.pcf.gz"
COPYRIGHT = """Copyright 1989 by Sony Corp.

Permission to use, copy, modify, and distribute this software and its
documentation for any purpose and without fee is hereby granted, provided
that the above copyright notices appear in all copies and that both those
copyright notices and this permission notice appear in supporting
documentation, and that the name of Sony Corp.  not be used in advertising
or publicity pertaining to distribution of the software without specific,
written prior permission.  Sony Corp. makes no representations about the
suitability of this software for any purpose.  It is provided "as is"
without express or implied warranty.

SONY DISCLAIMS ALL WARRANTIES WITH REGARD TO THIS SOFTWARE, INCLUDING ALL
IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS, IN NO EVENT SHALL SONY BE
LIABLE FOR ANY SPECIAL, INDIRECT OR CONSEQUENTIAL DAMAGES OR ANY DAMAGES
WHATSOEVER RESULTING FROM LOSS OF USE, DATA OR PROFITS, WHETHER IN AN ACTION
OF CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION, ARISING OUT OF OR IN
CONNECTION WITH THE USE OR PERFORMANCE OF THIS SOFTWARE."""

ATLAS = 256
CELL_W, CELL_H = 8, 16
PITCH_X, PITCH_Y = CELL_W + 1, CELL_H + 1
PER_ROW = ATLAS // PITCH_X
CODES = list(range(32, 127)) + list(range(160, 255))

PCF_METRICS, PCF_BITMAPS, PCF_ENCODINGS, PCF_BDF_ACCELERATORS = 4, 8, 32, 256


class Table:
    def __init__(self, data, offset):
        self.data = data
        self.format = struct.unpack_from("<i", data, offset)[0]
        self.order = ">" if self.format & 4 else "<"
        self.pos = offset + 4

    def read(self, fmt):
        values = struct.unpack_from(self.order + fmt, self.data, self.pos)
        self.pos += struct.calcsize(self.order + fmt)
        return values


def read_face(path):
    data = gzip.open(path).read()
    if data[:4] != b"\x01fcp":
        sys.exit("not a PCF file: " + path)
    count = struct.unpack_from("<i", data, 4)[0]
    toc = {}
    for i in range(count):
        kind, _, _, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
        toc[kind] = offset

    accel = Table(data, toc[PCF_BDF_ACCELERATORS])
    accel.pos += 8
    ascent, descent = accel.read("ii")

    metrics_table = Table(data, toc[PCF_METRICS])
    metrics = []
    if metrics_table.format & 0x100:
        for _ in range(metrics_table.read("h")[0]):
            metrics.append([v - 0x80 for v in metrics_table.read("BBBBB")])
    else:
        for _ in range(metrics_table.read("i")[0]):
            metrics.append(list(metrics_table.read("hhhhhH")[:5]))

    bitmaps = Table(data, toc[PCF_BITMAPS])
    glyph_count = bitmaps.read("i")[0]
    offsets = bitmaps.read("%di" % glyph_count)
    bitmaps.read("4i")
    base = bitmaps.pos
    pad = 1 << (bitmaps.format & 3)
    msb_bits = bool(bitmaps.format & 8)
    if (bitmaps.format >> 4) & 3:
        sys.exit("scan units other than bytes are not handled")

    encodings = Table(data, toc[PCF_ENCODINGS])
    min2, max2, min1, max1, _ = encodings.read("hhhhh")
    if min1 != 0 or max1 != 0:
        sys.exit("a two-byte face is not handled")
    index = encodings.read("%dH" % (max2 - min2 + 1))

    def cell(code):
        """The glyph of code as CELL_H rows of CELL_W booleans."""
        rows = [[False] * CELL_W for _ in range(CELL_H)]
        if code < min2 or code > max2 or index[code - min2] == 0xFFFF:
            return rows
        g = index[code - min2]
        lsb, rsb, width, g_ascent, g_descent = metrics[g]
        if width != CELL_W:
            sys.exit("glyph %d is %d wide" % (code, width))
        stride = ((rsb - lsb + 7) // 8 + pad - 1) // pad * pad
        for r in range(g_ascent + g_descent):
            y = ascent - g_ascent + r
            for c in range(rsb - lsb):
                byte = data[base + offsets[g] + r * stride + c // 8]
                bit = (byte >> (7 - c % 8)) & 1 if msb_bits else (byte >> (c % 8)) & 1
                x = lsb + c
                if bit and 0 <= x < CELL_W and 0 <= y < CELL_H:
                    rows[y][x] = True
        return rows

    if ascent + descent != CELL_H:
        sys.exit("the face is %d pixels high" % (ascent + descent))
    return cell


def main():
    cell = read_face(FACE)
    out = []
    out.append("// Generated by tools/font_atlas/make_font_atlas.py from the 8x16 face of")
    out.append("// Debian's xfonts-base package; do not edit. The face carries this notice:")
    out.append("//")
    for line in COPYRIGHT.split("\n"):
        out.append(("// " + line).rstrip())
    out.append("")
    out.append('#include "gui_bindings/font_atlas.h"')
    out.append("")
    out.append("const FontAtlasGlyph font_atlas_glyphs[FONT_ATLAS_GLYPHS] = {")
    for i, code in enumerate(CODES):
        rows = cell(code)
        inked = [r for r in range(CELL_H) if any(rows[r])]
        top = inked[0] if inked else 13
        height = inked[-1] - inked[0] + 1 if inked else 0
        x = (i % PER_ROW) * PITCH_X
        y = (i // PER_ROW) * PITCH_Y
        bits = []
        for r in range(height):
            value = 0
            for c in range(CELL_W):
                if rows[top + r][c]:
                    value |= 0x80 >> c
            bits.append("0x%02x" % value)
        rows_text = "{ %s }" % ", ".join(bits) if bits else "{}"
        out.append("\t{ %d, %d, %d, %d, %d, %d, %s }," % (code, x, y, CELL_W, height, top, rows_text))
    out.append("};")
    print("\n".join(out))


main()
