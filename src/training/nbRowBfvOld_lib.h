#pragma once
// An earlier BFV histogram: 20 bins of 0.25 from 9.00 to 14.00 (a value is
// rounded to two decimals; a bin holds its upper edge, the first its lower
// edge too; values from 14.00 up are not counted), drawn as blue bars on
// an opaque white chart with black axes, on a scale of 25 a tick. The
// module keeps one chart: a new one replaces the one before. The counts
// start empty, and nothing is counted until resetBarValues has made the 20
// bins (or the chart was made from counts).
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

namespace plat {
class Display;
class Group;
class Rect;
} // namespace plat

namespace training {

class NbRowBfvOld {
public:
    static constexpr double kMinValue = 9, kMaxValue = 14, kInc = 0.25;
    static constexpr int kTotalX = 20;
    static constexpr int kStep = 25;

    struct Deps {
        plat::Display& display;
        double screenWidth = 320;    // _W
        double screenHeight = 480;   // _H
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
    };
    struct Options {
        std::optional<double> width, height;
        double fontSize = 7;
        std::optional<double> yPos;
        std::optional<std::vector<int>> dataTbl;   // counts in bin order; missing entries 0
    };
    explicit NbRowBfvOld(Deps deps);
    ~NbRowBfvOld();
    NbRowBfvOld(const NbRowBfvOld&) = delete;
    NbRowBfvOld& operator=(const NbRowBfvOld&) = delete;

    // Removes the chart made before and builds one (in parent, the stage when null).
    plat::Group* new_(const Options& options, plat::Group* parent = nullptr);
    // The bin (1..20) of a value, 0 for none.
    static int binOf(double value);
    void addToBarValues(std::optional<double> value);
    // The bar heights from the counts.
    void updateChart();
    bool isYLimitExceed() const;
    // All 20 counts to 0.
    void resetBarValues();
    // Empties the bars and removes the chart.
    void clear();

    plat::Group* grp() const { return grp_.data(); }
    const std::vector<int>& barvalues() const { return barvalues_; }
    int yLimit() const { return yLimit_; }
    int tickCount() const { return ticks_; }
    const std::vector<QPointer<plat::Rect>>& bars() const { return bars_; }
    double chartWidth() const { return w_; }
    double chartHeight() const { return h_; }

private:
    Deps deps_;
    QPointer<plat::Group> grp_;
    std::vector<int> barvalues_;
    std::vector<QPointer<plat::Rect>> bars_;
    int yLimit_ = kStep;
    int ticks_ = 1;
    double w_ = 0, h_ = 0, base_ = 0;
};

} // namespace training
