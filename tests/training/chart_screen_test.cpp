// The main screen on virtual time: pages, the start/stop button's states,
// the per-second tick and its log, the report rule and every stop path.
#include "support/app_fixture.h"
#include "support/display_probe.h"

#include "app/main.h"
#include "cloud/brastelStudyModal.h"
#include "core/settingsData.h"
#include "core/utils.h"
#include "server/serverSession.h"
#include "training/chart_screen.h"
#include "headband/bfvLib.h"
#include "platform/clock.h"
#include "platform/headband_sim.h"
#include "training/trendBar.h"
#include "training/patterns.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <algorithm>

using training::ChartScreen;

namespace {

// Stands in for the protocol choice overlay.

struct ChartScreenTest : AppFixture {
    ChartScreen* screen = nullptr;

    // An object of the main screen; the protocol overlay lifts the bottom bar
    // and the baseline group into the layer above itself, out of the view.
    plat::DisplayObject* byId(const QString& id) const {
        return app->platform().display().stage().findById(id);
    }

    void start(bool stabilizeSelected = true) {
        startApp(withRecordingPlugin(options()));
        advance(0.3);
        screen = dynamic_cast<ChartScreen*>(app->platform().scenes().getScene(startup::kMainSceneName));
        ASSERT_NE(screen, nullptr);
        app->patterns().setPatternSelected("Stabilize", stabilizeSelected);
        // The start-help bubble holds the chart page's touches while it is up; its own test shows it.
        app->settings().setInMemory("showStartStopHelp", false);
        ready();
    }
    // With the app's simulated headband instead of the recording plugin: its
    // link opens and the headband reports itself ready as a real one does.
    plat::OrvBluetoothSim* startSimulated() {
        startApp();
        advance(0.3);
        screen = dynamic_cast<ChartScreen*>(app->platform().scenes().getScene(startup::kMainSceneName));
        EXPECT_NE(screen, nullptr);
        app->patterns().setPatternSelected("Stabilize", false);
        app->settings().setInMemory("showStartStopHelp", false);
        startup::openHeadbandLink(*app);
        const headband::Orvell& o = app->orvell();
        for (int i = 0; i < 100 && !(o.isORVConnected && o.isContactGood && o.hasReceivedBatteryState); ++i)
            advance(0.1);
        EXPECT_TRUE(o.isORVConnected && o.isContactGood && o.hasReceivedBatteryState);
        return app->platform().headbandSim();
    }
    // The headband connected, fitted, its battery known: the start gate opens.
    void ready() {
        headband::Orvell& o = app->orvell();
        o.isORVConnected = true;
        o.isContactGood = true;
        o.hasReceivedBatteryState = true;
        o.batteryPercentage = 80;
        if (app->state().headsetIcon) app->state().headsetIcon->setSequence("green");
        app->state().StartStop_btn.setEnabled(true);
    }
    void openChart() {
        app->state().changeScreen("CT");
        advance(1.1);
    }
    // "Default" opens the protocol choice, whose label the next press starts.
    void startManual() {
        openChart();
        app->settings().setInMemory("isPresetSession", false);
        screen->sessionButtonClicked();
        ASSERT_EQ(screen->startStopLabel(), "Manual Session");
        screen->sessionButtonClicked();
        ASSERT_EQ(screen->startStopLabel(), "Stop");
    }
    // One second with a band-levels record of good contact.
    void goodSecond(const QString& levels = "10,10,10,10,10,10,10,10,10") {
        plugin->send(plat::OrvellCode::BANDLEVELS, levels);
        advance(1.0);
    }
    void goodSeconds(int n) {
        for (int i = 0; i < n; ++i) goodSecond();
    }
    void badSecond() {
        app->orvell().signalBad = true;
        advance(1.0);
    }
    QJsonArray reports() {
        app->platform().saver().flush();   // the stop adds its record in the background
        const auto doc = app->platform().storage().loadJson("reportsData.json");
        return doc ? doc->array() : QJsonArray{};
    }
    QStringList csvLines() {
        const auto text = app->platform().storage().readText(screen->csvFileName());
        return text ? text->split('\n') : QStringList{};
    }
};

TEST_F(ChartScreenTest, CreateEndsOnTheHomePageWithTheChartPageOffToTheLeft) {
    start();
    AppState& st = app->state();
    EXPECT_EQ(st.curScreen, "HS");
    plat::Group* view = screen->view();
    auto* chart = view->findById("chartGroup");
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->isVisible());
    EXPECT_DOUBLE_EQ(chart->x(), -2 * app->platform().display().contentWidth());
    EXPECT_EQ(static_cast<plat::Text*>(view->findById("titleTxt"))->text(), "Home");
    // The home page opened the headband link once; the status icons are there.
    EXPECT_EQ(plugin->count("orvLoadProfile(EEG)"), 1);
    app->state().changeScreen("CT");
    app->state().changeScreen("HS");
    EXPECT_EQ(plugin->count("orvLoadProfile(EEG)"), 1);
    EXPECT_NE(st.headsetIcon, nullptr);
    EXPECT_NE(st.btIcon, nullptr);
    EXPECT_NE(st.batteryIcon, nullptr);
    // Every page code shows its title; pages not in the app are an empty page.
    const std::pair<const char*, const char*> titles[] = {
        {"CT", "Brain Training"}, {"PT", "Lifestyle Pillars"}, {"MT", "Interventions"}, {"BT", "Breathing"},
        {"DT", "Drovana"},        {"BS", "Brastel Study"},     {"HS", "Home"}};
    for (auto [code, title] : titles) {
        st.changeScreen(code);
        EXPECT_EQ(st.curScreen, code);
        EXPECT_EQ(static_cast<plat::Text*>(view->findById("titleTxt"))->text(), title);
    }
    st.changeScreen("RT");   // never a page change
    EXPECT_EQ(st.curScreen, "HS");
}

TEST_F(ChartScreenTest, TheStartStopLabelFollowsTheSession) {
    start();
    openChart();
    EXPECT_EQ(screen->startStopLabel(), "Default");
    // "Default" -> the protocol overlay, "Manual Session" -> "Stop" -> "Default".
    app->settings().setInMemory("isPresetSession", false);
    screen->sessionButtonClicked();
    advance(0.3);
    EXPECT_EQ(screen->startStopLabel(), "Manual Session");
    EXPECT_EQ(app->platform().scenes().getSceneName("overlay"), ChartScreen::kProtocolOverlay);
    EXPECT_FALSE(app->orvell().isSampling);
    screen->sessionButtonClicked();
    advance(0.6);
    EXPECT_EQ(screen->startStopLabel(), "Stop");
    EXPECT_TRUE(app->orvell().isSampling);
    EXPECT_EQ(plugin->count("orvStartSession"), 1);
    EXPECT_EQ(app->platform().scenes().getSceneName("overlay"), "") << "the start closes the overlay";
    screen->sessionButtonClicked();
    EXPECT_EQ(screen->startStopLabel(), "Default");
    EXPECT_FALSE(app->orvell().isSampling);
    EXPECT_EQ(plugin->count("orvStopSession"), 1);

    // The home button closes the open overlay and puts the label back.
    screen->sessionButtonClicked();
    advance(0.3);
    EXPECT_EQ(screen->startStopLabel(), "Manual Session");
    plat::TapEvent tap;
    byId("home_btn")->dispatchTap(tap);
    advance(0.6);
    EXPECT_EQ(screen->startStopLabel(), "Default");
    EXPECT_EQ(app->state().curScreen, "HS");
}

TEST_F(ChartScreenTest, AHeadbandThatIsNotReadyKeepsTheLabelAndShowsTheAlert) {
    start();
    openChart();
    app->orvell().batteryPercentage = 5;
    screen->sessionButtonClicked();
    advance(0.3);
    EXPECT_EQ(screen->startStopLabel(), "Default");
    EXPECT_FALSE(app->orvell().isSampling);
    EXPECT_GE(app->toolkit()->openAlertCount(), 1);
}

TEST_F(ChartScreenTest, TheTickCountsGoodSecondsAndEveryWallClockSecond) {
    start();
    startManual();
    goodSeconds(5);
    auto* flowBox = byId("flowBox");
    badSecond();
    badSecond();
    EXPECT_TRUE(flowBox->props.contains("colorTrans")) << "the FLOW box blinks while the signal is bad";
    goodSeconds(3);
    EXPECT_FALSE(flowBox->props.contains("colorTrans"));
    // Contact lost: no band levels, and the second is not counted either.
    app->orvell().isContactGood = false;
    advance(1.0);
    app->orvell().isContactGood = true;
    goodSecond();
    const ChartScreen::Scores& s = screen->scores();
    EXPECT_EQ(s.sessionTimeCounter, 9);
    EXPECT_EQ(s.totalSessionTime, 12);
    EXPECT_EQ(app->orvell().sessionTime, 12);
    EXPECT_EQ(app->state().chartVars().sessionTimeCounter, 9);

    // Timer jitter: many timer calls within a second still make one tick.
    const int ticks = s.ticks;
    plugin->send(plat::OrvellCode::BANDLEVELS, "10,10,10,10,10,10,10,10,10");
    for (int i = 0; i < 7; ++i) advance(0.13);   // 0.91 s: at most one new second
    advance(0.09);
    EXPECT_EQ(s.ticks - ticks, 1);
}

TEST_F(ChartScreenTest, CoherenceShowsFromTheTenthSecondAndTheBfvIndexCountsNineButNotFifteen) {
    start();
    startManual();
    headband::Orvell& o = app->orvell();
    o.movingAverage = 9;
    goodSeconds(4);
    o.movingAverage = 15;
    goodSeconds(4);
    EXPECT_EQ(screen->scores().bfvIndex, 4);
    EXPECT_EQ(screen->scores().bfvIndexPercent, 50);
    o.movingAverage = 14.99;
    goodSecond();
    EXPECT_EQ(screen->scores().bfvIndex, 5);
    EXPECT_EQ(screen->scores().coherenceText, "0%") << "9 seconds: not yet";
    goodSecond();
    EXPECT_EQ(screen->scores().coherenceText, "100%");
    auto* coherence = static_cast<plat::Text*>(byId("coherenceValue"));
    EXPECT_EQ(coherence->text(), "100%");
}

TEST_F(ChartScreenTest, ASelectedStabilizeHoldsBackCsvRowsButNotTheSamples) {
    start(true);
    startManual();
    goodSeconds(119);
    EXPECT_EQ(csvLines().size(), 1) << "the header alone";
    EXPECT_EQ(screen->sessionRecord()->rowCount(), 119);
    goodSeconds(3);
    const QStringList lines = csvLines();
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].split(',').size(), 57);
    for (const QString& row : lines.mid(1)) {
        EXPECT_EQ(row.split(',').size(), 55) << row.toStdString();
        EXPECT_FALSE(row.contains("inf") || row.contains("nan")) << row.toStdString();
    }
}

TEST_F(ChartScreenTest, WithoutStabilizeEveryGoodSecondIsARowOfFiftyFiveValues) {
    start(false);
    startManual();
    // A second with the headband's 23 band-data values, then seconds with none
    // and with a short read: every row still has 55 values.
    plugin->send(plat::OrvellCode::BANDDATA, QStringList(23, "4.5").join(','));
    goodSecond();
    goodSecond();
    plugin->send(plat::OrvellCode::BANDDATA, "1,2,3");
    goodSecond();
    badSecond();
    const QStringList lines = csvLines();
    ASSERT_EQ(lines.size(), 4);
    for (const QString& row : lines.mid(1)) EXPECT_EQ(row.split(',').size(), 55) << row.toStdString();
    EXPECT_EQ(lines[2].split(',')[2], "0") << "no band data that second: 0";
    EXPECT_EQ(lines[1].split(',')[51], app->orvell().batteryLevel);
    // The sample of the last logged second.
    ASSERT_TRUE(screen->lastSample().has_value());
    const QJsonObject s = screen->lastSample()->toJson();
    EXPECT_EQ(s["delta"].toString(), lines[3].split(',')[2]);
}

TEST_F(ChartScreenTest, RewardSecondsGiveTheRelaxPercentage) {
    start(false);
    Pattern& p = app->state().currentPattern;
    p.thresholds = {40, 40, 40, 40, 40, 40, 40, 40, 40};
    p.rewards.fill(true);
    pattern::saveFile(app->platform().storage(), p, pattern::kLastUserModeFile);
    startManual();
    goodSecond("10,10,10,10,10,10,10,10,10");
    goodSecond("10,10,10,10,10,10,10,10,10");
    goodSecond("10,10,10,10,10,10,10,10,60");
    goodSecond("10,10,10,10,10,10,10,10,10");
    const ChartScreen::Scores& s = screen->scores();
    EXPECT_EQ(s.rewardSeconds, 3);
    EXPECT_EQ(s.rewardPercent, 75);
    EXPECT_EQ(s.episodeCount, 2);
    EXPECT_EQ(s.finishedEpisodes, 1);
    EXPECT_EQ(s.relaxText, "75%");
    // Published for the closing summary: two episodes, the finished one 2 s long.
    EXPECT_EQ(app->state().varRewardCount, 2);
    EXPECT_EQ(app->state().varRewardTime, "2");
}

TEST_F(ChartScreenTest, AManualStopReportsFromSixtyGoodSeconds) {
    for (const int seconds : {59, 60}) {
        SCOPED_TRACE(seconds);
        start(false);
        startManual();
        badSecond();
        goodSeconds(seconds);
        screen->sessionButtonClicked();
        EXPECT_EQ(screen->startStopLabel(), "Default");
        EXPECT_FALSE(app->orvell().isSampling);
        const QJsonArray list = reports();
        if (seconds < 60) {
            EXPECT_TRUE(list.isEmpty());
            EXPECT_EQ(byId(ChartScreen::kReportOverlayId), nullptr);
            continue;
        }
        ASSERT_EQ(list.size(), 1);
        const QJsonObject r = list[0].toObject();
        EXPECT_EQ(r["sessionDataFile"].toString(), screen->csvFileName());
        EXPECT_EQ(r["sessionDuration"].toInt(), seconds + 1) << "every second, good or not";
        EXPECT_EQ(r["sessionMeanFreqData"].toArray().size(), 9);
        EXPECT_FALSE(QJsonDocument(list).toJson().contains("nan"));
        // The session log's header gains its end fields.
        const QJsonObject header = screen->sessionLog().value("sessionHeader").toObject();
        for (const char* key : {"endTime", "rewardPercent", "rewardCount", "rewardTime", "bfvIndex", "coherence",
                                "startNote", "sudStartText", "sudStartScore", "endNote", "sudEndText", "sudEndScore"})
            EXPECT_TRUE(header.contains(key)) << key;
        EXPECT_EQ(header.value("sudStartScore").toInt(), -1);
        EXPECT_EQ(header.value("rewardTime").toString(), app->state().varRewardTime);
        // The hand-off: the report overlay with the good seconds.
        auto* overlay = byId(ChartScreen::kReportOverlayId);
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(app->platform().scenes().getSceneName("overlay"), ChartScreen::kReportOverlayId);
        auto* time = qobject_cast<plat::Text*>(static_cast<plat::Group*>(overlay)->findById("reportDuration"));
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->text(), "01:00");
        // A second session appends, oldest first.
        startManual();
        goodSeconds(61);
        screen->sessionButtonClicked();
        EXPECT_EQ(reports().size(), 2);
    }
}

// The stop adds its record behind the stored ones without rewriting them,
// and the report's ratio table averages every record's band means, whether
// the list is as the session's start read it or changed while it ran.
TEST_F(ChartScreenTest, TheStopAddsItsRecordBehindTheStoredOnesAndTheReportAveragesThemAll) {
    auto stored = [](double theta, double gamma) {
        return QJsonObject{{"date", "2025-01-01"}, {"time", "08:00:00"},
                           {"sessionMeanFreqData", QJsonArray{1, theta, 1, 1, 1, 1, 1, 1, gamma}}};
    };
    for (const bool changedDuringTheSession : {false, true}) {
        SCOPED_TRACE(changedDuringTheSession);
        start(false);
        plat::Storage& storage = app->platform().storage();
        const QJsonArray before{stored(1, 1), QJsonObject{{"date", "2025-01-02"}}, stored(1, 5)};
        ASSERT_TRUE(storage.saveJson(QJsonDocument(before), "reportsData.json"));
        startManual();
        goodSeconds(30);
        QJsonArray expectedOld = before;
        if (changedDuringTheSession) {
            expectedOld.append(stored(2, 20));
            ASSERT_TRUE(storage.saveJson(QJsonDocument(expectedOld), "reportsData.json"));
        }
        const QByteArray oldBytes = *storage.readBytes("reportsData.json");
        goodSeconds(31);
        screen->sessionButtonClicked();
        const QJsonArray list = reports();
        ASSERT_EQ(list.size(), expectedOld.size() + 1);
        const QByteArray newBytes = *storage.readBytes("reportsData.json");
        EXPECT_TRUE(newBytes.startsWith(oldBytes.left(oldBytes.lastIndexOf('}') + 1)));
        EXPECT_EQ(newBytes, QJsonDocument(list).toJson()) << "the indented form of a whole save";
        double theta = 0, gamma = 0;
        for (const QJsonValue& r : list) {
            const QJsonArray m = r.toObject().value("sessionMeanFreqData").toArray();
            if (m.size() != 9) continue;
            theta += m[1].toDouble();
            gamma += m[8].toDouble();
        }
        auto* overlay = static_cast<plat::Group*>(byId(ChartScreen::kReportOverlayId));
        ASSERT_NE(overlay, nullptr);
        auto* avg = qobject_cast<plat::Text*>(overlay->findById("ratio_1_AVG"));
        ASSERT_NE(avg, nullptr);
        EXPECT_EQ(avg->text(), QString::number(gamma / theta, 'f', 2));
    }
}

// The system may end a suspended app at once: the suspend waits until the
// record being added in the background is on disk (the saver is kept busy
// a moment first, so that only the wait can bring it there in time).
TEST_F(ChartScreenTest, ASuspendRightAfterAReportedStopFindsTheRecordOnDisk) {
    start(false);
    startManual();
    goodSeconds(61);
    app->platform().saver().run([] {
        QThread::msleep(300);
        return true;
    });
    screen->sessionButtonClicked();
    app->platform().device().emitSystemEvent(plat::SystemEvent::Suspend);
    const auto list = app->platform().storage().loadJson("reportsData.json");
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->array().size(), 1);
}

TEST_F(ChartScreenTest, EveryOutsideStopEndsTheSessionWithoutAReport) {
    struct Path {
        const char* name;
        std::function<void()> stop;
    };
    const Path paths[] = {
        {"suspend", [this] { app->platform().device().emitSystemEvent(plat::SystemEvent::Suspend); }},
        {"low battery",
         [this] { plugin->send(plat::OrvellCode::BATTERYLEVEL, "Discharging,3.3,5"); }},
        {"lost fitting", [this] { app->state().stopSession(false); }},
        {"pair button",
         [this] {
             plat::TapEvent tap;
             byId("pairBtn")->dispatchTap(tap);
         }},
        {"home page assessment entry",
         [this] {
             app->state().changeScreen("HS");
             plat::Display& d = app->platform().display();
             const QPointF c = byId("menu_Assessment")->contentBounds().center();
             d.touchBegan(c.x(), c.y());
             d.touchEnded(c.x(), c.y());
         }},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        start(false);
        startManual();
        goodSeconds(65);
        p.stop();
        advance(0.5);
        EXPECT_FALSE(app->orvell().isSampling);
        EXPECT_EQ(screen->startStopLabel(), "Default");
        EXPECT_TRUE(reports().isEmpty());
        EXPECT_EQ(plugin->count("orvStopSession"), 1);
        // The timer is gone: no more ticks.
        const int ticks = screen->scores().ticks;
        advance(3);
        EXPECT_EQ(screen->scores().ticks, ticks);
        // Stopping again does nothing.
        app->state().stopSession(false);
        EXPECT_EQ(plugin->count("orvStopSession"), 1);
    }
}

TEST_F(ChartScreenTest, TheLockIgnoresTouchesButNotTheAppsOwnStop) {
    start(false);
    startManual();
    goodSeconds(61);
    screen->setScreenLock(true);
    EXPECT_TRUE(app->state().isScreeLock);
    // The home button ignores the user while locked.
    plat::TapEvent tap;
    byId("home_btn")->dispatchTap(tap);
    EXPECT_EQ(app->state().curScreen, "CT");
    // An assessment's end presses the button from inside the app: it stops, with the report.
    app->state().StartStop_btn.press();
    EXPECT_FALSE(app->orvell().isSampling);
    EXPECT_EQ(reports().size(), 1);
}

TEST_F(ChartScreenTest, TheBaselineIsClampedAndSentToTheHeadband) {
    start();
    const std::pair<double, int> cases[] = {{3, 5}, {150, 100}, {60, 60}};
    for (auto [in, out] : cases) {
        app->state().setSkillLevelSlider(in);
        EXPECT_EQ(app->state().currentPattern.baseLine, out);
        EXPECT_EQ(static_cast<plat::Text*>(byId("baselineTxt_CT"))->text(), QString::number(out));
        // The figure keeps clear of the right arrow and inside the screen, three digits too.
        const QRectF figure = byId("baselineTxt_CT")->contentBounds();
        EXPECT_GE(figure.left(), byId("right")->contentBounds().right() + 1) << out;
        EXPECT_LE(figure.right(), app->platform().display().contentWidth()) << out;
        EXPECT_EQ(plugin->calls.last(), QString("orvSetMasterGain(%1)").arg(out));
        EXPECT_EQ(static_cast<plat::Text*>(byId("baselineValue"))->text(), QString::number(out));
    }
    // The slider group waits hidden for the protocol overlay, published for it.
    ASSERT_NE(app->state().baselineGrp, nullptr);
    EXPECT_FALSE(app->state().baselineGrp->isVisible());
    EXPECT_EQ(app->state().bottomBarGrp, byId("bottomBarGrp"));
}

TEST_F(ChartScreenTest, BandsBelowTwoAreOffForScoringAndTheTone) {
    start();
    Pattern& p = app->state().currentPattern;
    p.thresholds = {1, 0, 40, 40, 40, 40, 40, 40, 40};
    pattern::saveFile(app->platform().storage(), p, pattern::kLastUserModeFile);
    openChart();
    EXPECT_FALSE(app->state().bandEnabled(1));
    EXPECT_FALSE(app->state().bandEnabled(2));
    EXPECT_TRUE(app->state().bandEnabled(3));
    EXPECT_FALSE(app->state().bandEnabled(10));
}

} // namespace

namespace {

TEST_F(ChartScreenTest, APresetRunGoesThroughStabilizeThenEasyAndReports) {
    start(true);
    training::Patterns& store = app->patterns();
    for (const auto& p : store.getAllPatterns()) store.setPatternSelected(p->name, false);
    store.setPatternSelected("Stabilize", true);
    store.setPatternSelected("Easy", true);
    store.setPatternTime("Stabilize", 2);
    store.setPatternTime("Easy", 2);
    // The user's own pattern, which the run must leave as it is.
    Pattern mine = store.getPatternName("Hard");
    mine.name = "Mine";
    pattern::saveFile(app->platform().storage(), mine, pattern::kLastUserModeFile);
    app->settings().setInMemory("isPresetSession", true);
    openChart();
    screen->sessionButtonClicked();
    advance(0.3);
    ASSERT_EQ(screen->startStopLabel(), "Preset Session");
    screen->sessionButtonClicked();
    advance(0.3);
    ASSERT_EQ(screen->startStopLabel(), "Stop");
    EXPECT_EQ(screen->currentTrainIndex(), 1);
    EXPECT_EQ(app->state().currentPattern.name, "Stabilize");

    // Bad seconds do not count toward the pattern's minutes.
    badSecond();
    goodSeconds(119);
    EXPECT_EQ(screen->currentTrainIndex(), 1);
    EXPECT_EQ(csvLines().size(), 1) << "the warm-up logs nothing";
    EXPECT_EQ(screen->sessionRecord()->rowCount(), 0);
    goodSecond();
    EXPECT_EQ(screen->currentTrainIndex(), 2);
    EXPECT_EQ(app->state().currentPattern.name, "Easy");
    EXPECT_EQ(screen->scores().bfvIndex, 0) << "the warm-up's end zeroes the scores";
    EXPECT_TRUE(screen->sessionLog()["sessionFiles"].toObject().isEmpty()) << "no segment for the warm-up";

    goodSeconds(119);
    EXPECT_TRUE(app->orvell().isSampling);
    EXPECT_EQ(screen->scores().sessionDuration, 119);
    goodSecond();
    EXPECT_FALSE(app->orvell().isSampling);
    EXPECT_EQ(screen->startStopLabel(), "Default");
    EXPECT_EQ(reports().size(), 1);
    EXPECT_EQ(csvLines().size(), 121);
    EXPECT_EQ(screen->sessionLog()["sessionFiles"].toObject().size(), 1);
    EXPECT_EQ(screen->sessionLog()["sessionHeader"].toObject()["sessionKind"], "preset");
    EXPECT_NE(byId(ChartScreen::kReportOverlayId), nullptr);
    // The user's own pattern is back.
    EXPECT_EQ(app->state().currentPattern.name, "Mine");
    EXPECT_EQ(pattern::loadFile(app->platform().storage(), pattern::kLastUserModeFile)->name, "Mine");
}

TEST_F(ChartScreenTest, APresetRunStoppedByThePressMakesNoReport) {
    start(false);
    app->patterns().setPatternSelected("Easy", true);
    app->settings().setInMemory("isPresetSession", true);
    openChart();
    screen->sessionButtonClicked();
    screen->sessionButtonClicked();
    ASSERT_EQ(screen->startStopLabel(), "Stop");
    goodSeconds(70);
    // Even with the setting changed meanwhile, the run decides.
    app->settings().setInMemory("isPresetSession", false);
    screen->sessionButtonClicked();
    EXPECT_FALSE(app->orvell().isSampling);
    EXPECT_TRUE(reports().isEmpty());
}

} // namespace

namespace {

TEST_F(ChartScreenTest, DraggingAMarkerSetsTheThresholdAndATapFlipsTheReward) {
    start(false);
    openChart();
    const double top = screen->plotTop(), P = screen->plotHeight();
    ASSERT_GT(P, 200);
    EXPECT_EQ(screen->thresholdAt(top - 6), 101) << "the top of the plot at range 100";
    EXPECT_LE(screen->thresholdAt(top + P - 6), 1) << "the bottom turns the band off";
    screen->updateChartYRange(200);
    EXPECT_EQ(screen->thresholdAt(top - 6), 200);
    screen->updateChartYRange(100);

    plat::Display& d = app->platform().display();
    auto* area = byId("markerTouch4");
    ASSERT_NE(area, nullptr);
    const QRectF r = area->contentBounds();
    d.touchBegan(r.center().x(), r.center().y());
    d.touchMoved(r.center().x(), r.center().y() - 40);
    d.touchMoved(r.center().x(), top - 50);
    d.touchEnded(r.center().x(), top - 50);
    EXPECT_EQ(app->state().currentPattern.thresholds[3], 101);
    // The edit is kept across a page change.
    app->state().changeScreen("HS");
    app->state().changeScreen("CT");
    EXPECT_EQ(app->state().currentPattern.thresholds[3], 101);
    EXPECT_EQ(pattern::loadFile(app->platform().storage(), pattern::kCurrentFile)->thresholds[3], 101);

    // A tap flips reward and inhibit, but not within a second of entering the page.
    const bool before = app->state().currentPattern.rewards[3];
    const QRectF moved = area->contentBounds();
    d.touchBegan(moved.center().x(), moved.center().y());
    d.touchEnded(moved.center().x(), moved.center().y());
    EXPECT_EQ(app->state().currentPattern.rewards[3], before);
    advance(1.1);
    d.touchBegan(moved.center().x(), moved.center().y());
    d.touchEnded(moved.center().x(), moved.center().y());
    EXPECT_EQ(app->state().currentPattern.rewards[3], !before);
    EXPECT_EQ(byId("reward4")->isVisible(), !before);
    EXPECT_EQ(byId("inhibit4")->isVisible(), before);

    // During a session the markers refuse drags and taps.
    app->settings().setInMemory("isPresetSession", false);
    screen->sessionButtonClicked();
    screen->sessionButtonClicked();
    ASSERT_TRUE(app->orvell().isSampling);
    d.touchBegan(moved.center().x(), moved.center().y());
    d.touchMoved(moved.center().x(), moved.center().y() + 60);
    d.touchEnded(moved.center().x(), moved.center().y() + 60);
    EXPECT_EQ(app->state().currentPattern.thresholds[3], 101);
    EXPECT_EQ(app->state().currentPattern.rewards[3], !before);
}

TEST_F(ChartScreenTest, HoldingTheKeyForTwoSecondsUnlocks) {
    start();
    openChart();
    screen->setScreenLock(true);
    plat::Display& d = app->platform().display();
    const QRectF key = byId("lockKey")->contentBounds();
    d.touchBegan(key.center().x(), key.center().y());
    advance(1.5);
    d.touchEnded(key.center().x(), key.center().y());
    EXPECT_TRUE(screen->isScreenLocked()) << "1.5 s is not enough";
    d.touchBegan(key.center().x(), key.center().y());
    advance(2.05);
    EXPECT_FALSE(screen->isScreenLocked()) << "unlocked while the finger is still down";
    d.touchEnded(key.center().x(), key.center().y());
    EXPECT_FALSE(app->state().isScreeLock);
    EXPECT_EQ(byId("lockVeil"), nullptr);
}

} // namespace

namespace {

TEST_F(ChartScreenTest, TheArrowsStepThroughThePages) {
    start();
    struct Case {
        const char* from;
        bool headband;
        const char* left;
        const char* right;
    };
    const Case cases[] = {
        {"PT", true, "PT", "BT"}, {"BT", true, "PT", "DT"}, {"DT", true, "BT", "CT"}, {"CT", true, "DT", "MT"},
        {"MT", true, "CT", "MT"}, {"BT", false, "PT", "MT"}, {"MT", false, "BT", "MT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.headband ? " with" : " without") + " the headband");
        app->settings().setInMemory("orvellEnabled", c.headband);
        for (const bool left : {true, false}) {
            app->state().changeScreen(c.from);
            auto* arrow = byId(left ? "left" : "right");
            plat::TapEvent tap;
            if (arrow->isVisible()) arrow->dispatchTap(tap);
            EXPECT_EQ(app->state().curScreen, left ? c.left : c.right);
        }
    }
}

TEST_F(ChartScreenTest, BarsCapAtTheRangeWhileTheLabelShowsTheLevel) {
    start();
    openChart();
    app->state().updateChart({"150", "10", "10", "10", "10", "10", "10", "10", "10"}, {});
    auto* bar = byId("bar1");
    EXPECT_NEAR(bar->height(), screen->plotHeight(), 1);
    EXPECT_EQ(static_cast<plat::Text*>(byId("barValue1"))->text(), "150");
    screen->updateChartYRange(200);
    app->state().updateChart({"150", "10", "10", "10", "10", "10", "10", "10", "10"}, {});
    EXPECT_NEAR(bar->height(), screen->plotHeight() * 0.75, 1);
}

TEST_F(ChartScreenTest, ASessionInTheSecondOfAnEarlierOneTakesTheNextNameAndLeavesTheEarlierCsvAlone) {
    start(false);
    auto* clock = dynamic_cast<plat::FakeClock*>(&app->platform().clock());
    ASSERT_NE(clock, nullptr);
    startManual();
    const QDateTime firstStart = clock->wallUtc();
    const QString first = screen->csvFileName();
    goodSeconds(61);
    screen->sessionButtonClicked();
    const std::optional<QByteArray> firstBytes = app->platform().storage().readBytes(first);
    ASSERT_TRUE(firstBytes);
    // The clock is set back: the next session starts in the same second.
    clock->setWallStart(firstStart.addMSecs(-clock->monotonicMs() - 1100));
    startManual();
    ASSERT_EQ(clock->wallUtc(), firstStart);
    const QString second = screen->csvFileName();
    EXPECT_EQ(second, QString(first).replace(".csv", "_2.csv"));
    goodSeconds(62);
    screen->sessionButtonClicked();
    EXPECT_EQ(app->platform().storage().readBytes(first), firstBytes) << "never removed or rewritten";
    EXPECT_EQ(csvLines().size(), 1 + 62);
    const QJsonArray list = reports();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toObject()["sessionDataFile"].toString(), first);
    EXPECT_EQ(list[1].toObject()["sessionDataFile"].toString(), second);
}

TEST_F(ChartScreenTest, ADisconnectionInTheMiddleOfASessionIsLostContactAndTheSessionGoesOnWhenItIsBack) {
    plat::OrvBluetoothSim* sim = startSimulated();
    ASSERT_NE(sim, nullptr);
    startManual();
    const ChartScreen::Scores& s = screen->scores();
    advance(55);
    ASSERT_GT(s.sessionTimeCounter, 45);
    ASSERT_EQ(sim->setKnob("connection", "off"), "");
    advance(0.5);
    ASSERT_FALSE(app->orvell().isORVConnected);
    const int clockAtDrop = s.sessionTimeCounter, rewardAtDrop = s.rewardSeconds;
    const int rowsAtDrop = int(csvLines().size());
    const QString dropped = app->platform().scheduler().nowLocal().toString("HH:mm:ss");
    advance(19.5);
    EXPECT_EQ(s.sessionTimeCounter, clockAtDrop) << "the clock pauses";
    EXPECT_EQ(s.rewardSeconds, rewardAtDrop) << "no reward";
    EXPECT_EQ(int(csvLines().size()), rowsAtDrop) << "nothing logged";
    const QString back = app->platform().scheduler().nowLocal().toString("HH:mm:ss");
    ASSERT_EQ(sim->setKnob("connection", "on"), "");
    advance(55);
    EXPECT_TRUE(app->orvell().isSampling);
    EXPECT_GT(s.sessionTimeCounter, clockAtDrop + 45) << "the session goes on";
    EXPECT_EQ(s.totalSessionTime, 130);
    EXPECT_LE(s.sessionTimeCounter, 110);
    EXPECT_LE(s.rewardSeconds, s.sessionTimeCounter);

    // Every row is a second with signal: none of the disconnection, none
    // with all nine bands at 0, so the session's band means stay those of
    // its signal. The samples sent to the gateway are the same seconds.
    const QStringList rows = csvLines().mid(1);
    EXPECT_EQ(rows.size(), s.sessionTimeCounter);
    for (const QString& row : rows) {
        const QStringList f = row.split(',');
        ASSERT_EQ(f.size(), 55);
        EXPECT_FALSE(f[1] > dropped && f[1] <= back) << row.toStdString();
        bool anyBand = false;
        for (int i = 2; i < 11; ++i) anyBand = anyBand || f[i].toDouble() != 0;
        EXPECT_TRUE(anyBand) << row.toStdString();
    }
    ASSERT_NE(screen->sessionRecord(), nullptr);
    EXPECT_EQ(screen->sessionRecord()->rowCount(), s.sessionTimeCounter);
    for (const QJsonValue& v : screen->sessionRecord()->getNineFreqBandDataV2())
        EXPECT_NE(v.toObject()["delta"].toVariant().toDouble(), 0) << QJsonDocument(v.toObject()).toJson().toStdString();
}

TEST_F(ChartScreenTest, ASessionKeepsItsStopButtonWhenTheHeadbandGoesAndCountsTowardToday) {
    start(false);
    startManual();
    goodSeconds(111);
    // The headband disconnects: the gate closes, but the session's Stop stays.
    plugin->send(plat::OrvellCode::ORVELLCONNECT, "0");
    EXPECT_TRUE(app->state().StartStop_btn.isEnabled());
    const int today = app->state().totalSessionsToday;
    screen->sessionButtonClicked();
    EXPECT_FALSE(app->orvell().isSampling);
    EXPECT_EQ(app->state().totalSessionsToday, today + 1);
    EXPECT_FALSE(app->state().StartStop_btn.isEnabled()) << "the stop applies the closed gate";
}

} // namespace

namespace {

TEST_F(ChartScreenTest, TheFeedbackBandMarkSitsUnderItsBandOrPointsRightForTheBfv) {
    start();
    Pattern& p = app->state().currentPattern;
    p.feedbackFrequency = 7;
    screen->updateFrequencyBandMarkerPosition();
    auto* mark = byId("feedbackBandMark");
    ASSERT_NE(mark, nullptr);
    EXPECT_NEAR(mark->x(), byId("bar7")->x(), 0.01);
    EXPECT_NEAR(mark->fillColor().red(), 0xd4, 1);   // Mid Beta's "d40000"
    EXPECT_EQ(mark->fillColor().green(), 0);
    EXPECT_EQ(mark->rotation(), 0);
    p.feedbackFrequency = 10;
    screen->updateFrequencyBandMarkerPosition();
    EXPECT_EQ(mark->rotation(), -90);
    EXPECT_EQ(mark->fillColor(), QColor(Qt::white));
    EXPECT_LT(mark->x(), byId("bar1")->x());
}

TEST_F(ChartScreenTest, TheTrendStripGainsASliceEachGoodSecondAndStartsEmptyWithEachSession) {
    start(false);
    startManual();
    ASSERT_NE(screen->trendBar(), nullptr);
    EXPECT_EQ(screen->trendBar()->group()->parentGroup(), byId("trendBarGroup"));
    // The meter's refresh gives the strip its colour.
    app->state().updateMeanFreqMeter_chart(12.0, 12.0);
    EXPECT_EQ(app->state().lastHexColorOnBFV, headband::getBFVColor(12.0));
    goodSeconds(5);
    badSecond();
    EXPECT_EQ(screen->trendBar()->sliceCount(), 5) << "a slice each good second only";
    goodSeconds(56);
    screen->sessionButtonClicked();
    ASSERT_EQ(reports().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(app->platform().storage().path("trendBar.png")))
        << "the hand-off saves the strip's picture";

    startManual();
    EXPECT_EQ(screen->trendBar()->sliceCount(), 0);
    EXPECT_TRUE(app->state().lastHexColorOnBFV.isEmpty());
    goodSeconds(3);
    EXPECT_EQ(screen->trendBar()->sliceCount(), 0) << "no colour known yet in this session";
}

} // namespace

TEST_F(ChartScreenTest, AHostedPageIsBuiltOnceShownEachTimeAndToldWhenLeft) {
    start();
    AppState& st = app->state();
    std::vector<std::string> calls;
    plat::Group* built = nullptr;
    std::vector<plat::HookHandle> hooks;
    hooks.push_back(st.breathingPage.build.install([&](plat::Group& g) {
        built = &g;
        calls.push_back("build");
    }));
    hooks.push_back(st.breathingPage.show.install([&] { calls.push_back("show:" + st.curScreen.toStdString()); }));
    hooks.push_back(st.breathingPage.hide.install([&] { calls.push_back("hide:" + st.curScreen.toStdString()); }));
    st.changeScreen("BT");
    st.changeScreen("CT");
    st.changeScreen("BT");
    EXPECT_EQ(calls, (std::vector<std::string>{"build", "show:BT", "hide:BT", "show:BT"}));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->id, "page_BT");
    EXPECT_TRUE(built->isVisible());
    // The module's own content replaces the empty page's title.
    EXPECT_EQ(screen->view()->findById("pageTitle_BT"), nullptr);
    // Once its module is gone, its slots are empty again and the page is left alone.
    hooks.clear();
    EXPECT_FALSE(st.breathingPage.build);
    EXPECT_FALSE(st.breathingPage.hide);
    st.changeScreen("CT");
    EXPECT_EQ(calls.size(), 4u);
}

TEST_F(ChartScreenTest, TheStartHelpBubbleFollowsThePagesAndItsBoxIsSavedAtOnce) {
    start();
    AppState& st = app->state();
    app->settings().setInMemory("showStartStopHelp", true);
    auto bubbleText = [&] { return probe::showsText(app->platform().display(), "Customize Then Start Session"); };
    st.changeScreen("CT");
    EXPECT_FALSE(bubbleText()) << "it opens 100 ms later";
    advance(0.15);
    ASSERT_TRUE(bubbleText());
    ASSERT_NE(st.startHelpPopup, nullptr);
    EXPECT_EQ(st.startHelpPopup->parentGroup(), st.bottomBarGrp.data());
    // Renewed on a page change: still one bubble.
    st.changeScreen("BT");
    advance(0.15);
    ASSERT_TRUE(bubbleText());
    EXPECT_EQ(st.startHelpPopup->parentGroup(), st.bottomBarGrp.data()) << "one bubble, the new one";
    // Never on the interventions page, removed at home, not during an assessment.
    st.changeScreen("MT");
    advance(0.15);
    EXPECT_FALSE(bubbleText());
    st.changeScreen("CT");
    advance(0.15);
    st.changeScreen("HS");
    advance(0.15);
    EXPECT_FALSE(bubbleText());
    EXPECT_EQ(st.startHelpPopup, nullptr);
    st.isCognitiveMode = true;
    st.changeScreen("CT");
    advance(0.15);
    EXPECT_FALSE(bubbleText());
    st.isCognitiveMode = false;
    // "Don't show again" goes into the saved settings record at once.
    st.changeScreen("BT");
    advance(0.15);
    ASSERT_TRUE(bubbleText());
    ASSERT_TRUE(probe::tapText(app->platform().display(), "Don't show again"));
    EXPECT_FALSE(app->settings().getBool("showStartStopHelp", true));
    const auto saved = app->platform().storage().loadJson("settingsData.json");
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->object().value("showStartStopHelp").toBool(true));
    ASSERT_TRUE(probe::tapText(app->platform().display(), "Ok"));
    st.changeScreen("CT");
    advance(0.15);
    EXPECT_FALSE(bubbleText());
}

TEST_F(ChartScreenTest, TheBottomBarButtonsOpenTheirOverlaysAndTheSwitchesHideBarsAndDots) {
    start();
    AppState& st = app->state();
    plat::SceneManager& scenes = app->platform().scenes();
    std::vector<std::pair<QString, QVariantMap>> shown;
    struct Recorder : plat::Scene {
        void create(plat::Group&, const QVariantMap&) override {}
    };
    for (const char* name : {"settings_popup", "drovana_settings_popup", "pageHelp", "help_popup"})
        scenes.registerScene(name, [] { return std::make_unique<Recorder>(); });
    auto overlay = [&] { return scenes.getSceneName("overlay"); };
    auto tapId = [&](const char* id) {
        plat::TapEvent tap;
        byId(id)->dispatchTap(tap);
    };

    // App settings: the overlay, modal; without the headband the button is dimmed and dead.
    tapId("settings_btn");
    EXPECT_EQ(overlay(), "settings_popup");
    scenes.hideOverlay();
    app->settings().setInMemory("orvellEnabled", false);
    st.changeScreen("BT");
    EXPECT_DOUBLE_EQ(byId("settings_btn")->alpha(), 0.35);
    tapId("settings_btn");
    EXPECT_EQ(overlay(), "");
    app->settings().setInMemory("orvellEnabled", true);

    // Page settings: the aquarium's overlay on "DT", the breathing page's panel on "BT".
    int breathSettings = 0;
    auto h = st.breathOpenSettings.install([&] { ++breathSettings; });
    st.changeScreen("DT");
    tapId("pageSettingBtn");
    EXPECT_EQ(overlay(), "drovana_settings_popup");
    scenes.hideOverlay();
    st.changeScreen("BT");
    tapId("pageSettingBtn");
    EXPECT_EQ(breathSettings, 1);
    st.changeScreen("CT");
    tapId("pageSettingBtn");
    EXPECT_EQ(overlay(), "");

    // The help icon: the page's help text, or the pillars bubble.
    tapId("pillarsHelp");
    EXPECT_EQ(overlay(), "pageHelp");
    scenes.hideOverlay();
    st.changeScreen("PT");
    tapId("pillarsHelp");
    EXPECT_EQ(overlay(), "help_popup");
    scenes.hideOverlay();

    // The lock silences them all.
    st.changeScreen("CT");
    screen->setScreenLock(true);
    for (const char* id : {"settings_btn", "pageSettingBtn", "pillarsHelp"}) tapId(id);
    EXPECT_EQ(overlay(), "");
    screen->setScreenLock(false);

    // The settings overlay's switches.
    st.toggleMarkers(false);
    EXPECT_FALSE(byId("bar1")->isVisible());
    EXPECT_FALSE(byId("marker1")->isVisible());
    st.updateAverageLine();
    EXPECT_FALSE(byId("bar1")->isVisible()) << "a redraw keeps them hidden";
    st.toggleMarkers(true);
    EXPECT_TRUE(byId("bar1")->isVisible());
    Pattern p = st.currentPattern;
    p.thresholds[1] = 0;   // theta off
    st.currentPattern = p;
    st.updateAverageLine();
    st.togglePheno(true);
    auto dots = [&] {
        int n = 0;
        for (int i = 0; i < 9; ++i)
            if (auto* dot = screen->view()->findById(QStringLiteral("liveDot%1").arg(i + 1)); dot && dot->isVisible()) ++n;
        return n;
    };
    EXPECT_EQ(dots(), 8) << "only the bands switched on";
    st.togglePheno(false);
    EXPECT_EQ(dots(), 0);
}

TEST_F(ChartScreenTest, ThePairButtonStopsTheSessionRepairsAndOpensThePairingOverlay) {
    start();
    startManual();
    plat::TapEvent tap;
    byId("pairBtn")->dispatchTap(tap);
    EXPECT_FALSE(app->orvell().isSampling);
    EXPECT_EQ(plugin->count("orvResetPair"), 1);
    ASSERT_NE(app->pairing(), nullptr);
    EXPECT_FALSE(app->pairing()->isOpen());
    advance(0.2);
    EXPECT_TRUE(app->pairing()->isOpen());
    // Disabled until something enables it again.
    byId("pairBtn")->dispatchTap(tap);
    EXPECT_EQ(plugin->count("orvResetPair"), 1);
    app->state().setPairButtonEnabled(true);
    byId("pairBtn")->dispatchTap(tap);
    EXPECT_EQ(plugin->count("orvResetPair"), 2);
}

TEST_F(ChartScreenTest, OnTheStudyPageEachGoodSecondIsRatedByTheLiveFocusScorer) {
    start(false);
    AppState& st = app->state();
    EXPECT_EQ(st.currentFocusLevel, "Vorel1");
    startManual();
    goodSeconds(3);
    EXPECT_EQ(screen->liveFocusScorer().tick(), 0) << "only on the study page";
    st.changeScreen("BS");
    st.currentFocusLevel = "Vorel 3";
    goodSeconds(3);
    EXPECT_EQ(screen->liveFocusScorer().tick(), 3);
    EXPECT_GT(st.focusScoreLive, 0);
    EXPECT_LE(st.focusScoreLive, 30) << "it climbs at most ten a second";
    // The study record, made on the page's first showing, holds the three seconds.
    ASSERT_NE(st.bsSession, nullptr);
    EXPECT_EQ(st.bsSession->runningSamples().size(), 3);
    badSecond();
    EXPECT_EQ(screen->liveFocusScorer().tick(), 3) << "bad seconds are not rated";
    // Each session starts the scorer afresh.
    screen->stopSession(true);
    st.changeScreen("CT");
    advance(1.1);
    screen->sessionButtonClicked();
    screen->sessionButtonClicked();
    EXPECT_EQ(screen->liveFocusScorer().tick(), 0);
}

TEST_F(ChartScreenTest, TheStudyPageTakesTheBarsAndItsBackArrowRestoresTheFeedbackAndGoesHome) {
    start();
    AppState& st = app->state();
    app->settings().set("rewardsFeedback", "Music");
    app->settings().set("neuroAudioFeedback", true);
    EXPECT_DOUBLE_EQ(byId("backBtn")->alpha(), 0);
    st.changeScreen("BS");
    EXPECT_DOUBLE_EQ(byId("backBtn")->alpha(), 1);
    EXPECT_FALSE(byId("pairBtn")->isVisible());
    EXPECT_FALSE(st.loginBtn->isVisible());
    EXPECT_FALSE(st.bottomBarGrp->isVisible());
    EXPECT_EQ(app->settings().getString("rewardsFeedback"), "Off");
    EXPECT_FALSE(app->settings().getBool("neuroAudioFeedback", true));
    // A whole save made meanwhile keeps the user's own values in the file.
    app->settings().set("showMarkers", true);
    const auto saved = app->platform().storage().loadJson("settingsData.json");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->object().value("rewardsFeedback").toString(), "Music");
    EXPECT_TRUE(saved->object().value("neuroAudioFeedback").toBool());
    // While the page's player or settings overlay is open, the page handles the arrow.
    bool pageHandles = true;
    auto h = st.studyBackArrow.install([&] { return pageHandles; });
    plat::TapEvent tap;
    byId("backBtn")->dispatchTap(tap);
    EXPECT_EQ(st.curScreen, "BS");
    pageHandles = false;
    byId("backBtn")->dispatchTap(tap);
    EXPECT_EQ(st.curScreen, "HS");
    EXPECT_EQ(app->settings().getString("rewardsFeedback"), "Music") << "back from the settings file";
    EXPECT_TRUE(app->settings().getBool("neuroAudioFeedback", false));
    EXPECT_TRUE(byId("pairBtn")->isVisible());
    EXPECT_TRUE(st.loginBtn->isVisible());
    EXPECT_DOUBLE_EQ(byId("backBtn")->alpha(), 0);
    EXPECT_TRUE(st.bottomBarGrp->isVisible());
}

// The histogram, neurogram and Go/No-Go views lie above the chart page but
// under the bars, so that what the bottom bar shows over the page (the
// start help and its veil) lies over them too.
TEST_F(ChartScreenTest, TheViewsLieUnderTheBarsAsTheChartPageDoes) {
    start();
    app->state().changeScreen("CT");
    advance(1.2);
    plat::Group* main = byId("chartGroup")->parentGroup();
    ASSERT_NE(main, nullptr);
    const auto& kids = main->children();
    auto at = [&](const char* id) {
        plat::DisplayObject* o = main->findById(id, false);
        return o ? int(std::find(kids.begin(), kids.end(), o) - kids.begin()) : -1;
    };
    const int bars = at("bottomBarGrp");
    ASSERT_GE(bars, 0);
    for (const char* view : {"bfvChartView", "xHairView"}) {
        SCOPED_TRACE(view);
        ASSERT_GE(at(view), 0);
        EXPECT_GT(at(view), at("chartGroup"));
        EXPECT_LT(at(view), bars);
        EXPECT_LT(at(view), at("topbarGrp"));
    }
}

namespace {

// A sideways swipe that starts on a marker leaves its threshold alone, as
// does a drag whose finger comes back to the height where it began; only
// the finger's height sets the threshold.
TEST_F(ChartScreenTest, OnlyAVerticalDragOfAMarkerSetsItsThreshold) {
    start(false);
    openChart();
    plat::Display& d = app->platform().display();
    struct Case {
        const char* name;
        std::vector<QPointF> path;   // the finger's moves from where it began
        bool sets;                   // the threshold follows the finger's last height
    } cases[] = {
        {"a sideways swipe", {{20, 0}, {40, 0}, {80, 0}}, false},
        {"a sideways swipe with a wobble", {{20, 0.4}, {40, -0.6}, {80, 0.3}}, false},
        {"up and back down to where it began", {{0, -30}, {10, -45}, {20, 0}}, false},
        {"up by 40", {{0, -20}, {0, -40}}, true},
        {"down by 30 on a sideways path", {{30, 10}, {60, 30}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->state().currentPattern.thresholds[7] = 19;   // High Beta
        app->state().updateAverageLine();
        const QRectF r = byId("markerTouch8")->contentBounds();
        const double lineY = byId("marker8")->y();
        const QPointF at = r.center();
        d.touchBegan(at.x(), at.y());
        for (const QPointF& m : c.path) d.touchMoved(at.x() + m.x(), at.y() + m.y());
        const QPointF end = at + c.path.back();
        d.touchEnded(end.x(), end.y());
        const int want = c.sets ? screen->thresholdAt(lineY - 6 + c.path.back().y()) : 19;
        EXPECT_EQ(app->state().currentPattern.thresholds[7], want);
        if (!c.sets) {
            EXPECT_NEAR(byId("marker8")->y(), lineY, 1e-9) << "the marker is back where it was";
        }
    }
}

// The report's figures of a session: the BFV the meter last showed, the
// Mid Beta / Delta ratio over all good seconds of a preset run, and the
// session's group id in the report, the log and the completion summary.
TEST_F(ChartScreenTest, TheReportCarriesTheMetersBfvTheRunsRatioAndTheSessionsGroupId) {
    start(false);
    const QString levels = "5,10,10,10,10,10,10,10,10";   // Mid Beta / Delta = 2
    // A manual session.
    startManual();
    const QString guid = app->state().GUID;
    EXPECT_EQ(guid.size(), 36) << "a manual session has its group id";
    for (int i = 0; i < 61; ++i) goodSecond(levels);
    ASSERT_NE(app->serverSession(), nullptr);
    EXPECT_EQ(app->serverSession()->sessionCompleteRecord("10:00:00 AM", 61).value("groupID").toString(), guid);
    EXPECT_EQ(screen->sessionLog()["sessionHeader"].toObject()["groupId"].toString(), guid);
    app->state().bfvSessionAverage = 11.3;
    app->state().last_meanFrequencySessionAverage = 9.8;
    screen->sessionButtonClicked();
    ASSERT_EQ(reports().size(), 1);
    const QJsonObject manual = reports()[0].toObject();
    EXPECT_EQ(manual["groupID"].toString(), guid);
    EXPECT_NEAR(manual["ratioBetaDelta"].toDouble(), 2, 0.05);
    EXPECT_TRUE(app->state().GUID.isEmpty()) << "emptied at the stop";
    auto* overlay = static_cast<plat::Group*>(byId(ChartScreen::kReportOverlayId));
    ASSERT_NE(overlay, nullptr);
    auto* bfv = qobject_cast<plat::Text*>(overlay->findById("reportScoreValue"));
    ASSERT_NE(bfv, nullptr);
    EXPECT_EQ(bfv->text(), "11.3") << "the BFV the meter last showed";
    app->platform().scenes().hideOverlay(false, {}, 0);
    advance(0.5);

    // A preset run of two patterns of two minutes each.
    training::Patterns& store = app->patterns();
    for (const auto& p : store.getAllPatterns()) store.setPatternSelected(p->name, false);
    store.setPatternSelected("Easy", true);
    store.setPatternSelected("Medium", true);
    store.setPatternTime("Easy", 2);
    store.setPatternTime("Medium", 2);
    app->settings().setInMemory("isPresetSession", true);
    openChart();
    screen->sessionButtonClicked();
    advance(0.3);
    screen->sessionButtonClicked();
    advance(0.3);
    ASSERT_EQ(screen->startStopLabel(), "Stop");
    EXPECT_FALSE(app->state().GUID.isEmpty());
    EXPECT_NE(app->state().GUID, guid);
    for (int i = 0; i < 240 && app->orvell().isSampling; ++i) goodSecond(levels);
    EXPECT_FALSE(app->orvell().isSampling);
    ASSERT_EQ(reports().size(), 2);
    EXPECT_NEAR(reports()[1].toObject()["ratioBetaDelta"].toDouble(), 2, 0.05) << "averaged over the run's seconds";
}

// The band chart's scale: 11 labels reading the level / 10, following the zoom.
TEST_F(ChartScreenTest, TheScaleLabelsFollowTheZoom) {
    start();
    openChart();
    auto* caption = dynamic_cast<plat::Text*>(byId("magnitudeCaption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Magnitude");
    EXPECT_TRUE(caption->isVisible());
    EXPECT_DOUBLE_EQ(caption->rotation(), -90);
    EXPECT_GE(caption->contentBounds().left(), 0) << "inside the screen's left edge";
    const struct {
        int range;
        QStringList labels;   // from the base line up
    } cases[] = {
        {100, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {200, {"0", "2", "4", "6", "8", "10", "12", "14", "16", "18", "20"}},
        {50, {"0", "", "1", "", "2", "", "3", "", "4", "", "5"}},
    };
    for (const auto& c : cases) {
        screen->updateChartYRange(c.range);
        EXPECT_EQ(screen->yRange(), c.range);
        for (int k = 0; k <= 10; ++k) {
            auto* t = dynamic_cast<plat::Text*>(byId(QStringLiteral("tickLabel%1").arg(k)));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->text(), c.labels[k]) << "range " << c.range << " tick " << k;
            EXPECT_NEAR(t->y(), screen->plotTop() + screen->plotHeight() * (1 - k / 10.0), 0.01);
            if (!t->text().isEmpty()) EXPECT_NEAR(t->contentBounds().right(), 27, 0.5) << "right-aligned at 27";
        }
        // The caption's line box and the one-digit labels beside it keep apart
        // (at 200 the two-digit labels reach 2.5 units into the caption's
        // leading, clear of its letters).
        for (int k = 0; k <= 10 && c.range != 200; ++k) {
            const QRectF label = byId(QStringLiteral("tickLabel%1").arg(k))->contentBounds();
            if (!label.isEmpty()) EXPECT_FALSE(caption->contentBounds().intersects(label)) << "tick " << k;
        }
    }
    // The zoom button's steps land on the same labels.
    screen->updateChartYRange(100);
    screen->updateChartYRange(70);
    EXPECT_EQ(screen->yRange(), 100) << "a range the zoom does not have is ignored";
}

// The live dots show on the bands switched on while the setting "pheno" is
// on, and one line runs through them; both go with it off.
TEST_F(ChartScreenTest, TheLiveDotsAndTheirLineFollowPheno) {
    for (const bool pheno : {true, false}) {
        SCOPED_TRACE(pheno ? "pheno on" : "pheno off");
        if (app) app->settings().set("pheno", pheno);   // saved: the next start reads it
        start(false);
        ASSERT_EQ(app->settings().getBool("pheno", true), pheno);
        AppState& st = app->state();
        Pattern p = st.currentPattern;
        p.thresholds = {20, 0, 20, 20, 20, 20, 20, 20, 20};   // theta off
        pattern::saveFile(app->platform().storage(), p, pattern::kLastUserModeFile);   // the page loads it
        openChart();
        auto* line = dynamic_cast<plat::Path*>(byId("liveDotLine"));
        ASSERT_NE(line, nullptr);
        auto dot = [&](int band) { return byId(QStringLiteral("liveDot%1").arg(band)); };
        for (int band = 1; band <= 9; ++band)
            EXPECT_EQ(dot(band)->isVisible(), pheno && band != 2) << "band " << band;
        EXPECT_EQ(line->isVisible(), pheno) << "shown from the start, not only after a toggle";

        // The line goes through the eight enabled dots, and follows them while sampling.
        auto checkLine = [&] {
            ASSERT_EQ(line->points().size(), 8u);
            int j = 0;
            for (int band = 1; band <= 9; ++band) {
                if (band == 2) continue;
                const QPointF pt = line->points()[size_t(j++)] + QPointF(line->x(), line->y());
                EXPECT_NEAR(pt.x(), dot(band)->x(), 0.01);
                EXPECT_NEAR(pt.y(), dot(band)->y(), 0.01);
            }
        };
        checkLine();
        const double before = dot(1)->y();
        startManual();
        for (int i = 0; i < 20; ++i) goodSecond("90,90,90,90,90,90,90,90,90");
        EXPECT_LT(dot(1)->y(), before) << "the dot rises with its slow average";
        checkLine();
        EXPECT_EQ(line->isVisible(), pheno);
        st.togglePheno(!pheno);
        EXPECT_EQ(line->isVisible(), !pheno);
        EXPECT_EQ(dot(1)->isVisible(), !pheno);
        EXPECT_FALSE(dot(2)->isVisible()) << "a band switched off never shows its dot";
        screen->sessionButtonClicked();
    }
}

// In an assessment run the chart page's clock counts the page's seconds down
// from the run's duration for it, from the second the page opened.
TEST_F(ChartScreenTest, AnAssessmentPageCountsItsSecondsDown) {
    start(false);
    startManual();
    goodSeconds(5);
    auto* clock = dynamic_cast<plat::Text*>(byId("clockTxt"));
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->text(), "00:05") << "outside a run it counts up";
    AppState& st = app->state();
    st.isAssessment = true;
    st.CTSessionDuration = 120;
    st.changeScreen("MT");
    goodSeconds(7);
    st.changeScreen("CT");
    EXPECT_EQ(screen->scores().openPageTime, 12);
    goodSeconds(10);
    EXPECT_EQ(clock->text(), "01:50");
    goodSeconds(50);
    EXPECT_EQ(clock->text(), "01:00");
    goodSeconds(70);
    EXPECT_EQ(clock->text(), "00:00") << "never below zero";
    st.isAssessment = false;
    goodSecond();
    EXPECT_EQ(clock->text(), utils::sec2Min(screen->scores().sessionTimeCounter));
}

// The one trend strip goes with the training pages: on the chart page under
// the score box, on the aquarium, breathing and interventions pages at the top.
TEST_F(ChartScreenTest, TheTrendStripIsCarriedOntoEachTrainingPage) {
    start();
    AppState& st = app->state();
    openChart();
    plat::Group* strip = st.trendBarGroup;
    ASSERT_NE(strip, nullptr);
    const double chartTop = strip->contentBounds().top();
    const double barH = byId("topBarBg")->height();
    const struct {
        const char* code;
        const char* group;
        bool shown;
    } cases[] = {{"DT", "page_DT", true}, {"BT", "page_BT", true}, {"MT", "page_MT", true},
                 {"CT", "chartGroup", true}, {"PT", nullptr, false}, {"HS", nullptr, false},
                 {"MT", "page_MT", true}, {"CT", "chartGroup", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        st.changeScreen(c.code);
        advance(0.2);
        EXPECT_EQ(strip->isVisible(), c.shown);
        if (!c.shown) continue;
        ASSERT_NE(strip->parentGroup(), nullptr);
        EXPECT_EQ(strip->parentGroup()->id, c.group);
        EXPECT_TRUE(strip->parentGroup()->isVisible());
        const double top = QString(c.code) == "CT" ? chartTop : barH + 5;
        EXPECT_NEAR(strip->contentBounds().top(), top, 0.5);
    }
    // With the headband switched off in the settings it stays hidden.
    app->settings().setInMemory("orvellEnabled", false);
    st.changeScreen("DT");
    EXPECT_FALSE(strip->isVisible());
}

// The breathing page's settings panel puts the top bar behind the page and back.
TEST_F(ChartScreenTest, TheStatusBarGoesBehindThePagesAndBackToTheFront) {
    start();
    AppState& st = app->state();
    st.changeScreen("BT");
    plat::Group* bar = st.topbarGrp;
    ASSERT_NE(bar, nullptr);
    plat::Group* parent = bar->parentGroup();
    ASSERT_NE(parent, nullptr);
    auto index = [&] {
        for (int i = 0; i < parent->numChildren(); ++i)
            if (parent->child(i) == bar) return i;
        return -1;
    };
    st.hideStatusBar();
    EXPECT_EQ(index(), 0);
    st.showStatusBar();
    EXPECT_EQ(index(), parent->numChildren() - 1);
}

} // namespace

namespace {

// Each start writes the study steps' record whole.
TEST_F(ChartScreenTest, EachStartWritesTheStudyStepsRecord) {
    start();
    const auto doc = app->platform().storage().loadJson("AssessmentStep.json");
    ASSERT_TRUE(doc && doc->isObject());
    const QJsonObject r = doc->object();
    EXPECT_EQ(r["name"].toString(), "Flow Study");
    EXPECT_EQ(r["currentStep"].toInt(), 1);
    EXPECT_EQ(r["kind"].toString(), "count");
    EXPECT_TRUE(r["enabled"].toBool());
    const QJsonArray steps = r["steps"].toArray();
    ASSERT_EQ(steps.size(), 4);
    const QJsonObject first = steps[0].toObject();
    EXPECT_EQ(first["stepName"].toString(), "Step 1");
    EXPECT_EQ(first["startDateTime"].toString(), r["startDateTime"].toString());
    EXPECT_EQ(first["endDateTime"].toString(), r["startDateTime"].toString());
    EXPECT_EQ(r["startDateTime"].toString().size(), 13) << "yymmdd_HHMMSS";
    for (const char* key : {"numDays", "numSesssions", "completedCount"}) EXPECT_EQ(first[key].toInt(), 1) << key;
    EXPECT_FALSE(first["completed"].toBool());
    for (int i = 1; i < 4; ++i) EXPECT_EQ(steps[i].toObject().keys(), QStringList{"stepName"});
}

// The page menu's labels lead to their pages; any other label to the pillars.
TEST_F(ChartScreenTest, ThePageMenusLabelsLeadToTheirPages) {
    start();
    const struct {
        const char* label;
        const char* code;
    } cases[] = {{"Brain Train", "CT"}, {"Breathing", "BT"}, {"Interventions", "MT"},
                 {"Drovana", "DT"},     {"Home", "HS"},      {"Something else", "PT"}};
    for (const auto& c : cases) {
        screen->changeScreenListener_menu(c.label);
        advance(0.2);
        EXPECT_EQ(app->state().curScreen, c.code) << c.label;
    }
}

} // namespace
