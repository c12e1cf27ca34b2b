/*
 * Turns a list of values into display objects in one group: the axes first, then labels and ticks,
 * then one line object for each pair of neighbouring values. scaleFor alone decides the value
 * range, and drawLineChart places labels and points with the same bottom and range, so the line
 * and the axis agree. Nothing is kept between calls.
 */
#include "training/lineChart.h"

#include "core/tavrikLib.h"
#include "platform/display.h"

#include <algorithm>
#include <cmath>

namespace training::lineChart {

namespace {

constexpr double kFontSize = 9;

// Fourteen significant digits keep a large label such as 1500000 out of exponent notation; the
// same text ends the label and tick ids.
QString numberText(double v) { return QString::number(v, 'g', 14); }

plat::Text* label(const Deps& deps, plat::Group* g, const QString& text, double x, double y, double anchorX) {
    auto* t = deps.display.newText(g, text, 0, 0, deps.fontName, kFontSize);
    t->setFillColor(1, 1, 1);
    t->setAnchor(anchorX, 0.5);
    t->setPos(x, y);
    return t;
}

} // namespace

Scale scaleFor(const std::vector<double>& values) {
    Scale s;
    if (!values.empty()) {
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        s.top = 100 * std::ceil(*hi / 100);
        s.bottom = 100 * std::floor(*lo / 100);
        // Equal ends would give a range of 0, and drawLineChart divides by the range: values that
        // are all 300 get an axis from 300 to 400.
        if (s.top == s.bottom) s.top += 100;
    }
    // Values from 230 to 1480 give an axis from 200 to 1500. The range of 1300 calls for steps of
    // 200, so the loop ends at 1400 and 1500 is added after it.
    s.step = s.range() > 1000 ? 200 : 100;
    for (double v = s.bottom; v <= s.top + 1e-9; v += s.step) s.labels.push_back(v);
    if (s.labels.back() < s.top) s.labels.push_back(s.top);
    return s;
}

plat::Group* drawLineChart(const Deps& deps, const std::vector<double>& values, const Options& o,
                           plat::Group* parent) {
    plat::Display& d = deps.display;
    const double w = o.width.value_or(deps.screenWidth * 0.83);
    const double h = o.height.value_or(deps.screenHeight * 0.4);
    const double x0 = o.x.value_or((deps.screenWidth - w) / 2);
    const double y0 = o.y.value_or(0);
    const double base = y0 + h;

    auto* g = d.newGroup(parent);
    g->id = QStringLiteral("lineChart");

    auto* xAxis = d.newLine(g, x0, base, x0 + w, base);
    xAxis->id = QStringLiteral("lineChartXAxis");
    xAxis->setStrokeWidth(2);
    xAxis->setStrokeColor(kAxisGrey, kAxisGrey, kAxisGrey);
    label(deps, g, o.label, x0 + w, base + 10, 0.5)->id = QStringLiteral("lineChartEndLabel");

    auto* yAxis = d.newLine(g, x0, y0, x0, base);
    yAxis->id = QStringLiteral("lineChartYAxis");
    yAxis->setStrokeWidth(2);
    yAxis->setStrokeColor(kAxisGrey, kAxisGrey, kAxisGrey);

    const Scale s = scaleFor(values);
    const double R = s.range();
    for (size_t j = 0; j < s.labels.size(); ++j) {
        const double v = s.labels[j];
        const double y = v >= s.top ? y0 : base - (v - s.bottom) * h / R;
        label(deps, g, numberText(v), x0 - 10, y, 1)->id = QStringLiteral("lineChartLabel_") + numberText(v);
        if (j > 0) label(deps, g, QStringLiteral("-"), x0, y - 1, 1)->id = QStringLiteral("lineChartTick_") + numberText(v);
    }

    const size_t n = values.size();
    if (n >= 2) {
        const tavrik::Color blue{kLineRed / 255.0, kLineGreen / 255.0, kLineBlue / 255.0};
        // Screen y grows downward, hence the subtraction from base. Dividing by n - 1 puts the
        // last point on the right end and relies on the check for two values: five values over a
        // width of 200 stand 50 apart.
        auto at = [&](size_t i) {
            return QPointF(x0 + double(i) * w / double(n - 1), base - (values[i] - s.bottom) * h / R);
        };
        for (size_t i = 1; i < n; ++i) {
            const QPointF a = at(i - 1), b = at(i);
            auto* seg = d.newLine(g, a.x(), a.y(), b.x(), b.y());
            seg->id = QStringLiteral("lineChartSegment_%1").arg(i);
            seg->setStrokeColor(blue[0], blue[1], blue[2]);
            tavrik::TavrikLib::setSharpStroke(seg, blue, 2);
        }
    }
    return g;
}

} // namespace training::lineChart
