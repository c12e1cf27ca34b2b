// The busy overlay on virtual time: countdown, time-out, stop, the veils and touch blocking.
#include "toolkit_fixture.h"

using namespace toolkit_test;

namespace {

// The fixture base is constructed before busy, so platform is ready for its initialiser, and busy
// is destroyed first.
struct BusyTest : ToolkitFixture {
    ActivityIndicator busy{{.platform = platform, .fontName = "Lexend-Regular.ttf", .appBuild = "578"}};
    // Neither group() nor the cast is checked, so call this only while an overlay is up.
    plat::Rect* veil() const { return static_cast<plat::Rect*>(busy.group()->findById("activityVeil")); }
};

TEST_F(BusyTest, ACountdownOfFiveShowsFiveToZeroAndClosesASecondAfterZero) {
    // Taken before start() so that the closing check compares against timers the overlay didn't
    // create.
    const int platformTimers = sched.activeTimerCount();   // the audio mixer's tick
    ActivityIndicatorOptions o;
    o.showCount = true;
    o.startCount = 5;
    busy.start(o);
    QStringList shown{busy.countText()};
    for (int s = 1; s <= 5; ++s) {
        advance(1000);
        shown << busy.countText();
    }
    EXPECT_EQ(shown, (QStringList{"5", "4", "3", "2", "1", "0"}));
    // The loop ends at 5000 ms with 0 on show. The overlay must last through 5999 ms and close at
    // 6000 ms, which pins the extra second to the millisecond.
    advance(999);
    EXPECT_TRUE(busy.isUp());
    advance(1);
    EXPECT_FALSE(busy.isUp()) << "-1 is never shown";
    EXPECT_EQ(sched.activeTimerCount(), platformTimers) << "no timer outlives the overlay";
}

TEST_F(BusyTest, WithoutItsTimerTheNumberStaysUntilTheCallerChangesIt) {
    ActivityIndicatorOptions o;
    o.showCount = true;
    o.startCount = 3;
    o.withTimer = false;
    busy.start(o);
    // Far longer than a running countdown from 3 would need, so an unchanged number shows that
    // nothing ticks.
    advance(10000);
    EXPECT_EQ(busy.countText(), "3");
    busy.updateText(2);
    EXPECT_EQ(busy.countText(), "2");
    busy.stop();
    // With no overlay up the update is ignored, and countText() reads as empty.
    busy.updateText("7");
    EXPECT_EQ(busy.countText(), "");
    busy.stop();   // harmless
}

TEST_F(BusyTest, ATimeOutClosesAGreyTranslucentOverlay) {
    ActivityIndicatorOptions o;
    o.timeOut = 5000;
    busy.start(o);
    EXPECT_EQ(veil()->fillColor(), QColor::fromRgbF(0.5, 0.5, 0.5, 0.6));
    // Without showCount the count object isn't created at all, rather than left blank.
    EXPECT_FALSE(busy.group()->findById("activityCount"));
    EXPECT_EQ(busy.messageText(), "");
    auto* wheel = busy.group()->findById("activitySpinner");
    EXPECT_NEAR(wheel->width(), 200, 1e-9);
    advance(100);
    // Two 50 ms steps fit in 100 ms, giving 2 x 30 = 60 degrees.
    EXPECT_NEAR(wheel->rotation(), 60, 1e-9) << "30 degrees every 50 ms";
    // 100 + 4899 = 4999 ms, one short of the time-out; the next millisecond closes it.
    advance(4899);
    EXPECT_TRUE(busy.isUp());
    advance(1);
    EXPECT_FALSE(busy.isUp());
}

TEST_F(BusyTest, TheBackgroundOptions) {
    struct Case { bool background, splash; QColor veil; bool launch; };
    // With both flags set the veil is grey again and the launch picture appears; the solid colour
    // belongs to showBackground alone.
    const Case cases[] = {{false, false, QColor::fromRgbF(0.5, 0.5, 0.5, 0.6), false},
                          {true, false, QColor::fromRgbF(137 / 255.0, 31 / 255.0, 192 / 255.0), false},
                          {true, true, QColor::fromRgbF(0.5, 0.5, 0.5, 0.6), true}};
    for (const Case& c : cases) {
        // Labels a failure 0, 2 or 3 for the three rows, in order.
        SCOPED_TRACE(c.background * 2 + c.splash);
        ActivityIndicatorOptions o;
        o.showBackground = c.background;
        o.showSplashBackground = c.splash;
        busy.start(o);
        EXPECT_EQ(veil()->fillColor(), c.veil);
        EXPECT_EQ(bool(busy.group()->findById("splashImage")), c.launch);
        if (c.launch) {
            auto* build = static_cast<plat::Text*>(busy.group()->findById("splashBuild"));
            EXPECT_EQ(build->text(), "V-578");
            EXPECT_NEAR(build->contentBounds().left(), 5, 1e-6);
            EXPECT_NEAR(build->contentBounds().bottom(), H() - 5, 1e-6);
        }
        // Needed between rows, because start() changes nothing while an overlay is up.
        busy.stop();
    }
}

TEST_F(BusyTest, ASecondStartChangesNothingAndTouchesReachNothingBelow) {
    int below = 0;
    auto* under = d.newRect(nullptr, 50, 50, 80, 80);
    // Both listeners raise the same counter, so one tap may add more than one. That is why the
    // last check asks for more than 0 and not for an exact number.
    under->addTouchListener([&](plat::TouchEvent&) { return ++below, true; });
    under->addTapListener([&](plat::TapEvent&) { return ++below, true; });
    ActivityIndicatorOptions first;
    first.timeOut = 3000;
    busy.start(first);
    plat::Group* g = busy.group();
    ActivityIndicatorOptions second;
    second.message = "Uploading";
    second.showCount = true;
    second.startCount = 9;
    busy.start(second);
    // The same group pointer shows that the overlay was kept, not rebuilt with the second options.
    EXPECT_EQ(busy.group(), g);
    EXPECT_EQ(busy.messageText(), "");
    EXPECT_EQ(busy.countText(), "");
    tapAt({50, 50});
    EXPECT_EQ(below, 0);
    // A countdown from 9 would last 10 seconds, so closing at 3000 ms can only come from the first
    // options.
    advance(3000);
    EXPECT_FALSE(busy.isUp()) << "the first overlay's timers stand";
    tapAt({50, 50});
    EXPECT_GT(below, 0);
}

TEST_F(BusyTest, AnOverlayRemovedFromOutsideTakesItsTimersAlong) {
    const int platformTimers = sched.activeTimerCount();
    ActivityIndicatorOptions first;
    first.timeOut = 3000;
    first.showCount = true;
    first.startCount = 9;
    busy.start(first);
    busy.group()->removeSelf();   // e.g. a caller clearing the top layer
    EXPECT_FALSE(busy.isUp());
    // The timers may take until the clock next moves to end, so the count is read after a short
    // advance.
    advance(100);
    EXPECT_EQ(sched.activeTimerCount(), platformTimers) << "its timers end with it";
    busy.start();                  // a new overlay, no time-out of its own
    // Passes both moments at which the removed overlay would have closed: its time-out at 3000 ms
    // and its countdown's end at 10000 ms.
    advance(12000);
    EXPECT_TRUE(busy.isUp()) << "the first overlay's timers must not end the second";
    busy.stop();
    advance(1);
    EXPECT_EQ(sched.activeTimerCount(), platformTimers);
}

TEST_F(BusyTest, AMessageSitsOnTheWheelsTopEdge) {
    ActivityIndicatorOptions o;
    o.message = "Loading Report";
    busy.start(o);
    EXPECT_EQ(busy.messageText(), "Loading Report");
    auto* m = busy.group()->findById("activityMessage");
    // The wheel is 200 across and centred, so its top edge lies 100 above the middle of the
    // display.
    EXPECT_NEAR(m->contentBounds().center().y(), H() / 2 - 100, 1e-6);
    EXPECT_NEAR(m->contentBounds().center().x(), W() / 2, 1e-6);
    busy.updateMessage("Almost there");
    EXPECT_EQ(busy.messageText(), "Almost there");
}

} // namespace
