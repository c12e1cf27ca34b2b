#pragma once
// The pillar bars: lifestyle-pillar entries as stacked columns, one per
// entry from the left in list order, the six ratings piled from
// "environment" at the bottom to "mood" on top, each rating of 10 taking a
// sixth of the plot (six tens fill it), with the entry's month and day under
// its column, a value axis with the given labels spread evenly, and a row of
// colour squares and texts under the plot. The group fades in over 200 ms;
// the caller places and removes it.
#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace plat {
class Display;
class Group;
} // namespace plat

namespace training::quorin_chartsLib {

// The pillars in the order of the colour table and the legend.
inline constexpr std::array<const char*, 6> kPillars{"mood", "nutrition", "rest", "practice", "fitness", "environment"};
// The default colour table (hex texts); only the first six are drawn.
QStringList defaultColorTable();

struct Deps {
    plat::Display& display;
    QString fontName = QStringLiteral("Lexend-Regular.ttf");
    bool isiPad = false;
};

struct Options {
    std::optional<double> chartWidth, chartHeight;   // default the content area's size
    std::optional<double> x, y;                      // the chart's centre; default the content area's centre
    QStringList legendTbl;                           // legend texts in pillar order; empty: no legend
    QString legendPosition = QStringLiteral("b");    // accepted; the legend always goes below the plot
    QStringList colorTable = defaultColorTable();
    QStringList yAxiesLbl{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};   // from the bottom up
    QJsonArray dataTbl;                              // pillar entries (performanceDate and the six ratings)
};

// A rating as the entry holds it (a number or a number text); 0 otherwise.
double rating(const QJsonValue& value);
// The column label of a "%b %d, %Y" date: the text without its last 6 characters.
QString dateLabel(const QString& performanceDate);

inline constexpr int kFadeMs = 200;
inline constexpr double kGrey = 215.0 / 255, kLegendGrey = 155.0 / 255;

// Ids: "pillarYAxis", "pillarXAxis", "pillarYLabel_<i>", "pillarDate_<i>",
// "pillarSegment_<i>_<pillar>", "pillarLegendSquare_<i>", "pillarLegendText_<i>" (i from 1).
plat::Group* newChart(const Deps& deps, const Options& options, plat::Group* parent = nullptr);

} // namespace training::quorin_chartsLib
