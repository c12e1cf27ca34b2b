/*
 * Exercises the locally stored study record, from sampling through saving to upload, against a
 * real file in a temporary folder. Samples collect in memory and reach the file through
 * saveToLocal; a new record object on the same storage then has to find its place again from that
 * file. Upload is tested as a pair: getApiPayload hands out what is not yet synced, and
 * updateUploadedSprints takes the server's summary and marks what that payload carried. The
 * helpers set the current session and sprint by hand, so their order of calls matters.
 */
#include "cloud/brastelStudyModal.h"

#include "support/platform_options.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using cloud::brastelStudyModal;

namespace {

// The members are built in the order written: the platform takes its folders from tmp, so tmp has
// to come first and is destroyed last. The fixed seed makes the generated ids repeat from run to
// run.
struct StudyRecordTest : ::testing::Test {
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    QRandomGenerator random{7};

    // Records made in one test share the fixture's storage, so a second call stands for an app
    // restart that loads what the first record stored.
    std::unique_ptr<brastelStudyModal> make() {
        return std::make_unique<brastelStudyModal>(brastelStudyModal::Deps{
            .storage = platform.storage(), .scheduler = platform.scheduler(), .random = random, .platformName = "Linux"});
    }
    // The record file once the record's writes are on disk.
    QJsonObject onDisk(brastelStudyModal& r) {
        // Flushing comes first because a store may still be waiting to be written when the file is
        // read.
        r.flush();
        const auto doc = platform.storage().loadJson(brastelStudyModal::kFile);
        // With no document the result is an empty object, where a missing flag reads as false and
        // a missing array as empty. Checks for true or for a size are the ones that prove the file
        // has content.
        return doc ? doc->object() : QJsonObject{};
    }
    // The band values are strings, as the record receives them. Delta is the one that varies, so
    // samples can be told apart: sample(11) becomes the row 11, 2, 3 and so on up to 9.
    static QJsonObject sample(double delta = 10) {
        return {{"delta", QString::number(delta)}, {"theta", "2"},    {"lowAlpha", "3"},
                {"highAlpha", "4"},                {"smr", "5"},      {"lowBeta", "6"},
                {"beta", "7"},                     {"highBeta", "8"}, {"gamma", "9"}};
    }
    // Records `seconds` samples into the current sprint and stores them.
    static void record(brastelStudyModal& r, int seconds, bool finish) {
        // The sprint has to be opened before samples are added. With seconds = 3 the deltas are 1,
        // 2 and 3.
        r.addNewSprint();
        for (int i = 0; i < seconds; ++i) r.addBrainTrainData(sample(i + 1));
        r.saveToLocal();
        // Without finish the sprint stays stored but open, which the record treats as paused. The
        // finished mark is set after the first store and needs the second one to reach the file.
        if (finish) {
            r.setSprintAsFinished();
            r.saveToLocal();
        }
    }
    // A whole session n of three finished sprints.
    static void finishSession(brastelStudyModal& r, int n) {
        // Sessions count from 1 and sprints from 0, so session 1 fills sprints 0, 1 and 2.
        r.currentPowerHour = n;
        for (int k = 0; k < 3; ++k) {
            r.currentSprint = k;
            // Dropping the running samples here keeps the previous sprint's three seconds out of
            // the next one.
            r.resetSessionData();
            record(r, 3, true);
        }
    }
};

} // namespace

// No store is requested in this test, so what is on disk was written by loading alone.
TEST_F(StudyRecordTest, AFreshRecordIsWrittenAtOnceWithSessionOneCurrentAndAnEmptyPayload) {
    auto r = make();
    const QJsonObject disk = onDisk(*r);
    EXPECT_EQ(disk["activity"], "BrastelStudy");
    EXPECT_EQ(disk["challengeName"], "16Day");
    EXPECT_EQ(disk["platform"], "Linux");
    // An id such as Ab3dE9xZ_260105_090000 fits the pattern. The anchors matter because match
    // would otherwise accept a fitting piece inside a longer text.
    EXPECT_TRUE(QRegularExpression("^[a-zA-Z0-9]{8}_\\d{6}_\\d{6}$").match(disk["sessionId"].toString()).hasMatch());
    EXPECT_EQ(r->currentPowerHour, 1);
    EXPECT_EQ(r->currentSprint, 0);
    const auto st = r->getPowerHourStatus(1);
    EXPECT_FALSE(st.isFinished);
    EXPECT_FALSE(st.isSprintPaused);
    const QJsonObject payload = r->getApiPayload();
    EXPECT_TRUE(payload["powerHours"].toArray().isEmpty());
    // The key is spelled this way in the stored data too, so correcting it in one place would
    // break the lookup.
    EXPECT_FALSE(payload.contains("pausedSesionInfo"));
    EXPECT_EQ(payload["sessionId"], disk["sessionId"]);
}

TEST_F(StudyRecordTest, TheScanFindsTheSessionAndSprintToGoOnWith) {
    {
        auto r = make();
        // Both sessions are finished by a record that then goes out of scope, so the next one can
        // know of them only through storage.
        finishSession(*r, 1);
        finishSession(*r, 2);
    }
    auto r = make();   // the scan at load
    EXPECT_EQ(r->currentPowerHour, 3);
    EXPECT_EQ(r->currentSprint, 0);
    // Day 3 paused in its Focus sprint with 95 stored samples.
    r->currentPowerHour = 3;
    r->currentSprint = 0;
    // Sprint 0 of day 3 is finished first; the open sprint 1 is then the place the scan must stop
    // at.
    record(*r, 3, true);
    r->currentSprint = 1;
    r->resetSessionData();
    record(*r, 95, false);
    // Memory is emptied before the scan, so the 95 running samples seen afterwards must have been
    // reloaded from the stored sprint.
    r->resetSessionData();
    const auto p = r->updateCurrentSessionNumber();
    EXPECT_TRUE(p.paused);
    EXPECT_EQ(p.seconds, 95);
    EXPECT_EQ(r->currentPowerHour, 3);
    EXPECT_EQ(r->currentSprint, 1);
    EXPECT_EQ(r->runningSamples().size(), 95);
    const auto st = r->getPowerHourStatus(3);
    EXPECT_TRUE(st.isSprintPaused);
    EXPECT_EQ(st.pausedSprint, 1);
    EXPECT_EQ(st.pausedSprintTimeInSec, 95);
    EXPECT_TRUE(r->getPowerHourStatus(2).isFinished);
    // Session 9 was never stored; asking for it is allowed and reports nothing paused.
    EXPECT_FALSE(r->getPowerHourStatus(9).isSprintPaused);
    // After a store the position is noted in the file.
    const QJsonObject info = onDisk(*r)["pausedSesionInfo"].toObject();
    EXPECT_EQ(info["lastPowerHour"], 3);
    EXPECT_EQ(info["lastSprint"], 1);
    EXPECT_EQ(info["videoStoppedAt"], "0");
}

TEST_F(StudyRecordTest, ProgrammePhasesFromTheTimelineOrTheFallback) {
    auto r = make();
    r->addNewSprint();
    // With no timeline set, 300 samples run through the built-in phases. The label changes between
    // index 239 and index 240, so an off-by-one in the schedule shows up here.
    for (int i = 0; i < 300; ++i) r->addBrainTrainData(sample());
    // The phase is written into the sample when it is added, so a timeline set later does not
    // alter these labels.
    auto phase = [&](int i) { return r->runningSamples().at(i).toObject()["ProgramActivity"].toString(); };
    EXPECT_EQ(phase(0), "settle");
    EXPECT_EQ(phase(60), "stimulate");
    EXPECT_EQ(phase(239), "intuit");
    EXPECT_EQ(phase(240), "aware");
    // An entry's time is the last second of its activity: 30 still gives breathe, 31 gives focus,
    // and 91 lies past the final entry and gives an empty text.
    r->timeLine = QJsonArray{QJsonObject{{"time", 30}, {"activity", "breathe"}}, QJsonObject{{"time", 90}, {"activity", "focus"}}};
    EXPECT_EQ(r->getProgramActivity(30), "breathe");
    EXPECT_EQ(r->getProgramActivity(31), "focus");
    EXPECT_EQ(r->getProgramActivity(91), "");
}

TEST_F(StudyRecordTest, ThePayloadCarriesUnsyncedSessionsAndAnAcceptedUploadMarksWhatItCarried) {
    auto r = make();
    finishSession(*r, 1);
    QJsonObject payload = r->getApiPayload();
    ASSERT_EQ(payload["powerHours"].toArray().size(), 1);
    const QJsonObject s1 = payload["powerHours"][0].toObject();
    EXPECT_TRUE(s1.contains("isFinished"));
    // The payload keeps the finished mark on the session but leaves it out of the sprints.
    EXPECT_FALSE(s1["sprints"][0].toObject().contains("isFinished"));
    // The summary has the shape of the server's reply: sessions and sprints are matched by name,
    // and the record by its sessionId.
    const QJsonObject summary{{"sessionId", payload["sessionId"]},
                              {"powerHourData", QJsonArray{QJsonObject{{"name", "Day 1"}, {"sprints", QJsonArray{"sprint_0", "sprint_1", "sprint_2"}}}}}};
    // Another record's summary changes nothing.
    QJsonObject other = summary;
    other["sessionId"] = "someone_else";
    r->updateUploadedSprints(other);
    EXPECT_EQ(r->getApiPayload()["powerHours"].toArray().size(), 1);
    r->updateUploadedSprints(summary);
    // Once all three sprints are marked, the session has nothing left to send and drops out of the
    // payload.
    EXPECT_TRUE(r->getApiPayload()["powerHours"].toArray().isEmpty());
    EXPECT_TRUE(onDisk(*r)["powerHours"][0]["sprints"][2]["syncToServer"].toBool());
}

TEST_F(StudyRecordTest, NewSecondsAfterASyncGoUpAgainAndAReplyMarksOnlyTheSamplesItCarried) {
    auto r = make();
    r->currentPowerHour = 1;
    r->currentSprint = 0;
    record(*r, 40, false);   // paused at 40
    // Taking the payload at 40 samples fixes how much a reply to it may mark. With 60 stored by
    // the time the reply comes, the sprint stays unsynced.
    QJsonObject payload = r->getApiPayload();
    // The reply names sprints without saying how many samples arrived, so the record itself must
    // remember what it handed out.
    auto summaryOf = [](const QJsonObject& p) {
        return QJsonObject{{"sessionId", p["sessionId"]},
                           {"powerHourData", QJsonArray{QJsonObject{{"name", "Day 1"}, {"sprints", QJsonArray{"sprint_0"}}}}}};
    };
    // While the upload is out, the sprint stores more seconds: its reply must not mark them sent.
    for (int i = 0; i < 20; ++i) r->addBrainTrainData(sample());
    r->saveToLocal();
    r->updateUploadedSprints(summaryOf(payload));
    EXPECT_FALSE(onDisk(*r)["powerHours"][0]["sprints"][0]["syncToServer"].toBool());
    // The next upload carries all 60 and its reply marks them.
    payload = r->getApiPayload();
    EXPECT_EQ(payload["powerHours"][0]["sprints"][0]["sessionData"].toArray().size(), 60);
    r->updateUploadedSprints(summaryOf(payload));
    EXPECT_TRUE(onDisk(*r)["powerHours"][0]["sprints"][0]["syncToServer"].toBool());
    // Resumed later: new seconds unsync it, so nothing recorded is left out of an upload.
    r->setResumeSprintSessionData();
    // Resuming replaces the running samples with the stored 60 instead of appending to them, so
    // five more make 65 and not 125.
    for (int i = 0; i < 5; ++i) r->addBrainTrainData(sample());
    r->saveToLocal();
    EXPECT_FALSE(onDisk(*r)["powerHours"][0]["sprints"][0]["syncToServer"].toBool());
    EXPECT_EQ(r->getApiPayload()["powerHours"][0]["sprints"][0]["sessionData"].toArray().size(), 65);
}

TEST_F(StudyRecordTest, ARestartKeepsTheOldSessionUntilItsFirstSprintIsStored) {
    auto r = make();
    finishSession(*r, 1);
    finishSession(*r, 2);
    r->resetPowerHourData(9);   // no such session: nothing
    // The reset announces the restart but leaves the stored session alone; the replacement waits
    // for the next store.
    r->resetPowerHourData(2);
    r->currentPowerHour = 2;
    r->currentSprint = 0;
    r->addNewSprint();
    r->resetSessionData();
    // Left before the first store: Day 2 is as it was, still finished and reachable.
    EXPECT_TRUE(onDisk(*r)["powerHours"][1]["isFinished"].toBool());
    EXPECT_EQ(onDisk(*r)["powerHours"][1]["sprints"].toArray().size(), 3);
    EXPECT_TRUE(r->getPowerHourStatus(2).isFinished);
    // The restart's first store replaces it: Day 2 at place 2, one new sprint.
    r->addBrainTrainData(sample());
    r->saveToLocal();
    const QJsonObject day2 = onDisk(*r)["powerHours"][1].toObject();
    EXPECT_EQ(day2["name"], "Day 2");
    EXPECT_FALSE(day2["isFinished"].toBool());
    ASSERT_EQ(day2["sprints"].toArray().size(), 1);
    EXPECT_EQ(day2["sprints"][0]["sessionData"].toArray().size(), 1);
    EXPECT_FALSE(day2["sprints"][0]["syncToServer"].toBool());
    // A restart dropped by choosing another session never touches the old data.
    r->resetPowerHourData(1);
    // Looking for the current session again cancels the pending restart. Without that, the store
    // below would replace Day 1 and leave one sprint instead of three.
    r->updateCurrentSessionNumber();
    r->currentPowerHour = 1;
    r->currentSprint = 0;
    r->addBrainTrainData(sample());
    r->saveToLocal();
    EXPECT_EQ(onDisk(*r)["powerHours"][0]["sprints"].toArray().size(), 3);
}

TEST_F(StudyRecordTest, TheFocusSprintsBandRowsAndColumnsAndTheNote) {
    auto r = make();
    r->currentPowerHour = 1;
    r->currentSprint = 0;
    record(*r, 2, true);
    // The band readers take their data from the second sprint, so a session holding just the first
    // gives nothing.
    EXPECT_TRUE(r->getNineFreqBandDataByRow().empty()) << "only sprint_0";
    EXPECT_TRUE(r->getNineFreqBandData().isEmpty());
    r->currentSprint = 1;
    r->resetSessionData();
    r->addNewSprint();
    r->addBrainTrainData(sample(11));
    r->addBrainTrainData(QJsonObject{{"theta", "1"}});   // no delta: no row
    r->addBrainTrainData(sample(12));
    r->saveToLocal();
    const auto rows = r->getNineFreqBandDataByRow();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<double>{11, 2, 3, 4, 5, 6, 7, 8, 9}));
    const QJsonObject cols = r->getNineFreqBandData();
    // The two columns may differ in length: the date column counts all three samples, while delta
    // skips the one without a value.
    EXPECT_EQ(cols["date"].toArray().size(), 3);
    EXPECT_EQ(cols["delta"].toArray().size(), 2);
    // A missing note is stored as the word unknown. No saveToLocal follows, so setNote has to
    // store by itself.
    r->setNote(std::nullopt);
    EXPECT_EQ(onDisk(*r)["note"], "unknown");
    r->setNote(QString("felt calm"));
    EXPECT_EQ(onDisk(*r)["note"], "felt calm");
}

TEST_F(StudyRecordTest, AnUnreadableRecordIsKeptAsideBeforeAFreshOneIsWritten) {
    // The broken text must be in place before make, since the record reads its file while it is
    // being built.
    platform.storage().writeText(brastelStudyModal::kFile, "{\"powerHours\": [");
    auto r = make();
    EXPECT_EQ(platform.storage().readText("current_brastel_study_session_unreadable.json"), "{\"powerHours\": [");
    EXPECT_EQ(onDisk(*r)["activity"], "BrastelStudy");
}
