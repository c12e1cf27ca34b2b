#pragma once
// One scheduler for the whole app: timers, frame events and the clock.
//
// Time only moves through the scheduler. In the app a Qt timer calls
// runDue() to catch up with the real clock; in tests and scripted runs
// advanceBy() moves a FakeClock forward and runs every timer and frame that
// falls due on the way, in time order. At equal times frame events run
// before timers, and timers run in the order they were made.
//
// Modules do not schedule here directly: they go through an owner scope
// (platform/scope.h), so that what they start ends with them.
#include "platform/clock.h"
#include "platform/dispatch.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace plat {

class Scope;

struct TimerHandle {
    int id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TimerHandle&) const = default;
};

struct TimerEvent {
    TimerHandle source;
    int count = 0;   // 1 for the first call
};

struct FrameEvent {
    qint64 frame = 0;   // frames since start
    qint64 time = 0;    // getTimer() at this frame
};

class Scheduler {
public:
    static constexpr int kFramesPerSecond = 30;

    explicit Scheduler(Clock& clock, Dispatcher* dispatcher = nullptr);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // --- time ---
    qint64 getTimer() const;                  // ms since start
    QDateTime nowUtc() const;
    QDateTime nowLocal() const;
    // strftime-style formatting (%y %Y %m %d %H %M %S %I %p %j %a %A %b %B %%),
    // local time unless utc is set.
    QString date(const QString& format, bool utc = false) const;
    static QString formatDate(const QDateTime& t, const QString& format);
    qint64 unixTime() const { return nowUtc().toSecsSinceEpoch(); }

    // --- timers ---
    // iterations: 1 for one shot, N for N calls, 0 or -1 for ever.
    TimerHandle performWithDelay(int delayMs, std::function<void(const TimerEvent&)> fn, int iterations = 1);
    TimerHandle performWithDelay(int delayMs, std::function<void()> fn, int iterations = 1);
    bool cancel(TimerHandle h);               // false when unknown or finished
    bool pause(TimerHandle h);
    bool resume(TimerHandle h);
    bool isActive(TimerHandle h) const;       // known, not finished (paused counts)
    int activeTimerCount() const;

    // --- frames (30 per second) ---
    int addEnterFrame(std::function<void(const FrameEvent&)> fn);
    void removeEnterFrame(int id);
    int frameListenerCount() const { return static_cast<int>(frameListeners_.size()); }

    // --- driving time ---
    // Runs everything due up to the clock's present (the app's Qt timer calls this).
    void runDue();
    // Fake clock only: moves time forward by ms, running what falls due on the way.
    void advanceBy(qint64 ms);
    void advanceTo(qint64 ms);
    bool isVirtual() const { return fake_ != nullptr; }
    FakeClock* fakeClock() const { return fake_; }
    Clock& clock() const { return clock_; }
    // ms until the next timer or frame (for the app's Qt timer), or -1.
    qint64 nextDueMs() const;

private:
    struct Timer;
    struct FrameListener {
        std::function<void(const FrameEvent&)> fn;
        Scope* owner = nullptr;
    };
    void runUntil(qint64 limit);
    qint64 nextFrameTime() const;
    Timer* find(int id) const;
    std::unique_ptr<Timer> take(int id);

    // Owned timers and frame listeners (platform/scope.h): they carry their
    // scope, which counts them, and go all at once when it does.
    friend class Scope;
    TimerHandle addTimer(int delayMs, std::function<void(const TimerEvent&)> fn, int iterations, Scope* owner);
    int addFrame(std::function<void(const FrameEvent&)> fn, Scope* owner);
    Scope* ownerOf(TimerHandle h) const;
    Scope* frameOwnerOf(int id) const;
    void attach(Scope* scope) { scopes_.insert(scope); }
    void detach(Scope* scope);
    void dropOwned(Scope* scope);

    Clock& clock_;
    FakeClock* fake_ = nullptr;
    Dispatcher* dispatcher_ = nullptr;
    std::map<int, std::unique_ptr<Timer>> timers_;
    std::map<int, FrameListener> frameListeners_;
    std::unordered_set<Scope*> scopes_;
    int nextTimerId_ = 1;
    int nextFrameListenerId_ = 1;
    qint64 nextFrame_ = 1;      // index of the next frame event
    qint64 seq_ = 0;
    qint64 lastRun_ = 0;
    bool running_ = false;
};

} // namespace plat
