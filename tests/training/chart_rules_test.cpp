// The chart page's pure rules: band scoring around thresholds, the session
// CSV's layout, the sample and report records against their golden field
// lists, the once-per-second detector and the merge of report lists.
#include "cloud/sessionModal.h"
#include "platform/clock.h"
#include "platform/scheduler.h"
#include "training/chart_screen.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

using training::chart::BandScore;
namespace chart = training::chart;

namespace {

// The dead zone reaches 1 to either side of the threshold, both ends included: for 40 it runs from
// 39 to 41. Below it a rewarded band is satisfied, above it an inhibited one, so 38.9 and 41.1 are
// the first levels tried that score.
TEST(ChartScoring, ThresholdFortyForRewardedAndInhibitedBands) {
    struct Case {
        double level;
        BandScore rewarded, inhibited;
    };
    const Case cases[] = {
        {38.9, BandScore::Satisfied, BandScore::Unsatisfied}, {39, BandScore::DeadZone, BandScore::DeadZone},
        {40, BandScore::DeadZone, BandScore::DeadZone},       {41, BandScore::DeadZone, BandScore::DeadZone},
        {41.1, BandScore::Unsatisfied, BandScore::Satisfied}, {0, BandScore::Satisfied, BandScore::Unsatisfied},
        {200, BandScore::Unsatisfied, BandScore::Satisfied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(chart::scoreBand(c.level, 40, true), c.rewarded);
        EXPECT_EQ(chart::scoreBand(c.level, 40, false), c.inhibited);
    }
}

// Starts from levels that pass and changes one thing at a time, so each failure has a single
// cause.
TEST(ChartScoring, TheRewardConditionNeedsEveryBandOnItsRewardedSide) {
    Pattern p;
    p.thresholds = {40, 40, 40, 40, 40, 40, 40, 40, 40};
    p.rewards = {true, true, true, true, true, true, true, true, false};   // Gamma inhibited
    // Eight rewarded bands at 10 lie below 39, and the inhibited ninth at 50 lies above 41, so all
    // nine are satisfied.
    const QStringList all = {"10", "10", "10", "10", "10", "10", "10", "10", "50"};
    EXPECT_TRUE(chart::rewardCondition(all, p));
    QStringList deadZone = all;
    // 39.5 is inside the dead zone, and one band that is neither satisfied nor unsatisfied is
    // enough to withhold the reward.
    deadZone[3] = "39.5";
    EXPECT_FALSE(chart::rewardCondition(deadZone, p));
    QStringList gammaLow = all;
    gammaLow[8] = "10";
    EXPECT_FALSE(chart::rewardCondition(gammaLow, p));
    // A band whose threshold is 0 or 1 is off: it always counts as satisfied.
    p.thresholds[8] = 1;
    // The same levels failed just above with a threshold of 40; only switching the band off has
    // changed the result.
    EXPECT_TRUE(chart::rewardCondition(gammaLow, p));
    p.thresholds[8] = 0;
    EXPECT_TRUE(chart::rewardCondition(gammaLow, p));
    // Fewer than nine levels: the missing bands are not scored, so no reward.
    EXPECT_FALSE(chart::rewardCondition(all.mid(0, 8), p));
    // A level that is no number counts as 0.
    QStringList junk = all;
    // Band 0 is rewarded, so a level of 0 satisfies it. On an inhibited band the same text would
    // count against the reward.
    junk[0] = "x";
    EXPECT_TRUE(chart::rewardCondition(junk, p));
}

// Rows are plain comma-separated values, matched to names by position alone, so a name moved or
// inserted in the header would mislabel the columns after it. The positions checked here pin that
// order.
TEST(ChartCsv, TheHeaderHasFiftySevenNamesAndTheLiveHeaderFiftyTwo) {
    const QStringList& h = chart::csvHeader();
    ASSERT_EQ(h.size(), 57);
    EXPECT_EQ(h.front(), "date");
    EXPECT_EQ(h[2], "delta");
    EXPECT_EQ(h[10], "gamma");
    EXPECT_EQ(h[24], "deepAlpha");
    EXPECT_EQ(h[25], "NBRawBFV");
    EXPECT_EQ(h[32], "NBmaKalman");
    EXPECT_EQ(h[36], "bfvIndex");
    EXPECT_EQ(h[51], "battery");
    EXPECT_EQ(h[52], "patternName");
    EXPECT_EQ(h[53], "totalCrossOver");
    EXPECT_EQ(h[54], "instantCrossOver");
    EXPECT_EQ(h[55], "note");
    EXPECT_EQ(h[56], "sudScore");
    // A set drops duplicates, so a repeated name would make it smaller than 57.
    EXPECT_EQ(QSet<QString>(h.begin(), h.end()).size(), 57) << "names repeat";

    // The live header stops before the five closing names, patternName to sudScore: 57 - 5 = 52.
    // Columns 25 to 32 carry other names than in the CSV; the rest agree in name and place.
    const QStringList live = chart::liveDataHeader().split(',');
    ASSERT_EQ(live.size(), 52);
    EXPECT_EQ(live.mid(25, 8),
              (QStringList{"bfvRaw", "bfvSession", "bfv1", "bfv30", "bfv60", "bfv300", "bfvEma", "bfvKalman"}));
    EXPECT_EQ(live.mid(0, 25), h.mid(0, 25));
    EXPECT_EQ(live.mid(33), h.mid(33, 19));
}

// The result has exactly the number of fields asked for: short input is filled with "0", extra
// values are cut off, and text that is no finite number becomes "0" in its own place. Qt parses
// "inf" and "nan" as doubles, so a successful parse is not enough of a check.
TEST(ChartCsv, ShortOrMissingReadsNeverShiftTheColumns) {
    EXPECT_EQ(chart::fixedFields("", 4), (QStringList{"0", "0", "0", "0"}));
    EXPECT_EQ(chart::fixedFields("1.5,2", 4), (QStringList{"1.5", "2", "0", "0"}));
    EXPECT_EQ(chart::fixedFields("1,2,3,4,5", 4), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(chart::fixedFields("inf,nan,-inf,x", 4), (QStringList{"0", "0", "0", "0"}));
}

TEST(ChartRatios, UndefinedQuotientsAreZero) {
    EXPECT_EQ(chart::safeRatio(3, 0), 0);
    EXPECT_EQ(chart::safeRatio(0, 0), 0);
    // The divisor is fine here; an infinite numerator alone must also give 0.
    EXPECT_EQ(chart::safeRatio(INFINITY, 2), 0);
    EXPECT_DOUBLE_EQ(chart::safeRatio(3, 2), 1.5);
    EXPECT_EQ(chart::numberText(NAN), "0");
    EXPECT_EQ(chart::numberText(-INFINITY), "0");
    EXPECT_EQ(chart::numberText(2.5), "2.5");
}

// The field names and JSON types of a record, as "name": "type".
QJsonObject shape(const QJsonObject& o) {
    QJsonObject out;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonValue v = it.value();
        out[it.key()] = v.isString() ? "text" : v.isBool() ? "boolean" : v.isDouble() ? "number"
                        : v.isArray() ? "list" : v.isObject() ? "record" : "null";
    }
    return out;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the file cannot
// be opened, the test is marked failed and an empty object is returned.
QJsonObject golden(const char* name) {
    QFile f(QStringLiteral(SOLVANE_TEST_DIR "/golden/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QJsonDocument::fromJson(f.readAll()).object();
}

TEST(ChartRecords, TheSampleMatchesItsGoldenFieldsAndWritesNoInfinity) {
    chart::BrainTrainSample s;
    s.bands = {"12", "0", "8", "9", "10", "11", "13", "14", "15"};   // theta 0: its ratios have no value
    s.bfvSession = 10.5;
    s.neurogramState = "flow";
    s.ch1 = "1";
    const QJsonObject json = s.toJson();
    EXPECT_EQ(shape(json), golden("brain_train_sample.json"));
    EXPECT_EQ(json["creativityRatio"].toDouble(), 0);
    EXPECT_EQ(json["emotionsRatio"].toDouble(), 0);
    // The level texts are turned into numbers for the ratios: bands[6] is 13, divided here by
    // bands[0], 12, and below by bands[2], 8.
    EXPECT_DOUBLE_EQ(json["restRatio"].toDouble(), 13.0 / 12.0);
    EXPECT_DOUBLE_EQ(json["wellnessRatio"].toDouble(), 13.0 / 8.0);
    const QByteArray text = QJsonDocument(json).toJson();
    EXPECT_FALSE(text.contains("inf"));
    EXPECT_FALSE(text.contains("nan"));
    // A band without a value is written "0".
    chart::BrainTrainSample empty;
    EXPECT_EQ(empty.toJson()["delta"].toString(), "0");
}

TEST(ChartRecords, TheReportRecordMatchesItsGoldenFields) {
    chart::ReportRecord r;
    r.user = "jane@example.com";
    r.date = "2026-01-05";
    r.time = "09:03:05";
    r.sessionDataFile = "sessionData_260105_090005.csv";
    // JSON has no NaN, so the record must turn an undefined ratio into 0 before it is written.
    r.ratioBetaDelta = NAN;
    r.sessionMeanFreqData = std::vector<double>(9, 1.5);
    const QJsonObject json = r.toJson();
    EXPECT_EQ(shape(json), golden("report_record.json"));
    EXPECT_EQ(json["ratioBetaDelta"].toDouble(), 0);
    // Without a user the key is left out altogether, not written as an empty text.
    r.user.clear();
    EXPECT_FALSE(r.toJson().contains("user"));
}

TEST(ChartClock, OneTickPerNewWallClockSecondWhateverTheTimerJitter) {
    chart::SecondDetector d;
    // Seeded with the first call's second, so the two calls at 1000 give no tick.
    d.lastSystemTime = 1000;
    // Timer calls at uneven moments within and across seconds.
    const qint64 calls[] = {1000, 1000, 1001, 1001, 1001, 1002, 1004, 1004, 1003, 1005};
    int ticks = 0;
    for (qint64 t : calls) ticks += d.newSecond(t) ? 1 : 0;
    EXPECT_EQ(ticks, 4);   // 1001, 1002, 1004, 1005; the clock going back gives none
    EXPECT_EQ(d.lastSystemTime, 1005);
}

TEST(ChartReports, TheMergeKeepsEveryRecordOfBothListsOnceOldestFirst) {
    auto rec = [](const char* file, const char* date, const char* time, double flow) {
        return QJsonObject{{"sessionDataFile", file}, {"date", date}, {"time", time}, {"flow", flow}};
    };
    const QJsonArray cloud = {rec("a.csv", "2026-01-01", "10:00:00", 1), rec("b.csv", "2026-01-02", "10:00:00", 2)};
    // b.csv is in both lists, so 2 + 2 records merge into 3. The device's list is the first
    // argument, the cloud's the second.
    const QJsonArray local = {rec("b.csv", "2026-01-02", "10:00:00", 2), rec("c.csv", "2026-01-03", "09:00:00", 3)};
    const QJsonArray merged = chart::mergeReportLists(local, cloud);
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged[0].toObject()["sessionDataFile"], "a.csv");
    EXPECT_EQ(merged[1].toObject()["sessionDataFile"], "b.csv");
    EXPECT_EQ(merged[2].toObject()["sessionDataFile"], "c.csv");
    // An empty local list (a fresh device) takes the cloud's history whole.
    EXPECT_EQ(chart::mergeReportLists({}, cloud), cloud);
    // The same session file at another time is another record.
    const QJsonArray again = {rec("a.csv", "2026-01-01", "11:00:00", 4)};
    EXPECT_EQ(chart::mergeReportLists(again, cloud).size(), 3);
}

// Records from before the identity fields, or written by hand: each
// distinct one is kept once, whatever list holds it.
TEST(ChartReports, RecordsWithoutIdentityFieldsAreIdentifiedByTheirWholeContent) {
    const QJsonObject a{{"flow", 1}}, b{{"flow", 2}}, c{{"flow", 3}, {"note", "x"}};
    const QJsonObject dated{{"date", "2026-01-01"}, {"time", "10:00:00"}, {"flow", 4}};
    // Six records go in, with a and b in both lists, so four remain. The dated one has no
    // sessionDataFile and must survive as well.
    const QJsonArray merged = chart::mergeReportLists({a, b, dated}, {b, c, a});
    ASSERT_EQ(merged.size(), 4);
    // Tests membership and not positions, as three of the records have no date or time to be
    // ordered by.
    EXPECT_TRUE(merged.contains(a) && merged.contains(b) && merged.contains(c) && merged.contains(dated));
    EXPECT_NE(chart::reportIdentity(a), chart::reportIdentity(b));
    // Another object with equal content has the same identity, which is what lets copies from two
    // lists meet.
    EXPECT_EQ(chart::reportIdentity(a), chart::reportIdentity(QJsonObject{{"flow", 1}}));
}

TEST(ChartSessionRecord, RowsCarryTheSampleAndTheNineBands) {
    plat::FakeClock clock;
    plat::Scheduler scheduler(clock);
    cloud::SessionRecord r(scheduler, "ios", QString("id_1"), QString("BrainTrain"), QString("2026-01-05"),
                           QString("09:00:00"));
    chart::BrainTrainSample s;
    // Each value is its band's position, so a band written under another's name would show: smr is
    // the fifth, gamma the ninth.
    s.bands = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    clock.setMs(1000);
    r.addBrainTrainData(s.toJson());
    // An ASSERT, because the next line indexes row 0.
    ASSERT_EQ(r.rowCount(), 1);
    const QJsonObject row = r.getSessionData().toJson()["sessionData"].toArray()[0].toObject();
    // The expected time comes from the same scheduler and not from a literal, as local time
    // depends on the time zone.
    EXPECT_EQ(row["time"], scheduler.nowLocal().toString("HH:mm:ss"));
    EXPECT_EQ(row["brainTrainData"].toObject()["smr"], "5");
    const QJsonArray nine = r.getNineFreqBandDataV2();
    EXPECT_EQ(nine[0].toObject()["gamma"], "9");
    EXPECT_EQ(r.getSessionData().sessionId, "id_1");
}

TEST(ChartIds, AGroupIdIsThirtyTwoHexDigitsInFiveGroups) {
    // A fixed seed makes the run repeatable. The second call goes on from the generator's advanced
    // state, and so gives another id.
    QRandomGenerator random(7);
    const QString id = chart::makeGuid(random);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(id).hasMatch())
        << id.toStdString();
    EXPECT_NE(chart::makeGuid(random), id);
}

} // namespace
