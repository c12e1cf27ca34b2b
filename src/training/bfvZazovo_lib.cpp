/*
 * Draws the whole chart once in the constructor; after that, updates only shift two thin bars,
 * rewrite one text and add to counters. The constructor derives the origin, base line and tick
 * gaps from the chart's size, and updateChart places the bars with those same numbers, so they
 * line up with the ticks. The counters share one hash: "totalTime" plus one key for each row of
 * states(), which resetBarValues sets to 0 and updateChart raises.
 */
#include "training/bfvZazovo_lib.h"

#include "platform/display.h"

#include <algorithm>

namespace training {

namespace {

constexpr double kBarGrey = 0.6, kTextGrey = 0.5;

plat::Text* ink(plat::Display& d, plat::Group* g, const QString& s, const QString& font, double size, double grey = 0) {
    auto* t = d.newText(g, s, 0, 0, font, size);
    t->setFillColor(grey, grey, grey);
    return t;
}

} // namespace

const std::array<BfvZazovoChart::State, 6>& BfvZazovoChart::states() {
    // Neighbouring rows share their end values, so one second can count several times: stress 20
    // at BFV 12 lies in "neutral", "doing" and "being".
    static const std::array<State, 6> table{{
        {"neutral", 0, 90, 11, 12},
        {"thinking", 50, 90, 12, 18},
        {"doing", 20, 50, 12, 18},
        {"being", 5, 20, 12, 18},
        {"flow", 20, 50, 8, 11},
        {"quiet", 5, 20, 8, 11},
    }};
    return table;
}

// The sizes are read from deps_, not from the moved-from parameter, so deps_ has to stay declared
// before them.
BfvZazovoChart::BfvZazovoChart(Deps deps, const Options& o, plat::Group* parent)
    : deps_(std::move(deps)),
      w_(o.width.value_or(deps_.screenWidth)),
      h_(o.height.value_or(deps_.screenHeight)),
      fs_(o.fontSize),
      yPos_(o.yPos.value_or(deps_.screenHeight / 2)) {
    plat::Display& d = deps_.display;
    const QString& font = deps_.fontName;
    grp_ = d.newGroup(parent);
    grp_->id = QStringLiteral("bfvZazovo");
    const double left = deps_.screenWidth / 2 - w_ / 2;
    auto* bg = d.newRect(grp_, deps_.screenWidth / 2, yPos_, w_, h_);
    bg->setFillColor(1, 1, 1);

    ox_ = left + 30;
    base_ = yPos_ + h_ / 2 - 25;
    ax_ = w_ - 35;
    ay_ = h_ - 35;
    g_ = ay_ / 10;
    s_ = ax_ / 12;

    auto* yAxis = d.newRect(grp_, ox_, base_ - ay_ / 2, 1, ay_);
    yAxis->setFillColor(0, 0, 0);
    for (int i = 1; i <= 9; ++i) {
        // Half a gap above i whole gaps; updateChart adds the same g_ / 2, so stress 30 meets the
        // tick labelled 30.
        const double ty = base_ - i * g_ - g_ / 2;
        auto* t = d.newRect(grp_, ox_ - 1, ty, 5, 1);
        t->setFillColor(0, 0, 0);
        auto* l = ink(d, grp_, QString::number(i * 10), font, fs_ + 2);
        l->setAnchor(1, 1);
        l->setPos(ox_ - 2, ty - 1);
    }
    const QString title = QStringLiteral("STRESS");
    const double letter = fs_ * 1.5;
    for (int i = 0; i < title.size(); ++i) {
        auto* t = ink(d, grp_, title.mid(i, 1), deps_.fontNameMedium, fs_ * 1.5);
        // Centres the column of letters on the axis: with six letters the first sits 2.5 letter
        // steps above the middle and the last 2.5 below.
        t->setPos(left + 8, base_ - ay_ / 2 - (title.size() - 1) * letter / 2 + i * letter);
    }
    auto* xAxis = d.newRect(grp_, ox_ + ax_ / 2, base_, ax_, 1);
    xAxis->setFillColor(0, 0, 0);
    for (int i = 1; i <= 11; ++i) {
        auto* t = d.newRect(grp_, ox_ + i * s_, base_, 1, 5);
        t->setFillColor(0, 0, 0);
        auto* l = ink(d, grp_, QString::number(int(kMinValue) + i - 1), font, fs_ + 2);
        l->setPos(ox_ + i * s_, base_ + 7);
    }
    auto* xTitle = ink(d, grp_, QStringLiteral("PLASTICITY"), deps_.fontNameMedium, fs_ * 1.5);
    xTitle->setPos(ox_ + ax_ / 2, base_ + 18);
    bfvTxt_ = ink(d, grp_, QString(), font, fs_ * 1.5, kTextGrey);
    bfvTxt_->setAnchor(0, 0.5);
    bfvTxt_->setPos(ox_, base_ + 18);

    xBar_ = d.newRect(grp_, ox_, base_ - ay_ / 2, 2, ay_);
    xBar_->setFillColor(kBarGrey, kBarGrey, kBarGrey);
    yBar_ = d.newRect(grp_, ox_ + ax_ / 2, base_, ax_, 2);
    yBar_->setFillColor(kBarGrey, kBarGrey, kBarGrey);
    auto* dot = d.newRect(grp_, ox_, base_, 1, 1);
    dot->setFillColor(0, 0, 0);
    resetBarValues();
}

void BfvZazovoChart::resetBarValues() {
    timeValues_.insert(QStringLiteral("totalTime"), 0);
    for (const State& s : states()) timeValues_.insert(QString::fromLatin1(s.counter), 0);
}

// Keys vanish here, yet count() still answers 0 and the next updateChart inserts them again,
// starting from 0.
void BfvZazovoChart::clear() { timeValues_.clear(); }

void BfvZazovoChart::updateChart(double bfv, double stress) {
    // At BFV 5 or less the upright bar stays where it was, while the text and the counters still
    // follow. BFV 8 gives one gap right of the origin, the tick labelled 8.
    if (bfv > 5 && xBar_) xBar_->setX(ox_ + (bfv - 7) * s_);
    stress = std::min(stress, 100.0);
    if (yBar_) yBar_->setY(base_ - stress * ay_ / 100 - g_ / 2);
    if (bfvTxt_) bfvTxt_->setText(QStringLiteral("BFV ") + QString::number(bfv, 'f', 2));
    timeValues_[QStringLiteral("totalTime")] += 1;
    for (const State& s : states())
        if (stress >= s.stressFrom && stress <= s.stressTo && bfv >= s.bfvFrom && bfv <= s.bfvTo)
            timeValues_[QString::fromLatin1(s.counter)] += 1;
}

} // namespace training
