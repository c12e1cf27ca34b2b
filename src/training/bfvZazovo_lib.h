#pragma once
// An earlier cross-hair chart on a PLASTICITY (BFV, across, 7 to 19
// labelled 8 to 18) by STRESS (up, 0 to 100) plane, black on white. Each
// update moves the cross-hair and counts the second in every one of six
// overlapping states whose ranges (both ends included, values as they are)
// hold it: a second may count in several states or in none.
#include <QHash>
#include <QPointer>
#include <QString>
#include <array>
#include <optional>

namespace plat {
class Display;
class Group;
class Rect;
class Text;
} // namespace plat

namespace training {

class BfvZazovoChart {
public:
    struct State {
        const char* counter;
        double stressFrom, stressTo;
        double bfvFrom, bfvTo;
    };
    static const std::array<State, 6>& states();
    static constexpr double kMinValue = 8, kMaxValue = 18, kInc = 1, kTotalX = 10;

    struct Deps {
        plat::Display& display;
        double screenWidth = 320;    // _W
        double screenHeight = 480;   // _H
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        QString fontNameMedium = QStringLiteral("Lexend-Medium.ttf");
    };
    struct Options {
        std::optional<double> width, height;
        double fontSize = 7;
        std::optional<double> yPos;
    };

    BfvZazovoChart(Deps deps, const Options& options, plat::Group* parent = nullptr);
    BfvZazovoChart(const BfvZazovoChart&) = delete;
    BfvZazovoChart& operator=(const BfvZazovoChart&) = delete;

    plat::Group* group() const { return grp_.data(); }
    void updateChart(double bfv, double stress);
    // totalTime and the six counts to 0.
    void resetBarValues();
    // Also empties the time record.
    void clear();

    // "totalTime" and the six counts.
    const QHash<QString, int>& timeValues() const { return timeValues_; }
    int count(const QString& key) const { return timeValues_.value(key); }
    double originX() const { return ox_; }
    double baseLine() const { return base_; }
    double xGap() const { return s_; }
    double yGap() const { return g_; }
    double axisHeight() const { return ay_; }
    plat::Rect* xBar() const { return xBar_.data(); }
    plat::Rect* yBar() const { return yBar_.data(); }
    plat::Text* bfvTxt() const { return bfvTxt_.data(); }

private:
    Deps deps_;
    double w_, h_, fs_, yPos_;
    double ox_ = 0, base_ = 0, ax_ = 0, ay_ = 0, g_ = 0, s_ = 0;
    QPointer<plat::Group> grp_;
    QPointer<plat::Rect> xBar_, yBar_;
    QPointer<plat::Text> bfvTxt_;
    QHash<QString, int> timeValues_;
};

} // namespace training
