/*
 * Keeps a count per bin and draws the counts as bars on a scale that is fixed when the chart is
 * built. addToBarValues changes only the counts; the bars follow when updateChart runs, and
 * isYLimitExceed tells whether a count has outgrown the scale, which only new_ sets. The counts
 * outlive clear, while new_ replaces them with the given table or with none.
 */
#include "training/nbRowBfvOld_lib.h"

#include "platform/display.h"

#include <algorithm>
#include <cmath>

namespace training {

namespace {

constexpr double kBarWidth = 7;

} // namespace

NbRowBfvOld::NbRowBfvOld(Deps deps) : deps_(std::move(deps)) {}

NbRowBfvOld::~NbRowBfvOld() {
    // If the group was destroyed earlier, the QPointer is null and there is nothing to remove.
    if (grp_) grp_->removeSelf();
}

// Rounding comes first, so 8.996 counts as 9.00 and lands in bin 1. The whole part gives four bins
// a unit and the fraction picks the quarter, with 0.25 itself still in the first: 9.25 gives bin
// 1, 9.26 bin 2, and 13.80 gives 16 + 3 + 1 = 20. 14.00 comes to 21, which is out of range and
// returns 0.
int NbRowBfvOld::binOf(double value) {
    const double v = QString::number(value, 'f', 2).toDouble();
    if (v < kMinValue) return 0;
    const double f = v - std::floor(v);
    const int q = f > 0.75 + 1e-9 ? 3 : f > 0.5 + 1e-9 ? 2 : f > 0.25 + 1e-9 ? 1 : 0;
    const int bin = int(std::lround((v - kMinValue - f) * 4)) + q + 1;
    return bin >= 1 && bin <= kTotalX ? bin : 0;
}

plat::Group* NbRowBfvOld::new_(const Options& o, plat::Group* parent) {
    if (grp_) grp_->removeSelf();
    bars_.clear();
    plat::Display& d = deps_.display;
    const QString& font = deps_.fontName;
    w_ = o.width.value_or(deps_.screenWidth);
    h_ = o.height.value_or(deps_.screenHeight);
    const double fs = o.fontSize, yPos = o.yPos.value_or(deps_.screenHeight / 2);
    barvalues_.clear();
    if (o.dataTbl) {
        barvalues_.assign(kTotalX, 0);
        for (size_t i = 0; i < o.dataTbl->size() && i < size_t(kTotalX); ++i) barvalues_[i] = (*o.dataTbl)[i];
    }

    grp_ = d.newGroup(parent);
    grp_->id = QStringLiteral("nbRowBfvOld");
    const double left = deps_.screenWidth / 2 - w_ / 2;
    auto* bg = d.newRect(grp_, deps_.screenWidth / 2, yPos, w_, h_);
    bg->setFillColor(1, 1, 1);
    base_ = yPos + h_ / 2 - 10;
    const double ay = h_ - 20, ox = left + 20;

    auto* yAxis = d.newRect(grp_, ox, base_ - ay / 2, 1, ay);
    yAxis->setFillColor(0, 0, 0);
    const int m = barvalues_.empty() ? 0 : *std::max_element(barvalues_.begin(), barvalues_.end());
    // A highest count of 60 gives 3 ticks and a limit of 75. One tick is the least, even with no
    // counts, because the tick spacing divides by ticks_.
    ticks_ = m <= kStep ? 1 : int(std::ceil(m / double(kStep)));
    yLimit_ = ticks_ * kStep;
    for (int i = 1; i <= ticks_; ++i) {
        const double ty = base_ - i * ay / ticks_;
        auto* t = d.newRect(grp_, ox + 2.5, ty, 5, 1);
        t->setFillColor(0, 0, 0);
        auto* l = d.newText(grp_, QString::number(i * kStep), 0, 0, font, fs + 2);
        l->id = QStringLiteral("nbRowTick_%1").arg(i);
        l->setFillColor(0, 0, 0);
        l->setAnchor(1, 1);
        l->setPos(ox - 2, ty - 1);
        auto* grid = d.newRect(grp_, ox + (w_ - 20) / 2, ty, w_ - 20, 1);
        grid->setFillColor(0.5, 0.5, 0.5, 0.5);
    }
    auto* xAxis = d.newRect(grp_, ox + (w_ - 20) / 2, base_, w_ - 20, 1);
    xAxis->setFillColor(0, 0, 0);
    const double s = (w_ - 20) / 22;
    // Twenty bins have 21 edges, marked 9.00 to 14.00; bar k below is centred between marks k and
    // k + 1.
    for (int i = 1; i <= kTotalX + 1; ++i) {
        const double tx = left + 22 + i * s;
        auto* t = d.newRect(grp_, tx, base_, 1, 5);
        t->setFillColor(0, 0, 0);
        auto* l = d.newText(grp_, QString::number(kMinValue + (i - 1) * kInc, 'f', 2), 0, 0, font, fs + 2);
        l->setFillColor(0, 0, 0);
        l->setAnchor(1, 0.5);
        l->setRotation(-60);
        l->setPos(tx - 1, base_ + 5);
    }
    for (int k = 1; k <= kTotalX; ++k) {
        const double cx = left + 22 + k * s + s / 2;
        auto* bar = d.newRect(grp_, cx, base_, kBarWidth, 0);
        bar->id = QStringLiteral("nbRowBar_%1").arg(k);
        // Anchored at its bottom edge, so updateChart only sets a height and the bar grows up from
        // the axis.
        bar->setAnchor(0.5, 1);
        bar->setPos(cx, base_);
        bar->setFillColor(21 / 255.0, 125 / 255.0, 235 / 255.0);
        bar->props.insert(QStringLiteral("value"), kMinValue + (k - 1) * kInc);
        bars_.push_back(bar);
    }
    auto* dot = d.newRect(grp_, ox, base_, 1, 1);
    dot->setFillColor(0, 0, 0);
    updateChart();
    return grp_;
}

void NbRowBfvOld::addToBarValues(std::optional<double> value) {
    if (!value || barvalues_.size() != size_t(kTotalX)) return;
    if (const int bin = binOf(*value)) barvalues_[size_t(bin - 1)] += 1;
}

// ay must stay the axis height used in new_, or the bars no longer match the ticks. With 200 of
// height and a limit of 75, a count of 40 draws 106.7 high; a count above the limit draws past the
// top tick.
void NbRowBfvOld::updateChart() {
    const double ay = h_ - 20;
    for (size_t k = 0; k < bars_.size(); ++k) {
        if (!bars_[k]) continue;
        const int c = k < barvalues_.size() ? barvalues_[k] : 0;
        bars_[k]->setSize(kBarWidth, c > 0 && yLimit_ > 0 ? ay * c / yLimit_ : 0);
    }
}

bool NbRowBfvOld::isYLimitExceed() const {
    const int m = barvalues_.empty() ? 0 : *std::max_element(barvalues_.begin(), barvalues_.end());
    return m > yLimit_;
}

void NbRowBfvOld::resetBarValues() { barvalues_.assign(kTotalX, 0); }

// The counts and the limit stay, so values can still be counted without a chart; updateChart then
// finds no bars to size.
void NbRowBfvOld::clear() {
    bars_.clear();
    if (grp_) grp_->removeSelf();
    grp_ = nullptr;
}

} // namespace training
