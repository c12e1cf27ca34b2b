#pragma once
// The line chart: a list of values drawn as a blue polyline over a left
// value axis rounded to hundreds and a bottom axis with one label at its
// right end (the Go/No-Go results page draws its response times with it).
//
// Scale: with no values the axis runs from 0 to 2000; otherwise from the
// smallest value rounded down to a hundred (U) to the largest rounded up to
// a hundred (T). The axis is labelled every 100, or every 200 when it spans
// more than 1000, each label after the first with a "-" tick; T is always
// the top label, added when the steps skip it. When every value is the
// same multiple of 100 the axis spans the 100 above it, so the line lies on
// the bottom axis. Points are spread evenly from the left edge to the right
// end; a single value draws no line.
#include <QString>
#include <optional>
#include <vector>

namespace plat {
class Display;
class Group;
} // namespace plat

namespace training::lineChart {

// The screen facts the chart's defaults follow (the start-up's display globals).
struct Deps {
    plat::Display& display;
    double screenWidth = 320;    // _W
    double screenHeight = 480;   // _H
    QString fontName = QStringLiteral("Lexend-Regular.ttf");
};

struct Options {
    QString label = QStringLiteral("60");   // written under the right end of the bottom axis
    std::optional<double> width;            // default _W x 0.83
    std::optional<double> height;           // default _H x 0.4
    std::optional<double> x;                // left edge; default (_W - width) / 2
    std::optional<double> y;                // top; default 0
};

struct Scale {
    double top = 2000;      // T
    double bottom = 0;      // U
    double step = 200;      // between two labels
    // The label values from the bottom up; the last is T.
    std::vector<double> labels;
    double range() const { return top - bottom; }
};
Scale scaleFor(const std::vector<double>& values);

// Value axis and line colour, of 255.
inline constexpr double kAxisGrey = 0.7;
inline constexpr int kLineRed = 0, kLineGreen = 137, kLineBlue = 255;

// The chart group; its children carry the ids "lineChartXAxis",
// "lineChartYAxis", "lineChartEndLabel", "lineChartLabel_<value>",
// "lineChartTick_<value>" and "lineChartSegment_<n>" (n from 1).
plat::Group* drawLineChart(const Deps& deps, const std::vector<double>& values, const Options& options = {},
                           plat::Group* parent = nullptr);

} // namespace training::lineChart
