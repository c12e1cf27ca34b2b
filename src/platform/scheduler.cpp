/*
 * Runs timers and a fixed-rate frame tick in order of their due times. runDue() and advanceTo()
 * lead to runUntil(), which picks the earliest event again and again, moves lastRun_ up to its due
 * time and calls its callbacks. A FakeClock is moved along with it. Timers and frame listeners may
 * belong to a Scope, whose counters must match the entries in the two maps. Entries therefore
 * leave the maps and the counters before their callbacks are destroyed, since destroying a
 * callback can itself end a scope.
 */
#include "platform/scheduler.h"

#include "platform/scope.h"

#include <QLocale>
#include <QTimeZone>
#include <limits>

namespace plat {

struct Scheduler::Timer {
    int id = 0;
    qint64 due = 0;          // when running
    qint64 remaining = 0;    // when paused: ms left until due
    int interval = 0;
    int iterations = 1;      // <= 0: for ever
    int count = 0;
    qint64 seq = 0;          // creation order, breaks ties at equal due times
    bool paused = false;
    std::function<void(const TimerEvent&)> fn;
    // Null for timers made through performWithDelay(); otherwise the scope whose timers_ count
    // includes this one.
    Scope* owner = nullptr;
};

namespace {
constexpr qint64 kNever = std::numeric_limits<qint64>::max();

// Computed from the frame number with rounding, so errors don't add up. At 60 frames a second, for
// instance, frames 1, 2 and 3 would fall at 17, 33 and 50 ms.
qint64 frameTime(qint64 frame) { return (frame * 1000 + Scheduler::kFramesPerSecond / 2) / Scheduler::kFramesPerSecond; }
} // namespace

Scheduler::Scheduler(Clock& clock, Dispatcher* dispatcher)
    : clock_(clock), fake_(dynamic_cast<FakeClock*>(&clock)), dispatcher_(dispatcher) {
    // Frames at or before this moment are skipped below, so the first run doesn't make up for time
    // before the scheduler existed.
    lastRun_ = clock_.monotonicMs();
    // Frame numbering starts at the scheduler's birth.
    while (frameTime(nextFrame_) <= lastRun_) ++nextFrame_;
}

Scheduler::~Scheduler() {
    // Scopes that outlive the scheduler have nothing left to cancel. Tell
    // them first: a callback's captures may end a scope as they go.
    for (Scope* scope : scopes_) {
        // A scope with a null scheduler_ can no longer reach back into this object.
        scope->scheduler_ = nullptr;
        scope->timers_ = scope->frames_ = 0;
    }
    scopes_.clear();
    // Moved into locals, so that the callbacks are destroyed when the members no longer hold them.
    auto timers = std::move(timers_);
    auto frames = std::move(frameListeners_);
}

// Stands still while callbacks run and never falls behind lastRun_. If a timer due at 100 runs
// late at 130, its callback reads 100, and a 50 ms timer it creates is due at 150, not 180.
qint64 Scheduler::getTimer() const { return running_ ? lastRun_ : std::max(lastRun_, clock_.monotonicMs()); }

QDateTime Scheduler::nowUtc() const {
    // While a callback runs, time stands at the callback's due time.
    const qint64 skew = clock_.monotonicMs() - getTimer();
    return clock_.wallUtc().addMSecs(-skew);
}

QDateTime Scheduler::nowLocal() const { return nowUtc().toLocalTime(); }

QString Scheduler::date(const QString& format, bool utc) const {
    return formatDate(utc ? nowUtc() : nowLocal(), format);
}

// Works like strftime for a subset of its codes. Day and month names come from the C locale, so
// they are English whatever the system language. An unknown code is copied with its percent sign,
// and a lone percent sign at the end is kept.
QString Scheduler::formatDate(const QDateTime& t, const QString& format) {
    const QLocale c = QLocale::c();
    QString out;
    out.reserve(format.size() + 16);
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        if (ch != u'%' || i + 1 >= format.size()) {
            out += ch;
            continue;
        }
        const QChar f = format.at(++i);
        const QDate d = t.date();
        const QTime tm = t.time();
        switch (f.unicode()) {
        case 'y': out += QString::number(d.year() % 100).rightJustified(2, u'0'); break;
        case 'Y': out += QString::number(d.year()); break;
        case 'm': out += QString::number(d.month()).rightJustified(2, u'0'); break;
        case 'd': out += QString::number(d.day()).rightJustified(2, u'0'); break;
        case 'H': out += QString::number(tm.hour()).rightJustified(2, u'0'); break;
        case 'M': out += QString::number(tm.minute()).rightJustified(2, u'0'); break;
        case 'S': out += QString::number(tm.second()).rightJustified(2, u'0'); break;
        // Hours 0 and 12 both give 12, and 13 gives 01.
        case 'I': out += QString::number(tm.hour() % 12 == 0 ? 12 : tm.hour() % 12).rightJustified(2, u'0'); break;
        case 'p': out += tm.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); break;
        case 'j': out += QString::number(d.dayOfYear()).rightJustified(3, u'0'); break;
        case 'a': out += c.dayName(d.dayOfWeek(), QLocale::ShortFormat); break;
        case 'A': out += c.dayName(d.dayOfWeek(), QLocale::LongFormat); break;
        case 'b': out += c.monthName(d.month(), QLocale::ShortFormat); break;
        case 'B': out += c.monthName(d.month(), QLocale::LongFormat); break;
        case '%': out += u'%'; break;
        default: out += u'%'; out += f; break;
        }
    }
    return out;
}

TimerHandle Scheduler::performWithDelay(int delayMs, std::function<void(const TimerEvent&)> fn, int iterations) {
    return addTimer(delayMs, std::move(fn), iterations, nullptr);
}

// A negative delay counts as 0. The due time is based on getTimer(), so a timer created inside a
// callback counts from that callback's due time. owner may be null.
TimerHandle Scheduler::addTimer(int delayMs, std::function<void(const TimerEvent&)> fn, int iterations, Scope* owner) {
    auto t = std::make_unique<Timer>();
    t->id = nextTimerId_++;
    t->interval = std::max(0, delayMs);
    t->due = getTimer() + t->interval;
    t->iterations = iterations;
    t->seq = ++seq_;
    t->fn = std::move(fn);
    t->owner = owner;
    if (owner) ++owner->timers_;
    const int id = t->id;
    timers_.emplace(id, std::move(t));
    return TimerHandle{id};
}

TimerHandle Scheduler::performWithDelay(int delayMs, std::function<void()> fn, int iterations) {
    return performWithDelay(delayMs, std::function<void(const TimerEvent&)>([f = std::move(fn)](const TimerEvent&) { f(); }),
                            iterations);
}

Scheduler::Timer* Scheduler::find(int id) const {
    auto it = timers_.find(id);
    return it == timers_.end() ? nullptr : it->second.get();
}

// Takes the timer out of the map and off its owner's count, then hands it over, so the caller
// decides when the callback is destroyed. Null for an unknown id.
std::unique_ptr<Scheduler::Timer> Scheduler::take(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return nullptr;
    std::unique_ptr<Timer> t = std::move(it->second);
    timers_.erase(it);
    if (t->owner) --t->owner->timers_;
    return t;
}

// The callback goes after the books are straight: its captures may end a scope.
bool Scheduler::cancel(TimerHandle h) { return take(h.id) != nullptr; }

Scope* Scheduler::ownerOf(TimerHandle h) const {
    const Timer* t = find(h.id);
    return t ? t->owner : nullptr;
}

// Keeps the time left and not the due time: a timer due at 500 and paused at 300 has 200 left, and
// resumed at 1000 it is due at 1200. An overdue timer has 0 left. It stays in the map, so
// isActive() holds for it.
bool Scheduler::pause(TimerHandle h) {
    Timer* t = find(h.id);
    if (!t || t->paused) return false;
    t->paused = true;
    t->remaining = std::max<qint64>(0, t->due - getTimer());
    return true;
}

bool Scheduler::resume(TimerHandle h) {
    Timer* t = find(h.id);
    if (!t || !t->paused) return false;
    t->paused = false;
    t->due = getTimer() + t->remaining;
    // A new number puts it behind timers already set for the same time.
    t->seq = ++seq_;
    return true;
}

bool Scheduler::isActive(TimerHandle h) const { return find(h.id) != nullptr; }

int Scheduler::activeTimerCount() const { return static_cast<int>(timers_.size()); }

int Scheduler::addEnterFrame(std::function<void(const FrameEvent&)> fn) { return addFrame(std::move(fn), nullptr); }

int Scheduler::addFrame(std::function<void(const FrameEvent&)> fn, Scope* owner) {
    const int id = nextFrameListenerId_++;
    frameListeners_.emplace(id, FrameListener{std::move(fn), owner});
    if (owner) ++owner->frames_;
    return id;
}

void Scheduler::removeEnterFrame(int id) {
    auto it = frameListeners_.find(id);
    if (it == frameListeners_.end()) return;
    // Held until the function returns, so the callback is destroyed after the erase and the count.
    FrameListener gone = std::move(it->second);
    frameListeners_.erase(it);
    if (gone.owner) --gone.owner->frames_;
}

Scope* Scheduler::frameOwnerOf(int id) const {
    auto it = frameListeners_.find(id);
    return it == frameListeners_.end() ? nullptr : it->second.owner;
}

void Scheduler::detach(Scope* scope) {
    // Once erased from scopes_ the scope is no longer written to by the destructor, so it may be
    // gone by then.
    dropOwned(scope);
    scopes_.erase(scope);
}

// Moves the scope's entries into locals and destroys them only at the end, as destroying them
// during the walk could change the map being walked. A count of zero skips the walk altogether.
void Scheduler::dropOwned(Scope* scope) {
    std::vector<std::unique_ptr<Timer>> timers;
    std::vector<FrameListener> frames;
    if (scope->timers_ > 0) {
        for (auto it = timers_.begin(); it != timers_.end();) {
            if (it->second->owner == scope) {
                timers.push_back(std::move(it->second));
                it = timers_.erase(it);
            } else {
                ++it;
            }
        }
        scope->timers_ = 0;
    }
    if (scope->frames_ > 0) {
        for (auto it = frameListeners_.begin(); it != frameListeners_.end();) {
            if (it->second.owner == scope) {
                frames.push_back(std::move(it->second));
                it = frameListeners_.erase(it);
            } else {
                ++it;
            }
        }
        scope->frames_ = 0;
    }
    // The callbacks (and whatever they hold) go here, with the books straight.
}

qint64 Scheduler::nextFrameTime() const { return frameTime(nextFrame_); }

// Time to wait until something is due, 0 if it is overdue. The next frame bounds it even when
// there are no timers, and paused timers don't count.
qint64 Scheduler::nextDueMs() const {
    qint64 next = nextFrameTime();
    for (const auto& [id, t] : timers_)
        if (!t->paused) next = std::min(next, t->due);
    return std::max<qint64>(0, next - getTimer());
}

void Scheduler::runDue() { runUntil(clock_.monotonicMs()); }

void Scheduler::advanceBy(qint64 ms) { advanceTo(getTimer() + std::max<qint64>(0, ms)); }

void Scheduler::advanceTo(qint64 ms) {
    Q_ASSERT_X(fake_, "Scheduler::advanceTo", "only a fake clock can be moved");
    if (!fake_) return;
    runUntil(ms);
    // Events on the way have run by now; this puts the clock at ms itself, even if nothing was due
    // there.
    fake_->setMs(ms);
    lastRun_ = std::max(lastRun_, ms);
}

// Runs everything due up to and including limit, one event per turn. The choice is made afresh
// each time because a callback may add, cancel, pause or resume timers.
void Scheduler::runUntil(qint64 limit) {
    if (running_) return;   // a callback that drives time would re-enter; ignore it
    running_ = true;
    for (;;) {
        // The earliest due timer (ties: creation order) against the next frame.
        Timer* next = nullptr;
        for (const auto& [id, t] : timers_) {
            if (t->paused) continue;
            if (!next || t->due < next->due || (t->due == next->due && t->seq < next->seq)) next = t.get();
        }
        const qint64 frameAt = nextFrameTime();
        const qint64 timerAt = next ? next->due : kNever;
        const qint64 at = std::min(frameAt, timerAt);
        if (at > limit) break;
        // An event may be due before the time already reached, and time must not go back.
        lastRun_ = std::max(lastRun_, at);
        if (fake_) fake_->setMs(lastRun_);

        // On a tie the frame goes before the timer.
        if (frameAt <= timerAt) {
            const FrameEvent ev{nextFrame_, frameAt};
            // Counted up before the listeners run, so that nextFrameTime() already gives the
            // coming frame to them.
            ++nextFrame_;
            // Listeners may add or remove listeners: walk a snapshot of ids.
            std::vector<int> ids;
            ids.reserve(frameListeners_.size());
            for (const auto& [id, l] : frameListeners_) ids.push_back(id);
            for (int id : ids) {
                auto it = frameListeners_.find(id);
                if (it == frameListeners_.end()) continue;
                auto fn = it->second.fn;   // the listener may remove itself
                if (dispatcher_) dispatcher_->run("enterFrame", [&] { fn(ev); });
                else fn(ev);
            }
            continue;
        }

        const int id = next->id;
        const TimerEvent ev{TimerHandle{id}, ++next->count};
        // With 3 iterations the third call is the last; with 0 or fewer no call ever is.
        const bool last = next->iterations > 0 && next->count >= next->iterations;
        // The callback may cancel its own timer or end its owner: run a copy
        // (a one-shot's own, as nothing else needs it).
        std::function<void(const TimerEvent&)> fn;
        if (last) {
            std::unique_ptr<Timer> done = take(id);
            fn = std::move(done->fn);
        } else {
            fn = next->fn;
            // Steps from the due time, not from now, so a late run catches up without drift: an
            // interval of 100 first due at 100, run to 350, fires at 100, 200 and 300. The minimum
            // of 1 makes a timer with interval 0 move past limit in the end; otherwise this loop
            // would not finish.
            next->due += std::max(1, next->interval);
            next->seq = ++seq_;
        }
        // The timer may be destroyed in this call, so next must not be used after it.
        if (dispatcher_) dispatcher_->run("timer", [&] { fn(ev); });
        else fn(ev);
    }
    // Time moves on to limit even when the last event came earlier or there was none.
    lastRun_ = std::max(lastRun_, limit);
    running_ = false;
}

} // namespace plat
