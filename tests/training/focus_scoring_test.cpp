#include "training/FocusSessionScoring.h"

#include <gtest/gtest.h>

using namespace training::focus;

namespace {

std::vector<double> constantRow(double v = 50) { return std::vector<double>(9, v); }

} // namespace

TEST(FocusScoring, RatingsAtTheRangeEndsBelowAndAboveIt) {
    struct Case {
        const char* what;
        RangeRating r;
        double rating;
    };
    const auto F = RangeType::Fixed, A = RangeType::Adaptable, X = RangeType::Flexible;
    auto in = [](double cv, RangeType t, bool spike = false, double lo = 0.01, double hi = 0.07) {
        return RangeRating{.cv = cv, .rangeType = t, .idealMin = lo, .idealMax = hi, .isSpike = spike};
    };
    const Case cases[] = {
        {"fixed at its low end", in(0.01, F), 1},
        {"fixed at its high end", in(0.07, F), 0.7},
        {"adaptable in the middle", in(0.04, A), 1},
        {"adaptable at the low end", in(0.01, A), 0.7},
        {"adaptable at the high end", in(0.07, A), 0.7},
        {"flexible at its low end", in(0.01, X), 0.7},
        {"flexible at its high end", in(0.07, X), 1},
        {"half a hundredth below", in(0.005, F), 0.665},
        {"zero below the narrow gamma range", in(0, X, false, 0.02, 0.03), 0.56},
        {"the ceiling without a spike", in(0.65, F), 0},
        {"the ceiling with a spike, fixed", in(0.65, F, true), 1},
        {"the ceiling with a spike, adaptable", in(0.65, A, true), 1},
        {"the ceiling with a spike, flexible", in(0.65, X, true), 1},
        {"flexible halfway above, no spike", in((0.07 + 0.65) / 2, X), 0.5},
        {"an empty range", in(0.04, F, false, 0.07, 0.07), 0},
        {"no CV", RangeRating{.idealMin = 0.01, .idealMax = 0.07}, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(scoreForIdealRangeV3(c.r), c.rating, 1e-9) << c.what;
}

TEST(FocusScoring, ConstantBandsClimbTenAPushToSixtyThree) {
    LiveFocusScorer s;
    std::vector<double> got;
    for (int i = 0; i < 8; ++i) got.push_back(s.push(constantRow()));
    const std::vector<double> want{10, 20, 30, 40, 50, 60, 63, 63};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "push " << i + 1;
    // A short row changes nothing; a reset starts the climb again.
    EXPECT_EQ(s.push(std::vector<double>(8, 50)), 0);
    EXPECT_EQ(s.tick(), 8);
    EXPECT_EQ(s.push(QVariantList{"50", 50, 50, 50, 50, 50, 50, 50, "x"}), 0) << "a value that is not a number";
    s.reset();
    EXPECT_EQ(s.tick(), 0);
    EXPECT_NEAR(s.push(QVariantList{"50", "50", 50, 50, 50, 50, 50, 50, 50}), 10, 1e-9);
}

TEST(FocusScoring, TheStabiliserFallsAPointAPush) {
    ScoreStabilizer st;
    for (int i = 0; i < 7; ++i) st.push(63);
    EXPECT_DOUBLE_EQ(st.lastPublic(), 63);
    EXPECT_DOUBLE_EQ(st.push(0), 62);
    EXPECT_DOUBLE_EQ(st.push(0), 61);
    EXPECT_DOUBLE_EQ(st.push(0), 60);
}

TEST(FocusScoring, ABandSpikesOnlyWithinTwentyFivePushesOfItsRange) {
    // Every band steady but high alpha (adaptable, weight 4 in the Vorel1
    // table): with two values a buffer, 100/104 puts its CV inside the range,
    // 10/200 at the ceiling, where a spike rates 1 and no spike 0.
    LiveFocusScorer s({.bufferSize = 2});
    auto row = [](double highAlpha) {
        std::vector<double> r(9, 50);
        r[3] = highAlpha;
        return r;
    };
    s.push(row(100));
    s.push(row(104));
    s.push(row(100));
    // The median of three still lies in the range at push 4: that is the last in-range push.
    std::vector<double> scores;
    for (int i = 0; i < 27; ++i) scores.push_back(s.push(row(i % 2 ? 10 : 200)));
    ASSERT_EQ(s.tick(), 30);
    // Pushes 5 to 29 spike: the score settles at (24 x 0.63 + 4) / 28.
    EXPECT_NEAR(scores[25], (24 * 0.63 + 4) / 28 * 100, 0.05) << "push 29";
    // Push 30 is 26 pushes after the range: no spike, the score falls, one point at most.
    EXPECT_NEAR(scores[26], scores[25] - 1, 1e-9) << "push 30";
}

TEST(FocusScoring, TheSessionScoreIsTheMeanAfterTheSkippedScores) {
    const std::vector<std::vector<double>> rows(60, constantRow());
    EXPECT_NEAR(calculateFocusSessionScoreMethod4(rows, "Vorel1"), 60.2, 1e-9);
    EXPECT_NEAR(calculateFocusSessionScoreMethod4(rows, "Vorel1", 6), 63, 1e-9);
    EXPECT_EQ(calculateFocusSessionScoreMethod4({}, "Vorel1"), 0);
    EXPECT_EQ(calculateFocusSessionScoreMethod4(rows, "Vorel1", 60), 0);
    // A short row scores 0 and that 0 counts.
    std::vector<std::vector<double>> withShort = {std::vector<double>(3, 1), constantRow()};
    EXPECT_NEAR(calculateFocusSessionScoreMethod4(withShort, "Vorel1"), 5, 1e-9);
}

TEST(FocusScoring, LevelNamesSelectTheirTables) {
    EXPECT_EQ(&levelTable("Vorel 3"), &levelTable("Vorel3"));
    EXPECT_EQ(levelTable("Vorel3").size(), 5u);
    for (const char* other : {"", "Vorel 5", "vorel2", "Vorel 1"}) EXPECT_EQ(&levelTable(other), &levelTable("Vorel1")) << other;
    EXPECT_EQ(levelTable("Vorel4")[2].name, "lowGamma");
    EXPECT_EQ(positionOf("highGamma"), 8);
    EXPECT_EQ(positionOf("beta"), -1);
    // A negative mean gives CV 0, a CV above the ceiling counts as 0.65.
    BandBuffer b(15);
    b.add(-5), b.add(-7);
    EXPECT_EQ(b.getSafeSDAndCV().cv, 0);
    BandBuffer wide(15);
    wide.add(1), wide.add(1000);
    EXPECT_DOUBLE_EQ(wide.getSafeSDAndCV().cv, 0.65);
}
