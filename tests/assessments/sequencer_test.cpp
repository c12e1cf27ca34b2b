// The page sequencer on virtual time, in the running app: the built-in and a
// stored record open their pages on schedule, one set of page timers at a
// time, and every way a run's session ends takes its pending pages with it.
#include "support/app_fixture.h"

#include "app/main.h"
#include "assessments/assessment.h"
#include "core/settingsData.h"
#include "training/chart_screen.h"
#include "training/patterns.h"

#include <QJsonArray>
#include <QJsonObject>
#include <functional>

using assessments::newAssessment;

namespace {

// Runs the sequencer inside a whole app whose clock moves only with advance(), so page changes can
// be checked to a tenth of a second. The services the pages would call are replaced by hooks that
// count or collect. Tests call start() themselves, since one of them needs a new app for every
// case.
struct SequencerTest : AppFixture {
    training::ChartScreen* screen = nullptr;
    int breathConfigs = 0;
    int gameSeconds = 0;
    QStringList media;
    std::vector<QJsonObject> errors;
    // A hook stays installed as long as its handle is kept here; dropping the handle empties the
    // slot. The pillars hook must stay the last one pushed, because a test removes it with
    // pop_back().
    std::vector<plat::HookHandle> hooks;

    void start() {
        startApp(withRecordingPlugin(options()));
        advance(0.3);
        // The cast gives null if the scene is not the chart screen. The assertion after it leaves
        // start() only, not the calling test.
        screen = dynamic_cast<training::ChartScreen*>(app->platform().scenes().getScene(startup::kMainSceneName));
        ASSERT_NE(screen, nullptr);
        app->patterns().setPatternSelected("Stabilize", false);
        headband::Orvell& ob = app->orvell();
        // The headband's readiness is set by hand, so a session can start without any device
        // messages.
        ob.isORVConnected = ob.isContactGood = ob.hasReceivedBatteryState = true;
        AppState& s = st();
        s.isLogin = true;
        s.isCognitiveMode = true;   // a run opened from the menu
        s.finishingCognitiveMode = false;
        // The pages' services, counted.
        hooks.push_back(s.setBreathConfig.install([this](const QJsonObject&) { ++breathConfigs; }));
        hooks.push_back(s.setCurrentMedia.install([this](const QString& id) { media << id; }));
        hooks.push_back(s.aquarium.setSessionDuration.install([this](int seconds) { gameSeconds = seconds; }));
        hooks.push_back(s.uploadErrorLog.install([this](const QJsonObject& r) { errors.push_back(r); }));
        // A pillars page that the test saves by calling continueAssessment.
        hooks.push_back(s.pillarsPage.build.install([](plat::Group&) {}));
    }
    AppState& st() { return app->state(); }
    // Looked up on each call and not kept, because start() may have put a new app in place.
    assessments::Assessment& seq() { return *app->assessment(); }
    bool sampling() { return app->orvell().isSampling; }
    QJsonObject builtIn() { return assessments::builtInRecord(app->platform().scheduler().nowLocal()); }
    // Swaps the page list and leaves the other fields of the built-in record as they are, so the
    // run differs from the built-in one in its pages alone.
    QJsonObject withPages(const QJsonArray& steps) {
        QJsonObject r = builtIn();
        r["assessmentPage"] = steps;
        return r;
    }
};

TEST_F(SequencerTest, TheBuiltInRecordRunsItsPagesOnScheduleAndEndsAtHome) {
    start();
    // Set before the run so that it can be followed into the session header; at the end of the run
    // it must be empty again.
    st().GUID = "ABCDEF12-1234-5678-9ABC-DEF123456789";
    const QString userPattern = st().currentPattern.name;
    seq().startAssessment(builtIn());
    EXPECT_TRUE(sampling()) << "one manual session runs the whole assessment";
    EXPECT_EQ(screen->sessionLog()["sessionHeader"].toObject()["groupId"].toString(),
              "ABCDEF12-1234-5678-9ABC-DEF123456789");
    EXPECT_EQ(st().currentPattern.name, "Assess 1");
    EXPECT_EQ(st().currentPattern.baseLine, 20);
    EXPECT_EQ(app->settings().getString("rewardsFeedback"), "Music");
    EXPECT_TRUE(app->settings().getBool("autoScreenshot"));
    EXPECT_TRUE(app->platform().storage().exists("breathing.json"));
    // The user's pattern goes to a file before "Assess 1" replaces it. The end of the run depends
    // on that copy to bring it back.
    EXPECT_EQ(Pattern::fromJson(*app->platform().storage().loadTable("lastUserModePattern.json")).name, userPattern);

    advance(0.1);
    EXPECT_EQ(st().curScreen, "HS");
    advance(0.15);
    EXPECT_EQ(st().curScreen, "PT") << "the pillars page shows 200 ms after the start";

    // The pillars are saved: the countdown, then the pages.
    st().continueAssessment();
    ASSERT_TRUE(app->busy()->isUp());
    EXPECT_EQ(app->busy()->countText(), "5");
    // The first page is due 6 seconds after the save: at 5.9 the pillars still show, at 6.1 the
    // next page is open.
    advance(5.9);
    EXPECT_EQ(st().curScreen, "PT");
    advance(0.2);
    EXPECT_EQ(st().curScreen, "BT");
    EXPECT_FALSE(app->busy()->isUp());
    EXPECT_EQ(breathConfigs, 1);
    EXPECT_EQ(st().breathingDuration, 0);
    EXPECT_EQ(st().breathingSessionDuration, 120);
    // The clock stands at 6.1 after the save and the page opened at 6.0 for 120 seconds. This step
    // ends at 125.9, just before the change at 126, and the next 0.2 crosses it.
    advance(119.8);
    EXPECT_EQ(st().curScreen, "BT");
    advance(0.2);
    EXPECT_EQ(st().curScreen, "DT");
    EXPECT_EQ(gameSeconds, 120);
    // From 126.1 to 246.1, past the change at 246. The next 120 seconds pass the home step at 366
    // in the same way.
    advance(120);
    EXPECT_EQ(st().curScreen, "MT") << "the disabled chart page is skipped";
    EXPECT_EQ(media, QStringList{"wel_med_1"});
    EXPECT_EQ(st().playMediaDuration, 0);
    EXPECT_TRUE(sampling());
    advance(120);
    EXPECT_EQ(st().curScreen, "HS");
    EXPECT_FALSE(sampling()) << "the home step stops the session";
    EXPECT_FALSE(seq().runInProgress());
    EXPECT_EQ(screen->startStopLabel(), "Default");
    EXPECT_TRUE(st().GUID.isEmpty());
    EXPECT_EQ(st().currentPattern.name, userPattern) << "the user's own pattern is back";
    EXPECT_TRUE(errors.empty());
}

TEST_F(SequencerTest, AStoredRecordWithoutPillarsSchedulesAtOnce) {
    start();
    // The disabled PT page has 120 seconds that must not count: the next page opens after 6
    // seconds, not 126. The last argument of the BT page, 1, arrives as breathingDuration, where
    // the built-in record gives 0.
    seq().startAssessment(withPages({newAssessment("PT", 120, false), newAssessment("BT", 138, true,
                                                                                      assessments::builtInBreathing(), 1),
                                     newAssessment("CT", 60), newAssessment("HS", 0)}));
    // Four pages are listed, but the disabled one gets no timer.
    EXPECT_EQ(seq().pendingPages(), 3);
    advance(6.05);
    EXPECT_EQ(st().curScreen, "BT");
    EXPECT_EQ(st().breathingDuration, 1);
    EXPECT_EQ(st().CTSessionDuration, 60);
    // The page opened at 6 and lasts 138 seconds, so the change is due at 144. The clock goes from
    // 6.05 to 143.95 here and to 144.15 with the next step.
    advance(137.9);
    EXPECT_EQ(st().curScreen, "BT");
    advance(0.2);
    EXPECT_EQ(st().curScreen, "CT");
    advance(60);
    EXPECT_EQ(st().curScreen, "HS");
    EXPECT_FALSE(sampling());
}

TEST_F(SequencerTest, WithoutAPillarsPageInTheAppTheRunGoesOnAtOnce) {
    start();
    hooks.pop_back();   // the pillars page's slot is empty again
    seq().startAssessment(builtIn());
    advance(0.25);
    EXPECT_EQ(st().curScreen, "PT");
    // The four pages are scheduled although nobody called continueAssessment(): with the slot
    // empty there is no page that could ever save, and the run would hang.
    EXPECT_EQ(seq().pendingPages(), 4);
    advance(6);
    EXPECT_EQ(st().curScreen, "BT");
}

TEST_F(SequencerTest, ASecondSaveOfThePillarsKeepsOneSetOfPageTimers) {
    start();
    seq().startAssessment(builtIn());
    advance(0.25);
    st().continueAssessment();
    // Half of the first countdown has passed when the second save comes, so the first set of
    // timers is still pending and has to be replaced.
    advance(3);
    st().continueAssessment();
    // Two sets side by side would give 8.
    EXPECT_EQ(seq().pendingPages(), 4);
    advance(6.1);
    EXPECT_EQ(st().curScreen, "BT");
    // Longer than the three pages of 120 seconds that are left, so a leftover timer of the first
    // set would have fired and raised the counts below.
    advance(400);
    EXPECT_EQ(breathConfigs, 1) << "the breathing page opened once";
    EXPECT_EQ(media.size(), 1);
    EXPECT_EQ(st().curScreen, "HS");
}

TEST_F(SequencerTest, EveryWayTheSessionEndsTakesThePendingPagesWithIt) {
    struct Path {
        const char* what;
        std::function<void()> end;
    };
    // The lambdas look up the app, the screen and the plugin when they are called, so they act on
    // the app started for their own case.
    const Path paths[] = {
        {"the Stop button", [this] { screen->sessionButtonClicked(); }},
        {"a suspend", [this] { app->platform().device().emitSystemEvent(plat::SystemEvent::Suspend); }},
        {"low battery", [this] { plugin->send(plat::OrvellCode::BATTERYLEVEL, "0,3.40,5"); }},
        {"a log-out", [this] {
             // The flag has to change before checkUserMode() runs, which acts on the state it
             // finds.
             st().isLogin = false;
             st().checkUserMode();
         }},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.what);
        // All cases share one fixture object, so the counters are reset by hand. The old hooks are
        // dropped before start() replaces the app they were installed in.
        breathConfigs = 0;
        media.clear();
        hooks.clear();
        start();
        seq().startAssessment(builtIn());
        advance(0.25);
        st().continueAssessment();
        // Four seconds into the breathing page, with the later pages still pending; that is what
        // makes the end of the session matter.
        advance(10);
        ASSERT_EQ(st().curScreen, "BT");
        p.end();
        advance(0.5);
        EXPECT_FALSE(sampling());
        EXPECT_FALSE(seq().runInProgress());
        EXPECT_EQ(seq().pendingPages(), 0);
        // The screen after the end may differ from path to path, so it is compared with itself and
        // not with a fixed name.
        const QString after = st().curScreen;
        // The last pending page was due about 356 seconds from the end, so 400 seconds cover all
        // of them.
        advance(400);
        EXPECT_EQ(st().curScreen, after) << "no page opens after the end";
        EXPECT_EQ(breathConfigs, 1);
        EXPECT_TRUE(media.isEmpty());
        EXPECT_FALSE(sampling()) << "no fresh session starts";
        EXPECT_EQ(screen->startStopLabel(), "Default");
    }
}

TEST_F(SequencerTest, TheLastPageNeverStartsAFreshSession) {
    start();
    // DT opens after 6 seconds and the home step is due at 36. The session is stopped at 7, and
    // the 40 seconds that follow carry the clock past the home step.
    seq().startAssessment(withPages({newAssessment("PT", 0, false), newAssessment("DT", 30), newAssessment("HS", 0)}));
    advance(7);
    ASSERT_EQ(st().curScreen, "DT");
    // The session ends and the sequencer is not told (its slot is taken):
    // the pending home step must not press the idle Start/Stop button.
    hooks.push_back(st().sessionStopped.install([] {}));
    // With the empty handler in the slot, the sequencer still holds its pending page after this
    // stop and has to find out by itself that the session is over.
    screen->stopSession(true);
    ASSERT_EQ(screen->startStopLabel(), "Default");
    advance(40);
    EXPECT_TRUE(app->platform().scenes().getSceneName("overlay").isEmpty()) << "no protocol choice opened";
    EXPECT_FALSE(sampling());
    EXPECT_EQ(screen->startStopLabel(), "Default");
    EXPECT_FALSE(seq().runInProgress());
    // The home step gives up as a whole: it leaves the button alone and does not change the screen
    // either.
    EXPECT_EQ(st().curScreen, "DT");
}

TEST_F(SequencerTest, TerminateCancelsEveryPendingPageAndAloneChangesNothing) {
    start();
    seq().terminateAssessment();   // nothing pending: nothing happens
    EXPECT_FALSE(seq().runInProgress());
    // BT opens at 6 and the home step is due at 26, well within the 60 seconds waited after the
    // cancel.
    seq().startAssessment(withPages({newAssessment("BT", 20), newAssessment("HS", 0)}));
    advance(7);
    ASSERT_EQ(st().curScreen, "BT");
    // Called through the app state this time, which must reach the same sequencer as the direct
    // call above.
    st().terminateAssessment();
    EXPECT_EQ(seq().pendingPages(), 0);
    advance(60);
    EXPECT_EQ(st().curScreen, "BT") << "the home step is cancelled too";
    // Terminating drops the pages but does not stop the session. That is the reverse of a
    // session's end, which takes the pages along.
    EXPECT_TRUE(sampling());
}

TEST_F(SequencerTest, ARewardSoundThatIsNotTheAppsOwnIsRefusedAndRecorded) {
    start();
    QJsonObject r = builtIn();
    // The value looks like a path, and the setting must end as "Off" and not as this text.
    r["rewardsFeedback"] = "../../sounds/other";
    seq().startAssessment(r);
    EXPECT_EQ(app->settings().getString("rewardsFeedback"), "Off");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back()["errorInFunction"].toString(), "applyAssessmentToCurrentPattern");
    // The same value now comes from the stored file. Reading it back is a second way in, and it
    // has to give "Off" as well.
    app->platform().storage().saveTable(r, "assessment.json");
    EXPECT_EQ(seq().getcurrentAssessmentValue("rewardsFeedback").toString(), "Off");
    EXPECT_EQ(seq().getcurrentAssessmentValue("name").toString(), "Assess 1");
    EXPECT_EQ(seq().getcurrentAssessmentValue("date").toString(), "NA");
}

TEST_F(SequencerTest, AStoredRecordWithoutADateIsReplacedAndSaysSo) {
    start();
    QJsonObject r = builtIn();
    r["name"] = "Old";
    // The missing date alone marks the record as one to replace; its name "Old" shows below
    // whether it was dropped.
    r.remove("date");
    app->platform().storage().saveTable(r, "assessment.json");
    const auto loaded = seq().getAssessmentData();
    EXPECT_TRUE(loaded.replacedUndated);
    EXPECT_EQ(loaded.record["name"].toString(), "Assess 1");
    // The first load already wrote the built-in record over the file, so the second finds a dated
    // one. The flag therefore has to be remembered and not worked out from the file each time.
    EXPECT_TRUE(seq().getAssessmentData().replacedUndated) << "until the user has been told";
    seq().clearUndatedNotice();
    EXPECT_FALSE(seq().getAssessmentData().replacedUndated) << "the built-in record is now the stored one";
    // A missing file also leads to the built-in record, but the user lost nothing and needs no
    // notice.
    app->platform().storage().remove("assessment.json");
    EXPECT_FALSE(seq().getAssessmentData().replacedUndated) << "no file at all is no replaced record";
}

} // namespace
