// The per-second averagers, coherence and BFV block statistics, against
// values worked out by hand.
#include "headband/orvell_stats.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using headband::BandValues;
using headband::OrvellStats;

// Feeds records into OrvellStats and checks what each read gives back. Adding a record builds up
// sums; a read returns the means since the previous read and clears those sums. A band-data read
// also pushes its first nine means onto a stack and, with the gate on, updates the coherence. BFV
// values take a separate path: they gather in blocks of 128, whose means feed the live and session
// deviations that follow the five means in the mean-frequency text.
constexpr bool kGateOn = true;
constexpr bool kGateOff = false;

BandValues all(double v) {
    BandValues b;
    b.fill(v);
    return b;
}

// One band-data read of a record with the same value in every band.
headband::BandAveragesRead readUniform(OrvellStats& s, double v, bool gate = kGateOn) {
    // Nine columns, one per band, so that each call stacks exactly one entry.
    const std::vector<double> record(9, v);
    s.addBandData(record);
    return s.getfrequencybandAverages(gate);
}

TEST(OrvellStatsText, NumbersHaveAtMostFourteenSignificantDigits) {
    struct Case { double v; const char* text; };
    // 0.1 + 0.2 is 0.30000000000000004 in binary floating point and comes out as 0.3; the last
    // case keeps 6 digits before the point and 8 after it.
    const Case cases[] = {
        {2.0, "2"}, {100, "100"}, {-0.0, "0"}, {12.5, "12.5"}, {-3.25, "-3.25"},
        {1.0 / 3, "0.33333333333333"}, {0.1 + 0.2, "0.3"}, {123456.78901234567, "123456.78901235"},
    };
    for (const Case& c : cases) EXPECT_EQ(headband::formatNumber(c.v), c.text) << c.v;
}

// 5.5 gives 6 both when halves go up and when they go to the even number; only 4.5 tells the two
// apart, giving 5 or 4.
TEST(OrvellStatsReads, BandLevelsMeanOfTheNineMeansRoundedHalfUp) {
    OrvellStats s;
    s.addBandLevels(BandValues{1, 2, 3, 4, 5, 6, 7, 8, 9});      // mean 5
    s.addBandLevels(BandValues{2, 3, 4, 5, 6, 7, 8, 9, 10});     // mean 6
    EXPECT_EQ(s.getfrequencybandLevelsAverages(), 6);            // 5.5 up
    EXPECT_EQ(s.getfrequencybandLevelsAverages(), 0);            // nothing since
    s.addBandLevels(all(4));
    s.addBandLevels(all(5));
    EXPECT_EQ(s.getfrequencybandLevelsAverages(), 5);            // 4.5 up, not to even
    s.addBandLevels(all(4.49));
    EXPECT_EQ(s.getfrequencybandLevelsAverages(), 4);
}

TEST(OrvellStatsReads, BandLevelsBeyondTheWholeNumberRangeAreHeldAtItsEnds) {
    // Levels far outside anything a headband measures must still read as a
    // whole number, not as whatever an out-of-range conversion gives.
    struct Case { double level; int mean; };
    const Case cases[] = {
        {1e12, std::numeric_limits<int>::max()},
        {-1e12, std::numeric_limits<int>::min()},
        {1.7e308, std::numeric_limits<int>::max()},   // the nine sums overflow to infinity
    };
    for (const Case& c : cases) {
        OrvellStats s;
        s.addBandLevels(all(c.level));
        // A single 1.7e308 still fits in a double; the second one takes each band's sum past the
        // limit.
        s.addBandLevels(all(c.level));
        EXPECT_EQ(s.getfrequencybandLevelsAverages(), c.mean) << c.level;
    }
}

TEST(OrvellStatsReads, MeanFrequencyMeansCarryTheBlockDeviations) {
    OrvellStats s;
    s.addMeanFrequency(10, 11.5, 3, 12.25, 1);
    s.addMeanFrequency(11, 12, 4, 12.75, 2);
    // The last two columns are the live and session deviations, 0 while no block has been closed.
    EXPECT_EQ(s.getmovingaverageAverages(), "10.5,11.75,3.5,12.5,1.5,0,0");
    EXPECT_EQ(s.getmovingaverageAverages(), "");

    // Constant records give the constant back, however it sums in binary.
    const std::array<double, 7> tenth{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
    // This form supplies all seven columns itself, including the last two. Ten times 0.1 adds up
    // to slightly less than 1 in binary, yet the text must read 0.1.
    for (int i = 0; i < 10; ++i) s.addMeanFrequencyValues(tenth);
    EXPECT_EQ(s.getmovingaverageAverages(), "0.1,0.1,0.1,0.1,0.1,0.1,0.1");
    const std::array<double, 7> twelve{12, 12, 12, 12, 12, 12, 12};
    for (int i = 0; i < 3; ++i) s.addMeanFrequencyValues(twelve);
    EXPECT_EQ(s.getmovingaverageAverages(), "12,12,12,12,12,12,12");
}

TEST(OrvellStatsReads, BandDataColumnMeansPushTheFirstNineOntoTheStack) {
    OrvellStats s;
    std::vector<double> a(23), b(23);
    for (int c = 0; c < 23; ++c) {
        a[c] = c;
        b[c] = c + 1;
    }
    s.addBandData(a);
    s.addBandData(b);
    const headband::BandAveragesRead r = s.getfrequencybandAverages(kGateOn);
    EXPECT_EQ(r.text, "0.5,1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,10.5,11.5,12.5,13.5,14.5,15.5,16.5,17.5,"
                      "18.5,19.5,20.5,21.5,22.5");
    ASSERT_EQ(s.bandStackSize(), 1);
    EXPECT_EQ(*s.bandStackMeans(), (BandValues{0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5}));
    EXPECT_EQ(s.coherencePercent(), 12);   // rising at every step
    EXPECT_EQ(r.beep, 12);

    // The first record after a read fixes the columns: a longer one adds only those.
    std::vector<double> shortRecord{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, longRecord(12, 3.0);
    s.addBandData(shortRecord);
    s.addBandData(longRecord);
    EXPECT_EQ(s.getfrequencybandAverages(kGateOn).text, "2,2,2,2,2,2,2,2,2,2");
}

TEST(OrvellStatsReads, EmptyBandReadGivesNothingAndPushesNothing) {
    OrvellStats s;
    EXPECT_EQ(s.getfrequencybandAverages(kGateOn).text, "");
    EXPECT_EQ(s.bandStackSize(), 0);
    EXPECT_FALSE(s.bandStackMeans().has_value());
    EXPECT_EQ(s.coherencePercent(), 100);
    EXPECT_DOUBLE_EQ(s.totalCoherence(), 0);

    // The stacked entry must survive the empty read that follows; pushing zeros there would pull
    // the mean from 4 down to 2.
    readUniform(s, 4);
    const headband::BandAveragesRead empty = s.getfrequencybandAverages(kGateOn);
    EXPECT_EQ(empty.text, "");
    EXPECT_FALSE(empty.beep.has_value());
    EXPECT_EQ(s.bandStackSize(), 1);
    EXPECT_EQ(*s.bandStackMeans(), all(4));
}

TEST(OrvellStatsReads, StackMeansDivideByTheEntriesStacked) {
    OrvellStats s;
    readUniform(s, 1);
    readUniform(s, 3);
    EXPECT_EQ(*s.bandStackMeans(), all(2));      // two entries, not nine
    readUniform(s, 8);
    EXPECT_EQ(*s.bandStackMeans(), all(4));
    // Ten reads of 1..10: the stack keeps the last nine, 2..10.
    OrvellStats full;
    // The mean of 2 to 10 is 54 / 9 = 6; had the 1 stayed, it would be 5.5.
    for (int v = 1; v <= 10; ++v) readUniform(full, v);
    EXPECT_EQ(full.bandStackSize(), 9);
    EXPECT_EQ(*full.bandStackMeans(), all(6));
}

// Nine bands have eight neighbouring pairs, and a pair counts when the right value is strictly
// greater. Each rise takes a ninth of 100 and what is left is rounded up: one rise leaves 88.9, so
// 89; four leave 55.6, so 56; eight leave 11.1, so 12, the lowest value there can be.
TEST(OrvellStatsCoherence, RisesBetweenNeighbouringBands) {
    struct Case { BandValues means; int percent; };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 12},          // strictly rising everywhere
        {all(5), 100},                              // equal everywhere
        {{9, 8, 7, 6, 5, 4, 3, 2, 1}, 100},         // falling everywhere
        {{5, 4, 3, 2, 1, 2, 1, 0, 0}, 89},          // one rise
        {{1, 1, 2, 2, 3, 3, 4, 4, 5}, 56},          // equal pairs do not count
        {{1, 2, 1, 2, 1, 2, 1, 2, 1}, 56},
    };
    for (const Case& c : cases) {
        OrvellStats s;
        s.processCrossOvers(c.means, kGateOn);
        EXPECT_EQ(s.coherencePercent(), c.percent);
        EXPECT_DOUBLE_EQ(s.getCoherences().total, c.percent);
    }
}

TEST(OrvellStatsCoherence, GateOffChangesNothing) {
    EXPECT_FALSE(OrvellStats::coherenceGate(false, true));   // the default: online sessions on, none started
    EXPECT_TRUE(OrvellStats::coherenceGate(false, false));
    EXPECT_TRUE(OrvellStats::coherenceGate(true, true));

    OrvellStats s;
    const auto beep = s.processCrossOvers(BandValues{1, 2, 3, 4, 5, 6, 7, 8, 9}, kGateOff);
    EXPECT_FALSE(beep.has_value());
    // With the gate on, rising records like these give 12 and a beep; with it off, the start
    // values of 100 and 0 remain.
    for (double v : {1.0, 2.0, 3.0}) {
        std::vector<double> rising;
        for (int b = 0; b < 9; ++b) rising.push_back(v + b);
        s.addBandData(rising);
        EXPECT_FALSE(s.getfrequencybandAverages(kGateOff).beep.has_value());
    }
    EXPECT_EQ(s.coherencePercent(), 100);
    const headband::Coherences c = s.getCoherences();
    EXPECT_DOUBLE_EQ(c.total, 0);
    EXPECT_DOUBLE_EQ(c.point, 0);
}

TEST(OrvellStatsCoherence, BeepsOnLeavingAndOnReachingOneHundred) {
    OrvellStats s;
    struct Step { BandValues means; int percent; std::optional<int> beep; };
    const Step steps[] = {
        {all(3), 100, std::nullopt},                           // 100 stays 100
        {{5, 4, 3, 2, 1, 2, 1, 0, 0}, 89, 89},                 // leaves 100
        {{5, 4, 3, 2, 1, 2, 1, 2, 0}, 78, std::nullopt},       // 89 -> 78
        {{5, 4, 3, 2, 1, 2, 1, 2, 0}, 78, std::nullopt},       // unchanged
        {all(3), 100, 100},                                    // back to 100
    };
    // One object runs through the steps, since the beep depends on the percentage left by the step
    // before: 89 to 78 is a change but stays silent because neither end is 100.
    for (const Step& st : steps) {
        EXPECT_EQ(s.processCrossOvers(st.means, kGateOn), st.beep);
        EXPECT_EQ(s.coherencePercent(), st.percent);
    }
    const headband::Coherences c = s.getCoherences();
    // The total is the latest 100, not the mean of the five steps, which would be 445 / 5 = 89.
    EXPECT_DOUBLE_EQ(c.total, 100);
    EXPECT_DOUBLE_EQ(c.point, 0);
}

TEST(OrvellStatsBlocks, DeviationsAfterOneAndTwoBlocks) {
    OrvellStats s;
    for (int i = 0; i < 127; ++i) s.addBfvValue(10);
    // cBFV is the position of the next value, counted from 1, so 127 values leave it at 128 with
    // the block still open.
    EXPECT_EQ(s.cBFV(), 128);
    EXPECT_TRUE(s.stdDeviation().empty());
    s.addBfvValue(10);   // closes the first block, mean 10
    EXPECT_EQ(s.stdDeviation().sizeOfData(), 1);
    EXPECT_EQ(s.cBFV(), 1);
    EXPECT_DOUBLE_EQ(s.sBFV(), 0);
    EXPECT_DOUBLE_EQ(s.bfvStdDevLive(), 0);
    EXPECT_DOUBLE_EQ(s.bfvStdDevSession(), 0);

    for (int i = 0; i < 64; ++i) s.addBfvValue(11);
    // The block mean is (64 * 11 + 64 * 13) / 128 = 12.
    for (int i = 0; i < 64; ++i) s.addBfvValue(13);   // second block, mean 12
    // Live: sample deviation of 10 and 12 = root 2. Session: mean 11 after
    // the second value, (12 - 11)^2 / 1 = 1.
    EXPECT_NEAR(s.bfvStdDevLive(), 1.4142135623731, 1e-12);
    EXPECT_DOUBLE_EQ(s.bfvStdDevSession(), 1);
    s.addMeanFrequency(1, 2, 3, 4, 5);
    EXPECT_EQ(s.getmovingaverageAverages(), "1,2,3,4,5,1.4142135623731,1");
}

TEST(OrvellStatsBlocks, LiveDeviationCoversTheLastTenBlocks) {
    OrvellStats s;
    // Block means 100, then ten of 10: the live deviation forgets the first.
    for (int i = 0; i < 128; ++i) s.addBfvValue(100);
    for (int b = 0; b < 10; ++b)
        for (int i = 0; i < 128; ++i) s.addBfvValue(10);
    // The last ten block means are equal, so their spread is 0; the session figure below has no
    // such window and still includes the 100.
    EXPECT_DOUBLE_EQ(s.bfvStdDevLive(), 0);
    EXPECT_GT(s.bfvStdDevSession(), 0);
}

TEST(OrvellStatsSession, StartSessionClearsSumsStackCoherenceAndBlocks) {
    OrvellStats s;
    s.addBandLevels(all(50));
    s.addMeanFrequency(9, 9, 9, 9, 9);
    s.addBandData(std::vector<double>(9, 2));
    s.processCrossOvers(BandValues{5, 4, 3, 2, 1, 2, 1, 0, 0}, kGateOn);
    readUniform(s, 3);
    // 200 values make one closed block and 72 in the next, so that the stored means as well as the
    // running sum and counter have something to clear.
    for (int i = 0; i < 200; ++i) s.addBfvValue(12);
    s.kalmanStep(20);
    // Taken after a step, when the error has already moved from its start value; otherwise a
    // restart that put it back would go unnoticed.
    const double errorBefore = s.kalFilter().error();
    s.addBandLevels(all(50));
    s.addMeanFrequency(9, 9, 9, 9, 9);

    s.startSession();
    EXPECT_EQ(s.getfrequencybandLevelsAverages(), 0);
    EXPECT_EQ(s.getmovingaverageAverages(), "");
    EXPECT_EQ(s.bandStackSize(), 0);
    EXPECT_EQ(s.getfrequencybandAverages(kGateOn).text, "");
    EXPECT_EQ(s.coherencePercent(), 100);
    EXPECT_DOUBLE_EQ(s.totalCoherence(), 0);
    EXPECT_EQ(s.xOverCount(), (std::array<int, 9>{}));
    EXPECT_EQ(s.cBFV(), 1);
    EXPECT_DOUBLE_EQ(s.sBFV(), 0);
    EXPECT_TRUE(s.stdDeviation().empty());
    EXPECT_EQ(s.stdDeviation().sessionCount(), 0);
    EXPECT_DOUBLE_EQ(s.kalmanFiltered(), 10);
    EXPECT_DOUBLE_EQ(s.kalFilter().error(), errorBefore);   // carried over
}

} // namespace
