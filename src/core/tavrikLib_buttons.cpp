// Sprite buttons and the touch listeners that make any object a button.
#include "core/tavrikLib.h"

#include "platform/platform.h"

#include <algorithm>
#include <cmath>

namespace tavrik {

namespace {

// Used by TouchButton, whose object has no picture of its own for the disabled state and is dimmed
// instead.
constexpr double kDisabledAlpha = 0.35;

} // namespace

// The names that work here are the sequences built in createWidgetSpriteButton: disabled, pressed
// and default, plus red from four frames and yellow at five.
void SpriteButton::show(const QString& picture) { sprite_->setSequence(picture); }

// Flag and picture change together, because the touch listener looks at the flag alone while the
// user sees only the picture. Focus and scale stay as they are.
void SpriteButton::setEnabled(bool enabled) {
    isEnabled = enabled;
    show(enabled ? QStringLiteral("default") : QStringLiteral("disabled"));
}

// The display's focus is given up only if this sprite holds it, so a focus that another object has
// taken meanwhile is left alone. The button's own flag is cleared in either case.
void SpriteButton::releaseFocus() {
    if (sprite_->display().focus() == sprite_) sprite_->display().setFocus(nullptr);
    isFocus = false;
}

void TouchButton::setEnabled(bool enabled) {
    isEnabled = enabled;
    obj_->setAlpha(enabled ? 1.0 : kDisabledAlpha);
}

void TouchButton::releaseFocus() {
    if (obj_->display().focus() == obj_) obj_->display().setFocus(nullptr);
    isFocus = false;
}

// The edges count as inside: with a left edge of 10 and a width of 30, x = 40 is still a hit.
// Bounds that are null or not finite also count as a hit, so a release on an object that cannot be
// measured still presses it.
bool TavrikLib::isWithinBounds(const plat::DisplayObject& obj, const plat::TouchEvent& e) {
    const QRectF b = obj.contentBounds();
    if (b.isNull() || !std::isfinite(b.left()) || !std::isfinite(b.right()) || !std::isfinite(b.top()) ||
        !std::isfinite(b.bottom()))
        return true;
    return e.x >= b.left() && e.x <= b.right() && e.y >= b.top() && e.y <= b.bottom();
}

SpriteButton* TavrikLib::createWidgetSpriteButton(plat::Group* parent, const QString& sheetFile, int frameSize,
                                                  int frames, std::function<void(SpriteButton&)> onPress) {
    // Three frames are the least the sequences below need, and five the most they use. Five frames
    // lie in two rows, fewer in one, so a picture 128 pixels high gives 64-pixel frames with five
    // and 128-pixel frames with three or four. Without a picture the frame takes the display size.
    frames = std::clamp(frames, 3, 5);
    const int rows = frames == 5 ? 2 : 1;
    const plat::Picture pic = display_.loadPicture(sheetFile);
    const int px = pic.isNull() ? frameSize : std::max(1, pic.height() / rows);
    auto sheet = std::make_shared<plat::ImageSheet>(pic.image(), px, px, frames);   // decoded once
    std::vector<plat::SpriteSequence> seqs{{QStringLiteral("disabled"), {1}},
                                           {QStringLiteral("pressed"), {2}},
                                           {QStringLiteral("default"), {3}}};
    // Sequences are added only for frames the sheet has, so red and yellow can be shown only on
    // sheets of four and five frames.
    if (frames >= 4) seqs.push_back({QStringLiteral("red"), {4}});
    if (frames >= 5) seqs.push_back({QStringLiteral("yellow"), {5}});
    plat::Sprite* s = display_.newSprite(parent, sheet, seqs);
    s->setSize(frameSize, frameSize);
    auto* b = new SpriteButton(s);
    b->myName = sheetFile;
    // The button opens on its disabled picture; setEnabled(true) brings the default one and lets
    // the listener take touches.
    b->show(QStringLiteral("disabled"));
    // The listener belongs to the sprite and may be called after the button object is deleted; the
    // QPointer is then null and the touch is reported as not handled.
    QPointer<SpriteButton> bp = b;
    s->addTouchListener([this, bp, onPress](plat::TouchEvent& e) {
        if (!bp || !bp->isEnabled) return false;
        plat::Sprite* sp = bp->sprite();
        if (e.phase == QLatin1String("began")) {
            display_.setFocus(sp, e.id);
            bp->isFocus = true;
            // The picture must be saved before "pressed" replaces it. A button showing red goes
            // back to red, not to default, when the touch is cancelled or ends outside.
            bp->lastFrame = sp->sequence();
            bp->show(QStringLiteral("pressed"));
            sp->setScale(kPressScale, kPressScale);
            return true;
        }
        // Moves are swallowed without any change, and so is the end of a touch that did not begin
        // on this button.
        if (!bp->isFocus || e.phase == QLatin1String("moved")) return true;
        if (e.phase == QLatin1String("cancelled")) {
            sp->setScale(1, 1);
            bp->show(bp->lastFrame);
            bp->releaseFocus();
        } else if (e.phase == QLatin1String("ended")) {
            sp->setScale(1, 1);
            // A release inside leaves the pressed picture and the focus in place; onPress receives
            // the button and decides what it shows next and when releaseFocus is called. A release
            // outside undoes the press here.
            if (isWithinBounds(*sp, e)) {
                call("sprite button", [&] {
                    if (onPress) onPress(*bp);
                });
            } else {
                bp->show(bp->lastFrame);
                bp->releaseFocus();
            }
        }
        return true;
    });
    return b;
}

TouchButton* TavrikLib::widgetTouchListener(plat::DisplayObject* obj, std::function<void(plat::DisplayObject&)> onPress,
                                            bool pressScale, int holdSeconds, std::function<void()> onHold) {
    auto* tb = new TouchButton(obj);
    tb->isEnabled = true;
    // The listener and the hold timer can both outlive the button object, so they hold it weakly
    // and test it on each run.
    QPointer<TouchButton> bp = tb;
    obj->addTouchListener([this, bp, onPress, pressScale, holdSeconds, onHold](plat::TouchEvent& e) {
        if (!bp || !bp->isEnabled) return false;
        plat::DisplayObject* o = bp->object();
        if (e.phase == QLatin1String("began")) {
            display_.setFocus(o, e.id);
            bp->isFocus = true;
            const double s = pressScale ? kPressScale : 1.0;
            o->setScale(s, s);
            bp->timeClickedSecond = 0;
            // A second "began" may come without an end before it. Two running timers would both
            // raise the same counter and reach holdSeconds too early.
            if (bp->timer) scope_.cancel(bp->timer);
            bp->timer = {};
            if (holdSeconds > 0) {
                // The timer ticks once a second until it is cancelled. The equality test makes
                // onHold run once per press: with holdSeconds 3 it runs on the third tick and the
                // fourth passes it by. A release after the hold still goes on to onPress.
                bp->timer = scope_.performWithDelay(
                    1000,
                    [this, bp, holdSeconds, onHold](const plat::TimerEvent& ev) {
                        // The object may go while held (the unlock key's hold removes the lock).
                        if (!bp || bp->object()->isRemoved()) {
                            scope_.cancel(ev.source);
                            return;
                        }
                        ++bp->timeClickedSecond;
                        if (bp->timeClickedSecond == holdSeconds) call("hold", onHold);
                    },
                    0);
            }
            return true;
        }
        if (!bp->isFocus || e.phase == QLatin1String("moved")) return true;
        if (e.phase == QLatin1String("cancelled") || e.phase == QLatin1String("ended")) {
            o->setScale(1, 1);
            if (bp->timer) scope_.cancel(bp->timer);
            bp->timer = {};
            bp->timeClickedSecond = 0;
            // Timer, counter and focus are all settled before onPress runs, so the callback may
            // disable the button or move the focus, and nothing after it touches the object.
            bp->releaseFocus();
            if (e.phase == QLatin1String("ended") && isWithinBounds(*o, e)) {
                call("touch button", [&] {
                    if (onPress) onPress(*o);
                });
            }
        }
        return true;
    });
    return tb;
}

void TavrikLib::widgetTouchListenerNew(plat::DisplayObject* obj,
                                       std::function<void(const plat::TouchEvent&)> listener, bool pressScale,
                                       bool longPress) {
    // No button object exists here, so the focus flag and the timer live in shared pointers that
    // the listener and the delayed call both hold.
    QPointer<plat::DisplayObject> op = obj;
    auto focus = std::make_shared<bool>(false);
    auto timer = std::make_shared<plat::TimerHandle>();
    obj->addTouchListener([this, op, listener, pressScale, longPress, focus, timer](plat::TouchEvent& e) {
        if (!op) return false;
        const double s = pressScale ? kPressScale : 1.0;
        auto release = [&] {
            // The display is asked first, so a focus the listener has passed to another object is
            // not taken away by the release.
            if (display_.focus() == op) display_.setFocus(nullptr, e.id);
            *focus = false;
        };
        if (e.phase == QLatin1String("began")) {
            display_.setFocus(op, e.id);
            *focus = true;
            op->setScale(s, s);
            if (longPress) {
                if (*timer) scope_.cancel(*timer);
                // The event is lent for this dispatch only, while the timer runs 1.5 seconds
                // later; it therefore keeps a copy and hands that to the listener.
                plat::TouchEvent began = e;
                const int touchId = e.id;
                *timer = scope_.performWithDelay(1500, [this, op, listener, focus, began, touchId] {
                    if (!op) return;
                    // Focus is dropped before the listener runs, so the finger's later "ended"
                    // finds the flag false and is swallowed: one long press gives one call.
                    if (display_.focus() == op) display_.setFocus(nullptr, touchId);
                    *focus = false;
                    op->setScale(1, 1);
                    if (listener) listener(began);
                });
            } else if (listener) {
                listener(e);
            }
            return true;
        }
        if (!*focus || e.phase == QLatin1String("moved")) return true;
        // A finger lifted before 1.5 seconds cancels the timer, and the listener hears nothing of
        // that touch.
        if (longPress) {
            if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
                if (*timer) scope_.cancel(*timer);
                *timer = {};
                op->setScale(1, 1);
                release();
            }
            return true;
        }
        if (e.phase == QLatin1String("cancelled")) {
            op->setScale(1, 1);
            if (listener) listener(e);
            release();
        } else if (e.phase == QLatin1String("ended")) {
            op->setScale(1, 1);
            plat::TouchEvent out = e;
            // The listener gets a changed copy, so it can take "ended" as a release inside the
            // object and needs no bounds test of its own.
            if (!isWithinBounds(*op, e)) out.phase = QStringLiteral("cancelled");
            if (listener) listener(out);
            release();
        }
        return true;
    });
}

} // namespace tavrik
