#!/usr/bin/env python3
"""png_pixels.py make OUT.png | compare A.png B.png

make: a 320 x 240 RGB picture of a grid on a gradient, with an eXIf chunk naming a camera and a
focal length. compare: the two files' sizes, bit depths, colour types and decoded pixels are
identical (exit 0), else the first differing pixel is named (exit 1)."""
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def exif_block():
    # Little-endian TIFF: IFD0 with Make, Model and the EXIF IFD; that one with FocalLength.
    make, model = b"Orvik\0", b"Test Camera\0"
    entries0 = 3
    ifd0 = 8
    ifd0_size = 2 + 12 * entries0 + 4
    make_at = ifd0 + ifd0_size
    model_at = make_at + len(make)
    exif_at = model_at + len(model)
    exif_at += exif_at % 2
    exif_size = 2 + 12 + 4
    focal_at = exif_at + exif_size
    out = b"II*\0" + struct.pack("<I", ifd0)
    out += struct.pack("<H", entries0)
    out += struct.pack("<HHII", 0x010F, 2, len(make), make_at)
    out += struct.pack("<HHII", 0x0110, 2, len(model), model_at)
    out += struct.pack("<HHII", 0x8769, 4, 1, exif_at)
    out += struct.pack("<I", 0)
    out += make + model
    out += b"\0" * (exif_at - len(out))
    out += struct.pack("<H", 1) + struct.pack("<HHII", 0x920A, 5, 1, focal_at) + struct.pack("<I", 0)
    out += struct.pack("<II", 24, 1)
    return out


def make(path):
    width, height = 320, 240
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            line = x % 20 == 0 or y % 20 == 0
            row += bytes((0, 0, 0)) if line else bytes((x * 255 // width, y * 255 // height, 128))
        rows.append(bytes(row))
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"eXIf", exif_block())
    data += chunk(b"IDAT", zlib.compress(b"".join(rows)))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    at, idat, header = 8, b"", None
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if interlace:
        raise SystemExit(f"{path}: interlaced")
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    step = max(1, channels * depth // 8)
    stride = (width * channels * depth + 7) // 8
    raw = zlib.decompress(idat)
    pixels, previous = bytearray(), bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b, c = previous[i], previous[i - step] if i >= step else 0
            line[i] = (line[i] + (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]) & 0xFF
        pixels += line
        previous = line
    return (width, height, depth, colour), bytes(pixels), stride


def compare(first, second):
    (shape_a, pixels_a, stride), (shape_b, pixels_b, _) = decode(first), decode(second)
    if shape_a != shape_b:
        print(f"size, depth or colour type differ: {shape_a} and {shape_b}")
        return 1
    if pixels_a != pixels_b:
        at = next(i for i in range(len(pixels_a)) if pixels_a[i] != pixels_b[i])
        print(f"pixels differ first in row {at // stride}, byte {at % stride}")
        return 1
    print(f"identical: {shape_a[0]} x {shape_a[1]}, {len(pixels_a)} bytes of pixels")
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "compare":
        sys.exit(compare(sys.argv[2], sys.argv[3]))
    else:
        sys.exit(__doc__)
