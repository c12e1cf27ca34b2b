/*
 * Keeps the strip as a queue of rectangles: new_ fills it from right to left, and updateBar drops
 * child 0 and appends one column, so the child count stays the same. Two timer handles, one for
 * the delayed start and one for the repeating update, are cancelled before they are set again, so
 * neither timer runs twice.
 */
#include "training/signal_colorBar_lib.h"

#include "core/tavrikLib.h"

namespace training {

SignalColorBar::SignalColorBar(Deps deps) : deps_(std::move(deps)), scope_(deps_.scheduler) {}

SignalColorBar::~SignalColorBar() {
    if (strip_) strip_->removeSelf();
}

plat::Group* SignalColorBar::new_(plat::Group* parent) {
    if (strip_) strip_->removeSelf();
    plat::Display& d = deps_.display;
    strip_ = d.newGroup(parent);
    strip_->id = QStringLiteral("signalColorBar");
    strip_->props.insert(QStringLiteral("fromAV"), true);
    for (int i = 1; i <= kColumns; ++i) {
        // Column 1 lands at x 310 and column 300 at x 11; updateBar relies on this order, with the
        // rightmost column as child 0.
        auto* col = d.newRect(strip_, 311 - i, 0, 1, kHeight);
        col->setAntialiased(false);   // columns edge to edge, no seams
        col->setFillColor(kRestGrey, kRestGrey, kRestGrey);
    }
    return strip_;
}

void SignalColorBar::updateBar() {
    if (!strip_ || strip_->numChildren() == 0) return;
    plat::Display& d = deps_.display;
    ++counter_;
    strip_->child(0)->removeSelf();
    strip_->setX(strip_->x() + 1);
    plat::DisplayObject* newest = strip_->child(strip_->numChildren() - 1);
    // On the first update the newest column is at 11, so this one goes to 10; the group has just
    // moved by 1, so it shows where the newest was.
    auto* col = d.newRect(nullptr, newest->x() - 1, 0, 1, kHeight);
    col->setAntialiased(false);
    // Must run before sigQual is read below, so that the new column shows the random value.
    if (deps_.isSimulator && deps_.setSigQual && deps_.randomInt) deps_.setSigQual(deps_.randomInt(1, 100));
    if (counter_ >= kMarkEvery) {
        counter_ = 0;
        newest->setFillColor(1, 1, 1);
        col->setFillColor(1, 1, 1);
    } else {
        const tavrik::Color c = tavrik::hsl(deps_.sigQual ? deps_.sigQual() : 0);
        col->setFillColor(c[0], c[1], c[2]);
    }
    strip_->insert(col);
    col->setPos(newest->x() - 1, 0);
}

void SignalColorBar::setVisibility(bool visible) {
    if (strip_) strip_->setVisible(visible);
}

void SignalColorBar::startTimer() {
    scope_.cancel(barTimer_);
    barTimer_ = scope_.performWithDelay(kStepMs, [this] { updateBar(); }, 0);
}

void SignalColorBar::stopTimer() {
    scope_.cancel(delayTimer_);
    scope_.cancel(barTimer_);
}

void SignalColorBar::startWithDelay(int delayMs) {
    scope_.cancel(delayTimer_);
    delayTimer_ = scope_.performWithDelay(delayMs, [this] {
        delayTimer_ = {};
        startTimer();
    });
}

void SignalColorBar::resetColorBar() {
    scope_.cancel(barTimer_);
    if (!strip_) return;
    for (plat::DisplayObject* col : strip_->children()) col->setFillColor(kRestGrey, kRestGrey, kRestGrey);
}

} // namespace training
