// The BFV meter gauge, the small meter of the tool row and the avatar view
// with its see-saw and auto-gain.
#include "training/chart_screen_views.h"
#include "training/seeSawLib.h"

#include "core/AppState.h"
#include "core/audio_lib.h"
#include "core/convertcolor.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "headband/avatarLib.h"
#include "headband/bfvLib.h"
#include "headband/orvell_lib.h"
#include "platform/platform.h"
#include "platform/transition.h"

#include <algorithm>
#include <cmath>

namespace training {

namespace views {

// Gives one decimal, with NaN or infinity shown as 0.0. Only 10.0 loses its decimal, and that is
// tested after rounding, so 9.97 also reads "10" while 12 reads "12.0".
QString meterText(double value) {
    const QString t = QString::asprintf("%2.1f", std::isfinite(value) ? value : 0.0).trimmed();
    return t == QLatin1String("10.0") ? QStringLiteral("10") : t;
}

namespace {
// Halves go up, toward positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3. avatarStep keeps its argument non-negative and puts the minus sign outside.
int mRound(double v) { return int(std::floor(v + 0.5)); }
} // namespace

AvatarStep avatarStep(double q) {
    AvatarStep s;
    using F = AvatarStep::Face;
    if (q < 10) {
        // No tilt is set here, so updateAvatar leaves the see-saw where it was.
        s.face = F::QuietEye;
        s.look = q < 5 ? QStringLiteral("3") : q < 8 ? QStringLiteral("2") : QStringLiteral("1");
    } else if (q <= 44) {
        s.face = F::Zazovo;
        s.tilt = mRound((45 - q) / 1.5);
        s.look = q < 21 ? QStringLiteral("3") : q < 33 ? QStringLiteral("2") : QStringLiteral("1");
    } else if (q >= 45 && q <= 47) {
        // The face stays as it was, but the explicit zero tilt still brings the beam level.
        s.face = F::Unchanged;
        s.tilt = 0;
    } else if (q > 47 && q <= 90) {
        s.face = F::LeftBrain;
        s.tilt = -mRound((q - 47) / 1.8);
        s.look = q < 61 ? QStringLiteral("1") : q < 75 ? QStringLiteral("2") : QStringLiteral("3");
    }
    return s;
}

// One block gains what the other loses, d = w / 24 for each step of tilt. With w = 48 and t = 10
// the widths are 68 and 28. The limits keep a sliver of d on the losing side: t = -24 gives 2 and
// 94, not 0 and 96, so the sum stays 2 * w.
SeeSawWidths seeSawWidths(double w, int t) {
    const double d = w / 24;
    auto limit = [&](double v) { return v <= 0 ? d : std::min(v, 2 * w - d); };
    return {limit(w + d * t), limit(w - d * t)};
}

// p is the previous reading and q the present one; both must lie on the same side before the
// baseline moves, and then by one step. With autoBaseLine at 50 and baseLine at 40, readings 11
// then 9 give 41, while 11 then 19 leave 40.
int autoGainBaseline(int baseLine, double p, double q, int autoBaseLine) {
    if (p < 12 && q < 12 && autoBaseLine < 100) return baseLine + 1;
    if (p > 18 && q > 18 && autoBaseLine > 5) return baseLine - 1;
    return baseLine;
}

} // namespace views

namespace {

// Accepts null, so callers can pass their guarded pointers without a check of their own.
void fillHex(plat::DisplayObject* o, const QString& hex) {
    if (!o) return;
    const convertcolor::Color c = convertcolor::hex(hex);
    o->setFillColor(c.r, c.g, c.b);
}

// A name the palette does not know leaves the object's colour as it was.
void tintPalette(plat::DisplayObject* o, const char* name) {
    if (!o) return;
    if (const auto c = tavrik::getColor(QString::fromLatin1(name))) o->setFillColor((*c)[0], (*c)[1], (*c)[2]);
}

} // namespace

// Builds the gauge afresh, removing an earlier one first, so it can be called again. The hub
// position is kept in hubX_ and hubY_ because updateMeanFreqMeter_chart places the pointer from it
// later.
void ChartViews::createMeterGauge() {
    plat::Display& d = deps_.platform.display();
    if (gaugeView_) gaugeView_->removeSelf();
    gaugeView_ = d.newGroup(&deps_.chartPage);
    gaugeView_->id = QStringLiteral("bfvMeterView");
    gauge_ = gaugeView_;
    const double cx = W_ / 2, cy = H_ * 0.55 - (deps_.layout.isiPad ? 20 : 0);
    auto* face = d.newImageRect(gauge_, QStringLiteral("images/meter.png"), 205, 151);
    face->id = QStringLiteral("meterFace");
    face->setPos(cx, cy);
    hubX_ = cx;
    hubY_ = cy + 28;
    needle_ = d.newImageRect(gauge_, QStringLiteral("images/arrow.png"), 78, 43);
    needle_->id = QStringLiteral("meterNeedle");
    // Puts the turning point 28% along the picture, about 22 of its 78 units, so that the needle
    // swings about the hub and not about its own middle.
    needle_->setAnchor(0.28, 0.5);
    needle_->setPos(hubX_, hubY_);
    tintPalette(needle_, "purpleDark");
    hub_ = d.newCircle(gauge_, hubX_, hubY_, 18);
    hub_->id = QStringLiteral("meterHub");
    gaugeTxt_ = d.newText(gauge_, QString(), hubX_, hubY_, deps_.layout.fontName, 18);
    gaugeTxt_->id = QStringLiteral("meterSessionTxt");
    tintPalette(gaugeTxt_, "purpleDark");

    pointerGrp_ = d.newGroup(gauge_);
    pointerGrp_->id = QStringLiteral("meterPointer");
    auto* pointer = d.newImageRect(pointerGrp_, QStringLiteral("images/pointer_2.png"), 15, 17);
    pointer->setAnchor(0.28, 0.5);
    pointer->setPos(0, 0);
    pointerTxt_ = d.newText(pointerGrp_, QString(), 3, -5, deps_.layout.fontName, 7);
    pointerTxt_->id = QStringLiteral("meterMovingTxt");
    tintPalette(pointerTxt_, "purpleDark");   // readable on the white pointer
    pointerGrp_->setPos(cx - 3, cy - 54);

    // Drawn for 10 at first, without touching the shared fields.
    const headband::BfvGaugePoint s = headband::getBFVData(10);
    fillHex(hub_, headband::getBFVColor(10));
    needle_->setRotation(s.angle);
    gaugeTxt_->setText(views::meterText(s.value));
    const headband::BfvGaugePoint m = headband::getBFVData(10, QStringLiteral("mAvg"));
    // Screen y grows downward, so the angle is negated before the sine is taken. An angle of 90
    // puts the pointer 83 straight above the hub with rotation 0; an angle of 0 puts it 83 to the
    // right, turned by 90.
    const double a = -m.angle * M_PI / 180;
    pointerGrp_->setPos(hubX_ + std::cos(a) * 83, hubY_ + std::sin(a) * 83);
    pointerGrp_->setRotation(90 - m.angle);
    pointerTxt_->setText(views::meterText(m.value));

    // Starts one page width to the right and hidden.
    gaugeView_->setX(W_);
    gaugeView_->setVisible(false);
}

// Needs toolRow_ to exist as the parent. The needles are created after the two button pictures,
// and both start at the reading 10, like the large gauge.
void ChartViews::buildSmallMeter() {
    plat::Display& d = deps_.platform.display();
    smallMeter_ = d.newGroup(toolRow_);
    smallMeter_->id = QStringLiteral("smallMeter");
    auto* down = d.newImageRect(smallMeter_, QStringLiteral("images/control/wide_button_down.png"), 65, 25);
    down->setVisible(false);
    auto* button = d.newImageRect(smallMeter_, QStringLiteral("images/control/wide_button_up.png"), 65, 25);
    button->id = QStringLiteral("smallMeterBtn");
    // The pressed picture was created before the normal one, so it has to be raised to cover it
    // when shown.
    down->toFront();
    // The listener holds a guarded pointer, which turns null if the picture is deleted before the
    // button.
    QPointer<plat::Image> pressed = down;
    button->addTouchListener([this, pressed](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("began")) {
            if (pressed) pressed->setVisible(true);
        } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
            if (pressed) pressed->setVisible(false);
            // A cancelled touch restores the picture but does not count as a press.
            if (e.phase == QLatin1String("ended")) onTouchSmallMeter();
        }
        return true;
    });
    // Makes one needle with its disc and text on a shared centre, so the needle turns around its
    // own number.
    auto needle = [&](double x, QPointer<plat::Image>& n, QPointer<plat::Circle>& disc, QPointer<plat::Text>& txt,
                      const char* id) {
        n = d.newImageRect(smallMeter_, QStringLiteral("images/arrow_small.png"), 25, 21);
        n->id = QStringLiteral("smallNeedle_") + QLatin1String(id);
        n->setAnchor(0.42, 0.5);
        n->setPos(x, 4);
        tintPalette(n, "purpleDark");   // the button behind is light
        disc = d.newCircle(smallMeter_, x, 4, 8);
        txt = d.newText(smallMeter_, QString(), x, 4, deps_.layout.fontName, 8);
        txt->id = QStringLiteral("smallTxt_") + QLatin1String(id);
    };
    // The two needles sit on the button's middle, 17 apart.
    needle(8.5, smallNeedleM_, smallDiscM_, smallTxtM_, "moving");
    needle(-8.5, smallNeedleS_, smallDiscS_, smallTxtS_, "session");
    smallTxtM_->setFillColor(0x70 / 255.0, 0x70 / 255.0, 0x70 / 255.0);
    tintPalette(smallTxtS_, "purpleDark");
    for (auto* n : {smallNeedleM_.data(), smallNeedleS_.data()}) n->setRotation(headband::getBFVData(10).angle);
    for (auto* c : {smallDiscM_.data(), smallDiscS_.data()}) fillHex(c, headband::getBFVColor(10));
    smallTxtM_->setText(views::meterText(10));
    smallTxtS_->setText(views::meterText(10));
    // While this stays hidden, updateMeanFreqMeter_chart drives the large gauge instead.
    smallMeter_->setVisible(false);
}

// s is the session average and m the moving one. Only one meter is redrawn per call: the small one
// if it is visible, otherwise the gauge if it has been built.
void ChartViews::updateMeanFreqMeter_chart(double s, double m) {
    AppState& st = deps_.state;
    st.lastHexColorOnBFV = headband::getBFVColor(m);
    if (smallMeter_ && smallMeter_->isVisible()) {
        updateMeanFreqMeter_small(s, m);
    } else if (gauge_) {
        // The finite test comes before the clamp because a NaN would pass through std::clamp.
        // Infinity therefore shows as 0, while 25 shows as 18.
        const double s1 = std::clamp(std::isfinite(s) ? s : 0.0, 0.0, 18.0);
        fillHex(hub_, headband::getBFVColor(s1));
        const headband::BfvGaugePoint p = headband::getBFVData(s1);
        if (needle_) needle_->setRotation(p.angle);
        if (gaugeTxt_) gaugeTxt_->setText(views::meterText(p.value));
        st.bfvSessionAverage = p.value;
        const double m1 = std::clamp(std::isfinite(m) ? m : 0.0, 0.0, 18.0);
        const headband::BfvGaugePoint q = headband::getBFVData(m1, QStringLiteral("mAvg"));
        const double a = -q.angle * M_PI / 180;
        if (pointerGrp_) {
            pointerGrp_->setPos(hubX_ + std::cos(a) * 83, hubY_ + std::sin(a) * 83);
            pointerGrp_->setRotation(90 - q.angle);
        }
        if (pointerTxt_) pointerTxt_->setText(views::meterText(q.value));
    }
    // The averages are stored as received, whichever meter was drawn: an s of 25 is drawn at 18
    // but kept as 25.
    deps_.orvell.lastSessionAvg = s;
    deps_.orvell.lastMovingAvg = m;
}

// Colours the hub directly; the next redraw of the gauge replaces this with the colour of the
// session average.
void ChartViews::onColorSample(double r, double g, double b, double a) {
    if (hub_) hub_->setFillColor(r, g, b, a);
}

// Applies the same 0 to 18 range as the gauge. Each part is tested for null, so a partly removed
// meter is still updated where it can be.
void ChartViews::updateMeanFreqMeter_small(double s, double m) {
    const double m1 = std::clamp(std::isfinite(m) ? m : 0.0, 0.0, 18.0);
    const double s1 = std::clamp(std::isfinite(s) ? s : 0.0, 0.0, 18.0);
    if (smallNeedleM_) smallNeedleM_->setRotation(headband::getBFVData(m1).angle);
    fillHex(smallDiscM_, headband::getBFVColor(m1));
    if (smallTxtM_) smallTxtM_->setText(views::meterText(m1));
    const headband::BfvGaugePoint p = headband::getBFVData(s1);
    if (smallNeedleS_) smallNeedleS_->setRotation(p.angle);
    fillHex(smallDiscS_, headband::getBFVColor(s1));
    if (smallTxtS_) smallTxtS_->setText(views::meterText(p.value));
    deps_.state.bfvSessionAverage = s1;
}

// The face comes first, since the see-saw is laid out from the face's lower edge and is handed the
// face's group.
void ChartViews::createAvatar() {
    plat::Display& d = deps_.platform.display();
    if (avatarView_) avatarView_->removeSelf();
    avatarView_ = d.newGroup(&deps_.chartPage);
    avatarView_->id = QStringLiteral("avatarView");
    face_ = std::make_unique<headband::AvatarFace>(headband::newAvatarFace(d, avatarView_, deps_.layout.isiPad));
    // Used as the lower edge when there is no face picture to measure.
    double lower = H_ * 0.85;
    if (face_->faceImg) lower = face_->faceImg->contentBounds().bottom();
    SeeSawLayout l{.screenWidth = W_, .screenHeight = H_, .bottomBarHeight = deps_.layout.bottomBarHeight,
                   .isiPad = deps_.layout.isiPad};
    seeSaw_ = std::make_unique<SeeSaw>(newSeeSaw(d, l, lower, face_->group));
    // Gives the auto-gain a previous reading to compare with on the first update.
    deps_.orvell.lastSignQual = deps_.orvell.sigQual;
    avatarView_->setX(W_);
    avatarView_->setVisible(false);
}

// createAvatar must have run before, as face_ is dereferenced at once. Each call while sampling
// picks the face, moves the see-saw and, if switched on, shifts the baseline by at most one.
void ChartViews::updateAvatar() {
    headband::Orvell& o = deps_.orvell;
    headband::AvatarFace& f = *face_;
    if (!o.isSampling) {
        for (plat::Sprite* s : {f.zazovo.data(), f.leftBrain.data(), f.quietEye.data()})
            if (s) s->setVisible(false);
        // Leaves the see-saw, the baseline and lastSignQual as they stood when sampling stopped.
        return;
    }
    const double q = o.sigQual;
    const views::AvatarStep step = views::avatarStep(q);
    using F = views::AvatarStep::Face;
    auto show = [](plat::Sprite* s, const QString& look) {
        if (!s) return;
        s->setVisible(true);
        // An empty look keeps the current sequence, and a sequence already in use is not set
        // again.
        if (!look.isEmpty() && s->sequence() != look) s->setSequence(look);
    };
    switch (step.face) {
    case F::QuietEye:
        show(f.zazovo, QStringLiteral("3"));
        if (f.leftBrain) f.leftBrain->setVisible(false);
        // Must come before the show call below, which makes the sprite visible. That way the beep
        // sounds on entering this state and not on every update within it.
        if (f.quietEye && !f.quietEye->isVisible()) deps_.audio.playQuiteEyeBeepSound();
        show(f.quietEye, step.look);
        break;
    case F::Zazovo:
        show(f.zazovo, step.look);
        if (f.leftBrain) f.leftBrain->setVisible(false);
        if (f.quietEye) f.quietEye->setVisible(false);
        break;
    case F::LeftBrain:
        if (f.zazovo) f.zazovo->setVisible(false);
        if (f.quietEye) f.quietEye->setVisible(false);
        show(f.leftBrain, step.look);
        break;
    case F::Unchanged:
    case F::None:
        break;
    }
    // Tests whether a tilt is present, not whether it is non-zero: a tilt of 0 still levels the
    // beam.
    if (step.tilt && seeSaw_ && seeSaw_->poleGrp) {
        const int t = *step.tilt;
        const views::SeeSawWidths w = views::seeSawWidths(seeSaw_->blockWidth, t);
        // Updates can arrive within the 200 ms of the last tweens, so those are cancelled first;
        // otherwise old and new ones would drive the same properties together.
        for (auto& h : seeSawTweens_) {
            if (h) scope_.cancel(h);
            h = {};
        }
        auto tween = [&](plat::DisplayObject* obj, std::map<plat::Prop, double> props) {
            plat::TransitionParams p;
            p.time = 200;
            p.props = std::move(props);
            return scope_.to(obj, p);
        };
        seeSawTweens_[0] = tween(seeSaw_->poleGrp, {{plat::Prop::Rotation, double(t)}});
        if (seeSaw_->greenBlock) seeSawTweens_[1] = tween(seeSaw_->greenBlock, {{plat::Prop::Width, w.green}});
        if (seeSaw_->redBlock) seeSawTweens_[2] = tween(seeSaw_->redBlock, {{plat::Prop::Width, w.red}});
        // The colours change at once, while the rotation and widths ease in.
        const auto g = getSeeSawColor(t, QStringLiteral("green")), r = getSeeSawColor(t, QStringLiteral("red"));
        if (seeSaw_->greenBlock) seeSaw_->greenBlock->setFillColor(g[0], g[1], g[2]);
        if (seeSaw_->redBlock) seeSaw_->redBlock->setFillColor(r[0], r[1], r[2]);
    }
    if (deps_.settings.getBool(QStringLiteral("autoGain"), false)) {
        AppState& st = deps_.state;
        // lastSignQual still holds the reading of the earlier update here, so it may only be
        // overwritten after this call.
        const int base = views::autoGainBaseline(st.currentPattern.baseLine, o.lastSignQual, q, st.autoBaseLine);
        st.currentPattern.baseLine = base;
        // The slider callback is optional, and it is also called when the baseline has not
        // changed.
        if (st.setSkillLevelSlider) st.setSkillLevelSlider(base);
        o.lastSignQual = q;
    }
}

} // namespace training
