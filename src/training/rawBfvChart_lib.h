#pragma once
// The BFV histogram: the per-second BFV values of a session counted into 28
// bins of 0.25 from 9.00 to 16.00 and drawn as blue bars, the bin of the
// session's average BFV in red, with "AVG BFV" and that average above the
// chart. The y axis is fixed when the chart is built; the chart page builds
// a new chart from a copy of the counts when a count passes the axis' top.
#include "platform/display.h"

#include <QPointer>
#include <QString>
#include <array>
#include <optional>
#include <vector>

struct AppState;

namespace plat {
class Storage;
}

namespace training {

namespace bfvhist {

inline constexpr double kMinValue = 9;
inline constexpr double kMaxValue = 16;
inline constexpr double kInc = 0.25;
inline constexpr int kTotalX = 28;

// The bin (1..28) a BFV counts in: rounded to two decimals, whole part n
// and fraction f give bin (n - 9) x 4 + quarter + 1, the quarter 0 up to
// and including .25, 1 up to .50, 2 up to .75, 3 above; 0 below 9.00 or
// from 16.00 up.
int binOf(double value);
// The bin of the session's average, marked red: the bin the average itself
// would count in, the last one included (15.76 marks bin 28); 0 for none.
int averageBin(double average);
// A bin's lower edge, 9 + (k - 1) x 0.25.
inline double lowerEdge(int bin) { return kMinValue + (bin - 1) * kInc; }

// The y axis for a largest count m.
struct Scale {
    int step = 25;
    int ticks = 0;
    int yLimit = 0;
    bool smallLabels = false;   // labels at the font size instead of 2 more
};
Scale scaleFor(int largestCount);

// The 26th field (the session CSV's "NBRawBFV") of every line after the
// header that holds a number above 9.
std::vector<double> rawBfvValues(const QString& csvText);

} // namespace bfvhist

class RawBfvChart {
public:
    struct Deps {
        plat::Display& display;
        const AppState& state;                  // bfvSessionAverage
        const plat::Storage* storage = nullptr; // csvFileName and updateBFVDataTable; absent: nothing is read
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
    };
    struct Options {
        std::optional<double> width, height, yPos;   // absent: _W, _H, _H x 0.5
        double fontSize = 7;
        std::vector<int> dataTbl;                    // up to 28 counts in bin order
        QString csvFileName;                         // a list file whose last record names a session file
    };

    RawBfvChart(Deps deps, Options options);
    ~RawBfvChart();
    RawBfvChart(const RawBfvChart&) = delete;
    RawBfvChart& operator=(const RawBfvChart&) = delete;

    // Made in the stage; the caller inserts and places it, and it goes with the chart.
    plat::Group* group() const { return group_.data(); }

    // Counts one value (nothing for a missing or non-numeric one); no redraw.
    void addToBarValues(const std::optional<double>& value);
    void addToBarValues(const QString& text);
    // Bar heights from the counts, the average's bin in red, the average text.
    void updateChart();
    bool isYLimitExceed() const;
    // The 28 counts from the list (missing entries 0), or all 0.
    void resetBarValues(const std::vector<int>& values = {});
    // The counts from the session file of the list file's last record.
    void updateBFVDataTable(const QString& listFile);
    void clear();

    const std::array<int, bfvhist::kTotalX>& barvalues() const { return counts_; }
    std::vector<int> barvaluesCopy() const { return {counts_.begin(), counts_.end()}; }
    int yLimit() const { return scale_.yLimit; }
    int markedBin() const { return marked_; }
    double chartWidth() const { return W_; }
    double chartHeight() const { return H_; }
    double baseLine() const { return B_; }
    plat::Rect* bar(int bin) const { return bin >= 1 && bin <= bfvhist::kTotalX ? bars_[size_t(bin - 1)].data() : nullptr; }
    plat::Text* bfvAvgTxt() const { return avgTxt_.data(); }

private:
    void build();
    void setBarHeight(int bin, double height);

    Deps deps_;
    double W_, H_, fs_, yPos_, B_, Ay_;
    std::array<int, bfvhist::kTotalX> counts_{};
    std::array<QPointer<plat::Rect>, bfvhist::kTotalX> bars_;
    QPointer<plat::Group> group_;
    QPointer<plat::Text> avgTxt_;
    bfvhist::Scale scale_;
    int marked_ = 0;
};

} // namespace training
