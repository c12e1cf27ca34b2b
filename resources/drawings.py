#!/usr/bin/env python3
"""Draws the app's pictures as SVG files next to this script (the build
renders each SVG to the PNG of the same name). Run it again after changing a
drawing: python3 resources/drawings.py

Every picture is drawn in its content units (the size the screens show it
at) and rendered at a whole multiple of that size, so it stays sharp on
dense screens; sprite sheets keep their frames on a whole-pixel grid.
"""
import math
import os

ROOT = os.path.dirname(os.path.abspath(__file__))

# Palette: a dark blue app with white and pastel drawings.
MIDNIGHT = '#0D0830'
INDIGO = '#231E42'
WHITE = '#FFFFFF'
LAVENDER = '#C9B8FF'
MINT = '#7EE8B8'
SKY = '#8CCBFF'
PEACH = '#FFC49A'
ROSE = '#FF8FA3'
BUTTER = '#FFE08A'
PURPLE = '#891FC0'
PURPLE_LIGHT = '#A643DA'
ORANGE = '#FF9900'
S_RED = '#FF5C6C'
S_YELLOW = '#FFD45C'
S_GREEN = '#4FDC8A'
S_GREY = '#9A98B0'
S_BLUE = '#5CB4FF'
BUBBLE = '#3B2173'


def write(name, cw, ch, scale, body, defs=''):
    path = os.path.join(ROOT, name.replace('.png', '.svg'))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    w, h = round(cw * scale), round(ch * scale)
    with open(path, 'w') as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
                f'viewBox="0 0 {cw} {ch}">\n')
        if defs:
            f.write(f'<defs>{defs}</defs>\n')
        f.write(body)
        f.write('\n</svg>\n')


def sheet(name, fw, fh, frames, scale, stacked=False, defs=''):
    """frames: list of SVG bodies, each drawn in a fw x fh box."""
    parts = []
    for i, body in enumerate(frames):
        dx, dy = (0, i * fh) if stacked else (i * fw, 0)
        # a nested viewport clips each frame to its own cell
        parts.append(f'<svg x="{dx}" y="{dy}" width="{fw}" height="{fh}" viewBox="0 0 {fw} {fh}">{body}</svg>')
    n = len(frames)
    write(name, fw if stacked else fw * n, fh * n if stacked else fh, scale, '\n'.join(parts), defs)


def pt(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + r * math.cos(a), cy + r * math.sin(a)


def arc_path(cx, cy, r, a0, a1):
    """Arc from screen angle a0 to a1 (degrees, clockwise on screen)."""
    x0, y0 = pt(cx, cy, r, a0)
    x1, y1 = pt(cx, cy, r, a1)
    large = 1 if (a1 - a0) % 360 > 180 else 0
    return f'M{x0:.3f},{y0:.3f} A{r},{r} 0 {large} 1 {x1:.3f},{y1:.3f}'


def line(x0, y0, x1, y1, color=WHITE, w=2, op=1, cap='round'):
    return (f'<line x1="{x0:.3f}" y1="{y0:.3f}" x2="{x1:.3f}" y2="{y1:.3f}" stroke="{color}" '
            f'stroke-width="{w}" stroke-linecap="{cap}" opacity="{op}"/>')


def stroke_path(d, color=WHITE, w=2, op=1, fill='none'):
    return (f'<path d="{d}" fill="{fill}" stroke="{color}" stroke-width="{w}" '
            f'stroke-linecap="round" stroke-linejoin="round" opacity="{op}"/>')


def fill_path(d, color=WHITE, op=1):
    return f'<path d="{d}" fill="{color}" opacity="{op}"/>'


def circle(cx, cy, r, fill='none', stroke='none', w=0, op=1):
    return (f'<circle cx="{cx:.3f}" cy="{cy:.3f}" r="{r:.3f}" fill="{fill}" stroke="{stroke}" '
            f'stroke-width="{w}" opacity="{op}"/>')


def rect(x, y, w, h, rx=0, fill='none', stroke='none', sw=0, op=1):
    return (f'<rect x="{x:.3f}" y="{y:.3f}" width="{w:.3f}" height="{h:.3f}" rx="{rx}" '
            f'fill="{fill}" stroke="{stroke}" stroke-width="{sw}" opacity="{op}"/>')


def text(x, y, s, size, color=WHITE, anchor='middle', weight='normal', op=1):
    return (f'<text x="{x:.3f}" y="{y:.3f}" font-family="Lexend, DejaVu Sans, sans-serif" '
            f'font-size="{size}" font-weight="{weight}" fill="{color}" text-anchor="{anchor}" '
            f'dominant-baseline="central" opacity="{op}">{s}</text>')


def check_mark(cx, cy, s, color, w):
    return stroke_path(f'M{cx - 0.5 * s:.3f},{cy + 0.02 * s:.3f} L{cx - 0.15 * s:.3f},{cy + 0.35 * s:.3f} '
                       f'L{cx + 0.5 * s:.3f},{cy - 0.35 * s:.3f}', color, w)


# ---------------------------------------------------------------- app core

def launch():
    body = [rect(0, 0, 750, 1334, fill=WHITE)]
    body.append(circle(375, 560, 170, fill=MIDNIGHT))
    body.append(circle(375, 560, 150, fill='url(#lg)'))
    body.append(stroke_path('M255,580 Q285,500 315,580 T375,580 T435,580 T495,580', WHITE, 20))
    body.append(text(375, 830, 'Solvane', 84, MIDNIGHT, weight='bold'))
    body.append(text(375, 905, 'train your calm', 34, '#6B6790'))
    defs = ('<radialGradient id="lg" cx="50%" cy="40%" r="60%"><stop offset="0" stop-color="#7C6CFF"/>'
            '<stop offset="1" stop-color="#2A1E78"/></radialGradient>')
    write('Launch.png', 750, 1334, 1, '\n'.join(body), defs)


def spinner():
    # Twelve spokes 30 degrees apart, fading round the wheel: a turn by any
    # whole number of 30-degree steps lands each spoke on another's place.
    body = []
    for i in range(12):
        a = -90 + i * 30
        x0, y0 = pt(100, 100, 42, a)
        x1, y1 = pt(100, 100, 78, a)
        op = 0.18 + 0.82 * (i / 11.0)
        body.append(line(x0, y0, x1, y1, WHITE, 16, op))
    write('images/spinner.png', 200, 200, 2, '\n'.join(body))


def popup_icons():
    b = [circle(32.5, 32.5, 30, fill=WHITE), circle(32.5, 32.5, 24, fill=MINT),
         check_mark(32.5, 33, 24, WHITE, 5.5)]
    write('images/popup_icons/success.png', 65, 65, 3, '\n'.join(b))
    tri = 'M32.5,6 Q35,6 36.5,8.6 L60,51 Q61.5,54 58,55.5 L7,55.5 Q3.5,54 5,51 L28.5,8.6 Q30,6 32.5,6 Z'
    b = [fill_path(tri, WHITE), line(32.5, 22, 32.5, 38, ORANGE, 6), circle(32.5, 47, 3.4, fill=ORANGE)]
    write('images/popup_icons/warning.png', 65, 65, 3, '\n'.join(b))
    # Help bubble: the pointer tip at (202.8, 0), the bubble's centre 72.8
    # to its left.
    tip = 202.8
    body_d = (f'M14,16 L{tip - 14},16 L{tip},1 L{tip + 8},16 L246,16 Q258,16 258,28 L258,116 '
              f'Q258,128 246,128 L14,128 Q2,128 2,116 L2,28 Q2,16 14,16 Z')
    # Dark inside: the tooltip's texts and check box are white.
    b = [stroke_path(body_d, PURPLE_LIGHT, 2, fill=BUBBLE)]
    write('images/popup_icons/tooltip-bubble.png', 260, 130, 2, '\n'.join(b))
    body_d = ('M14,2 L246,2 Q258,2 258,14 L258,100 Q258,112 246,112 L142,112 L130,128 L118,112 '
              'L14,112 Q2,112 2,100 L2,14 Q2,2 14,2 Z')
    b = [stroke_path(body_d, PURPLE_LIGHT, 2, fill=BUBBLE)]
    write('images/popup_icons/tooltip-bubble-v.png', 260, 130, 2, '\n'.join(b))
    # Close button: a soft disc with a cross.
    b = [circle(20, 20, 18, fill=WHITE, op=0.16), circle(20, 20, 18, stroke=WHITE, w=1.6, op=0.7),
         line(13.5, 13.5, 26.5, 26.5, WHITE, 3), line(26.5, 13.5, 13.5, 26.5, WHITE, 3)]
    write('images/popup_icons/close.png', 40, 40, 3, '\n'.join(b))
    # Pair button: a headband with a link spark.
    b = [headband_glyph(12.5, 13.5, 9.5, WHITE, 2), circle(19.5, 6, 4.6, fill=S_BLUE),
         line(19.5, 3.8, 19.5, 8.2, WHITE, 1.5), line(17.3, 6, 21.7, 6, WHITE, 1.5)]
    write('images/popup_icons/orv-on.png', 25, 25, 3, '\n'.join(b))


def headband_glyph(cx, cy, r, color, w):
    """A headband seen from the front: an arch with a pad at each end."""
    d = arc_path(cx, cy + 2, r, 180, 360)
    return '\n'.join([stroke_path(d, color, w),
                      rect(cx - r - 2.2, cy + 1.5, 4.4, 6.5, 2, fill=color),
                      rect(cx + r - 2.2, cy + 1.5, 4.4, 6.5, 2, fill=color)])


def checkboxes():
    for name, col, tick in (('white', WHITE, MIDNIGHT), ('black', '#111111', WHITE),
                            ('purple', PURPLE, WHITE), ('green', '#2FBF71', WHITE)):
        off = rect(4, 4, 32, 32, 8, stroke=col, sw=3)
        on = rect(2.5, 2.5, 35, 35, 9, fill=col) + check_mark(20, 20.5, 18, tick, 4.2)
        sheet(f'images/checkboxSheet_{name}.png', 40, 40, [off, on], 3)


def slider():
    # 220 x 20: pieces 30 wide at x = 5 (left end), 40 (middle), 75 (right
    # end), 112 (fill), 178 (handle). The track is 6 high on the mid line.
    track, fill_col = '#D6D0EA', PURPLE_LIGHT
    b = [
        # left end: the filled start of the track, rounded on its left
        f'<path d="M8,7 L35,7 L35,13 L8,13 A3,3 0 0 1 8,7 Z" fill="{fill_col}"/>',
        rect(40, 7, 30, 6, fill=track),
        f'<path d="M75,7 L102,7 A3,3 0 0 1 102,13 L75,13 Z" fill="{track}"/>',
        rect(112, 7, 30, 6, fill=fill_col),
        circle(193, 10, 9.2, fill=PURPLE, op=0.25),
        circle(193, 10, 8.4, fill=WHITE),
        circle(193, 10, 8.4, stroke=PURPLE_LIGHT, w=1.6),
        circle(193, 10, 2.6, fill=PURPLE_LIGHT),
    ]
    write('images/widget-slider.png', 220, 20, 3, '\n'.join(b))


def paints():
    write('images/stroke.png', 16, 16, 1, rect(0, 0, 16, 16, fill=WHITE))
    defs = ('<radialGradient id="b"><stop offset="0.6" stop-color="#FFF" stop-opacity="1"/>'
            '<stop offset="1" stop-color="#FFF" stop-opacity="0"/></radialGradient>')
    write('images/brush.png', 16, 16, 1, rect(0, 0, 16, 16, fill='url(#b)'), defs)
    # Mask: white opening on black; radius 19.2 so that at a mask scale of
    # 0.52 the opening is 10 across the radius.
    write('images/mask.png', 48, 48, 1, rect(0, 0, 48, 48, fill='#000') + circle(24, 24, 19.2, fill=WHITE))


def menu_and_close():
    b = [line(6, 6.5, 25, 6.5, WHITE, 2.6), line(6, 12.5, 25, 12.5, WHITE, 2.6), line(6, 18.5, 25, 18.5, WHITE, 2.6)]
    write('images/menu.png', 31, 25, 3, '\n'.join(b))
    b = [circle(22.5, 22.5, 20.5, fill=INDIGO), circle(22.5, 22.5, 20.5, stroke=WHITE, w=1.8, op=0.8),
         line(15, 15, 30, 30, WHITE, 3.2), line(30, 15, 15, 30, WHITE, 3.2)]
    write('images/close.png', 45, 45, 3, '\n'.join(b))


# ---------------------------------------------------------------- headband link

PROFILE = [  # file, colour, pointer start, range (degrees)
    ('worry', ROSE, -20.5, 43),
    ('calm', SKY, 37.5, 45),
    ('motivated', BUTTER, 97.5, 43),
    ('happy', MINT, 157, 44),
]


def face_features(kind, cx, cy, r, ink):
    e = []
    ex, ey, es = 0.36 * r, -0.12 * r, 0.11 * r
    w = 0.075 * r
    if kind == 'happy':      # closed, smiling eyes and a broad smile
        for sx in (-1, 1):
            e.append(stroke_path(arc_path(cx + sx * ex, cy + ey + 0.05 * r, 0.15 * r, 200, 340), ink, w))
        e.append(stroke_path(f'M{cx - 0.45 * r},{cy + 0.22 * r} Q{cx},{cy + 0.72 * r} {cx + 0.45 * r},{cy + 0.22 * r}', ink, w))
    elif kind == 'motivated':  # open eyes, lifted brows, a keen smile
        for sx in (-1, 1):
            e.append(circle(cx + sx * ex, cy + ey, es, fill=ink))
            e.append(stroke_path(f'M{cx + sx * (ex - 0.16 * r)},{cy + ey - 0.25 * r} Q{cx + sx * ex},{cy + ey - 0.36 * r} {cx + sx * (ex + 0.16 * r)},{cy + ey - 0.27 * r}', ink, w * 0.8))
        e.append(stroke_path(f'M{cx - 0.34 * r},{cy + 0.28 * r} Q{cx},{cy + 0.56 * r} {cx + 0.34 * r},{cy + 0.28 * r}', ink, w))
    elif kind == 'calm':     # resting eyes and a small, soft smile
        for sx in (-1, 1):
            e.append(stroke_path(arc_path(cx + sx * ex, cy + ey - 0.05 * r, 0.15 * r, 20, 160), ink, w))
        e.append(stroke_path(f'M{cx - 0.22 * r},{cy + 0.33 * r} Q{cx},{cy + 0.46 * r} {cx + 0.22 * r},{cy + 0.33 * r}', ink, w))
    else:                    # worry: raised inner brows, round eyes, wavy mouth
        for sx in (-1, 1):
            e.append(circle(cx + sx * ex, cy + ey, es * 0.9, fill=ink))
            e.append(line(cx + sx * (ex - 0.15 * r), cy + ey - 0.25 * r, cx + sx * (ex + 0.15 * r), cy + ey - 0.17 * r, ink, w * 0.8))
        x0, y0 = cx - 0.34 * r, cy + 0.4 * r
        d = f'M{x0},{y0} q{0.17 * r},{-0.14 * r} {0.34 * r},0 t{0.34 * r},0'
        e.append(stroke_path(d, ink, w))
    return '\n'.join(e)


def profiles():
    # The face picture is 600 x 600 (shown at a third); the pointer turns
    # about (300, 420), 174 from its centre, over the coloured arc.
    px, py = 300, 420
    for name, col, start, rng in PROFILE:
        b = []
        for other, ocol, ostart, orng in PROFILE:
            a0, a1 = 180 + ostart, 180 + ostart + orng
            b.append(stroke_path(arc_path(px, py, 214, a0, a1), ocol, 26, 1 if other == name else 0.28))
        b.append(circle(300, 398, 118, fill=col))
        b.append(circle(300, 398, 118, stroke=WHITE, w=6, op=0.9))
        b.append(face_features(name, 300, 398, 118, MIDNIGHT))
        write(f'images/profile/{name}.png', 600, 600, 1, '\n'.join(b))
        # Pointer 60 x 36, pointing left (away from its pivot).
        d = 'M3,18 L50,4 Q58,2 58,10 L58,26 Q58,34 50,32 Z'
        write(f'images/profile/{name}-pointer.png', 60, 36, 1,
              stroke_path(d, WHITE, 3, fill=col))


AV_SKIN = '#B9A8F0'
AV_INK = '#2A2060'


def avatar():
    cx, cy, r = 240, 150, 94
    eyes = [(cx - 36, cy - 14), (cx + 36, cy - 14)]
    base = [
        circle(cx, cy, r + 7, fill=WHITE, op=0.12),
        circle(cx, cy, r, fill=AV_SKIN),
        f'<ellipse cx="{cx - 56}" cy="{cy + 26}" rx="14" ry="8" fill="{ROSE}" opacity="0.45"/>',
        f'<ellipse cx="{cx + 56}" cy="{cy + 26}" rx="14" ry="8" fill="{ROSE}" opacity="0.45"/>',
    ]
    for x, y in eyes:
        base.append(f'<ellipse cx="{x}" cy="{y}" rx="12" ry="14" fill="{WHITE}"/>')
        base.append(circle(x, y + 2, 7, fill=AV_INK))
        base.append(circle(x + 2.5, y - 1, 2.2, fill=WHITE))
    base.append(stroke_path(f'M{cx - 24},{cy + 40} Q{cx},{cy + 50} {cx + 24},{cy + 40}', AV_INK, 6))
    write('images/avatar/0_base.png', 480, 270, 2, '\n'.join(base))

    # Right-brain (creative) state: pastel waves rising on the right side of
    # the head, more of them and brighter with each look, and a wider smile.
    frames = []
    for k in (1, 2, 3):
        f = []
        for i in range(k + 1):
            rr = r + 13 + i * 11
            f.append(stroke_path(arc_path(cx, cy, rr, -80, -10 + 8 * k), [SKY, MINT, LAVENDER, SKY][i], 6, 0.5 + 0.15 * k))
        f.append(stroke_path(f'M{cx - 30},{cy + 36} Q{cx},{cy + 58 + 4 * k} {cx + 30},{cy + 36}', AV_INK, 6))
        f.append(circle(cx + 56, cy + 26, 10 + 2 * k, fill=ROSE, op=0.25 + 0.1 * k))
        frames.append(mouth_cover(cx, cy) + '\n'.join(f))
    sheet('images/avatar/6_rightbrain.png', 480, 270, frames, 2, stacked=True)

    # Left-brain (busy) state: sharp sparks on the left side, a tighter
    # mouth and drawn brows, stronger with each look.
    frames = []
    for k in (1, 2, 3):
        f = []
        for i in range(2 + 2 * k):
            a = -170 + i * (70 / (1 + 2 * k))
            x0, y0 = pt(cx, cy, r + 12, a)
            x1, y1 = pt(cx, cy, r + 26 + 4 * k, a)
            f.append(line(x0, y0, x1, y1, [PEACH, S_RED, BUTTER][i % 3], 5, 0.6 + 0.13 * k))
        for (x, y), sx in zip(eyes, (-1, 1)):
            f.append(line(x - 14, y - 24 - sx * 2 * k, x + 14, y - 24 + sx * 2 * k, AV_INK, 5))
        f.append(line(cx - 20 + 3 * k, cy + 42, cx + 20 - 3 * k, cy + 42, AV_INK, 6))
        frames.append(mouth_cover(cx, cy) + '\n'.join(f))
    sheet('images/avatar/5_leftbrain.png', 480, 270, frames, 2, stacked=True)

    # Quiet eyes: lids closing over the eyes, shut at look 3.
    frames = []
    for k in (1, 2, 3):
        f = []
        for x, y in eyes:
            if k < 3:
                lid = 14 * (0.5 + 0.4 * (k - 1))   # how far the lid comes down
                top = y - 15
                f.append(f'<path d="M{x - 13},{top + 2} Q{x},{top - 6} {x + 13},{top + 2} L{x + 13},{top + 2 * lid} '
                         f'Q{x},{top + 2 * lid + 4} {x - 13},{top + 2 * lid} Z" fill="{AV_SKIN}"/>')
                f.append(stroke_path(f'M{x - 12},{top + 2 * lid} Q{x},{top + 2 * lid + 4} {x + 12},{top + 2 * lid}', AV_INK, 3.5))
            else:
                f.append(f'<ellipse cx="{x}" cy="{y}" rx="15" ry="17" fill="{AV_SKIN}"/>')
                f.append(stroke_path(arc_path(x, y - 6, 13, 25, 155), AV_INK, 4.5))
        frames.append('\n'.join(f))
    sheet('images/avatar/4_quite.png', 480, 270, frames, 2, stacked=True)


def mouth_cover(cx, cy):
    return f'<ellipse cx="{cx}" cy="{cy + 44}" rx="36" ry="13" fill="{AV_SKIN}"/>\n'


def backgrounds():
    defs = ('<radialGradient id="g" cx="50%" cy="42%" r="75%"><stop offset="0" stop-color="#4B3A9E" stop-opacity="0.85"/>'
            '<stop offset="0.55" stop-color="#2A1F6A" stop-opacity="0.45"/>'
            '<stop offset="1" stop-color="#0D0830" stop-opacity="0"/></radialGradient>')
    write('images/radial_gradient_bg.png', 750, 1334, 1, rect(0, 0, 750, 1334, fill='url(#g)'), defs)


def pair_images():
    for suffix, scale in (('', 1), ('@2x', 2), ('@4x', 4)):
        # Switch the headband on: the band with its power button lit.
        b = [headband_glyph_big(80, 62), circle(80, 30, 15, fill=S_BLUE, op=0.25),
             circle(80, 30, 11, fill=MIDNIGHT), circle(80, 30, 11, stroke=WHITE, w=2),
             stroke_path(arc_path(80, 31, 5.5, -50, 230), WHITE, 2), line(80, 23.5, 80, 29, WHITE, 2)]
        for a in (-150, -120, -60, -30):
            x0, y0 = pt(80, 30, 19, a)
            x1, y1 = pt(80, 30, 25, a)
            b.append(line(x0, y0, x1, y1, S_BLUE, 2))
        write(f'images/pairAlertImages/orv_on{suffix}.png', 160, 110, scale, '\n'.join(b))
        b = [circle(15, 15, 13.5, fill=WHITE, op=0.14),
             stroke_path('M9,21 L9.8,17.2 L18.5,8.5 Q19.7,7.3 20.9,8.5 L21.5,9.1 Q22.7,10.3 21.5,11.5 L12.8,20.2 Z', WHITE, 1.8),
             line(16.8, 10.2, 19.8, 13.2, WHITE, 1.6)]
        write(f'images/pairAlertImages/edit{suffix}.png', 30, 30, scale, '\n'.join(b))
        b = [rect(1, 1, 58, 32, 10, fill=PURPLE), text(30, 17.5, 'OK', 15, WHITE, weight='bold')]
        write(f'images/pairAlertImages/ok{suffix}.png', 60, 34, scale, '\n'.join(b))


def headband_glyph_big(cx, cy):
    return '\n'.join([stroke_path(arc_path(cx, cy + 10, 52, 190, 350), WHITE, 7),
                      rect(cx - 56, cy + 2, 14, 26, 6, fill=LAVENDER),
                      rect(cx + 42, cy + 2, 14, 26, 6, fill=LAVENDER)])


def shake_hint():
    # 1333 x 750, shown as wide as the screen; the close spot is at 0.1 of
    # the width from the left, 0.35 of the height below the centre.
    b = [rect(8, 8, 1317, 734, 48, fill=INDIGO), rect(8, 8, 1317, 734, 48, stroke=LAVENDER, sw=4, op=0.6)]
    b.append(text(666, 110, 'Shake to pair', 72, WHITE, weight='bold'))
    b.append(text(666, 190, 'Hold the headband close to your phone and give the phone a gentle shake.', 34, LAVENDER))
    # phone with shake marks
    b.append(rect(440, 260, 170, 300, 28, fill=MIDNIGHT, stroke=WHITE, sw=8))
    b.append(circle(525, 525, 12, fill=WHITE, op=0.7))
    for s in (-1, 1):
        x = 525 + s * 125
        b.append(stroke_path(f'M{x},330 Q{x + s * 25},410 {x},490', SKY, 10))
        b.append(stroke_path(f'M{x + s * 40},350 Q{x + s * 62},410 {x + s * 40},470', SKY, 8, op=0.6))
    # headband
    b.append(f'<g transform="translate(620,250) scale(3.2)">{headband_glyph_big(80, 62)}</g>')
    # close spot
    b.append(rect(133.3 - 110, 375 + 262.5 - 48, 220, 96, 48, fill=PURPLE))
    b.append(text(133.3, 375 + 262.5, 'Close', 40, WHITE, weight='bold'))
    write('images/popup-image.png', 1333, 750, 1, '\n'.join(b))


# ---------------------------------------------------------------- training screen

def chevron_left(cx, cy, s, color, w):
    return stroke_path(f'M{cx + 0.22 * s},{cy - 0.4 * s} L{cx - 0.22 * s},{cy} L{cx + 0.22 * s},{cy + 0.4 * s}', color, w)


def gear(cx, cy, r, color, w, teeth=8):
    pts = []
    for i in range(teeth * 4):
        a = i * 360 / (teeth * 4) - 90
        rr = r if (i % 4) in (0, 1) else r * 0.76
        pts.append(pt(cx, cy, rr, a + 360 / (teeth * 8)))
    d = 'M' + ' L'.join(f'{x:.2f},{y:.2f}' for x, y in pts) + ' Z'
    return stroke_path(d, color, w) + circle(cx, cy, r * 0.33, stroke=color, w=w)


def play(cx, cy, s, color):
    return fill_path(f'M{cx - 0.32 * s},{cy - 0.42 * s} L{cx + 0.46 * s},{cy} L{cx - 0.32 * s},{cy + 0.42 * s} Z', color) \
        if False else stroke_path(f'M{cx - 0.3 * s},{cy - 0.4 * s} L{cx + 0.44 * s},{cy} L{cx - 0.3 * s},{cy + 0.4 * s} Z', color, 0.12 * s, fill=color)


def start_frames(size):
    c, r = size / 2, size / 2 - size * 0.04
    s = size * 0.34
    return [
        circle(c, c, r, fill=S_GREY, op=0.35) + play(c + s * 0.08, c, s, WHITE).replace('opacity="1"', 'opacity="0.5"'),
        circle(c, c, r * 0.92, fill=PURPLE) + play(c + s * 0.08, c, s * 0.92, LAVENDER),
        circle(c, c, r, fill=PURPLE_LIGHT) + circle(c, c, r, stroke=WHITE, w=size * 0.04, op=0.85) + play(c + s * 0.08, c, s, WHITE),
        circle(c, c, r, fill=S_RED) + circle(c, c, r, stroke=WHITE, w=size * 0.04, op=0.85) +
        rect(c - s * 0.42, c - s * 0.42, s * 0.84, s * 0.84, s * 0.14, fill=WHITE),
    ]


def bottom_bar():
    write('images/control/arrow-left.png', 50, 50, 3,
          circle(25, 25, 21, fill=WHITE, op=0.12) + chevron_left(23.5, 25, 22, WHITE, 3.6))
    write('images/help.png', 25, 25, 3,
          circle(12.5, 12.5, 10.5, stroke=WHITE, w=1.8) +
          stroke_path('M9.2,10 Q9.2,6.6 12.5,6.6 Q15.8,6.6 15.8,9.6 Q15.8,11.6 13.6,12.6 Q12.5,13.2 12.5,14.8', WHITE, 1.9) +
          circle(12.5, 18.2, 1.25, fill=WHITE))
    write('images/home/home.png', 40, 40, 3,
          stroke_path('M8,19 L20,8.5 L32,19 M11.5,16.5 L11.5,31 L28.5,31 L28.5,16.5', WHITE, 2.6) +
          stroke_path('M17,31 L17,23.5 L23,23.5 L23,31', WHITE, 2.2))
    sheet('images/home/start.png', 40, 40, start_frames(40), 3)
    sheet('images/functional/start_stop.png', 50, 50, start_frames(50), 3)
    sheet('images/functional/setting.png', 40, 40, [
        gear(20, 20, 13, S_GREY, 2.4).replace('opacity="1"', 'opacity="0.5"'),
        circle(20, 20, 18, fill=PURPLE) + gear(20, 20, 11.5, LAVENDER, 2.4),
        gear(20, 20, 13, WHITE, 2.4)], 3)
    write('images/home/settings.png', 40, 40, 3, gear(20, 20, 13, WHITE, 2.4))
    sl = []
    for i, (y, k) in enumerate(((12, 25), (20, 14), (28, 21))):
        sl.append(line(9, y, 31, y, WHITE, 2.2, 0.55))
        sl.append(circle(k, y, 3.6, fill=MIDNIGHT, stroke=WHITE, w=2.2))
    write('images/home/settings2.png', 40, 40, 3, '\n'.join(sl))
    padlock = (stroke_path('M13.5,18 L13.5,13.5 Q13.5,7 20,7 Q26.5,7 26.5,13.5 L26.5,18', WHITE, 2.8) +
               rect(9.5, 17.5, 21, 16, 4, fill=WHITE) + circle(20, 24.5, 2.4, fill=MIDNIGHT) +
               rect(19, 25, 2, 4.5, 1, fill=MIDNIGHT))
    write('images/home/padlock.png', 40, 40, 6, padlock)
    write('images/home/info_white.png', 25, 25, 3,
          circle(12.5, 12.5, 10.5, stroke=WHITE, w=1.8) + circle(12.5, 7.8, 1.3, fill=WHITE) +
          line(12.5, 11.2, 12.5, 17.8, WHITE, 2.2))
    write('images/home/key.png', 40, 40, 3,
          circle(13, 20, 6.5, stroke=BUTTER, w=2.8) + circle(13, 20, 1.8, fill=BUTTER) +
          stroke_path('M19.5,20 L33,20 M28,20 L28,25 M32,20 L32,24', BUTTER, 2.8))


def control_icon(name, draw):
    """Up: white on a soft disc; down: dark on a lavender disc."""
    up = circle(12.5, 12.5, 12, fill=WHITE, op=0.1) + draw(WHITE)
    down = circle(12.5, 12.5, 12, fill=LAVENDER) + draw(MIDNIGHT)
    write(f'images/control/{name}_up.png', 25, 25, 3, up)
    write(f'images/control/{name}_down.png', 25, 25, 3, down)


def control_icons():
    control_icon('charts', lambda c: line(7, 18.5, 18, 18.5, c, 1.6) + rect(7.5, 12, 2.6, 5, 1, fill=c) +
                 rect(11.3, 8, 2.6, 9, 1, fill=c) + rect(15.1, 10.5, 2.6, 6.5, 1, fill=c))
    control_icon('avatar', lambda c: circle(12.5, 12.5, 7, stroke=c, w=1.6) + circle(10, 11, 1, fill=c) +
                 circle(15, 11, 1, fill=c) + stroke_path('M9.8,14.5 Q12.5,16.8 15.2,14.5', c, 1.4))
    control_icon('crossAir', lambda c: circle(12.5, 12.5, 5.5, stroke=c, w=1.6) + line(12.5, 4.5, 12.5, 9, c, 1.6) +
                 line(12.5, 16, 12.5, 20.5, c, 1.6) + line(4.5, 12.5, 9, 12.5, c, 1.6) +
                 line(16, 12.5, 20.5, 12.5, c, 1.6) + circle(12.5, 12.5, 1.2, fill=c))
    control_icon('cpt', lambda c: circle(9, 12.5, 3.6, fill=c) + circle(16.6, 12.5, 3.6, stroke=c, w=1.5) +
                 line(14.5, 10.4, 18.7, 14.6, c, 1.3))
    control_icon('zoom_in', lambda c: circle(11, 11, 5.2, stroke=c, w=1.7) + line(14.9, 14.9, 18.8, 18.8, c, 2.2) +
                 line(8.6, 11, 13.4, 11, c, 1.5) + line(11, 8.6, 11, 13.4, c, 1.5))
    control_icon('camera1', lambda c: stroke_path('M6,9.5 L9,9.5 L10.3,7.5 L14.7,7.5 L16,9.5 L19,9.5 Q20,9.5 20,10.5 '
                                                  'L20,17 Q20,18 19,18 L6,18 Q5,18 5,17 L5,10.5 Q5,9.5 6,9.5 Z', c, 1.5) +
                 circle(12.5, 13.5, 2.8, stroke=c, w=1.5))
    # Stopwatch: only its ring, crown and ticks are drawn: the dial stays
    # clear for the pie of radius 10 behind it.
    sw = [circle(12.5, 13.2, 10.9, stroke=WHITE, w=1.5), rect(10.5, 0.6, 4, 1.8, 0.8, fill=WHITE),
          line(12.5, 2.2, 12.5, 2.8, WHITE, 1.4)]
    for a in range(0, 360, 90):
        x0, y0 = pt(12.5, 13.2, 10.9, a - 90)
        x1, y1 = pt(12.5, 13.2, 9.2, a - 90)
        sw.append(line(x0, y0, x1, y1, WHITE, 1.2))
    write('images/stopwatch.png', 25, 25, 3, '\n'.join(sw))
    write('images/control/game_icon.png', 25, 25, 3,
          stroke_path('M7,9 L18,9 Q22,9 22.5,14 L23,17 Q23.2,19.5 21,19 L17,15.5 L8,15.5 L4,19 Q1.8,19.5 2,17 '
                      'L2.5,14 Q3,9 7,9 Z', WHITE, 1.5) + line(6.5, 12.3, 9.5, 12.3, WHITE, 1.3) +
          line(8, 10.8, 8, 13.8, WHITE, 1.3) + circle(16.5, 11.6, 0.9, fill=WHITE) + circle(18.4, 13.4, 0.9, fill=WHITE))
    for name, col in (('up', 0.12), ('down', 0.32)):
        write(f'images/control/wide_button_{name}.png', 65, 25, 3,
              rect(1, 1, 63, 23, 11.5, fill=WHITE, op=col) + rect(1, 1, 63, 23, 11.5, stroke=WHITE, sw=1.2, op=0.55))


def thresholds():
    # 45 x 12 marks next to a threshold line: inhibit sits above the line
    # (strongest at its lower edge), reward below it (strongest at its top).
    defs_i = ('<linearGradient id="i" x1="0" y1="1" x2="0" y2="0"><stop offset="0" stop-color="#FF6F7F" stop-opacity="0.75"/>'
              '<stop offset="1" stop-color="#FF6F7F" stop-opacity="0"/></linearGradient>')
    b = [rect(0, 0, 45, 12, 0, fill='url(#i)')]
    for x in (11, 22.5, 34):
        b.append(stroke_path(f'M{x - 3},6 L{x},9 L{x + 3},6', WHITE, 1.2, 0.9))
    write('images/inhibit.png', 45, 12, 3, '\n'.join(b), defs_i)
    defs_r = ('<linearGradient id="r" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#5CE08A" stop-opacity="0.75"/>'
              '<stop offset="1" stop-color="#5CE08A" stop-opacity="0"/></linearGradient>')
    b = [rect(0, 0, 45, 12, 0, fill='url(#r)')]
    for x in (11, 22.5, 34):
        b.append(stroke_path(f'M{x - 3},6 L{x},3 L{x + 3},6', WHITE, 1.2, 0.9))
    write('images/reward.png', 45, 12, 3, '\n'.join(b), defs_r)


def bfv_color(v):
    """The BFV ramp (blue, cyan, green, yellow, red) softened a little."""
    def mix(a, b, t):
        return tuple(a[i] + (b[i] - a[i]) * max(0.0, min(1.0, t)) for i in range(3))
    B, C, G, Y, R = (0, 0, 255), (0, 255, 255), (0, 255, 0), (255, 255, 0), (255, 0, 0)
    if v < 2: c = B
    elif v < 5: c = mix(B, C, (v - 2) / 2.9)
    elif v < 8: c = C
    elif v < 10: c = mix(C, G, (v - 8) / 1.9)
    elif v < 11.5: c = G
    elif v < 13: c = mix(G, Y, (v - 11.5) / 1.4)
    elif v < 15: c = Y
    elif v < 17: c = mix(Y, R, (v - 15) / 1.9)
    else: c = R
    c = mix(c, (255, 255, 255), 0.28)
    return '#%02X%02X%02X' % tuple(int(round(x)) for x in c)


def bfv_angle(v):
    return 150 + 12 * v if v <= 10 else 270 + 15 * (v - 10)


def meter():
    # 205 x 151; the needle turns about the hub 28 below the centre. Values
    # 0..10 take 12 degrees each, 10..18 take 15 each, from the lower left
    # through the top (10) to the lower right.
    hx, hy = 102.5, 103.5
    b = [f'<path d="M{hx - 82.3},{150} {arc_path(hx, hy, 95, 150, 30)[1:].split(" ", 1)[1] if False else ""}"/>']
    b = []
    # face: a disc of radius 96 with its bottom cut flat
    x0, y0 = pt(hx, hy, 96, 150)
    x1, y1 = pt(hx, hy, 96, 30)
    b.append(f'<path d="M{x0:.2f},{y0:.2f} A96,96 0 1 1 {x1:.2f},{y1:.2f} Z" fill="{WHITE}" opacity="0.07"/>')
    b.append(f'<path d="M{x0:.2f},{y0:.2f} A96,96 0 1 1 {x1:.2f},{y1:.2f}" fill="none" stroke="{WHITE}" '
             f'stroke-width="1.2" opacity="0.35"/>')
    # colour band, in steps of 0.1
    steps = 180
    for i in range(steps):
        v0, v1 = i * 0.1, (i + 1) * 0.1
        a0, a1 = bfv_angle(v0), bfv_angle(v1) + 0.3
        b.append(stroke_path(arc_path(hx, hy, 88, a0, a1), bfv_color(v0 + 0.05), 7).replace('stroke-linecap="round"', 'stroke-linecap="butt"'))
    # ticks and labels
    for i in range(0, 37):
        v = i / 2
        a = bfv_angle(v)
        major = i % 2 == 0
        r0 = 70 if major else 73.5
        xa, ya = pt(hx, hy, r0, a)
        xb, yb = pt(hx, hy, 78, a)
        b.append(line(xa, ya, xb, yb, WHITE, 1.6 if major else 1, 0.9 if major else 0.55))
        if major and int(v) % 2 == 0:
            xt, yt = pt(hx, hy, 60, a)
            b.append(text(xt, yt, str(int(v)), 9, WHITE, op=0.9))
    write('images/meter.png', 205, 151, 3, '\n'.join(b))
    # Needle 78 x 43 pointing right, pivot at x = 21.84 (28 %), y = 21.5.
    px = 78 * 0.28
    d = f'M{px - 14},{21.5} L{px},{17.5} L76.5,21.5 L{px},{25.5} Z'
    write('images/arrow.png', 78, 43, 3, fill_path(d, WHITE) + circle(px, 21.5, 6.5, fill=WHITE))
    # Moving-average pointer 15 x 17: a drop whose tip points down, towards
    # the hub when it sits on the dial.
    d = 'M7.5,16.5 L2.2,7.6 Q0.5,4.2 3,2.2 Q5,0.6 7.5,0.6 Q10,0.6 12,2.2 Q14.5,4.2 12.8,7.6 Z'
    write('images/pointer_2.png', 15, 17, 3, stroke_path(d, MIDNIGHT, 1, fill=WHITE) + circle(7.5, 5.5, 2, fill=PURPLE))
    # Small needle 25 x 21, pivot at 42 % of its width.
    px = 25 * 0.42
    d = f'M{px - 5},10.5 L{px},8.3 L24.5,10.5 L{px},12.7 Z'
    write('images/arrow_small.png', 25, 21, 3, fill_path(d, WHITE) + circle(px, 10.5, 3, fill=WHITE))


def status_icons():
    # headset: red, yellow, green, grey
    frames = []
    for col in (S_RED, S_YELLOW, S_GREEN, S_GREY):
        frames.append(headband_glyph(12.5, 11, 8.5, col, 2.2) + circle(12.5, 20.5, 1.6, fill=col))
    sheet('images/headset.png', 25, 25, frames, 3)
    # bluetooth: red, yellow, blue
    rune = 'M8,8.2 L16.5,16 L12.5,19.8 L12.5,5.2 L16.5,9 L8,16.8'
    sheet('images/bluetooth.png', 25, 25, [circle(12.5, 12.5, 11, fill=c, op=0.22) + stroke_path(rune, c, 1.9)
                                            for c in (S_RED, S_YELLOW, S_BLUE)], 3)
    # battery: unknown, 25, 50, 75, 95, 100, charging, white
    def batt(level, col, extra='', outline=WHITE):
        body = rect(3, 8, 17, 9, 2.2, stroke=outline, sw=1.5) + rect(20.6, 10.6, 1.8, 3.8, 0.8, fill=outline)
        if level > 0:
            body += rect(4.8, 9.8, 13.4 * level, 5.4, 1, fill=col)
        return body + extra
    frames = [
        batt(0, None, text(11.5, 12.6, '?', 7, WHITE, weight='bold')),
        batt(0.25, S_RED), batt(0.5, S_YELLOW), batt(0.75, S_GREEN), batt(0.95, S_GREEN), batt(1.0, S_GREEN),
        batt(1.0, S_BLUE, fill_path('M12.6,8.6 L8.8,13 L11.6,13 L10.6,16.4 L14.4,12 L11.6,12 Z', WHITE)),
        batt(0, None),
    ]
    sheet('images/battery.png', 25, 25, frames, 3)
    # log-in: nine looks, of which 1 (green), 5 (grey), 6 (no internet) and
    # 9 (no server) are in use; the others are in-between shades.
    def person(col, badge=''):
        return (circle(12.5, 12.5, 11, fill=col, op=0.22) + circle(12.5, 9.6, 3.6, stroke=col, w=1.8) +
                stroke_path('M6.3,19 Q6.8,14.6 12.5,14.6 Q18.2,14.6 18.7,19', col, 1.8) + badge)
    no_net = (circle(19.5, 19.5, 4.6, fill=S_RED) + stroke_path('M17.2,19.6 Q19.5,17.2 21.8,19.6', WHITE, 1.1) +
              line(17.4, 21.6, 21.6, 17.4, WHITE, 1.1))
    no_server = (circle(19.5, 19.5, 4.6, fill=ORANGE) + line(19.5, 17.3, 19.5, 20, WHITE, 1.3) +
                 circle(19.5, 21.8, 0.7, fill=WHITE))
    frames = [person(S_GREEN), person('#7FE3A8'), person('#A9E9C3'), person('#C9D6D0'), person(S_GREY),
              person(S_GREY, no_net), person(S_YELLOW), person(PEACH), person(S_GREY, no_server)]
    sheet('images/login.png', 25, 25, frames, 3)


# Neurogram boxes: stress across (0-19, 20-48, 49-100), performance up
# (0-25, 26-67, 68-100). The plane (img11 and the highlights) takes each
# whole-number range widened by half a unit, as the chart's rounding counts a
# second, over the full axis, so a cross-hair drawn inside a box is counted
# in it. The older nine-box chart's picture (img) keeps 100 at 90 % of each
# axis.
XH_W, XH_H = 560, 516
XH_PLANE_COLS = (0, 0.195, 0.485, 1.0)
XH_PLANE_ROWS = (0, 0.255, 0.675, 1.0)
XH_OLD_COLS = (0, 0.9 * 0.20, 0.9 * 0.49, 1.0)
XH_OLD_ROWS = (0, 0.9 * 0.26, 0.9 * 0.68, 1.0)
BOX_COLORS = {  # (column, row) from the bottom-left
    (0, 2): (0, 144, 166), (1, 2): (75, 224, 0), (2, 2): (202, 135, 0),
    (0, 1): (128, 211, 78), (1, 1): (247, 204, 32), (2, 1): (255, 132, 34),
    (0, 0): (167, 156, 85), (1, 0): (255, 123, 30), (2, 0): (255, 37, 34),
}


def xhair():
    for name, op, cols, rows in (('img11', 0.3, XH_PLANE_COLS, XH_PLANE_ROWS), ('img', 0.22, XH_OLD_COLS, XH_OLD_ROWS)):
        b = []
        for (c, r), rgb in BOX_COLORS.items():
            x0, x1 = cols[c] * XH_W, cols[c + 1] * XH_W
            y1, y0 = XH_H - rows[r] * XH_H, XH_H - rows[r + 1] * XH_H
            col = '#%02X%02X%02X' % rgb
            b.append(rect(x0 + 2, y0 + 2, x1 - x0 - 4, y1 - y0 - 4, 10, fill=col, op=op))
            b.append(rect(x0 + 2, y0 + 2, x1 - x0 - 4, y1 - y0 - 4, 10, stroke=col, sw=2, op=0.7))
        write(f'images/chart/xHair/{name}.png', XH_W, XH_H, 1, '\n'.join(b))

    # A highlight is drawn at its box's size on the plane; the chart lays it
    # over the box.
    def highlight(name, c, r):
        fw = XH_PLANE_COLS[c + 1] - XH_PLANE_COLS[c]
        fh = XH_PLANE_ROWS[r + 1] - XH_PLANE_ROWS[r]
        w, h = round(fw * XH_W), round(fh * XH_H)
        col = '#%02X%02X%02X' % BOX_COLORS[(c, r)]
        defs = (f'<radialGradient id="h" cx="50%" cy="50%" r="60%"><stop offset="0" stop-color="{col}" stop-opacity="0.55"/>'
                f'<stop offset="1" stop-color="{col}" stop-opacity="0.15"/></radialGradient>')
        b = rect(3, 3, w - 6, h - 6, 14, fill='url(#h)') + rect(3, 3, w - 6, h - 6, 14, stroke=WHITE, sw=3, op=0.85)
        write(f'images/chart/xHair/{name}.png', w, h, 1, b, defs)
    highlight('calm', 0, 2)
    highlight('in-efficient', 2, 2)
    highlight('disengaged', 2, 1)
    highlight('burnout', 2, 0)


def smileys():
    looks = {
        'trying': ('FF9247', 'worry'), 'worry': ('F77B32', 'worry'), 'stressed': ('FFDBBB', 'worry'),
        'flow': ('5BB866', 'happy'), 'calmActive': ('20A72C', 'motivated'), 'concentration': ('B1DCB3', 'motivated'),
        'quiet': ('009FD4', 'calm'), 'creative': ('008ED4', 'happy'), 'doNotCare': ('76C6E8', 'calm'),
    }
    for name, (col, kind) in looks.items():
        # a white rim keeps the face apart from a lit box of its own colour
        b = circle(15, 10, 9, fill='#' + col, stroke=WHITE, w=1.5) + face_features(kind, 15, 10.3, 9, MIDNIGHT)
        write(f'images/chart/{name}.png', 30, 20, 3, b)


def sud_faces():
    """The distress scale's eleven faces, from unbearably bad (red, a deep
    frown, tight brows) to total peace (green, a broad smile)."""
    frames = []
    for i in range(11):
        t = i / 10
        r0, g0, b0 = 0xF9, 0x3A, 0x3A
        r1, g1, b1 = 0x4F, 0xDC, 0x8A
        if t < 0.5:
            k = t / 0.5
            col = (r0 + (0xFF - r0) * k, g0 + (0xD4 - g0) * k, b0 + (0x5C - b0) * k)
        else:
            k = (t - 0.5) / 0.5
            col = (0xFF + (r1 - 0xFF) * k, 0xD4 + (g1 - 0xD4) * k, 0x5C + (b1 - 0x5C) * k)
        fill = '#%02X%02X%02X' % tuple(round(c) for c in col)
        cx, cy, r = 34, 34, 30
        body = circle(cx, cy, r, fill=fill, stroke=WHITE, w=2)
        ex, ey = 0.36 * r, -0.14 * r
        for sx in (-1, 1):
            body += circle(cx + sx * ex, cy + ey, 0.1 * r, fill=MIDNIGHT)
            # brows: slanted up at the middle while distressed, flat at peace
            tilt = (1 - t) * 0.16 * r
            body += line(cx + sx * (ex - 0.17 * r), cy + ey - 0.24 * r - tilt, cx + sx * (ex + 0.17 * r),
                         cy + ey - 0.24 * r + tilt * 0.3, MIDNIGHT, 2.2)
        bend = (t - 0.5) * 2 * 0.42 * r   # below 0 a frown, above a smile
        y0 = cy + 0.34 * r - max(0, -bend) * 0.3
        body += stroke_path(f'M{cx - 0.38 * r},{y0} Q{cx},{y0 + bend * 2} {cx + 0.38 * r},{y0}', MIDNIGHT, 2.6)
        frames.append(body)
    sheet('images/sud/sud-sheet.png', 68, 68, frames, 2)
def home_page():
    """The home page: the headband switch halves, the assessment look's
    backdrop and Start button, and the menu icons (white, tinted violet by the page)."""
    def half(name, lit, glyph):
        fill = PURPLE_LIGHT if lit else INDIGO
        body = rect(1, 1, 108, 48, 24 if False else 10, fill=fill, stroke=WHITE, sw=1.5, op=1 if lit else 0.9)
        write(f'images/home/{name}.png', 110, 50, 3, body + glyph(WHITE if lit else S_GREY))
    def band(col):
        return (stroke_path('M36,33 Q36,13 55,13 Q74,13 74,33', col, 3.2) +
                circle(36, 34, 3.4, fill=col) + circle(74, 34, 3.4, fill=col))
    def demo(col):
        return (band(col).replace('opacity="1"', 'opacity="0.6"') +
                line(32, 40, 78, 10, col, 3))
    half('orv-on', True, band)
    half('orv-off', False, band)
    half('orv-na-on', True, demo)
    half('orv-na-off', False, demo)

    defs = ('<radialGradient id="hb" cx="50%" cy="50%" r="70%"><stop offset="0" stop-color="#5B3FB8"/>'
            '<stop offset="0.6" stop-color="#23185A"/><stop offset="1" stop-color="#0D0830"/></radialGradient>')
    rings = ''.join(circle(160, 284, r, stroke=LAVENDER, w=1.2, op=op)
                    for r, op in ((70, 0.35), (105, 0.22), (145, 0.12)))
    write('images/home_bg.png', 320, 569, 2, rect(0, 0, 320, 569, fill='url(#hb)') + rings, defs)

    def start(pressed):
        c = 40
        disc = circle(c, c, 37, fill=PURPLE if pressed else PURPLE_LIGHT)
        ring = circle(c, c, 37, stroke=WHITE, w=3, op=0.9)
        return disc + ring + play(c + 3, c, 30, LAVENDER if pressed else WHITE)
    write('images/control/start_up.png', 80, 80, 3, start(False))
    write('images/control/start_down.png', 80, 80, 3, start(True))

    icons = {
        'pillars': ''.join(rect(x, 34 - h, 5, h, 1.5, fill=WHITE) for x, h in ((9, 12), (16, 20), (23, 16), (30, 24))),
        'breathing': (stroke_path('M8,22 Q14,10 22.5,22 Q31,34 37,22', WHITE, 3) +
                      circle(22.5, 22.5, 17, stroke=WHITE, w=2, op=0.6)),
        'drovana': (stroke_path('M9,22.5 Q20,10 31,22.5 Q20,35 9,22.5 Z', WHITE, 2.6, fill=WHITE) +
                    stroke_path('M31,22.5 L38,15 L38,30 Z', WHITE, 2, fill=WHITE) + circle(15, 20.5, 1.8, fill=MIDNIGHT)),
        'braintrain': (''.join(rect(x, 36 - h, 4, h, 1, fill=WHITE) for x, h in ((8, 14), (14, 22), (20, 10),
                                                                                   (26, 26), (32, 18)))),
        'study': (rect(9, 9, 27, 28, 3, stroke=WHITE, sw=2.4) + line(9, 16, 36, 16, WHITE, 2.4) +
                  check_mark(22.5, 27, 9, WHITE, 2.6)),
        'interventions': (circle(22.5, 22.5, 15, stroke=WHITE, w=2.4) + play(24, 22.5, 14, WHITE)),
        'assessment': (rect(11, 8, 23, 30, 3, stroke=WHITE, sw=2.4) + line(16, 17, 29, 17, WHITE, 2.2) +
                       line(16, 23, 29, 23, WHITE, 2.2) + line(16, 29, 24, 29, WHITE, 2.2)),
        'report': (stroke_path('M8,36 L8,9 M8,36 L37,36', WHITE, 2.4) +
                   stroke_path('M12,30 L19,21 L25,26 L35,13', WHITE, 2.6)),
    }
    for name, body in icons.items():
        write(f'images/home/menu_{name}.png', 45, 45, 3, body)


# ---------------------------------------------------------------- training pages

def breathing_pictures():
    # The page background: a deep teal-to-indigo wash with soft light circles.
    defs = ('<linearGradient id="bb" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#0E2A4A"/>'
            '<stop offset="0.55" stop-color="#1B1850"/><stop offset="1" stop-color="#0D0830"/></linearGradient>'
            '<radialGradient id="bg1" cx="50%" cy="50%" r="50%"><stop offset="0" stop-color="#7EE8B8" stop-opacity="0.22"/>'
            '<stop offset="1" stop-color="#7EE8B8" stop-opacity="0"/></radialGradient>')
    body = [rect(0, 0, 320, 568, fill='url(#bb)'), circle(160, 250, 190, fill='url(#bg1)'),
            circle(60, 470, 80, fill='url(#bg1)', op=0.6), circle(270, 110, 60, fill='url(#bg1)', op=0.5)]
    write('images/breathing_bg.png', 320, 568, 2, '\n'.join(body), defs)

    # The head: a profile silhouette (back layer) and the brain over it (white, tinted at run time).
    head = ('M92,200 L92,170 Q60,160 58,128 L44,122 Q40,118 46,110 L54,96 Q50,60 80,34 Q112,8 150,12 '
            'Q196,18 214,58 Q228,92 212,126 Q200,150 186,162 L186,200 Z')
    back = [fill_path(head, '#2B2F6B', 0.95), stroke_path(head, LAVENDER, 2, 0.6)]
    write('images/breath_page/background.png', 250, 215, 2, '\n'.join(back))
    brain = ('M96,86 Q92,58 118,46 Q132,30 156,36 Q176,30 190,48 Q210,56 206,80 Q214,98 198,110 '
             'Q192,128 170,124 Q156,136 138,126 Q114,132 106,114 Q88,106 96,86 Z')
    folds = ['M118,60 Q134,66 128,82', 'M150,44 Q144,62 160,72', 'M182,58 Q168,74 184,90',
             'M124,100 Q140,92 152,104', 'M168,104 Q176,96 190,100', 'M140,78 Q156,84 170,80']
    b = [fill_path(brain, WHITE, 0.92)] + [stroke_path(f, '#C7C9E6', 3) for f in folds]
    write('images/breath_page/white_brain.png', 250, 215, 2, '\n'.join(b))

    # The breath: 40 frames of a glowing ring that grows with the inhale.
    frames = []
    for i in range(40):
        t = i / 39.0
        r = 18 + 36 * t
        glow = 0.25 + 0.55 * t
        f = (circle(62.5, 61, r + 6, fill=MINT, op=glow * 0.35) + circle(62.5, 61, r, fill='none', stroke=MINT, w=4, op=0.9) +
             circle(62.5, 61, max(4, r * 0.45), fill=SKY, op=0.35 + 0.4 * t))
        frames.append(f)
    parts = []
    for i, body in enumerate(frames):
        dx, dy = (i % 6) * 125, (i // 6) * 122
        parts.append(f'<svg x="{dx}" y="{dy}" width="125" height="122" viewBox="0 0 125 122">{body}</svg>')
    write('images/breath_page/breath.png', 750, 854, 2, '\n'.join(parts))

    write('images/breath_page/minus.png', 30, 30, 3, circle(15, 15, 13, stroke=WHITE, w=2) + line(9, 15, 21, 15, WHITE, 2.6))
    write('images/breath_page/plus.png', 30, 30, 3,
          circle(15, 15, 13, stroke=WHITE, w=2) + line(9, 15, 21, 15, WHITE, 2.6) + line(15, 9, 15, 21, WHITE, 2.6))
    write('images/breath_page/loop.png', 24, 24, 3,
          stroke_path('M7,12 C7,6 11,6 12,12 C13,18 17,18 17,12 C17,6 13,6 12,12 C11,18 7,18 7,12 Z', WHITE, 2))
    sheet('images/radioButton_image/radioButtonSheet_blue.png', 26, 26, [
        circle(13, 13, 10, stroke=SKY, w=2),
        circle(13, 13, 10, stroke=SKY, w=2) + circle(13, 13, 5.5, fill=S_BLUE)], 3)


def intervention_pictures():
    write('images/music.png', 150, 150, 2,
          circle(75, 75, 70, fill=WHITE, op=0.08) +
          fill_path('M58,40 L110,30 L110,96 A14,11 0 1 1 100,86 L100,48 L68,54 L68,106 A14,11 0 1 1 58,96 Z', LAVENDER))
    # One tile picture for each sub-group of the fixed tree: a colour wash and a simple sign.
    tiles = {
        'Solvane': ('#3A2A8C', stroke_path('M30,52 Q40,30 50,52 T70,52 T90,52', WHITE, 5)),
        'Breathing': ('#1E6E8C', circle(60, 42, 22, stroke=MINT, w=4) + circle(60, 42, 10, fill=MINT, op=0.6)),
        'Flow': ('#2E7D5B', stroke_path('M24,60 C44,20 76,80 96,30', WHITE, 5)),
        'NeuroFeedback': ('#5B2A86', stroke_path('M20,45 L38,45 L46,28 L56,64 L66,36 L74,45 L100,45', BUTTER, 4)),
        'EFT (Tapping)': ('#8C3A5A', circle(48, 40, 8, fill=ROSE) + circle(64, 30, 8, fill=ROSE) + circle(76, 48, 8, fill=ROSE)),
        'Havening': ('#3B4F9C', stroke_path('M36,62 Q30,30 52,24 M84,62 Q90,30 68,24', PEACH, 6)),
        'Meditation': ('#27406E', circle(60, 24, 8, fill=BUTTER) + fill_path('M36,64 Q60,36 84,64 Z', BUTTER, 0.9)),
        'Exercises': ('#1F6B6B', line(30, 42, 90, 42, WHITE, 6) + rect(24, 30, 10, 24, 3, fill=WHITE) + rect(86, 30, 10, 24, 3, fill=WHITE)),
        'Chakras': ('#6B2E7D', ''.join(circle(60, 12 + 9 * i, 4, fill=c) for i, c in
                                       enumerate(['#C9B8FF', '#8CCBFF', '#7EE8B8', '#FFE08A', '#FFC49A', '#FF8FA3', '#FF5C6C']))),
        'Binaural Beats': ('#244E7A', stroke_path('M16,44 Q28,24 40,44 T64,44 T88,44 T104,44', SKY, 3) +
                            stroke_path('M16,44 Q30,64 44,44 T72,44 T100,44', LAVENDER, 3)),
        'Music': ('#4A2A7A', fill_path('M50,22 L80,16 L80,56 A8,6 0 1 1 74,50 L74,28 L56,32 L56,62 A8,6 0 1 1 50,56 Z', WHITE)),
        'Business': ('#3A4A5A', rect(34, 30, 52, 34, 4, fill=WHITE, op=0.9) + rect(50, 22, 20, 10, 3, stroke=WHITE, sw=3)),
    }
    for name, (colour, sign) in tiles.items():
        defs = (f'<linearGradient id="t" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="{colour}"/>'
                f'<stop offset="1" stop-color="#0D0830"/></linearGradient>')
        write(f'interventions_images/{name}.png', 120, 84, 2, rect(0, 0, 120, 84, 8, fill='url(#t)') + sign, defs)


def main():
    launch(); spinner(); popup_icons(); checkboxes(); slider(); paints(); menu_and_close()
    profiles(); avatar(); backgrounds(); pair_images(); shake_hint()
    bottom_bar(); control_icons(); thresholds(); meter(); status_icons(); xhair(); smileys()
    sud_faces(); breathing_pictures(); intervention_pictures()
    bottom_bar(); home_page(); control_icons(); thresholds(); meter(); status_icons(); xhair(); smileys()
    breathing_pictures(); intervention_pictures()


if __name__ == '__main__':
    main()
