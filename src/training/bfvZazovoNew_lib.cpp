/*
 * Draws a chart of stress against performance, divided into nine named boxes, and tracks which box
 * the latest reading falls in. The constructor works out the geometry once, and the other methods
 * place things from the same origin (ox_, base_) and axis lengths. updateChart moves the two bars,
 * sets the text, counts the reading for its box and lights that box's picture if it has one. Box
 * names are the keys that tie boxesTbl, pictures_ and counts_ together, so a renamed box must be
 * renamed in the constructor's picture list too.
 */
#include "training/bfvZazovoNew_lib.h"

#include "platform/display.h"

#include <algorithm>

namespace training {

namespace {

constexpr double kBarGrey = 0.6, kTextGrey = 0.5, kLabelGrey = 0.3;

// The text is made at 0, 0; callers set anchor and position afterwards. The default grey of 0 is
// black.
plat::Text* ink(plat::Display& d, plat::Group* g, const QString& s, const QString& font, double size, double grey = 0) {
    auto* t = d.newText(g, s, 0, 0, font, size);
    t->setFillColor(grey, grey, grey);
    return t;
}

} // namespace

// The order matters: drawBoxes matches percentages to boxes by index and numbers the ids from it.
// updateChart counts both ends of a range as inside.
const std::array<BfvZazovoNewChart::Box, 9>& BfvZazovoNewChart::boxesTbl() {
    static const std::array<Box, 9> table{{
        {"Calm", 0, 19, 68, 100, 0, 144, 166, "calmImg"},
        {"Flow", 20, 48, 68, 100, 75, 224, 0, nullptr},
        {"In-efficient", 49, 100, 68, 100, 202, 135, 0, "ieImg"},
        {"Creative", 0, 19, 26, 67, 128, 211, 78, nullptr},
        {"Focus", 20, 48, 26, 67, 247, 204, 32, nullptr},
        {"Disengaged", 49, 100, 26, 67, 255, 132, 34, "deImg"},
        {"Bored", 0, 19, 0, 25, 167, 156, 85, nullptr},
        {"Struggle", 20, 48, 0, 25, 255, 123, 30, nullptr},
        {"Burn out", 49, 100, 0, 25, 255, 37, 34, "boImg"},
    }};
    return table;
}

BfvZazovoNewChart::BfvZazovoNewChart(Deps deps, const Options& o, plat::Group* parent)
    : deps_(std::move(deps)),
      w_(o.width.value_or(deps_.screenWidth)),
      h_(o.height.value_or(deps_.screenHeight)),
      fs_(o.fontSize),
      yPos_(o.yPos.value_or(deps_.screenHeight / 2)) {
    plat::Display& d = deps_.display;
    const QString& font = deps_.fontName;
    grp_ = d.newGroup(parent);
    grp_->id = QStringLiteral("bfvZazovoNew");
    left_ = deps_.screenWidth / 2 - w_ / 2;
    auto* bg = d.newRect(grp_, deps_.screenWidth / 2, yPos_, w_, h_);
    bg->setFillColor(1, 1, 1);

    // The axes leave margins of 30 on the left, 5 on the right, 25 below and 10 above.
    ox_ = left_ + 30;
    base_ = yPos_ + h_ / 2 - 25;
    ax_ = w_ - 35;
    ay_ = h_ - 35;
    // An axis is eleven steps long and 100 lies at the tenth, so one step is left over past it.
    // With w_ = h_ = 365 both axes are 330 long, a step is 30 and the picture covers 300 by 300.
    g_ = ay_ / 11;
    s_ = ax_ / 11;
    view_ = d.newGroup(grp_);

    // The background picture and the highlights, sized on it.
    const double pw = ax_ - s_, ph = ay_ - g_;
    auto* pic = d.newImageRect(view_, QStringLiteral("images/chart/xHair/img.png"), pw, ph);
    pic->id = QStringLiteral("bfvZazovoNewBackground");
    pic->setAnchor(0, 1);
    pic->setPos(ox_, base_);
    // fw and fh are shares of the background picture's size, ax and ay the anchor, x and y the
    // point it is put on. On a picture 300 wide, Calm is 87 wide.
    struct Place {
        const char* box;
        const char* file;
        double fw, fh, ax, ay, x, y;
    };
    const Place places[] = {
        {"Calm", "calm", 0.29, 0.445, 0, 0, ox_, base_ - ay_ + g_},
        {"In-efficient", "in-efficient", 0.72, 0.456, 1, 0, ox_ + ax_, base_ - ay_ + g_},
        {"Disengaged", "disengaged", 0.46, 0.438, 1, 0, ox_ + ax_, base_ - 0.55 * ay_},
        {"Burn out", "burnout", 0.237, 0.174, 1, 1, ox_ + ax_, base_},
    };
    for (const Place& p : places) {
        auto* img = d.newImageRect(view_, QStringLiteral("images/chart/xHair/%1.png").arg(QString::fromLatin1(p.file)),
                                   pw * p.fw, ph * p.fh);
        img->setAnchor(p.ax, p.ay);
        img->setPos(p.x, p.y);
        img->setVisible(false);
        // Keyed by box name, not file name, because updateCurveBoxes looks pictures up by the
        // names in boxesTbl.
        pictures_.insert(QString::fromLatin1(p.box), img);
    }

    // Axes: ten ticks each, at elevenths.
    auto* yAxis = d.newRect(view_, ox_, base_ - ay_ / 2, 1, ay_);
    yAxis->setFillColor(0, 0, 0);
    auto* xAxis = d.newRect(view_, ox_ + ax_ / 2, base_, ax_, 1);
    xAxis->setFillColor(0, 0, 0);
    for (int i = 1; i <= 10; ++i) {
        auto* yt = d.newRect(view_, ox_ - 1, base_ - i * g_, 5, 1);
        yt->setFillColor(0, 0, 0);
        auto* yl = ink(d, view_, QString::number(i * 10), font, fs_ + 2);
        yl->setAnchor(1, 1);
        yl->setPos(ox_ - 2, base_ - i * g_ - 1);
        auto* xt = d.newRect(view_, ox_ + i * s_, base_, 1, 5);
        xt->setFillColor(0, 0, 0);
        auto* xl = ink(d, view_, QString::number(i * 10), font, fs_ + 2);
        xl->setPos(ox_ + i * s_, base_ + 7);
    }
    const QString perf = QStringLiteral("PERFORMANCE");
    const double letter = fs_ * 1.5;
    // One text per letter makes a column centred on the middle of the axis: with fs_ = 10 the
    // eleven letters stand 15 apart, from 75 above it to 75 below.
    for (int i = 0; i < perf.size(); ++i) {
        auto* t = ink(d, view_, perf.mid(i, 1), deps_.fontNameMedium, fs_ * 1.5);
        t->setPos(left_ + 8, base_ - ay_ / 2 - (perf.size() - 1) * letter / 2 + i * letter);
    }
    auto* stress = ink(d, view_, QStringLiteral("STRESS"), deps_.fontNameMedium, fs_ * 1.5);
    stress->setPos(ox_ + ax_ / 2, base_ + 18);
    bfvTxt_ = ink(d, view_, QString(), font, fs_ * 1.5, kTextGrey);
    bfvTxt_->setAnchor(0, 0.5);
    bfvTxt_->setPos(ox_, base_ + 18);

    xBar_ = d.newRect(view_, ox_, base_ - ay_ / 2, 2, ay_);
    xBar_->setFillColor(kBarGrey, kBarGrey, kBarGrey);
    yBar_ = d.newRect(view_, ox_ + ax_ / 2, base_, ax_, 2);
    yBar_->setFillColor(kBarGrey, kBarGrey, kBarGrey);
    auto* dot = d.newRect(view_, ox_, base_, 1, 1);
    dot->setFillColor(0, 0, 0);

    // These come last because drawBoxes needs view_ and the measures set above.
    resetBarValues();
    drawBoxes();
}

plat::Image* BfvZazovoNewChart::highlight(const QString& name) const { return pictures_.value(name).data(); }

void BfvZazovoNewChart::drawBoxes(const std::optional<std::vector<double>>& percentages) {
    plat::Display& d = deps_.display;
    // The old labels go first, or a second call would print over them.
    if (labels_) labels_->removeSelf();
    labels_ = d.newGroup(view_);
    const double fx = ax_ - s_, fy = ay_ - g_;
    for (size_t i = 0; i < boxesTbl().size(); ++i) {
        const Box& b = boxesTbl()[i];
        // On the 300 by 300 picture, Focus (stress 20 to 48, performance 26 to 67) is 84 by 123,
        // centred at ox_ + 103 and base_ - 140.5.
        const double bw = fx * (b.stressTo - b.stressFrom) / 100, bh = fy * (b.perfTo - b.perfFrom) / 100;
        const double cx = ox_ + fx * b.stressFrom / 100 + bw / 2 + 1, cy = base_ - fy * b.perfFrom / 100 - bh / 2 - 1;
        auto* r = d.newRect(labels_, cx, cy, bw, bh);
        // Alpha 0 leaves the rectangle unseen; only the texts show.
        r->setFillColor(b.r / 255.0, b.g / 255.0, b.b / 255.0, 0);
        auto* name = ink(d, labels_, QString::fromLatin1(b.name), deps_.fontName, 12, kLabelGrey);
        name->id = QStringLiteral("bfvZazovoNewName_%1").arg(i + 1);
        name->setPos(cx, cy - (percentages ? 7 : 0));
        if (percentages) {
            // Boxes past the end of a short list show 0 %; entries past the ninth are ignored.
            const double p = i < percentages->size() ? (*percentages)[i] : 0;
            auto* pt = ink(d, labels_, QString::number(p, 'g', 14) + QLatin1Char('%'), deps_.fontName, 12, kLabelGrey);
            pt->id = QStringLiteral("bfvZazovoNewPercent_%1").arg(i + 1);
            pt->setPos(cx, cy + 7);
        }
    }
}

// Showing one picture does not hide the others, so updateChart first calls this without a name. A
// box without a picture changes nothing.
void BfvZazovoNewChart::updateCurveBoxes(const std::optional<QString>& name) {
    if (!name) {
        for (const auto& p : pictures_)
            if (p) p->setVisible(false);
        return;
    }
    if (plat::Image* p = highlight(*name)) p->setVisible(true);
}

void BfvZazovoNewChart::resetBarValues() {
    bfv_ = zazovo_ = 0;
    totalTime_ = 0;
    counts_.clear();
    for (const Box& b : boxesTbl()) counts_.insert(QString::fromLatin1(b.name), 0);
}

void BfvZazovoNewChart::updateChart(double bfv, double stress) {
    double y = 0;
    if (bfv >= 8) {
        // A bfv of 8 is performance 100 and each further 1 takes off 10: 13 gives y = 50 and puts
        // the bar at 5/11 of the axis, on the tick marked 50. Below 8, y is 0 and the bar stays
        // where it was.
        y = 100 - (bfv - 8) * 10;
        if (yBar_) yBar_->setY(base_ - ay_ * (18 - bfv) / 11);
    }
    const double x = std::min(stress, 100.0);
    // Scaled to ten of the eleven steps, so the bar agrees with the ticks: 100 lands on the tenth.
    if (xBar_) xBar_->setX(ox_ + x * (ax_ - s_) / 100);
    if (bfvTxt_) bfvTxt_->setText(QStringLiteral("BFV ") + QString::number(bfv, 'g', 14));
    ++totalTime_;
    bfv_ = bfv;
    zazovo_ = x;
    perf_ = y;
    updateCurveBoxes();
    // The boxes do not overlap, so the search can stop at the first match, and a reading is
    // counted once at most.
    for (const Box& b : boxesTbl()) {
        if (x >= b.stressFrom && x <= b.stressTo && y >= b.perfFrom && y <= b.perfTo) {
            counts_[QString::fromLatin1(b.name)] += 1;
            updateCurveBoxes(QString::fromLatin1(b.name));
            break;
        }
    }
}

void BfvZazovoNewChart::clear() {}

} // namespace training
