/*
 * Checks the easing curves as plain functions, then drives transitions on display objects by
 * advancing a virtual clock. Property values change on frame events, while delays and completions
 * are checked against exact virtual times, so a test can stop one millisecond before an end.
 * Callbacks append to a shared log or note the time, which shows both their order and that none
 * ran when it should not. The rest covers cancelling, pausing, objects removed midway and
 * callbacks that throw.
 */
#include "platform/transition.h"
#include "display_fixture.h"

#include <gtest/gtest.h>

using namespace plat;
using namespace plat::testing;

namespace {

struct TransitionTest : DisplayFixture {
    Transitions transitions{sched, dispatcher};
    std::vector<QString> log;
    // Starts at position 0, 0, so in tests that do not move it first, a coordinate equals the
    // distance travelled.
    Rect* box = display.newRect(nullptr, 0, 0, 10, 10);
};

TEST(EasingTest, CurvesStartAtZeroEndAtOneAndHaveTheirShape) {
    const char* names[] = {"linear", "inQuad", "outQuad", "inOutQuad", "inCubic", "outCubic", "inOutCubic",
                           "inQuart", "outQuart", "inOutQuart", "inQuint", "outQuint", "inOutQuint", "inSine",
                           "outSine", "inOutSine", "inExpo", "outExpo", "inOutExpo", "inCirc", "outCirc",
                           "inOutCirc", "inBack", "outBack", "inOutBack", "inBounce", "outBounce", "inOutBounce",
                           "inElastic", "outElastic", "inOutElastic"};
    // Holds for all names, including the curves that overshoot on the way. The usual exponential
    // formula 2^(10(t-1)) gives 1/1024 at 0, far outside this tolerance, so such a curve needs its
    // ends pinned.
    for (const char* n : names) {
        const auto f = easing::byName(n);
        EXPECT_NEAR(f(0), 0, 1e-9) << n;
        EXPECT_NEAR(f(1), 1, 1e-9) << n;
    }
    // Points worked out by hand that tell the curves apart. inOutQuad at 0.25 is 2 * 0.25^2 =
    // 0.125; inOutCubic at 0.75 is 1 - 4 * 0.25^3 = 0.9375; inExpo at 0.5 is 2^-5 = 1/32.
    struct Mid {
        double (*fn)(double);
        double t, want;
    } mids[] = {
        {easing::inQuad, 0.5, 0.25},      {easing::outQuad, 0.5, 0.75},   {easing::inOutQuad, 0.25, 0.125},
        {easing::inCubic, 0.5, 0.125},    {easing::outCubic, 0.5, 0.875}, {easing::inOutCubic, 0.75, 0.9375},
        {easing::inSine, 1.0 / 3, 1 - std::cos(M_PI / 6)}, {easing::outSine, 0.5, std::sin(M_PI / 4)},
        {easing::inOutSine, 0.5, 0.5},    {easing::inExpo, 0.5, 1.0 / 32}, {easing::outExpo, 0.5, 1 - 1.0 / 32},
        {easing::outBounce, 0.5, 0.765625}, {easing::linear, 0.3, 0.3},
    };
    for (const Mid& m : mids) EXPECT_NEAR(m.fn(m.t), m.want, 1e-9) << m.t;
    // Overshooting curves leave 0..1 on the way.
    EXPECT_GT(easing::outBack(0.7), 1.0);
    EXPECT_LT(easing::inBack(0.3), 0.0);
    EXPECT_GT(easing::outElastic(0.1), 1.0);
    // An unknown name falls back to the linear curve instead of failing.
    EXPECT_EQ(easing::byName("noSuchCurve")(0.3), 0.3);
}

TEST_F(TransitionTest, MovesOnFrameEventsAndEndsOnTheTargetAtItsTime) {
    qint64 doneAt = -1;
    DisplayObject* doneWith = nullptr;
    transitions.to(box, {.time = 300,
                         .props = {{Prop::X, 100}, {Prop::Alpha, 0.2}, {Prop::Width, 40}},
                         .onComplete = [&](DisplayObject* o) {
                             doneAt = sched.getTimer();
                             doneWith = o;
                         }});
    sched.advanceBy(150);   // the last frame was at 133 ms
    // The value belongs to the last frame, not to the clock: 100 * 133 / 300 is about 44.3, where
    // 150 ms would have given 50.
    EXPECT_DOUBLE_EQ(box->x(), 100.0 * 133 / 300);
    EXPECT_EQ(doneAt, -1);
    sched.advanceBy(149);
    EXPECT_LT(box->x(), 100);
    sched.advanceBy(1);
    EXPECT_EQ(doneAt, 300);
    EXPECT_EQ(doneWith, box);
    // Compared exactly, without a tolerance: the end must be the target itself and not a rounded
    // interpolation.
    EXPECT_EQ(box->x(), 100);
    EXPECT_EQ(box->alpha(), 0.2);
    EXPECT_EQ(box->width(), 40);
    EXPECT_EQ(transitions.activeCount(), 0);
}

TEST_F(TransitionTest, EasingShapesTheWayNotTheEnd) {
    // Two transitions run side by side on one object, each with its own property and curve.
    transitions.to(box, {.time = 200, .props = {{Prop::Y, 100}}, .easing = easing::inQuad});
    transitions.to(box, {.time = 200, .props = {{Prop::Rotation, 90}}, .easing = easing::outBounce});
    sched.advanceBy(100);   // a frame falls exactly at 100 ms
    // Halfway, inQuad gives 0.25, so y is 25; outBounce gives 0.765625, so the rotation is about
    // 68.9.
    EXPECT_NEAR(box->y(), 25, 1e-9);
    EXPECT_NEAR(box->rotation(), 90 * 0.765625, 1e-9);
    sched.advanceBy(100);
    EXPECT_EQ(box->y(), 100);
    EXPECT_EQ(box->rotation(), 90);
}

TEST_F(TransitionTest, DelaysStartsAndCompletionsComeInTimeOrder) {
    auto* other = display.newRect(nullptr, 0, 0, 10, 10);
    // s is captured by value because the returned callback runs long after the call to note has
    // ended.
    auto note = [&](const QString& s) { return [&, s](DisplayObject*) { log.push_back(s); }; };
    transitions.to(box, {.time = 200, .props = {{Prop::X, 10}}, .onComplete = note("long")});
    transitions.to(other, {.time = 100, .delay = 50, .props = {{Prop::X, 10}}, .onStart = note("start"),
                           .onComplete = [&](DisplayObject* o) {
                               log.push_back("short");
                               // A chained transition starts from where the first one ended.
                               transitions.to(o, {.time = 100, .props = {{Prop::X, 20}}, .onComplete = note("chained")});
                           }});
    sched.advanceBy(49);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(other->x(), 0);
    // A single step crosses all the events, which must still come in time order: start at 50,
    // short at 150, long at 200. The chained transition begins at 150 and so ends at 250.
    sched.advanceBy(1000);
    EXPECT_EQ(log, (std::vector<QString>{"start", "short", "long", "chained"}));
    EXPECT_EQ(other->x(), 20);
}

TEST_F(TransitionTest, FromStartsAtTheGivenValuesAndReturnsToThePresentOnes) {
    box->setPos(50, 60);
    // The present alpha 1 and y 60 become the targets, and the given values become the start. With
    // the delay, the movement runs from 100 to 200 ms, so the check at 150 falls inside it.
    transitions.from(box, {.time = 100, .delay = 100, .props = {{Prop::Alpha, 0}, {Prop::Y, 0}}});
    EXPECT_EQ(box->alpha(), 0);   // set at once, also during the delay
    sched.advanceBy(150);
    EXPECT_GT(box->alpha(), 0);
    EXPECT_LT(box->alpha(), 1);
    sched.advanceBy(50);
    EXPECT_EQ(box->alpha(), 1);
    EXPECT_EQ(box->y(), 60);
    // With delta set, the value is added to the present one: 50 + (-20) ends at 30, not at -20.
    transitions.to(box, {.time = 100, .props = {{Prop::X, -20}}, .delta = true});
    sched.advanceBy(100);
    EXPECT_EQ(box->x(), 30);
}

TEST_F(TransitionTest, CancelByHandleTagOrObjectCallsOnCancelOnly) {
    auto* other = display.newRect(nullptr, 0, 0, 10, 10);
    // name is copied into both callbacks, since they outlive the argument. An omitted tag leaves
    // the transition without one.
    auto p = [&](const QString& name, QString tag = {}) {
        return TransitionParams{.time = 200,
                                .props = {{Prop::X, 100}},
                                .tag = tag,
                                .onComplete = [&, name](DisplayObject*) { log.push_back(name + " done"); },
                                .onCancel = [&, name](DisplayObject*) { log.push_back(name + " cancelled"); }};
    };
    // a and b move the same property of the same object, and starting b does not end a, so the
    // handle can still cancel it.
    const auto a = transitions.to(box, p("a"));
    transitions.to(box, p("b"));
    transitions.to(other, p("c", "menu"));
    transitions.to(other, p("d"));
    sched.advanceBy(100);
    const double x = box->x();
    EXPECT_TRUE(transitions.cancel(a));
    EXPECT_FALSE(transitions.cancel(a));
    EXPECT_FALSE(transitions.isActive(a));
    EXPECT_EQ(transitions.cancelTag("menu"), 1);
    // Counts just b: a was cancelled before, and c and d belong to the other object.
    EXPECT_EQ(transitions.cancelAll(box), 1);
    EXPECT_EQ(box->x(), x);   // stays where it was
    sched.advanceBy(200);
    // Cancel callbacks come in the order of the cancel calls, and d, which was left alone, is the
    // one that completes.
    EXPECT_EQ(log, (std::vector<QString>{"a cancelled", "c cancelled", "b cancelled", "d done"}));
    EXPECT_EQ(box->x(), x);
}

TEST_F(TransitionTest, PauseHoldsTheValueAndResumeFinishesTheRest) {
    qint64 doneAt = -1;
    const auto h = transitions.to(box, {.time = 200, .props = {{Prop::X, 200}},
                                        .onComplete = [&](DisplayObject*) { doneAt = sched.getTimer(); }});
    sched.advanceBy(100);
    EXPECT_TRUE(transitions.pause(h));
    EXPECT_FALSE(transitions.pause(h));
    EXPECT_TRUE(transitions.isPaused(h));
    const double x = box->x();
    sched.advanceBy(1000);
    EXPECT_EQ(box->x(), x);
    EXPECT_TRUE(transitions.resume(h));
    sched.advanceBy(50);
    EXPECT_GT(box->x(), x);
    sched.advanceBy(50);
    // 100 ms were left at the pause. The pause lasts from 100 to 1100, so the end moves from 200
    // to 1200.
    EXPECT_EQ(doneAt, 1200);
    EXPECT_EQ(box->x(), 200);
}

TEST_F(TransitionTest, AnObjectRemovedMidWayEndsItsTransitionsSilently) {
    auto* g = display.newGroup();
    auto* child = display.newRect(g, 0, 0, 5, 5);
    auto cb = [&](DisplayObject*) { log.push_back("called"); };
    transitions.to(box, {.time = 200, .props = {{Prop::X, 50}}, .onComplete = cb, .onCancel = cb});
    // Still inside its 300 ms delay when its group is removed at 100, so this covers a transition
    // that has not started.
    transitions.to(child, {.time = 200, .delay = 300, .props = {{Prop::X, 50}}, .onStart = cb, .onComplete = cb});
    sched.advanceBy(100);
    box->removeSelf();
    g->removeSelf();   // the child goes with its group
    // Runs past both planned ends, 200 and 500 ms, so a transition that survived its object would
    // show in the log.
    sched.advanceBy(1000);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(transitions.activeCount(), 0);
}

TEST_F(TransitionTest, AThrowingCallbackIsReportedAndOthersStillRun) {
    transitions.to(box, {.time = 100, .props = {{Prop::X, 5}},
                         .onComplete = [](DisplayObject*) { throw std::runtime_error("boom"); }});
    transitions.to(box, {.time = 100, .props = {{Prop::Y, 5}}, .onComplete = [&](DisplayObject*) { log.push_back("ok"); }});
    sched.advanceBy(100);
    // The dispatcher catches and counts the exception, so it neither reaches advanceBy nor stops
    // the second callback due at the same moment.
    EXPECT_EQ(dispatcher.errorCount(), 1);
    EXPECT_EQ(log, (std::vector<QString>{"ok"}));
    // The target value is in place even though the completion callback threw.
    EXPECT_EQ(box->x(), 5);
}

} // namespace
