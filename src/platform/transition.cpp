#include "platform/transition.h"

#include "platform/scope.h"

#include <cmath>
#include <numbers>

namespace plat {

namespace easing {

using std::numbers::pi;

double linear(double t) { return t; }
double inQuad(double t) { return t * t; }
double outQuad(double t) { return t * (2 - t); }
double inOutQuad(double t) { return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2; }
double inCubic(double t) { return t * t * t; }
double outCubic(double t) { return 1 - std::pow(1 - t, 3); }
double inOutCubic(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }
double inQuart(double t) { return std::pow(t, 4); }
double outQuart(double t) { return 1 - std::pow(1 - t, 4); }
double inOutQuart(double t) { return t < 0.5 ? 8 * std::pow(t, 4) : 1 - std::pow(-2 * t + 2, 4) / 2; }
double inQuint(double t) { return std::pow(t, 5); }
double outQuint(double t) { return 1 - std::pow(1 - t, 5); }
double inOutQuint(double t) { return t < 0.5 ? 16 * std::pow(t, 5) : 1 - std::pow(-2 * t + 2, 5) / 2; }
double inSine(double t) { return 1 - std::cos(t * pi / 2); }
double outSine(double t) { return std::sin(t * pi / 2); }
double inOutSine(double t) { return -(std::cos(pi * t) - 1) / 2; }
double inExpo(double t) { return t <= 0 ? 0 : std::pow(2, 10 * t - 10); }
double outExpo(double t) { return t >= 1 ? 1 : 1 - std::pow(2, -10 * t); }
double inOutExpo(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
}
double inCirc(double t) { return 1 - std::sqrt(1 - t * t); }
double outCirc(double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }
double inOutCirc(double t) {
    return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2)) + 1) / 2;
}

namespace {
constexpr double kBack = 1.70158;
constexpr double kBackInOut = kBack * 1.525;
} // namespace

double inBack(double t) { return (kBack + 1) * t * t * t - kBack * t * t; }
double outBack(double t) { return 1 + (kBack + 1) * std::pow(t - 1, 3) + kBack * std::pow(t - 1, 2); }
double inOutBack(double t) {
    return t < 0.5 ? (std::pow(2 * t, 2) * ((kBackInOut + 1) * 2 * t - kBackInOut)) / 2
                   : (std::pow(2 * t - 2, 2) * ((kBackInOut + 1) * (t * 2 - 2) + kBackInOut) + 2) / 2;
}

double outBounce(double t) {
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}
double inBounce(double t) { return 1 - outBounce(1 - t); }
double inOutBounce(double t) { return t < 0.5 ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2; }

double inElastic(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return -std::pow(2, 10 * t - 10) * std::sin((t * 10 - 10.75) * (2 * pi / 3));
}
double outElastic(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * (2 * pi / 3)) + 1;
}
double inOutElastic(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const double c = 2 * pi / 4.5;
    return t < 0.5 ? -(std::pow(2, 20 * t - 10) * std::sin((20 * t - 11.125) * c)) / 2
                   : (std::pow(2, -20 * t + 10) * std::sin((20 * t - 11.125) * c)) / 2 + 1;
}

Fn byName(const QString& name) {
    static constexpr struct {
        const char* name;
        double (*fn)(double);
    } table[] = {
        {"linear", linear},       {"inQuad", inQuad},         {"outQuad", outQuad},       {"inOutQuad", inOutQuad},
        {"inCubic", inCubic},     {"outCubic", outCubic},     {"inOutCubic", inOutCubic}, {"inQuart", inQuart},
        {"outQuart", outQuart},   {"inOutQuart", inOutQuart}, {"inQuint", inQuint},       {"outQuint", outQuint},
        {"inOutQuint", inOutQuint}, {"inSine", inSine},       {"outSine", outSine},       {"inOutSine", inOutSine},
        {"inExpo", inExpo},       {"outExpo", outExpo},       {"inOutExpo", inOutExpo},   {"inCirc", inCirc},
        {"outCirc", outCirc},     {"inOutCirc", inOutCirc},   {"inBack", inBack},         {"outBack", outBack},
        {"inOutBack", inOutBack}, {"inBounce", inBounce},     {"outBounce", outBounce},   {"inOutBounce", inOutBounce},
        {"inElastic", inElastic}, {"outElastic", outElastic}, {"inOutElastic", inOutElastic},
    };
    for (const auto& e : table)
        if (name == QLatin1String(e.name)) return e.fn;
    return linear;
}

} // namespace easing

struct Transitions::Tween {
    int id = 0;
    QPointer<DisplayObject> obj;
    TransitionParams params;
    std::map<Prop, double> targets;
    std::map<Prop, double> starts;
    bool running = false;        // past its delay
    bool paused = false;
    qint64 startMs = 0;          // when it began running (moved on by pauses)
    qint64 pausedAt = 0;
    TimerHandle timer;           // the delay, then the end
    Scope* owner = nullptr;
};

Transitions::Transitions(Scheduler& scheduler, Dispatcher& dispatcher) : scheduler_(scheduler), dispatcher_(dispatcher) {
    own_.addEnterFrame([this](const FrameEvent& e) { onFrame(e.time); });
}

Transitions::~Transitions() {
    // Scopes that outlive the transitions have none left to cancel. Tell
    // them first: a callback's captures may end a scope as they go.
    for (Scope* scope : scopes_) {
        scope->transitions_ = nullptr;
        scope->tweens_ = 0;
    }
    scopes_.clear();
    own_.cancelAll();
    auto tweens = std::move(tweens_);
}

std::unique_ptr<Transitions::Tween> Transitions::take(int id) {
    auto it = tweens_.find(id);
    if (it == tweens_.end()) return nullptr;
    std::unique_ptr<Tween> t = std::move(it->second);
    tweens_.erase(it);
    own_.cancel(t->timer);
    t->timer = {};
    if (t->owner) --t->owner->tweens_;
    return t;
}

Scope* Transitions::ownerOf(TransitionHandle h) const {
    auto it = tweens_.find(h.id);
    return it == tweens_.end() ? nullptr : it->second->owner;
}

void Transitions::detach(Scope* scope) {
    dropOwned(scope);
    scopes_.erase(scope);
}

void Transitions::dropOwned(Scope* scope) {
    if (scope->tweens_ <= 0) return;
    std::vector<std::unique_ptr<Tween>> gone;
    for (auto it = tweens_.begin(); it != tweens_.end();) {
        if (it->second->owner == scope) {
            own_.cancel(it->second->timer);
            gone.push_back(std::move(it->second));
            it = tweens_.erase(it);
        } else {
            ++it;
        }
    }
    scope->tweens_ = 0;
    // The callbacks (and whatever they hold) go here, with the books straight.
}

bool Transitions::alive(const Tween& t) const { return t.obj && !t.obj->isRemoved(); }

void Transitions::call(const std::function<void(DisplayObject*)>& fn, DisplayObject* obj, const char* where) {
    if (!fn) return;
    auto f = fn;   // the callback may cancel its own transition
    dispatcher_.run(where, [&] { f(obj); });
}

TransitionHandle Transitions::to(DisplayObject* obj, TransitionParams params) { return to(obj, std::move(params), nullptr); }

TransitionHandle Transitions::from(DisplayObject* obj, TransitionParams params) {
    return from(obj, std::move(params), nullptr);
}

TransitionHandle Transitions::to(DisplayObject* obj, TransitionParams params, Scope* owner) {
    if (!obj) return {};
    auto targets = params.props;
    return start(obj, std::move(params), std::move(targets), owner);
}

TransitionHandle Transitions::from(DisplayObject* obj, TransitionParams params, Scope* owner) {
    if (!obj) return {};
    std::map<Prop, double> targets;
    for (const auto& [p, v] : params.props) {
        const double now = obj->prop(p);
        targets[p] = now;
        obj->setProp(p, params.delta ? now + v : v);
    }
    params.delta = false;
    return start(obj, std::move(params), std::move(targets), owner);
}

TransitionHandle Transitions::start(DisplayObject* obj, TransitionParams params, std::map<Prop, double> targets,
                                    Scope* owner) {
    auto t = std::make_unique<Tween>();
    t->id = nextId_++;
    t->obj = obj;
    t->owner = owner;
    if (owner) ++owner->tweens_;
    t->params = std::move(params);
    t->targets = std::move(targets);
    if (!t->params.easing) t->params.easing = easing::linear;
    const int id = t->id;
    const int delay = std::max(0, t->params.delay);
    tweens_.emplace(id, std::move(t));
    if (delay > 0) tweens_[id]->timer = own_.performWithDelay(delay, [this, id] { begin(id); });
    else begin(id);
    return TransitionHandle{id};
}

void Transitions::begin(int id) {
    auto it = tweens_.find(id);
    if (it == tweens_.end()) return;
    Tween& t = *it->second;
    if (!alive(t)) {
        take(id);
        return;
    }
    t.running = true;
    t.startMs = scheduler_.getTimer();
    for (const auto& [p, v] : t.targets) {
        const double s = t.obj->prop(p);
        t.starts[p] = s;
        if (t.params.delta) t.targets[p] = s + v;
    }
    t.params.delta = false;
    t.timer = own_.performWithDelay(std::max(0, t.params.time), [this, id] { finish(id); });
    call(t.params.onStart, t.obj, "transition");
}

void Transitions::apply(Tween& t, double progress) {
    const double e = t.params.easing(progress);
    for (const auto& [p, target] : t.targets) {
        const double s = t.starts[p];
        t.obj->setProp(p, s + (target - s) * e);
    }
}

void Transitions::onFrame(qint64 now) {
    std::vector<int> ids;
    ids.reserve(tweens_.size());
    for (const auto& [id, t] : tweens_) ids.push_back(id);
    for (int id : ids) {
        auto it = tweens_.find(id);
        if (it == tweens_.end()) continue;
        Tween& t = *it->second;
        if (!alive(t)) {
            take(id);
            continue;
        }
        if (!t.running || t.paused) continue;
        const int time = std::max(1, t.params.time);
        const double progress = std::clamp(double(now - t.startMs) / time, 0.0, 1.0);
        if (progress < 1) apply(t, progress);   // the end belongs to finish()
    }
}

void Transitions::finish(int id) {
    std::unique_ptr<Tween> t = take(id);
    if (!t || !alive(*t)) return;
    for (const auto& [p, target] : t->targets) t->obj->setProp(p, target);
    call(t->params.onComplete, t->obj, "transition");
}

bool Transitions::cancel(TransitionHandle h) {
    std::unique_ptr<Tween> t = take(h.id);
    if (!t) return false;
    if (alive(*t)) call(t->params.onCancel, t->obj, "transition");
    return true;
}

int Transitions::cancelAll(DisplayObject* obj) {
    std::vector<int> ids;
    for (const auto& [id, t] : tweens_)
        if (t->obj == obj) ids.push_back(id);
    int n = 0;
    for (int id : ids) n += cancel(TransitionHandle{id}) ? 1 : 0;
    return n;
}

int Transitions::cancelTag(const QString& tag) {
    std::vector<int> ids;
    for (const auto& [id, t] : tweens_)
        if (t->params.tag == tag) ids.push_back(id);
    int n = 0;
    for (int id : ids) n += cancel(TransitionHandle{id}) ? 1 : 0;
    return n;
}

int Transitions::cancelAll() {
    std::vector<int> ids;
    for (const auto& [id, t] : tweens_) ids.push_back(id);
    int n = 0;
    for (int id : ids) n += cancel(TransitionHandle{id}) ? 1 : 0;
    return n;
}

bool Transitions::pause(TransitionHandle h) {
    auto it = tweens_.find(h.id);
    if (it == tweens_.end() || it->second->paused) return false;
    Tween& t = *it->second;
    t.paused = true;
    t.pausedAt = scheduler_.getTimer();
    own_.pause(t.timer);
    return true;
}

bool Transitions::resume(TransitionHandle h) {
    auto it = tweens_.find(h.id);
    if (it == tweens_.end() || !it->second->paused) return false;
    Tween& t = *it->second;
    t.paused = false;
    if (t.running) t.startMs += scheduler_.getTimer() - t.pausedAt;
    own_.resume(t.timer);
    return true;
}

bool Transitions::isActive(TransitionHandle h) const { return tweens_.count(h.id) > 0; }

bool Transitions::isPaused(TransitionHandle h) const {
    auto it = tweens_.find(h.id);
    return it != tweens_.end() && it->second->paused;
}

int Transitions::activeCount(const DisplayObject* obj) const {
    int n = 0;
    for (const auto& [id, t] : tweens_)
        if (t->obj == obj) ++n;
    return n;
}

} // namespace plat
