/*
 * Pins the numbers of two earlier focus scorers, both of which rate how much the band values vary
 * (the coefficient of variation, CV). The live scorer in old:: takes one row of nine values per
 * push and keeps state between pushes, so its tests depend on call order and on reset(). The
 * functions in calc:: keep nothing visible here: whole columns are cut into windows, their CV is
 * rated against a named range, and the weighted ratings become a percentage. The two read level
 * names differently, so "Vorel 3" and "Vorel3" are not interchangeable.
 */
#include "study/FocusSessionScoring_old.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace old = study::FocusSessionScoring_old;
namespace calc = study::focusScoreCalculations;

TEST(EarlierFocusScorer, NoScoreUntilTheCoreBandsHoldFifteenValuesThenAtMostEightDownAPush) {
    old::LiveFocusScorer s;
    const std::vector<double> steady(9, 50);
    // Fourteen pushes leave every needed band one value short of fifteen, and the fifteenth push
    // yields the first score.
    for (int i = 0; i < 14; ++i) EXPECT_FALSE(s.push(steady)) << "push " << i + 1;
    const auto first = s.push(steady);
    ASSERT_TRUE(first);
    EXPECT_LE(*first, 10);
    // A row of eight values gives no score, even though the scorer already has enough history.
    EXPECT_FALSE(s.push(std::vector<double>(8, 50)));
    // A CV of 0 lies at the range's end: raw 0, so the published score falls 8 a push at most.
    old::ScoreStabilizer st;
    for (int i = 0; i < 10; ++i) st.push(80);
    // The reached score is read back instead of assumed to be 80, so the check concerns the size
    // of the fall alone.
    const double top = st.last();
    EXPECT_DOUBLE_EQ(st.push(0), top - 8);
    // Reset drops the collected values: one push afterwards is again too few.
    s.reset();
    EXPECT_FALSE(s.push(steady));
}

TEST(EarlierFocusScorer, TheDeadZoneRatingAgainstZeroToSevenHundredths) {
    struct Case {
        double cv, rating, within;
    };
    // The middle of the range is 0.035, and everything within a tenth of it, 0.0315 to 0.0385,
    // rates 1. Both ends rate 0. Beyond the upper end the rating does not keep falling from there:
    // it is 0.2 at 0.105 and about 0.0009 at 0.65.
    const Case cases[] = {{0.0315, 1, 1e-9}, {0.035, 1, 1e-9}, {0.0385, 1, 1e-9}, {0, 0, 1e-9},
                          {0.07, 0, 1e-9},   {0.105, 0.2, 1e-9}, {0.65, 0.0009, 0.0001}};
    for (const Case& c : cases) EXPECT_NEAR(old::scoreForIdealRange(c.cv, 0, 0.07), c.rating, c.within) << c.cv;
    EXPECT_EQ(old::scoreForIdealRange(std::nullopt, 0, 0.07), 0);
    // A range without width rates 0, even for a CV close to it.
    EXPECT_EQ(old::scoreForIdealRange(0.03, 0.07, 0.07), 0);
    EXPECT_EQ(old::levelTable("Vorel 3").size(), 4u) << "this one selects by the name without the blank";
    EXPECT_EQ(old::levelTable("Vorel3").size(), 5u);
}

TEST(FocusScoreCalculations, WindowsByColumnLength) {
    auto column = [](int n, auto value) {
        QJsonArray a;
        for (int i = 0; i < n; ++i) a.append(value(i));
        return a;
    };
    // Blocks of `len` equal values, 100 and 200 by turns: a window of that
    // length (or a divisor) sees no variation, a longer one does.
    auto blocks = [](int len) { return [len](int i) { return (i / len) % 2 ? 200.0 : 100.0; }; };
    // Fourteen values do not fill the smallest window of 15, so the result is empty, which differs
    // from a CV of 0.
    EXPECT_FALSE(calc::columnCv(column(14, blocks(15))));
    EXPECT_FALSE(calc::columnCv(QJsonArray{}));
    EXPECT_DOUBLE_EQ(*calc::columnCv(column(299, blocks(15))), 0) << "299 values: windows of 15";
    // Each window of 30 now holds fifteen 100s and fifteen 200s: the mean is 150 and the deviation
    // 50, divided by n and not n - 1, which gives one third.
    EXPECT_NEAR(*calc::columnCv(column(300, blocks(15))), 50.0 / 150, 1e-12) << "300 values: windows of 30";
    // The second window covers values 30 to 59 and crosses the change at 45, so it varies. One
    // value more, at 900, and the windows match the blocks again.
    EXPECT_GT(*calc::columnCv(column(899, blocks(45))), 0) << "899 values: windows of 30";
    EXPECT_DOUBLE_EQ(*calc::columnCv(column(900, blocks(45))), 0) << "900 values: windows of 45";
    // The last incomplete window is dropped: 29 wild values after 270 steady ones change nothing.
    auto tail = [](int i) { return i < 270 ? 100.0 : (i % 2 ? 1.0 : 900.0); };
    // With 284 values the windows are 15 long: eighteen of them cover 270 values, and the 14 left
    // over are ignored.
    EXPECT_DOUBLE_EQ(*calc::columnCv(column(284, tail)), calc::columnCv(column(270, tail)).value());
    EXPECT_FALSE(calc::columnCv(column(30, [](int) { return 0.0; }))) << "mean 0 windows are skipped";
}

TEST(FocusScoreCalculations, GroupRatingsAndTheSessionScore) {
    struct Case {
        double cv;
        const char* ideal;
        double rating;
    };
    // The same CV rates differently by range name: 0.125 gives 1 in "fixed1" and 0.85 in "fixed2".
    // A negative CV and an unknown name both rate 0 without an error.
    const Case cases[] = {{0.125, "fixed1", 1},  {0.125, "fixed2", 0.85}, {0.175, "fixed1", 0.68},
                          {0.1, "fixed1", 0.75}, {0.025, "fixed1", 0.7},  {1.0, "fixed1", 0},
                          {-0.1, "fixed1", 0},   {0.125, "nosuch", 0}};
    for (const Case& c : cases) EXPECT_NEAR(calc::rateCv(c.cv, c.ideal), c.rating, 1e-9) << c.cv << " " << c.ideal;
    // Without lowGamma the Vorel3 table scores the other four bands on their weights.
    const QHash<QString, double> cvs{{"theta", 0.075}, {"delta", 0.025}, {"lowAlpha", 0.125}, {"highAlpha", 0.175}};
    // A full 100 means that all four bands rate 1 in their ranges here, and that the absent band
    // does not lower the result.
    EXPECT_NEAR(calc::calculateFocusSessionScore(cvs, "Vorel 3"), 100, 1e-9);
    // Weights of 10, 8, 6 and 4 add up to 28. Low alpha contributes 10 * 1 and delta 6 * 0.7 = 4.2
    // before the division.
    EXPECT_NEAR(calc::calculateFocusSessionScore(cvs, "Vorel3"),
                (10 * calc::rateCv(0.125, "fixed1") + 8 * calc::rateCv(0.075, "fixed2") +
                 6 * calc::rateCv(0.025, "fixed1") + 4 * calc::rateCv(0.175, "adaptable1")) /
                    28 * 100,
                1e-9)
        << "\"Vorel3\" is not a name of this table: Vorel1";
    // With no CV at all there is no weight to divide by, and the score is 0.
    EXPECT_EQ(calc::calculateFocusSessionScore({}, "Vorel 1"), 0);
    const QJsonObject columns{{"date", QJsonArray{"2026-12-29"}}, {"theta", QJsonArray{1, 2}}};
    EXPECT_EQ(calc::calculateFocusScoreFromNineBandsData(columns, "Vorel 1"), 0) << "a column too short has no CV";
}
