#!/usr/bin/env python3
"""Writes the ambient reward loop (40 s): slow waves of soft filtered noise,
a breath of wind above them and a quiet drone underneath.

The noise layers are made 4 s longer than the loop and their end is
cross-faded (equal power) over the start; their swells repeat a whole number
of times in the loop. The drone's frequencies are multiples of 1/40 Hz, so it
repeats exactly and needs no cross-fade.

usage: ambience.py OUT.wav
"""
import os
import subprocess
import sys
import tempfile

RATE = 44100
LOOP_S = 40
FADE_S = 4


def sox(*args):
    subprocess.run(['sox', '-q', *[str(a) for a in args]], check=True)


def main():
    out = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        p = lambda name: os.path.join(tmp, name)
        fmt = ['-r', RATE, '-c', 2, '-e', 'floating-point', '-b', 32]
        total = LOOP_S + FADE_S
        n_loop = LOOP_S * RATE

        # Waves: low pink noise swelling every 10 s; wind: thinner, higher
        # noise drifting every 20 s; both differ between the channels.
        sox('-n', *fmt, p('waves.wav'), 'synth', total, 'pinknoise', 'pinknoise',
            'lowpass', 650, 'highpass', 60, 'tremolo', 0.1, 85, 'vol', 0.5)
        sox('-n', *fmt, p('wind.wav'), 'synth', total, 'pinknoise', 'pinknoise',
            'sinc', '500-2400', 'tremolo', 0.05, 70, 'vol', 0.12)
        sox('-m', '-v', 1, p('waves.wav'), '-v', 1, p('wind.wav'), p('noise.wav'),
            'reverb', 40, 50, 100)

        # Cross-fade the noise's overhang onto its start.
        sox(p('noise.wav'), p('head.wav'), 'trim', 0, f'{n_loop}s', 'fade', 'q', FADE_S)
        sox(p('noise.wav'), p('tail.wav'), 'trim', f'{n_loop}s', f'{FADE_S * RATE}s',
            'fade', 'q', 0, '-0', FADE_S)
        sox('-m', '-v', 1, p('head.wav'), '-v', 1, p('tail.wav'), p('noise_loop.wav'))

        # Drone on A (110, 165, 220 Hz), the right channel a quarter hertz
        # higher for a slow shimmer.
        voices = []
        for i, (f, v) in enumerate(((110, 0.10), (165, 0.05), (220, 0.035), (330, 0.012))):
            name = p(f'drone{i}.wav')
            sox('-n', *fmt, name, 'synth', LOOP_S, 'sine', f, 'sine', f + 0.25, 'vol', v)
            voices += ['-v', 1, name]
        sox('-m', *voices, p('drone.wav'))

        sox('-m', '-v', 1, p('noise_loop.wav'), '-v', 1, p('drone.wav'),
            '-b', 16, '-e', 'signed-integer', out, 'norm', -6)


if __name__ == '__main__':
    main()
