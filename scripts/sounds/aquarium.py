#!/usr/bin/env python3
"""Writes the aquarium loop (12 s): a soft murmur of water with bubbles
rising now and then.

The murmur is low-passed noise made one second longer than the loop, its
overhang cross-faded over its start, so the loop joins without a step; no
bubble crosses the loop's end.

usage: aquarium.py OUT.wav
"""
import math
import random
import struct
import sys
import wave

RATE = 44100
LOOP_S = 12
FADE_S = 1


def main():
    out = sys.argv[1]
    rnd = random.Random(11)
    n, fade = LOOP_S * RATE, FADE_S * RATE
    # Murmur: white noise through two one-pole low-passes.
    a, b, murmur = 0.0, 0.0, []
    for _ in range(n + fade):
        a += 0.02 * (rnd.uniform(-1, 1) - a)
        b += 0.05 * (a - b)
        murmur.append(b)
    peak = max(abs(v) for v in murmur) or 1
    murmur = [v / peak * 0.25 for v in murmur]
    loop = murmur[:n]
    for i in range(fade):
        t = i / fade
        loop[i] = loop[i] * math.sin(t * math.pi / 2) + murmur[n + i] * math.cos(t * math.pi / 2)
    # Bubbles: short rising chirps.
    t = 0.3
    while t < LOOP_S - 0.4:
        start, length = int(t * RATE), int(rnd.uniform(0.03, 0.07) * RATE)
        f0, f1 = rnd.uniform(300, 600), rnd.uniform(900, 1600)
        phase, amp = 0.0, rnd.uniform(0.15, 0.35)
        for k in range(length):
            x = k / length
            phase += 2 * math.pi * (f0 + (f1 - f0) * x) / RATE
            loop[start + k] += amp * math.sin(phase) * math.sin(math.pi * x) * math.exp(-3 * x)
        t += rnd.uniform(0.15, 1.2)
    with wave.open(out, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b''.join(struct.pack('<h', int(max(-1, min(1, v)) * 32000)) for v in loop))


if __name__ == '__main__':
    main()
