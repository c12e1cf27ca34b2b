// The line chart: its value axis from the values (rounding to hundreds, the
// label step, the top label added when the steps skip it), where the points
// and labels go, and the empty and single-value charts.
#include "training/lineChart.h"

#include "training/widget_fixture.h"

#include <QRegularExpression>

namespace {

namespace lc = training::lineChart;

struct LineChartTest : widgets::WidgetFixture {
    lc::Deps deps{.display = d, .screenWidth = 320, .screenHeight = 480};

    // The paths come back in child order, which the tests take as left to right. A chart of n
    // values has n - 1 of them, one between each pair of neighbours.
    std::vector<plat::Path*> segments(plat::Group* g) {
        std::vector<plat::Path*> out;
        for (plat::DisplayObject* o : g->children())
            if (o->id.startsWith(QLatin1String("lineChartSegment_"))) out.push_back(qobject_cast<plat::Path*>(o));
        return out;
    }
    QStringList labels(plat::Group* g) {
        QStringList out;
        for (plat::DisplayObject* o : g->children())
            if (o->id.startsWith(QLatin1String("lineChartLabel_"))) out << qobject_cast<plat::Text*>(o)->text();
        return out;
    }
};

// The lowest value goes down to a hundred and the highest up to one, while exact hundreds stay.
// 401 and 1401 give 400 and 1500, a span of 1100 and so steps of 200; 400 and 1400 span 1000 and
// keep steps of 100. From 400 the steps reach 1400, so 1500 is added as the last label. Without
// values the axis runs from 0 to 2000.
TEST_F(LineChartTest, TheAxisRoundsToHundredsAndStepsByOneOrTwoHundred) {
    struct Case {
        std::vector<double> values;
        double top, bottom, step;
        std::vector<double> labels;
    } cases[] = {
        {{230, 1180, 640}, 1200, 200, 100, {200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200}},
        {{50, 1050}, 1100, 0, 200, {0, 200, 400, 600, 800, 1000, 1100}},
        {{}, 2000, 0, 200, {0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 2000}},
        {{400, 1400}, 1400, 400, 100, {400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400}},
        {{401, 1401}, 1500, 400, 200, {400, 600, 800, 1000, 1200, 1400, 1500}},
        {{500, 500}, 600, 500, 100, {500, 600}},   // one level: the hundred above it
    };
    for (const Case& c : cases) {
        const lc::Scale s = lc::scaleFor(c.values);
        EXPECT_EQ(s.top, c.top);
        EXPECT_EQ(s.bottom, c.bottom);
        EXPECT_EQ(s.step, c.step);
        EXPECT_EQ(s.labels, c.labels);
    }
}

TEST_F(LineChartTest, PointsAndLabelsSitOnTheScale) {
    // Left 20, top 10, 300 x 200: the base line is at 210.
    auto* g = lc::drawLineChart(deps, {230, 1180, 640}, {.label = QStringLiteral("45"), .width = 300, .height = 200, .x = 20, .y = 10});
    const auto segs = segments(g);
    ASSERT_EQ(segs.size(), 2u);
    // 230 on U = 200 .. T = 1200: 30 of 1000 above the base.
    const QRectF first = segs[0]->contentBounds();
    // The points are stored relative to their path, so they are converted before being compared
    // with positions in the chart. For 230 the height is 30 / 1000 * 200 = 6 above the base line.
    EXPECT_NEAR(segs[0]->localToContent(segs[0]->points()[0].x(), segs[0]->points()[0].y()).x(), 20, 1e-6);
    EXPECT_NEAR(segs[0]->localToContent(segs[0]->points()[0].x(), segs[0]->points()[0].y()).y(), 210 - 6, 1e-6);
    // Three values leave two gaps of 150, so the middle point is at 20 + 150 = 170. Its height is
    // (1180 - 200) / 1000 * 200 = 196.
    const QPointF mid = segs[0]->localToContent(segs[0]->points()[1].x(), segs[0]->points()[1].y());
    EXPECT_NEAR(mid.x(), 170, 1e-6);
    EXPECT_NEAR(mid.y(), 210 - 196, 1e-6);
    // The last point ends at the right edge, 20 + 300. For 640 the height is 440 / 1000 * 200 =
    // 88.
    const QPointF last = segs[1]->localToContent(segs[1]->points()[1].x(), segs[1]->points()[1].y());
    EXPECT_NEAR(last.x(), 320, 1e-6);
    EXPECT_NEAR(last.y(), 210 - 88, 1e-6);
    (void)first;
    EXPECT_EQ(segs[0]->strokeColor(), QColor(0, 137, 255));
    EXPECT_DOUBLE_EQ(segs[0]->strokeWidth(), 2);

    auto* l600 = byId<plat::Text>(QStringLiteral("lineChartLabel_600"));
    ASSERT_TRUE(l600);
    EXPECT_NEAR(l600->contentBounds().right(), 10, 0.01) << "right-aligned 10 left of the axis";
    // 600 lies 400 above the bottom of the scale, which makes 80 of the 200 units of height. The
    // tick checked further down is centred one unit higher than its label, at 81.
    EXPECT_NEAR(l600->contentBounds().center().y(), 210 - 80, 0.01);
    EXPECT_NEAR(byId(QStringLiteral("lineChartLabel_1200"))->contentBounds().center().y(), 10, 0.01);
    EXPECT_FALSE(byId(QStringLiteral("lineChartTick_200"))) << "no tick on the first label";
    EXPECT_NEAR(byId(QStringLiteral("lineChartTick_600"))->contentBounds().center().y(), 210 - 81, 0.01);
    auto* end = byId<plat::Text>(QStringLiteral("lineChartEndLabel"));
    EXPECT_EQ(end->text(), "45");
    // The end label is centred below the right end of the axis, 10 under the base line at 210.
    EXPECT_NEAR(end->contentBounds().center().x(), 320, 0.01);
    EXPECT_NEAR(end->contentBounds().center().y(), 220, 0.01);
}

TEST_F(LineChartTest, TheTopLabelIsAddedWhenTheStepsSkipIt) {
    // The extremes 50 and 1050 give a scale from 0 to 1100, so 220 units of height make 0.2 per
    // unit of value. The label 1000 sits 200 above the base line, and the added 1100 at the very
    // top, closer to its neighbour than the others are.
    auto* g = lc::drawLineChart(deps, {50, 420, 380, 610, 1050, 720, 505, 690},
                                {.label = QStringLiteral("90"), .width = 260, .height = 220, .x = 40, .y = 0});
    EXPECT_EQ(labels(g), (QStringList{"0", "200", "400", "600", "800", "1000", "1100"}));
    EXPECT_NEAR(byId(QStringLiteral("lineChartLabel_1000"))->contentBounds().center().y(), 220 - 200, 0.01);
    EXPECT_NEAR(byId(QStringLiteral("lineChartLabel_1100"))->contentBounds().center().y(), 0, 0.01);
    g->setY(30);
    screenshot(QStringLiteral("lineChart"));
    // The first chart has to go before the second is drawn, because byId() is given no group and
    // both charts use the same ids.
    g->removeSelf();
    lc::drawLineChart(deps, {640});
    EXPECT_EQ(byId<plat::Text>(QStringLiteral("lineChartEndLabel"))->text(), "60") << "the default label";
}

// A line needs two points, so neither an empty list nor a single value yields a segment. Both
// still get a scale: 0 to 2000 for the empty list, and 600 to 700 for 640.
TEST_F(LineChartTest, NoValuesOrOneValueDrawAxesAndLabelsButNoLine) {
    for (const std::vector<double>& values : {std::vector<double>{}, std::vector<double>{640}}) {
        auto* g = lc::drawLineChart(deps, values);
        EXPECT_TRUE(segments(g).empty());
        EXPECT_TRUE(g->findById(QStringLiteral("lineChartXAxis")));
        EXPECT_TRUE(g->findById(QStringLiteral("lineChartYAxis")));
        EXPECT_FALSE(labels(g).isEmpty());
        // Default size: 0.83 of the width, 0.4 of the height, centred, at the top.
        const QRectF axis = g->findById(QStringLiteral("lineChartXAxis"))->contentBounds();
        // The tolerances leave room for the thickness of the axis line, which widens its bounds.
        EXPECT_NEAR(axis.width(), 320 * 0.83, 2.1);
        EXPECT_NEAR(axis.center().y(), 480 * 0.4, 1.01);
        g->removeSelf();
    }
}

} // namespace
