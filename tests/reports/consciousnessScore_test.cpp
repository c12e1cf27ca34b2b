/*
 * Checks a score that rates how steady each band's readings are, measured by the coefficient of
 * variation, and weighs the bands by a numbered profile. Profile numbers passed in start at 1,
 * while the profile list is indexed from 0.
 */
#include "reports/consciousnessScore.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace reports::consciousnessScore;

namespace {

// Two values around 100 whose coefficient of variation is `cv` per cent.
QJsonArray pairWithCv(double cv) { return QJsonArray{100 - cv, 100 + cv}; }

} // namespace

TEST(ConsciousnessScore, TheProfilesCarryTheirScoredBandsAndWeights) {
    const auto& p = profiles();
    EXPECT_EQ(p[0].name, "Relaxed Wakefulness");
    EXPECT_EQ(p[0].bands, (QStringList{"highAlpha", "smr", "lowBeta"}));
    EXPECT_EQ(p[0].eegProfile.size(), 4u) << "theta is listed, not scored";
    EXPECT_EQ(p[2].bands, (QStringList{"gamma", "theta", "delta", "highAlpha"}));
    EXPECT_EQ(p[2].weights, (std::vector<double>{10, 8, 6, 5}));
    EXPECT_EQ(p[3].name, "Unity / Non-Dual Presence");
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(p[size_t(i)].suggestedScripts.first().startsWith("Vorel"));
}

TEST(ConsciousnessScore, ScoresBandsBySteadinessOverTheirWeights) {
    // Band scores 8, 4.8 and 0 over the weight sum 24: 53.3, so 53.
    const QJsonObject columns{{"theta", pairWithCv(7)}, {"highAlpha", pairWithCv(14)}, {"smr", pairWithCv(35)}};
    // 93 and 107 have a mean of 100 and a population deviation of 7.
    EXPECT_DOUBLE_EQ(bandCv(columns["theta"]), 7);
    // The figures fit a share of 1 - CV / 35: 0.8 of 10, 0.6 of 8 and 0 of 6. The last band earns
    // nothing, yet its weight still counts in the 24.
    EXPECT_EQ(calculate_consciousness_score(columns, 2), 53);

    struct Case {
        const char* what;
        QJsonObject columns;
        int profile;
        int score;
    };
    const QJsonArray steady{50, 50, 50, 50};
    // A missing column takes its weight out of the sum too, so gamma alone reaches 100; with no
    // scored column left the result is 0.
    const Case cases[] = {
        {"steady bands score their full weight", {{"gamma", steady}, {"delta", steady}, {"highAlpha", steady}}, 4, 100},
        {"a CV of 35 or more scores nothing", {{"gamma", pairWithCv(40)}, {"delta", pairWithCv(35)}}, 4, 0},
        {"a band without a column takes no part", {{"gamma", steady}}, 4, 100},
        {"no scored column at all", {{"date", QJsonArray{"2026-01-01"}}}, 1, 0},
        {"an unknown profile", {{"gamma", steady}}, 5, 0},
        {"zeros and texts that are not numbers drop out",
         {{"highAlpha", QJsonArray{0, "x", "50", 50, 0}}, {"smr", steady}, {"lowBeta", steady}}, 1, 100},
        {"a block of zeros is steady", {{"highAlpha", QJsonArray{0, 0, 0}}}, 1, 100},
    };
    for (const Case& c : cases) EXPECT_EQ(calculate_consciousness_score(c.columns, c.profile), c.score) << c.what;
}

TEST(ConsciousnessScore, ABandsCvIsTheMeanOfItsBlocksOfFortyFiveCutToTwoDecimals) {
    // Blocks of 22 low, 22 high and one middle value: CVs 9.888 and 19.777; a last block of one: 0.
    QJsonArray column;
    for (int i = 0; i < 22; ++i) column.append(90), column.append(110);
    column.append(100);
    for (int i = 0; i < 22; ++i) column.append(80), column.append(120);
    column.append(100);
    column.append(77);
    // The three blocks count equally whatever their length: 29.665 / 3 = 9.888. Rounding would
    // give 9.89, so this tells cutting from rounding.
    EXPECT_DOUBLE_EQ(bandCv(column), 9.88);
    EXPECT_DOUBLE_EQ(bandCv(QJsonArray{}), 0);
}
