// The chart page's views: the carousel's tables, then the views on a whole
// app: swipes and icons, the Go/No-Go view's slot, the meters, the avatar
// and auto-gain, the tools, the feeding by the tick and the scene phases.
#include "support/app_fixture.h"

#include "app/app_runner.h"
#include "app/main.h"
#include "core/settingsData.h"
#include "headband/avatarLib.h"
#include "headband/bfvLib.h"
#include "training/chart_screen.h"
#include "training/chart_screen_views.h"
#include "training/patterns.h"
#include "training/rawBfvChart_lib.h"
#include "training/seeSawLib.h"
#include "training/xHairChart_lib.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

using training::ChartScreen;
using training::ChartViews;
namespace views = training::views;
namespace xhair = training::xhair;

namespace {

// The top-most visible text object showing exactly that text.
plat::DisplayObject* findText(const plat::DisplayObject& o, const QString& text) {
    // A group never matches itself: its children are searched depth first from the highest index
    // down, so of two equal texts the later child wins. A branch without a match gives nullptr and
    // the search goes on with the next child.
    if (auto* g = qobject_cast<const plat::Group*>(&o)) {
        for (int i = g->numChildren() - 1; i >= 0; --i)
            if (const plat::DisplayObject* c = g->child(i))
                if (auto* hit = findText(*c, text)) return hit;
        return nullptr;
    }
    // For an object that is not a text the cast gives null, and the test on t stops before it is
    // used. The const is cast away so that the result can go straight to tapAt, which takes a
    // plain pointer.
    auto* t = qobject_cast<const plat::Text*>(&o);
    return t && t->text() == text && t->isEffectivelyVisible() ? const_cast<plat::Text*>(t) : nullptr;
}

// The expected neighbours come from the list itself by index modulo its length, so both ends wrap.
// Adding the size before taking one off keeps the index from going negative: in the ring of six, i
// = 0 gives (0 + 6 - 1) % 6 = 5, the avatar.
TEST(ChartViewRules, TheCarouselHasSixViewsOrSevenWithTheGoNoGoTest) {
    const QStringList six = {"chart", "xHair", "xHairOT", "bfvChart", "bfvMeter", "avatar"};
    const QStringList seven = six + QStringList{"GoNoGo"};
    for (bool cpt : {false, true}) {
        const QStringList& ring = cpt ? seven : six;
        for (int i = 0; i < ring.size(); ++i) {
            EXPECT_EQ(views::nextView(ring[i], cpt), ring[(i + 1) % ring.size()]) << ring[i].toStdString();
            EXPECT_EQ(views::prevView(ring[i], cpt), ring[(i + ring.size() - 1) % ring.size()]) << ring[i].toStdString();
        }
    }
    // An icon's id names its picture, not always the view it leads to: the second neurogram view
    // shows the chart picture turned by 90 degrees. The empty id of bfvChart means no icon at all,
    // and the avatar's icon is the one here that is checked with both values of cpt.
    struct Icon {
        const char* view;
        bool cpt;
        const char* id;
        double rotation;
    } icons[] = {{"chart", false, "xHair", 0},   {"xHair", false, "xHair", 90},   {"xHairOT", false, "chart", 90},
                 {"bfvChart", false, "", 0},     {"bfvMeter", false, "avatar", 0}, {"avatar", false, "chart", 0},
                 {"avatar", true, "GoNoGo", 0},  {"GoNoGo", true, "chart", 0}};
    for (const Icon& c : icons) {
        const views::IconLook look = views::iconFor(c.view, c.cpt);
        EXPECT_EQ(look.id, c.id) << c.view;
        EXPECT_EQ(look.rotation, c.rotation) << c.view;
    }
}

TEST(ChartViewRules, SwipesZoomAndMeterTexts) {
    // The arguments are the x where the touch began and the x where it ended. A swipe has to be
    // longer than 70, so 200 to 130 gives nothing and 200 to 129 gives the next view.
    EXPECT_EQ(views::swipeDirection(200, 130), "");       // exactly 70
    EXPECT_EQ(views::swipeDirection(200, 129), "next");   // 71 to the left
    EXPECT_EQ(views::swipeDirection(130, 200), "");
    EXPECT_EQ(views::swipeDirection(129, 200), "prev");
    // The zoom is a closed cycle of three ranges, 100 to 200 to 50 and back to 100.
    EXPECT_EQ(views::nextYRange(100), 200);
    EXPECT_EQ(views::nextYRange(200), 50);
    EXPECT_EQ(views::nextYRange(50), 100);
    // A plain format with one decimal would fail here: 9.96 rounds up to "10" without a decimal,
    // while 18 and 0 keep theirs.
    EXPECT_EQ(views::meterText(9.96), "10");
    EXPECT_EQ(views::meterText(10.06), "10.1");
    EXPECT_EQ(views::meterText(18), "18.0");
    EXPECT_EQ(views::meterText(0), "0.0");
}

TEST(ChartViewRules, TheAvatarsFacesAndTiltFollowTheSignalQuality) {
    using F = views::AvatarStep::Face;
    // An empty tilt and a tilt of 0 are different results: at 46 the step asks for a level beam
    // and leaves the face alone, while at 44.5 and 95 it has neither a face nor a tilt. The
    // optional keeps the two apart.
    struct Case {
        double q;
        F face;
        const char* look;
        std::optional<int> tilt;
    } cases[] = {
        {4, F::QuietEye, "3", {}},  {7, F::QuietEye, "2", {}},  {9, F::QuietEye, "1", {}},
        {10, F::Zazovo, "3", 23},   {21, F::Zazovo, "2", 16},   {33, F::Zazovo, "1", 8},   {44, F::Zazovo, "1", 1},
        {44.5, F::None, "", {}},    {46, F::Unchanged, "", 0},  {48, F::LeftBrain, "1", -1},
        {61, F::LeftBrain, "2", -8}, {75, F::LeftBrain, "3", -16}, {90, F::LeftBrain, "3", -24}, {95, F::None, "", {}},
    };
    for (const Case& c : cases) {
        const views::AvatarStep s = views::avatarStep(c.q);
        EXPECT_EQ(s.face, c.face) << c.q;
        EXPECT_EQ(s.look, c.look) << c.q;
        EXPECT_EQ(s.tilt, c.tilt) << c.q;
    }
    // One step d is 120 / 24 = 5. A tilt of 23 gives 120 + 115 = 235 and 120 - 115 = 5. A tilt of
    // 24 would give 240 and 0, so both are held at the widths of tilt 23 and neither block
    // vanishes.
    const views::SeeSawWidths w = views::seeSawWidths(120, 23);
    EXPECT_DOUBLE_EQ(w.green, 120 + 5 * 23);
    EXPECT_DOUBLE_EQ(w.red, 120 - 5 * 23);
    EXPECT_DOUBLE_EQ(views::seeSawWidths(120, 24).red, 5);     // 0 or less: one step
    EXPECT_DOUBLE_EQ(views::seeSawWidths(120, 24).green, 235); // at most 2w - d
}

TEST(ChartViewRules, AutoGainMovesTheBaselineAfterTwoReadingsOnOneSide) {
    // The baseline comes first, then two readings, then the baseline the session started from. Two
    // low readings (11, 11) raise it by one and two high ones (19, 20) lower it by one; a mixed
    // pair such as 11 and 13, or two readings in the middle, leaves it as it is.
    EXPECT_EQ(views::autoGainBaseline(50, 11, 11, 50), 51);
    EXPECT_EQ(views::autoGainBaseline(50, 11, 13, 50), 50);
    EXPECT_EQ(views::autoGainBaseline(50, 19, 20, 50), 49);
    EXPECT_EQ(views::autoGainBaseline(50, 15, 15, 50), 50);
    EXPECT_EQ(views::autoGainBaseline(100, 11, 11, 100), 100);   // started at 100: never raised
    EXPECT_EQ(views::autoGainBaseline(5, 19, 19, 5), 5);         // started at 5: never lowered
}

// Runs the whole app with a recording plugin and drives it through real touches and simulated
// time. A test calls start() first, since the pointers below are null until then; startManual,
// swipe and tapAt build on the app that it leaves on the chart page.
struct ChartViewsTest : AppFixture {
    ChartScreen* screen = nullptr;
    ChartViews* v = nullptr;
    QStringList gng;   // the Go/No-Go slot's calls
    // Holds the handles of the installed slots. It is declared after gng and so destroyed before
    // it, which matters because the slots write into gng; both go before the members of the base
    // fixture.
    std::vector<plat::HookHandle> hooks;

    // The order matters: modules, then the slots that replace theirs, then scenes and start-up,
    // then the settings, and the chart page last. showCPT decides between six and seven views, and
    // installGoNoGo between recording slots and empty ones.
    void start(bool showCPT = false, bool installGoNoGo = true) {
        makeApp(withRecordingPlugin(options()));
        AppState& st = app->state();
        // The app's own Go/No-Go test installs its slots as the modules
        // load; the slots installed here replace them (the start-up's load
        // step then finds the modules made).
        app->loadModules();
        // Empty functions take the place of the app's own slots, so the view's group is still made
        // but nothing is drawn into it.
        if (!installGoNoGo) {
            hooks.push_back(st.goNogoTest.create.install({}));
            hooks.push_back(st.goNogoTest.sessionStart.install({}));
            hooks.push_back(st.goNogoTest.sessionStop.install({}));
            hooks.push_back(st.goNogoTest.isSessionRunning.install({}));
            hooks.push_back(st.goNogoTest.clearResults.install({}));
        }
        if (installGoNoGo) {
            // Besides noting the size it was asked for, the slot draws a rectangle with a known
            // id, so that a test can find it inside the view's group.
            hooks.push_back(st.goNogoTest.create.install([this](plat::Group& g, double w, double h, double, double) {
                gng << QStringLiteral("create %1x%2").arg(w).arg(h);
                auto* r = app->platform().display().newRect(&g, 160, 300, w, h);
                r->id = "gngTestFace";
            }));
            hooks.push_back(st.goNogoTest.sessionStart.install([this] { gng << "start"; }));
            hooks.push_back(st.goNogoTest.sessionStop.install([this] { gng << "stop"; }));
            // The answer is read from the log: a session counts as running while the last entry is
            // "start". For that reason any further entry added to gng changes what the app is told
            // here.
            hooks.push_back(st.goNogoTest.isSessionRunning.install([this] { return gng.endsWith("start"); }));
            // This slot leaves no entry, so the checks on the last call and the running state
            // above are not disturbed by it.
            hooks.push_back(st.goNogoTest.clearResults.install([] {}));
        }
        app::registerScenes(*app);
        startup::runStartup(*app);
        app->settings().setInMemory("showCPT", showCPT);
        app->settings().setInMemory("showStartStopHelp", false);
        // The histogram's first-time tip holds the swipes; the test of the tips turns it on.
        app->settings().setInMemory("showGaugeToolTip", false);
        advance(0.3);
        // The scene is fetched by name after the start-up has had 0.3 s to run. The cast gives
        // null for a missing scene or one of another type, and the assertion then leaves start()
        // before the pointer is used.
        screen = dynamic_cast<ChartScreen*>(app->platform().scenes().getScene(startup::kMainSceneName));
        ASSERT_NE(screen, nullptr);
        v = screen->views();
        ASSERT_NE(v, nullptr);
        headband::Orvell& o = app->orvell();
        // The headset's state is written straight into the object: connected, contact good,
        // battery known at 80. No message from the plugin is needed before a session can start.
        o.isORVConnected = true;
        o.isContactGood = true;
        o.hasReceivedBatteryState = true;
        o.batteryPercentage = 80;
        if (st.headsetIcon) st.headsetIcon->setSequence("green");
        st.StartStop_btn.setEnabled(true);
        st.changeScreen("CT");
        // The chart page takes swipes again about a second after it comes up, so 1.1 s pass here;
        // with less, a test's first swipe would be ignored.
        advance(1.1);
    }
    // Starts a session outside the preset run. The button is pressed twice, and after the second
    // press its label has to read "Stop".
    void startManual() {
        app->settings().setInMemory("isPresetSession", false);
        screen->sessionButtonClicked();
        screen->sessionButtonClicked();
        ASSERT_EQ(screen->startStopLabel(), "Stop");
    }
    // Swipes by dx from x 200, negative to the left, and lets 0.2 s pass for the slide to end.
    // With dx = -71 the touch ends at 129, the shortest way that counts as "next".
    void swipe(double dx) {
        plat::Display& d = app->platform().display();
        // Above the band chart's markers, whose drags keep their touch.
        d.touchBegan(200, 180);
        d.touchMoved(200 + dx / 2, 180);
        d.touchEnded(200 + dx, 180);
        advance(0.2);
    }
    // Touches the middle of the object's bounds on the screen through the display, so whatever
    // lies on top there can take the touch. Calling a handler directly, as some tests do with
    // onTouchSmallMeter, goes past that.
    void tapAt(plat::DisplayObject* o) {
        ASSERT_NE(o, nullptr);
        const QPointF c = o->contentBounds().center();
        plat::Display& d = app->platform().display();
        d.touchBegan(c.x(), c.y());
        d.touchEnded(c.x(), c.y());
        advance(0.2);
    }
    QString cur() const { return app->state().curBrainTrainScreen; }
    // The ids come out in this fixed order whatever the view, and the tests compare whole lists,
    // so an icon too many fails as well as a missing one.
    QStringList shownIcons() const {
        QStringList out;
        for (const char* id : {"chart", "avatar", "xHair", "GoNoGo"})
            if (v->icon(id)->isVisible()) out << id;
        return out;
    }
    // Which view groups are on the screen: visible and at x 0.
    QStringList onScreen() const {
        QStringList out;
        // There is no xHairOT here because both neurogram views share the group xHair. A group may
        // be absent, so it is checked for null before its place is read.
        for (const char* id : {"chart", "xHair", "bfvChart", "bfvMeter", "avatar", "GoNoGo"}) {
            plat::Group* g = v->viewGroup(id);
            if (g && g->isVisible() && std::abs(g->x()) < 1e-9) out << id;
        }
        return out;
    }
};

TEST_F(ChartViewsTest, SwipesStepThroughSixViewsAndBackWithOneViewAndOneIconEach) {
    start(false);
    EXPECT_EQ(cur(), "chart");
    EXPECT_EQ(shownIcons(), QStringList({"xHair"}));
    // The list starts with the view after the chart, so six swipes go once round and end where
    // they began.
    const QStringList ring = {"xHair", "xHairOT", "bfvChart", "bfvMeter", "avatar", "chart"};
    for (const QString& want : ring) {
        swipe(-71);
        EXPECT_EQ(cur(), want);
        const QString group = want == "xHairOT" ? "xHair" : want;
        EXPECT_EQ(onScreen(), QStringList({group})) << want.toStdString();
        // At most one and not exactly one, since the histogram view has no icon.
        EXPECT_LE(shownIcons().size(), 1);
    }
    swipe(-70);   // exactly 70: nothing
    EXPECT_EQ(cur(), "chart");
    // From the first view, going back wraps round to the last of the six.
    swipe(71);
    EXPECT_EQ(cur(), "avatar");
    swipe(71);
    EXPECT_EQ(cur(), "bfvMeter");
    EXPECT_EQ(shownIcons(), QStringList({"avatar"}));
    // The neurogram's two forms are one group showing one of its two charts.
    swipe(71);
    swipe(71);
    EXPECT_EQ(cur(), "xHairOT");
    EXPECT_FALSE(v->xHairChart()->curveChartGrp()->isVisible());
    EXPECT_TRUE(v->xHairChart()->overTimeChartGrp()->isVisible());
    swipe(71);
    EXPECT_EQ(cur(), "xHair");
    EXPECT_TRUE(v->xHairChart()->curveChartGrp()->isVisible());
    // The lock ignores swipes; another page too.
    app->state().isScreeLock = true;
    swipe(-100);
    EXPECT_EQ(cur(), "xHair");
    app->state().isScreeLock = false;
    app->state().changeScreen("BT");
    swipe(-100);
    // On another page the current view's name is kept and its group hidden, which is what lets the
    // page come back to the same view.
    EXPECT_EQ(cur(), "xHair");
    EXPECT_FALSE(v->viewGroup("xHair")->isVisible());
    // Back on the chart page the view that was current shows again; the
    // swipe works again a second later.
    app->state().changeScreen("CT");
    advance(0.5);
    EXPECT_EQ(onScreen(), QStringList({"xHair"}));
    // This swipe comes 0.5 s after the page's return and is ignored. Its own 0.2 s and the 0.6 s
    // below bring the time to 1.3 s, past the second of waiting.
    swipe(-100);
    EXPECT_EQ(cur(), "xHair");
    advance(0.6);
    swipe(-100);
    EXPECT_EQ(cur(), "xHairOT");
}

TEST_F(ChartViewsTest, ViewIconsLeadToTheNextViewAndTheSmallMeterToTheGauge) {
    start(true);
    // start() turns the tips off, so the setting goes on after it.
    app->settings().setInMemory("showGaugeToolTip", true);
    tapAt(v->icon("xHair"));
    EXPECT_EQ(cur(), "xHair");
    // The same icon leads on again: on the neurogram view it is turned by 90 degrees and brings
    // the over-time form. The chart icon of that form then leads to the histogram, not to the band
    // chart.
    tapAt(v->icon("xHair"));
    EXPECT_EQ(cur(), "xHairOT");
    tapAt(v->icon("chart"));
    EXPECT_EQ(cur(), "bfvChart");
    EXPECT_TRUE(shownIcons().isEmpty());
    ASSERT_TRUE(v->smallMeter()->isVisible());
    advance(0.3);   // the first-time tip comes up 150 ms later
    ASSERT_NE(app->state().chartHelpPopup, nullptr);
    swipe(-100);
    EXPECT_EQ(cur(), "bfvChart") << "the tip holds the screen's touches";
    tapAt(findText(app->platform().display().stage(), "Ok"));
    advance(0.2);
    EXPECT_TRUE(app->state().isChartPageActive);
    // The handler is called directly, so this covers the way to the gauge and not the touch
    // itself.
    v->onTouchSmallMeter();
    advance(0.2);
    EXPECT_EQ(cur(), "bfvMeter");
    EXPECT_FALSE(v->smallMeter()->isVisible());
    EXPECT_NE(app->state().gaugeHelpPopup, nullptr);
    tapAt(findText(app->platform().display().stage(), "Ok"));
    advance(0.2);
    tapAt(v->icon("avatar"));
    EXPECT_EQ(cur(), "avatar");
    // With the Go/No-Go test switched on, the avatar view's icon leads there instead of back to
    // the chart.
    EXPECT_EQ(shownIcons(), QStringList({"GoNoGo"}));
    tapAt(v->icon("GoNoGo"));
    EXPECT_EQ(cur(), "GoNoGo");
    EXPECT_EQ(onScreen(), QStringList({"GoNoGo"}));
    EXPECT_NE(v->viewGroup("GoNoGo")->findById("gngTestFace"), nullptr);
    tapAt(v->icon("chart"));
    EXPECT_EQ(cur(), "chart");
    // Each first-time tip shows once a run, even with its setting still on.
    swipe(-100);
    // Counted from the chart, three swipes end on the histogram, where the tip came up the first
    // time. The 0.3 s below are longer than its delay of 150 ms, so a second tip would be there by
    // then.
    swipe(-100);
    swipe(-100);
    advance(0.3);
    EXPECT_EQ(app->state().chartHelpPopup, nullptr);
}

TEST_F(ChartViewsTest, TheGoNoGoViewBuildsItsTestAndStartsItOnlyWhileASessionRuns) {
    start(true);
    ASSERT_FALSE(gng.isEmpty());
    // The test's view is built during the start, before a session or a swipe, so "create" is the
    // first entry of the log. The height is left open because it is not fixed here.
    EXPECT_TRUE(gng[0].startsWith("create 315x"));
    app->settings().setInMemory("CPTAudioFeedback", false);
    // Six steps from the first of seven views reach the last one, so one more swipe comes back to
    // the chart.
    for (int i = 0; i < 6; ++i) swipe(-100);
    EXPECT_EQ(cur(), "GoNoGo");
    EXPECT_FALSE(gng.contains("start")) << "no session: no test";
    swipe(-100);
    EXPECT_EQ(cur(), "chart");
    startManual();
    // Going back from the chart wraps to the Go/No-Go view, now with a session running, and that
    // is what lets its test start.
    swipe(100);
    EXPECT_EQ(cur(), "GoNoGo");
    EXPECT_TRUE(gng.contains("start"));
    // Turning the setting off while the test is current moves on to the band chart.
    app->settings().setInMemory("showCPT", false);
    // The current view is no longer part of the ring at this moment, yet "next" has to lead
    // somewhere; it leads to the band chart.
    app->state().changeBrainTrainScreen("next");
    advance(0.2);
    EXPECT_EQ(cur(), "chart");
    EXPECT_EQ(onScreen(), QStringList({"chart"}));
    screen->sessionButtonClicked();
    EXPECT_EQ(gng.last(), "stop");
}

TEST_F(ChartViewsTest, WithoutTheGoNoGoModuleItsViewIsEmpty) {
    // The setting is on and the slots are empty: the view keeps its place in the ring and its
    // testGrp, which has no children.
    start(true, false);
    for (int i = 0; i < 6; ++i) swipe(-100);
    EXPECT_EQ(cur(), "GoNoGo");
    EXPECT_EQ(v->viewGroup("GoNoGo")->findById("testGrp")->parentGroup(), v->viewGroup("GoNoGo"));
    EXPECT_EQ(static_cast<plat::Group*>(v->viewGroup("GoNoGo")->findById("testGrp"))->numChildren(), 0);
}

TEST_F(ChartViewsTest, TheGaugeClampsItsValuesAndOnlyTheSmallMeterMovesOnTheHistogram) {
    start();
    AppState& st = app->state();
    // Both values lie outside the gauge's range of 0 to 18. The texts, the needle and the session
    // average take the limits 18 and 0, while the headset object keeps the raw 25 and -3 and the
    // colour is looked up with the raw -3.
    v->updateMeanFreqMeter_chart(25, -3);
    EXPECT_EQ(v->gaugeText()->text(), "18.0");
    EXPECT_EQ(v->pointerText()->text(), "0.0");
    EXPECT_DOUBLE_EQ(v->needle()->rotation(), headband::getBFVData(18).angle);
    EXPECT_DOUBLE_EQ(st.bfvSessionAverage, 18);
    EXPECT_EQ(app->orvell().lastSessionAvg, 25);
    EXPECT_EQ(app->orvell().lastMovingAvg, -3);
    EXPECT_EQ(st.lastHexColorOnBFV, headband::getBFVColor(-3));
    // The pointer rides on a circle of 83 about the hub.
    const QPointF p(v->pointerGroup()->x() - v->hubX(), v->pointerGroup()->y() - v->hubY());
    EXPECT_NEAR(std::hypot(p.x(), p.y()), 83, 1e-9);
    // y grows downwards on the screen, so a positive y is below the hub and a negative x is to its
    // left.
    EXPECT_GT(p.y(), 0);   // 0 sits low on the left
    EXPECT_LT(p.x(), 0);
    v->updateMeanFreqMeter_chart(9.96, 10);
    EXPECT_EQ(v->gaugeText()->text(), "10");
    EXPECT_EQ(v->pointerText()->text(), "10");
    // On the histogram view the gauge keeps its picture.
    swipe(-100);
    swipe(-100);
    swipe(-100);
    ASSERT_EQ(cur(), "bfvChart");
    // The angle is kept to show that the update below leaves the needle alone. The small meter's
    // texts and the session average still move to the new values, and the gauge catches up when it
    // is opened.
    const double needle = v->needle()->rotation();
    v->updateMeanFreqMeter_chart(14, 12);
    EXPECT_EQ(v->needle()->rotation(), needle);
    EXPECT_EQ(v->gaugeText()->text(), "10");
    EXPECT_EQ(static_cast<plat::Text*>(v->smallMeter()->findById("smallTxt_session"))->text(), "14.0");
    EXPECT_EQ(static_cast<plat::Text*>(v->smallMeter()->findById("smallTxt_moving"))->text(), "12.0");
    EXPECT_DOUBLE_EQ(st.bfvSessionAverage, 14);
    // Coming to the gauge redraws it from the last values.
    v->onTouchSmallMeter();
    advance(0.2);
    EXPECT_EQ(v->gaugeText()->text(), "14.0");
    // A sampled colour fills the hub, until the next redraw gives it the BFV's.
    plat::DisplayObject* hub = screen->view()->findById("meterHub");
    ASSERT_NE(hub, nullptr);
    v->onColorSample(0.25, 0.5, 0.75, 1);
    EXPECT_NEAR(hub->fillColor().redF(), 0.25, 0.01);
    EXPECT_NEAR(hub->fillColor().greenF(), 0.5, 0.01);
    EXPECT_NEAR(hub->fillColor().blueF(), 0.75, 0.01);
}

TEST_F(ChartViewsTest, InAnAssessmentTheSmallMeterDoesNothingAndItsTipStaysAwayButSwipesWork) {
    start();
    // The flag is set before the swipes, so the histogram is already entered in this mode. Swipes
    // still lead there, and the small meter's handler then changes nothing.
    app->state().isCognitiveMode = true;
    for (int i = 0; i < 3; ++i) swipe(-100);
    ASSERT_EQ(cur(), "bfvChart");
    advance(0.3);
    EXPECT_EQ(app->state().chartHelpPopup, nullptr);
    v->onTouchSmallMeter();
    advance(0.2);
    EXPECT_EQ(cur(), "bfvChart");
    EXPECT_TRUE(v->smallMeter()->isVisible());
}

TEST_F(ChartViewsTest, TheAvatarFollowsTheSignalAndAutoGainNudgesTheBaselineForTheSessionOnly) {
    start();
    headband::Orvell& o = app->orvell();
    AppState& st = app->state();
    const headband::AvatarFace& f = v->avatarFace();
    app->settings().setInMemory("autoGain", true);
    // The baseline is noted before the session, as the value that the nudges are counted from and
    // that the stop has to bring back.
    const int base = st.currentPattern.baseLine;
    startManual();
    // Both readings are set, so the very first update already sees two on the low side and raises
    // the baseline.
    o.sigQual = 11;
    o.lastSignQual = 11;
    st.updateAvatar();
    EXPECT_TRUE(f.zazovo->isVisible());
    EXPECT_EQ(f.zazovo->sequence(), "3");
    EXPECT_EQ(st.currentPattern.baseLine, base + 1);
    advance(0.3);
    EXPECT_DOUBLE_EQ(v->seeSaw().poleGrp->rotation(), 23);
    // From here on just the new reading is set, and the update carries the previous one along: 13
    // is paired with 11, 19 with 13, and 20 with 19. The last pair is the first with both on the
    // high side, and it takes the baseline back to base.
    o.sigQual = 13;
    st.updateAvatar();
    EXPECT_EQ(st.currentPattern.baseLine, base + 1);
    o.sigQual = 19;
    st.updateAvatar();
    o.sigQual = 20;
    st.updateAvatar();
    EXPECT_EQ(st.currentPattern.baseLine, base);
    // 60 is paired with the 20 before it, again two high readings, so the baseline drops below its
    // start. The face changes from zazovo to leftBrain in the same update.
    o.sigQual = 60;
    st.updateAvatar();
    EXPECT_TRUE(f.leftBrain->isVisible());
    EXPECT_FALSE(f.zazovo->isVisible());
    EXPECT_EQ(st.currentPattern.baseLine, base - 1);
    // The beam needs time to reach its new angle, so it is read after 0.3 s.
    advance(0.3);
    EXPECT_DOUBLE_EQ(v->seeSaw().poleGrp->rotation(), -7);
    // One degree of tilt is 1/24 of the block's width, so at -7 the green block has lost 7/24 of
    // it.
    EXPECT_NEAR(v->seeSaw().greenBlock->width(), v->seeSaw().blockWidth * (1 - 7.0 / 24), 1e-6);
    o.sigQual = 4;
    st.updateAvatar();
    EXPECT_TRUE(f.quietEye->isVisible());
    EXPECT_EQ(f.quietEye->sequence(), "3");
    // The stop hides the faces and puts the starting baseline back.
    screen->sessionButtonClicked();
    EXPECT_FALSE(f.zazovo->isVisible() || f.leftBrain->isVisible() || f.quietEye->isVisible());
    EXPECT_EQ(st.currentPattern.baseLine, base);
}

TEST_F(ChartViewsTest, TheTickFeedsTheHistogramAndTheNeurogramAndTheReportTakesTheirRecords) {
    start();
    startManual();
    // Fills all 23 fields with the same value; field 2, set to 30 in the loop, is then the one
    // that stands out.
    QStringList bandData(23, "4");
    // 65 rounds of one second take the session past the 60 good seconds that a report needs. The
    // messages are sent before the time moves on, so each tick finds fresh values.
    for (int i = 0; i < 65; ++i) {
        plugin->send(plat::OrvellCode::BANDLEVELS, "10,10,10,10,10,10,10,10,10");
        // A BFV of 10.5 and a Low Alpha mean of 30: the neurogram's Flow box.
        plugin->send(plat::OrvellCode::MEANFREQUENCY, "10.5,11,11.5,9,9,12.25,9,12.75,9");
        bandData[2] = "30";
        plugin->send(plat::OrvellCode::BANDDATA, bandData.join(','));
        advance(1.0);
    }
    const training::RawBfvChart* hist = v->bfvChart();
    const training::XHairChart* xh = v->xHairChart();
    int counted = 0;
    for (int c : hist->barvalues()) counted += c;
    EXPECT_GT(counted, 0);
    EXPECT_GT(hist->yLimit(), 0) << "rebuilt once its first count passed the empty axis";
    EXPECT_GT(xh->timeValues().totalTime, 0);
    EXPECT_EQ(app->state().neuroFlowPercent, xhair::percentOf(xh->timeValues().counts[0], xh->timeValues().totalTime));
    // Copied before the stop, because the stop empties the chart's record and there would be
    // nothing left to compare the report with.
    const QJsonObject tv = xh->timeValues().toJson();
    screen->sessionButtonClicked();   // a manual stop after 60 good seconds: a report
    const auto doc = app->platform().storage().loadJson("reportsData.json");
    ASSERT_TRUE(doc && doc->array().size() == 1);
    const QJsonObject r = doc->array().at(0).toObject();
    // The key has to be spelled exactly as the report writes it; another spelling would give an
    // empty object here.
    EXPECT_EQ(r.value("xHairTimeVaues").toObject().value("totalTime"), tv.value("totalTime"));
    EXPECT_EQ(r.value("histogramBarValues").toArray().size(), 28);
    EXPECT_EQ(r.value("neuroFlow").toDouble(), app->state().neuroFlowPercent);
    EXPECT_EQ(v->xHairChart()->timeValues().totalTime, 0) << "the chart starts an empty record";
    // The next start builds both charts afresh.
    startManual();
    EXPECT_NE(v->bfvChart(), hist);
    EXPECT_EQ(v->bfvChart()->yLimit(), 0);
}

TEST_F(ChartViewsTest, ZoomCyclesTheRangeAndTheCounterResetGivesOne) {
    start();
    plat::Display& d = app->platform().display();
    auto* zoom = d.stage().findById("zoomBtn");
    // The range starts at 100, so the first press gives 200 and the third is back at the start.
    for (int want : {200, 50, 100}) {
        tapAt(zoom);
        EXPECT_EQ(screen->yRange(), want);
    }
    app->state().totalSessionsToday = 4;
    v->updateSessionCount();
    auto* counter = static_cast<plat::Text*>(d.stage().findById("sessionCountTxt"));
    EXPECT_EQ(counter->text(), "4");
    // "No" comes first, so the 4 is still there to be kept. "Yes" then sets the counter to 1, not
    // 0. The alert is expected to be open after the tap on the reset and gone half a second after
    // the answer.
    for (const char* answer : {"No", "Yes"}) {
        tapAt(d.stage().findById("sessionCountReset"));
        ASSERT_EQ(app->platform().nativeAlerts().openCount(), 1);
        tapAt(findText(d.stage(), answer));
        advance(0.5);
        EXPECT_EQ(app->platform().nativeAlerts().openCount(), 0);
        EXPECT_EQ(counter->text(), QString(answer) == "No" ? "4" : "1");
    }
    EXPECT_EQ(app->state().totalSessionsToday, 1);
}

TEST_F(ChartViewsTest, TheGameIconFollowsRatioPatternsAndTheGameSlidesOverTheChartWithZoomAndMeterAtRest) {
    start();
    AppState& st = app->state();
    plat::Image* icon = v->gameIcon();
    ASSERT_NE(icon, nullptr);
    // The pattern switches the icon's visibility while its alpha stays 0, so isVisible() in the
    // checks below tells about the pattern and not about what is seen.
    EXPECT_EQ(icon->alpha(), 0) << "never seen, only pressed";
    EXPECT_LT(icon->contentBounds().right(), 0.5) << "off the screen";
    // "ADHD, Sleep2" is one name with a comma in it, not two patterns.
    for (const auto& [name, ratio] : std::vector<std::pair<QString, bool>>{{"Resilience", true}, {"Easy", false},
                                                                           {"ADHD, Sleep2", true}}) {
        st.currentPattern.name = name;
        v->updateGameIcon();
        EXPECT_EQ(icon->isVisible(), ratio) << name.toStdString();
    }
    // A session's start takes the pattern of that moment.
    st.currentPattern.name = "Learning 1";
    // updateGameIcon is not called after the name changed, so the icon can be right here only if
    // the session's start updates it.
    startManual();
    EXPECT_TRUE(icon->isVisible());
    screen->sessionButtonClicked();

    // The QPointer turns null if the first group is deleted, so the check below can ask for either
    // case, deleted or just removed, without touching a dead object.
    QPointer<plat::Group> first = v->createGameGroup();
    plat::Group* game = v->createGameGroup();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(!first || first->isRemoved()) << "a second build replaces the first";
    plat::Display& d = app->platform().display();
    EXPECT_EQ(d.stage().findById("ratioGame"), game);
    // The new game waits one screen width to the right, out of sight, until showHideGame slides it
    // to x 0 and the chart is hidden.
    EXPECT_EQ(game->x(), d.contentWidth());
    for (const char* id : {"ratioGamePivot", "ratioGameBeam", "ratioGameSmr", "ratioGameTheta", "ratioGameArrow"})
        EXPECT_NE(game->findById(id), nullptr) << id;
    EXPECT_NE(findText(*game, "SMR"), nullptr);
    EXPECT_NE(findText(*game, "Theta"), nullptr);
    plat::Group* chart = v->viewGroup("chart");
    v->showHideGame();
    advance(0.2);
    EXPECT_TRUE(v->isGameShown());
    EXPECT_EQ(game->x(), 0);
    EXPECT_FALSE(chart->isVisible());
    // Zoom and the small meter are at rest while the game shows.
    const int range = screen->yRange();
    // The handler is called directly and must leave the range alone while the game shows; the same
    // call after the way back must change it, which proves that it was the game that held it.
    v->onZoom();
    EXPECT_EQ(screen->yRange(), range);
    // The game's arrow leads back to the chart.
    tapAt(game->findById("ratioGameArrow"));
    EXPECT_FALSE(v->isGameShown());
    EXPECT_TRUE(chart->isVisible());
    EXPECT_EQ(chart->x(), 0);
    EXPECT_FALSE(game->isVisible());
    v->onZoom();
    EXPECT_NE(screen->yRange(), range);
}

TEST_F(ChartViewsTest, TheFirstStartCapturesTheScreenIntoTheAlbumOnceARun) {
    start();
    plat::Storage& storage = app->platform().storage();
    // The capture has already happened within start(), which brings up the main screen for the
    // first time in this run.
    EXPECT_EQ(storage.list("Pictures").size(), 1) << "the first showing on a new device";
    screen->show("did", {});
    advance(1);
    EXPECT_EQ(storage.list("Pictures").size(), 1) << "once a run";
    EXPECT_EQ(app->platform().display().stage().findById("snapshotPreview"), nullptr) << "the capture is not shown";
}

TEST_F(ChartViewsTest, TheSnapshotSavesThePictureWithSerialAndTimeThatTheScreenDoesNotKeep) {
    start();
    app->state().serialNumber = "ORV-SERIAL-77";
    // The start has put a picture of its own into the album, so the snapshot is counted against
    // this number and not against a fixed one.
    const qsizetype before = app->platform().storage().list("Pictures").size();
    tapAt(app->platform().display().stage().findById("cameraBtn"));
    EXPECT_TRUE(app->platform().storage().exists("myfile.jpg"));
    EXPECT_EQ(app->platform().storage().list("Pictures").size(), before + 1);
    auto shows = [&](const QString& text) {
        // A std::function is used because the search calls itself for nested groups, and a plain
        // lambda has no name to do so. It is captured by reference, which holds since it runs only
        // inside this call.
        std::function<bool(const plat::DisplayObject&)> walk = [&](const plat::DisplayObject& o) {
            if (auto* t = qobject_cast<const plat::Text*>(&o); t && t->text() == text && t->isEffectivelyVisible())
                return true;
            if (auto* g = qobject_cast<const plat::Group*>(&o))
                for (const plat::DisplayObject* c : g->children())
                    if (c && walk(*c)) return true;
            return false;
        };
        return walk(app->platform().display().stage());
    };
    // The serial number is drawn for the picture alone, so after the tap it must not be found
    // among the visible texts.
    EXPECT_FALSE(shows("ORV-SERIAL-77"));
    EXPECT_TRUE(shows("Chart has been saved into your Pictures folder."));
    advance(5.5);
    EXPECT_FALSE(shows("Chart has been saved into your Pictures folder.")) << "the message closes by itself";

    // The saved picture holds both texts: against the same screen without
    // them, it differs under the top bar on the left (the serial) and from
    // 35 % of the width on (the time).
    plat::Display& d = app->platform().display();
    const QImage saved = QImage::fromData(*app->platform().storage().readBytes("myfile.jpg"));
    // Captured at a scale of 2 and encoded as JPG like the saved file, so that the two have the
    // same size and similar compression noise. The size check below comes first because the
    // comparison goes pixel by pixel.
    const QImage now = QImage::fromData(d.captureScreen(2.0).encode("JPG"));
    ASSERT_FALSE(saved.isNull());
    ASSERT_EQ(saved.size(), now.size());
    // Turns content units into pixels of the picture. With a scale of 2 the band from 35 to 49
    // units becomes the rows 70 to 97.
    const double scale = saved.width() / d.contentWidth();
    const double top = 35, bottom = 35 + 14;   // the top bar's height, and the texts' line under it
    int serialPixels = 0, timePixels = 0;
    for (int y = int(top * scale); y < int(bottom * scale); ++y)
        for (int x = 0; x < saved.width(); ++x) {
            const QColor a = saved.pixelColor(x, y), b = now.pixelColor(x, y);
            // Small differences are taken for noise of the compression. The three channels have to
            // differ by 90 in total, for example by 30 each, before a pixel counts as text.
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 90)
                continue;
            // Pixels between 30 % and 34 % of the width count for neither text, so an edge near
            // the border cannot be credited to the wrong one.
            if (x < 0.3 * saved.width()) ++serialPixels;
            else if (x >= 0.34 * saved.width()) ++timePixels;
        }
    EXPECT_GT(serialPixels, 20) << "the serial number is on the picture";
    EXPECT_GT(timePixels, 40) << "the time is on the picture";
}

TEST_F(ChartViewsTest, EachShowRenewsTheTokenAfter900MsOnlyOnlineAndLoggedIn) {
    start();
    int renewals = 0;
    hooks.push_back(app->state().refreshToken.install([&] { ++renewals; }));
    auto* login = static_cast<plat::Sprite*>(app->platform().display().stage().findById("loginBtn"));
    ASSERT_NE(login, nullptr);
    struct Case {
        bool online, loggedIn;
        int renewals;
        const char* look;
    } cases[] = {{true, true, 1, "green"}, {true, false, 0, "grey"}, {false, true, 0, "NoInternet"}};
    for (const Case& c : cases) {
        // The slot adds to one counter for all cases, so it starts again at 0 before each show.
        renewals = 0;
        app->platform().reachability().setReachable(c.online);
        app->state().isLogin = c.loggedIn;
        screen->show("did", {});
        // A new show puts the button back to grey at once, whatever look the case before left. The
        // final look comes with the delayed step.
        EXPECT_EQ(login->sequence(), "grey");
        // The two waits enclose the 900 ms: nothing may have happened at 0.85 s, and at 0.95 s the
        // renewal must be done. Offline the look is "NoInternet" even when logged in.
        advance(0.85);
        EXPECT_EQ(renewals, 0);
        advance(0.1);
        EXPECT_EQ(renewals, c.renewals) << c.online << c.loggedIn;
        EXPECT_EQ(login->sequence(), c.look);
    }
}

TEST_F(ChartViewsTest, TheStatusDotBlinksOrangeTurnsGreenAndGoesAtTheStop) {
    start();
    AppState& st = app->state();
    plat::DisplayObject* dot = st.statusDot;
    ASSERT_NE(dot, nullptr);
    EXPECT_FALSE(dot->isVisible());
    startManual();
    st.setStatusDotColor("orange");
    EXPECT_TRUE(dot->isVisible());
    EXPECT_EQ(dot->fillColor(), QColor::fromRgbF(1, 0.576f, 0.176f));
    // The dot is read in the middle of its blink, when its alpha is below 1.
    advance(1.05);
    EXPECT_LT(dot->alpha(), 1) << "blinking";
    // Green has to end the blink and restore the full alpha at once. A blink still running would
    // lower it again, which the check after 3 s would be able to show.
    st.setStatusDotColor("green");
    EXPECT_EQ(dot->alpha(), 1);
    EXPECT_EQ(dot->fillColor(), QColor::fromRgbF(0, 1, 0));
    advance(3);
    EXPECT_EQ(dot->alpha(), 1) << "the blink stopped";
    screen->sessionButtonClicked();
    EXPECT_FALSE(dot->isVisible());
}

TEST_F(ChartViewsTest, APresetRunShowsItsStopwatchAndItsCptPatternBringsTheGoNoGoView) {
    start(true);
    training::Patterns& store = app->patterns();
    // Takes the selection off all other patterns, so the run consists of the two added below:
    // index 1 is "First" and index 2 is "CPT".
    for (const auto& p : store.getSelectedPatterns()) store.setPatternSelected(p->name, false);
    Pattern::Thresholds t{};
    Pattern::Rewards r{};
    store.addPattern("First", 50, 1, false, true, 2, t, r);
    store.addPattern("CPT", 50, 1, false, true, 2, t, r);
    // Leaves the band chart before the run, so that finding it current afterwards shows that the
    // run's start brought it back.
    swipe(-100);
    ASSERT_EQ(cur(), "xHair");
    app->settings().setInMemory("isPresetSession", true);
    screen->sessionButtonClicked();
    advance(0.3);
    screen->sessionButtonClicked();
    advance(0.3);
    ASSERT_EQ(screen->currentTrainIndex(), 1);
    EXPECT_EQ(cur(), "chart") << "the run's start brings the band chart";
    EXPECT_TRUE(v->stopwatch()->isVisible());
    ASSERT_NE(v->stopwatch()->findById("stopwatchPie"), nullptr);
    // 121 rounds of one second take the run past the end of "First" and into the second pattern.
    // Band levels are sent before each second so that the run has data all the way.
    for (int i = 0; i < 121; ++i) {
        plugin->send(plat::OrvellCode::BANDLEVELS, "10,10,10,10,10,10,10,10,10");
        advance(1.0);
    }
    ASSERT_EQ(screen->currentTrainIndex(), 2);
    EXPECT_EQ(cur(), "GoNoGo");
    EXPECT_TRUE(gng.contains("start"));
    screen->sessionButtonClicked();
    EXPECT_FALSE(v->stopwatch()->isVisible());
    EXPECT_EQ(gng.last(), "stop");
}

TEST_F(ChartViewsTest, BeginAssessmentRunsAManualSessionAndStopAssessmentEndsIt) {
    start();
    // The preset setting is on beforehand, so the manual session and the setting turned off below
    // are the work of beginAssessment.
    app->settings().setInMemory("isPresetSession", true);
    app->state().beginAssessment();
    EXPECT_EQ(screen->startStopLabel(), "Stop");
    EXPECT_TRUE(app->orvell().isSampling);
    EXPECT_EQ(screen->currentTrainIndex(), 0);
    // The default is true, so a setting that is missing altogether would fail here too.
    EXPECT_FALSE(app->settings().getBool("isPresetSession", true));
    app->state().stopAssessment();
    EXPECT_FALSE(app->orvell().isSampling);
    EXPECT_EQ(screen->startStopLabel(), "Default");
}

} // namespace
