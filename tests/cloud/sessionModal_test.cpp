// The session record: defaults, rows, duration and the band extraction.
#include "cloud/sessionModal.h"
#include "platform/clock.h"
#include "platform/scheduler.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// The fake clock stands still unless a test advances it, so dates computed from scheduler after a
// record is made equal the ones inside it.
class SessionRecordTest : public ::testing::Test {
protected:
    plat::FakeClock clock;
    plat::Scheduler scheduler{clock};
};

TEST_F(SessionRecordTest, ANewRecordTakesTheDefaultsAndTheClock) {
    cloud::SessionRecord r(scheduler, "android");
    // The record's own date and time are local, unlike the UTC stamp that a row carries besides
    // them.
    const QDateTime now = scheduler.nowLocal();
    EXPECT_EQ(r.data.sessionId, "default-UUID");
    EXPECT_EQ(r.data.activity, "BrainTrain");
    EXPECT_EQ(r.data.date, now.toString("yyyy-MM-dd"));
    EXPECT_EQ(r.data.time, now.toString("HH:mm:ss"));
    EXPECT_EQ(r.data.duration, "00:00:00");
    EXPECT_EQ(r.data.appName, "Solvane");
    EXPECT_EQ(r.data.platform, "android");
    EXPECT_EQ(r.data.note, "");
    EXPECT_EQ(r.data.toJson().value("sessionData").toArray().size(), 0);
    // Values passed in take the place of the defaults. A record without rows still writes
    // sessionData, as an empty array.
    cloud::SessionRecord given(scheduler, "ios", QString("id_1"), QString("Other"), QString("2026-01-05"), QString("09:00:00"));
    EXPECT_EQ(given.data.toJson(),
              (QJsonObject{{"sessionId", "id_1"}, {"activity", "Other"}, {"date", "2026-01-05"}, {"time", "09:00:00"},
                           {"duration", "00:00:00"}, {"appName", "Solvane"}, {"platform", "ios"}, {"note", ""},
                           {"sessionData", QJsonArray{}}}));
}

// The duration is the row count read as seconds: 65 rows give 00:01:05 and 3600 give 01:00:00.
// Hours are not wrapped at 24 and may take three digits: 100 * 3600 + 61 seconds is 100:01:01.
TEST_F(SessionRecordTest, RowsAreStampedAndTheDurationFollowsTheRowCount) {
    cloud::SessionRecord r(scheduler, "ios");
    const QDateTime utc = scheduler.nowUtc();
    r.addBrainTrainData(QJsonObject{{"delta", "1"}});
    const cloud::SessionRow& row = r.data.sessionData.front();
    EXPECT_EQ(row.UTCTime(), utc.toString("yyyy-MM-dd'T'HH:mm:ss") + ".000Z");
    EXPECT_EQ(row.date(), scheduler.nowLocal().toString("yyyy-MM-dd"));
    EXPECT_EQ(row.time(), scheduler.nowLocal().toString("HH:mm:ss"));
    for (int i = 1; i < 65; ++i) r.addBrainTrainData(QJsonObject{});
    EXPECT_EQ(r.data.duration, "00:01:05");
    for (int i = 65; i < 3600; ++i) r.addBrainTrainData(QJsonObject{});
    EXPECT_EQ(r.data.duration, "01:00:00");
    r.updateDuration(100 * 3600 + 61);
    EXPECT_EQ(r.data.duration, "100:01:01");
}

// A row keeps its sample compactly and writes the very bytes Qt writes for
// the sample object, whatever its values hold.
TEST_F(SessionRecordTest, TheRowWritesItsSampleAsQtWritesTheObject) {
    cloud::SessionRecord r(scheduler, "ios");
    // These would trip a writer that splits or joins text by hand: a key with a comma, values that
    // hold quotes and brackets, nesting, a control character, a null, very large and very small
    // numbers, and an empty object. The last sample has the keys of the first with other values.
    const QJsonObject samples[] = {
        {{"delta", "12.5"}, {"bfvSession", 11.25}, {"blink", false}, {"ch1", ""}, {"ratio", 0}},
        {{"a,b", "x\",\"y\":1"}, {"nested", QJsonObject{{"k", QJsonArray{1, "]", QJsonObject{}}}}}, {"n", -1e-7}},
        {{"é", "Line\nbreak \u0001"}, {"big", 1.2345678901234567e300}, {"null", QJsonValue()}},
        {},
        {{"delta", "12.5"}, {"bfvSession", 3.0}, {"blink", true}, {"ch1", "a"}, {"ratio", 1.5}},
    };
    for (const QJsonObject& o : samples) {
        r.addBrainTrainData(o);
        const cloud::SessionRow& row = r.data.sessionData.back();
        QByteArray written;
        row.writeSample(written);
        EXPECT_EQ(written, QJsonDocument(o).toJson(QJsonDocument::Compact));
        EXPECT_EQ(row.brainTrainData(), o);
    }
    // A row of the same keys as the one before shares them.
    r.addBrainTrainData(samples[0]);
    // Row 4 holds the last sample and row 5 the first one again, so their key sets are equal. Rows
    // 0 and 1 differ in keys and must not share.
    EXPECT_EQ(r.data.sessionData[5].keys, r.data.sessionData[4].keys);
    EXPECT_NE(r.data.sessionData[1].keys, r.data.sessionData[0].keys);
    const QJsonArray rows = QJsonDocument::fromJson(r.data.encode()).object().value("sessionData").toArray();
    ASSERT_EQ(rows.size(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[i].toObject().value("brainTrainData").toObject(), samples[i]);
}

TEST_F(SessionRecordTest, BandExtractionInListAndColumnForm) {
    cloud::SessionRecord r(scheduler, "ios");
    QJsonObject full;
    const char* keys[] = {"delta", "theta", "lowAlpha", "highAlpha", "smr", "lowBeta", "beta", "highBeta", "gamma"};
    for (int i = 0; i < 9; ++i) full[keys[i]] = QString::number(i + 1);
    full["bfvSession"] = 11.5;
    r.addBrainTrainData(full);
    // A row's band values hang on delta: this one has theta but no delta, so its theta is left out
    // of the list.
    r.addBrainTrainData(QJsonObject{{"theta", "3"}});   // no delta: date and time only
    const QJsonArray v2 = r.getNineFreqBandDataV2();
    ASSERT_EQ(v2.size(), 2);
    QJsonObject first = v2[0].toObject();
    // Nine bands plus date and time make 11; bfvSession is in the sample but does not count as a
    // band.
    EXPECT_EQ(first.size(), 11);
    EXPECT_EQ(first.value("gamma"), "9");
    EXPECT_FALSE(first.contains("bfvSession"));
    EXPECT_EQ(v2[1].toObject().keys(), (QStringList{"date", "time"}));
    const QJsonObject cols = r.getNineFreqBandData();
    EXPECT_EQ(cols.value("date").toArray().size(), 2);
    // The columns can differ in length: two dates here but one delta. The same index in both
    // therefore need not mean the same row.
    EXPECT_EQ(cols.value("delta").toArray(), QJsonArray{"1"});
    cloud::SessionRecord empty(scheduler, "ios");
    EXPECT_TRUE(empty.getNineFreqBandDataV2().isEmpty());
}

TEST_F(SessionRecordTest, TheEncodingIsValidJsonWithEscapedTexts) {
    // Written raw, the quote would end its string early and the line break would be invalid JSON;
    // decoding has to give back the very same texts.
    cloud::SessionRecord r(scheduler, "ios", QString("a\"b\\c"));
    r.data.note = "Line\nbreak é";
    r.addBrainTrainData(QJsonObject{{"delta", "1"}});
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(r.data.encode(), &err);
    ASSERT_EQ(err.error, QJsonParseError::NoError);
    EXPECT_EQ(doc.object().value("sessionId"), "a\"b\\c");
    EXPECT_EQ(doc.object().value("note"), "Line\nbreak é");
}

} // namespace
