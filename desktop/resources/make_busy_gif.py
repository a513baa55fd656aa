#!/usr/bin/env python3
"""Writes busy.gif, the status window's animated picture: 26 x 32 pixels on silver, a ring
of eight dots whose bright dot goes round (eight frames, 100 ms each, looping).

The codes are written without compression (a clear code after every two pixels keeps every
code three bits wide), which any GIF reader decodes.
    python3 make_busy_gif.py busy.gif
"""
import math
import struct
import sys

W, H = 26, 32
PALETTE = [(0xC0, 0xC0, 0xC0), (0x00, 0x00, 0x80), (0x40, 0x60, 0xFF), (0xFF, 0xFF, 0xFF)]


def frame(step):
    pixels = [0] * (W * H)
    cx, cy, ring = 12.5, 15.5, 8.5
    for dot in range(8):
        a = dot * math.pi / 4 - math.pi / 2
        x, y = cx + ring * math.cos(a), cy + ring * math.sin(a)
        age = (step - dot) % 8
        colour = 3 if age == 0 else 2 if age < 3 else 1
        for py in range(H):
            for px in range(W):
                if (px - x) ** 2 + (py - y) ** 2 <= 2.9 ** 2:
                    pixels[py * W + px] = colour
    return pixels


def codes(pixels):
    clear, end = 4, 5
    out = [clear]
    for i in range(0, len(pixels), 2):
        out += pixels[i:i + 2]
        out.append(clear)
    out.append(end)
    bits, nbits, data = 0, 0, bytearray()
    for c in out:
        bits |= c << nbits
        nbits += 3
        while nbits >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits & 0xFF)
    blocks = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes([2]) + bytes(blocks) + b"\x00"


def main():
    gif = bytearray(b"GIF89a" + struct.pack("<HHBBB", W, H, 0xF1, 0, 0))
    for r, g, b in PALETTE:
        gif += bytes([r, g, b])
    gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for step in range(8):
        gif += b"\x21\xF9\x04\x04" + struct.pack("<H", 10) + b"\x00\x00"
        gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, W, H, 0)
        gif += codes(frame(step))
    gif += b"\x3B"
    with open(sys.argv[1], "wb") as f:
        f.write(gif)


main()
