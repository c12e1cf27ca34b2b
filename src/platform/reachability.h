#pragma once
// Whether the internet can be reached, answered at once.
//
// Connectivity checks run on the UI thread and must never hold it up, so
// nothing here waits on the network: the state is kept fresh in the
// background by periodic asynchronous probes of a configured URL (any reply,
// whatever its status, counts as reachable; a failure or time-out as not),
// and checkNow() answers from that state immediately.
//
// With no probe URL the state is only what setReachable() says (the platform's
// own network reports, the script driver, tests); it starts unreachable.
// Probe results and setReachable() both update the state; change listeners
// are called (through the Dispatcher) only when the reachable flag changes.
#include "platform/dispatch.h"
#include "platform/http.h"
#include "platform/scheduler.h"
#include "platform/scope.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <map>

namespace plat {

class Reachability {
public:
    using Listener = std::function<void(bool reachable)>;

    Reachability(Scheduler& scheduler, Dispatcher& dispatcher, Http& http);   // http must outlive this
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // --- settings ---
    void setProbeUrl(const QString& url);          // empty: no probes
    QString probeUrl() const { return probeUrl_; }
    void setProbeIntervalMs(int ms);               // default 30 s
    void setProbeTimeoutMs(int ms);                // default 5 s

    // Periodic probing: start() probes at once and then every interval.
    void start();
    void stop();
    bool isRunning() const { return bool(timer_); }
    // One background probe now (none when no URL is set or one is under way).
    void probeNow();
    bool isProbing() const { return probeId_ != 0; }

    // --- state ---
    void setReachable(bool reachable);
    bool isReachable() const { return reachable_; }
    qint64 lastCheckedMs() const { return lastCheckedMs_; }   // scheduler time, -1 when never
    QDateTime lastChecked() const { return lastChecked_; }    // UTC, invalid when never
    // The connectivity check: answers from the state without waiting and
    // asks for a fresh probe in the background.
    bool checkNow();

    int addListener(Listener fn);
    void removeListener(int id);

private:
    void record(bool reachable);

    Scheduler& scheduler_;
    Dispatcher& dispatcher_;
    Http& http_;
    QString probeUrl_;
    int intervalMs_ = 30000;
    int timeoutMs_ = 5000;
    TimerHandle timer_;
    int probeId_ = 0;
    bool reachable_ = false;
    qint64 lastCheckedMs_ = -1;
    QDateTime lastChecked_;
    std::map<int, Listener> listeners_;
    int nextListenerId_ = 1;
    Scope scope_{scheduler_};   // the probe timer
};

} // namespace plat
