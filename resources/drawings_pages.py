#!/usr/bin/env python3
"""Draws the pictures of the aquarium game and the lifestyle pillars page as
SVG files (the build renders each SVG to the PNG of the same name; a name
ending in ".jpg.svg" is rendered under the ".jpg" name). Run it again after
changing a drawing: python3 resources/drawings_pages.py
"""
import math
import os
import random

from drawings import (ROOT, WHITE, MIDNIGHT, LAVENDER, MINT, PEACH, BUTTER, ROSE, PURPLE, PURPLE_LIGHT,
                      write, circle, rect, text, fill_path, stroke_path)

RED_FISH = ('#FF6B5C', '#D9453A')
BLUE_FISH = ('#5CB4FF', '#2F7FD9')


def fish_body(cw, ch, body, fin, eye=MIDNIGHT):
    """A small fish facing right, drawn in a cw x ch box."""
    cx, cy = cw * 0.55, ch / 2
    rx, ry = cw * 0.33, ch * 0.36
    tail = (f'M {cw*0.24:.1f} {cy:.1f} L {cw*0.04:.1f} {ch*0.14:.1f} '
            f'Q {cw*0.12:.1f} {cy:.1f} {cw*0.04:.1f} {ch*0.86:.1f} Z')
    top_fin = (f'M {cw*0.42:.1f} {cy-ry+1:.1f} Q {cw*0.52:.1f} {ch*0.02:.1f} {cw*0.68:.1f} {cy-ry+2:.1f} Z')
    b = fill_path(tail, fin) + fill_path(top_fin, fin)
    b += f'<ellipse cx="{cx:.1f}" cy="{cy:.1f}" rx="{rx:.1f}" ry="{ry:.1f}" fill="{body}"/>'
    b += (f'<path d="M {cx-2:.1f} {cy-ry*0.7:.1f} Q {cx+4:.1f} {cy:.1f} {cx-2:.1f} {cy+ry*0.7:.1f}" '
          f'fill="none" stroke="{fin}" stroke-width="1.4" stroke-linecap="round"/>')
    b += circle(cx + rx * 0.55, cy - ry * 0.2, 2.6, fill=WHITE) + circle(cx + rx * 0.62, cy - ry * 0.2, 1.4, fill=eye)
    return b


def fish():
    w, h = 56, 40
    write('images/Drovana/fish.small.red.png', w, h, 3, fish_body(w, h, *RED_FISH))
    for i, (body, fin) in enumerate([BLUE_FISH, ('#4FA8F5', '#2672C8'), ('#3E9BEE', '#1F64B8')], start=1):
        write(f'images/Drovana/fish.small.blue{i}.png', w, h, 3, fish_body(w, h, body, fin))


def background():
    w, h = 375, 667
    rnd = random.Random(7)
    defs = ('<linearGradient id="water" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#7FD3F2"/><stop offset="0.55" stop-color="#2E8FC4"/>'
            '<stop offset="1" stop-color="#135A8A"/></linearGradient>'
            '<linearGradient id="sand" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#E8C98A"/><stop offset="1" stop-color="#B8955A"/></linearGradient>')
    b = rect(0, 0, w, h, fill='url(#water)')
    # light rays from the surface
    for x0 in (40, 130, 240, 320):
        b += f'<path d="M {x0} 0 L {x0+40} 0 L {x0-30} {h*0.7:.0f} L {x0-80} {h*0.7:.0f} Z" fill="{WHITE}" opacity="0.07"/>'
    # sand with a few stones
    b += fill_path(f'M 0 {h-70} Q {w*0.3:.0f} {h-95} {w*0.6:.0f} {h-78} T {w} {h-85} L {w} {h} L 0 {h} Z', 'url(#sand)')
    for _ in range(14):
        x, y = rnd.uniform(10, w - 10), rnd.uniform(h - 55, h - 10)
        b += f'<ellipse cx="{x:.0f}" cy="{y:.0f}" rx="{rnd.uniform(4, 10):.0f}" ry="{rnd.uniform(2, 5):.0f}" fill="#8C7A62" opacity="0.6"/>'
    # weed
    for x0, tall, col in ((30, 190, '#3FA56B'), (62, 140, '#2F8C57'), (300, 210, '#3FA56B'), (335, 150, '#2F8C57')):
        d = f'M {x0} {h-70} C {x0-25} {h-70-tall*0.35:.0f} {x0+25} {h-70-tall*0.65:.0f} {x0} {h-70-tall}'
        b += stroke_path(d, col, 7)
    # bubbles
    for _ in range(26):
        b += circle(rnd.uniform(10, w - 10), rnd.uniform(60, h - 120), rnd.uniform(1.5, 5), stroke=WHITE, w=1, op=0.5)
    write('images/Drovana/aquariumbackgroundIPhone.jpg.png', w, h, 2, b, defs)


def verdicts():
    """The result panel's pictures, from "Dont Give Up" (1) to "Excellent Work!" (4):
    a face that smiles more, and one star more, for each better verdict."""
    w, h = 230, 140
    looks = [(ROSE, 'M 95 104 Q 115 98 135 104'), (PEACH, 'M 95 100 Q 115 110 135 100'),
             (MINT, 'M 92 98 Q 115 118 138 98'), (BUTTER, 'M 88 94 Q 115 128 142 94')]
    for i, (col, mouth) in enumerate(looks, start=1):
        b = rect(0, 0, w, h, rx=14, fill=MIDNIGHT, op=0.35)
        b += circle(115, 84, 44, fill=col)
        b += circle(100, 74, 5, fill=MIDNIGHT) + circle(130, 74, 5, fill=MIDNIGHT)
        b += stroke_path(mouth, MIDNIGHT, 5)
        for k in range(i):
            b += star(115 + (k - (i - 1) / 2) * 26, 22, 9, WHITE)
        write(f'images/Drovana/{i}.png', w, h, 2, b)


def star(cx, cy, r, col):
    pts = []
    for k in range(10):
        rr = r if k % 2 == 0 else r * 0.45
        a = math.radians(-90 + 36 * k)
        pts.append(f'{cx + rr*math.cos(a):.1f},{cy + rr*math.sin(a):.1f}')
    return f'<polygon points="{" ".join(pts)}" fill="{col}"/>'


def buttons():
    write('images/btn1.png', 70, 35, 3, rect(1, 1, 68, 33, rx=9, fill=LAVENDER, stroke=WHITE, sw=1.5))
    save = (rect(3, 3, 14, 14, rx=2, fill='none', stroke=WHITE, sw=1.8) + rect(6.5, 3, 7, 5, fill=WHITE)
            + rect(6, 11, 8, 6, rx=1, fill=WHITE, op=0.8))
    write('images/save.png', 20, 20, 3, save)


def main():
    fish(); background(); verdicts(); buttons()


if __name__ == '__main__':
    main()
