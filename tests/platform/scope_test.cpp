#include "platform/scope.h"
#include "platform/transition.h"
#include "display_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace plat;
using namespace plat::testing;

namespace {

struct ScopeTest : DisplayFixture {
    std::unique_ptr<Transitions> transitions = std::make_unique<Transitions>(sched, dispatcher);
    std::vector<QString> log;
    Rect* box = display.newRect(nullptr, 0, 0, 10, 10);

    // A module: something to log into and its owner scope, last.
    struct Owner {
        std::vector<QString>& log;
        Scope scope;
        Owner(std::vector<QString>& l, Scheduler& s, Transitions& t) : log(l), scope(s, t) {}
    };
    std::unique_ptr<Owner> make() { return std::make_unique<Owner>(log, sched, *transitions); }

    // Starts one of each kind of work, every callback logging "<tag>:<what>".
    void startAll(Owner& o, const QString& tag) {
        Owner* self = &o;
        o.scope.performWithDelay(100, [self, tag] { self->log.push_back(tag + ":once"); });
        o.scope.performWithDelay(50, [self, tag] { self->log.push_back(tag + ":every"); }, 0);
        const TimerHandle paused = o.scope.performWithDelay(10, [self, tag] { self->log.push_back(tag + ":paused"); });
        o.scope.pause(paused);
        o.scope.addEnterFrame([self, tag](const FrameEvent&) { self->log.push_back(tag + ":frame"); });
        TransitionParams p{.time = 500, .props = {{Prop::X, 100}}};
        p.onComplete = [self, tag](DisplayObject*) { self->log.push_back(tag + ":complete"); };
        p.onCancel = [self, tag](DisplayObject*) { self->log.push_back(tag + ":cancel"); };
        o.scope.to(box, p);
        p.delay = 200;
        p.onStart = [self, tag](DisplayObject*) { self->log.push_back(tag + ":start"); };
        o.scope.from(box, p);
    }

    int count(const QString& entry) const { return int(std::count(log.begin(), log.end(), entry)); }
};

TEST_F(ScopeTest, DestroyingTheScopeEndsEverythingItStartedAndNothingElse) {
    auto a = make();
    auto b = make();
    startAll(*a, "a");
    startAll(*b, "b");
    int bare = 0;
    sched.performWithDelay(100, [&] { ++bare; }, 0);
    EXPECT_EQ(a->scope.activeTimerCount(), 3);
    EXPECT_EQ(a->scope.frameListenerCount(), 1);
    EXPECT_EQ(a->scope.transitionCount(), 2);

    sched.advanceBy(60);
    ASSERT_EQ(count("a:every"), 1);
    a.reset();
    sched.advanceBy(2000);

    // Nothing of a ran after it went, not even an onCancel; b and the bare timer went on.
    std::vector<QString> ofA;
    std::copy_if(log.begin(), log.end(), std::back_inserter(ofA), [](const QString& e) { return e.startsWith("a:"); });
    EXPECT_EQ(ofA, (std::vector<QString>{"a:frame", "a:every"}));   // the frame at 33 ms, the timer at 50
    EXPECT_EQ(count("b:once"), 1);
    EXPECT_EQ(count("b:every"), 41);
    EXPECT_EQ(count("b:complete"), 2);
    EXPECT_EQ(count("b:start"), 1);
    EXPECT_GT(count("b:frame"), 50);
    EXPECT_EQ(bare, 20);
    // b's repeating timer, its paused one and the bare one are all that is left.
    EXPECT_EQ(sched.activeTimerCount(), 3);
    EXPECT_EQ(transitions->activeCount(), 0);
}

TEST_F(ScopeTest, ACallbackMayDestroyItsOwnScopesOwner) {
    // Each kind of callback ends the owner while the owner's other work is due
    // at the same moment: none of that runs afterwards.
    struct Case {
        const char* name;
        std::function<void(ScopeTest&, std::unique_ptr<Owner>&)> start;
    };
    const Case cases[] = {
        {"timer",
         [](ScopeTest& t, std::unique_ptr<Owner>& o) {
             o->scope.performWithDelay(100, [&o] { o->log.push_back("ender"); o.reset(); });
         }},
        {"repeating timer",
         [](ScopeTest& t, std::unique_ptr<Owner>& o) {
             o->scope.performWithDelay(
                 25, std::function<void(const TimerEvent&)>([&o](const TimerEvent& e) {
                     if (e.count < 3) return;
                     o->log.push_back("ender");
                     o.reset();
                 }),
                 0);
         }},
        {"frame",
         [](ScopeTest& t, std::unique_ptr<Owner>& o) {
             o->scope.addEnterFrame([&o, t0 = t.sched.getTimer()](const FrameEvent& e) {
                 if (e.time < t0 + 100) return;
                 o->log.push_back("ender");
                 o.reset();
             });
         }},
        {"transition end",
         [](ScopeTest& t, std::unique_ptr<Owner>& o) {
             TransitionParams p{.time = 100, .props = {{Prop::Y, 5}}};
             p.onComplete = [&o](DisplayObject*) { o->log.push_back("ender"); o.reset(); };
             o->scope.to(t.box, p);
         }},
        {"transition start",
         [](ScopeTest& t, std::unique_ptr<Owner>& o) {
             TransitionParams p{.time = 100, .delay = 100, .props = {{Prop::Y, 5}}};
             p.onStart = [&o](DisplayObject*) { o->log.push_back("ender"); o.reset(); };
             p.onComplete = [&o](DisplayObject*) { o->log.push_back("late"); };
             o->scope.to(t.box, p);
         }},
    };
    for (const Case& c : cases) {
        log.clear();
        std::unique_ptr<Owner> o = make();
        c.start(*this, o);
        // Work of the same owner due at the same time and later.
        Owner* self = o.get();
        for (int ms : {100, 100, 400})
            o->scope.performWithDelay(ms, [self] { self->log.push_back("late"); });
        o->scope.addEnterFrame([self, t0 = sched.getTimer()](const FrameEvent& e) {
            if (e.time > t0 + 100) self->log.push_back("late");
        });
        sched.advanceBy(1000);
        EXPECT_EQ(o, nullptr) << c.name;
        EXPECT_EQ(count("ender"), 1) << c.name;
        EXPECT_EQ(count("late"), 0) << c.name;
        EXPECT_EQ(transitions->activeCount(), 0) << c.name;
    }
    EXPECT_EQ(sched.activeTimerCount(), 0);
}

TEST_F(ScopeTest, CountsFollowTheWorkSoAnHourOfTimersLeavesNothingBehind) {
    Scope scope(sched, *transitions);
    int ticks = 0, shots = 0;
    // A repeating timer that starts a one-shot and a short transition each second.
    scope.performWithDelay(
        1000,
        [&] {
            ++ticks;
            scope.performWithDelay(300, [&] { ++shots; });
            scope.to(box, TransitionParams{.time = 200, .props = {{Prop::Alpha, ticks % 2}}});
        },
        0);
    sched.advanceBy(3600 * 1000 + 500);
    EXPECT_EQ(ticks, 3600);
    EXPECT_EQ(shots, 3600);
    EXPECT_EQ(scope.activeTimerCount(), 1);
    EXPECT_EQ(scope.transitionCount(), 0);
    EXPECT_EQ(sched.activeTimerCount(), 1);

    // A cancelled timer or transition and a removed listener are no longer counted.
    const TimerHandle t = scope.performWithDelay(100, [] {});
    const int f = scope.addEnterFrame([](const FrameEvent&) {});
    const TransitionHandle tr = scope.to(box, TransitionParams{.time = 500, .props = {{Prop::X, 3}}});
    EXPECT_TRUE(scope.cancel(t));
    EXPECT_TRUE(scope.cancel(tr));
    scope.removeEnterFrame(f);
    EXPECT_EQ(scope.activeTimerCount(), 1);
    EXPECT_EQ(scope.frameListenerCount(), 0);
    EXPECT_EQ(scope.transitionCount(), 0);
    // So is one that somebody else cancels on the scheduler itself.
    sched.cancel(scope.performWithDelay(100, [] {}));
    EXPECT_EQ(scope.activeTimerCount(), 1);
}

TEST_F(ScopeTest, AScopeTouchesOnlyItsOwnWork) {
    Scope mine(sched, *transitions), theirs(sched, *transitions);
    bool ran = false;
    const TimerHandle h = theirs.performWithDelay(100, [&] { ran = true; });
    const TransitionHandle tr = theirs.to(box, TransitionParams{.time = 100, .props = {{Prop::X, 7}}});
    const int f = theirs.addEnterFrame([](const FrameEvent&) {});
    EXPECT_FALSE(mine.cancel(h));
    EXPECT_FALSE(mine.pause(h));
    EXPECT_FALSE(mine.isActive(h));
    EXPECT_FALSE(mine.cancel(tr));
    mine.removeEnterFrame(f);
    EXPECT_TRUE(theirs.isActive(h));
    EXPECT_TRUE(theirs.isActive(tr));
    EXPECT_EQ(theirs.frameListenerCount(), 1);
    sched.advanceBy(100);
    EXPECT_TRUE(ran);
    EXPECT_EQ(box->x(), 7);
}

TEST_F(ScopeTest, CancelAllEndsTheWorkSilentlyAndTheScopeGoesOn) {
    auto o = make();
    startAll(*o, "o");
    o->scope.cancelAll();
    EXPECT_TRUE(o->scope.isIdle());
    sched.advanceBy(1000);
    EXPECT_TRUE(log.empty());
    o->scope.performWithDelay(10, [&] { log.push_back("again"); });
    sched.advanceBy(10);
    EXPECT_EQ(log, (std::vector<QString>{"again"}));
}

TEST_F(ScopeTest, ScopesOutlivingTheTransitionsOrTheSchedulerEndQuietly) {
    // The order the platform takes things down in: the transitions go before
    // the display's objects, and the scopes of the controls in them.
    auto o = make();
    startAll(*o, "o");
    transitions.reset();
    EXPECT_EQ(o->scope.transitions(), nullptr);
    EXPECT_EQ(o->scope.transitionCount(), 0);
    EXPECT_FALSE(o->scope.to(box, TransitionParams{.props = {{Prop::X, 1}}}));
    sched.advanceBy(120);
    EXPECT_EQ(count("o:once"), 1);   // its timers still run
    o.reset();
    sched.advanceBy(1000);
    EXPECT_EQ(count("o:once"), 1);
    EXPECT_EQ(sched.activeTimerCount(), 0);

    // And a scope that outlives its scheduler.
    auto clock2 = std::make_unique<FakeClock>();
    auto sched2 = std::make_unique<Scheduler>(*clock2);
    Scope late(*sched2);
    late.performWithDelay(10, [] {}, 0);
    late.addEnterFrame([](const FrameEvent&) {});
    sched2.reset();
    EXPECT_EQ(late.scheduler(), nullptr);
    EXPECT_FALSE(late.performWithDelay(10, [] {}));
    EXPECT_EQ(late.addEnterFrame([](const FrameEvent&) {}), 0);
    EXPECT_TRUE(late.isIdle());
}

TEST_F(ScopeTest, AScopeEndedByTheCapturesOfAnotherScopesWorkIsSafe) {
    // A timer's captures own a second module; ending the first module's work
    // ends the second module, whose own work must then end too.
    auto inner = std::make_shared<Owner>(log, sched, *transitions);
    inner->scope.performWithDelay(100, [&] { log.push_back("inner"); });
    inner->scope.addEnterFrame([&](const FrameEvent&) { log.push_back("inner frame"); });
    auto outer = make();
    outer->scope.performWithDelay(100, [keep = inner, &l = log] { l.push_back("outer"); });
    outer->scope.to(box, TransitionParams{.time = 100, .props = {{Prop::X, 9}},
                                          .onComplete = [keep = inner](DisplayObject*) {}});
    inner.reset();
    outer.reset();
    sched.advanceBy(1000);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(sched.activeTimerCount(), 0);
    EXPECT_EQ(transitions->activeCount(), 0);
}

} // namespace
