// The trend strip, read back from the display tree: the slices in order with
// their colours and content bounds, the marks in front, the tap and the reset.
#include "training/trendBar.h"

#include "core/AppState.h"
#include "core/convertcolor.h"
#include "support/platform_options.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    std::vector<plat::DisplayObject*> slices() const {
        std::vector<plat::DisplayObject*> out;
        if (plat::Group* g = layer(TrendBar::kSlicesId)) collect(g, out);
        return out;
    }
    std::vector<plat::DisplayObject*> marks() const {
        std::vector<plat::DisplayObject*> out;
        if (plat::Group* g = layer(TrendBar::kMarksId)) collect(g, out);
        return out;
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
        EXPECT_TRUE(slices().empty());
    }
}

TEST_F(TrendBarTest, EveryThreeHundredSlicesANearWhiteMarkTakesTheColour) {
    make();
    addSlices(700);
    const auto s = slices();
    ASSERT_EQ(s.size(), 700u);
    EXPECT_EQ(bar->sliceCount(), 700);
    for (int k = 1; k <= 700; ++k) {
        const bool mark = k == 301 || k == 601;
        EXPECT_EQ(s[size_t(k - 1)]->fillColor(), colourOf(mark ? QStringLiteral("F0F0F0") : colourFor(k))) << "slice " << k;
    }
    // The marks again in front, in the order they came.
    const auto m = marks();
    ASSERT_EQ(m.size(), 2u);
    for (auto* mark : m) EXPECT_EQ(mark->fillColor(), colourOf(QStringLiteral("F0F0F0")));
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
        const auto s = slices();
        ASSERT_EQ(int(s.size()), c.before + c.after);
        std::vector<int> black, nearWhite;
        for (int k = 1; k <= int(s.size()); ++k) {
            if (s[size_t(k - 1)]->fillColor() == colourOf(QStringLiteral("000000"))) black.push_back(k);
            if (s[size_t(k - 1)]->fillColor() == colourOf(QStringLiteral("F0F0F0"))) nearWhite.push_back(k);
        }
        EXPECT_EQ(black, c.black);
        EXPECT_EQ(nearWhite, c.nearWhite);
        EXPECT_EQ(marks().size(), c.black.size() + c.nearWhite.size());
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
    const auto s = slices();
    ASSERT_EQ(s.size(), 1000u);
    for (size_t i = 0; i < s.size(); ++i) {
        const QRectF b = s[i]->contentBounds();
        ASSERT_NEAR(b.width(), 0.3, 0.3 * TrendBar::kUnderlap + 1e-9) << "slice " << i + 1;
        ASSERT_NEAR(b.left(), kX + 0.3 * double(i), 1e-9) << "slice " << i + 1;
        ASSERT_DOUBLE_EQ(b.height(), 40);
    }
    EXPECT_NEAR(s.back()->contentBounds().width(), 0.3, 1e-9);
    EXPECT_NEAR(s.back()->contentBounds().right(), kX + 300, 1e-9);

    const auto m = marks();
    const std::vector<int> markSlices{151, 301, 601, 901};
    ASSERT_EQ(m.size(), markSlices.size());
    for (size_t i = 0; i < m.size(); ++i) {
        SCOPED_TRACE(markSlices[i]);
        const QRectF b = m[i]->contentBounds();
        EXPECT_NEAR(b.width(), 1, 1e-9);
        EXPECT_NEAR(b.left(), kX + 0.3 * (markSlices[i] - 1), 1e-9);
        EXPECT_DOUBLE_EQ(b.height(), 40);
        // In front of the slices it covers.
        EXPECT_EQ(display.topMostAt(b.center().x(), kY), m[i]);
        EXPECT_EQ(display.topMostAt(b.left() + 0.95, kY), m[i]);
    }
    EXPECT_EQ(m[0]->fillColor(), colourOf(QStringLiteral("000000")));
    EXPECT_EQ(m[1]->fillColor(), colourOf(QStringLiteral("F0F0F0")));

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
    const auto m = marks();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NEAR(m[0]->contentBounds().width(), 3, 1e-9);
    EXPECT_NEAR(m[0]->contentBounds().left(), kX + 297, 1e-9);
    addSlices(100);   // 1.5 units each: it narrows and moves with its slot
    EXPECT_NEAR(m[0]->contentBounds().width(), 1.5, 1e-9);
    EXPECT_NEAR(m[0]->contentBounds().left(), kX + 148.5, 1e-9);
    EXPECT_NEAR(slices()[99]->contentBounds().left(), kX + 148.5, 1e-9);
    addSlices(400);   // 0.5 units: one unit from now on
    EXPECT_NEAR(m[0]->contentBounds().width(), 1, 1e-9);
    EXPECT_NEAR(m[0]->contentBounds().left(), kX + 49.5, 1e-9);
}

TEST_F(TrendBarTest, TheCallerMovesTheStripWithItsSlices) {
    make();
    addSlices(400);
    bar->group()->setPos(10, 100);
    EXPECT_NEAR(slices()[0]->contentBounds().left(), kX + 10, 1e-9);
    EXPECT_NEAR(marks()[0]->contentBounds().left(), kX + 10 + 300.0 / 400 * 300, 1e-9);
    EXPECT_NEAR(bar->group()->contentBounds().top(), kY + 100 - 20, 1e-9);
    EXPECT_DOUBLE_EQ(bar->group()->height(), 40);
}

TEST_F(TrendBarTest, ResetEmptiesTheStripForgetsTheTapAndWaitsForTheNextColour) {
    make();
    state.lastHexColorOnBFV = QStringLiteral("3C8DBC");
    for (int i = 0; i < 320; ++i) EXPECT_TRUE(bar->addSliceOfLastBfvColor());
    ASSERT_EQ(slices().size(), 320u);
    tap();   // between two sessions
    bar->resetTrendBar();
    EXPECT_TRUE(slices().empty());
    EXPECT_TRUE(marks().empty());
    EXPECT_EQ(bar->sliceCount(), 0);
    EXPECT_TRUE(state.lastHexColorOnBFV.isEmpty());
    EXPECT_FALSE(bar->tapPending());

    // No slice until the meter gives a colour again.
    EXPECT_FALSE(bar->addSliceOfLastBfvColor());
    EXPECT_TRUE(slices().empty());
    state.lastHexColorOnBFV = QStringLiteral("E05A2B");
    for (int i = 0; i < 301; ++i) bar->addSliceOfLastBfvColor();
    const auto s = slices();
    ASSERT_EQ(s.size(), 301u);
    EXPECT_EQ(s[0]->fillColor(), colourOf(QStringLiteral("E05A2B")));   // the tap before did not mark it
    EXPECT_EQ(s[300]->fillColor(), colourOf(QStringLiteral("F0F0F0")));   // counting starts again
    EXPECT_NEAR(s[0]->contentBounds().width(), 300.0 / 301, 1e-3);
    EXPECT_EQ(marks().size(), 1u);
}

TEST_F(TrendBarTest, ANewStripReplacesTheOldOneAndTakesTheSlices) {
    make();
    addSlices(10);
    QPointer<plat::Group> old = bar->group();
    plat::Group* fresh = bar->create({.xx = 0, .yy = 200});
    EXPECT_TRUE(!old || old->isRemoved());
    EXPECT_NE(fresh, old.data());
    EXPECT_TRUE(slices().empty());
    bar->addNewLineToTrendBar(QStringLiteral("00FF00"));
    ASSERT_EQ(slices().size(), 1u);
    EXPECT_NEAR(slices()[0]->contentBounds().center().y(), 200, 1e-9);
    EXPECT_NEAR(slices()[0]->contentBounds().width(), 300, 1e-9);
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
    }
}

TEST_F(TrendBarTest, PictureOfASessionWithMarks) {
    make();
    for (int k = 1; k <= 420; ++k) {
        if (k == 90 || k == 91 || k == 250) tap();
        // A BFV drifting through the ramp: blue, green, yellow, red and back.
        static const char* ramp[] = {"2B6CE0", "2BB5E0", "3CC24A", "E0D02B", "E0792B", "D63A2B"};
        bar->addNewLineToTrendBar(QString::fromLatin1(ramp[(k / 40) % 6]));
    }
    bar->group()->setPos(0, 0);
    const QString file = outDir() + QStringLiteral("/trend_bar.png");
    ASSERT_TRUE(display.captureGroup(*bar->group(), file, 3));
    const QImage img(file);
    ASSERT_FALSE(img.isNull());
    EXPECT_NEAR(img.width(), 300 * 3, 6);
    EXPECT_NEAR(img.height(), 40 * 3, 6);
}

} // namespace
