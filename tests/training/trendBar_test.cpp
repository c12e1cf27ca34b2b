// The trend strip, read back from the display tree: the slices in order with
// their colours and content bounds, the marks in front, the tap and the reset.
#include "training/trendBar.h"

#include "core/AppState.h"
#include "core/convertcolor.h"
#include "support/platform_options.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using training::TrendBar;

constexpr double kX = 10, kY = 60;   // where the tests put the strip

QColor colourOf(const QString& hex) {
    const convertcolor::Color c = convertcolor::hex(hex);
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
}

bool near(const QColor& a, const QColor& b, int tol = 3) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

// A colour per slice number that differs from its neighbours and from the marks.
QString colourFor(int slice) {
    return QStringLiteral("%1%2%3")
        .arg(40 + slice % 150, 2, 16, QLatin1Char('0'))
        .arg(30 + (slice / 150) % 100, 2, 16, QLatin1Char('0'))
        .arg(200 - slice % 90, 2, 16, QLatin1Char('0'))
        .toUpper();
}

struct TrendBarTest : ::testing::Test {
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    plat::Display& display = platform.display();
    AppState state;
    std::unique_ptr<TrendBar> bar;

    static QString outDir() {
        const QString dir = QDir::tempPath() + QStringLiteral("/solvane-test-out");
        QDir().mkpath(dir);
        return dir;
    }

    TrendBar& make(double screenWidth = 320, bool isiPad = false) {
        bar = std::make_unique<TrendBar>(TrendBar::Deps{
            .display = display, .audio = platform.audio(), .state = state, .screenWidth = screenWidth, .isiPad = isiPad});
        bar->create({.xx = kX, .yy = kY});
        return *bar;
    }

    void addSlices(int count) {
        const int first = bar->sliceCount() + 1;
        for (int s = first; s < first + count; ++s) bar->addNewLineToTrendBar(colourFor(s));
    }

    void tap(double x = kX + 100, double y = kY) {
        display.touchBegan(x, y);
        display.touchEnded(x, y);
    }

    plat::Group* layer(const char* id) const {
        return bar->group() ? dynamic_cast<plat::Group*>(bar->group()->findById(QString::fromLatin1(id))) : nullptr;
    }

    // Every drawn rect under a layer, bottom first.
    static void collect(const plat::DisplayObject* o, std::vector<plat::DisplayObject*>& out) {
        if (auto* g = dynamic_cast<const plat::Group*>(o)) {
            for (plat::DisplayObject* c : g->children()) collect(c, out);
        } else {
            out.push_back(const_cast<plat::DisplayObject*>(o));
        }
    }
    // Everything drawn in the slice layer: the picture of the older slices
    // (when there is one) and the newest slices.
    std::vector<plat::DisplayObject*> sliceObjects() const {
        std::vector<plat::DisplayObject*> out;
        if (plat::Group* g = layer(TrendBar::kSlicesId)) collect(g, out);
        return out;
    }
    std::vector<plat::DisplayObject*> liveSlices() const {
        std::vector<plat::DisplayObject*> out;
        if (plat::Group* g = layer(TrendBar::kLiveId)) collect(g, out);
        return out;
    }
    plat::DisplayObject* bakedSlices() const {
        return bar->group() ? bar->group()->findById(QString::fromLatin1(TrendBar::kBakedId)) : nullptr;
    }

    // The colour of every slice as drawn, read at the middle of its place
    // with the marks hidden; scale gives each slice a few pixels.
    std::vector<QColor> drawnSlices(double scale = 10) const {
        plat::DisplayObject* marksLayer = bar->group()->findById(QString::fromLatin1(TrendBar::kMarksId));
        marksLayer->setVisible(false);
        const QImage img = display.renderGroup(*bar->group(), scale);
        const QRectF b = bar->group()->contentBounds();
        marksLayer->setVisible(true);
        const double left = bar->group()->x() + kX, w = bar->stripWidth() / bar->sliceCount();
        const double y = bar->group()->y() + kY;
        std::vector<QColor> out;
        for (int k = 0; k < bar->sliceCount(); ++k)
            out.push_back(img.pixelColor(int((left + (k + 0.5) * w - b.left()) * scale), int((y - b.top()) * scale)));
        return out;
    }

    // Each mark's place on the screen as the tree has it, oldest first.
    std::vector<QRectF> markRects() const {
        auto* b = dynamic_cast<const plat::Bands*>(bar->group()->findById(QString::fromLatin1(TrendBar::kMarksId)));
        std::vector<QRectF> out;
        if (!b) return out;
        for (const plat::Bands::Band& band : b->bands())
            out.emplace_back(b->localToContent(band.left, -b->height() / 2),
                             b->localToContent(band.left + band.width, b->height() / 2));
        return out;
    }

    // The marks as drawn (the background and the slices hidden): each run of
    // one colour along the strip's middle, in content units, left to right.
    struct Run {
        double left, right;
        QColor colour;
        double width() const { return right - left; }
    };
    std::vector<Run> drawnMarks(double scale = 10) const {
        plat::DisplayObject* bg = bar->group()->findById(QString::fromLatin1(TrendBar::kBackgroundId));
        plat::Group* slicesLayer = layer(TrendBar::kSlicesId);
        bg->setVisible(false);
        slicesLayer->setVisible(false);
        const QImage img = display.renderGroup(*bar->group(), scale);
        const QRectF b = bar->group()->contentBounds();
        bg->setVisible(true);
        slicesLayer->setVisible(true);
        std::vector<Run> runs;
        const int row = int((bar->group()->y() + kY - b.top()) * scale);
        for (int px = 0; px < img.width(); ++px) {
            const QColor c = img.pixelColor(px, row);
            if (c.alpha() == 0) continue;
            const double l = b.left() + px / scale;
            if (!runs.empty() && near(runs.back().colour, c) && std::abs(runs.back().right - l) < 1e-6)
                runs.back().right = l + 1 / scale;
            else
                runs.push_back({l, l + 1 / scale, c});
        }
        return runs;
    }
};

TEST_F(TrendBarTest, BackgroundSpansTheScreenLessTwentyInWhiteAtAThirdOpacity) {
    struct Case {
        double screenWidth;
        bool isiPad;
        double height;
    };
    for (const Case c : {Case{320, false, 40}, Case{768, true, 20}}) {
        SCOPED_TRACE(c.screenWidth);
        make(c.screenWidth, c.isiPad);
        auto* bg = bar->group()->findById(QString::fromLatin1(TrendBar::kBackgroundId));
        ASSERT_NE(bg, nullptr);
        const QRectF b = bg->contentBounds();
        EXPECT_DOUBLE_EQ(b.left(), kX);
        EXPECT_DOUBLE_EQ(b.width(), c.screenWidth - 20);
        EXPECT_DOUBLE_EQ(b.height(), c.height);
        EXPECT_DOUBLE_EQ(b.center().y(), kY);
        EXPECT_EQ(bg->fillColor(), QColor::fromRgbF(1, 1, 1, 0.35f));
        EXPECT_TRUE(sliceObjects().empty());
    }
}

TEST_F(TrendBarTest, EveryThreeHundredSlicesANearWhiteMarkTakesTheColour) {
    make();
    addSlices(700);
    EXPECT_EQ(bar->sliceCount(), 700);
    const auto s = drawnSlices();
    ASSERT_EQ(s.size(), 700u);
    for (int k = 1; k <= 700; ++k) {
        const bool mark = k == 301 || k == 601;
        EXPECT_TRUE(near(s[size_t(k - 1)], colourOf(mark ? QStringLiteral("F0F0F0") : colourFor(k)))) << "slice " << k;
    }
    // The marks again in front, one unit wide where their slices are.
    const auto m = drawnMarks();
    ASSERT_EQ(m.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(near(m[i].colour, QColor(240, 240, 240)));
        EXPECT_NEAR(m[i].left, kX + 300.0 / 700 * (i == 0 ? 300 : 600), 0.1);
        EXPECT_NEAR(m[i].width(), 1, 0.1);
    }
}

TEST_F(TrendBarTest, ATapMarksTheNextSliceBlackOnceAndPlaysTheTapSound) {
    struct Case {
        const char* name;
        int before;    // slices added before the taps
        int taps;
        int after;     // slices added after them
        std::vector<int> black;   // slice numbers shown black
        std::vector<int> nearWhite;
    };
    const std::vector<Case> cases{
        {"one tap", 5, 1, 3, {6}, {}},
        {"several taps mark one slice", 5, 4, 3, {6}, {}},
        {"tap on a 300 mark wins", 300, 1, 301, {301}, {601}},
        {"tap before the first slice", 0, 1, 2, {1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        addSlices(c.before);
        for (int i = 0; i < c.taps; ++i) tap();
        EXPECT_TRUE(bar->tapPending());
        addSlices(c.after);
        EXPECT_FALSE(bar->tapPending());
        const auto s = drawnSlices();
        ASSERT_EQ(int(s.size()), c.before + c.after);
        std::vector<int> black, nearWhite;
        for (int k = 1; k <= int(s.size()); ++k) {
            if (near(s[size_t(k - 1)], QColor(0, 0, 0))) black.push_back(k);
            if (near(s[size_t(k - 1)], QColor(240, 240, 240))) nearWhite.push_back(k);
        }
        EXPECT_EQ(black, c.black);
        EXPECT_EQ(nearWhite, c.nearWhite);
        EXPECT_EQ(drawnMarks().size(), c.black.size() + c.nearWhite.size());
    }
    const plat::ChannelState ch = platform.audio().channelState(TrendBar::kTapChannel);
    EXPECT_TRUE(ch.active);
    EXPECT_TRUE(ch.file.endsWith(QLatin1String("sounds/tap.wav"))) << ch.file.toStdString();
}

TEST_F(TrendBarTest, OnlyAnEndedTouchCountsAndWhatLiesBeneathGetsItToo) {
    // Something under the strip that listens as well.
    std::vector<QString> below;
    plat::Rect* under = display.newRect(nullptr, 160, kY, 320, 100);
    under->addTouchListener([&](plat::TouchEvent& e) {
        below.push_back(e.phase);
        return true;
    });
    make();
    addSlices(20);
    display.touchBegan(kX + 50, kY);
    EXPECT_FALSE(bar->tapPending());
    display.touchMoved(kX + 52, kY);
    EXPECT_FALSE(bar->tapPending());
    display.touchEnded(kX + 52, kY);   // on a slice: it reaches the background all the same
    EXPECT_TRUE(bar->tapPending());
    EXPECT_EQ(below, (std::vector<QString>{"began", "moved", "ended"}));
    // A touch beside the strip is no tap on it.
    bar->addNewLineToTrendBar(colourFor(21));
    display.touchBegan(kX + 50, kY + 30);
    display.touchEnded(kX + 50, kY + 30);
    EXPECT_FALSE(bar->tapPending());
}

TEST_F(TrendBarTest, SlicesShareTheWidthAndMarksStayOneUnitWideInFront) {
    make(320);   // S = 300
    addSlices(150);
    tap();
    addSlices(850);   // 1000 slices: the tap at 151, marks at 301, 601, 901
    // The older slices as one picture, the newest as rects, each 0.3 wide.
    const plat::DisplayObject* baked = bakedSlices();
    ASSERT_NE(baked, nullptr);
    const QRectF bb = baked->contentBounds();
    const int older = int(std::lround(bb.width() / 0.3));
    EXPECT_NEAR(bb.left(), kX, 1e-9);
    EXPECT_NEAR(bb.width(), 0.3 * older, 0.3 * TrendBar::kUnderlap + 1e-9);
    EXPECT_DOUBLE_EQ(bb.height(), 40);
    const auto live = liveSlices();
    ASSERT_EQ(int(live.size()), 1000 - older);
    EXPECT_LE(int(live.size()), TrendBar::kSlicesPerRun);
    for (size_t i = 0; i < live.size(); ++i) {
        const QRectF b = live[i]->contentBounds();
        EXPECT_NEAR(b.width(), 0.3, 0.3 * TrendBar::kUnderlap + 1e-9) << "slice " << older + int(i) + 1;
        EXPECT_NEAR(b.left(), kX + 0.3 * double(older + int(i)), 1e-9) << "slice " << older + int(i) + 1;
        EXPECT_DOUBLE_EQ(b.height(), 40);
    }
    EXPECT_NEAR(live.back()->contentBounds().width(), 0.3, 1e-9);
    EXPECT_NEAR(live.back()->contentBounds().right(), kX + 300, 1e-9);
    // As drawn, every one in its place and colour.
    const auto s = drawnSlices();
    for (int k = 1; k <= 1000; ++k) {
        const bool mark = k == 151 || k == 301 || k == 601 || k == 901;
        const QColor want = k == 151 ? QColor(0, 0, 0) : colourOf(mark ? QStringLiteral("F0F0F0") : colourFor(k));
        EXPECT_TRUE(near(s[size_t(k - 1)], want)) << "slice " << k;
    }

    // The marks: one unit from their slice's left edge, in front of the
    // slices that follow.
    const std::vector<int> markSlices{151, 301, 601, 901};
    const auto m = drawnMarks();
    ASSERT_EQ(m.size(), markSlices.size());
    for (size_t i = 0; i < m.size(); ++i) {
        SCOPED_TRACE(markSlices[i]);
        EXPECT_NEAR(m[i].left, kX + 0.3 * (markSlices[i] - 1), 0.1);
        EXPECT_NEAR(m[i].width(), 1, 0.1);
        EXPECT_TRUE(near(m[i].colour, i == 0 ? QColor(0, 0, 0) : QColor(240, 240, 240)));
    }
    // Exactly, in the tree.
    const auto rects = markRects();
    ASSERT_EQ(rects.size(), markSlices.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_NEAR(rects[i].left(), kX + 0.3 * (markSlices[i] - 1), 1e-9);
        EXPECT_NEAR(rects[i].width(), 1, 1e-9);
        EXPECT_NEAR(rects[i].top(), kY - 20, 1e-9);
        EXPECT_NEAR(rects[i].height(), 40, 1e-9);
    }

    // And on screen: the marks show where the slices are a third of a unit wide.
    const double scale = 4;
    const QImage img = display.render(scale);
    img.copy(0, int((kY - 25) * scale), 320 * int(scale), int(50 * scale))
        .save(outDir() + QStringLiteral("/trend_bar_1000.png"));
    auto pixel = [&](double x) { return img.pixelColor(int(x * scale), int(kY * scale)); };
    EXPECT_TRUE(near(pixel(kX + 0.3 * 150 + 0.5), QColor(0, 0, 0))) << pixel(kX + 45.5).name().toStdString();
    EXPECT_TRUE(near(pixel(kX + 0.3 * 600 + 0.5), QColor(240, 240, 240)));
    EXPECT_FALSE(near(pixel(kX + 0.3 * 600 - 1), QColor(240, 240, 240)));   // an ordinary slice beside it
}

TEST_F(TrendBarTest, WhileSlicesAreWideAMarkIsAsWideAsItsSlot) {
    make(320);
    addSlices(99);
    tap();
    addSlices(1);   // 100 slices of 3 units; the tap is the last
    auto mark = [&] { return markRects().at(0); };
    EXPECT_NEAR(mark().width(), 3, 1e-9);
    EXPECT_NEAR(mark().left(), kX + 297, 1e-9);
    addSlices(100);   // 1.5 units each: it narrows and moves with its slot
    EXPECT_NEAR(mark().width(), 1.5, 1e-9);
    EXPECT_NEAR(mark().left(), kX + 148.5, 1e-9);
    EXPECT_TRUE(near(drawnSlices()[99], QColor(0, 0, 0)));
    addSlices(400);   // 0.5 units: one unit from now on
    EXPECT_NEAR(mark().width(), 1, 1e-9);
    EXPECT_NEAR(mark().left(), kX + 49.5, 1e-9);
    // Taps a second apart make one black bar.
    tap();
    addSlices(1);
    tap();
    addSlices(1);
    const auto m = drawnMarks();
    ASSERT_EQ(m.size(), 3u);   // the first tap, the 300 mark, the two taps together
    EXPECT_NEAR(m[2].left, kX + 300.0 / 602 * 600, 0.1);
    EXPECT_NEAR(m[2].width(), 1 + 300.0 / 602, 0.1);
}

TEST_F(TrendBarTest, TheCallerMovesTheStripWithItsSlices) {
    make();
    addSlices(400);
    bar->group()->setPos(10, 100);
    EXPECT_NEAR(layer(TrendBar::kSlicesId)->contentBounds().left(), kX + 10, 1e-9);
    EXPECT_NEAR(markRects().at(0).left(), kX + 10 + 300.0 / 400 * 300, 1e-9);
    EXPECT_NEAR(drawnMarks()[0].left, kX + 10 + 225, 0.1);
    EXPECT_NEAR(bar->group()->contentBounds().top(), kY + 100 - 20, 1e-9);
    EXPECT_DOUBLE_EQ(bar->group()->height(), 40);
}

TEST_F(TrendBarTest, ResetEmptiesTheStripForgetsTheTapAndWaitsForTheNextColour) {
    make();
    state.lastHexColorOnBFV = QStringLiteral("3C8DBC");
    for (int i = 0; i < 320; ++i) EXPECT_TRUE(bar->addSliceOfLastBfvColor());
    ASSERT_EQ(bar->sliceCount(), 320);
    ASSERT_FALSE(drawnMarks().empty());
    tap();   // between two sessions
    bar->resetTrendBar();
    EXPECT_TRUE(sliceObjects().empty());
    EXPECT_TRUE(drawnMarks().empty());
    EXPECT_EQ(bar->sliceCount(), 0);
    EXPECT_TRUE(state.lastHexColorOnBFV.isEmpty());
    EXPECT_FALSE(bar->tapPending());

    // No slice until the meter gives a colour again.
    EXPECT_FALSE(bar->addSliceOfLastBfvColor());
    EXPECT_TRUE(sliceObjects().empty());
    state.lastHexColorOnBFV = QStringLiteral("E05A2B");
    for (int i = 0; i < 301; ++i) bar->addSliceOfLastBfvColor();
    const auto s = drawnSlices();
    ASSERT_EQ(s.size(), 301u);
    EXPECT_TRUE(near(s[0], colourOf(QStringLiteral("E05A2B"))));      // the tap before did not mark it
    EXPECT_TRUE(near(s[299], colourOf(QStringLiteral("E05A2B"))));
    EXPECT_TRUE(near(s[300], QColor(240, 240, 240)));                 // counting starts again
    EXPECT_EQ(drawnMarks().size(), 1u);
    EXPECT_NEAR(layer(TrendBar::kSlicesId)->xScale(), 300.0 / 301, 1e-12);
}

TEST_F(TrendBarTest, ANewStripReplacesTheOldOneAndTakesTheSlices) {
    make();
    addSlices(10);
    QPointer<plat::Group> old = bar->group();
    plat::Group* fresh = bar->create({.xx = 0, .yy = 200});
    EXPECT_TRUE(!old || old->isRemoved());
    EXPECT_NE(fresh, old.data());
    EXPECT_TRUE(sliceObjects().empty());
    bar->addNewLineToTrendBar(QStringLiteral("00FF00"));
    const auto live = liveSlices();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_NEAR(live[0]->contentBounds().center().y(), 200, 1e-9);
    EXPECT_NEAR(live[0]->contentBounds().width(), 300, 1e-9);
}

TEST_F(TrendBarTest, AnHourOfSlicesStillCoversTheStripInTheirColour) {
    // Over a dark screen: slices a twelfth of a unit wide must not let the
    // translucent background or the screen shine through.
    display.setBackgroundColor(13 / 255.0, 8 / 255.0, 48 / 255.0);
    make();
    for (int k = 1; k <= 3600; ++k) bar->addNewLineToTrendBar(k <= 1800 ? QStringLiteral("FF0000") : QStringLiteral("0000FF"));
    for (double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        const QImage img = display.render(scale);
        auto pixel = [&](double x) { return img.pixelColor(int((kX + x) * scale), int(kY * scale)); };
        // Marks every 25 units (each 300 slices); sample between them.
        for (double x : {12.0, 37.0, 62.0, 112.0, 137.0}) EXPECT_EQ(pixel(x), QColor(255, 0, 0)) << x;
        for (double x : {162.0, 187.0, 212.0, 287.0, 299.0}) EXPECT_EQ(pixel(x), QColor(0, 0, 255)) << x;
        EXPECT_TRUE(near(pixel(100.5), QColor(240, 240, 240)));   // the mark of slice 1201
        if (scale == 2) img.copy(0, int((kY - 25) * 2), 640, 100).save(outDir() + QStringLiteral("/trend_bar_3600.png"));
    }
    // What there is to draw stays small: one picture, a minute of rects, one object of marks.
    EXPECT_LE(sliceObjects().size(), size_t(TrendBar::kSlicesPerRun + 1));
    EXPECT_EQ(markRects().size(), 11u);
    EXPECT_EQ(drawnMarks(2).size(), 11u);
}

TEST_F(TrendBarTest, PictureOfASessionWithMarksIsSavedEvenOffTheScreen) {
    make();
    for (int k = 1; k <= 420; ++k) {
        if (k == 90 || k == 91 || k == 250) tap();
        // A BFV drifting through the ramp: blue, green, yellow, red and back.
        static const char* ramp[] = {"2B6CE0", "2BB5E0", "3CC24A", "E0D02B", "E0792B", "D63A2B"};
        bar->addNewLineToTrendBar(QString::fromLatin1(ramp[(k / 40) % 6]));
    }
    // Where another page keeps it: above the screen's top and hidden.
    bar->group()->setPos(200, -300);
    bar->group()->setVisible(false);
    const QString file = outDir() + QStringLiteral("/trend_bar.png");
    QFile::remove(file);
    ASSERT_TRUE(bar->saveImage(file, 3));
    EXPECT_FALSE(bar->group()->isVisible());
    const QImage img(file);
    ASSERT_FALSE(img.isNull());
    EXPECT_NEAR(img.width(), 300 * 3, 6);
    EXPECT_NEAR(img.height(), 40 * 3, 6);
    const double w = 300.0 / 420;
    auto at = [&](double x) { return img.pixelColor(int(x * 3), img.height() / 2); };
    EXPECT_TRUE(near(at(w * 10), colourOf(QStringLiteral("2B6CE0"))));
    EXPECT_TRUE(near(at(w * 89 + 0.5), QColor(0, 0, 0)));             // the two taps
    EXPECT_TRUE(near(at(w * 300 + 0.5), QColor(240, 240, 240)));      // the mark at 301
    EXPECT_TRUE(near(at(w * 415), colourOf(QStringLiteral("E0792B"))));
    EXPECT_FALSE(bar->saveImage(tmp.filePath(QStringLiteral("no/such/folder/x.png"))));
}

} // namespace
