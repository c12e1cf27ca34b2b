/*
 * Drives Scheduler on a FakeClock, so long spans of timers and frames run without waiting and land
 * on exact milliseconds. Tests register callbacks, move virtual time with advanceBy and then check
 * what ran, in which order and at what time. The callbacks run inside advanceBy, so registering
 * one changes no log or counter by itself.
 */
#include "platform/scheduler.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// clock and dispatcher stand before sched because its initializer takes both, and members are
// built in declaration order.
struct SchedulerTest : ::testing::Test {
    FakeClock clock;
    Dispatcher dispatcher;
    Scheduler sched{clock, &dispatcher};
    std::vector<QString> log;
};

TEST_F(SchedulerTest, TimersRunInDueOrderAndTiesInCreationOrder) {
    sched.performWithDelay(200, [&] { log.push_back("b200"); });
    sched.performWithDelay(100, [&] { log.push_back("a100"); });
    sched.performWithDelay(200, [&] { log.push_back("c200"); });
    // One millisecond short of 200, so just a100 may have run; the next step lands exactly on the
    // due time.
    sched.advanceBy(199);
    EXPECT_EQ(log, (std::vector<QString>{"a100"}));
    sched.advanceBy(1);
    EXPECT_EQ(log, (std::vector<QString>{"a100", "b200", "c200"}));
    EXPECT_EQ(sched.activeTimerCount(), 0);
}

TEST_F(SchedulerTest, CallbackSeesItsOwnDueTime) {
    std::vector<qint64> at;
    // Three runs, due at 250, 500 and 750. Inside a callback getTimer gives that due time, not the
    // 10000 at which the single advance ends.
    sched.performWithDelay(250, [&] { at.push_back(sched.getTimer()); }, 3);
    sched.advanceBy(10000);
    EXPECT_EQ(at, (std::vector<qint64>{250, 500, 750}));
    EXPECT_EQ(sched.getTimer(), 10000);
}

TEST_F(SchedulerTest, RepeatingTimerCountsAndCancelsFromInside) {
    std::vector<int> counts;
    TimerHandle h;
    // h is captured by reference because it is assigned only after the lambda is built; a copy
    // would keep the empty handle. The closing 0 makes the timer repeat without end.
    h = sched.performWithDelay(100, std::function<void(const TimerEvent&)>([&](const TimerEvent& e) {
                                   counts.push_back(e.count);
                                   if (e.count == 4) sched.cancel(h);
                               }), 0);
    sched.advanceBy(1000);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(sched.isActive(h));
    EXPECT_FALSE(sched.cancel(h));
}

TEST_F(SchedulerTest, PauseKeepsTheRemainingTime) {
    qint64 firedAt = -1;
    auto h = sched.performWithDelay(1000, [&] { firedAt = sched.getTimer(); });
    sched.advanceBy(300);
    ASSERT_TRUE(sched.pause(h));
    EXPECT_FALSE(sched.pause(h));
    sched.advanceBy(5000);
    EXPECT_EQ(firedAt, -1);
    // The pause came after 300 of 1000 ms, leaving 700. Resumed at 5300, the timer is due at 6000.
    ASSERT_TRUE(sched.resume(h));
    sched.advanceBy(699);
    EXPECT_EQ(firedAt, -1);
    sched.advanceBy(1);
    EXPECT_EQ(firedAt, 6000);
}

TEST_F(SchedulerTest, FramesAreThirtyASecondAndRunBeforeTimersAtEqualTimes) {
    int frames = 0;
    qint64 lastFrameTime = 0;
    sched.addEnterFrame([&](const FrameEvent& e) {
        ++frames;
        lastFrameTime = e.time;
        log.push_back(QStringLiteral("frame%1").arg(e.time));
    });
    sched.performWithDelay(100, [&] { log.push_back("timer100"); });
    sched.advanceBy(1000);
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(lastFrameTime, 1000);
    // 100 ms is frame 3: the frame comes first.
    auto it = std::find(log.begin(), log.end(), QStringLiteral("timer100"));
    ASSERT_NE(it, log.end());
    EXPECT_EQ(*(it - 1), QStringLiteral("frame100"));
}

TEST_F(SchedulerTest, FrameListenerCanRemoveItselfAndAddAnother) {
    int a = 0, b = 0;
    int idA = 0;
    idA = sched.addEnterFrame([&](const FrameEvent&) {
        ++a;
        sched.removeEnterFrame(idA);
        sched.addEnterFrame([&](const FrameEvent&) { ++b; });
    });
    sched.advanceBy(100);   // three frames
    // The first frame runs a. The listener it adds waits for the next frame, so b counts frames
    // two and three.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST_F(SchedulerTest, ExceptionInACallbackIsReportedAndTimeGoesOn) {
    QStringList errors;
    dispatcher.setErrorSink([&](const QString& where, const QString& what) { errors << where + ": " + what; });
    int after = 0;
    sched.performWithDelay(10, [] { throw std::runtime_error("boom"); });
    sched.performWithDelay(20, [&] { ++after; });
    sched.advanceBy(50);
    EXPECT_EQ(after, 1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), QStringLiteral("timer: boom"));
}

TEST_F(SchedulerTest, WallClockMovesWithVirtualTime) {
    FakeClock c(QDateTime(QDate(2026, 3, 7), QTime(23, 59, 58), Qt::UTC));
    Scheduler s(c);
    EXPECT_EQ(s.date("%y%m%d_%H%M%S", true), QStringLiteral("260307_235958"));
    // 23:59:58 plus 2.5 s is half a second past midnight, so the day changes too.
    s.advanceBy(2500);
    EXPECT_EQ(s.date("%y%m%d_%H%M%S", true), QStringLiteral("260308_000000"));
    EXPECT_EQ(s.date("%Y-%m-%d %I:%M %p %a %b", true), QStringLiteral("2026-03-08 12:00 AM Sun Mar"));
    EXPECT_EQ(s.nowLocal().toUTC(), s.nowUtc());
}

TEST_F(SchedulerTest, AnHourOfVirtualTimeRunsEveryEvent) {
    int ticks = 0, frames = 0;
    sched.performWithDelay(100, [&] { ++ticks; }, 0);
    sched.addEnterFrame([&](const FrameEvent&) { ++frames; });
    sched.advanceBy(3600 * 1000);
    // 3,600,000 / 100 gives 36,000 ticks and 3600 s at 30 a second gives 108,000 frames, so
    // rounded frame times must not drift.
    EXPECT_EQ(ticks, 36000);
    EXPECT_EQ(frames, 108000);
}

} // namespace
