// The see-saw gauge: its layout on phone and tablet, the beam turning about
// its centre on the fulcrum's apex, the halves' fixed outer ends and the
// colour table of the tilt.
#include "training/seeSawLib.h"

#include "platform/display.h"
#include "platform/display_fixture.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

using plat::testing::at;
using plat::testing::near;
using training::SeeSaw;
using training::SeeSawLayout;

struct SeeSawTest : plat::testing::DisplayFixture {};

void expectRect(const QRectF& r, double l, double t, double w, double h) {
    EXPECT_NEAR(r.left(), l, 1e-9);
    EXPECT_NEAR(r.top(), t, 1e-9);
    EXPECT_NEAR(r.width(), w, 1e-9);
    EXPECT_NEAR(r.height(), h, 1e-9);
}

TEST_F(SeeSawTest, BeamLiesOnTheFulcrumsApexWithinTheRoomAboveTheBottomBar) {
    struct Case {
        const char* name;
        SeeSawLayout layout;
        double top;
        double beam;        // L
        double fulcrumY;    // the triangle's centre
    };
    const Case cases[] = {
        // d = 480 - 50 - 300 = 130; centre at 300 + 0.6 d
        {"phone", {320, 480, 50, false}, 300, 240, 378},
        // d = 1024 - 50 - 700 = 274; centre at 700 + 0.5 d
        {"tablet", {768, 1024, 50, true}, 700, 499.2, 837},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeeSaw s = training::newSeeSaw(display, c.layout, c.top);
        ASSERT_TRUE(s.group && s.fulcrum && s.poleGrp && s.greenBlock && s.redBlock && s.frame);
        const double cx = c.layout.screenWidth / 2, half = c.beam / 2;
        EXPECT_NEAR(s.blockWidth, half, 1e-9);
        expectRect(s.fulcrum->contentBounds(), cx - 15, c.fulcrumY - 15, 30, 30);
        EXPECT_EQ(s.fulcrum->fillColor(), QColor::fromRgbF(0.7f, 0.7f, 0.7f));
        const double beamTop = c.fulcrumY - 15 - 18;
        expectRect(s.greenBlock->contentBounds(), cx - half, beamTop, half, 18);
        expectRect(s.redBlock->contentBounds(), cx, beamTop, half, 18);
        EXPECT_EQ(s.greenBlock->fillColor(), QColor::fromRgbF(125 / 255.f, 189 / 255.f, 121 / 255.f));
        EXPECT_EQ(s.redBlock->fillColor(), QColor::fromRgbF(237 / 255.f, 84 / 255.f, 93 / 255.f));
        EXPECT_EQ(s.frame->fillColor().alpha(), 0);
        EXPECT_EQ(s.frame->strokeColor(), QColor(Qt::black));
        EXPECT_DOUBLE_EQ(s.frame->strokeWidth(), 1);
        EXPECT_NEAR(s.frame->width(), c.beam, 1e-9);
        s.group->removeSelf();
    }
}

TEST_F(SeeSawTest, WithoutATopTheGaugeStartsAtEightyFivePercentOfTheScreen) {
    const SeeSawLayout phone{320, 480, 50, false};
    const SeeSaw s = training::newSeeSaw(display, phone);
    // top 408, d = 22, centre 408 + 13.2
    EXPECT_NEAR(s.fulcrum->contentBounds().center().y(), 408 + 0.6 * 22, 1e-9);
}

TEST_F(SeeSawTest, TheBeamTurnsAboutItsCentreAndTheHalvesKeepTheirOuterEnds) {
    const SeeSaw s = training::newSeeSaw(display, {320, 480, 50, false}, 300);
    const QPointF pivot(160, 378 - 15 - 9);
    s.poleGrp->setRotation(20);
    const QPointF g = s.greenBlock->contentBounds().center(), r = s.redBlock->contentBounds().center();
    EXPECT_NEAR((g.x() + r.x()) / 2, pivot.x(), 1e-9);
    EXPECT_NEAR((g.y() + r.y()) / 2, pivot.y(), 1e-9);
    EXPECT_LT(g.y(), r.y());   // a positive tilt lifts the green end
    EXPECT_NEAR(std::atan2(r.y() - g.y(), r.x() - g.x()) * 180 / M_PI, 20, 1e-9);

    // The avatar view's resize: green w + d t, red w - d t with d = w / 24.
    s.poleGrp->setRotation(0);
    const double w = s.blockWidth, d = w / 24, t = 6;
    s.greenBlock->setSize(w + d * t, 18);
    s.redBlock->setSize(w - d * t, 18);
    const QRectF gb = s.greenBlock->contentBounds(), rb = s.redBlock->contentBounds();
    EXPECT_NEAR(gb.left(), 160 - w, 1e-9);
    EXPECT_NEAR(rb.right(), 160 + w, 1e-9);
    EXPECT_NEAR(gb.right(), 160 + d * t, 1e-9);
    EXPECT_NEAR(rb.left(), gb.right(), 1e-9);   // they still meet
}

TEST(SeeSawColor, TiltDarkensOneHalfAndLightensTheOtherWithinZeroToOne) {
    struct Case {
        double tilt;
        const char* side;
        double r, g, b;   // of 255, before the cut to 0..255
    };
    const Case cases[] = {
        {0, "green", 125, 189, 121},
        {0, "red", 237, 84, 93},
        {10, "green", 85, 154, 86},
        {10, "red", 247, 119, 125.5},
        {-20, "green", 205, 259, 191},       // green above full: shown at full
        {40, "green", -35, 49, -19},         // red and blue below nothing
        {-30, "red", 207, -21, -4.5},
        {-60, "red", 177, -126, -102},
        {50, "red", 287, 259, 255.5},
        {5, "blue", 105, 171.5, 103.5},      // any side but "red" is the green half
        {5, "", 105, 171.5, 103.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tilt << " " << c.side);
        const auto got = training::getSeeSawColor(c.tilt, QString::fromLatin1(c.side));
        const double want[] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[size_t(i)], std::clamp(want[i], 0.0, 255.0) / 255, 1e-12) << i;
    }
    EXPECT_EQ(training::getSeeSawColor(-20, QStringLiteral("green"))[1], 1.0);
    EXPECT_EQ(training::getSeeSawColor(40, QStringLiteral("green"))[0], 0.0);
    const auto nan = training::getSeeSawColor(std::nan(""), QStringLiteral("red"));
    EXPECT_NEAR(nan[0], 237.0 / 255, 1e-12);   // no tilt known: the rest colour
}

TEST_F(SeeSawTest, PictureAtAFewTilts) {
    // Four gauges one above the other, tilted as the avatar view would.
    const double tilts[] = {0, 12, -12, 25};
    const SeeSawLayout phone{320, 480, 50, false};
    QImage sheet(320 * 2, 4 * 130 * 2, QImage::Format_ARGB32);
    sheet.fill(QColor(13, 8, 48));
    QPainter p(&sheet);
    for (int i = 0; i < 4; ++i) {
        const SeeSaw s = training::newSeeSaw(display, phone, 300);
        const double t = tilts[i], w = s.blockWidth, d = w / 24;
        s.poleGrp->setRotation(t);
        const double gw = std::clamp(w + d * t, d, 2 * w - d), rw = std::clamp(w - d * t, d, 2 * w - d);
        s.greenBlock->setSize(gw, 18);
        s.redBlock->setSize(rw, 18);
        const auto g = training::getSeeSawColor(t, QStringLiteral("green"));
        const auto r = training::getSeeSawColor(t, QStringLiteral("red"));
        s.greenBlock->setFillColor(g[0], g[1], g[2]);
        s.redBlock->setFillColor(r[0], r[1], r[2]);
        display.setBackgroundColor(13 / 255.0, 8 / 255.0, 48 / 255.0);
        const QImage img = display.render(2);
        // The fulcrum is grey at its centre and the green half shows left of the pivot.
        EXPECT_TRUE(near(at(img, 160, 380, 2), QColor::fromRgbF(0.7f, 0.7f, 0.7f)));
        // Each half's middle, along the turned beam.
        auto onBeam = [&](double along) {
            const double a = t * M_PI / 180;
            return at(img, 160 + along * std::cos(a), 354 + along * std::sin(a), 2);
        };
        EXPECT_TRUE(near(onBeam(-w + gw / 2), QColor::fromRgbF(float(g[0]), float(g[1]), float(g[2]))));
        EXPECT_TRUE(near(onBeam(w - rw / 2), QColor::fromRgbF(float(r[0]), float(r[1]), float(r[2]))));
        p.drawImage(QPoint(0, i * 260), img.copy(0, 290 * 2, 320 * 2, 130 * 2));
        s.group->removeSelf();
        display.flushDeletes();
    }
    p.end();
    EXPECT_TRUE(sheet.save(outDir() + QStringLiteral("/see_saw.png")));
}

} // namespace
