#!/usr/bin/env python3
"""Writes the interventions media that come with the app, each under a
minute: a guided welcome meditation, a guided havening exercise (a voice
over a slow pad) and delta binaural beats (200 Hz left, 202 Hz right under
soft noise).

usage: media.py meditation|havening|binaural OUT.wav SECONDS
"""
import os
import subprocess
import sys
import tempfile

RATE = 44100
HERE = os.path.dirname(os.path.abspath(__file__))

SCRIPTS = {
    'meditation': ['Welcome.', 'Settle into a comfortable position, and let your eyes close.',
                   'Breathe in slowly, and breathe out a little longer.',
                   'With every breath out, let your shoulders soften.', 'Stay with the breath, here and now.'],
    'havening': ['Cross your arms, and rest your hands on your shoulders.',
                 'Slowly stroke down from your shoulders to your elbows.',
                 'Keep the strokes gentle and even.', 'Picture a calm place, and breathe.'],
}


def sox(*args):
    subprocess.run(['sox', '-q', '-V1', *[str(a) for a in args]], check=True)


def pad(path, seconds):
    # A slow major-seventh pad on D, its notes breathing in and out.
    fmt = ['-r', RATE, '-c', 2, '-b', 16]
    sox('-n', *fmt, path, 'synth', seconds, 'sine', 146.83, 'sine', 220.0, 'sine', 277.18, 'sine', 349.23,
        'remix', '1v0.5,2v0.3', '2v0.3,3v0.3,4v0.2', 'tremolo', 0.08, 40, 'lowpass', 1200,
        'fade', 'q', 3, seconds, 4, 'vol', 0.35)


def voice_track(path, lines, seconds, tmp):
    parts = []
    for i, text in enumerate(lines):
        w = os.path.join(tmp, f'line{i}.wav')
        subprocess.run([os.path.join(HERE, 'voice.sh'), text, w], check=True)
        parts += [w, os.path.join(tmp, 'gap.wav')]
    sox('-n', '-r', RATE, '-c', 1, '-b', 16, os.path.join(tmp, 'gap.wav'), 'trim', 0, 3.5)
    sox(*parts, os.path.join(tmp, 'voice_long.wav'), 'pad', 2)
    sox(os.path.join(tmp, 'voice_long.wav'), '-c', 2, path, 'trim', 0, seconds, 'pad', 0, seconds)


def main():
    kind, out, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    with tempfile.TemporaryDirectory() as tmp:
        p = lambda n: os.path.join(tmp, n)
        if kind == 'binaural':
            sox('-n', '-r', RATE, '-c', 2, '-b', 16, p('beat.wav'), 'synth', seconds, 'sine', 200, 'sine', 202,
                'fade', 'q', 3, seconds, 4, 'vol', 0.45)
            sox('-n', '-r', RATE, '-c', 2, '-b', 16, p('noise.wav'), 'synth', seconds, 'pinknoise', 'pinknoise',
                'lowpass', 500, 'fade', 'q', 3, seconds, 4, 'vol', 0.12)
            sox('-m', p('beat.wav'), p('noise.wav'), p('mix.wav'))
        else:
            pad(p('pad.wav'), seconds)
            voice_track(p('voice.wav'), SCRIPTS[kind], seconds, tmp)
            sox('-m', '-v', 0.9, p('pad.wav'), '-v', 1.0, p('voice.wav'), p('mix.wav'))
        # Exactly the length asked for: the catalogue's durations rely on it.
        sox(p('mix.wav'), out, 'trim', 0, seconds, 'pad', 0, seconds, 'trim', 0, seconds, 'norm', -4)


if __name__ == '__main__':
    main()
