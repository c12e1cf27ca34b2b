#!/usr/bin/env python3
"""Writes the short education video that comes with the app: six seconds of
a breathing guide (a glowing circle that grows over three seconds and
shrinks over three) on a slowly moving wash of colour, as an uncompressed
AVI (24-bit frames, 10 per second), which needs no encoder.

usage: breathing_video.py OUT.avi
"""
import math
import struct
import sys

W, H, FPS, SECONDS = 128, 72, 10, 6


def chunk(fourcc, data):
    pad = b'\0' if len(data) % 2 else b''
    return fourcc + struct.pack('<I', len(data)) + data + pad


def lst(kind, data):
    return b'LIST' + struct.pack('<I', len(data) + 4) + kind + data


def frame(i):
    t = i / FPS
    phase = (t % 6) / 6.0
    grow = math.sin(math.pi * phase)            # 0 -> 1 -> 0 over a breath
    radius = 10 + 20 * grow
    cx, cy = W / 2, H / 2
    rows = []
    for y in range(H - 1, -1, -1):              # bottom-up rows
        row = bytearray()
        for x in range(W):
            # A wash from deep blue to indigo drifting with time.
            k = (x / W + 0.15 * math.sin(t * 0.8 + y / 20.0))
            r, g, b = 20 + 30 * k, 16 + 20 * (1 - k), 70 + 60 * k
            d = math.hypot(x - cx, y - cy)
            if d < radius:
                a = 0.55 + 0.45 * (1 - d / radius)
                r, g, b = r + (126 - r) * a, g + (232 - g) * a, b + (184 - b) * a
            elif d < radius + 6:
                a = 0.5 * (1 - (d - radius) / 6)
                r, g, b = r + (140 - r) * a, g + (203 - g) * a, b + (255 - b) * a
            row += bytes((int(min(255, b)), int(min(255, g)), int(min(255, r))))
        rows.append(bytes(row))
    return b''.join(rows)


def main():
    out = sys.argv[1]
    n = FPS * SECONDS
    size = W * H * 3
    avih = struct.pack('<10I4I', 1000000 // FPS, size * FPS, 0, 0x10, n, 0, 1, size, W, H, 0, 0, 0, 0)
    strh = struct.pack('<4s4sIHHIIIIIIiI4h', b'vids', b'DIB ', 0, 0, 0, 0, 1, FPS, 0, n, size, -1, 0, 0, 0, W, H)
    strf = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, size, 0, 0, 0, 0)
    hdrl = lst(b'hdrl', chunk(b'avih', avih) + lst(b'strl', chunk(b'strh', strh) + chunk(b'strf', strf)))
    movi_body = b''
    index = b''
    offset = 4
    for i in range(n):
        data = frame(i)
        index += struct.pack('<4sIII', b'00db', 0x10, offset, len(data))
        c = chunk(b'00db', data)
        movi_body += c
        offset += len(c)
    body = b'AVI ' + hdrl + lst(b'movi', movi_body) + chunk(b'idx1', index)
    with open(out, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', len(body)) + body)


if __name__ == '__main__':
    main()
