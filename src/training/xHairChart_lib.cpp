// The neurogram: its box rules, the cross-hair plane and the over-time strip.
#include "training/xHairChart_lib.h"

#include "core/AppState.h"
#include "core/convertcolor.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "headband/orvell_lib.h"
#include "platform/transition.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace training {

namespace xhair {

// Both ranges are inclusive whole numbers, so 48 and 49 are neighbours without a gap; boxAt rounds
// before it compares. Together the nine boxes cover 0 to 100 on both axes without overlap. The
// order matters: box numbers elsewhere are the index here plus 1, and the ids serve as JSON keys.
const std::array<Box, kBoxCount>& boxesTbl() {
    static const std::array<Box, kBoxCount> table{{
        {"Flow", 20, 48, 68, 100, {75, 224, 0}, "44AD3C", nullptr},
        {"Focus", 20, 48, 26, 67, {247, 204, 32}, "A4F0FF", nullptr},
        {"Calm", 0, 19, 68, 100, {0, 144, 166}, "45DEFF", "images/chart/xHair/calm.png"},
        {"Creative", 0, 19, 26, 67, {128, 211, 78}, "00A2FF", nullptr},
        {"Distracted", 49, 100, 68, 100, {202, 135, 0}, "FFD50A", "images/chart/xHair/in-efficient.png"},
        {"Disengaged", 49, 100, 26, 67, {255, 132, 34}, "FF7A1C", "images/chart/xHair/disengaged.png"},
        {"Bored", 0, 19, 0, 25, {167, 156, 85}, "FF7844", nullptr},
        {"Struggle", 20, 48, 0, 25, {255, 123, 30}, "FF443E", nullptr},
        {"Burn out", 49, 100, 0, 25, {255, 37, 34}, "FF132A", "images/chart/xHair/burnout.png"},
    }};
    return table;
}

// Maps BFV 8 to 100 and 18 to 0, falling 10 per unit, so 12 gives 60. The negated test also turns
// NaN away, since every comparison with NaN is false.
std::optional<double> performanceOf(double bfv) {
    if (!(bfv >= 8 && bfv <= 18)) return std::nullopt;
    return 100 - (bfv - 8) * 10;
}

// Returns the box number from 1, or 0 when the point lies in no box or a value is not finite.
// Halves round up: stress 48.5 becomes 49 and leaves Flow for Distracted.
int boxAt(double stress, double performance) {
    if (!std::isfinite(stress) || !std::isfinite(performance)) return 0;
    const double X = std::floor(stress + 0.5), Y = std::floor(performance + 0.5);
    const auto& t = boxesTbl();
    for (int i = 0; i < kBoxCount; ++i)
        if (t[size_t(i)].startX <= X && X <= t[size_t(i)].endX && t[size_t(i)].startY <= Y && Y <= t[size_t(i)].endY)
            return i + 1;
    return 0;
}

// Widens a box by half a unit on each side so that neighbours share an edge just where boxAt
// switches between them. Flow's stress range 20 to 48 becomes 19.5 to 48.5 and Distracted starts
// at 48.5. The clamp keeps the outer boxes inside the plane: Flow's performance ends at 100, not
// 100.5.
PlaneRange boxPlane(int box) {
    if (box < 1 || box > kBoxCount) return {0, 0, 0, 0};
    const Box& b = boxesTbl()[size_t(box - 1)];
    auto within = [](double v) { return std::clamp(v, 0.0, 100.0); };
    return {within(b.startX - 0.5), within(b.endX + 0.5), within(b.startY - 0.5), within(b.endY + 0.5)};
}

// Rounds halves up, so 1 of 8 gives 13. Shares are rounded one by one and need not add up to 100:
// three boxes with a third each give 99.
int percentOf(int count, int total) {
    if (total <= 0) return 0;
    return int(std::floor(count * 100.0 / total + 0.5));
}

QString numberText(double v) { return QString::asprintf("%.14g", std::isfinite(v) ? v : 0.0); }

// Looks the id up by its exact spelling in the table; an unknown id counts 0.
int TimeValues::count(const QString& id) const {
    const auto& t = boxesTbl();
    for (int i = 0; i < kBoxCount; ++i)
        if (id == QLatin1String(t[size_t(i)].id)) return counts[size_t(i)];
    return 0;
}

// Values that are not finite are written as 0, because JSON has no number for them. The box ids
// become keys beside "totalTime", and reportPercentages reads the counts back under the same
// names, so renaming a box would make its count in stored records read as 0.
QJsonObject TimeValues::toJson() const {
    QJsonObject o{{"bfv", std::isfinite(bfv) ? bfv : 0.0}, {"zazovo", std::isfinite(zazovo) ? zazovo : 0.0},
                  {"totalTime", totalTime}};
    for (int i = 0; i < kBoxCount; ++i) o[QLatin1String(boxesTbl()[size_t(i)].id)] = counts[size_t(i)];
    QJsonArray path;
    for (const QPointF& p : pathValues) path.append(QJsonObject{{"x", p.x()}, {"y", p.y()}});
    o["pathValues"] = path;
    QJsonArray boxes;
    for (int k : overTimeBoxIndexes) boxes.append(k);
    o["overTimeBoxIndexes"] = boxes;
    return o;
}

// Gives the shares in table order, the order in which drawBoxes takes them. A box missing from the
// object reads 0; a missing or zero total gives no list at all rather than nine zeros.
std::optional<std::vector<int>> reportPercentages(const QJsonObject& tv) {
    const int total = tv.value("totalTime").toInt();
    if (total <= 0) return std::nullopt;
    std::vector<int> out;
    for (const Box& b : boxesTbl()) out.push_back(percentOf(tv.value(QLatin1String(b.id)).toInt(), total));
    return out;
}

} // namespace xhair

namespace {

// Box numbers as boxAt returns them, from 1; they must follow any reordering of the table.
constexpr int kFlowBox = 1, kDistracted = 5, kDisengaged = 6;

// The result is always opaque; only the three colour parts are taken over.
quint32 argbOf(const QString& hex) {
    const convertcolor::Color c = convertcolor::hex(hex);
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b)).rgba();
}

} // namespace

// The initialisers read deps_ since the parameter has been moved from, and B_ needs yPos_ and H_,
// so the class must declare these members in that order. B_ is the y of the stress axis, 25 units
// above the chart's lower edge to leave room for labels. With height 235 and yPos 200, B_ is
// 292.5, Ay_ is 200 and the plane's top lies at 92.5, 10 below the chart's upper edge.
XHairChart::XHairChart(Deps deps, Options o)
    : deps_(std::move(deps)),
      W_(o.width.value_or(deps_.display.contentWidth())),
      H_(o.height.value_or(deps_.display.contentHeight())),
      fs_(o.fontSize),
      yPos_(o.yPos.value_or(deps_.display.contentHeight() * 0.5)),
      B_(yPos_ + H_ / 2 - 25),
      Ax_(W_ - 35),
      Ay_(H_ - 35),
      scope_(deps_.scheduler, deps_.transitions) {
    group_ = deps_.display.newGroup(nullptr);
    group_->id = QStringLiteral("xHairChart");
    curve_ = deps_.display.newGroup(group_);
    curve_->id = QStringLiteral("curveChartGrp");
    overTime_ = deps_.display.newGroup(group_);
    overTime_->id = QStringLiteral("overTimeChartGrp");
    buildCurve();
    buildOverTime();
    // Exactly one of the two views is shown at a time; the toggle button relies on this when it
    // swaps them.
    overTime_->setVisible(false);
}

// Builds a still chart for a given area: yPos is the centre, so top 100 and height 200 give 200.
// The caller must keep the returned object as long as the picture is wanted, because its
// destructor takes the group off the parent.
std::unique_ptr<XHairChart> XHairChart::newSummary(Deps deps, plat::Group* parent, double width, double top,
                                                   double height, const std::optional<std::vector<int>>& shares) {
    auto chart = std::make_unique<XHairChart>(
        std::move(deps), Options{.width = width - 10, .height = height, .yPos = top + height / 2, .fontSize = 7});
    parent->insert(chart->group());
    // The constructor has drawn the boxes with names only; this replaces them with names and
    // shares, if there are any.
    chart->drawBoxes(shares);
    // These are the four boxes that have a picture. Showing one by id does not hide the others, so
    // all four end up visible.
    for (const char* box : {"Calm", "Distracted", "Disengaged", "Burn out"})
        chart->updateCurveBoxes(QString::fromLatin1(box));
    return chart;
}

// The toggle's tap listener holds a pointer to this object, so the group must not outlive it.
XHairChart::~XHairChart() {
    if (group_) group_->removeSelf();
}

// Pieces are stacked in the order they are made: plane picture, highlights, axes, cross-hair, box
// labels. Moving a block changes what covers what.
void XHairChart::buildCurve() {
    plat::Display& d = deps_.display;
    plat::Group* g = curve_;
    const double x0 = kAxisX;
    // The chart's extent.
    auto* extent = d.newRect(g, W_ / 2, yPos_, W_, H_);
    // Nearly transparent: it gives the group its full size without being noticed.
    extent->setFillColor(1, 1, 1);
    extent->setAlpha(0.01);

    // The plane's picture and the box pictures, at the bottom.
    auto* bg = d.newImageRect(g, QStringLiteral("images/chart/xHair/img11.png"), Ax_, Ay_);
    bg->id = QStringLiteral("xHairBackground");
    // Anchored by its lower left corner, which puts the picture's corner on the plane's origin.
    bg->setAnchor(0, 1);
    bg->setPos(x0, B_);
    // Takes width and height as fractions of the plane and the position in chart units. The
    // picture stays hidden until updateCurveBoxes or updateChart shows it.
    auto overlay = [&](const char* file, const char* id, double w, double h, double ax, double ay, double x, double y) {
        auto* img = d.newImageRect(g, QString::fromLatin1(file), w * Ax_, h * Ay_);
        img->id = QString::fromLatin1(id);
        img->setAnchor(ax, ay);
        img->setPos(x, y);
        img->setVisible(false);
        return img;
    };
    // Each highlight covers its own box.
    auto highlight = [&](int box, const char* id) {
        // The box's size is divided by the plane's here because overlay multiplies by it again.
        // Only boxes with a picture in the table may be passed, as the file name is used
        // unchecked.
        const QRectF r = boxRect(box);
        return overlay(xhair::boxesTbl()[size_t(box - 1)].picture, id, r.width() / Ax_, r.height() / Ay_, 0, 0,
                       r.left(), r.top());
    };
    calmImg_ = highlight(3, "calmImg");
    ieImg_ = highlight(kDistracted, "ieImg");
    deImg_ = highlight(kDisengaged, "deImg");
    boImg_ = highlight(9, "boImg");

    // Axes, titles, ticks and labels.
    auto text = [&](const QString& s, double x, double y, double size, bool medium, double ax) {
        auto* t = d.newText(g, s, x, y, medium ? deps_.fontNameMedium : deps_.fontName, size);
        t->setAnchor(ax, 0.5);
        t->setPos(x, y);
        return t;
    };
    d.newRect(g, x0, B_ - Ay_ / 2, 1, Ay_);
    const QString perf = QStringLiteral("PERFORMANCE");
    // The title is set letter by letter down the axis and centred on it. With font size 7 the step
    // is 11.55, and the first of the 11 letters sits five steps, 57.75, above the middle.
    const double letter = 1.5 * fs_ * 1.1;
    double ly = B_ - Ay_ / 2 - letter * (perf.size() - 1) / 2;
    for (QChar c : perf) {
        text(QString(c), 8, ly, 1.5 * fs_, true, 0.5);
        ly += letter;
    }
    for (int i = 1; i <= 10; ++i) {
        const double y = B_ - i * Ay_ / 10;
        d.newRect(g, 29, y, 3, 1);
        text(QString::number(i * 10), 28, y - 1, fs_ + 2, false, 1);
    }
    d.newRect(g, x0 + Ax_ / 2, B_, Ax_, 1);
    text(QStringLiteral("STRESS"), x0 + Ax_ / 2, B_ + 19, 1.5 * fs_, true, 0.5);
    for (int i = 1; i <= 10; ++i) {
        const double x = x0 + i * Ax_ / 10;
        d.newRect(g, x, B_ + 2, 1, 3);
        text(QString::number(i * 10), x, B_ + 9, fs_ + 2, false, 0.5);
    }
    bfvTxt_ = text(QString(), x0, B_ + 18, 1.5 * fs_, false, 0);
    bfvTxt_->id = QStringLiteral("xHairBfvTxt");
    bfvTxt_->setFillColor(1, 1, 1, 0.5);

    // The cross-hair and the origin.
    xBar_ = d.newRect(g, x0, B_, 2, Ay_);
    xBar_->setAnchor(0.5, 1);
    xBar_->setPos(x0, B_);
    xBar_->id = QStringLiteral("xBar");
    yBar_ = d.newRect(g, x0, B_, Ax_, 2);
    yBar_->setAnchor(0, 0.5);
    yBar_->setPos(x0, B_);
    yBar_->id = QStringLiteral("yBar");
    d.newRect(g, x0, B_, 1, 1);

    drawBoxes();
}

// May be called again at any time: the former labels go as one group first. A list shorter than
// nine reads as 0 % for the rest. With percentages the name moves up 7 units to make room for the
// number below it.
void XHairChart::drawBoxes(const std::optional<std::vector<int>>& percentages) {
    plat::Display& d = deps_.display;
    if (labels_) labels_->removeSelf();
    labels_ = d.newGroup(curve_);
    labels_->id = QStringLiteral("xHairBoxLabels");
    const auto& t = xhair::boxesTbl();
    for (int i = 0; i < xhair::kBoxCount; ++i) {
        const xhair::Box& b = t[size_t(i)];
        const QRectF box = boxRect(i + 1);
        const double cx = box.center().x(), cy = box.center().y();
        auto* r = d.newRect(labels_, cx, cy, box.width(), box.height());
        // Alpha 0 keeps the box itself invisible.
        r->setFillColor(b.color[0] / 255.0, b.color[1] / 255.0, b.color[2] / 255.0, 0);
        r->id = QStringLiteral("box_") + QString::fromLatin1(b.id);
        auto* name = d.newText(labels_, QString::fromLatin1(b.id), cx, percentages ? cy - 7 : cy, deps_.fontName, 12);
        name->id = QStringLiteral("boxName_") + QString::fromLatin1(b.id);
        if (percentages) {
            const int p = size_t(i) < percentages->size() ? (*percentages)[size_t(i)] : 0;
            auto* pt = d.newText(labels_, QString::number(p) + QLatin1Char('%'), cx, cy + 7, deps_.fontName, 12);
            pt->id = QStringLiteral("boxPercent_") + QString::fromLatin1(b.id);
        }
    }
    // The path line stays the top-most piece of the plane.
    if (path_) path_->toFront();
}

// Screen y grows downwards, so performance is subtracted: with Ay_ 200, performance 75 lies 150
// above B_. Nothing is clamped here; callers pass values within the plane.
QPointF XHairChart::planePoint(double stress, double performance) const {
    return {kAxisX + stress * Ax_ / 100, B_ - Ay_ * performance / 100};
}

// The upper performance bound gives the top edge; swapped, the height would be negative. A number
// outside 1 to 9 gives an empty rectangle at the origin.
QRectF XHairChart::boxRect(int box) const {
    const xhair::PlaneRange p = xhair::boxPlane(box);
    return QRectF(planePoint(p.stressFrom, p.performanceTo), planePoint(p.stressTo, p.performanceFrom));
}

// The numbers are table positions and must agree with the highlights made in buildCurve; the other
// boxes have no picture and give null.
plat::Image* XHairChart::picture(int box) const {
    switch (box) {
    case 3: return calmImg_;
    case 5: return ieImg_;
    case 6: return deImg_;
    case 9: return boImg_;
    default: return nullptr;
    }
}

// Without an id all pictures are hidden; with one, that box's picture is added to those already
// shown. To switch from one to another, call it without an id first, as updateChart does.
void XHairChart::updateCurveBoxes(const std::optional<QString>& id) {
    if (!id) {
        for (plat::Image* img : {calmImg_.data(), ieImg_.data(), deImg_.data(), boImg_.data()})
            if (img) img->setVisible(false);
        return;
    }
    const auto& t = xhair::boxesTbl();
    for (int i = 0; i < xhair::kBoxCount; ++i)
        if (*id == QLatin1String(t[size_t(i)].id))
            if (plat::Image* img = picture(i + 1)) img->setVisible(true);
}

void XHairChart::buildOverTime() {
    plat::Display& d = deps_.display;
    plat::Group* g = overTime_;
    const double x0 = kOtAxisX;
    rowHeight_ = Ay_ / xhair::kBoxCount;
    otLength_ = W_ - 50;
    d.newRect(g, x0, B_ - Ay_ / 2, 1, Ay_);
    const auto& t = xhair::boxesTbl();
    // Rows are counted from the axis upwards but the table from the top down: i = 1 labels the
    // lowest row "Burn out" and i = 9 the highest "Flow". The bands below count from the top, so
    // row k belongs to box k.
    for (int i = 1; i <= xhair::kBoxCount; ++i) {
        const double y = B_ - i * rowHeight_;
        d.newRect(g, 54, y, 3, 1);
        // Each name beside its own row, narrowed to fit left of the axis.
        auto* label = d.newText(g, QString::fromLatin1(t[size_t(xhair::kBoxCount - i)].id), 53, y, deps_.fontName,
                                fs_ + 2);
        if (label->width() > 51) label->setFontSize((fs_ + 2) * 51 / label->width());
        label->setAnchor(1, 0.5);
        label->setPos(53, y + rowHeight_ / 2);
    }
    d.newRect(g, x0 + otLength_ / 2, B_, otLength_, 1);
    // Under the time labels.
    auto* title = d.newText(g, QStringLiteral("TIME"), x0 + otLength_ / 2, B_ + 26, deps_.fontNameMedium, 1.5 * fs_);
    title->setPos(x0 + otLength_ / 2, B_ + 26);

    // The scrolling strip: its content moves left as the session grows.
    otView_ = d.newGroup(g);
    otView_->id = QStringLiteral("overTimeView");
    otView_->setPos(x0 + 0.5, B_ - Ay_ + 1);
    // The clip reaches 25 units below the plane to keep the time labels in sight. It sits on the
    // view, not on the content, and so stays put while the content scrolls.
    otView_->setClip(QRectF(0, 0, otLength_, Ay_ + 25));
    otContent_ = d.newGroup(otView_);
    otContent_->id = QStringLiteral("overTimeContent");
    for (int k = 1; k <= xhair::kBoxCount; ++k) {
        auto* row = d.newBands(otContent_, 0, k * rowHeight_ - rowHeight_ / 2, rowHeight_);
        row->id = QStringLiteral("otRow%1").arg(k);
        otRows_[size_t(k - 1)] = row;
    }
    otContentWidth_ = d.contentWidth();
    // The number of time labels that fit before scrolling starts, with 30 units kept free at the
    // right; never negative on a very narrow chart.
    xLimitOt_ = std::max(0, int(std::floor((otLength_ - 30) / kLabelEvery)));
    for (int i = 1; i <= xLimitOt_; ++i) addTimeLabel(i * kLabelEvery);

    // Belongs to the outer group, not to either view, so that it stays when one of them is hidden.
    auto* toggle = d.newImageRect(group_, QStringLiteral("images/control/charts_up.png"), 25, 25);
    toggle->id = QStringLiteral("xHairToggleBtn");
    toggle->setPos(12, yPos_ + H_ / 2 - 12);
    toggle->setVisible(false);
    toggle->addTapListener([this, toggle](plat::TapEvent&) {
        toggle->setRotation(toggle->rotation() == 0 ? 90 : 0);
        const bool curve = curve_ && curve_->isVisible();
        if (curve_) curve_->setVisible(!curve);
        if (overTime_) overTime_->setVisible(curve);
        return true;
    });
    toggleBtn_ = toggle;
}

// One unit is one second, so t is both the time and the x position. Labels beyond the first
// xLimitOt_ each scroll the strip by one label interval.
void XHairChart::addTimeLabel(int t) {
    plat::Display& d = deps_.display;
    d.newRect(otContent_, t, Ay_ + 2, 1, 3);
    auto* label = d.newText(otContent_, utils::sec2Min(t), t, Ay_ + 2 + 5 + (fs_ + 2) / 2, deps_.fontName, fs_ + 2);
    label->id = QStringLiteral("otTime%1").arg(t);
    lastLabel_ = t;
    if (int(std::ceil(double(t) / kLabelEvery)) > xLimitOt_) {
        otContentWidth_ = t + 20;
        // The target is kept apart from the content's x, which lags behind while a transition
        // runs; reading x here would lose part of the way. The visibility test below uses the
        // target for the same reason.
        otScrollTarget_ -= kLabelEvery;
        // A label that the strip's left edge would cut ("01:00" shown as ":00") goes.
        for (plat::DisplayObject* c : otContent_->children())
            if (auto* l = qobject_cast<plat::Text*>(c); l && l->id.startsWith(QLatin1String("otTime")))
                l->setVisible(l->x() - l->width() / 2 >= -otScrollTarget_);
        plat::TransitionParams p;
        p.time = 200;
        p.props = {{plat::Prop::X, otScrollTarget_}};
        scope_.to(otContent_, p);
    }
}

// The present position, which differs from the target during a scroll.
double XHairChart::otScroll() const { return otContent_ ? otContent_->x() : 0; }

// All rows share the running position otBars_, so a change of box continues in another row where
// the last one ended. Numbers outside 1 to 9 take no room on the strip.
void XHairChart::addOtBar(int k) {
    if (k < 1 || k > xhair::kBoxCount) return;
    ++otBars_;
    times_.overTimeBoxIndexes.push_back(k);
    if (plat::Bands* row = otRows_[size_t(k - 1)]) {
        // One band per run of seconds in the same row.
        std::vector<plat::Bands::Band> bands = row->bands();
        // Bar 1 spans 0.5 to 1.5 and so centres on second 1. Three bars in one row make one band
        // with left 0.5 and width 3; if the box then changes and returns at bar 6, a new band
        // starts at 5.5. The small tolerance absorbs rounding in the sum.
        const double left = otBars_ - 0.5;
        if (!bands.empty() && std::abs(bands.back().left + bands.back().width - left) < 1e-9) {
            bands.back().width += 1;
        } else {
            bands.push_back({left, 1, argbOf(QString::fromLatin1(xhair::boxesTbl()[size_t(k - 1)].overTimeColor))});
        }
        row->setBands(std::move(bands));
    }
    // Adds the next label as soon as the bars reach the last one, so that a label is always ahead
    // of them.
    if (otBars_ >= lastLabel_) addTimeLabel(lastLabel_ + kLabelEvery);
}

// Points are chart positions, not stress and performance. The very first one makes a line of no
// length, which later points extend.
void XHairChart::drawPathLine(QPointF p) {
    const QPointF from = times_.pathValues.empty() ? p : times_.pathValues.back();
    if (!path_) {
        path_ = deps_.display.newLine(curve_, from.x(), from.y(), p.x(), p.y());
        path_->id = QStringLiteral("xHairPath");
        path_->setStrokeWidth(1);
        if (const auto c = tavrik::getColor(QStringLiteral("purpleDark")))
            path_->setStrokeColor((*c)[0], (*c)[1], (*c)[2]);
    } else {
        path_->append(p.x(), p.y());
    }
    times_.pathValues.push_back(p);
}

// One call stands for one second of the session. It returns Flow's share of all calls so far in
// percent, this one included.
int XHairChart::updateChart(double bfv, double stress) {
    // 1. Performance.
    double y = 0;
    // Without a performance value the bar keeps its place and the steps below work with 0.
    if (const auto perf = xhair::performanceOf(bfv)) {
        y = *perf;
        if (yBar_) yBar_->setY(planePoint(0, y).y());
    }
    // 2. Stress, capped at 100.
    const double x = std::isfinite(stress) ? std::min(stress, 100.0) : 0.0;
    if (xBar_) xBar_->setX(planePoint(x, 0).x());
    if (deps_.orvell) {
        deps_.orvell->neurogramX = x;
        deps_.orvell->neurogramY = y;
    }
    if (bfvTxt_) bfvTxt_->setText(QStringLiteral("BFV ") + xhair::numberText(bfv));
    // Counted even when no box is hit, which happens only for stress that rounds below 0; the box
    // shares then add up to less than 100.
    ++times_.totalTime;
    times_.bfv = std::isfinite(bfv) ? bfv : 0;
    times_.zazovo = x;

    const int box = xhair::boxAt(x, y);
    if (box > 0) {
        const xhair::Box& b = xhair::boxesTbl()[size_t(box - 1)];
        ++times_.counts[size_t(box - 1)];
        if (deps_.orvell) deps_.orvell->neurogramState = QString::fromLatin1(b.id);
        // Clears the highlights of the call before; it has to come ahead of the lines that show
        // new ones.
        updateCurveBoxes();
        if (plat::Image* img = picture(box)) img->setVisible(true);
        // Near the border between Distracted and Disengaged, at 67/68, both pictures light up.
        // Stress 60 with performance 70 is Distracted, yet shows Disengaged as well; at 71 only
        // its own picture shows.
        const double Y = std::floor(y + 0.5);
        if (Y >= 50 && Y <= 70) {
            if (box == kDistracted && deImg_) deImg_->setVisible(true);
            if (box == kDisengaged && ieImg_) ieImg_->setVisible(true);
        }
    }
    // Reads the bars' positions, so it must follow the moves above.
    if (deps_.settings && deps_.settings->getBool(QStringLiteral("drawFPS"), false) && xBar_ && yBar_)
        drawPathLine(QPointF(xBar_->x(), yBar_->y()));
    const int flow = xhair::percentOf(times_.counts[0], times_.totalTime);

    AppState& st = deps_.state;
    const bool onView = st.curBrainTrainScreen == QLatin1String("xHair") ||
                        st.curBrainTrainScreen == QLatin1String("xHairOT");
    if (box == kFlowBox) {
        st.isNeurogramFlowBoxOn = true;
        // The callback runs on every update, not just on a change, and so must bear being told the
        // same state repeatedly. Switching on needs the setting; switching off does not.
        if (onView && deps_.settings && deps_.settings->getBool(QStringLiteral("neuroAudioFeedback"), false) &&
            deps_.toggleFlowAudio)
            deps_.toggleFlowAudio(true);
    } else {
        st.isNeurogramFlowBoxOn = false;
        if (onView && deps_.toggleFlowAudio) deps_.toggleFlowAudio(false);
    }
    if (box > 0) addOtBar(box);
    return flow;
}

// Resets the figures only; nothing drawn changes. The next update counts as the first, so the Flow
// share it returns is either 0 or 100.
void XHairChart::resetBarValues() {
    times_.bfv = 0;
    times_.zazovo = 0;
    times_.totalTime = 0;
    times_.counts = {};
    times_.pathValues.clear();
}

// Empties the rows but keeps their objects for reuse; the next bar starts at 0.5 again.
void XHairChart::clear() {
    for (auto& row : otRows_)
        if (row) row->setBands({});
    otBars_ = 0;
}

} // namespace training
