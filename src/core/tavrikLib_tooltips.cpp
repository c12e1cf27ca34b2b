// The toast, the two tooltip alerts and the headband readiness alert.
#include "core/tavrikLib.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "platform/platform.h"
#include "platform/transition.h"

namespace tavrik {

// ----------------------------------------------------------------- toast

plat::Group* TavrikLib::toast(const QString& text) {
    // An empty text makes no group, so callers can get null. Any other toast removes itself after
    // 3.2 seconds, 3000 ms of delay and 200 ms of fading, and the returned pointer must not be
    // used past that.
    if (text.isEmpty()) return nullptr;
    const double W = display_.contentWidth(), H = display_.contentHeight();
    plat::Group* g = display_.newGroup(topLayer());
    g->id = QStringLiteral("toast");
    plat::Text* t = newText(g, text, 14);
    t->setPos(0.5 * W, 0.85 * H);
    // The text is first laid out on one line to measure it. If that is wider than 60 % of the
    // screen, say over 192 on a width of 320, it is made anew with that width to wrap at.
    if (t->width() > 0.6 * W) {
        t->removeSelf();
        t = newText(g, text, 14, 0.6 * W, QStringLiteral("left"));
        t->setPos(0.5 * W, 0.85 * H);
    }
    t->id = QStringLiteral("toastText");
    auto* bg = display_.newRoundedRect(g, 0.5 * W, 0.85 * H, t->width() + 20, t->height() + 10, 7);
    bg->id = QStringLiteral("toastBox");
    fillWith(bg, paletteColour("purpleLight"));
    const Color dark = paletteColour("purpleDark");
    bg->setStrokeColor(dark[0], dark[1], dark[2]);
    bg->setStrokeWidth(1);
    g->insert(0, bg);

    plat::TransitionParams in;
    in.time = 1000;
    in.props = {{plat::Prop::Alpha, 0.0}, {plat::Prop::Y, 50.0}};
    in.easing = plat::easing::inOutElastic;
    scope_.from(g, in);

    // Both transitions act on alpha. The entry lasts 1000 ms and this one starts at 3000, so they
    // do not overlap.
    plat::TransitionParams out;
    out.time = 200;
    out.delay = 3000;
    out.props = {{plat::Prop::Alpha, 0.0}};
    out.onComplete = [](plat::DisplayObject* o) {
        if (o) o->removeSelf();
    };
    scope_.to(g, out);
    return g;
}

// ----------------------------------------------------------------- tooltips

std::shared_ptr<ToolTip> TavrikLib::finishToolTip(std::shared_ptr<ToolTip> t, const ToolTipOptions& o, double cx,
                                                  double buttonW, double buttonBottom) {
    const ReleaseCallback cb = o.onButton;
    auto modal = openModal(t->group);
    // The release handler holds the tooltip weakly, so it does not keep it alive by itself and
    // does nothing once it is gone.
    std::weak_ptr<ToolTip> weak = t;
    auto onRelease = [this, weak, cb, modal](const ButtonRelease& r) {
        auto tip = weak.lock();
        if (!tip || tip->closing) return;
        // Set before the delayed part, so a second release within the 100 ms cannot run the
        // callback twice.
        tip->closing = true;
        if (tip->timer) scheduler_.cancel(tip->timer);   // the caller's own
        tip->timer = {};
        // The strong pointer in this lambda keeps the tooltip alive over the delay. The group goes
        // first, then the modal, and the callback runs last, so it can open a new alert with the
        // old one already closed.
        scope_.performWithDelay(100, [this, tip, cb, r, modal] {
            if (tip->group && !tip->group->isRemoved()) tip->group->removeSelf();
            closeModal(modal);
            call("tooltip callback", [&] {
                if (cb) cb(r);
            });
        });
    };
    t->button = makeButton(t->group, QStringLiteral("toolTipButton"), o.buttonLabel, cx, buttonBottom - 15, buttonW,
                           30, paletteColour("purpleDark"), onRelease, 1);
    // A tap on the text beside the check box ticks it as a tap on the box does.
    if (t->checkText && t->checkBox) {
        QPointer<CheckBox> box = t->checkBox;
        const CheckBoxCallback onCheck = o.onCheck;
        t->checkText->addTapListener([this, box, onCheck](plat::TapEvent&) {
            if (!box) return true;
            // The state is switched before the event is filled, so the callback reads the new
            // state from ev.isOn.
            box->setState(!box->isOn);
            CheckBoxEvent ev;
            ev.phase = QStringLiteral("tap");
            ev.target = box;
            ev.isOn = box->isOn;
            call("checkbox", [&] {
                if (onCheck) onCheck(ev);
            });
            return true;
        });
    }
    // The tooltip keeps itself alive until its button is released or its group goes.
    auto keep = std::make_shared<std::shared_ptr<ToolTip>>(t);
    // A lambda's captures are const in its body, so the tooltip sits one pointer deeper, where
    // reset can still empty it.
    QObject::connect(t->group.data(), &QObject::destroyed, [keep] { keep->reset(); });
    return t;
}

std::shared_ptr<ToolTip> TavrikLib::showToolTipAlert(const ToolTipOptions& o) {
    auto t = std::make_shared<ToolTip>();
    plat::Group* g = display_.newGroup(o.parent);
    g->id = QStringLiteral("toolTip");
    t->group = g;
    addVeil(g);

    const double bw = 260, bh = 130;
    // Below the point and shifted left by default, above it when vertical. For x 200 and y 300 the
    // first gives the centre (127.2, 365), the second (200, 191.67).
    double cx = o.x - 0.28 * bw, cy = o.y + bh / 2;
    if (o.vertical) cx = o.x, cy = o.y - bh / 1.2;
    if (cx < 5) cx = bw / 2 + 5;
    const QString file = o.vertical ? QStringLiteral("images/popup_icons/tooltip-bubble-v.png")
                                    : QStringLiteral("images/popup_icons/tooltip-bubble.png");
    auto* bubble = display_.newImageRect(g, file, bw, bh);
    bubble->id = QStringLiteral("toolTipBubble");
    bubble->setPos(cx, cy);
    if (o.mirror) bubble->setXScale(-1);
    t->bubble = bubble;
    const double top = cy - bh / 2, left = cx - bw / 2, bottom = cy + bh / 2;

    auto* title = newText(g, o.title.value_or(QStringLiteral("Orvell")), 17);
    title->id = QStringLiteral("toolTipTitle");
    title->setAnchor(0.5, 0);
    title->setPos(cx, top + (o.vertical ? 5 : 25));
    t->titleText = title;

    double boxY = cy + 5;
    // The bottom of the title, half a title height of space, and 12.5 for half of the 25 given to
    // the check box.
    if (o.vertical) boxY = title->y() + title->height() + title->height() / 2 + 12.5;
    t->checkBox = createCheckBox(g, false, QStringLiteral("toolTipCheck"), o.onCheck, 25, QStringLiteral("white"));
    t->checkBox->object()->setPos(left + 60, boxY);
    auto* ct = newText(g, o.checkText, 14, bw / 2, QStringLiteral("center"));
    ct->id = QStringLiteral("toolTipCheckText");
    ct->setAnchor(0, 0.5);
    ct->setPos(left + 60 + 12.5, boxY);
    t->checkText = ct;

    return finishToolTip(t, o, cx, bw / 3, bottom - (o.vertical ? 25 : 5));
}

std::shared_ptr<ToolTip> TavrikLib::showToolTipAlert2(const ToolTipOptions& o) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    auto t = std::make_shared<ToolTip>();
    plat::Group* g = display_.newGroup(o.parent);
    g->id = QStringLiteral("toolTip2");
    t->group = g;
    addVeil(g);

    // The box is fixed to the bottom of the screen and o.x and o.y are not used. On 320 by 480 it
    // is 300 wide and reaches from y 220 to 470.
    const double bw = W - 20, bh = 250, cx = W / 2, cy = H - 10 - bh / 2;
    auto* box = display_.newRoundedRect(g, cx, cy, bw, bh, 4);
    box->id = QStringLiteral("toolTipBox");
    fillWith(box, paletteColour("purpleLight"));
    t->box = box;
    const double top = cy - bh / 2, left = cx - bw / 2, bottom = cy + bh / 2;

    auto* title = newText(g, o.title.value_or(QStringLiteral("Orvell")), 18);
    title->id = QStringLiteral("toolTipTitle");
    title->setAnchor(0.5, 0);
    title->setPos(cx, top + 15);
    t->titleText = title;

    auto* text = newText(g, o.text, 16, bw - 30, QStringLiteral("center"));
    text->id = QStringLiteral("toolTipText");
    text->setPos(cx, cy - bh / 10);

    // Must agree with finishToolTip, which puts the button's centre 15 above the bottom it is
    // given, here bottom - 5. The check box row is placed 35 above that centre.
    const double buttonCy = bottom - 5 - 15;
    t->checkBox = createCheckBox(g, false, QStringLiteral("toolTipCheck"), o.onCheck, 25, QStringLiteral("white"));
    t->checkBox->object()->setPos(left + 60, buttonCy - 35);
    auto* ct = newText(g, o.checkText, 14, bw / 2, QStringLiteral("center"));
    ct->id = QStringLiteral("toolTipCheckText");
    ct->setAnchor(0, 0.5);
    ct->setPos(left + 60 + 12.5, buttonCy - 35);
    t->checkText = ct;

    return finishToolTip(t, o, cx, bw / 3, bottom - 5);
}

// ----------------------------------------------------------------- readiness

void TavrikLib::setNativeFieldsVisible(bool visible) {
    for (const auto& f : onScreenNativeObjects()) f->setVisible(visible);
}

// Returns true when an alert is shown and the session should wait, false when neither check found
// anything.
bool TavrikLib::checkOrvellReadyWithAlert() {
    setNativeFieldsVisible(false);
    // The icon decides when there is one, otherwise the contact callback; with neither, the
    // headband counts as fitted.
    const bool paused = app_.headsetIcon ? app_.headsetIcon->sequence() == QLatin1String("paused")
                                         : app_.isContactLost && app_.isContactLost();
    const double battery = app_.batteryPercentage ? app_.batteryPercentage() : 100;
    AlertOptions a;
    // Fitting is tested first, so at most one alert appears and a low battery is not mentioned
    // while the headband is paused.
    if (paused) {
        a.title = strings_.GetAppString(QStringLiteral("Orvell"));
        a.message1 = QStringLiteral("ORVELL FITTING");
        a.message2 = QStringLiteral("Ensure Orvell Is Fitted Correctly Before Starting Session");
    } else if (battery < 10) {
        a.title = QStringLiteral("Low Battery");
        a.message1 = QStringLiteral("ORVELL BATTERY LOW");
        a.message2 = QStringLiteral("Ensure Orvell Battery Is Charged Before Starting Session");
    } else {
        // The fields were hidden at the top, so this path has to show them again; the two alert
        // paths do it when the alert completes.
        setNativeFieldsVisible(true);
        return false;
    }
    a.button1 = QStringLiteral("Ok");
    a.largeText = true;
    a.warning = true;
    a.onComplete = [this](const ButtonRelease&) { setNativeFieldsVisible(true); };
    showAlert(a);
    return true;
}

} // namespace tavrik
