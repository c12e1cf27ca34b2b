#pragma once
// The neurogram: each logged second of a session becomes a point on a plane
// with STRESS across and PERFORMANCE up. The chart counts the seconds that
// fall into each of nine named boxes, returns the share of seconds in
// "Flow", asks for the reward music while the point is in "Flow" on the
// neurogram views, and keeps an over-time strip in which every counted
// second is one bar in its box's row.
//
// Two views share one group: the cross-hair plane (`curveChartGrp`, shown at
// first) and the over-time strip (`overTimeChartGrp`, hidden); the chart
// page switches them by their visibility. An update moves two bars and a
// text, extends one band of the strip and, with `drawFPS`, the path line:
// nothing is rebuilt, so a long session costs no more per second than a
// short one.
#include "platform/display.h"
#include "platform/scope.h"

#include <QJsonObject>
#include <QPointF>
#include <QRectF>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

struct AppState;
class SettingsData;

namespace headband {
class Orvell;
}

namespace training {

namespace xhair {

inline constexpr int kBoxCount = 9;

struct Box {
    const char* id;              // also the name shown and the key of the time record
    int startX, endX;            // stress, inclusive
    int startY, endY;            // performance, inclusive
    std::array<int, 3> color;    // of 255
    const char* overTimeColor;   // six hex digits
    const char* picture;         // the overlay picture shown for the box, or nullptr
};
// The nine boxes in their fixed order ("Flow" first, "Burn out" last).
const std::array<Box, kBoxCount>& boxesTbl();

// Performance of a BFV: 100 - (bfv - 8) x 10 from 8 to 18 inclusive, none
// outside (the chart then counts performance 0 and leaves its bar).
std::optional<double> performanceOf(double bfv);
// The box (1..9) of a point after rounding each coordinate half up; 0 when
// none holds it (a stress that rounds below 0).
int boxAt(double stress, double performance);
// The part of the plane whose points box k (1..9) counts: its whole-number
// ranges widened by half a unit either side, as boxAt rounds, kept within
// 0..100. The chart draws each box, its label and its highlight over
// exactly this part, so a second drawn inside a box is counted in it.
struct PlaneRange {
    double stressFrom, stressTo;
    double performanceFrom, performanceTo;
};
PlaneRange boxPlane(int box);
// count x 100 / total, rounded half up; 0 without seconds.
int percentOf(int count, int total);
// A number as the chart writes it: %.14g.
QString numberText(double v);

// The time record of a chart, stored whole in the report record.
struct TimeValues {
    double bfv = 0;
    double zazovo = 0;
    int totalTime = 0;
    std::array<int, kBoxCount> counts{};      // in table order
    std::vector<QPointF> pathValues;
    std::vector<int> overTimeBoxIndexes;      // 1..9, oldest first
    int count(const QString& id) const;
    QJsonObject toJson() const;
};
// The report's percentages of a stored time record in table order (looked
// up by box id), or none when it counted no second.
std::optional<std::vector<int>> reportPercentages(const QJsonObject& timeValues);

} // namespace xhair

class XHairChart {
public:
    struct Deps {
        plat::Display& display;
        plat::Scheduler& scheduler;
        plat::Transitions& transitions;   // the over-time strip's scroll
        AppState& state;                  // curBrainTrainScreen, isNeurogramFlowBoxOn
        const SettingsData* settings = nullptr;   // drawFPS, neuroAudioFeedback; absent: both off
        headband::Orvell* orvell = nullptr;       // neurogramX, neurogramY, neurogramState
        std::function<void(bool on)> toggleFlowAudio;   // the reward music; may be empty
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        QString fontNameMedium = QStringLiteral("Lexend-Medium.ttf");
    };
    // Measures in content units; absent ones take the screen's (_W, _H, _H x 0.5).
    struct Options {
        std::optional<double> width, height, yPos;
        double fontSize = 7;
    };
    static constexpr double kAxisX = 30;        // the cross-hair plane's y axis
    static constexpr double kOtAxisX = 55;      // the over-time strip's y axis
    static constexpr int kLabelEvery = 30;      // seconds between two time labels

    XHairChart(Deps deps, Options options);
    ~XHairChart();
    // A past session's neurogram, as the end-of-session report and the
    // reports history show it: the chart in a band of the page (width - 10
    // wide, from top down height), inserted into parent, with the boxes'
    // shares and the four curve pictures.
    static std::unique_ptr<XHairChart> newSummary(Deps deps, plat::Group* parent, double width, double top,
                                                  double height, const std::optional<std::vector<int>>& shares);
    XHairChart(const XHairChart&) = delete;
    XHairChart& operator=(const XHairChart&) = delete;

    // The chart's group, made in the stage; the caller inserts and places
    // it, and it goes with the chart.
    plat::Group* group() const { return group_.data(); }
    plat::Group* curveChartGrp() const { return curve_.data(); }
    plat::Group* overTimeChartGrp() const { return overTime_.data(); }

    // One second: the BFV and the stress value (the Low Alpha mean); returns
    // the Flow percentage.
    int updateChart(double bfv, double stress);
    // The box labels, with a percentage under each name when a list is given
    // ("0%" for entries the list lacks).
    void drawBoxes(const std::optional<std::vector<int>>& percentages = std::nullopt);
    // Shows the overlay picture of a box (when it has one); without an id hides all four.
    void updateCurveBoxes(const std::optional<QString>& id = std::nullopt);
    void addOtBar(int box);
    void drawPathLine(QPointF point);
    // Zeroes the time record's values and counts and empties the path
    // points; the strip, the path line and the pictures stay.
    void resetBarValues();
    void clear();

    // Where the cross-hair's centre sits for a point of the plane, in the
    // chart's own units (those of its group).
    QPointF planePoint(double stress, double performance) const;
    // Box k (1..9) as drawn, in the chart's own units: the box rectangle,
    // the place of its label and of its highlight picture.
    QRectF boxRect(int box) const;

    const xhair::TimeValues& timeValues() const { return times_; }
    double chartWidth() const { return W_; }
    double chartHeight() const { return H_; }
    double baseLine() const { return B_; }
    double axisWidth() const { return Ax_; }
    double axisHeight() const { return Ay_; }
    int xLimitOt() const { return xLimitOt_; }
    int otBarCount() const { return otBars_; }
    // The over-time strip's content width and scroll offset (0 or negative).
    double otContentWidth() const { return otContentWidth_; }
    double otScroll() const;

private:
    void buildCurve();
    void buildOverTime();
    void addTimeLabel(int t);
    plat::Image* picture(int box) const;

    Deps deps_;
    double W_, H_, fs_, yPos_, B_, Ax_, Ay_;
    double otLength_ = 0, rowHeight_ = 0;
    QPointer<plat::Group> group_, curve_, overTime_, labels_;
    QPointer<plat::Rect> xBar_, yBar_;
    QPointer<plat::Text> bfvTxt_;
    QPointer<plat::Image> calmImg_, ieImg_, deImg_, boImg_;
    QPointer<plat::Path> path_;
    QPointer<plat::Group> otView_, otContent_;
    std::array<QPointer<plat::Bands>, xhair::kBoxCount> otRows_;
    QPointer<plat::DisplayObject> toggleBtn_;
    xhair::TimeValues times_;
    int otBars_ = 0;
    int lastLabel_ = 0;                  // seconds of the last time label made
    int xLimitOt_ = 0;
    double otContentWidth_ = 0;
    double otScrollTarget_ = 0;
    plat::Scope scope_;
};

} // namespace training
