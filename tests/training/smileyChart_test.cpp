// The smiley state chart: which box a point counts in (edges, gaps, the
// stress cap), the cursor's moves, the lit and resting looks, and resets.
#include "training/smileyChart_lib.h"

#include "training/widget_fixture.h"

namespace {

using training::SmileyChart;

// Builds a 320 by 300 chart and feeds it points through updateChart, the one call that counts a
// point, lights its box and moves the cursor. The tests then read the results back from the
// counters, the cursor's bars and the display tree. Counters add up from call to call until
// resetBarValues, so a test that feeds several points has to compare with earlier counts.
struct SmileyChartTest : widgets::WidgetFixture {
    std::unique_ptr<SmileyChart> chart;
    void SetUp() override {
        chart = std::make_unique<SmileyChart>(SmileyChart::Deps{.display = d, .screenWidth = 320, .screenHeight = 480},
                                              SmileyChart::Options{.width = 320, .height = 300, .yPos = 240});
    }
};

TEST_F(SmileyChartTest, EachPointCountsInTheFirstBoxThatHoldsIt) {
    // The pairs sit on both sides of an edge: at stress 60, BFV 15 still counts as worry while
    // 15.01 is stressed; at BFV 10.5, stress 19.99 is quiet and 20 is calm&active.
    struct Case {
        double bfv, stress;
        const char* counter;   // nullptr: no box
        // 0 when no box is lit.
        int box;
    } cases[] = {
        {10, 50, "trying", 1},        // on the edges of four boxes
        {10.5, 20, "calm&active", 5},
        {12, 150, "worry", 2},        // stress capped at 100
        {6.9, 30, nullptr, 0},
        {19.1, 30, nullptr, 0},
        {17, 10, "doNotCare", 9},
        {10.5, 19.99, "quiet", 7},
        {15, 60, "worry", 2},
        {15.01, 60, "stressed", 3},
    };
    int total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bfv << " / " << c.stress);
        // The chart is not reset between cases, and worry is hit twice, so each case is checked by
        // its increase.
        std::map<QString, int> before;
        for (const auto& b : SmileyChart::boxes()) before[b.counter] = chart->count(b.counter);
        chart->updateChart(c.bfv, c.stress);
        ++total;
        // The total grows for points in no box too, such as BFV 6.9 and 19.1.
        EXPECT_EQ(chart->count("totalTime"), total);
        for (const auto& b : SmileyChart::boxes()) {
            // With a null counter this is false for each box, so none may grow.
            const bool counted = c.counter && QString::fromLatin1(b.counter) == c.counter;
            EXPECT_EQ(chart->count(b.counter), before[b.counter] + (counted ? 1 : 0)) << b.counter;
        }
        EXPECT_EQ(chart->litBox(), c.box);
    }
}

TEST_F(SmileyChartTest, TheCursorFollowsThePointAndKeepsItsBfvBelowSix) {
    // Axes: origin 30 in, 25 above the bottom; x gap (320 - 35) / 12, stress over 300 - 35.
    EXPECT_NEAR(chart->xGap(), 285.0 / 12, 1e-9);
    // The stress axis is 265 units high and split in ten: 265 / 10 = 26.5.
    EXPECT_NEAR(chart->yGap(), 26.5, 1e-9);
    chart->updateChart(12, 40);
    // BFV 12 lies five gaps from the origin, so the axis starts at 7: 30 + 5 * 23.75 = 148.75.
    EXPECT_NEAR(chart->xBar()->x(), 30 + 5 * 285.0 / 12, 1e-9);
    // Screen y grows downwards, so stress is subtracted from the origin at 365: 365 - 106 = 259.
    EXPECT_NEAR(chart->yBar()->y(), 365 - 0.4 * 265, 1e-9);
    EXPECT_EQ(chart->bfvTxt()->text(), "BFV 12");
    chart->updateChart(4, 150);
    EXPECT_NEAR(chart->xBar()->x(), 30 + 5 * 285.0 / 12, 1e-9) << "BFV 4 leaves it";
    // Stress 150 is drawn as 100, at the top of the axis; this bar moves although the BFV bar
    // stayed.
    EXPECT_NEAR(chart->yBar()->y(), 365 - 265, 1e-9);
    // The text shows the BFV given, even when the cursor does not follow it.
    EXPECT_EQ(chart->bfvTxt()->text(), "BFV 4");
}

TEST_F(SmileyChartTest, ALitBoxShowsItsColourPictureAndNameAndTheOthersRest) {
    chart->updateChart(12, 35);   // Calm & Active
    auto* lit = chart->group()->findById("smileyBox_5");
    auto* rest = chart->group()->findById("smileyBox_2");
    ASSERT_TRUE(lit && rest);
    // Inside a box, child 0 is the coloured rect, child 1 the picture and child 2 the name.
    auto* litRect = qobject_cast<plat::Group*>(lit)->child(0);
    EXPECT_EQ(litRect->fillColor(), QColor::fromRgbF(0.12f, 0.65f, 0.17f));
    EXPECT_DOUBLE_EQ(qobject_cast<plat::Group*>(lit)->child(1)->alpha(), 1);
    EXPECT_TRUE(qobject_cast<plat::Group*>(lit)->child(2)->isVisible());
    auto* restRect = qobject_cast<plat::Group*>(rest)->child(0);
    const QColor grey = restRect->fillColor();
    // Equal channels mean grey, without fixing the shade.
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    EXPECT_DOUBLE_EQ(qobject_cast<plat::Group*>(rest)->child(1)->alpha(), 0.5);
    EXPECT_FALSE(qobject_cast<plat::Group*>(rest)->child(2)->isVisible());
    EXPECT_TRUE(qobject_cast<plat::Image*>(qobject_cast<plat::Group*>(lit)->child(1))->isLoaded());
    screenshot(QStringLiteral("smileyChart"));
}

TEST_F(SmileyChartTest, AResetZeroesEveryCounterAndThereAreNoBins) {
    chart->updateChart(12, 35);
    chart->updateChart(8, 70);
    chart->resetBarValues();
    for (const QString& k : chart->timeValues().keys()) EXPECT_EQ(chart->count(k), 0) << k.toStdString();
    // The reset keeps the ten keys, totalTime among them, and sets their values to 0.
    EXPECT_EQ(chart->timeValues().size(), 10);
    chart->updateChart(8, 70);
    // Counting starts from 1 again after the reset.
    EXPECT_EQ(chart->count("trying"), 1);
    EXPECT_EQ(chart->count("totalTime"), 1);
    chart->addToBarValues(12);
    EXPECT_FALSE(chart->isYLimitExceed());
    chart->clear();
    // Unlike the reset, clear drops the keys themselves, yet the group stays.
    EXPECT_TRUE(chart->timeValues().isEmpty());
    EXPECT_TRUE(chart->group());
}

} // namespace
