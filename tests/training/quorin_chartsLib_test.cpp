// The pillar bars: each column's stack from environment at the bottom to
// mood on top, the segment heights and colours, the date labels, the value
// axis labels, the legend row and the fade-in.
#include "training/quorin_chartsLib.h"

#include "training/widget_fixture.h"

#include <QJsonObject>

namespace {

namespace qc = training::quorin_chartsLib;

// Mood and environment are JSON values rather than ints, so a case can pass them as numbers or as
// texts such as "1".
QJsonObject entry(const char* date, QJsonValue mood, int nutrition, int rest, int practice, int fitness,
                  QJsonValue environment) {
    return QJsonObject{{"performanceDate", date}, {"mood", mood},       {"nutrition", nutrition}, {"rest", rest},
                       {"practice", practice},    {"fitness", fitness}, {"environment", environment}};
}

struct PillarBarsTest : widgets::WidgetFixture {
    qc::Deps deps{.display = d};
    // The pillars page's call: W 326, H 480 x 0.42, x 157, y 480 - H/2 - 50.
    qc::Options pageOptions(QJsonArray data) {
        // Gives a plot of round numbers to reckon with: height 201.6 around y 329.2, so the plot's
        // base line lies at 390 and its left edge at 24.
        qc::Options o;
        o.chartWidth = 326;
        o.chartHeight = 480 * 0.42;
        o.x = 157;
        o.y = 480 - 480 * 0.42 / 2 - 50;
        o.legendTbl = {"MOOD", "NUTRITION", "REST", "BRAIN TRAIN", "FITNESS", "ENVIRONMENT"};
        // The first six colours belong to the six segments in legend order: mood takes the first,
        // environment the sixth.
        o.colorTable = {"007FFF", "FF452C", "FF8D10", "1EC949", "945BFF", "51C9FA",
                        "329632", "8CC832", "4460F4", "FF6600", "FFFFFF", "0000000"};
        // Seven labels make six intervals, and 60 is the sum of six ratings of 10, so a column of
        // tens fills the plot.
        o.yAxiesLbl = {"0", "10", "20", "30", "40", "50", "60"};
        o.dataTbl = std::move(data);
        return o;
    }
};

TEST_F(PillarBarsTest, ColumnsStackFromEnvironmentToMoodAndTenFillsASixth) {
    // The third column has six different ratings, so segments stacked in the wrong order would
    // show up as wrong heights or edges.
    const QJsonArray data{entry("Dec 29, 2026", 10, 10, 10, 10, 10, 10), entry("Dec 28, 2026", "1", 1, 1, 1, 1, "1"),
                          entry("Dec 27, 2026", 7, 5, 8, 3, 6, 9)};
    const qc::Options o = pageOptions(data);
    auto* g = qc::newChart(deps, o);
    // The plot starts 10 below the chart's top and is 50 shorter than the chart: P0 = 238.4, Ph =
    // 151.6, base = 390.
    const double H = *o.chartHeight, P0 = *o.y - H / 2 + 10, Ph = H - 50, base = P0 + Ph;
    // X0 = 24 and Pw = 266, which gives a column pitch c of 76.
    const double X0 = *o.x - 326.0 / 2 + 30, Pw = 326 - 60, c = Pw / 3.5;
    // Fades in over 200 ms.
    EXPECT_DOUBLE_EQ(g->alpha(), 0);
    // Halfway through the fade the bounds are loose, so the check does not depend on the exact
    // easing curve.
    advance(100);
    EXPECT_GT(g->alpha(), 0.2);
    EXPECT_LT(g->alpha(), 0.8);
    advance(150);
    EXPECT_DOUBLE_EQ(g->alpha(), 1);
    // At 250 ms the fade is over and must leave no timer running on the group.
    EXPECT_TRUE(g->timers().isIdle());

    // Column 1, all tens: from 1 above the base line to the top of the plot.
    const QRectF env = byId(QStringLiteral("pillarSegment_1_environment"))->contentBounds();
    const QRectF mood = byId(QStringLiteral("pillarSegment_1_mood"))->contentBounds();
    EXPECT_NEAR(env.bottom(), base - 1, 1e-6);
    EXPECT_NEAR(mood.top(), base - 1 - Ph, 1e-6);
    EXPECT_NEAR(env.width(), c - 10, 1e-6);
    // The first bar is centred at 24 + 76 - 19 = 81 and is 66 wide.
    EXPECT_NEAR(env.center().x(), X0 + c - c / 4, 1e-6);
    EXPECT_LT(mood.top(), byId(QStringLiteral("pillarSegment_1_nutrition"))->contentBounds().top());
    // Column 2, all ones (numbers or texts): a tenth of that.
    const QRectF top2 = byId(QStringLiteral("pillarSegment_2_mood"))->contentBounds();
    // Six ones add up to 6 of 60, so the column is 15.16 high; a text read as 0 would make it
    // shorter.
    EXPECT_NEAR(base - 1 - top2.top(), Ph / 10, 1e-6);
    // Column 3: practice 3 is 3/60 of the plot, above rest... order bottom up.
    const QRectF practice = byId(QStringLiteral("pillarSegment_3_practice"))->contentBounds();
    const QRectF fitness = byId(QStringLiteral("pillarSegment_3_fitness"))->contentBounds();
    EXPECT_NEAR(practice.height(), Ph * 3 / 60, 1e-6);
    EXPECT_NEAR(practice.bottom(), fitness.top(), 1e-6);
    // Environment 9 lies beneath fitness and takes 22.74, so fitness starts at 389 - 22.74 =
    // 366.26.
    EXPECT_NEAR(fitness.bottom(), base - 1 - Ph * 9 / 60, 1e-6);

    // Colour parts are cut, not rounded, to two decimals: 7F is 127/255 = 0.498 and becomes 0.49.
    EXPECT_EQ(byId(QStringLiteral("pillarSegment_1_mood"))->fillColor(), QColor::fromRgbF(0, 0.49f, 1));
    EXPECT_EQ(byId(QStringLiteral("pillarSegment_1_environment"))->fillColor(), QColor::fromRgbF(0.31f, 0.78f, 0.98f));

    EXPECT_EQ(byId<plat::Text>(QStringLiteral("pillarDate_1"))->text(), "Dec 29");
    EXPECT_NEAR(byId(QStringLiteral("pillarDate_2"))->contentBounds().top(), base + 5, 1e-6);
    EXPECT_EQ(byId<plat::Text>(QStringLiteral("pillarYLabel_7"))->text(), "60");
    // The label step is rounded to whole units: 151.6 / 6 = 25.27 becomes 25, so the top label
    // sits at 390 - 150 = 240, slightly below the plot's top at 238.4.
    EXPECT_NEAR(byId(QStringLiteral("pillarYLabel_7"))->contentBounds().center().y(), base - 6 * std::round(Ph / 6), 1e-6);
    EXPECT_NEAR(byId(QStringLiteral("pillarYLabel_1"))->contentBounds().right(), X0 - 5, 1e-6);

    // Legend: squares of 7 from X0 - 20, each text 3 after its square.
    const QRectF sq1 = byId(QStringLiteral("pillarLegendSquare_1"))->contentBounds();
    EXPECT_NEAR(sq1.left(), X0 - 20, 1e-6);
    EXPECT_NEAR(sq1.width(), 7, 1e-6);
    EXPECT_NEAR(sq1.center().y(), base + 30, 1e-6);
    const QRectF t1 = byId(QStringLiteral("pillarLegendText_1"))->contentBounds();
    EXPECT_NEAR(t1.left(), sq1.right() + 3, 1e-6);
    // Each square is placed from the measured end of the text before it, so a wider font moves the
    // rest of the row.
    EXPECT_NEAR(byId(QStringLiteral("pillarLegendSquare_2"))->contentBounds().left(), t1.right() + 4, 1e-6);
    EXPECT_EQ(byId<plat::Text>(QStringLiteral("pillarLegendText_4"))->text(), "BRAIN TRAIN");

    screenshot(QStringLiteral("pillarBars"));
}

TEST_F(PillarBarsTest, DatesDropTheYearAndNoLegendWithoutTexts) {
    EXPECT_EQ(qc::dateLabel(QStringLiteral("Jan 05, 2027")), "Jan 05");
    // A text without the day and year parts gives an empty label instead of the text itself.
    EXPECT_EQ(qc::dateLabel(QStringLiteral("2027")), "");
    EXPECT_EQ(qc::rating(QJsonValue("7")), 7);
    // Texts that are no number and null values rate 0, so bad data gives an empty segment and not
    // an error.
    EXPECT_EQ(qc::rating(QJsonValue("x")), 0);
    EXPECT_EQ(qc::rating(QJsonValue()), 0);

    // Size, position, labels and colours stay unset here, so the chart must fall back on its
    // defaults; the default axis has "10" as its eleventh label.
    qc::Options o;
    o.dataTbl = QJsonArray{entry("Mar 01, 2027", 5, 5, 5, 5, 5, 5)};
    auto* g = qc::newChart(deps, o);
    advance(250);
    EXPECT_FALSE(g->findById(QStringLiteral("pillarLegendSquare_1")));
    EXPECT_EQ(qobject_cast<plat::Text*>(g->findById(QStringLiteral("pillarYLabel_11")))->text(), "10");
    EXPECT_TRUE(g->findById(QStringLiteral("pillarSegment_1_mood")));
}

} // namespace
