// The neurogram: the box boundaries and the performance scale as tables,
// then one chart fed second by second: counts, the Flow percentage, the
// pictures, the reward music's requests and the over-time strip.
#include "training/xHairChart_lib.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "headband/orvell_lib.h"
#include "platform/image_tools.h"
#include "support/platform_options.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>

namespace {

using training::XHairChart;
namespace xhair = training::xhair;

// Returns the 1-based place of the box in the table, the same numbering that boxAt and
// overTimeBoxIndexes use. An id that is not in the table gives 0, which is also what boxAt answers
// for a point outside the boxes, so the names in the cases below must match the table's spelling.
int boxNumber(const char* id) {
    const auto& t = xhair::boxesTbl();
    for (int i = 0; i < xhair::kBoxCount; ++i)
        if (QLatin1String(t[size_t(i)].id) == QLatin1String(id)) return i + 1;
    return 0;
}

TEST(XHairRules, BoxesTileThePlaneAndTheirEdgesFallAsRoundingSays) {
    struct Case {
        double stress, performance;
        const char* box;   // nullptr: none
    } cases[] = {
        {19.49, 80, "Calm"},       {19.5, 80, "Flow"},       {19.49, 50, "Creative"}, {19.5, 50, "Focus"},
        {19.49, 10, "Bored"},      {19.5, 10, "Struggle"},   {48.49, 90, "Flow"},     {48.5, 90, "Distracted"},
        {30, 67.5, "Flow"},        {30, 67.49, "Focus"},     {30, 25.49, "Struggle"}, {30, 25.5, "Focus"},
        {100, 100, "Distracted"},  {100, 0, "Burn out"},     {0, 0, "Bored"},         {60, 40, "Disengaged"},
        {-0.5, 50, "Creative"},    {-0.51, 50, nullptr},     {-5, 50, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xhair::boxAt(c.stress, c.performance), c.box ? boxNumber(c.box) : 0)
            << "stress " << c.stress << ", performance " << c.performance;
    // Every whole point of the plane lies in exactly one box.
    for (int x = 0; x <= 100; ++x)
        for (int y = 0; y <= 100; ++y) {
            int n = 0;
            // Both ends of a box are inclusive, so neighbours have to start one whole point after
            // each other. A shared end would make the sum 2 and a skipped point 0.
            for (const auto& b : xhair::boxesTbl()) n += b.startX <= x && x <= b.endX && b.startY <= y && y <= b.endY;
            ASSERT_EQ(n, 1) << x << "," << y;
        }
}

// The scale is linear and reversed, (18 - BFV) * 10, so BFV 13 gives 50. Both ends belong to it; a
// value just outside, or NaN, gives an empty result rather than a clamped one, and the caller has
// to decide what that means.
TEST(XHairRules, PerformanceRunsFromTheTopAtBfv8ToTheBottomAt18) {
    EXPECT_EQ(xhair::performanceOf(8), 100);
    EXPECT_EQ(xhair::performanceOf(18), 0);
    EXPECT_DOUBLE_EQ(*xhair::performanceOf(13), 50);
    EXPECT_FALSE(xhair::performanceOf(18.01));
    EXPECT_FALSE(xhair::performanceOf(7.99));
    EXPECT_FALSE(xhair::performanceOf(NAN));
}

// A total of zero gives no result at all, even with a box count present, which keeps the division
// away. Otherwise every box has an entry in table order: 1 of 3 seconds rounds to 33, 2 of 3 to
// 67, and a box missing from the JSON gets 0.
TEST(XHairRules, ReportPercentagesFollowTheTableOrderAndNeedSeconds) {
    EXPECT_FALSE(xhair::reportPercentages(QJsonObject{{"totalTime", 0}, {"Flow", 3}}));
    const auto p = xhair::reportPercentages(QJsonObject{{"totalTime", 3}, {"Flow", 1}, {"Burn out", 2}});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->size(), 9u);
    EXPECT_EQ((*p)[0], 33);
    EXPECT_EQ((*p)[8], 67);
    EXPECT_EQ((*p)[4], 0);
}

// Members are destroyed in reverse order, so the chart, declared last, goes first, while the
// platform, the state, the settings and the list its callback writes to still exist. Keep new
// members that the chart depends on above it.
struct XHairChartTest : ::testing::Test {
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    AppState state;
    SettingsData settings{{.storage = platform.storage(), .secrets = platform.secrets()}};
    std::unique_ptr<headband::Orvell> orvell;
    QStringList audio;   // the reward music's requests
    std::unique_ptr<XHairChart> chart;

    // W 315, H 300: Ax 280, Ay 265; yPos 300: B 425.
    void make() {
        chart = std::make_unique<XHairChart>(
            XHairChart::Deps{.display = platform.display(),
                             .scheduler = platform.scheduler(),
                             .transitions = platform.transitions(),
                             .state = state,
                             .settings = &settings,
                             .orvell = nullptr,
                             .toggleFlowAudio = [this](bool on) { audio << (on ? "on" : "off"); }},
            XHairChart::Options{.width = 315, .height = 300, .yPos = 300});
    }
    // GoogleTest builds a new fixture for each test, so the counts, the strip and the recorded
    // requests start empty every time.
    void SetUp() override { make(); }
    plat::DisplayObject* byId(const char* id) const { return chart->group()->findById(QString::fromLatin1(id)); }
    // An object that was never created counts as not shown, so a false result does not tell hidden
    // from absent.
    bool shown(const char* id) const { return byId(id) && byId(id)->isVisible(); }
};

TEST_F(XHairChartTest, AnUpdateMovesTheCrossHairCountsTheBoxAndReturnsTheFlowShare) {
    // BFV 9 is performance 90; stress 30 lies in Flow.
    EXPECT_EQ(chart->updateChart(9, 30), 100);
    // Performance is measured upwards from the base line while y grows downwards: 425 - 265 * 0.9
    // = 186.5. Stress runs to the right from the axis at x 30: 30 + 0.3 * 280 = 114.
    EXPECT_NEAR(byId("yBar")->y(), chart->baseLine() - chart->axisHeight() * 0.9, 1e-9);
    EXPECT_NEAR(byId("xBar")->x(), 30 + 0.3 * chart->axisWidth(), 1e-9);
    EXPECT_EQ(static_cast<plat::Text*>(byId("xHairBfvTxt"))->text(), "BFV 9");
    EXPECT_TRUE(state.isNeurogramFlowBoxOn);
    // BFV 12.5 (performance 55) with stress 10: Creative.
    EXPECT_EQ(chart->updateChart(12.5, 10), 50);
    EXPECT_FALSE(state.isNeurogramFlowBoxOn);
    // The share covers the seconds since the counts began, not just the latest: one Flow second of
    // three is 33.
    EXPECT_EQ(chart->updateChart(12.5, 10), 33);
    const xhair::TimeValues& tv = chart->timeValues();
    EXPECT_EQ(tv.totalTime, 3);
    EXPECT_EQ(tv.count("Flow"), 1);
    EXPECT_EQ(tv.count("Creative"), 2);
    // These are box numbers counted from 1, not table indexes: Flow is 1 and Creative is 4.
    EXPECT_EQ(tv.overTimeBoxIndexes, (std::vector<int>{1, 4, 4}));
    EXPECT_DOUBLE_EQ(tv.bfv, 12.5);
    // A BFV outside 8..18 counts as performance 0 and leaves the bar where it was.
    const double y = byId("yBar")->y();
    // The second is still counted although the bar stays put: performance 0 with stress 30 falls
    // in Struggle.
    chart->updateChart(18.01, 30);
    EXPECT_EQ(byId("yBar")->y(), y);
    EXPECT_EQ(chart->timeValues().count("Struggle"), 1);
}

TEST_F(XHairChartTest, StressIsCappedAt100AndAStressBelowZeroCountsOnlyAsTime) {
    chart->updateChart(9, 150);
    EXPECT_EQ(chart->timeValues().zazovo, 100);
    EXPECT_EQ(chart->timeValues().count("Distracted"), 1);
    chart->updateChart(9, -3);
    // The second has no box yet still adds to totalTime, so the box counts can add up to less than
    // the total.
    EXPECT_EQ(chart->timeValues().totalTime, 2);
    EXPECT_EQ(chart->otBarCount(), 1);   // no bar for a second outside every box
    const QJsonObject json = chart->timeValues().toJson();
    EXPECT_EQ(json.value("totalTime").toInt(), 2);
    EXPECT_EQ(json.value("Burn out").toInt(), 0);
    EXPECT_EQ(json.value("overTimeBoxIndexes").toArray().size(), 1);
}

TEST_F(XHairChartTest, TheBoxPicturesFollowTheSecondAndTheMiddleBandShowsBothRightPictures) {
    // The stress and BFV pairs run on in one chart, since each step also checks that the pictures
    // of the second before are taken away again.
    chart->updateChart(15.5, 10);   // performance 25: Bored, no picture
    EXPECT_FALSE(shown("calmImg") || shown("ieImg") || shown("deImg") || shown("boImg"));
    chart->updateChart(9, 10);      // Calm
    EXPECT_TRUE(shown("calmImg"));
    chart->updateChart(11, 60);     // performance 70: Distracted in the middle band
    EXPECT_FALSE(shown("calmImg"));
    EXPECT_TRUE(shown("ieImg") && shown("deImg"));
    chart->updateChart(10, 60);     // performance 80: Distracted alone
    EXPECT_TRUE(shown("ieImg"));
    EXPECT_FALSE(shown("deImg"));
    chart->updateChart(12, 60);     // performance 60: Disengaged in the middle band
    EXPECT_TRUE(shown("ieImg") && shown("deImg"));
    chart->updateChart(17, 90);     // Burn out
    EXPECT_TRUE(shown("boImg"));
    EXPECT_FALSE(shown("ieImg") || shown("deImg"));
    // A box named here is added to what is already showing, so the Burn out picture of the last
    // second stays. The call without a name hides them both.
    chart->updateCurveBoxes(QStringLiteral("Calm"));
    EXPECT_TRUE(shown("calmImg") && shown("boImg"));
    chart->updateCurveBoxes();
    EXPECT_FALSE(shown("calmImg") || shown("boImg"));
}

TEST_F(XHairChartTest, TheRewardMusicIsAskedForOnlyOnTheNeurogramViews) {
    settings.setInMemory("neuroAudioFeedback", true);
    state.curBrainTrainScreen = "chart";
    // These two seconds enter and leave Flow on another screen, so the silence comes from the
    // screen and not from a lack of change. They also end in Calm, which makes the next Flow
    // second a real entry.
    chart->updateChart(9, 30);
    chart->updateChart(9, 5);
    EXPECT_TRUE(audio.isEmpty());
    state.curBrainTrainScreen = "xHair";
    chart->updateChart(9, 30);
    state.curBrainTrainScreen = "xHairOT";
    chart->updateChart(9, 5);
    EXPECT_EQ(audio, QStringList({"on", "off"}));
    // Leaving Flow fades the music out even with the setting off; entering it asks for nothing.
    settings.setInMemory("neuroAudioFeedback", false);
    audio.clear();
    chart->updateChart(9, 30);
    chart->updateChart(9, 5);
    EXPECT_EQ(audio, QStringList({"off"}));
}

TEST_F(XHairChartTest, BoxLabelsTakeAPercentageEachAndZeroForTheMissingOnes) {
    // Percentages are matched to boxes by table order, so 40 goes to Flow and 60 to Focus; a list
    // shorter than the table is allowed.
    chart->drawBoxes(std::vector<int>{40, 60});
    auto text = [&](const char* id) {
        auto* t = static_cast<plat::Text*>(byId(id));
        return t ? t->text() : QString();
    };
    EXPECT_EQ(text("boxPercent_Flow"), "40%");
    EXPECT_EQ(text("boxPercent_Focus"), "60%");
    EXPECT_EQ(text("boxPercent_Burn out"), "0%");
    // Drawing again replaces the earlier labels: without percentages the percent texts are gone,
    // while the names remain.
    chart->drawBoxes();
    EXPECT_EQ(byId("boxPercent_Flow"), nullptr);
    EXPECT_EQ(text("boxName_Flow"), "Flow");
}

TEST_F(XHairChartTest, ThePathLineFollowsTheCrossHairWhileDrawFpsIsOn) {
    settings.setInMemory("drawFPS", true);
    chart->updateChart(9, 30);
    chart->updateChart(10, 40);
    ASSERT_EQ(chart->timeValues().pathValues.size(), 2u);
    EXPECT_NEAR(chart->timeValues().pathValues[1].x(), 30 + 0.4 * chart->axisWidth(), 1e-9);
    // Switching the setting off stops the recording but keeps the points gathered so far; the
    // reset below is what clears them.
    settings.setInMemory("drawFPS", false);
    chart->updateChart(11, 40);
    EXPECT_EQ(chart->timeValues().pathValues.size(), 2u);
    chart->resetBarValues();
    EXPECT_TRUE(chart->timeValues().pathValues.empty());
    EXPECT_EQ(chart->timeValues().totalTime, 0);
    EXPECT_EQ(chart->timeValues().overTimeBoxIndexes.size(), 3u);   // the strip keeps its bars
}

TEST_F(XHairChartTest, TheOverTimeStripGrowsOneUnitASecondAndScrollsPastItsLastLabel) {
    // L = 265: floor(235 / 30) = 7 labels at first.
    ASSERT_EQ(chart->xLimitOt(), 7);
    chart->addOtBar(1);
    // The strip keeps one Bands object per box number, found as otRow followed by that number.
    auto* row = static_cast<plat::Bands*>(byId("otRow1"));
    ASSERT_EQ(row->bands().size(), 1u);
    EXPECT_DOUBLE_EQ(row->bands()[0].left + row->bands()[0].width / 2, 1);   // the first bar at x 1
    chart->addOtBar(1);
    chart->addOtBar(9);
    EXPECT_EQ(row->bands().size(), 1u);   // a run of one row is one band
    // The bar for box 9 lies in another row, so it ends the run in row 1 at two units instead of
    // widening it.
    EXPECT_DOUBLE_EQ(row->bands()[0].width, 2);
    EXPECT_EQ(static_cast<plat::Bands*>(byId("otRow9"))->bands().size(), 1u);
    // Three bars exist already and this adds 206, making 209, one short of the last label at 7 *
    // 30 = 210.
    for (int i = 4; i < 210; ++i) chart->addOtBar(2);
    EXPECT_EQ(byId("otTime240"), nullptr);
    EXPECT_EQ(chart->otScroll(), 0);
    chart->addOtBar(2);                       // bar 210 reaches the last label: one more, 30 further
    // The scroll is read after 250 ms of virtual time, which is enough for the whole 30-unit step
    // to be done.
    platform.scheduler().advanceBy(250);
    EXPECT_NE(byId("otTime240"), nullptr);
    EXPECT_DOUBLE_EQ(chart->otScroll(), -30);
    // Thirty more bars bring the count to 240, the new last label, so the same step repeats:
    // another label and another 30 units.
    for (int i = 211; i <= 240; ++i) chart->addOtBar(2);
    platform.scheduler().advanceBy(250);
    EXPECT_NE(byId("otTime270"), nullptr);
    EXPECT_DOUBLE_EQ(chart->otScroll(), -60);
    EXPECT_DOUBLE_EQ(chart->otContentWidth(), 290);
}

// What the user sees is what is counted: on the chart page's own size on
// every device, a cross-hair one unit inside each drawn edge of each box
// (read from the drawn box rectangle) lies inside that box and the second is
// counted in it; the box's label sits in it, its highlight covers it, and
// the plane's picture has its gap between two boxes on the drawn edge.
TEST(XHairDrawnBoxes, ACrossHairInsideEachDrawnEdgeIsCountedInThatBoxOnEveryDevice) {
    // Pictures are written only when this variable is set; otherwise the pointer is null and the
    // checks run without leaving files.
    const char* shotDir = std::getenv("SOLVANE_SCREENSHOT_DIR");
    // The order has to match edgeName, and the value is also the column in the sheet of
    // screenshots.
    enum Edge { Left, Right, Top, Bottom };
    const char* edgeName[] = {"left", "right", "top", "bottom"};
    for (const QString& device : plat::devicePresetNames()) {
        SCOPED_TRACE(device.toStdString());
        QTemporaryDir tmp;
        plat::PlatformOptions po = offscreenPlatform(tmp);
        // The device must be set before the platform is built from these options, as the content
        // size read below depends on it.
        po.device = device;
        plat::Platform platform{po};
        plat::Display& d = platform.display();
        d.setBackgroundColor(13 / 255.0, 8 / 255.0, 48 / 255.0);
        AppState state;
        const double W = d.contentWidth(), H = d.contentHeight();
        XHairChart chart(XHairChart::Deps{.display = d,
                                          .scheduler = platform.scheduler(),
                                          .transitions = platform.transitions(),
                                          .state = state},
                         XHairChart::Options{.width = W - 5, .height = H * 0.55 - 20, .yPos = H * 0.6});
        auto* group = chart.group();
        // A missing object gives an empty rectangle, which the ASSERT on the drawn box below turns
        // into a failure instead of a null access.
        auto bounds = [&](const QString& id) {
            plat::DisplayObject* o = group->findById(id);
            return o ? o->contentBounds() : QRectF();
        };
        const QImage plane(d.resourceDir() + QStringLiteral("/images/chart/xHair/img11.png"));
        ASSERT_FALSE(plane.isNull());
        const QRectF planeRect = bounds(QStringLiteral("xHairBackground"));
        // Alpha of the plane's picture at a point of the screen.
        auto planeAlpha = [&](QPointF p) {
            // The picture is stretched over planeRect, so the point is taken as a share of that
            // rectangle and scaled to pixels. A point on the right or bottom edge comes out one
            // past the last pixel, hence the clamp before pixel() is called.
            const int px = int((p.x() - planeRect.left()) / planeRect.width() * plane.width());
            const int py = int((p.y() - planeRect.top()) / planeRect.height() * plane.height());
            return qAlpha(plane.pixel(std::clamp(px, 0, plane.width() - 1), std::clamp(py, 0, plane.height() - 1)));
        };
        QImage sheet;
        if (device == QLatin1String("iphone"))
            std::printf("%-11s %-7s %9s %9s   %-30s %s\n", "box", "edge", "x", "y", "drawn box (l,t,r,b)", "counted");
        for (int k = 1; k <= xhair::kBoxCount; ++k) {
            const QString id = QString::fromLatin1(xhair::boxesTbl()[size_t(k - 1)].id);
            const QRectF box = bounds(QStringLiteral("box_") + id);
            ASSERT_FALSE(box.isEmpty()) << id.toStdString();
            EXPECT_TRUE(box.contains(bounds(QStringLiteral("boxName_") + id).center())) << id.toStdString();
            // Boxes without a highlight picture skip this check. The chain below names pictures by
            // box number and ends in boImg for any other number, so a newly pictured box needs its
            // own entry there.
            if (xhair::boxesTbl()[size_t(k - 1)].picture) {
                const char* img = k == 3 ? "calmImg" : k == 5 ? "ieImg" : k == 6 ? "deImg" : "boImg";
                const QRectF h = bounds(QString::fromLatin1(img));
                EXPECT_NEAR(h.left(), box.left(), 0.01) << img;
                EXPECT_NEAR(h.right(), box.right(), 0.01) << img;
                EXPECT_NEAR(h.top(), box.top(), 0.01) << img;
                EXPECT_NEAR(h.bottom(), box.bottom(), 0.01) << img;
            }
            // The other coordinate stays at the box's centre, so a failure points to one edge and
            // not to a corner.
            for (int e = Left; e <= Bottom; ++e) {
                QPointF at = box.center();
                if (e == Left) at.setX(box.left() + 1);
                if (e == Right) at.setX(box.right() - 1);
                if (e == Top) at.setY(box.top() + 1);
                if (e == Bottom) at.setY(box.bottom() - 1);
                // The second that puts the cross-hair there.
                const double stress = (at.x() - XHairChart::kAxisX) * 100 / chart.axisWidth();
                const double performance = (chart.baseLine() - at.y()) * 100 / chart.axisHeight();
                // Inverts the performance scale: performance 90 becomes 8 + 10 / 10 = BFV 9. The
                // chart then goes through its normal path from reading to position to box.
                chart.updateChart(8 + (100 - performance) / 10, stress);
                // Read back from the drawn bars, x from the vertical one and y from the horizontal
                // one, so the checks use what is on the screen and not the point aimed at.
                const QPointF cross(bounds(QStringLiteral("xBar")).center().x(),
                                    bounds(QStringLiteral("yBar")).center().y());
                // A second inside a box appends its number, so the last entry belongs to this
                // update; a second outside the boxes appends nothing.
                const int counted = chart.timeValues().overTimeBoxIndexes.back();
                const QString where = QStringLiteral("%1 %2 at %3,%4").arg(id, edgeName[e]).arg(cross.x()).arg(cross.y());
                EXPECT_TRUE(box.contains(cross)) << where.toStdString();
                EXPECT_EQ(counted, k) << where.toStdString() << " counted in "
                                      << xhair::boxesTbl()[size_t(counted - 1)].id;
                // The plane's picture shows the box's colour there, not a gap between two boxes.
                EXPECT_GT(planeAlpha(cross), 0) << where.toStdString();
                if (device == QLatin1String("iphone"))
                    std::printf("%-11s %-7s %9.2f %9.2f   %6.1f,%6.1f,%6.1f,%6.1f   %s\n", qPrintable(id), edgeName[e],
                                cross.x(), cross.y(), box.left(), box.top(), box.right(), box.bottom(),
                                xhair::boxesTbl()[size_t(counted - 1)].id);
                if (shotDir) {
                    // The chart part of the screen, into a sheet of the device: a row per box, a column per edge.
                    const QImage shot = d.captureScreen(2.0).image();
                    // The margins widen the cut beyond the plane, mostly to the left and below,
                    // where the axes run.
                    const QRectF chartArea = planeRect.adjusted(-32, -8, 8, 30);
                    // The capture is made at scale 2, so positions and sizes in screen units are
                    // doubled to become pixels.
                    const QImage part = shot.copy(QRectF(chartArea.topLeft() * 2, chartArea.size() * 2).toRect());
                    // The sheet can be sized only once the first cut is known: four edges across
                    // and one row per box.
                    if (sheet.isNull()) {
                        sheet = QImage(part.width() * 4, part.height() * xhair::kBoxCount, QImage::Format_RGB32);
                        sheet.fill(Qt::black);
                    }
                    // The temporary painter ends with this statement, so no painter is open on the
                    // sheet when it is saved.
                    QPainter(&sheet).drawImage(e * part.width(), (k - 1) * part.height(), part);
                }
            }
        }
        if (shotDir) {
            QDir().mkpath(QString::fromUtf8(shotDir));
            EXPECT_TRUE(sheet.save(QStringLiteral("%1/neurogram_edges_%2.png").arg(QString::fromUtf8(shotDir), device)));
        }
        // Between two neighbouring boxes the picture has its gap on the drawn edge.
        const QRectF flow = bounds(QStringLiteral("box_Flow")), focus = bounds(QStringLiteral("box_Focus"));
        // Alpha 0 means the picture is transparent there. The points lie on the edges themselves,
        // whereas the checks above stood one unit inside, where the alpha had to be above 0;
        // together they hold the gap to the drawn border.
        EXPECT_EQ(planeAlpha(QPointF(flow.left(), flow.center().y())), 0);
        EXPECT_EQ(planeAlpha(QPointF(flow.right(), flow.center().y())), 0);
        EXPECT_EQ(planeAlpha(QPointF(flow.center().x(), flow.bottom())), 0);
        EXPECT_EQ(planeAlpha(QPointF(focus.center().x(), focus.bottom())), 0);
    }
}

} // namespace
