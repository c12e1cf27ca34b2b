// The check box and the slider.
#include "core/tavrikLib.h"

#include "platform/platform.h"

#include <algorithm>
#include <cmath>

namespace tavrik {

// Sets flag and picture without telling anyone; onChange is called from the user's flip alone.
void CheckBox::setState(bool on) {
    isOn = on;
    sprite_->setSequence(on ? QStringLiteral("on") : QStringLiteral("off"));
}

// Values are a percentage, so 130 becomes 100. Neither the listener nor the value text is
// informed.
void Slider::setValue(int v) {
    value_ = std::clamp(v, 0, 100);
    layout();
}

// Positions are relative to the group's centre. With width 200 and value 25 the left end is -100,
// the handle stands at -50, and the fill is 50 wide with its centre at -75.
void Slider::layout() {
    const double left = -width_ / 2;
    const double hx = left + width_ * value_ / 100.0;
    if (handle) handle->setX(hx);
    if (fill_) {
        const double w = std::max(0.0, hx - left);
        fill_->setSize(w, 20);
        fill_->setX(left + w / 2);
        // At value 0 the fill has no width and is hidden.
        fill_->setVisible(w > 0);
    }
}

CheckBox* TavrikLib::createCheckBox(plat::Group* parent, std::optional<bool> initial, const QString& id,
                                    CheckBoxCallback onChange, double size, const QString& colour, bool spriteMode) {
    // An unknown colour falls back to the white sheet, and sprite mode ignores the colour.
    QString sheetName = QStringLiteral("white");
    if (spriteMode) sheetName = QStringLiteral("purple");
    else if (colour == QLatin1String("black") || colour == QLatin1String("purple") || colour == QLatin1String("green"))
        sheetName = colour;
    const QString file = QStringLiteral("images/checkboxSheet_%1.png").arg(sheetName);
    const plat::Picture pic = display_.loadPicture(file);
    // The two frames are squares as high as the picture; off is the first, on the second.
    const int px = pic.isNull() ? std::max(1, int(size)) : std::max(1, pic.height());
    auto sheet = display_.newImageSheet(file, px, px, 2);
    plat::Sprite* s = display_.newSprite(parent, sheet, {{QStringLiteral("off"), {1}}, {QStringLiteral("on"), {2}}});
    s->setSize(size, size);
    // A starting place only; callers move the box through object()->setPos, as the web page
    // overlay does.
    s->setPos(250 + size / 2, 200 + size / 2);
    s->id = id;
    auto* cb = new CheckBox(s);
    cb->id = id;
    cb->spriteMode = spriteMode;
    cb->sheetFile = file;
    // A box created without a starting state is on.
    cb->setState(initial.value_or(true));
    QPointer<CheckBox> cp = cb;
    auto flip = [this, cp, onChange](const QString& phase) {
        if (!cp) return;
        // The state changes before the event is filled in, so onChange sees the new value.
        cp->setState(!cp->isOn);
        CheckBoxEvent ev;
        ev.phase = phase;
        ev.target = cp;
        ev.isOn = cp->isOn;
        call("checkbox", [&] {
            if (onChange) onChange(ev);
        });
    };
    // Sprite mode flips on a tap. The other boxes follow the touch and flip only on a release
    // inside, so sliding off leaves the state alone.
    if (spriteMode) {
        s->addTapListener([flip](plat::TapEvent&) {
            flip(QStringLiteral("tap"));
            return true;
        });
    } else {
        s->addTouchListener([this, cp, flip](plat::TouchEvent& e) {
            if (!cp) return false;
            plat::Sprite* sp = cp->object();
            if (e.phase == QLatin1String("began")) {
                display_.setFocus(sp, e.id);
                return true;
            }
            if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
                // Focus is given back before the flip, so onChange can open something that takes
                // it.
                if (display_.focus() == sp) display_.setFocus(nullptr, e.id);
                if (e.phase == QLatin1String("ended") && isWithinBounds(*sp, e)) flip(QStringLiteral("ended"));
            }
            return true;
        });
    }
    return cb;
}

Slider* TavrikLib::createSlider(plat::Group* parent, int value, const QString& id,
                                std::function<void(const SliderEvent&)> listener, double width,
                                const QString& picture) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    plat::Group* g = display_.newGroup(parent);
    g->id = id;
    g->setPos(W / 2, H / 2);
    auto* sl = new Slider(g);
    sl->id = id;
    sl->width_ = width;
    sl->listener_ = std::move(listener);

    sl->picture = picture;
    const plat::Picture pic = display_.loadPicture(picture);
    // The frame rectangles are written for a sheet 220 wide and scaled to the real picture. At 440
    // wide k is 2, and the frame at 40, 30 wide, is cut from 80, 60 wide and 40 high.
    const double k = pic.isNull() ? 1.0 : pic.width() / 220.0;
    auto frame = [&](double x, double w) {
        return pic.part(QRectF(x * k, 0, w * k, 20 * k));
    };
    const double left = -width / 2;
    auto* l = display_.newImageRect(g, frame(5, 30), 10, 20);
    l->setPos(left + 5, 0);
    // The two end caps take 10 each, so a 200-wide track has a middle of 180; below 20 it shrinks
    // to nothing instead of going negative.
    auto* m = display_.newImageRect(g, frame(40, 30), std::max(0.0, width - 20), 20);
    m->setPos(0, 0);
    auto* r = display_.newImageRect(g, frame(75, 30), 10, 20);
    r->setPos(-left - 5, 0);
    sl->fill_ = display_.newImageRect(g, frame(112, 30), 1, 20);
    auto* h = display_.newImageRect(g, frame(178, 30), 30, 20);
    h->id = id + QStringLiteral("Handle");
    sl->handle = h;
    // Set directly, so creating a slider does not call the listener.
    sl->value_ = std::clamp(value, 0, 100);
    sl->layout();

    plat::TextOptions vo;
    vo.text = QString::number(sl->value_);
    vo.fontSize = 15;
    vo.font = cfg_.fontName;
    auto* vt = display_.newText(nullptr, vo);
    vt->setFillColor(0, 0, 0);
    vt->setAnchor(0, 0.5);
    vt->setPos(g->x() + width - 15, 0);
    sl->valueTxt = vt;
    // The text is the caller's to insert; one still on the stage goes with
    // the slider (not while the whole tree goes: the stage then lists nothing).
    QPointer<plat::Text> vp = vt;
    QObject::connect(g, &QObject::destroyed, [vp] {
        if (!vp || vp->isRemoved()) return;
        // A text the caller has put into another group is not among the stage's children and is
        // left to that group.
        const auto& onStage = vp->display().stage().children();
        if (std::find(onStage.begin(), onStage.end(), vp.data()) != onStage.end()) vp->removeSelf();
    });

    // The whole track takes touches; the handle follows the finger.
    auto* hit = display_.newRect(g, 0, 0, width + 20, 30);
    // Alpha 0 keeps the rectangle out of sight, and hitTestable keeps it open to touches all the
    // same.
    hit->setAlpha(0);
    hit->hitTestable = true;
    QPointer<Slider> sp = sl;
    QPointer<plat::Rect> hp = hit;
    hit->addTouchListener([this, sp, hp](plat::TouchEvent& e) {
        if (!sp || !hp) return false;
        if (e.phase == QLatin1String("began")) display_.setFocus(hp, e.id);
        else if (display_.focus() != hp) return true;
        const QPointF local = sp->group()->contentToLocal(e.x, e.y);
        // Local x runs from -width/2 to width/2: at width 200, x = -50 gives 25. A finger beyond
        // the ends gives values outside 0 to 100, which setValue clamps.
        const int v = static_cast<int>(std::lround((local.x() + sp->width_ / 2) / sp->width_ * 100));
        sp->setValue(v);
        if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled"))
            display_.setFocus(nullptr, e.id);
        SliderEvent ev;
        // A cancelled touch is reported as ended and keeps the value it reached, so a listener has
        // one closing phase to handle.
        ev.phase = e.phase == QLatin1String("cancelled") ? QStringLiteral("ended") : e.phase;
        ev.value = sp->value();
        ev.target = sp;
        call("slider", [&] {
            if (sp->listener_) sp->listener_(ev);
        });
        return true;
    });
    return sl;
}

} // namespace tavrik
