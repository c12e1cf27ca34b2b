#include "training/FocusSessionScoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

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

namespace {

// The score of a stream of rows computed afresh at every push from the whole
// history (no running buffers): the CV of each band's last 15 values, the
// median of the last three pushes' CVs, the ratings, the smoothing and the
// limits of the published score.
std::vector<double> referenceScores(const std::vector<std::vector<double>>& rows, const LevelTable& table) {
    std::vector<std::array<double, 9>> cvHistory;
    std::vector<double> out;
    std::array<long long, 9> lastDeep;
    lastDeep.fill(-1000000);
    double ema = 0, published = 0;
    for (size_t t = 0; t < rows.size(); ++t) {
        std::array<double, 9> cv{};
        for (int b = 0; b < 9; ++b) {
            const size_t from = t + 1 >= 15 ? t + 1 - 15 : 0;
            double sum = 0;
            for (size_t i = from; i <= t; ++i) sum += rows[i][size_t(b)];
            const double n = double(t + 1 - from), mean = sum / n;
            double sq = 0;
            for (size_t i = from; i <= t; ++i) sq += (rows[i][size_t(b)] - mean) * (rows[i][size_t(b)] - mean);
            const double c = std::fabs(mean) <= 1e-6 ? 0 : std::sqrt(sq / n) / mean;
            cv[size_t(b)] = std::isfinite(c) ? std::clamp(c, 0.0, 0.65) : 0;
        }
        cvHistory.push_back(cv);
        double sum = 0, weights = 0;
        for (const LevelEntry& e : table) {
            const int p = positionOf(e.name);
            double m = cv[size_t(p)];
            if (cvHistory.size() >= 3) {
                std::array<double, 3> last{cvHistory[t - 2][size_t(p)], cvHistory[t - 1][size_t(p)], cvHistory[t][size_t(p)]};
                std::sort(last.begin(), last.end());
                m = last[1];
            }
            const long long tick = (long long)t + 1;
            if (m >= e.idealMin && m <= e.idealMax) lastDeep[size_t(p)] = tick;
            const bool spike = m > e.idealMax && tick - lastDeep[size_t(p)] <= 25;
            sum += scoreForIdealRangeV3({.cv = m, .rangeType = e.rangeType, .idealMin = e.idealMin,
                                         .idealMax = e.idealMax, .isSpike = spike}) * e.weight;
            weights += e.weight;
        }
        const double raw = sum / weights * 100;
        ema = t == 0 ? raw : ema + 0.2 * (raw - ema);
        published = std::clamp(ema, published - 1, published + 10);
        out.push_back(published);
    }
    return out;
}

} // namespace

TEST(FocusScoring, TheLiveScoreMatchesACalculationFromTheWholeHistoryOnRandomRows) {
    std::mt19937 gen(20261229);
    for (const char* level : {"Vorel1", "Vorel2", "Vorel3", "Vorel4"}) {
        SCOPED_TRACE(level);
        // Steady stretches and noisy ones, so every rating branch is met.
        std::vector<std::vector<double>> rows;
        for (int t = 0; t < 200; ++t) {
            const double spread = (t / 25) % 2 ? 0.4 : 0.03;
            std::normal_distribution<double> noise(0, spread);
            std::vector<double> row;
            for (int b = 0; b < 9; ++b) row.push_back(std::max(0.01, 40.0 * (1 + noise(gen))));
            rows.push_back(row);
        }
        LiveFocusScorer scorer({.focusLevel = level});
        const std::vector<double> want = referenceScores(rows, levelTable(level));
        for (size_t t = 0; t < rows.size(); ++t) ASSERT_NEAR(scorer.push(rows[t]), want[t], 1e-9) << "push " << t + 1;
    }
}
