// The end-of-session report overlay: its headline texts, the score or the
// BFV, the neurogram's shares, the carousel of pages with its swipes, the
// one-time hint, the camera's alert and closing with "Ok".
#include "reports/endSessionReport.h"

#include "app/App.h"
#include "core/settingsData.h"
#include "support/app_fixture.h"
#include "support/display_probe.h"
#include "training/chart_screen.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

using reports::EndSessionReport;

namespace {

// A saved session whose nine means are all 1 except the one at index 6, so a ratio of that mean to
// another equals the argument. The totals key is left out entirely unless given, and its spelling
// has to match what the report reads.
QJsonObject record(double betaOverTheta, QJsonValue xHair = QJsonValue::Undefined) {
    QJsonArray means{1, 1, 1, 1, 1, 1, betaOverTheta, 1, 1};
    QJsonObject r{{"date", "2026-03-04"}, {"time", "10:00:00"}, {"sessionMeanFreqData", means}};
    if (!xHair.isUndefined()) r["xHairTimeVaues"] = xHair;
    return r;
}

// n band rows of steady readings, one second apart.
QJsonArray bandRows(int n) {
    QJsonArray rows;
    const QDateTime t0 = QDateTime::fromString("2026-03-04 10:00:00", "yyyy-MM-dd HH:mm:ss");
    // Equal readings have no variation, so every window is steady. 291 rows span 290 seconds.
    for (int i = 0; i < n; ++i) {
        const QDateTime t = t0.addSecs(i);
        rows.append(QJsonObject{{"date", t.toString("yyyy-MM-dd")}, {"time", t.toString("HH:mm:ss")},
                                {"theta", "10"}, {"highAlpha", "10"}, {"gamma", "10"}});
    }
    return rows;
}

struct EndSessionReportTest : AppFixture {
    int callbacks = 0;
    int lastButton = 0;

    void SetUp() override {
        startApp();
        advance(1);
    }
    plat::Display& display() { return app->platform().display(); }
    plat::SceneManager& scenes() { return app->platform().scenes(); }
    // Null when no overlay is up or when it is another scene. Ask again after each open(), since
    // every opening shows a new report.
    EndSessionReport* report() { return dynamic_cast<EndSessionReport*>(scenes().overlayScene()); }
    // Replaces the whole list; the newest session comes last. Call it before open().
    void saveRecords(const QJsonArray& list) {
        app->platform().storage().saveJson(QJsonDocument(list), "reportsData.json");
    }
    // Opens the report as a modal overlay and moves time on by 500 ms, so a test starts with that
    // much of the hint already played. A failed ASSERT here returns from this helper only, and the
    // calling test goes on.
    void open(QVariantMap params = {}) {
        // Counts the calls and keeps the button id, so tests can tell no call from one call or
        // several. The lambda holds the fixture, which outlives the app's use of it within a test.
        params.insert("callBack", QVariant::fromValue(reports::ReportCallback([this](int id) {
                          ++callbacks;
                          lastButton = id;
                      })));
        plat::SceneOptions o;
        o.effect = "fade";
        // Has to stay below the 500 ms advanced below, or the checks would start during the fade.
        o.time = 400;
        o.isModal = true;
        o.params = params;
        ASSERT_TRUE(scenes().showOverlay(training::ChartScreen::kReportOverlayId, o));
        advance(0.5);
        ASSERT_NE(report(), nullptr);
    }
    // A text of the report's neurogram chart ("(none)" when it has none of that id).
    QString neurogramText(const QString& id) {
        // Looks inside the report's page only, not across the whole display. A missing page and a
        // missing text both end up as "(none)".
        auto* page = qobject_cast<plat::Group*>(display().findById("reportNeurogram"));
        auto* t = page ? qobject_cast<plat::Text*>(page->findById(id)) : nullptr;
        return t ? t->text() : QStringLiteral("(none)");
    }
    const plat::Image* neurogramImage(const QString& file) {
        auto* page = qobject_cast<plat::Group*>(display().findById("reportNeurogram"));
        if (!page) return nullptr;
        // Depth-first search that returns the first picture with this file, or null. It is a
        // std::function because the lambda has to call itself for nested groups.
        std::function<const plat::Image*(const plat::DisplayObject*)> find = [&](const plat::DisplayObject* o) -> const plat::Image* {
            if (auto* i = qobject_cast<const plat::Image*>(o); i && i->file() == file) return i;
            if (auto* g = qobject_cast<const plat::Group*>(o))
                for (const plat::DisplayObject* c : g->children())
                    if (const plat::Image* hit = find(c)) return hit;
            return nullptr;
        };
        return find(page);
    }
    // The last move stops half way, so the distance has to be taken from where the touch ends. No
    // time passes here: the caller advances, which lets a test look at a slide while it runs.
    void swipe(double dx) {
        display().touchBegan(200, 420);
        display().touchMoved(200 + dx / 2, 420);
        display().touchEnded(200 + dx, 420);
    }
};

} // namespace

TEST_F(EndSessionReportTest, HeadlineTexts) {
    struct Case {
        int seconds;
        double bfv;
        const char* duration;
        const char* bfvText;
    } cases[] = {{5, 0, "00:05", "0.0"}, {59, 9.96, "00:59", "10.0"}, {60, 12.34, "01:00", "12.3"},
                 {3725, 11.25, "62:05", "11.3"}};
    // Minutes are not carried into hours: 3725 s is 62 * 60 + 5, so 62:05. The BFV is rounded to
    // one decimal, with 9.96 going up to 10.0 and the tie 11.25 up to 11.3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        open({{"sessionTime", c.seconds}, {"bfv", c.bfv}, {"flow", 42}});
        EXPECT_EQ(probe::textOf(display(), "reportDuration"), c.duration);
        EXPECT_EQ(probe::textOf(display(), "reportScoreLabel"), "BFV");
        EXPECT_EQ(probe::textOf(display(), "reportScoreValue"), c.bfvText);
        EXPECT_TRUE(probe::shows(display(), "reportBfvHint"));
        EXPECT_TRUE(probe::shows(display(), "reportChartBtn"));
        // The flow parameter feeds this text. The Flow share further down comes from the saved
        // records, and none are saved here, so it is 0%.
        EXPECT_EQ(probe::textOf(display(), "reportRelax"), "42%");
        EXPECT_EQ(probe::textOf(display(), "reportCoherence"), "100%") << "the headband's coherence counting is off";
        EXPECT_EQ(probe::textOf(display(), "reportFlow"), "0%");
        EXPECT_EQ(probe::textOf(display(), "titleTxt"), "Session Report");
        EXPECT_FALSE(app->state().bottomBarGrp->isVisible());
        probe::tap(display(), "reportOk");
        // Lets the report close before the next case opens one; without this the next showOverlay
        // would meet a report still on its way out.
        advance(0.6);
        EXPECT_EQ(scenes().getSceneName("overlay"), "");
        EXPECT_TRUE(app->state().bottomBarGrp->isVisible());
        EXPECT_NE(probe::textOf(display(), "titleTxt"), "Session Report");
    }
    // One call for each of the four cases, each with button id 1.
    EXPECT_EQ(callbacks, 4);
    EXPECT_EQ(lastButton, 1);
}

TEST_F(EndSessionReportTest, TheScoreReplacesTheBfvAbove290Rows) {
    // 290 rows are not enough: no score is worked out and the BFV passed in is shown instead.
    open({{"nineBandsData", bandRows(290)}, {"bfv", 11.0}});
    EXPECT_EQ(probe::textOf(display(), "reportScoreLabel"), "BFV");
    EXPECT_EQ(report()->score(), std::nullopt);
    probe::tap(display(), "reportOk");
    advance(0.6);
    open({{"nineBandsData", bandRows(291)}, {"bfv", 11.0}});
    EXPECT_EQ(probe::textOf(display(), "reportScoreLabel"), "Consciousness");
    // Full shares give 100 before the correction, which makes 99 of it.
    EXPECT_EQ(probe::textOf(display(), "reportScoreValue"), "99%");
    EXPECT_FALSE(probe::shows(display(), "reportBfvHint"));
    EXPECT_FALSE(probe::shows(display(), "reportChartBtn"));
    probe::tap(display(), "reportOk");
    advance(0.6);
    // Rows whose values all read "0" score -2.
    QJsonArray zeros = bandRows(300);
    // Iterating a QJsonArray yields a reference proxy, and toObject() returns a copy. The changed
    // object therefore has to be assigned back, or the array would keep its old values.
    for (auto&& v : zeros) {
        QJsonObject o = v.toObject();
        o["theta"] = "0", o["highAlpha"] = "0", o["gamma"] = "0";
        v = o;
    }
    open({{"nineBandsData", zeros}});
    // The text "0" counts as a reading, so a score exists. Its shares are 0, the correction takes
    // it to -2, and the value is shown as it is rather than held at 0.
    EXPECT_EQ(probe::textOf(display(), "reportScoreValue"), "-2%");
}

TEST_F(EndSessionReportTest, TheNeurogramShowsTheNewestRecordsShares) {
    // Only the second record carries totals, so shares on screen show that the last one was read.
    // Of 200, Flow's 51 is 25.5, Calm's 99 is 49.5 and Burn out's 1 is 0.5: each is a tie that
    // must round up.
    saveRecords({record(1), record(2, QJsonObject{{"totalTime", 200}, {"Flow", 51}, {"Calm", 99}, {"Burn out", 1}})});
    open();
    EXPECT_EQ(probe::textOf(display(), "reportFlow"), "26%") << "25.5 rounds half up";
    EXPECT_EQ(neurogramText("boxPercent_Flow"), "26%");
    EXPECT_EQ(neurogramText("boxPercent_Calm"), "50%");
    EXPECT_EQ(neurogramText("boxPercent_Burn out"), "1%");
    // A name absent from the totals counts as 0 and still gets a percentage.
    EXPECT_EQ(neurogramText("boxPercent_Focus"), "0%");
    // The four curve pictures show over the chart.
    for (const char* curve : {"calm", "in-efficient", "disengaged", "burnout"}) {
        const auto* img = neurogramImage(QStringLiteral("images/chart/xHair/%1.png").arg(curve));
        ASSERT_NE(img, nullptr) << curve;
        EXPECT_TRUE(img->isVisible()) << curve;
    }
    probe::tap(display(), "reportOk");
    advance(0.6);
    // A total of 0 (or no totals) gives the names alone.
    saveRecords({record(2, QJsonObject{{"totalTime", 0}, {"Flow", 5}})});
    open();
    // With a total of 0 there is nothing to divide by: the headline falls back to 0% while the
    // chart leaves its percentages out.
    EXPECT_EQ(probe::textOf(display(), "reportFlow"), "0%");
    EXPECT_EQ(neurogramText("boxName_Flow"), "Flow");
    EXPECT_EQ(neurogramText("boxPercent_Flow"), "(none)");
}

// The report's neurogram page and the history's first page draw one
// session's neurogram alike: the same boxes, shares and curve pictures.
TEST_F(EndSessionReportTest, TheNeurogramPageMatchesTheHistorysForTheSameSession) {
    // The six times add up to the total of 300, so Flow's 90 is 30%. The three other boxes have no
    // entry.
    const QJsonObject totals{{"totalTime", 300}, {"Flow", 90}, {"Focus", 45}, {"Calm", 61}, {"Distracted", 30},
                             {"Disengaged", 3}, {"Burn out", 71}};
    // The first record has no totals, so both screens must choose the second one to agree.
    saveRecords({record(1), record(2, totals)});
    // The chart's texts and pictures, each with whether it shows (the two
    // charts differ in size only).
    auto drawing = [](const plat::DisplayObject* chart) {
        // Flattens a chart into lines such as "boxPercent_Flow=30% 1", where the final 1 means
        // visible. Children are walked in order, so comparing two lists also compares the drawing
        // order.
        QStringList out;
        std::function<void(const plat::DisplayObject*)> walk = [&](const plat::DisplayObject* o) {
            const auto place = QStringLiteral(" %1").arg(o->isVisible());
            if (auto* t = qobject_cast<const plat::Text*>(o)) out << o->id + "=" + t->text() + place;
            if (auto* i = qobject_cast<const plat::Image*>(o)) out << i->file() + place;
            if (auto* g = qobject_cast<const plat::Group*>(o))
                for (const plat::DisplayObject* c : g->children()) walk(c);
        };
        walk(chart);
        return out;
    };
    open();
    auto* page = display().findById("reportNeurogram");
    ASSERT_NE(page, nullptr);
    auto* reportChart = qobject_cast<plat::Group*>(page)->findById("xHairChart");
    ASSERT_NE(reportChart, nullptr);
    // Taken as strings while the report is open, so the comparison below does not reach into a
    // scene that has been closed.
    const QStringList fromReport = drawing(reportChart);
    // filter() matches substrings, and value(0) gives an empty string instead of failing when
    // nothing matches.
    EXPECT_EQ(fromReport.filter("boxPercent_Flow=").value(0), "boxPercent_Flow=30% 1");
    probe::tap(display(), "reportOk");
    advance(0.6);

    ASSERT_TRUE(scenes().showOverlay("report_screen", {}));
    advance(1);
    auto* historyPage = display().findById("historyPage_xHair");
    ASSERT_NE(historyPage, nullptr);
    auto* historyChart = qobject_cast<plat::Group*>(historyPage)->findById("xHairChart");
    ASSERT_NE(historyChart, nullptr);
    const QStringList fromHistory = drawing(historyChart);
    EXPECT_EQ(fromReport.filter("boxPercent_"), fromHistory.filter("boxPercent_"));
    EXPECT_EQ(fromReport.filter("boxName_"), fromHistory.filter("boxName_"));
    EXPECT_EQ(fromReport.filter(".png"), fromHistory.filter(".png"));
    // Two empty lists would also be equal, so the number is checked: nine boxes have a percentage,
    // though the totals name only six.
    EXPECT_EQ(fromReport.filter("boxPercent_").size(), 9);
}

TEST_F(EndSessionReportTest, TwoPagesAlternateWithSwipesOfMoreThan70) {
    // The two records differ, so the ratio page can show a last value that is not the average.
    saveRecords({record(1), record(2)});
    open();
    EXPECT_EQ(report()->pageNames(), (QStringList{"neurogram", "ratioTable"}));
    EXPECT_TRUE(report()->swipeReady()) << "a defaults record holds the hint's key: no hint";
    EXPECT_EQ(report()->currentPage(), "neurogram");
    swipe(-70);
    advance(0.3);
    EXPECT_EQ(report()->currentPage(), "neurogram") << "exactly 70 changes nothing";
    swipe(-71);
    // The current page changes as soon as the touch ends, before the slide has finished.
    EXPECT_EQ(report()->currentPage(), "ratioTable");
    swipe(-100);   // during the slide: ignored
    EXPECT_EQ(report()->currentPage(), "ratioTable");
    // Time for the slide to finish; until then the next swipe would be dropped.
    advance(0.25);
    EXPECT_EQ(display().findById("reportRatioTable")->x(), 0);
    // The newest record gives 2 / 1 and the average is (1 + 2) / 2.
    EXPECT_EQ(probe::textOf(display(), "ratio_2_LAST"), "2.00");
    EXPECT_EQ(probe::textOf(display(), "ratio_2_AVG"), "1.50");
    swipe(120);
    advance(0.25);
    EXPECT_EQ(report()->currentPage(), "neurogram");
    // Two swipes to the left: on to the ratio table, then round to the neurogram again.
    swipe(-120);
    advance(0.25);
    swipe(-120);
    advance(0.25);
    EXPECT_EQ(report()->currentPage(), "neurogram") << "after the last comes the first";
}

TEST_F(EndSessionReportTest, WithoutRecordsThereIsNoRatioPageNorSwiping) {
    open();
    EXPECT_EQ(report()->pageNames(), (QStringList{"neurogram"}));
    EXPECT_EQ(display().findById("ratioTable"), nullptr);
    EXPECT_TRUE(report()->controlsReady());
    // Well past the 70 that turns a page, so only the lack of a second page keeps it in place.
    swipe(-150);
    advance(0.3);
    EXPECT_EQ(report()->currentPage(), "neurogram");
}

TEST_F(EndSessionReportTest, FromTheChartPageWithGoNoGoTheResultsShowFirst) {
    // Both values are set before opening. The results page is then last in the list of names but
    // first on screen.
    app->settings().set("showCPT", true);
    app->state().curScreen = "CT";
    saveRecords({record(2)});
    open({{"sessionTime", 125}});
    EXPECT_EQ(report()->pageNames(), (QStringList{"neurogram", "ratioTable", "GoNoGo"}));
    EXPECT_EQ(report()->currentPage(), "GoNoGo");
    EXPECT_TRUE(probe::shows(display(), "goNogoNoData"));
    EXPECT_EQ(display().findById("goNogoResults")->x(), 0);
    // The page's own swipe to the left moves on to the neurogram (wrapping).
    swipe(-150);
    advance(0.3);
    EXPECT_EQ(report()->currentPage(), "neurogram");
    // To the right from the first page wraps round to the last.
    swipe(120);
    advance(0.3);
    EXPECT_EQ(report()->currentPage(), "GoNoGo");
    swipe(120);   // the page was armed again when it came in
    advance(0.3);
    EXPECT_EQ(report()->currentPage(), "ratioTable");
}

TEST_F(EndSessionReportTest, TheOneTimeHintHoldsTheControlsFor3100ms) {
    // The app's defaults already hold this key, so it must be removed for the hint to play.
    app->settings().remove("endSessionReportsAnimShow");
    saveRecords({record(2)});
    open();   // 500 ms in
    EXPECT_FALSE(report()->controlsReady());
    // Set while the hint is still playing, not at its end.
    EXPECT_TRUE(app->settings().getBool("endSessionReportsAnimShow"));
    advance(0.7);   // 1200: the ratio table has slid in
    EXPECT_EQ(display().findById("reportRatioTable")->x(), 0);
    probe::tap(display(), "reportOk");
    advance(0.1);
    EXPECT_EQ(callbacks, 0) << "Ok does nothing during the hint";
    // 500 + 700 + 100 + 1700 = 3000 ms since opening, 100 short of the end.
    advance(1.7);   // 3000
    EXPECT_FALSE(report()->controlsReady());
    advance(0.2);   // 3200
    EXPECT_TRUE(report()->controlsReady());
    EXPECT_TRUE(report()->swipeReady());
    EXPECT_EQ(report()->currentPage(), "neurogram");
    EXPECT_EQ(display().findById("reportNeurogram")->x(), 0);
    probe::tap(display(), "reportOk");
    // No time has passed since the tap: the callback runs at once and does not wait for the report
    // to close.
    EXPECT_EQ(callbacks, 1);
    // The next report plays no hint.
    advance(0.6);
    open();
    EXPECT_TRUE(report()->controlsReady());
}

TEST_F(EndSessionReportTest, TheCameraSaysSavedOnlyWhenItSaved) {
    for (const bool saves : {true, false}) {
        SCOPED_TRACE(saves);
        // Stands in for the real saving and decides its outcome. The flag is captured by value
        // because the toolkit keeps the function after this line.
        app->toolkit()->setPhotoSaver([saves](const plat::Picture&) { return saves; });
        open();
        probe::tap(display(), "reportCamera");
        advance(0.3);
        if (saves) {
            EXPECT_TRUE(display().findByText("Session Report has been saved into your Pictures folder."));
        } else {
            // Checks the success text is absent as well as that the failure text is present, so
            // showing both would not pass.
            EXPECT_EQ(display().findByText("Session Report has been saved into your Pictures folder."), nullptr);
            EXPECT_TRUE(display().findByText("Session Report could not be saved into your Pictures folder."));
        }
        // Ok closes it at once; nothing is left for the five seconds.
        ASSERT_TRUE(probe::tap(display(), "alertButton1"));
        // Past the five seconds after which the alert would close by itself, so a leftover timer
        // would have run by now.
        advance(6);
        EXPECT_EQ(app->toolkit()->openAlertCount(), 0);
        probe::tap(display(), "reportOk");
        advance(0.6);
    }
}

TEST_F(EndSessionReportTest, TheHistogramPopupHoldsTheControlsUntilClosed) {
    QVariantList bins;
    // Bar 10 stands far above the rest, whose values equal their index.
    for (int i = 0; i < 28; ++i) bins << (i == 10 ? 300 : i);
    open({{"bfvBarValues", bins}});
    probe::tap(display(), "reportChartBtn");
    EXPECT_TRUE(probe::shows(display(), "reportHistogram"));
    EXPECT_TRUE(probe::shows(display(), "histogramBar10"));
    EXPECT_FALSE(report()->controlsReady());
    probe::tap(display(), "reportHistogramClose");
    // Closing is short but not immediate: still there after 50 ms, gone by 150.
    advance(0.05);
    EXPECT_TRUE(probe::shows(display(), "reportHistogram"));
    advance(0.1);
    EXPECT_EQ(display().findById("reportHistogram"), nullptr);
    EXPECT_TRUE(report()->controlsReady());
    // In each case ten steps reach the value: 10 * 25 covers 250 but not 251, 10 * 50 covers 500
    // but not 501, and 1200 needs 150 because ten steps of 100 fall short.
    EXPECT_EQ(reports::report::histogramStep(250), 25);
    EXPECT_EQ(reports::report::histogramStep(251), 50);
    EXPECT_EQ(reports::report::histogramStep(500), 50);
    EXPECT_EQ(reports::report::histogramStep(501), 100);
    EXPECT_EQ(reports::report::histogramStep(1200), 150);
}

TEST_F(EndSessionReportTest, TheHintEndsOnTheNeurogramWhenTheGoNoGoResultsCameFirst) {
    app->settings().remove("endSessionReportsAnimShow");
    app->settings().set("showCPT", true);
    app->state().curScreen = "CT";
    saveRecords({record(2)});
    open();
    EXPECT_EQ(report()->currentPage(), "GoNoGo");
    swipe(-150);   // the results page's own swipe waits for the hint
    advance(0.3);
    EXPECT_EQ(report()->currentPage(), "GoNoGo");
    // 500 + 300 + 2600 = 3400 ms since opening.
    advance(2.6);   // past 3100 ms
    EXPECT_TRUE(report()->controlsReady());
    EXPECT_EQ(report()->currentPage(), "neurogram");
    // Pages that are not current wait one screen width to the right. The hint has to put them all
    // back there, including the results page it started from.
    const double W = display().contentWidth();
    EXPECT_EQ(display().findById("reportNeurogram")->x(), 0);
    EXPECT_EQ(display().findById("goNogoResults")->x(), W);
    EXPECT_EQ(display().findById("reportRatioTable")->x(), W);
    swipe(120);
    advance(0.3);
    EXPECT_EQ(report()->currentPage(), "GoNoGo");
}
