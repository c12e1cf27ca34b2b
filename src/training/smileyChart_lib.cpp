/*
 * Builds the whole chart once in the constructor and afterwards only moves, recolours or hides the
 * objects made there. updateChart drives it: it places the cross-hair through xFor and yFor, greys
 * the boxes, then finds the matching box, counts it and lights it. The table from boxes() and
 * chartBoxes_ share one index, so entry i of the table describes view i.
 */
#include "training/smileyChart_lib.h"

#include "core/convertcolor.h"
#include "platform/display.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcSmiley, "solvane.smileyChart")

namespace training {

namespace {

constexpr double kCursorGrey = 0.45;
constexpr double kPictureW = 30, kPictureH = 20;

plat::Text* blackText(plat::Display& d, plat::Group* g, const QString& s, const QString& font, double size) {
    auto* t = d.newText(g, s, 0, 0, font, size);
    t->setFillColor(0, 0, 0);
    return t;
}

} // namespace

// Order matters, because neighbouring ranges share their edges and updateChart stops at the first
// match. A BFV of 10 with a stress of 50 fits Trying, Worry, Flow and Calm & Active, and counts
// for Trying. The counter text is the key in timeValues_ and can differ from the picture name, as
// in "calm&active".
const std::array<SmileyChart::Box, 9>& SmileyChart::boxes() {
    static const std::array<Box, 9> table{{
        {"Trying", "trying", 7, 10, 50, 100, "FF9247", "trying"},
        {"Worry", "worry", 10, 15, 50, 100, "F77B32", "worry"},
        {"Stressed", "stressed", 15, 19, 50, 100, "FFDBBB", "stressed"},
        {"Flow", "flow", 7, 10, 20, 50, "5BB866", "flow"},
        {"Calm & Active", "calmActive", 10, 14, 20, 50, "20A72C", "calm&active"},
        {"Concentration", "concentration", 14, 19, 20, 50, "B1DCB3", "concentration"},
        {"Quiet", "quiet", 7, 10.5, 0, 20, "009FD4", "quiet"},
        {"Creative", "creative", 10.5, 16, 0, 20, "008ED4", "creative"},
        {"Don't care", "doNotCare", 16, 19, 0, 20, "76C6E8", "doNotCare"},
    }};
    return table;
}

// The size defaults are read from deps_, not from the moved-out parameter; this works because
// deps_ is declared before w_, h_ and yPos_ and so is initialised first.
SmileyChart::SmileyChart(Deps deps, const Options& o, plat::Group* parent)
    : deps_(std::move(deps)),
      w_(o.width.value_or(deps_.screenWidth)),
      h_(o.height.value_or(deps_.screenHeight)),
      fs_(o.fontSize),
      yPos_(o.yPos.value_or(deps_.screenHeight / 2)) {
    plat::Display& d = deps_.display;
    grp_ = d.newGroup(parent);
    grp_->id = QStringLiteral("smileyChart");
    const QString& font = deps_.fontName;

    const double left = deps_.screenWidth / 2 - w_ / 2;
    auto* bg = d.newRect(grp_, deps_.screenWidth / 2, yPos_, w_, h_);
    bg->id = QStringLiteral("smileyBg");
    bg->setFillColor(1, 1, 1);

    // These six values must be set before the first xFor or yFor call. With the default 320 by 480
    // screen the origin is (30, 455), the axes are 285 and 445 long, one BFV unit is 23.75 wide
    // and ten stress units are 44.5 high. The 12 gaps across cover the BFV range 7 to 19.
    ox_ = left + 30;
    oy_ = yPos_ + h_ / 2 - 25;
    ax_ = w_ - 35;
    ay_ = h_ - 35;
    xGap_ = ax_ / 12;
    yGap_ = ay_ / 10;

    // Boxes first, under the axes and the cursor.
    for (size_t i = 0; i < boxes().size(); ++i) {
        const Box& b = boxes()[i];
        BoxView v;
        v.group = d.newGroup(grp_);
        v.group->id = QStringLiteral("smileyBox_%1").arg(i + 1);
        // Screen y grows downwards, so the upper stress limit gives the smaller y. For Trying at
        // the default size, stress 100 gives y1 = 10 and stress 50 gives y2 = 232.5, a positive
        // height of 222.5.
        const double x1 = xFor(b.bfvFrom), x2 = xFor(b.bfvTo), y1 = yFor(b.stressTo), y2 = yFor(b.stressFrom);
        const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
        v.rect = d.newRect(v.group, cx, cy, x2 - x1, y2 - y1);
        v.rect->setStrokeColor(1, 1, 1);
        v.rect->setStrokeWidth(1);
        v.picture = d.newImageRect(v.group, QStringLiteral("images/chart/%1.png").arg(QString::fromLatin1(b.picture)),
                                   kPictureW, kPictureH);
        v.picture->setPos(cx, cy - 4);
        v.label = d.newGroup(v.group);
        auto* name = d.newText(v.label, QString::fromLatin1(b.name), 0, 0, font, fs_ + 1);
        name->setFillColor(1, 1, 1);
        // The plate is made after the name because its size comes from the measured text; toBack
        // then puts it behind the name, which it would otherwise cover.
        auto* plate = d.newRoundedRect(v.label, 0, 0, name->width() + 6, name->height() + 2, 2);
        plate->setFillColor(0, 0, 0, 0.85);
        plate->toBack();
        v.label->setPos(cx, cy + kPictureH / 2 + 2);
        chartBoxes_.push_back(v);
    }

    // Vertical axis (stress) with nine ticks and the title one letter a line.
    auto* yAxis = d.newRect(grp_, ox_, oy_ - ay_ / 2, 1, ay_);
    yAxis->setFillColor(0, 0, 0);
    for (int i = 1; i <= 9; ++i) {
        const double ty = oy_ - i * yGap_;
        auto* tick = d.newRect(grp_, ox_ - 1, ty, 3, 1);
        tick->setFillColor(0, 0, 0);
        auto* l = blackText(d, grp_, QString::number(i * 10), font, fs_ + 2);
        l->setAnchor(1, 0.5);
        l->setPos(ox_ - 3, ty);
    }
    const QString stress = QStringLiteral("STRESS");
    const double letter = fs_ * 1.5 + 1;
    for (int i = 0; i < stress.size(); ++i) {
        auto* t = blackText(d, grp_, stress.mid(i, 1), font, fs_ * 1.5);
        // Centres the six letters on the middle of the axis. At font size 7 the step is 11.5, so
        // the first letter sits 28.75 above the middle and the last 28.75 below it.
        t->setPos(left + 8, oy_ - ay_ / 2 - (stress.size() - 1) * letter / 2 + i * letter);
    }

    // Horizontal axis (BFV) with eleven ticks labelled 8 to 18.
    auto* xAxis = d.newRect(grp_, ox_ + ax_ / 2, oy_, ax_, 1);
    xAxis->setFillColor(0, 0, 0);
    for (int i = 1; i <= 11; ++i) {
        const double tx = ox_ + i * xGap_;
        auto* tick = d.newRect(grp_, tx, oy_ + 1, 1, 3);
        tick->setFillColor(0, 0, 0);
        // The origin stands for 7, so the first tick, one gap to the right, is labelled 8 and the
        // eleventh 18, in step with xFor.
        auto* l = blackText(d, grp_, QString::number(int(kMinValue) + i - 1), font, fs_ + 2);
        l->setPos(tx, oy_ + 8);
    }
    auto* title = blackText(d, grp_, QStringLiteral("PLASTICITY"), font, fs_ * 1.5);
    title->setPos(ox_ + ax_ / 2, oy_ + 18);

    bfvTxt_ = d.newText(grp_, QString(), 0, 0, font, fs_ * 1.5);
    bfvTxt_->setFillColor(0.3, 0.3, 0.3);
    bfvTxt_->setAnchor(0, 0.5);
    bfvTxt_->setPos(ox_, oy_ + 18);

    // The cursor: a vertical bar resting on the stress axis, a horizontal one on the BFV axis.
    xBar_ = d.newRect(grp_, ox_, oy_ - ay_ / 2, 2, ay_);
    xBar_->id = QStringLiteral("smileyXBar");
    xBar_->setFillColor(kCursorGrey, kCursorGrey, kCursorGrey);
    yBar_ = d.newRect(grp_, ox_ + ax_ / 2, oy_, ax_, 2);
    yBar_->id = QStringLiteral("smileyYBar");
    yBar_->setFillColor(kCursorGrey, kCursorGrey, kCursorGrey);

    resetBarValues();
    // Has to follow the loop that fills chartBoxes_; the box rectangles get their first fill here,
    // and the labels are hidden.
    resetAllBoxesColor();
    qCDebug(lcSmiley) << "smiley chart made";
}

SmileyChart::~SmileyChart() = default;

// Takes an index from 0, while highlightBox and lit_ count from 1. The index is not checked here,
// so callers must keep it within chartBoxes_. The null checks cover display objects that have been
// destroyed while the chart lives on.
void SmileyChart::setBoxLit(int index, bool lit) {
    BoxView& v = chartBoxes_[size_t(index)];
    const convertcolor::Color c = convertcolor::hex(QString::fromLatin1(boxes()[size_t(index)].colour));
    if (v.rect) {
        if (lit) v.rect->setFillColor(c.r, c.g, c.b);
        else {
            // A weighted sum keeps the boxes at different brightness when unlit: FF9247 gives
            // about 0.3 + 0.34 + 0.03 = 0.67.
            const double grey = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
            v.rect->setFillColor(grey, grey, grey);
        }
    }
    if (v.picture) v.picture->setAlpha(lit ? 1 : 0.5);
    if (v.label) v.label->setVisible(lit);
}

void SmileyChart::resetAllBoxesColor() {
    for (int i = 0; i < int(chartBoxes_.size()); ++i) setBoxLit(i, false);
    lit_ = 0;
}

// Does not grey the box lit before, so updateChart calls resetAllBoxesColor first to keep a single
// box lit.
void SmileyChart::highlightBox(int n) {
    if (n < 1 || n > int(chartBoxes_.size())) return;
    setBoxLit(n - 1, true);
    lit_ = n;
}

void SmileyChart::resetBarValues() {
    timeValues_.clear();
    timeValues_.insert(QStringLiteral("totalTime"), 0);
    for (const Box& b : boxes()) timeValues_.insert(QString::fromLatin1(b.counter), 0);
}

bool SmileyChart::isYLimitExceed() const {
    // The empty test is needed because max_element would return end(), which must not be
    // dereferenced.
    const int largest = barvalues_.empty() ? 0 : *std::max_element(barvalues_.begin(), barvalues_.end());
    return largest > kYLimit;
}

void SmileyChart::updateChart(double bfv, double stress) {
    // At 5 or below the vertical bar keeps its last place, while the text and the counters are
    // still updated.
    if (bfv > 5 && xBar_) xBar_->setX(xFor(bfv));
    // Capped before both the bar and the box search, so a stress of 120 is drawn at the top and
    // still matches the upper row.
    stress = std::min(stress, 100.0);
    if (yBar_) yBar_->setY(yFor(stress));
    if (bfvTxt_) bfvTxt_->setText(QStringLiteral("BFV ") + QString::number(bfv, 'g', 14));
    // One call counts as one second whatever time has really passed, so the caller sets the pace.
    // A point outside the boxes adds to totalTime alone.
    timeValues_[QStringLiteral("totalTime")] += 1;
    resetAllBoxesColor();
    for (size_t i = 0; i < boxes().size(); ++i) {
        const Box& b = boxes()[i];
        if (bfv >= b.bfvFrom && bfv <= b.bfvTo && stress >= b.stressFrom && stress <= b.stressTo) {
            timeValues_[QString::fromLatin1(b.counter)] += 1;
            highlightBox(int(i) + 1);
            break;
        }
    }
}

// Removes the keys as well, unlike resetBarValues; count() then gives 0 for them, and the next
// updateChart inserts those it needs again.
void SmileyChart::clear() {
    timeValues_.clear();
    barvalues_.clear();
    qCDebug(lcSmiley) << "smiley chart cleared";
}

} // namespace training
