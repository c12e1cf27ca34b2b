/*
 * Checks the study settings overlay: how it shows and repairs stored values, what closing writes,
 * and how its data tab uploads and exports the study record. The fixture points the app at a
 * gateway peer, enters screen "BS" and works on the app's own popup by tapping. Choices stay
 * inside the overlay until the back arrow closes it; the five keys then go to the settings in
 * memory and to settingsData.json, so tests read both. Sync tests fill the record first, log in
 * before an upload can go out, and wait for the busy indicator to end before they count rows.
 */
#include "study/StudySettingsPopup.h"

#include "app/App.h"
#include "cloud/brastelStudyModal.h"
#include "core/AppState.h"
#include "core/settingsData.h"
#include "peers/event_pump.h"
#include "peers/gateway_peer.h"
#include "platform/automation.h"
#include "support/app_fixture.h"
#include "support/display_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using peers::GatewayPeer;
using study::RangeSlider;
using study::StudySettingsPopup;

// The five keys that closing writes. The first test seeds and compares by this list, so a key left
// out of it would go unchecked.
const char* const kKeys[] = {"brastelStudyMidiFeedbackOn", "chordFeedback", "volumeFeedback",
                             "brastelStudyMidiVolumeMin", "brastelStudyMidiVolumeMax"};

TEST(RangeSliderRule, ClampsSnapsAndMapsTouches) {
    // Bounds are 20 and 50. Values outside land on the nearer bound and halves go up: 34.49 gives
    // 34, 34.5 gives 35. NaN compares false with both bounds, so it needs a defined result, the
    // lower one.
    struct Case {
        double in;
        int out;
    } cases[] = {{10, 20}, {20, 20}, {34.49, 34}, {34.5, 35}, {50, 50}, {120, 50}, {-1e9, 20}, {std::nan(""), 20}};
    for (const Case& c : cases) EXPECT_EQ(RangeSlider::snap(c.in, 20, 50), c.out) << c.in;
    // (56 - 51) / 2 = 2.5 steps round to 3, giving 51 + 6 = 57; 55.9 is 2.45 steps, so 2, giving
    // 55. Counted from zero, a step of 2 would give even numbers.
    EXPECT_EQ(RangeSlider::snap(56, 51, 100, 2), 57) << "steps count from the lower bound, halves up";
    EXPECT_EQ(RangeSlider::snap(55.9, 51, 100, 2), 55);
    RangeSlider s;
    s.min = 51;
    s.max = 100;
    // The track runs from x = 40 to x = 240. Touches at 0 and 900 lie off its ends and clamp to
    // the bounds.
    s.left = 40;
    s.length = 200;
    EXPECT_EQ(s.valueAt(0), 51);
    EXPECT_EQ(s.valueAt(40), 51);
    EXPECT_EQ(s.valueAt(140), 76);   // 51 + 0.5 * 49 = 75.5, snapped up
    EXPECT_EQ(s.valueAt(240), 100);
    EXPECT_EQ(s.valueAt(900), 100);
}

// Runs against the app's own popup and record, so what a test changes is what the study page
// itself sees. Helpers that use ASSERT stop only themselves; the test that called them runs on.
struct StudySettingsTest : AppFixture {
    void SetUp() override {
        // The peer starts first because its base URL goes into the app's options.
        ASSERT_TRUE(peer.start());
        peer.addUser("jane@example.com", "secret");
        AppOptions o = options();
        o.config = cloud::ServiceConfig(QJsonObject{{"gatewayUrl", peer.baseUrl()}});
        startApp(o);
        advance(0.5);
        app->state().changeScreen("BS");
        advance(0.3);
        ASSERT_NE(app->state().bsSession, nullptr);
    }
    void TearDown() override {
        // The app goes before the gateway it talks to. Left to the destructors the order would be
        // the reverse, since a derived struct's members are destroyed before those of its base.
        app.reset();
        peer.stop();
    }
    plat::Display& d() { return app->platform().display(); }
    // The popup object outlives its overlay: it can still be asked isOpen() after closing.
    StudySettingsPopup& popup() { return *app->studySettings(); }
    cloud::brastelStudyModal& record() { return *app->state().bsSession; }
    // For work that ends with the gateway's reply, whose arrival a fixed advance() can't promise.
    template <typename F> bool until(F done) { return peers::pumpUntil(app->platform().scheduler(), done, 5000, 5); }

    void open() {
        ASSERT_TRUE(probe::tap(d(), "studySettingsBtn"));
        advance(0.2);
        ASSERT_TRUE(popup().isOpen());
        ASSERT_TRUE(probe::shows(d(), "studySettingsPopup"));
    }
    // While the overlay is up, the arrow closes it and stores its values; the app stays on the
    // study page. A further tap would leave the page.
    void closeWithBackArrow() {
        ASSERT_TRUE(probe::tap(d(), "backBtn"));
        advance(0.2);
        ASSERT_FALSE(popup().isOpen());
    }
    QJsonObject fileRecord() {
        QFile f(documentsDir() + "/settingsData.json");
        // ASSERT needs a function that returns void, so a file that can't be opened is reported
        // here and then gives an empty object.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // Replaces the whole file without telling the app, whose settings in memory stay as they were.
    void writeFileRecord(const QJsonObject& o) {
        QFile f(documentsDir() + "/settingsData.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(o).toJson());
    }
    // `k` counts from zero: 0, 1 and 2 are listed as Pre, Focus and Post. With `finish` false the
    // sprint stays paused after `samples` seconds.
    void recordSprint(int n, int k, int samples, bool finish) {
        auto& r = record();
        r.currentPowerHour = n;
        r.currentSprint = k;
        r.addNewSprint();
        r.resetSessionData();
        for (int i = 0; i < samples; ++i) r.addBrainTrainData(QJsonObject{{"delta", "1"}});
        r.saveToLocal();
        if (finish) {
            r.setSprintAsFinished();
            r.saveToLocal();
        }
    }
    void logIn() {
        bool done = false;
        app->gateway().userLogin(QString("jane@example.com"), QString("secret"), [&](const cloud::GatewayResult& r) {
            // Inside the callback a failed ASSERT returns from the callback alone. `done` then
            // stays false, and the wait below fails as well.
            ASSERT_TRUE(r.isSuccess);
            // The token is put into the settings by hand; until logIn() has run, a tap on "Sync
            // all" sends nothing.
            app->settings().set("idToken", r.data->value("idToken"));
            done = true;
        });
        ASSERT_TRUE(until([&] { return done; }));
    }
    std::vector<QString> rowTexts() {
        std::vector<QString> out;
        // The rows' ids count from 1.
        for (int i = 1; i <= popup().rowsShown(); ++i) out.push_back(probe::textOf(d(), QString("studySyncRow%1").arg(i)));
        return out;
    }
    bool toastShows(const QString& text) { return probe::textOf(d(), "toastText") == text; }

    GatewayPeer peer;
};

TEST_F(StudySettingsTest, StoredValuesAreShownRepairedAndAllFiveWrittenOnClose) {
    // Unusable values are repaired, not refused. Missing keys give the switch on and the sliders
    // at their lowest, 20 and 51; 10 becomes 20, 120 becomes 100, 75.4 becomes 75 and "abc"
    // becomes 20. A missing or unknown option such as "loud" shows no check, yet closing stores
    // "negative" or "highToLow" for it.
    struct Case {
        const char* name;
        QJsonObject stored;                 // keys absent here are removed
        bool on;
        const char* chordCheck;             // the visible check, "" none
        const char* volumeCheck;
        int min, max;
        const char* chord;                  // stored on close
        const char* volume;
    } cases[] = {
        {"first start", {{"brastelStudyMidiFeedbackOn", true}, {"chordFeedback", "positive"}, {"volumeFeedback", "lowToHigh"},
                         {"brastelStudyMidiVolumeMin", 25}, {"brastelStudyMidiVolumeMax", 70}},
         true, "studyChordPositiveCheck", "studyVolumeLowToHighCheck", 25, 70, "positive", "lowToHigh"},
        {"missing", {}, true, "", "", 20, 51, "negative", "highToLow"},
        {"other texts and out of range", {{"brastelStudyMidiFeedbackOn", false}, {"chordFeedback", "loud"},
                                          {"volumeFeedback", "highToLow"}, {"brastelStudyMidiVolumeMin", 10},
                                          {"brastelStudyMidiVolumeMax", 120}},
         false, "", "studyVolumeHighToLowCheck", 20, 100, "negative", "highToLow"},
        {"wrong types", {{"brastelStudyMidiFeedbackOn", "no"}, {"chordFeedback", "negative"},
                         {"brastelStudyMidiVolumeMin", "abc"}, {"brastelStudyMidiVolumeMax", 75.4}},
         true, "studyChordNegativeCheck", "", 20, 75, "negative", "highToLow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing the case before wrote all five keys, so those a case leaves out are removed;
        // otherwise the old values would stand in for missing ones.
        for (const char* k : kKeys) {
            if (c.stored.contains(k)) app->settings().setInMemory(k, c.stored.value(k));
            else app->settings().removeInMemory(k);
        }
        open();
        EXPECT_EQ(popup().getValues().value("brastelStudyMidiFeedbackOn").toBool(), c.on);
        // Exactly the named checks may show. A case that names none for a column needs both of
        // that column's checks hidden.
        for (const char* check : {"studyChordPositiveCheck", "studyChordNegativeCheck", "studyVolumeLowToHighCheck",
                                  "studyVolumeHighToLowCheck"})
            EXPECT_EQ(probe::shows(d(), check), QString(check) == c.chordCheck || QString(check) == c.volumeCheck) << check;
        EXPECT_EQ(probe::textOf(d(), "studyVolumeMinValue"), QString::number(c.min));
        EXPECT_EQ(probe::textOf(d(), "studyVolumeMaxValue"), QString::number(c.max));
        closeWithBackArrow();
        EXPECT_TRUE(probe::shows(d(), "studyContent")) << "the schedule shows again";
        const QJsonObject file = fileRecord();
        const QJsonObject want{{"brastelStudyMidiFeedbackOn", c.on}, {"chordFeedback", c.chord},
                               {"volumeFeedback", c.volume}, {"brastelStudyMidiVolumeMin", c.min},
                               {"brastelStudyMidiVolumeMax", c.max}};
        // File and memory must hold the same repaired values, or the next start would show
        // something other than this run.
        for (const char* k : kKeys) {
            EXPECT_EQ(file.value(k), want.value(k)) << k;
            EXPECT_EQ(app->settings().value(k), want.value(k)) << k;
        }
    }
}

TEST_F(StudySettingsTest, ClosingWritesIntoTheFileReadAfreshAndLeavingThePageBringsTheAudioKeysBack) {
    // The study page holds these off in memory; the file keeps the user's.
    EXPECT_FALSE(app->settings().getBool("neuroAudioFeedback", true));
    QJsonObject file = fileRecord();
    ASSERT_TRUE(file.value("neuroAudioFeedback").toBool());
    const QJsonValue rewards = file.value("rewardsFeedback");
    // If the live value equalled the file's, the checks below couldn't tell a kept value from an
    // overwritten one.
    ASSERT_NE(rewards, app->settings().value("rewardsFeedback"));
    open();
    // Something else changed the file meanwhile: that change stays.
    file.insert("markerKey", 7);
    // Written while the overlay is open. A close that saved a record read at opening would lose
    // markerKey, and one that saved the live settings would store the muted audio values.
    writeFileRecord(file);
    ASSERT_TRUE(probe::tap(d(), "studyChordNegative"));
    ASSERT_TRUE(probe::tap(d(), "studyFeedbackRow"));
    closeWithBackArrow();
    file = fileRecord();
    EXPECT_EQ(file.value("markerKey").toInt(), 7);
    EXPECT_TRUE(file.value("neuroAudioFeedback").toBool()) << "the muted live value is not saved";
    EXPECT_EQ(file.value("rewardsFeedback"), rewards);
    EXPECT_EQ(file.value("chordFeedback").toString(), "negative");
    EXPECT_FALSE(file.value("brastelStudyMidiFeedbackOn").toBool());
    EXPECT_FALSE(file.contains("idToken"));
    ASSERT_TRUE(probe::tap(d(), "backBtn"));   // the overlay is closed: this leaves the page
    advance(0.3);
    EXPECT_EQ(app->state().curScreen, "HS");
    // Leaving the page brings back the values it held off, taken as the file has them, while the
    // new chord choice made in the overlay stays.
    EXPECT_TRUE(app->settings().getBool("neuroAudioFeedback"));
    EXPECT_EQ(app->settings().value("rewardsFeedback"), rewards);
    EXPECT_TRUE(app->settings().getBool("cohoFeedback"));
    EXPECT_EQ(app->settings().getString("chordFeedback"), "negative");
}

TEST_F(StudySettingsTest, OptionsSwitchSlidersAndTabsActOnlyInsideTheOverlayUntilItCloses) {
    // Both columns start from a known option, so the taps below have a definite before and after.
    app->settings().setInMemory("chordFeedback", "positive");
    app->settings().setInMemory("volumeFeedback", "lowToHigh");
    open();
    EXPECT_TRUE(probe::shows(d(), "studySettingsFeedback"));
    EXPECT_FALSE(probe::shows(d(), "studySettingsData"));
    EXPECT_FALSE(probe::shows(d(), "studyContent")) << "the schedule hides while it is up";
    // A tap on the selected option keeps it; the columns are independent.
    ASSERT_TRUE(probe::tap(d(), "studyChordPositive"));
    EXPECT_EQ(popup().getValues().value("chordFeedback").toString(), "positive");
    ASSERT_TRUE(probe::tap(d(), "studyVolumeHighToLow"));
    EXPECT_EQ(popup().getValues().value("chordFeedback").toString(), "positive");
    EXPECT_EQ(popup().getValues().value("volumeFeedback").toString(), "highToLow");
    EXPECT_FALSE(probe::shows(d(), "studyVolumeLowToHighCheck"));
    // The switch toggles from its row.
    const bool on = popup().getValues().value("brastelStudyMidiFeedbackOn").toBool();
    ASSERT_TRUE(probe::tap(d(), "studyFeedbackRow"));
    EXPECT_NE(popup().getValues().value("brastelStudyMidiFeedbackOn").toBool(), on);
    // A touch on the track sets the value; a drag of the thumb follows the finger.
    const QRectF track = d().findById("studyVolumeMaxTrack")->contentBounds();
    // Five points beyond the track's right end still counts as a touch on it and clamps to the
    // upper bound.
    probe::touchAt(d(), {track.right() + 5, track.center().y()});
    EXPECT_EQ(popup().getValues().value("brastelStudyMidiVolumeMax").toInt(), 100);
    auto* thumb = d().findById("studyVolumeMinThumb");
    const QPointF t = thumb->contentBounds().center();
    // The touch is sent in its three phases so the thumb can be examined while it is held: it
    // grows to 1.05 and returns to 1.0 on release.
    d().touchBegan(t.x(), t.y());
    EXPECT_DOUBLE_EQ(thumb->xScale(), 1.05);
    d().touchMoved(track.left() + track.width() / 2, t.y() + 30);   // off the thumb, still captured
    // Half of the track on the 20 to 50 slider: 20 + 0.5 * 30 = 35.
    EXPECT_EQ(popup().getValues().value("brastelStudyMidiVolumeMin").toInt(), 35);
    d().touchEnded(track.left() + track.width() / 2, t.y() + 30);
    EXPECT_DOUBLE_EQ(thumb->xScale(), 1.0);
    EXPECT_EQ(probe::textOf(d(), "studyVolumeMinValue"), "35");
    // The live settings still hold the 25 they had before the drag.
    EXPECT_EQ(app->settings().getNumber("brastelStudyMidiVolumeMin"), 25) << "nothing stored before closing";
    // The tabs.
    ASSERT_TRUE(probe::tap(d(), "studySettingsTabData"));
    EXPECT_TRUE(probe::shows(d(), "studySettingsData"));
    EXPECT_FALSE(probe::shows(d(), "studySettingsFeedback"));
    // Closed from the data tab, the overlay must still store what was set on the feedback tab.
    closeWithBackArrow();
    EXPECT_EQ(app->settings().getNumber("brastelStudyMidiVolumeMin"), 35);
    EXPECT_EQ(app->settings().getNumber("brastelStudyMidiVolumeMax"), 100);
    // A reopened overlay starts on "Feedback" with what was chosen.
    open();
    EXPECT_TRUE(probe::shows(d(), "studySettingsFeedback"));
    EXPECT_EQ(probe::textOf(d(), "studyVolumeMinValue"), "35");
    EXPECT_TRUE(probe::shows(d(), "studyVolumeHighToLowCheck"));
    EXPECT_EQ(popup().create(), d().findById("studySettingsPopup")) << "a second create builds nothing";
}

// Under each option a small diagram tells what it does at a high focus
// score (upper label) and a low one, inside its own cell.
TEST_F(StudySettingsTest, EachOptionShowsItsHighAndLowDiagramInsideItsCell) {
    open();
    // The two options of a pair mirror each other: what one shows for the high score, the other
    // shows for the low one.
    const struct {
        const char* option;
        const char* high;
        const char* low;
    } cases[] = {{"studyChordPositive", "1 2 3 4", "1 2"},
                 {"studyChordNegative", "1 2", "1 2 3 4"},
                 {"studyVolumeLowToHigh", "High", "Low"},
                 {"studyVolumeHighToLow", "Low", "High"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const QString id = QString::fromLatin1(c.option);
        // A diagram's labels and its check are found by the option's own id with a suffix, such as
        // "studyChordPositiveDiagramHigh".
        EXPECT_EQ(probe::textOf(d(), id + "DiagramHigh"), c.high);
        EXPECT_EQ(probe::textOf(d(), id + "DiagramLow"), c.low);
        EXPECT_TRUE(probe::shows(d(), id + "DiagramHigh"));
        const QRectF cell = d().findById(id)->contentBounds();
        const QRectF high = d().findById(id + "DiagramHigh")->contentBounds();
        const QRectF low = d().findById(id + "DiagramLow")->contentBounds();
        // y grows downwards, so a bottom edge smaller than the other's top edge means higher on
        // the screen.
        EXPECT_LT(high.bottom(), low.top()) << "the high score's label stands above";
        EXPECT_TRUE(cell.contains(high) && cell.contains(low)) << "inside the option's cell";
        // A tap on the diagram selects its option, as on the label.
        probe::touchAt(d(), low.center());
        advance(0.1);
        EXPECT_TRUE(probe::shows(d(), id + "Check"));
    }
}

TEST_F(StudySettingsTest, SyncAllMovesEverySprintOfAnUnsyncedSessionToSynced) {
    // Three finished sprints on day 1 and two on day 2 make the five rows below. Day 2 has no Post
    // sprint yet and so gets no row for it.
    for (int k = 0; k < 3; ++k) recordSprint(1, k, 2, true);
    recordSprint(2, 0, 2, true);
    recordSprint(2, 1, 40, false);   // paused part-way
    open();
    ASSERT_TRUE(probe::tap(d(), "studySettingsTabData"));
    EXPECT_EQ(popup().rowsShown(), 0) << "\"Synced\" first";
    EXPECT_FALSE(probe::shows(d(), "studySyncAll"));
    EXPECT_TRUE(probe::shows(d(), "studyExportBtn"));
    ASSERT_TRUE(probe::tap(d(), "studyNotSyncedTab"));
    EXPECT_TRUE(probe::shows(d(), "studySyncAll"));
    EXPECT_EQ(rowTexts(), (std::vector<QString>{"Day 1 - Pre session", "Day 1 - Focus session", "Day 1 - Post session",
                                                 "Day 2 - Pre session", "Day 2 - Focus session"}));
    // The mark's colour carries the state: red before the upload, green (0.2, 0.8, 0.2) after it.
    EXPECT_EQ(d().findById("studySyncMark1")->fillColor(), QColor::fromRgbF(1, 0, 0));

    // Not logged in: nothing goes out, the list stays.
    ASSERT_TRUE(probe::tap(d(), "studySyncAllBtn"));
    // A request sent in spite of the missing login would have time to reach the peer before the
    // hits are counted.
    advance(0.3);
    EXPECT_EQ(peer.hits("session"), 0);
    EXPECT_EQ(popup().rowsShown(), 5);
    EXPECT_FALSE(app->busy()->isUp());

    // A failing gateway and a reply that is not JSON mark nothing.
    logIn();
    for (GatewayPeer::Fault f : {GatewayPeer::Fault::ServerError, GatewayPeer::Fault::NotJson}) {
        // The fault is set anew for each round and never cleared, yet the upload after the loop
        // succeeds: one fault spoils one request.
        peer.injectFault("session", f);
        const int before = peer.hits("session");
        ASSERT_TRUE(probe::tap(d(), "studySyncAllBtn"));
        EXPECT_TRUE(app->busy()->isUp());
        ASSERT_TRUE(until([&] { return !app->busy()->isUp(); }));
        // Compared with the count from before the tap, as the peer goes on counting from round to
        // round. Exactly one more hit also shows that a failed upload isn't repeated by itself.
        EXPECT_EQ(peer.hits("session"), before + 1);
        EXPECT_EQ(popup().rowsShown(), 5);
        EXPECT_FALSE(toastShows("Session data uploaded successfully!"));
    }

    ASSERT_TRUE(probe::tap(d(), "studySyncAllBtn"));
    ASSERT_TRUE(until([&] { return !app->busy()->isUp(); }));
    // Three requests have gone out by now, but the peer kept the successful one alone. That single
    // post carries both days.
    ASSERT_EQ(peer.sessions().size(), 1u);
    EXPECT_EQ(peer.sessions()[0]["powerHours"].toArray().size(), 2);
    EXPECT_EQ(popup().rowsShown(), 0) << "the \"Not Synced\" view, now empty";
    EXPECT_TRUE(probe::shows(d(), "studySyncAll")) << "shown even without rows";
    advance(0.5);
    EXPECT_TRUE(toastShows("Session data uploaded successfully!"));
    ASSERT_TRUE(probe::tap(d(), "studySyncedTab"));
    EXPECT_EQ(popup().rowsShown(), 5);
    EXPECT_EQ(rowTexts().back(), "Day 2 - Focus session");
    EXPECT_EQ(d().findById("studySyncMark5")->fillColor(), QColor::fromRgbF(0.2, 0.8, 0.2));
    // The stored record holds the marks, the paused sprint still unfinished.
    app->state().bsSession->flush();
    QFile f(documentsDir() + "/current_brastel_study_session.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Indices count from zero: day 2, Focus, the paused sprint. Being synced and being finished
    // are separate marks, and an upload must not change the second.
    const QJsonObject sprint = QJsonDocument::fromJson(f.readAll())["powerHours"][1]["sprints"][1].toObject();
    EXPECT_TRUE(sprint.value("syncToServer").toBool());
    EXPECT_FALSE(sprint.value("isFinished").toBool());
}

TEST_F(StudySettingsTest, AnEmptyRecordPostsItsHeaderAndAReplyAfterClosingOnlyEndsTheIndicator) {
    logIn();
    open();
    ASSERT_TRUE(probe::tap(d(), "studySettingsTabData"));
    EXPECT_EQ(popup().rowsShown(), 0);
    ASSERT_TRUE(probe::tap(d(), "studyNotSyncedTab"));
    EXPECT_EQ(popup().rowsShown(), 0);
    // With no rows to send, the upload still goes out, its list of sessions empty, and counts as a
    // success.
    ASSERT_TRUE(probe::tap(d(), "studySyncAllBtn"));
    ASSERT_TRUE(until([&] { return !app->busy()->isUp(); }));
    ASSERT_EQ(peer.sessions().size(), 1u);
    EXPECT_TRUE(peer.sessions()[0]["powerHours"].toArray().isEmpty());
    EXPECT_EQ(peer.sessions()[0]["activity"].toString(), "BrastelStudy");
    advance(0.5);
    EXPECT_TRUE(toastShows("Session data uploaded successfully!"));

    // Closed while the reply is on its way (the busy wheel takes touches: closed from the app).
    peer.injectFault("session", GatewayPeer::Fault::Late);
    ASSERT_TRUE(probe::tap(d(), "studySyncAllBtn"));
    EXPECT_TRUE(app->busy()->isUp());
    ASSERT_TRUE(app->state().studyBackArrow());
    EXPECT_FALSE(popup().isOpen());
    // The reply must still take the busy indicator down, or the screen would stay blocked. It must
    // not open the overlay again or bring its rows back.
    ASSERT_TRUE(until([&] { return !app->busy()->isUp(); }));
    EXPECT_FALSE(popup().isOpen());
    EXPECT_TRUE(probe::shows(d(), "studyContent"));
}

TEST_F(StudySettingsTest, TheExportIconHandsTheStoredRecordFileOverUnchanged) {
    // An unfinished sprint is enough: the export doesn't wait for a complete session.
    recordSprint(1, 0, 3, false);
    open();
    ASSERT_TRUE(probe::tap(d(), "studySettingsTabData"));
    ASSERT_TRUE(probe::tap(d(), "studyExportBtn"));
    advance(0.2);
    const auto& exports = app->platform().device().exports();
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].suggestedName, "current_brastel_study_session.json");
    // The path is that of the stored record itself, so the user gets the same file the app keeps
    // and not a converted copy.
    EXPECT_EQ(exports[0].sourcePath, documentsDir() + "/current_brastel_study_session.json");
}

TEST_F(StudySettingsTest, TheScriptedDataTabSyncsAFinishedAndAPausedSessionWithScreenshots) {
    for (int k = 0; k < 3; ++k) recordSprint(1, k, 2, true);
    recordSprint(2, 0, 2, true);
    recordSprint(2, 1, 40, false);
    logIn();
    const QString shots = QCoreApplication::applicationDirPath() + "/study-shots";
    // The folder must exist before it becomes the current one.
    QDir().mkpath(shots);
    const QString before = QDir::currentPath();
    // The screenshots are looked for in this folder afterwards, so the script runs with it as the
    // current directory. That setting belongs to the whole process, so the old one is put back
    // after the run.
    QDir::setCurrent(shots);
    QFile script(QStringLiteral(SOLVANE_TEST_DIR "/study/scripts/study_sync_all.txt"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    plat::AutomationDriver driver(app->platform());
    QStringList failures;
    // The driver's lines are collected so that a failed run can print them with the check below.
    driver.setOutput([&](const QString& line) { failures << line; });
    const bool ok = driver.run(QString::fromUtf8(script.readAll()), "study_sync_all.txt");
    QDir::setCurrent(before);
    EXPECT_TRUE(ok) << failures.join('\n').toStdString();
    // The finished and the paused session travel in one post.
    EXPECT_EQ(peer.sessions().size(), 1u);
    for (const char* shot : {"study_sync_not_synced.png", "study_sync_after.png", "study_sync_synced_after.png"})
        EXPECT_TRUE(QFile::exists(shots + "/" + shot)) << shot;
}

} // namespace
