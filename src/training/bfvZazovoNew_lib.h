#pragma once
// An earlier neurogram: each second's stress value (across) and a
// performance taken from the BFV (up: 100 at BFV 8, 0 at BFV 18, negative
// above) on an opaque white chart with black axes, nine named boxes, the
// cross-hair background picture and the four highlight pictures. Both axes
// run in elevenths, so 100 sits at ten elevenths of each. An update moves
// the cross-hair, counts the second in the first box whose ranges hold the
// stress and the performance as they are (not rounded; a value between two
// boxes' ranges counts in none) and shows that box's highlight, if it has
// one. It writes no shared state and plays nothing. The neurogram of the
// chart page is the chart in use; this one is kept for the screens that
// may show it again.
#include <QHash>
#include <QPointer>
#include <QString>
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

class BfvZazovoNewChart {
public:
    struct Box {
        const char* name;
        int stressFrom, stressTo;   // inclusive
        int perfFrom, perfTo;
        int r, g, b;                // of 255
        const char* picture;        // the highlight's field, or nullptr
    };
    static const std::array<Box, 9>& boxesTbl();

    struct Deps {
        plat::Display& display;
        double screenWidth = 320;    // _W
        double screenHeight = 480;   // _H
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        QString fontNameMedium = QStringLiteral("Lexend-Medium.ttf");
    };
    struct Options {
        std::optional<double> width, height;   // default the screen's
        double fontSize = 7;
        std::optional<double> yPos;            // the vertical centre; default half the screen height
    };

    BfvZazovoNewChart(Deps deps, const Options& options, plat::Group* parent = nullptr);
    BfvZazovoNewChart(const BfvZazovoNewChart&) = delete;
    BfvZazovoNewChart& operator=(const BfvZazovoNewChart&) = delete;

    plat::Group* group() const { return grp_.data(); }

    void updateChart(double bfv, double stress);
    // Rebuilds the box labels; with percentages (table order) each name moves
    // up and its percentage goes under it ("0%" for a missing entry).
    void drawBoxes(const std::optional<std::vector<double>>& percentages = std::nullopt);
    // Shows the highlight of the box with this name, if it has one, leaving
    // the others; without a name hides all four.
    void updateCurveBoxes(const std::optional<QString>& name = std::nullopt);
    // bfv, zazovo, totalTime and the nine counts to 0.
    void resetBarValues();
    void clear();

    // --- state ---
    double bfv() const { return bfv_; }
    double zazovo() const { return zazovo_; }
    int totalTime() const { return totalTime_; }
    int count(const QString& name) const { return counts_.value(name); }
    double lastPerformance() const { return perf_; }
    // Group coordinates of the plot.
    double originX() const { return ox_; }
    double baseLine() const { return base_; }
    double axisWidth() const { return ax_; }
    double axisHeight() const { return ay_; }
    plat::Rect* xBar() const { return xBar_.data(); }
    plat::Rect* yBar() const { return yBar_.data(); }
    plat::Text* bfvTxt() const { return bfvTxt_.data(); }
    // The highlight picture of a box name, or null.
    plat::Image* highlight(const QString& name) const;
    plat::Group* labels() const { return labels_.data(); }

private:
    Deps deps_;
    double w_, h_, fs_, yPos_;
    double left_ = 0, ox_ = 0, base_ = 0, ax_ = 0, ay_ = 0, g_ = 0, s_ = 0;
    QPointer<plat::Group> grp_, view_, labels_;
    QPointer<plat::Rect> xBar_, yBar_;
    QPointer<plat::Text> bfvTxt_;
    QHash<QString, QPointer<plat::Image>> pictures_;   // by box name
    QHash<QString, int> counts_;
    double bfv_ = 0, zazovo_ = 0, perf_ = 0;
    int totalTime_ = 0;
};

} // namespace training
