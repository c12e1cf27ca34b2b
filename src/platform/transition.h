#pragma once
// Transitions move properties of display objects over time: position,
// opacity, scale, rotation and size, with an easing curve. They run on the
// scheduler (updates on frame events, the end on a timer at exactly the end
// time), so they follow virtual time in tests. A transition ends on its
// target value exactly. An object that leaves the tree mid-way ends its
// transitions silently.
#include "platform/display.h"
#include "platform/scheduler.h"
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>

namespace plat {

class Scope;

// Easing curves: progress 0..1 in, eased progress out (0 at 0, 1 at 1).
namespace easing {
using Fn = std::function<double(double)>;
double linear(double t);
double inQuad(double t);
double outQuad(double t);
double inOutQuad(double t);
double inCubic(double t);
double outCubic(double t);
double inOutCubic(double t);
double inQuart(double t);
double outQuart(double t);
double inOutQuart(double t);
double inQuint(double t);
double outQuint(double t);
double inOutQuint(double t);
double inSine(double t);
double outSine(double t);
double inOutSine(double t);
double inExpo(double t);
double outExpo(double t);
double inOutExpo(double t);
double inCirc(double t);
double outCirc(double t);
double inOutCirc(double t);
double inBack(double t);
double outBack(double t);
double inOutBack(double t);
double inBounce(double t);
double outBounce(double t);
double inOutBounce(double t);
double inElastic(double t);
double outElastic(double t);
double inOutElastic(double t);
// By name ("linear", "outQuad", "inOutExpo", ...); unknown names give linear.
Fn byName(const QString& name);
} // namespace easing

struct TransitionParams {
    int time = 500;                      // ms
    int delay = 0;                       // ms before it starts
    std::map<Prop, double> props;        // target values (from(): start values)
    easing::Fn easing = easing::linear;
    bool delta = false;                  // props are added to the values at the start
    QString tag;                         // for cancelling a set of transitions
    std::function<void(DisplayObject*)> onStart;
    std::function<void(DisplayObject*)> onComplete;
    std::function<void(DisplayObject*)> onCancel;
};

struct TransitionHandle {
    int id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TransitionHandle&) const = default;
};

class Transitions {
public:
    Transitions(Scheduler& scheduler, Dispatcher& dispatcher);
    ~Transitions();
    Transitions(const Transitions&) = delete;
    Transitions& operator=(const Transitions&) = delete;

    // From the object's present values to params.props.
    TransitionHandle to(DisplayObject* obj, TransitionParams params);
    // From params.props (set at once) back to the object's present values.
    TransitionHandle from(DisplayObject* obj, TransitionParams params);

    // Cancelling calls onCancel; false when the transition is unknown or over.
    bool cancel(TransitionHandle h);
    int cancelAll(DisplayObject* obj);
    int cancelTag(const QString& tag);
    int cancelAll();
    bool pause(TransitionHandle h);
    bool resume(TransitionHandle h);
    bool isActive(TransitionHandle h) const;
    bool isPaused(TransitionHandle h) const;
    int activeCount() const { return static_cast<int>(tweens_.size()); }
    int activeCount(const DisplayObject* obj) const;

private:
    struct Tween;
    TransitionHandle start(DisplayObject* obj, TransitionParams params, std::map<Prop, double> targets,
                           Scope* owner);
    std::unique_ptr<Tween> take(int id);
    void begin(int id);
    void finish(int id);
    void onFrame(qint64 now);
    void apply(Tween& t, double progress);
    bool alive(const Tween& t) const;
    void call(const std::function<void(DisplayObject*)>& fn, DisplayObject* obj, const char* where);

    // Owned transitions (platform/scope.h) carry their scope, which counts
    // them; they end silently, all at once, when it does.
    friend class Scope;
    TransitionHandle to(DisplayObject* obj, TransitionParams params, Scope* owner);
    TransitionHandle from(DisplayObject* obj, TransitionParams params, Scope* owner);
    Scope* ownerOf(TransitionHandle h) const;
    void attach(Scope* scope) { scopes_.insert(scope); }
    void detach(Scope* scope);
    void dropOwned(Scope* scope);

    Scheduler& scheduler_;
    Dispatcher& dispatcher_;
    std::map<int, std::unique_ptr<Tween>> tweens_;
    std::unordered_set<Scope*> scopes_;
    int nextId_ = 1;
    Scope own_{scheduler_};   // the frame listener and every transition's timers
};

} // namespace plat
