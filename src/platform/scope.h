#pragma once
// An owner scope: the timers, delayed calls, frame listeners and transitions
// a module starts through its Scope end when the Scope does. A module holds
// one as its last member, so that it goes first, before anything its
// callbacks touch, and starts all of its timed work through it; once it is
// gone nothing it started calls back, and nobody keeps a list to cancel.
//
//     class Blinker {
//         ...
//         plat::Scope scope_;   // last member
//     };
//     scope_.performWithDelay(500, [this] { toggle(); }, 0);   // ends with the Blinker
//
// Ending is silent: a transition's onCancel does not run, because its
// owner is going. Scheduling through a scope costs what scheduling on the
// scheduler costs: the work carries its scope, and the scope only counts it,
// so nothing piles up however long it runs. The scheduler and the transitions may go
// before or after a scope: once they are gone it has nothing left to end and
// starts nothing. A callback may destroy its own scope's owner.
#include "platform/scheduler.h"

#include <functional>

namespace plat {

class DisplayObject;
class Platform;
class Transitions;
struct TransitionHandle;
struct TransitionParams;

class Scope {
public:
    // Timers and frames only; transitions started through it do nothing.
    explicit Scope(Scheduler& scheduler);
    Scope(Scheduler& scheduler, Transitions& transitions);
    // The platform's scheduler and transitions.
    explicit Scope(Platform& platform);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // --- timers (as Scheduler::performWithDelay) ---
    TimerHandle performWithDelay(int delayMs, std::function<void()> fn, int iterations = 1);
    TimerHandle performWithDelay(int delayMs, std::function<void(const TimerEvent&)> fn, int iterations = 1);
    // Calls fn on the scheduler's next turn, once the present callback is over.
    TimerHandle later(std::function<void()> fn) { return performWithDelay(0, std::move(fn)); }
    // Only this scope's timers; false for others, unknown or finished ones.
    bool cancel(TimerHandle h);
    bool pause(TimerHandle h);
    bool resume(TimerHandle h);
    bool isActive(TimerHandle h) const;

    // --- frame events ---
    int addEnterFrame(std::function<void(const FrameEvent&)> fn);
    void removeEnterFrame(int id);     // only this scope's listeners

    // --- transitions (as Transitions::to / from / cancel; platform/transition.h) ---
    TransitionHandle to(DisplayObject* obj, TransitionParams params);
    TransitionHandle from(DisplayObject* obj, TransitionParams params);
    bool cancel(TransitionHandle h);   // calls onCancel, as Transitions::cancel
    bool isActive(TransitionHandle h) const;

    // Ends everything started so far, silently; the scope stays usable.
    void cancelAll();

    // What runs now: timers (paused ones count), frame listeners, transitions.
    int activeTimerCount() const { return timers_; }
    int frameListenerCount() const { return frames_; }
    int transitionCount() const { return tweens_; }
    bool isIdle() const { return timers_ == 0 && frames_ == 0 && tweens_ == 0; }

    // Null once the scheduler or the transitions are gone.
    Scheduler* scheduler() const { return scheduler_; }
    Transitions* transitions() const { return transitions_; }

private:
    friend class Scheduler;
    friend class Transitions;
    Scheduler* scheduler_ = nullptr;
    Transitions* transitions_ = nullptr;
    // Kept by the scheduler and the transitions as work starts and ends.
    int timers_ = 0;
    int frames_ = 0;
    int tweens_ = 0;
};

} // namespace plat
