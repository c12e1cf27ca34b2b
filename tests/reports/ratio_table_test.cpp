// The band ratio table's rules: column means, the two-decimal texts, the
// LAST colour against LAST 7, the end-of-session report's inputs, and the
// drawn cells.
#include "reports/ratioTable.h"

#include "platform/display.h"
#include "platform/platform.h"
#include "support/display_probe.h"
#include "support/platform_options.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace reports;

namespace {

QJsonObject record(const BandMeans& m) {
    QJsonArray a;
    for (double v : m) a.append(v);
    return QJsonObject{{"sessionMeanFreqData", a}};
}

// Band means whose beta / theta is b (theta 1, beta b, the rest 1).
BandMeans withBetaOverTheta(double b) {
    BandMeans m;
    m.fill(1);
    m[6] = b;
    return m;
}

} // namespace

TEST(RatioTable, LastIsColouredByTheTwoDecimalValues) {
    struct Case {
        std::optional<double> last, last7;
        Trend expected;
    } cases[] = {
        {1.47, 1.50, Trend::Lower},  {1.53, 1.50, Trend::Higher}, {1.49, 1.50, Trend::Same},
        {1.50, 1.50, Trend::Same},   {1.51, 1.50, Trend::Same},
        // A difference of exactly one hundredth as double arithmetic gives it.
        {0.06, 0.07, Trend::Lower},  {0.07, 0.06, Trend::Higher}, {0.07, 0.08, Trend::Same},
        {0.08, 0.07, Trend::Same},
        // Values that only differ beyond two decimals spell the same cell.
        {1.494, 1.5049, Trend::Same},
        // No quotient on either side is no change.
        {std::nullopt, 1.50, Trend::Same}, {1.50, std::nullopt, Trend::Same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.last.value_or(-1) << " vs " << c.last7.value_or(-1));
        EXPECT_EQ(compareLast(c.last, c.last7), c.expected);
    }
    EXPECT_EQ(trendColour(Trend::Lower), "38761D");
    EXPECT_EQ(trendColour(Trend::Higher), "FFFF00");
    EXPECT_EQ(trendColour(Trend::Same), "ff8a2b");
}

TEST(RatioTable, AZeroDenominatorShowsZeroAndNoChange) {
    EXPECT_EQ(ratio(3, 0), std::nullopt);
    EXPECT_EQ(ratio(0, 0), std::nullopt);
    EXPECT_EQ(ratioText(ratio(3, 0)), "0.00");
    EXPECT_EQ(ratioText(ratio(1, 3)), "0.33");
    EXPECT_EQ(ratioText(ratio(2, 3)), "0.67");

    // The newest session's CSV had one line: nine zero means.
    BandMeans zeros{};
    RatioInputs in{.last = {zeros}, .last7 = {withBetaOverTheta(2), zeros}, .avg = withBetaOverTheta(2)};
    const auto cells = computeCells(in);
    for (const RatioCells& c : cells) {
        EXPECT_EQ(c.last, "0.00");
        EXPECT_FALSE(c.last.contains("nan") || c.last.contains("inf"));
        EXPECT_EQ(c.trend, Trend::Same);
    }
    EXPECT_EQ(cells[1].last7, "2.00");   // (2 + 0) / (1 + 0), halved alike
    EXPECT_EQ(cells[1].avg, "2.00");
}

TEST(RatioTable, RowsDivideTheirBands) {
    BandMeans m{1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto cells = computeCells({.last = {m}, .last7 = {m}, .avg = m});
    const char* expected[] = {"4.50", "3.50", "2.50", "2.00", "7.00", "2.00", "2.33"};
    const char* labels[] = {"CREATIVITY", "CALM & ALERT", "RESILIENCE", "STILLNESS", "BALANCE", "YOGA NIDRA", "WELLNESS"};
    const char* codes[] = {"G/T", "B/T", "S/T", "A/T", "B/D", "T/D", "B/A"};
    for (size_t r = 0; r < 7; ++r) {
        EXPECT_EQ(cells[r].avg, expected[r]);
        EXPECT_EQ(cells[r].last7, expected[r]);
        EXPECT_EQ(cells[r].last, expected[r]);
        // One record: the three columns agree and LAST is orange.
        EXPECT_EQ(cells[r].trend, Trend::Same);
        EXPECT_STREQ(ratioRows()[r].label, labels[r]);
        EXPECT_STREQ(ratioRows()[r].code, codes[r]);
    }
}

TEST(RatioTable, EndSessionInputsTakeTheLastSevenAndAll) {
    QJsonArray list;
    for (int i = 1; i <= 10; ++i) list.append(record(withBetaOverTheta(i)));
    const auto in = endSessionInputs(list);
    ASSERT_TRUE(in);
    ASSERT_EQ(in->last.size(), 1u);
    EXPECT_EQ(in->last[0][6], 10);
    ASSERT_EQ(in->last7.size(), 7u);   // records 4 to 10
    EXPECT_EQ(meanOf(in->last7)[6], 7);
    EXPECT_EQ(in->avg[6], 5.5);        // records 1 to 10
    const auto cells = computeCells(*in);
    EXPECT_EQ(cells[1].last, "10.00");
    EXPECT_EQ(cells[1].last7, "7.00");
    EXPECT_EQ(cells[1].avg, "5.50");
    EXPECT_EQ(cells[1].trend, Trend::Higher);

    // Records without band means (or with a malformed field) take no part.
    QJsonArray mixed{record(withBetaOverTheta(4)), QJsonObject{{"date", "x"}},
                     QJsonObject{{"sessionMeanFreqData", QJsonArray{1, 2}}}, record(withBetaOverTheta(2))};
    const auto m = endSessionInputs(mixed);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->last7.size(), 2u);
    EXPECT_EQ(m->avg[6], 3);

    // No table when the newest record carries none, or the list is empty.
    EXPECT_FALSE(endSessionInputs(QJsonArray{record(withBetaOverTheta(2)), QJsonObject{}}));
    EXPECT_FALSE(endSessionInputs(QJsonArray{}));
}

TEST(RatioTable, DrawsItsCellsInTheirColours) {
    QTemporaryDir tmp;
    auto platform = std::make_unique<plat::Platform>(offscreenPlatform(tmp));
    plat::Display& d = platform->display();
    RatioInputs in{.last = {withBetaOverTheta(1.47)}, .last7 = {withBetaOverTheta(1.5)}, .avg = withBetaOverTheta(3)};
    drawRatioTable(d, &d.stage(), in, 310, {});
    EXPECT_EQ(probe::textOf(d, "ratio_2_AVG"), "3.00");
    EXPECT_EQ(probe::textOf(d, "ratio_2_LAST7"), "1.50");
    EXPECT_EQ(probe::textOf(d, "ratio_2_LAST"), "1.47");
    const QColor green = d.findById("ratio_2_LAST")->fillColor();
    EXPECT_LT(green.redF(), 0.3);
    EXPECT_GT(green.greenF(), 0.4);
    EXPECT_TRUE(d.findByText("CLASSIFIERS"));
    EXPECT_TRUE(d.findByText("LAST 7"));
    EXPECT_TRUE(d.findByText("YOGA NIDRA"));
}
