/*
 * Hands timers, frame listeners and transitions on to the scheduler and the transitions object,
 * naming this scope as the owner of each. Calls that act on a handle or id ask for its owner
 * first, so one scope cannot stop or pause another's work. Methods test the stored pointers before
 * use, since both become null when what they point to goes first.
 */
#include "platform/scope.h"

#include "platform/platform.h"
#include "platform/transition.h"

namespace plat {

Scope::Scope(Scheduler& scheduler) : scheduler_(&scheduler) { scheduler_->attach(this); }

Scope::Scope(Scheduler& scheduler, Transitions& transitions) : scheduler_(&scheduler), transitions_(&transitions) {
    scheduler_->attach(this);
    transitions_->attach(this);
}

Scope::Scope(Platform& platform) : Scope(platform.scheduler(), platform.transitions()) {}

Scope::~Scope() {
    // Transitions first: ending one cancels its timers on the scheduler.
    if (transitions_) transitions_->detach(this);
    if (scheduler_) scheduler_->detach(this);
}

TimerHandle Scope::performWithDelay(int delayMs, std::function<void()> fn, int iterations) {
    if (!scheduler_) return {};
    // The scheduler knows only callbacks that take an event, so this one is wrapped in a lambda
    // that drops it.
    return scheduler_->addTimer(
        delayMs, [f = std::move(fn)](const TimerEvent&) { f(); }, iterations, this);
}

TimerHandle Scope::performWithDelay(int delayMs, std::function<void(const TimerEvent&)> fn, int iterations) {
    if (!scheduler_) return {};
    return scheduler_->addTimer(delayMs, std::move(fn), iterations, this);
}

bool Scope::cancel(TimerHandle h) {
    // Scheduler::cancel takes a bare handle, so ownership has to be settled before it is called.
    // An empty handle, id 0, stops at the second test.
    return scheduler_ && h && scheduler_->ownerOf(h) == this && scheduler_->cancel(h);
}

bool Scope::pause(TimerHandle h) { return scheduler_ && h && scheduler_->ownerOf(h) == this && scheduler_->pause(h); }

bool Scope::resume(TimerHandle h) { return scheduler_ && h && scheduler_->ownerOf(h) == this && scheduler_->resume(h); }

bool Scope::isActive(TimerHandle h) const { return scheduler_ && h && scheduler_->ownerOf(h) == this; }

int Scope::addEnterFrame(std::function<void(const FrameEvent&)> fn) {
    // 0 stands for no listener: the scheduler's ids start at 1, and removeEnterFrame ignores 0.
    return scheduler_ ? scheduler_->addFrame(std::move(fn), this) : 0;
}

void Scope::removeEnterFrame(int id) {
    if (scheduler_ && id && scheduler_->frameOwnerOf(id) == this) scheduler_->removeEnterFrame(id);
}

TransitionHandle Scope::to(DisplayObject* obj, TransitionParams params) {
    return transitions_ ? transitions_->to(obj, std::move(params), this) : TransitionHandle{};
}

TransitionHandle Scope::from(DisplayObject* obj, TransitionParams params) {
    return transitions_ ? transitions_->from(obj, std::move(params), this) : TransitionHandle{};
}

bool Scope::cancel(TransitionHandle h) {
    return transitions_ && h && transitions_->ownerOf(h) == this && transitions_->cancel(h);
}

bool Scope::isActive(TransitionHandle h) const { return transitions_ && h && transitions_->ownerOf(h) == this; }

void Scope::cancelAll() {
    // Same order as in the destructor, but the scope stays attached and can start new work
    // afterwards.
    if (transitions_) transitions_->dropOwned(this);
    if (scheduler_) scheduler_->dropOwned(this);
}

} // namespace plat
