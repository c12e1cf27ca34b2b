#pragma once
// The layout check the runner makes on every display dump of a script: what
// a user would see as a broken screen, one finding a line.
//
//   [overlap]   two texts whose glyphs (the box less its line spacing) meet;
//   [offscreen] a text or control partly outside the screen, or wholly outside
//               it while the rest of its group shows;
//   [underbar]  a text or control of a page lying under the main screen's top
//               or bottom bar;
//   [covered] / [hidden]  a text partly / wholly hidden by an opaque shape or
//               picture of its own screen painted over it;
//   [collide]   a control partly painted over by another control, neither
//               holding the other;
//   [overflow]  a text running out of the box painted just before it that
//               holds its centre.
//
// The dump says what bounds alone cannot: `clip` (the rect a group clips its
// children to), `fill` (a shape's fill opacity), `solid` (the opaque share of
// a picture) and `touch` (the object takes touches: a control or a touch
// area). A shape is opaque when its fill and alpha are 0.9 or more, a picture
// when nine tenths of it are opaque; what lies behind a shape covering the
// whole screen (a modal overlay's veil) is left to the dump without it.
#include <QJsonObject>
#include <QStringList>

namespace e2e {

// The findings of one dump's display tree (an empty list for a sound screen).
QStringList layoutFindings(const QJsonObject& dump, double tolerance = 2.0);

} // namespace e2e
