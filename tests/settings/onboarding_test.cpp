// The onboarding introduction as a component: the pager's flick and settle
// rules, its check box and its close.
#include "settings_fixture.h"

#include "core/settingsData.h"
#include "settings/onBoarding.h"
#include "settings/springboard.h"

namespace {

using settings::OnBoarding;
using settings::Springboard;

TEST(SpringboardRules, AFlickTurnsOnePageAndASlowOrShortSwipeSettlesOnTheNearest) {
    const double W = 320;
    struct Case {
        int current;
        qint64 ms;
        double travel;    // positive: the finger moved left
        double offset;    // the content's leftward scroll distance at the end
        std::optional<int> target;
    };
    const Case cases[] = {
        {3, 250, 40, 2 * W + 40, 4},            // a flick to the left
        {3, 250, -40, 2 * W - 40, 2},           // to the right
        {10, 250, 40, 9 * W + 40, std::nullopt},   // past the last page: back to it
        {1, 250, -40, -40, std::nullopt},          // before the first
        {2, 250, 20, 1.6 * W, 3},               // too short: 60 % past page 2
        {2, 400, 40, 1.6 * W, 3},               // too slow
        {2, 400, 40, 1.5 * W, 2},               // exactly half a page past page 2
        {2, 300, 30, 1.1 * W, 3},               // the limits of a flick count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current * 1000 + c.ms);
        EXPECT_EQ(Springboard::targetPage(c.current, 10, c.ms, c.travel, c.offset, W), c.target);
    }
}

struct OnBoardingTest : SettingsFixture {
    // The introduction under a name of the test's, with or without a callback.
    void open(std::function<void()> callback) {
        plat::SceneManager& scenes = app->platform().scenes();
        struct Blank : plat::Scene {};
        scenes.registerScene("testMain", [] { return std::make_unique<Blank>(); });
        scenes.registerScene("testIntro", [this, callback] {
            return std::make_unique<OnBoarding>(OnBoarding::Deps{.platform = app->platform(),
                                                                 .settings = app->settings(),
                                                                 .toolkit = *app->toolkit(),
                                                                 .busy = app->busy(),
                                                                 .mainSceneName = "testMain",
                                                                 .callbackfunc = callback});
        });
        scenes.showOverlay("testIntro", {QStringLiteral("fade"), 100});
        advance(0.3);
    }
    OnBoarding* intro() { return dynamic_cast<OnBoarding*>(app->platform().scenes().getScene("testIntro")); }
    // A swipe by dx over ms milliseconds in the middle of the screen.
    void swipe(double dx, int ms) {
        plat::Display& d = display();
        const double y = d.contentHeight() / 2, x0 = d.contentWidth() / 2;
        d.touchBegan(x0, y);
        const int steps = 5;
        for (int i = 1; i <= steps; ++i) {
            advance(ms / 1000.0 / steps);
            d.touchMoved(x0 + dx * i / steps, y);
        }
        d.touchEnded(x0 + dx, y);
        advance(0.4);
    }
};

TEST_F(OnBoardingTest, PicturesForTheScreenShapeAndTheFirstPageAtOnce) {
    EXPECT_EQ(OnBoarding::pictureFile(OnBoarding::familyFor(true, false), 3), "onBoarding/images/iPad3.jpg");
    EXPECT_EQ(OnBoarding::pictureFile(OnBoarding::familyFor(false, true), 9), "onBoarding/images/iPhoneX9.jpg");
    EXPECT_EQ(OnBoarding::familyFor(false, false).name, "iPhone");
    start();
    open({});
    ASSERT_TRUE(intro() && intro()->pager());
    EXPECT_EQ(intro()->pager()->page(), 1);
    auto* pic = qobject_cast<plat::Image*>(display().findById("onBoardingPicture1"));
    ASSERT_TRUE(pic);
    EXPECT_TRUE(pic->isLoaded());
    EXPECT_DOUBLE_EQ(pic->width(), display().contentWidth() - 40);
    EXPECT_NEAR(pic->height(), pic->width() * 1334 / 750, 1e-6);
    EXPECT_DOUBLE_EQ(display().findById("onBoardingDot1")->xScale(), 2);
}

TEST_F(OnBoardingTest, SwipesTurnPagesAndThePageDotFollows) {
    start();
    open({});
    Springboard* pager = intro()->pager();
    pager->goToPage(3, 0);
    swipe(-40, 250);   // a flick to the left
    EXPECT_EQ(pager->page(), 4);
    EXPECT_DOUBLE_EQ(display().findById("onBoardingDot4")->xScale(), 2);
    EXPECT_DOUBLE_EQ(display().findById("onBoardingDot3")->xScale(), 1);
    swipe(40, 250);
    EXPECT_EQ(pager->page(), 3);
    swipe(-20, 250);   // too short: back to the nearest page
    EXPECT_EQ(pager->page(), 3);
    EXPECT_DOUBLE_EQ(pager->offset(), 2 * display().contentWidth());
    pager->goToPage(10, 0);
    swipe(-40, 250);
    EXPECT_EQ(pager->page(), 10);
    pager->goToPage(1, 0);
    swipe(40, 250);
    EXPECT_EQ(pager->page(), 1);
}

TEST_F(OnBoardingTest, TheCheckBoxSavesTheOppositeAtOnceAndCloseWithoutCallbackOpensTheMainScreen) {
    start();
    open({});
    intro()->pager()->goToPage(10, 0);
    tapId("Checkbox");
    EXPECT_FALSE(stored().value("showOnBoarding").toBool(true));
    tapId("Checkbox");
    EXPECT_TRUE(stored().value("showOnBoarding").toBool(false));
    tapId("onBoardingClose", 0.5);
    EXPECT_EQ(app->platform().scenes().getSceneName("current"), "testMain");
    EXPECT_FALSE(display().findById("onBoardingPages"));
}

TEST_F(OnBoardingTest, CloseCallsTheCompletionCallbackWhenThereIsOne) {
    start();
    int called = 0;
    open([&] { ++called; });
    intro()->pager()->goToPage(10, 0);
    tapId("onBoardingClose", 0.2);
    EXPECT_EQ(called, 1);
    EXPECT_NE(app->platform().scenes().getSceneName("current"), "testMain");
}

} // namespace
