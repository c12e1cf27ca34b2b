#!/usr/bin/env python3
"""Writes the operant-tone sample: a soft flute-like A4 (440 Hz) that loops
without a seam.

Every component repeats a whole number of times in the sample's length, so
the last sample runs straight on into the first: the partials are whole
multiples of 440 Hz, the breath around them sits on whole-hertz frequencies
and the slow swell of the tone repeats a whole number of times.

usage: piccolo.py OUT.wav [seconds]
"""
import array
import math
import random
import sys
import wave

RATE = 44100


def main():
    out = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    n = RATE * seconds
    # A sine table one second long: frequency f (whole hertz) at sample i is
    # table[(f * i) % RATE].
    table = [math.sin(2 * math.pi * k / RATE) for k in range(RATE)]
    rng = random.Random(440)

    # (frequency in Hz, amplitude, phase in table steps)
    parts = []
    harmonics = [(1, 1.0), (2, 0.42), (3, 0.16), (4, 0.06), (5, 0.03), (6, 0.012)]
    for k, a in harmonics:
        parts.append((440 * k, a, rng.randrange(RATE)))
    # Breath: a faint spread of partials a few hertz either side of the first
    # three harmonics, with random phases (a periodic, band-limited noise).
    for k, a in ((1, 0.010), (2, 0.006), (3, 0.004)):
        for d in range(-24, 25):
            if d == 0:
                continue
            parts.append((440 * k + d, a * rng.uniform(0.3, 1.0), rng.randrange(RATE)))
    # A little air higher up, as a real flute has.
    for f in range(2400, 6000, 37):
        parts.append((f, 0.0012 * rng.uniform(0.2, 1.0), rng.randrange(RATE)))

    acc = [0.0] * n
    for f, a, ph in parts:
        idx = ph
        step = f % RATE
        for i in range(n):
            acc[i] += a * table[idx]
            idx += step
            if idx >= RATE:
                idx -= RATE
    # A gentle swell of 2 Hz (whole cycles per second), 6 % deep.
    swell_f = 2
    for i in range(n):
        acc[i] *= 1.0 + 0.06 * table[(swell_f * i) % RATE]

    peak = max(abs(v) for v in acc)
    scale = 0.5 * 32767 / peak  # about -6 dBFS
    samples = array.array('h', (int(round(v * scale)) for v in acc))
    with wave.open(out, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(samples.tobytes())


if __name__ == '__main__':
    main()
