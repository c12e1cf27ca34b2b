#pragma once
// The smiley state chart: an older nine-box chart with the BFV across
// ("PLASTICITY", 7 to 19, labelled 8 to 18) and a stress value from 0 to 100
// up ("STRESS"), black on a white background. Each update moves a
// cross-hair to the point; the first box, in table order, whose ranges hold
// the point (both ends included) counts one more second and lights up in
// its colour with its picture and name, the others rest in grey with their
// picture at half opacity. The neurogram is the state chart in use; this
// one is built and kept for the screens that may show it again.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace plat {
class Display;
class Group;
class Image;
class Rect;
class Text;
} // namespace plat

namespace training {

class SmileyChart {
public:
    struct Box {
        const char* name;       // shown
        const char* picture;    // "images/chart/<picture>.png"
        double bfvFrom, bfvTo;
        double stressFrom, stressTo;
        const char* colour;     // hex
        const char* counter;    // key of timeValues
    };
    static const std::array<Box, 9>& boxes();

    static constexpr double kMinValue = 8, kMaxValue = 18, kInc = 1, kTotalX = 10;
    static constexpr double kYLimit = 100;

    struct Deps {
        plat::Display& display;
        double screenWidth = 320;    // _W
        double screenHeight = 480;   // _H
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
    };
    struct Options {
        std::optional<double> width, height;   // default the screen's
        double fontSize = 7;
        std::optional<double> yPos;            // the vertical centre; default half the screen height
        QString csvFileName;                   // accepted: the chart keeps no bins
    };

    SmileyChart(Deps deps, const Options& options, plat::Group* parent = nullptr);
    ~SmileyChart();
    SmileyChart(const SmileyChart&) = delete;
    SmileyChart& operator=(const SmileyChart&) = delete;

    plat::Group* group() const { return grp_.data(); }

    void updateChart(double bfv, double stress);
    // Every counter to 0 (totalTime too); the next update counts from 1.
    void resetBarValues();
    void resetAllBoxesColor();
    // Lights box n (1..9); other numbers do nothing.
    void highlightBox(int n);
    // The histogram's operations, without bins: they count and change nothing.
    void addToBarValues(double) {}
    void updateBFVDataTable(const QString&) {}
    bool isYLimitExceed() const;
    // Empties the counters and lists; the group stays, for the caller to remove.
    void clear();

    // --- state ---
    // Seconds per counter key and "totalTime".
    const QHash<QString, int>& timeValues() const { return timeValues_; }
    int count(const QString& key) const { return timeValues_.value(key); }
    double xGap() const { return xGap_; }
    double yGap() const { return yGap_; }
    // Where a BFV and a stress value lie on the chart (group coordinates).
    double xFor(double bfv) const { return ox_ + (bfv - 7) * xGap_; }
    double yFor(double stress) const { return oy_ - stress / 100 * ay_; }
    plat::Rect* xBar() const { return xBar_.data(); }
    plat::Rect* yBar() const { return yBar_.data(); }
    plat::Text* bfvTxt() const { return bfvTxt_.data(); }
    // The box lit now (1..9), 0 when none.
    int litBox() const { return lit_; }
    double chartWidth() const { return w_; }
    double chartHeight() const { return h_; }

private:
    struct BoxView {
        QPointer<plat::Group> group;
        QPointer<plat::Rect> rect;
        QPointer<plat::Image> picture;
        QPointer<plat::Group> label;
    };
    void setBoxLit(int index, bool lit);

    Deps deps_;
    double w_, h_, fs_, yPos_;
    double ox_ = 0, oy_ = 0, ax_ = 0, ay_ = 0, xGap_ = 0, yGap_ = 0;
    QPointer<plat::Group> grp_;
    QPointer<plat::Rect> xBar_, yBar_;
    QPointer<plat::Text> bfvTxt_;
    std::vector<BoxView> chartBoxes_;
    QHash<QString, int> timeValues_;
    std::vector<int> barvalues_;   // stays empty: the chart has no bins
    int lit_ = 0;
};

} // namespace training
