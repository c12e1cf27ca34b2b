/*
 * Taps through the study page and checks which session, sprint, resume flag and start second it
 * passes to its openPlayer callback. The fixture starts the app and builds its own page on the
 * app's state, with a callback that just collects its arguments, so no player runs here. Tests
 * switch to screen "BS" before they touch the record, which the page and the test share through
 * the app's state. Sprints are written straight into that record, and updateProgress() then brings
 * the circles' icons up to date.
 */
#include "study/brastel_study.h"

#include "app/main.h"
#include "cloud/brastelStudyModal.h"
#include "core/AppState.h"
#include "support/app_fixture.h"
#include "support/display_probe.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

struct StudyPageTest : AppFixture {
    std::unique_ptr<study::BrastelStudy> page;
    // Session, sprint counted from one, resumed flag and start second, in openPlayer's parameter
    // order.
    std::vector<std::tuple<int, int, bool, int>> opened;

    void SetUp() override {
        startApp();
        advance(0.5);
        page = std::make_unique<study::BrastelStudy>(study::BrastelStudy::Deps{
            .platform = app->platform(),
            .state = app->state(),
            .settings = app->settings(),
            .toolkit = app->toolkit(),
            .openPlayer = [this](int n, int k, bool r, int s) { opened.emplace_back(n, k, r, s); },
        });
    }
    plat::Display& display() { return app->platform().display(); }
    cloud::brastelStudyModal& record() { return *app->state().bsSession; }
    void tapCircle(int n) { ASSERT_TRUE(probe::tap(display(), QStringLiteral("studyCircle%1").arg(n))); }
    static QJsonObject sample() { return {{"delta", "1"}}; }
    // `k` counts from zero, while openPlayer counts from one: an unfinished sprint stored with k =
    // 1 comes back as sprint 2. Both indices are set first because the record's methods take no
    // arguments. One sample stands for one second.
    void recordSprint(int n, int k, int samples, bool finish) {
        auto& r = record();
        r.currentPowerHour = n;
        r.currentSprint = k;
        r.addNewSprint();
        r.resetSessionData();
        for (int i = 0; i < samples; ++i) r.addBrainTrainData(sample());
        r.saveToLocal();
        if (finish) {
            r.setSprintAsFinished();
            r.saveToLocal();
        }
    }
    // A failed ASSERT leaves this helper alone, and the calling test runs on.
    void answerNative(int index) {
        // The top-most native alert's button by its place.
        plat::NativeAlerts& alerts = app->platform().nativeAlerts();
        ASSERT_EQ(alerts.openCount(), 1);
        const char* labels[] = {"", "Resume", "Restart", "Cancel"};
        ASSERT_TRUE(probe::tapText(display(), labels[index]));
        advance(0.3);
    }
};

} // namespace

TEST_F(StudyPageTest, AFreshRecordShowsRingsIgnoresCircleTapsAndNextSessionOpensSessionOneAtPre) {
    app->state().changeScreen("BS");
    advance(0.3);
    ASSERT_NE(app->state().bsSession, nullptr);
    EXPECT_TRUE(probe::shows(display(), "studyCircle16"));
    EXPECT_FALSE(probe::shows(display(), "studyIcon1"));
    tapCircle(1);
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(probe::tap(display(), "nextSessionBtn"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_tuple(1, 1, false, 0));
    EXPECT_EQ(study::levelName(7), "Vorel 3");
    EXPECT_EQ(study::weekOf(7), 2);
    // Session 17 lies past the sixteen circles and must still give a name.
    EXPECT_EQ(study::levelName(17), "Vorel 1");
}

TEST_F(StudyPageTest, APausedSessionResumesFromItsCircleAndAFinishedOneAsksBeforeRestarting) {
    app->state().changeScreen("BS");
    advance(0.3);
    for (int n = 1; n <= 2; ++n)
        for (int k = 0; k < 3; ++k) recordSprint(n, k, 2, true);
    recordSprint(3, 0, 2, true);
    // With Pre finished and 95 Focus samples left unfinished, session 3 counts as paused at second
    // 95 of its second sprint.
    recordSprint(3, 1, 95, false);
    page->updateProgress();
    EXPECT_TRUE(probe::shows(display(), "studyIcon1"));
    EXPECT_TRUE(probe::shows(display(), "studyIcon3"));
    // Paused: Resume opens Focus at 95 seconds with the sprint's own samples running.
    tapCircle(3);
    advance(0.3);
    EXPECT_TRUE(probe::showsText(display(), "Resume"));
    answerNative(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_tuple(3, 2, true, 95));
    EXPECT_EQ(record().runningSamples().size(), 95);
    // Finished: Yes restarts at Pre; the old data stays until the restart stores.
    tapCircle(2);
    advance(0.3);
    EXPECT_TRUE(probe::showsText(display(), "Yes"));
    ASSERT_TRUE(probe::tapText(display(), "Yes"));
    advance(0.5);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], std::make_tuple(2, 1, false, 0));
    EXPECT_TRUE(record().hasPendingRestart(2));
    EXPECT_TRUE(record().getPowerHourStatus(2).isFinished);
    // Next Session while the last session is paused asks first; Cancel opens nothing.
    ASSERT_TRUE(probe::tap(display(), "nextSessionBtn"));
    advance(0.3);
    EXPECT_TRUE(probe::showsText(display(), "Cancel"));
    ASSERT_TRUE(probe::tapText(display(), "Cancel"));
    advance(0.3);
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(StudyPageTest, TheBackArrowClosesTheSettingsOverlayFirst) {
    int created = 0, destroyed = 0;
    // make_unique builds the new page before the assignment frees the old one, so without this
    // reset two pages would exist at once.
    page.reset();
    page = std::make_unique<study::BrastelStudy>(study::BrastelStudy::Deps{
        .platform = app->platform(),
        .state = app->state(),
        .settings = app->settings(),
        .toolkit = app->toolkit(),
        .createSettings = [&](plat::Group&) -> plat::Group* {
            ++created;
            // The page must count the overlay as open even though it got no group back; otherwise
            // the second onSettingsButton() below would create another.
            return nullptr;
        },
        .destroySettings = [&] { ++destroyed; },
    });
    app->state().changeScreen("BS");
    advance(0.3);
    ASSERT_TRUE(probe::tap(display(), "studySettingsBtn"));
    EXPECT_EQ(created, 1);
    EXPECT_FALSE(probe::shows(display(), "studyContent"));
    page->onSettingsButton();
    EXPECT_EQ(created, 1) << "one overlay at a time";
    ASSERT_TRUE(probe::tap(display(), "backBtn"));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(app->state().curScreen, "BS");
    EXPECT_TRUE(probe::shows(display(), "studyContent"));
    ASSERT_TRUE(probe::tap(display(), "backBtn"));
    EXPECT_EQ(app->state().curScreen, "HS");
}
