// The BFV histogram: bin rules, axis scale and drawing.
#include "training/rawBfvChart_lib.h"

#include "core/AppState.h"
#include "platform/storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace training {

namespace bfvhist {

namespace {
// Rounded to two decimals as printf's %.2f does, and read back.
double twoDecimals(double v) { return QString::asprintf("%.2f", v).toDouble(); }
} // namespace

// 12.37 has whole part 12 and quarter 1, so it lands in (12 - 9) x 4 + 1 + 1 = 14. Rounding comes
// first and can move a value across the range's ends: 8.996 becomes 9.00 and counts in bin 1,
// 15.996 becomes 16.00 and gives 0. The bin stays a double until the range check, so a huge value
// is never converted to int.
int binOf(double value) {
    if (!std::isfinite(value)) return 0;
    const double v = twoDecimals(value);
    if (v < kMinValue) return 0;
    const double whole = std::floor(v), f = v - whole;
    const int q = f > 0.75 ? 3 : f > 0.5 ? 2 : f > 0.25 ? 1 : 0;
    const double bin = (whole - kMinValue) * 4 + q + 1;
    return bin >= 1 && bin <= kTotalX ? int(bin) : 0;
}

int averageBin(double average) { return binOf(average); }

// The step grows with m so that there are at most ten ticks: 250 gives 10 ticks of 25, 260 gives 6
// of 50 (top 300), 620 gives 7 of 100 (top 700). A largest count of 0 gives no ticks and yLimit 0,
// which callers must test before dividing by it.
Scale scaleFor(int m) {
    Scale s;
    m = std::max(0, m);
    s.step = m <= 250 ? 25 : m <= 500 ? 50 : 50 * int(std::ceil(m / 500.0));
    s.ticks = int(std::ceil(double(m) / s.step));
    s.yLimit = s.ticks * s.step;
    s.smallLabels = m > 999;
    return s;
}

std::vector<double> rawBfvValues(const QString& text) {
    std::vector<double> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(','));
        if (fields.size() < 26) continue;
        bool ok = false;
        const double v = fields[25].trimmed().toDouble(&ok);
        if (ok && std::isfinite(v) && v > 9) out.push_back(v);
    }
    return out;
}

} // namespace bfvhist

namespace {
const QColor kBlue = QColor(21, 125, 235);
}

// The initializers build on each other (B_ reads yPos_ and H_, the defaults read deps_), so the
// members' declaration order must stay as it is. Counts are filled before build, which derives the
// axis from them; a list file that loads replaces the counts given in dataTbl.
RawBfvChart::RawBfvChart(Deps deps, Options o)
    : deps_(std::move(deps)),
      W_(o.width.value_or(deps_.display.contentWidth())),
      H_(o.height.value_or(deps_.display.contentHeight())),
      fs_(o.fontSize),
      yPos_(o.yPos.value_or(deps_.display.contentHeight() * 0.5)),
      B_(yPos_ + H_ / 2 - 10),
      Ay_(H_ - 20) {
    resetBarValues(o.dataTbl);
    if (!o.csvFileName.isEmpty()) updateBFVDataTable(o.csvFileName);
    build();
}

// The group may already have been destroyed with its parent; the QPointer is null then and nothing
// is removed twice.
RawBfvChart::~RawBfvChart() {
    if (group_) group_->removeSelf();
}

void RawBfvChart::build() {
    plat::Display& d = deps_.display;
    group_ = d.newGroup(nullptr);
    group_->id = QStringLiteral("rawBfvChart");
    plat::Group* g = group_;
    // An almost invisible rectangle covering the full W_ by H_ area, beyond what the axes and bars
    // themselves occupy.
    auto* extent = d.newRect(g, d.contentWidth() * 0.5, yPos_, W_, H_);
    extent->setFillColor(1, 1, 1);
    extent->setAlpha(0.01);
    d.newRect(g, 20, B_ - Ay_ / 2, 1, Ay_);

    avgTxt_ = d.newText(g, QString(), 40, B_ - Ay_ - 20, deps_.fontName, 2 * fs_);
    avgTxt_->setAnchor(0, 0.5);
    avgTxt_->setPos(40, B_ - Ay_ - 20);
    avgTxt_->id = QStringLiteral("bfvAvgTxt");

    // The only place where the axis is computed. Later counts change the bars but not scale_,
    // which is why isYLimitExceed exists. With all counts 0 the tick loop does not run, so nothing
    // is divided by zero ticks.
    scale_ = bfvhist::scaleFor(*std::max_element(counts_.begin(), counts_.end()));
    const double labelSize = scale_.smallLabels ? fs_ : fs_ + 2;
    for (int i = 1; i <= scale_.ticks; ++i) {
        const double y = B_ - i * Ay_ / scale_.ticks;
        auto* tick = d.newRect(g, 22.5, y, 5, 1);
        Q_UNUSED(tick);
        auto* label = d.newText(g, QString::number(i * scale_.step), 18, y - 1, deps_.fontName, labelSize);
        label->setAnchor(1, 0.5);
        label->setPos(18, y - 1);
        label->id = QStringLiteral("histYLabel%1").arg(i);
        auto* grid = d.newRect(g, 20 + (W_ - 20) / 2, y, W_ - 20, 1);
        grid->setFillColor(1, 1, 1, 0.5);
        grid->setAlpha(0.5);
    }
    d.newRect(g, 20 + (W_ - 20) / 2, B_, W_ - 20, 1);
    // 28 bins need 29 edge labels, the last reading 16.00. With W_ = 320, s is 10: edge 1 stands
    // at x = 32, edge 2 at 42 and bar 1 midway at 37.
    const double s = (W_ - 20) / 30;
    for (int i = 1; i <= 29; ++i) {
        const double x = 22 + i * s;
        d.newRect(g, x, B_, 1, 5);
        auto* label = d.newText(g, QString::asprintf("%.2f", bfvhist::lowerEdge(i)), x, B_ + 5, deps_.fontName,
                                fs_ + 2);
        label->setAnchor(1, 0.5);
        label->setPos(x, B_ + 5);
        label->setRotation(-60);
    }
    for (int k = 1; k <= bfvhist::kTotalX; ++k) {
        auto* bar = d.newRect(g, 22 + k * s + s / 2, B_, 5, 1);
        // Anchored at its bottom edge, so setBarHeight makes the bar grow upward from the base
        // line.
        bar->setAnchor(0.5, 1);
        bar->setPos(22 + k * s + s / 2, B_);
        bar->setFillColor(kBlue.redF(), kBlue.greenF(), kBlue.blueF());
        bar->id = QStringLiteral("histBar%1").arg(k);
        bar->props.insert(QStringLiteral("value"), bfvhist::lowerEdge(k));
        bars_[size_t(k - 1)] = bar;
        const int c = counts_[size_t(k - 1)];
        setBarHeight(k, scale_.yLimit > 0 && c > 0 ? Ay_ * std::min(1.0, double(c) / scale_.yLimit) : 0);
    }
    d.newRect(g, 20, B_, 1, 1);
}

// An empty bin's bar is hidden rather than removed, so it can reappear with a later count; its
// height is kept at 0.01 or more, never zero. Nothing happens once the bar object is gone.
void RawBfvChart::setBarHeight(int bin, double h) {
    plat::Rect* bar = this->bar(bin);
    if (!bar) return;
    bar->setVisible(h > 0);
    bar->setSize(5, std::max(h, 0.01));
}

void RawBfvChart::addToBarValues(const std::optional<double>& value) {
    if (!value) return;
    // Bin 0 means out of range and is not counted; the other bins are 1-based, the array 0-based.
    if (const int bin = bfvhist::binOf(*value)) ++counts_[size_t(bin - 1)];
}

void RawBfvChart::addToBarValues(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Texts such as "nan" or "inf" parse as numbers, but binOf gives 0 for them, so they are not
    // counted either.
    if (ok) addToBarValues(std::optional<double>(v));
}

void RawBfvChart::updateChart() {
    for (int k = 1; k <= bfvhist::kTotalX; ++k) {
        const int c = counts_[size_t(k - 1)];
        // A chart built without counts has no axis yet: a count fills the plot.
        const double h = c <= 0 ? 0 : scale_.yLimit > 0 ? (H_ - 20) * std::min(1.0, double(c) / scale_.yLimit) : Ay_;
        // Every bar is painted blue again before one turns red, so the mark of an earlier average
        // does not linger. Heights are capped at the plot's top for counts above yLimit.
        setBarHeight(k, h);
        if (plat::Rect* b = bar(k)) b->setFillColor(kBlue.redF(), kBlue.greenF(), kBlue.blueF());
    }
    const double avg = deps_.state.bfvSessionAverage;
    // The average is read from the shared state at each call. One outside the range gives bin 0,
    // for which bar returns null, so no bar turns red.
    marked_ = bfvhist::averageBin(avg);
    if (plat::Rect* b = bar(marked_)) b->setFillColor(1, 0, 0);
    if (avgTxt_) avgTxt_->setText(QStringLiteral("AVG BFV ") + QString::asprintf("%.14g", std::isfinite(avg) ? avg : 0.0));
}

bool RawBfvChart::isYLimitExceed() const {
    // A count equal to the top still fits. A chart built without counts has yLimit 0, so its first
    // counted value already makes this true.
    return *std::max_element(counts_.begin(), counts_.end()) > scale_.yLimit;
}

void RawBfvChart::resetBarValues(const std::vector<int>& values) {
    // Negative counts become 0 and entries past the 28th are ignored. The bars keep their heights
    // until updateChart runs.
    for (int k = 0; k < bfvhist::kTotalX; ++k) counts_[size_t(k)] = size_t(k) < values.size() ? std::max(0, values[size_t(k)]) : 0;
}

// Without storage or a loadable list the present counts stay. Once the list has loaded they are
// replaced, and become all 0 when it is empty, names no usable session file, or that file cannot
// be read. Neither axis nor bars are redrawn here.
void RawBfvChart::updateBFVDataTable(const QString& listFile) {
    if (!deps_.storage) return;
    const auto doc = deps_.storage->loadJson(listFile);
    if (!doc) return;
    QString sessionFile;
    if (doc->isArray() && !doc->array().isEmpty())
        sessionFile = doc->array().last().toObject().value("sessionDataFile").toString();
    // The list may come from the cloud copy: only a plain name in the
    // documents folder is read, never a path that leads elsewhere.
    if (sessionFile.contains(QLatin1Char('/')) || sessionFile.contains(QLatin1Char('\\')) ||
        sessionFile.contains(QLatin1String("..")))
        sessionFile.clear();
    QString text;
    if (!sessionFile.isEmpty())
        if (auto t = deps_.storage->readText(sessionFile)) text = *t;
    counts_ = {};
    for (double v : bfvhist::rawBfvValues(text)) addToBarValues(std::optional<double>(v));
}

// Takes away the bars and the average text and zeroes the counts; the group with its axes and
// labels stays until the destructor. Emptying bars_ makes bar return null from here on, so later
// height and colour changes have no effect.
void RawBfvChart::clear() {
    for (auto& b : bars_)
        if (b) b->removeSelf();
    bars_ = {};
    counts_ = {};
    if (avgTxt_) avgTxt_->removeSelf();
}

} // namespace training
