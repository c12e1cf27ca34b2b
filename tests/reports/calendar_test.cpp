/*
 * Drives the month calendar with simulated touches on an offscreen display, then opens the same
 * calendar as a modal overlay in the running app. The first tests build the view directly and hand
 * it a fixed today, so its titles and marks do not depend on the clock, while the overlay test
 * takes the date from the app's scheduler. Picked days arrive through a callback and are collected
 * in the fixture. Slides and closing run on scheduler time, so a test has to advance it before it
 * looks at the result.
 */
#include "reports/newCalendarView.h"

#include "support/display_probe.h"
#include "support/platform_options.h"

#include <gtest/gtest.h>

using reports::NewCalendarView;

namespace {

struct CalendarTest : ::testing::Test {
    // Must stay declared before the platform, whose initialiser uses it. Destruction runs in
    // reverse, so the directory outlives the platform.
    QTemporaryDir tmp;
    std::unique_ptr<plat::Platform> platform = std::make_unique<plat::Platform>(offscreenPlatform(tmp));
    std::vector<std::tuple<int, int, int>> picked;

    // The callback captures the fixture, so the view must not outlive it; the tests hold it in a
    // local that goes at the end of the test body.
    std::unique_ptr<NewCalendarView> make(NewCalendarView::Date chosen, int month, int year, QDate today) {
        return std::make_unique<NewCalendarView>(
            NewCalendarView::Deps{.display = platform->display(),
                                  .scheduler = platform->scheduler(),
                                  .transitions = platform->transitions(),
                                  .today = today},
            &platform->display().stage(), chosen, month, year,
            [this](int d, int m, int y) { picked.emplace_back(d, m, y); });
    }
    // Touches at 160, moves half way, then the full distance, and lets go there: -100 goes 160,
    // 110, 60. The advance gives a page slide time to end, since a touch during a slide is
    // ignored.
    void drag(double dx) {
        plat::Display& d = platform->display();
        d.touchBegan(160, 200);
        d.touchMoved(160 + dx / 2, 200);
        d.touchMoved(160 + dx, 200);
        d.touchEnded(160 + dx, 200);
        platform->scheduler().advanceBy(300);
    }
};

} // namespace

TEST_F(CalendarTest, AMonthHasFiveWeeksOrSixWhenItsDaysAndFirstWeekdayPassThirtySix) {
    struct Case {
        int month, year, weeks;
    };
    // May 2027 starts on a Saturday (7): 31 + 7 = 38; February 2026 on a Sunday: 28 + 1;
    // January 2027 on a Friday: 31 + 6 = 37; October 2026 on a Thursday: 31 + 5 = 36, not above.
    const Case cases[] = {{5, 2027, 6}, {2, 2026, 5}, {8, 2026, 6}, {1, 2027, 6}, {10, 2026, 5}, {3, 2026, 5}};
    // A first weekday of 1 (Sunday) leaves no empty cell, so five rows of 7 hold days plus weekday
    // up to 36. February 2026 would fill four rows exactly, and five are still expected.
    for (const Case& c : cases) EXPECT_EQ(NewCalendarView::weeksOf(c.month, c.year), c.weeks) << c.month << "/" << c.year;
    EXPECT_EQ(NewCalendarView::monthName(12), "December");
}

TEST_F(CalendarTest, PickingADayMarksItAndCallsBackWithoutChangingTheChosenDate) {
    // Chosen day and today differ within one month, so both marks can show at once.
    auto cal = make({15, 3, 2026}, 3, 2026, QDate(2026, 3, 4));
    plat::Display& d = platform->display();
    EXPECT_EQ(probe::textOf(d, "calendarTitle"), "March 2026");
    EXPECT_TRUE(probe::shows(d, "calendarChosen"));
    EXPECT_TRUE(probe::shows(d, "calendarToday"));
    // Days of the neighbouring months on the page are not pickable.
    EXPECT_EQ(d.findById("calendarDay32"), nullptr);
    ASSERT_TRUE(probe::tap(d, "calendarDay20"));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], std::make_tuple(20, 3, 2026));
    EXPECT_TRUE(probe::shows(d, "calendarPicked"));
    EXPECT_FALSE(probe::shows(d, "calendarChosen"));
}

TEST_F(CalendarTest, ADragPastSixtyPixelsTurnsTheMonthAcrossTheYearAndAShortOneSlidesBack) {
    auto cal = make({31, 12, 2026}, 12, 2026, QDate(2026, 12, 29));
    drag(-100);
    EXPECT_EQ(cal->shownMonth(), 1);
    EXPECT_EQ(cal->shownYear(), 2027);
    EXPECT_EQ(probe::textOf(platform->display(), "calendarTitle"), "January 2027");
    // 40 is short of sixty: the month stays and the page comes back to 0.
    drag(40);
    EXPECT_EQ(cal->shownMonth(), 1);
    EXPECT_DOUBLE_EQ(platform->display().findById("calendarPages")->x(), 0);
    // Two turns back from January 2027: December 2026, then November.
    drag(100);
    drag(100);
    EXPECT_EQ(cal->shownMonth(), 11);
    EXPECT_EQ(cal->shownYear(), 2026);
    // No touch is taken while a page slides.
    cal->nextObject();
    EXPECT_TRUE(cal->isSliding());
    drag(-100);
    EXPECT_EQ(cal->shownMonth(), 12) << "one slide, not two";
}

#include "app/main.h"
#include "core/AppState.h"
#include "support/app_fixture.h"

namespace {
struct CalendarPopupTest : AppFixture {};
} // namespace

TEST_F(CalendarPopupTest, TheOverlayHidesTheBottomBarUntilATapOnTheBackdropClosesIt) {
    startApp();
    advance(0.5);
    plat::SceneManager& scenes = app->platform().scenes();
    plat::Display& d = app->platform().display();
    ASSERT_TRUE(scenes.showOverlay(reports::CalendarPopup::kSceneName, {.isModal = true}));
    advance(0.6);
    ASSERT_NE(app->state().bottomBarGrp, nullptr);
    EXPECT_FALSE(app->state().bottomBarGrp->isVisible());
    const QDate today = app->platform().scheduler().nowLocal().date();
    EXPECT_EQ(probe::textOf(d, "calendarTitle"),
              reports::NewCalendarView::monthName(today.month()) + " " + QString::number(today.year()));
    EXPECT_TRUE(probe::shows(d, "calendarChosen"));
    probe::touchAt(d, {20, d.contentHeight() - 10});   // the backdrop, below the calendar
    // Closing takes time: the overlay is still there shortly after the tap.
    advance(0.05);
    EXPECT_EQ(scenes.getSceneName("overlay"), reports::CalendarPopup::kSceneName);
    advance(0.7);
    EXPECT_EQ(scenes.getSceneName("overlay"), "");
    EXPECT_TRUE(app->state().bottomBarGrp->isVisible());
}
