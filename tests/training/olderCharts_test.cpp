// The three earlier charts: the nine-box neurogram on the stress by
// performance plane (unrounded ranges, performance from the BFV without an
// upper bound), the cross-hair chart with six overlapping states, and the
// 20-bin BFV histogram with its fixed steps of 25.
#include "training/bfvZazovoNew_lib.h"
#include "training/bfvZazovo_lib.h"
#include "training/nbRowBfvOld_lib.h"

#include "platform/display.h"
#include "training/widget_fixture.h"

#include <algorithm>
#include <numeric>

namespace {

using training::BfvZazovoChart;
using training::BfvZazovoNewChart;
using training::NbRowBfvOld;

struct OlderChartsTest : widgets::WidgetFixture {};

// The rows follow 100 - (BFV - 8) * 10, so 11.2 gives 68 and 20 gives -20. Below 8 the formula is
// not used and the performance is 0. The boxes leave gaps between columns and between rows, and a
// second that falls into one counts in no box. The chart is shared by all rows, so its counts add
// up.
TEST_F(OlderChartsTest, TheEarlierNeurogramCountsUnroundedValuesInTheFirstBoxThatHoldsThem) {
    BfvZazovoNewChart chart({.display = d}, {.width = 315, .height = 300, .yPos = 250});
    struct Case {
        double bfv, stress;
        const char* box;       // nullptr: none
        double performance;
    } cases[] = {
        {9, 10, "Calm", 90},
        {12, 30, "Focus", 60},
        {11.2, 48, "Flow", 68},        // 100 - 32 = 68: the top row starts at 68
        {13.3, 60, "Disengaged", 47},
        {7, 60, "Burn out", 0},        // below 8 the performance is 0
        {20, 30, nullptr, -20},        // above 18 it goes negative
        {10, 19.5, nullptr, 80},       // between two columns
        {15.45, 30, nullptr, 25.5},    // between two rows
        {11, 150, "In-efficient", 70}, // stress capped at 100
    };
    int total = 0, misses = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bfv << " / " << c.stress);
        // Rows without a box have no counter to look up; the 0 is a placeholder that is not
        // compared.
        const int before = c.box ? chart.count(c.box) : 0;
        chart.updateChart(c.bfv, c.stress);
        EXPECT_EQ(chart.totalTime(), ++total);
        EXPECT_NEAR(chart.lastPerformance(), c.performance, 1e-9);
        if (c.box) {
            EXPECT_EQ(chart.count(c.box), before + 1);
        }
        int counted = 0;
        // The sum over all boxes catches a second that was counted in two boxes at once, which the
        // check of the expected box alone would miss.
        for (const auto& b : BfvZazovoNewChart::boxesTbl()) counted += chart.count(b.name);
        if (!c.box) ++misses;
        EXPECT_EQ(counted, total - misses) << "a second in no box counts only in totalTime";
        for (const char* pic : {"Calm", "In-efficient", "Disengaged", "Burn out"})
            EXPECT_EQ(chart.highlight(pic)->isVisible(), c.box && QString::fromLatin1(pic) == c.box) << pic;
    }
    // The last row passed a stress of 150, and the chart keeps the capped value.
    EXPECT_EQ(chart.zazovo(), 100);
    // The cross-hair: 100 at ten elevenths of each axis, BFV 20 below the base line.
    chart.updateChart(20, 50);
    EXPECT_GT(chart.yBar()->y(), chart.baseLine());
    EXPECT_NEAR(chart.xBar()->x(), chart.originX() + 50 * (chart.axisWidth() * 10 / 11) / 100, 1e-9);
    chart.updateChart(8, 0);
    EXPECT_NEAR(chart.yBar()->y(), chart.baseLine() - chart.axisHeight() * 10 / 11, 1e-9);
    EXPECT_EQ(chart.bfvTxt()->text(), "BFV 8");
    // The performance for BFV 6 is 0, yet the bar does not drop to the base line. It keeps the
    // place that BFV 8 gave it.
    chart.updateChart(6, 0);
    EXPECT_NEAR(chart.yBar()->y(), chart.baseLine() - chart.axisHeight() * 10 / 11, 1e-9) << "below 8 it stays";

    chart.resetBarValues();
    EXPECT_EQ(chart.totalTime(), 0);
    EXPECT_EQ(chart.count("Calm"), 0);
    EXPECT_EQ(chart.bfv(), 0);
}

TEST_F(OlderChartsTest, TheEarlierNeurogramsLabelsCarryPercentagesWhenGiven) {
    BfvZazovoNewChart chart({.display = d}, {.width = 315, .height = 300, .yPos = 250});
    EXPECT_FALSE(chart.labels()->findById("bfvZazovoNewPercent_1"));
    // Three percentages are given for nine boxes. Boxes beyond the end of the list show 0%, so a
    // short list is accepted.
    chart.drawBoxes(std::vector<double>{12, 40, 3});
    auto* name = qobject_cast<plat::Text*>(chart.labels()->findById("bfvZazovoNewName_2"));
    auto* pct = qobject_cast<plat::Text*>(chart.labels()->findById("bfvZazovoNewPercent_2"));
    ASSERT_TRUE(name && pct);
    EXPECT_EQ(pct->text(), "40%");
    EXPECT_NEAR(pct->y() - name->y(), 14, 1e-9);
    EXPECT_EQ(qobject_cast<plat::Text*>(chart.labels()->findById("bfvZazovoNewPercent_9"))->text(), "0%");
    // Calls with a name add up: the second one leaves the first highlight visible. The call
    // without a name further down hides Calm again. In updateChart(), by contrast, the highlight
    // follows the latest second.
    chart.updateCurveBoxes(QStringLiteral("Calm"));
    chart.updateCurveBoxes(QStringLiteral("Burn out"));
    EXPECT_TRUE(chart.highlight("Calm")->isVisible());
    EXPECT_TRUE(chart.highlight("Burn out")->isVisible());
    EXPECT_TRUE(chart.highlight("Calm")->isLoaded());
    chart.updateChart(12.4, 30);
    chart.updateCurveBoxes(QStringLiteral("Calm"));
    screenshot(QStringLiteral("bfvZazovoNew"));
    chart.updateCurveBoxes();
    EXPECT_FALSE(chart.highlight("Calm")->isVisible());
}

// The states overlap, so one second can raise several counters or none, while totalTime rises each
// time. The counters can therefore not be expected to add up to totalTime.
TEST_F(OlderChartsTest, TheCrossHairChartCountsEveryStateThatHoldsTheSecond) {
    BfvZazovoChart chart({.display = d}, {.width = 315, .height = 300, .yPos = 250});
    struct Case {
        double bfv, stress;
        std::vector<const char*> states;
    } cases[] = {
        {12, 50, {"neutral", "thinking", "doing"}},
        {10, 95, {}},
        {10, 150, {}},            // capped at 100, still above 90
        {11, 20, {"neutral", "flow", "quiet"}},
        {15, 5, {"being"}},
        {18.01, 60, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bfv << " / " << c.stress);
        // This copy is the state before the update. value() gives 0 for a key not yet present, so
        // the comparison also holds for a counter that has not been raised so far.
        QHash<QString, int> before = chart.timeValues();
        chart.updateChart(c.bfv, c.stress);
        EXPECT_EQ(chart.count("totalTime"), before.value("totalTime") + 1);
        for (const auto& s : BfvZazovoChart::states()) {
            // The names are wrapped in QLatin1String because comparing two const char pointers
            // would compare addresses and not text.
            const bool in = std::find_if(c.states.begin(), c.states.end(),
                                         [&](const char* n) { return QLatin1String(n) == QLatin1String(s.counter); }) !=
                            c.states.end();
            EXPECT_EQ(chart.count(s.counter), before.value(s.counter) + (in ? 1 : 0)) << s.counter;
        }
    }
    chart.updateChart(12.345, 40);
    EXPECT_EQ(chart.bfvTxt()->text(), "BFV 12.35");
    // The horizontal axis starts at BFV 7 with one gap per unit, so 12.345 lies 5.345 gaps from
    // the origin. Stress runs upwards: 40 of 100 is 0.4 of the axis height, plus half a vertical
    // gap.
    EXPECT_NEAR(chart.xBar()->x(), chart.originX() + 5.345 * chart.xGap(), 1e-9);
    EXPECT_NEAR(chart.yBar()->y(), chart.baseLine() - 0.4 * chart.axisHeight() - chart.yGap() / 2, 1e-9);
    chart.updateChart(4, 40);
    EXPECT_NEAR(chart.xBar()->x(), chart.originX() + 5.345 * chart.xGap(), 1e-9) << "BFV 5 or less leaves it";
    screenshot(QStringLiteral("bfvZazovo"));
    chart.resetBarValues();
    EXPECT_EQ(chart.count("totalTime"), 0);
    EXPECT_EQ(chart.count("neutral"), 0);
    chart.clear();
    EXPECT_TRUE(chart.timeValues().isEmpty());
}

// Five units in quarters make the 20 bins. A value on a quarter closes its bin, so 9.25 is still
// in bin 1, but a whole number opens one: 9.99 is in bin 4 and 10.00 in bin 5. 9.254 counts like
// 9.25, while 9.26 is already in bin 2. Bin 0 means outside, and 14.00 belongs there.
TEST_F(OlderChartsTest, TheOldHistogramHasTwentyBinsFromNineToFourteen) {
    struct Case {
        double v;
        int bin;
    } cases[] = {{9.00, 1}, {9.25, 1}, {9.26, 2}, {9.5, 2}, {9.75, 3}, {9.99, 4}, {10.00, 5},
                 {13.99, 20}, {14.00, 0}, {8.99, 0}, {9.254, 1}, {15, 0}};
    for (const Case& c : cases) EXPECT_EQ(NbRowBfvOld::binOf(c.v), c.bin) << c.v;

    NbRowBfvOld hist({.display = d});
    hist.new_({.width = 320, .height = 260, .yPos = 240});
    EXPECT_EQ(hist.tickCount(), 1);
    EXPECT_EQ(hist.yLimit(), 25);
    EXPECT_EQ(qobject_cast<plat::Text*>(hist.grp()->findById("nbRowTick_1"))->text(), "25");
    hist.addToBarValues(10.0);
    EXPECT_TRUE(hist.barvalues().empty()) << "nothing counts before the bins are made";
    // The bins come into being here and not in new_(). Values added earlier are dropped without an
    // error, as the check above shows.
    hist.resetBarValues();
    for (double v : {10.0, 10.1, 10.2, 13.99, 14.0, 16.0}) hist.addToBarValues(v);
    hist.addToBarValues(std::nullopt);
    // Bins are numbered from 1 but stored from 0, so bin 5 is at index 4. It holds 10.0, 10.1 and
    // 10.2; 13.99 goes to index 19, and 14.0, 16.0 and the missing value are not counted, which
    // leaves a sum of 4.
    EXPECT_EQ(hist.barvalues()[4], 3);
    EXPECT_EQ(hist.barvalues()[19], 1);
    EXPECT_EQ(std::accumulate(hist.barvalues().begin(), hist.barvalues().end(), 0), 4);
    hist.updateChart();
    // Three counts on a scale of 25 make 28.8 of the 240 units of height.
    EXPECT_NEAR(hist.bars()[4]->height(), 240 * 3 / 25.0, 1e-9);
    EXPECT_DOUBLE_EQ(hist.bars()[0]->height(), 0);
    EXPECT_DOUBLE_EQ(hist.bars()[0]->props.value("value").toDouble(), 9);
    EXPECT_FALSE(hist.isYLimitExceed());

    // Rebuilt from counts: the scale steps by 25.
    struct Scale {
        int largest, ticks;
    } scales[] = {{25, 1}, {26, 2}, {100, 4}, {101, 5}};
    for (const Scale& s : scales) {
        // Filling the other bins with 3 makes bin 8 the largest. It sets the scale by rounding up
        // to the next 25: 100 still fits four ticks, and 101 needs a fifth with a limit of 125.
        std::vector<int> counts(20, 3);
        counts[7] = s.largest;
        hist.new_({.width = 320, .height = 260, .yPos = 240, .dataTbl = counts});
        EXPECT_EQ(hist.tickCount(), s.ticks) << s.largest;
        EXPECT_EQ(hist.yLimit(), 25 * s.ticks);
    }
    std::vector<int> shaped{1, 3, 6, 10, 17, 26, 38, 47, 52, 49, 41, 33, 24, 17, 11, 7, 4, 2, 1, 1};
    // QPointer turns null when its object is deleted, so the check below can read it whether the
    // old group has been destroyed already or has merely been taken off the display.
    QPointer<plat::Group> before = hist.grp();
    hist.new_({.width = 320, .height = 260, .yPos = 240, .dataTbl = shaped});
    EXPECT_TRUE(!before || before->isRemoved()) << "one chart for the module";
    screenshot(QStringLiteral("nbRowBfvOld"));
    hist.clear();
    EXPECT_FALSE(hist.grp());
}

} // namespace
