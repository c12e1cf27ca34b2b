// The consciousness score: retained rows, the length's threshold, the
// ten-row windows, the shares, the rounding and the correction.
#include "reports/consciousnessScore_v2.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

using namespace reports;

namespace {

const QDateTime kStart = QDateTime::fromString("2026-03-04 10:00:00", "yyyy-MM-dd HH:mm:ss");

// A row of second s with the three scored bands as given (a JSON value
// each: text, number, or undefined for an absent key).
QJsonObject row(int s, QJsonValue theta, QJsonValue highAlpha, QJsonValue gamma) {
    const QDateTime t = kStart.addSecs(s);
    QJsonObject o{{"date", t.toString("yyyy-MM-dd")}, {"time", t.toString("HH:mm:ss")}, {"delta", "5"}};
    if (!theta.isUndefined()) o["theta"] = theta;
    if (!highAlpha.isUndefined()) o["highAlpha"] = highAlpha;
    if (!gamma.isUndefined()) o["gamma"] = gamma;
    return o;
}

// n rows one second apart; each band's reading from its function of the row index.
QJsonArray rows(int n, std::function<QJsonValue(int)> theta, std::function<QJsonValue(int)> highAlpha,
                std::function<QJsonValue(int)> gamma, int step = 1) {
    QJsonArray a;
    for (int i = 0; i < n; ++i) a.append(row(i * step, theta(i), highAlpha(i), gamma(i)));
    return a;
}

QJsonValue text(double v) { return QString::number(v); }
auto steady = [](int) { return text(10); };
auto alternating = [](int i) { return text(i % 2 ? 11 : 9); };   // CV 10 over every window

} // namespace

TEST(ConsciousnessScoreV2, SharesGiveTheCorrectedScore) {
    struct Case {
        double theta, highAlpha, gamma;
        int expected;
    } cases[] = {
        {1, 1, 1, 99}, {0, 0, 0, -2}, {0.5, 0.5, 0.5, 48}, {1, 0.5, 0, 43}, {0, 0, 1, 40},
        // 80 before the correction gives 79; 79 gives 77: the score is never 78.
        {0.8, 0.8, 0.8, 79},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.theta << " " << c.highAlpha << " " << c.gamma);
        EXPECT_EQ(scoreFromShares(c.theta, c.highAlpha, c.gamma), c.expected);
    }
    for (int s = 0; s <= 100; ++s) EXPECT_NE(scoreFromShares(s / 100.0, s / 100.0, s / 100.0), 78);
    EXPECT_EQ(scoreFromShares(0.79, 0.79, 0.79), 77);
}

TEST(ConsciousnessScoreV2, TheThresholdFollowsTheLength) {
    EXPECT_EQ(cvThreshold(9 + 59 / 60.0), 4.5);
    EXPECT_EQ(cvThreshold(10), 5);
    EXPECT_EQ(cvThreshold(29.99), 5);
    EXPECT_EQ(cvThreshold(30), 6);

    // A CV of exactly 5 (values 9.5 and 10.5) is steady only for sessions
    // of 30 minutes and more; ten rows 599 s long take 4.5, 600 s long 5.
    auto fiveCv = [](int i) { return text(i % 2 ? 10.5 : 9.5); };
    EXPECT_EQ(calculateConsciousnessScore(rows(10, fiveCv, fiveCv, fiveCv, 66)), -2);     // 9.9 min
    QJsonArray tenMinutes = rows(10, fiveCv, fiveCv, fiveCv, 66);
    tenMinutes[9] = row(600, text(10.5), text(10.5), text(10.5));
    EXPECT_EQ(calculateConsciousnessScore(tenMinutes), -2) << "equal to the threshold is not below it";
    QJsonArray halfHour = rows(10, fiveCv, fiveCv, fiveCv, 200);                            // 30 min
    EXPECT_EQ(calculateConsciousnessScore(halfHour), 99);
    // Exactly 10 minutes selects 5, 9:59 selects 4.5: a CV of 4.8 tells them apart.
    auto cv48 = [](int i) { return text(i % 2 ? 10.48 : 9.52); };
    QJsonArray at600 = rows(10, cv48, cv48, cv48, 60);
    at600[9] = row(600, text(10.48), text(10.48), text(10.48));
    EXPECT_EQ(calculateConsciousnessScore(at600), 99);
    QJsonArray at599 = at600;
    at599[9] = row(599, text(10.48), text(10.48), text(10.48));
    EXPECT_EQ(calculateConsciousnessScore(at599), -2);
}

TEST(ConsciousnessScoreV2, WindowsCountRetainedRows) {
    // Nine retained rows make no window; ten make one.
    EXPECT_EQ(calculateConsciousnessScore(rows(9, steady, steady, steady)), -2);
    EXPECT_EQ(calculateConsciousnessScore(rows(10, steady, steady, steady)), 99);
    // Alternating 9 and 11 has a CV of 10: not steady under any threshold.
    EXPECT_EQ(calculateConsciousnessScore(rows(40, alternating, alternating, alternating)), -2);
    // Only theta steady: 3 / 9.5 -> 32 -> 30.
    EXPECT_EQ(calculateConsciousnessScore(rows(40, steady, alternating, alternating)), 30);

    // Seconds without band data drop out and do not break a window.
    QJsonArray gaps;
    for (int i = 0; i < 10; ++i) {
        gaps.append(row(2 * i, text(10), text(10), text(10)));
        gaps.append(QJsonObject{{"date", "2026-03-04"}, {"time", "10:00:01"}});
    }
    EXPECT_EQ(calculateConsciousnessScore(gaps), 99);
}

TEST(ConsciousnessScoreV2, RowsWithoutBandDataGiveNoScore) {
    EXPECT_EQ(calculateConsciousnessScore({}), std::nullopt);
    auto zeroNumber = [](int) { return QJsonValue(0); };
    EXPECT_EQ(calculateConsciousnessScore(rows(20, zeroNumber, zeroNumber, zeroNumber)), std::nullopt);
    auto absent = [](int) { return QJsonValue(QJsonValue::Undefined); };
    EXPECT_EQ(calculateConsciousnessScore(rows(20, absent, absent, absent)), std::nullopt);
    // The text "0" is a reading: retained, a mean of 0 has no CV, shares 0.
    auto zeroText = [](int) { return QJsonValue("0"); };
    EXPECT_EQ(calculateConsciousnessScore(rows(20, zeroText, zeroText, zeroText)), -2);
    // Numbers and texts read alike; junk reads as 0.
    auto number = [](int) { return QJsonValue(10.0); };
    EXPECT_EQ(calculateConsciousnessScore(rows(12, number, steady, number)), 99);
    EXPECT_EQ(calculateConsciousnessScore(rows(12, [](int) { return QJsonValue("x"); }, steady, steady)), 66);
}
