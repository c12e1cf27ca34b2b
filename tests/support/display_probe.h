#pragma once
// Looking at and touching the display the way a test of a screen does: by
// id, as a finger would, at the object's centre.
#include "platform/display.h"

#include <QPointF>
#include <QString>

namespace probe {

// The text of the top-most object with that id, or "<none>".
inline QString textOf(const plat::Display& d, const QString& id) {
    auto* t = qobject_cast<plat::Text*>(d.findById(id));
    return t ? t->text() : QStringLiteral("<none>");
}

// The object exists and shows (it and every parent visible).
inline bool shows(const plat::Display& d, const QString& id) {
    auto* o = d.findById(id);
    return o && o->isEffectivelyVisible();
}

// A touch that begins and ends at p.
inline void touchAt(plat::Display& d, QPointF p) {
    d.touchBegan(p.x(), p.y());
    d.touchEnded(p.x(), p.y());
}

// A tap at the centre of the object with that id; false when there is none.
inline bool tap(plat::Display& d, const QString& id) {
    auto* o = d.findById(id);
    if (!o) return false;
    touchAt(d, o->contentBounds().center());
    return true;
}

// The top-most visible object showing exactly that text shows.
inline bool showsText(const plat::Display& d, const QString& text) {
    auto* o = d.findByText(text);
    return o && o->isEffectivelyVisible();
}

// A tap at the centre of the top-most visible object showing exactly that text.
inline bool tapText(plat::Display& d, const QString& text) {
    auto* o = d.findByText(text);
    if (!o || !o->isEffectivelyVisible()) return false;
    touchAt(d, o->contentBounds().center());
    return true;
}

} // namespace probe
