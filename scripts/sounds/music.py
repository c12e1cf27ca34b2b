#!/usr/bin/env python3
"""Writes the reward music: a slow, soft loop of eight chords (6 s each,
48 s in all) of warm pad voices with a gentle plucked arpeggio, in a wide
reverb. Whatever rings on past the end of the loop is folded back onto its
start, so the loop joins without a seam.

usage: music.py OUT.wav
"""
import os
import subprocess
import sys
import tempfile

RATE = 44100
CHORD_S = 6.0
LOOP_S = 8 * CHORD_S
TAIL_S = 8.0          # room for the last pad's fade and the reverb tail
STEP_S = 0.75         # arpeggio step

NOTE = {'C': -9, 'D': -7, 'E': -5, 'F': -4, 'G': -2, 'A': 0, 'B': 2}


def hz(name):
    """Frequency of a note name such as "C4" or "Bb3" (A4 = 440 Hz)."""
    semis = NOTE[name[0]]
    rest = name[1:]
    if rest.startswith('b'):
        semis -= 1
        rest = rest[1:]
    elif rest.startswith('#'):
        semis += 1
        rest = rest[1:]
    semis += (int(rest) - 4) * 12
    return 440.0 * 2 ** (semis / 12.0)


CHORDS = [
    ("C3 G3 B3 E4", "C4 G4 B4 E5 G5 E5 B4 G4"),
    ("A2 E3 G3 C4", "A3 E4 G4 C5 E5 C5 G4 E4"),
    ("F2 C3 E3 A3", "F3 C4 E4 A4 C5 A4 E4 C4"),
    ("G2 D3 A3 B3", "G3 D4 A4 B4 D5 B4 A4 D4"),
    ("E2 B2 D3 G3", "E3 B3 D4 G4 B4 G4 D4 B3"),
    ("A2 E3 G3 C4", "A3 E4 G4 C5 E5 C5 G4 E4"),
    ("D3 A3 C4 F4", "D4 A4 C5 F5 A5 F5 C5 A4"),
    ("G2 D3 F3 C4", "G3 D4 F4 B4 D5 B4 F4 D4"),
]


def sox(*args):
    subprocess.run(['sox', '-q', *[str(a) for a in args]], check=True)


def main():
    out = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        p = lambda name: os.path.join(tmp, name)
        fmt = ['-r', RATE, '-c', 2, '-e', 'floating-point', '-b', 32]
        pad_len = CHORD_S + 2.0
        total = LOOP_S + TAIL_S

        # One pad per chord: each note a sine pair detuned by a few cents
        # between the channels, plus a quiet triangle an octave up for
        # warmth; swells in and out over 2 s so neighbours cross-fade.
        pads = []
        for ci, (notes, _) in enumerate(CHORDS):
            voices = []
            for ni, n in enumerate(notes.split()):
                f = hz(n)
                v = p(f'pad{ci}_{ni}.wav')
                sox('-n', *fmt, v, 'synth', pad_len,
                    'sine', f * 0.9985, 'sine', f * 1.0015, 'vol', 0.12)
                w = p(f'pad{ci}_{ni}_oct.wav')
                sox('-n', *fmt, w, 'synth', pad_len,
                    'triangle', 2 * f * 1.001, 'triangle', 2 * f * 0.999, 'vol', 0.025)
                voices += [v, w]
            pad = p(f'pad{ci}.wav')
            sox('-m', *[x for v in voices for x in ('-v', 1.0, v)], pad, 'lowpass', 900, 'fade', 'q', 2.0, pad_len, 2.0)
            pads.append(pad)

        silence = p('silence.wav')
        sox('-n', *fmt, silence, 'trim', 0, total)

        # Two pad tracks (odd and even chords) so the overlaps can mix.
        for track in (0, 1):
            pieces = []
            if track == 1:
                sil = p('sil_start.wav')
                sox('-n', *fmt, sil, 'trim', 0, CHORD_S)
                pieces.append(sil)
            gap = p('sil_gap.wav')
            sox('-n', *fmt, gap, 'trim', 0, 2 * CHORD_S - pad_len)
            for ci in range(track, len(CHORDS), 2):
                pieces.append(pads[ci])
                pieces.append(gap)
            seq = p(f'padtrack{track}.wav')
            sox(*pieces, silence, seq, 'trim', 0, total)

        # Arpeggio: soft plucked notes, each cut to one step with a short
        # fade so that the reverb carries them on.
        cache = {}
        steps = []
        for _, arp in CHORDS:
            for n in arp.split():
                if n not in cache:
                    f = p(f'arp_{n}.wav')
                    sox('-n', *fmt, f, 'synth', STEP_S, 'pluck', hz(n), 'pluck', hz(n) * 1.001,
                        'lowpass', 2500, 'fade', 'q', 0.004, STEP_S, 0.25, 'vol', 0.6)
                    cache[n] = f
                steps.append(cache[n])
        arp = p('arp.wav')
        sox(*steps, silence, arp, 'trim', 0, total)

        mix = p('mix.wav')
        sox('-m', '-v', 1.0, p('padtrack0.wav'), '-v', 1.0, p('padtrack1.wav'),
            '-v', 0.55, arp, mix, 'reverb', 60, 50, 100, 100, 20, 'trim', 0, total)

        # Fold everything after the loop's end back onto its start.
        n_loop = int(round(LOOP_S * RATE))
        head, tail = p('head.wav'), p('tail.wav')
        sox(mix, head, 'trim', 0, f'{n_loop}s')
        sox(mix, tail, 'trim', f'{n_loop}s')
        folded = p('folded.wav')
        sox('-m', '-v', 1.0, head, '-v', 1.0, tail, folded)
        sox(folded, '-b', 16, '-e', 'signed-integer', out, 'norm', -4)


if __name__ == '__main__':
    main()
