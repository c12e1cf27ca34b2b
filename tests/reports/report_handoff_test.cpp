// The main screen's hand-off with the Go/No-Go view on: a session that
// starts on the view starts the test, the stop ends it before the report
// is built, and the report opens on its results with the session's values.
#include "app/App.h"
#include "app/main.h"
#include "pages/goNogoTest.h"
#include "reports/endSessionReport.h"
#include "support/app_fixture.h"
#include "support/display_probe.h"
#include "support/recording_plugin.h"
#include "training/chart_screen.h"

using training::ChartScreen;

namespace {

struct ReportHandoffTest : AppFixture {
    ChartScreen* screen = nullptr;

    void SetUp() override {
        startApp(withRecordingPlugin(options()));
        advance(0.3);
        screen = dynamic_cast<ChartScreen*>(app->platform().scenes().getScene(startup::kMainSceneName));
        ASSERT_NE(screen, nullptr);
        app->patterns().setPatternSelected("Stabilize", false);
        headband::Orvell& o = app->orvell();
        o.isORVConnected = true;
        o.isContactGood = true;
        o.hasReceivedBatteryState = true;
        o.batteryPercentage = 80;
        if (app->state().headsetIcon) app->state().headsetIcon->setSequence("green");
        app->state().StartStop_btn.setEnabled(true);
        app->state().changeScreen("CT");
        advance(1.1);
        // The start-help bubble holds the screen's touches until its Ok.
        if (plat::DisplayObject* ok = app->platform().display().findByText("Ok"))
            probe::touchAt(app->platform().display(), ok->contentBounds().center());
        advance(0.3);
    }
    void startManual() {
        app->settings().setInMemory("isPresetSession", false);
        screen->sessionButtonClicked();
        screen->sessionButtonClicked();
        ASSERT_EQ(screen->startStopLabel(), "Stop");
    }
    void goodSeconds(int n) {
        for (int i = 0; i < n; ++i) {
            plugin->send(plat::OrvellCode::BANDLEVELS, "10,10,10,10,10,10,10,10,10");
            advance(1.0);
        }
    }
};

} // namespace

TEST_F(ReportHandoffTest, TheGoNoGoTestRunsWithTheSessionAndTheReportOpensOnItsResults) {
    app->settings().set("showCPT", true);
    pages::GoNoGoTest& test = *app->goNogoTest();
    // The chart page's Go/No-Go view, as its carousel builds it.
    ASSERT_TRUE(app->state().goNogoTest.create);
    app->state().goNogoTest.create(*screen->view(), 315, 244, 160, 288);
    app->state().curBrainTrainScreen = "GoNoGo";
    startManual();
    EXPECT_TRUE(test.isSessionRunning());
    // Tap each GO as it comes, for 70 seconds.
    for (int s = 0; s < 70; ++s) {
        plugin->send(plat::OrvellCode::BANDLEVELS, "10,10,10,10,10,10,10,10,10");
        for (int i = 0; i < 10; ++i) {
            if (test.stimulusShown() == "GO" && i % 3 == 2) probe::tap(app->platform().display(), "goNogoTapArea");
            advance(0.1);
        }
    }
    const QByteArray shots = qgetenv("SOLVANE_TEST_SHOTS");   // a folder to keep pictures in, for a look
    if (!shots.isEmpty()) {
        while (test.stimulusShown().isEmpty()) advance(0.05);
        app->platform().display().capture(QString::fromLocal8Bit(shots) + "/gonogo_view.png", 2);
    }
    screen->sessionButtonClicked();
    EXPECT_FALSE(test.isSessionRunning());
    EXPECT_GE(test.sessionDuration(), 69) << "stopped before the report was built";
    ASSERT_FALSE(test.resultTbl().isEmpty());
    advance(0.5);
    auto* report = dynamic_cast<reports::EndSessionReport*>(app->platform().scenes().overlayScene());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->currentPage(), "GoNoGo");
    const pages::GoNoGoSummary s = pages::summarize(test.resultTbl());
    EXPECT_GT(s.hits, 5);
    EXPECT_EQ(probe::textOf(app->platform().display(), "goNogoScore"), QString::number(s.score));
    EXPECT_TRUE(probe::shows(app->platform().display(), "lineChartSegment_1"));
    EXPECT_TRUE(probe::textOf(app->platform().display(), "reportDuration").startsWith("01:1"));   // 70 good seconds and more
    if (!shots.isEmpty()) app->platform().display().capture(QString::fromLocal8Bit(shots) + "/gonogo_results.png", 2);

    // The next session empties the results at its start.
    probe::tap(app->platform().display(), "reportOk");
    advance(0.6);
    app->state().curBrainTrainScreen = "chart";
    startManual();
    EXPECT_TRUE(test.resultTbl().isEmpty());
    EXPECT_FALSE(test.isSessionRunning()) << "not on the Go/No-Go view";
}
