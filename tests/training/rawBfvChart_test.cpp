// The BFV histogram: bins and axis steps as tables, the marked average bin
// (the last bin included), the redraw and the counts read from a session file.
#include "training/rawBfvChart_lib.h"

#include "core/AppState.h"
#include "support/platform_options.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using training::RawBfvChart;
namespace bfvhist = training::bfvhist;

TEST(BfvHistogramRules, ValuesCountInTheirQuarterBins) {
    // Each whole number opens a group of four bins that end at .25, .50, .75 and .99, both ends
    // included. So 10.00 goes to bin 5, not to bin 4 with 9.99, and 12.76 gives 4 * 3 + 4 = 16.
    // Values outside 9.00 to 15.99, and NaN, give 0, which means no bin.
    struct Case {
        double value;
        int bin;
    } cases[] = {
        {9.00, 1},  {9.25, 1},  {9.254, 1}, {9.26, 2},   {9.5, 2},   {9.75, 3},  {9.99, 4},
        {10.00, 5}, {10.25, 5}, {10.26, 6}, {12.76, 16}, {15.75, 27}, {15.99, 28}, {15.999, 0},
        {8.99, 0},  {16.00, 0}, {-1, 0},    {NAN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(bfvhist::binOf(c.value), c.bin) << c.value;
}

TEST(BfvHistogramRules, TheAverageMarksTheBinItWouldCountInTheLastOneIncluded) {
    // The same edges as for single values: 10.3 lies in the second quarter after 10, which is bin
    // 4 + 2 = 6, and 15.76 is already in bin 28.
    struct Case {
        double average;
        int bin;
    } cases[] = {
        {10.0, 5}, {10.25, 5}, {10.3, 6}, {9.0, 1}, {15.8, 28}, {15.76, 28}, {15.75, 27}, {8.5, 0}, {16.0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(bfvhist::averageBin(c.average), c.bin) << c.average;
}

TEST(BfvHistogramRules, TheAxisStepsUpWithTheLargestCount) {
    // The step is 25 up to a count of 250, 50 up to 500, 100 up to 1000 and 150 for 1001. The
    // ticks are the count divided by the step, rounded up, and the limit is ticks times step: 251
    // needs 6 ticks of 50, so 300. Small labels follow the count and not the limit, as 999 and
    // 1000 share the limit 1000 but differ.
    struct Case {
        int m, step, ticks, yLimit;
        bool small;
    } cases[] = {
        {0, 25, 0, 0, false},     {1, 25, 1, 25, false},     {25, 25, 1, 25, false},   {26, 25, 2, 50, false},
        {250, 25, 10, 250, false}, {251, 50, 6, 300, false}, {500, 50, 10, 500, false}, {501, 100, 6, 600, false},
        {1000, 100, 10, 1000, true}, {999, 100, 10, 1000, false}, {1001, 150, 7, 1050, true},
    };
    for (const Case& c : cases) {
        const bfvhist::Scale s = bfvhist::scaleFor(c.m);
        EXPECT_EQ(s.step, c.step) << c.m;
        EXPECT_EQ(s.ticks, c.ticks) << c.m;
        EXPECT_EQ(s.yLimit, c.yLimit) << c.m;
        EXPECT_EQ(s.smallLabels, c.small) << c.m;
    }
}

// The platform is built from the temporary folder, so the folder must be declared first; it then
// also outlives the platform. The tests change the state after the chart is built, and
// updateChart() picks up the new average.
struct RawBfvChartTest : ::testing::Test {
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    AppState state;

    std::unique_ptr<RawBfvChart> make(std::vector<int> data = {}, QString csvFile = {}) {
        RawBfvChart::Options o;
        o.width = 320;
        o.height = 264;
        o.yPos = 340;
        o.dataTbl = std::move(data);
        o.csvFileName = std::move(csvFile);
        return std::make_unique<RawBfvChart>(
            RawBfvChart::Deps{.display = platform.display(), .state = state, .storage = &platform.storage()}, o);
    }
};

TEST_F(RawBfvChartTest, AnEmptyChartExceedsItsLimitAtTheFirstValueAndARebuiltOneReachesTheTop) {
    auto chart = make();
    EXPECT_EQ(chart->yLimit(), 0);
    EXPECT_EQ(chart->group()->findById("histYLabel1"), nullptr);
    // 10.1 raises bin 5 to 1, which is already above the limit of 0. The text and the empty
    // optional must be accepted without harm.
    chart->addToBarValues(std::optional<double>(10.1));
    chart->addToBarValues(QStringLiteral("not a number"));
    chart->addToBarValues(std::optional<double>{});
    EXPECT_TRUE(chart->isYLimitExceed());
    // The page's rebuild from a copy of the counts: one tick of 25.
    std::vector<int> counts = chart->barvaluesCopy();
    // Bins count from 1 but the vector from 0, so index 4 is bin 5.
    counts[4] = 25;
    // The new chart is built before the assignment destroys the old one, so both exist on the
    // display for a moment.
    chart = make(counts);
    EXPECT_EQ(chart->yLimit(), 25);
    EXPECT_FALSE(chart->isYLimitExceed());   // a count equal to the limit does not rebuild
    state.bfvSessionAverage = 10.1;
    chart->updateChart();
    // A count equal to the limit uses the full bar height, 244 of the chart's 264; bin 6 has no
    // count and its bar is hidden.
    EXPECT_NEAR(chart->bar(5)->height(), 264 - 20, 1e-6);
    EXPECT_FALSE(chart->bar(6)->isVisible());
    EXPECT_EQ(chart->markedBin(), 5);
    EXPECT_EQ(chart->bar(5)->fillColor(), QColor::fromRgbF(1, 0, 0));
    EXPECT_EQ(chart->bfvAvgTxt()->text(), "AVG BFV 10.1");
}

TEST_F(RawBfvChartTest, TheRedBinMovesWithTheAverageAndOnlyOneIsRed) {
    std::vector<int> counts(28, 3);
    auto chart = make(counts);
    state.bfvSessionAverage = 15.9;
    chart->updateChart();
    EXPECT_EQ(chart->markedBin(), 28);
    // 12 opens a new group of four, so it marks bin 4 * 3 + 1 = 13, and the red must leave bar 28.
    state.bfvSessionAverage = 12;
    chart->updateChart();
    int red = 0;
    for (int k = 1; k <= 28; ++k) red += chart->bar(k)->fillColor() == QColor::fromRgbF(1, 0, 0);
    EXPECT_EQ(red, 1);
    EXPECT_EQ(chart->markedBin(), 13);
    EXPECT_EQ(chart->bfvAvgTxt()->text(), "AVG BFV 12");
    state.bfvSessionAverage = 8.5;
    chart->updateChart();
    // An average below 9 has no bin, so the earlier mark is taken away and not kept.
    EXPECT_EQ(chart->markedBin(), 0);
}

TEST_F(RawBfvChartTest, CountsComeFromTheSessionFileOfTheListsLastRecord) {
    plat::Storage& s = platform.storage();
    QString csv = "header\n";
    // The 26th field is the raw BFV; values of 9 or less and empty fields are skipped.
    for (const char* v : {"9.1", "10.0", "10.0", "9", "", "x"}) {
        QStringList row;
        // The filler "1" is below the counted range, so reading a wrong column would give no
        // counts at all.
        for (int i = 0; i < 55; ++i) row << "1";
        row[25] = v;
        csv += row.join(',') + "\n";
    }
    ASSERT_TRUE(s.writeText("sessionData_1.csv", csv));
    // The first record names a file that was not written, so the expected counts can come from the
    // last record alone.
    ASSERT_TRUE(s.saveJson(QJsonDocument(QJsonArray{QJsonObject{{"sessionDataFile", "old.csv"}},
                                                     QJsonObject{{"sessionDataFile", "sessionData_1.csv"}}}),
                           "reportsData.json"));
    auto chart = make({}, "reportsData.json");
    // Just 9.1 counts in bin 1: the row with 9 is skipped here, although binOf(9.00) gives 1.
    EXPECT_EQ(chart->barvalues()[0], 1);
    EXPECT_EQ(chart->barvalues()[4], 2);
    EXPECT_EQ(chart->yLimit(), 25);

    // No session file in the last record, or a name that leads out of the documents folder: no counts.
    ASSERT_TRUE(s.writeText("../outside.csv", csv));
    // Both named files exist and hold countable rows, so zero counts show that the name was
    // refused and not that the file was absent. The third name is the storage path of a file that
    // the plain name opens.
    for (const QJsonObject& last : {QJsonObject{}, QJsonObject{{"sessionDataFile", "../outside.csv"}},
                                    QJsonObject{{"sessionDataFile", s.path("sessionData_1.csv")}}}) {
        ASSERT_TRUE(s.saveJson(QJsonDocument(QJsonArray{last}), "reportsData.json"));
        // The given 7 must vanish: once the list file is read, its result replaces the given
        // counts even when it yields none.
        auto empty = make({7}, "reportsData.json");
        EXPECT_EQ(empty->barvalues()[0], 0);
        EXPECT_EQ(empty->yLimit(), 0);
    }
    // A missing list file leaves the given counts.
    auto given = make({7}, "missing.json");
    EXPECT_EQ(given->barvalues()[0], 7);
}

} // namespace
