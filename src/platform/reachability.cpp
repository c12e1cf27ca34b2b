/*
 * Turns HTTP probe results and outside reports into one cached flag. start() sets up a repeating
 * timer in scope_ whose ticks, like checkNow(), go through probeNow(), where a non-zero probeId_
 * holds probing to one request at a time. The reply and setReachable() both end in record(), which
 * stamps the time and, on a flip, calls the listeners.
 */
#include "platform/reachability.h"

#include <algorithm>
#include <vector>

namespace plat {

Reachability::Reachability(Scheduler& scheduler, Dispatcher& dispatcher, Http& http)
    : scheduler_(scheduler), dispatcher_(dispatcher), http_(http) {}

Reachability::~Reachability() {
    // The reply's callback captures this, so a pending request has to go before the object does.
    if (probeId_) http_.cancel(probeId_);
}

void Reachability::setProbeUrl(const QString& url) {
    if (url == probeUrl_) return;
    probeUrl_ = url;
    if (probeId_) {
        http_.cancel(probeId_);
        probeId_ = 0;
    }
}

void Reachability::setProbeIntervalMs(int ms) {
    intervalMs_ = std::max(ms, 100);
    if (isRunning()) {
        stop();
        start();
    }
}

void Reachability::setProbeTimeoutMs(int ms) { timeoutMs_ = std::max(ms, 1); }

void Reachability::start() {
    if (timer_) return;
    // A count of 0 repeats for ever. The first tick comes a whole interval later, hence the direct
    // probe below.
    timer_ = scope_.performWithDelay(intervalMs_, [this] { probeNow(); }, 0);
    probeNow();
}

void Reachability::stop() {
    scope_.cancel(timer_);
    timer_ = {};
}

void Reachability::probeNow() {
    if (probeUrl_.isEmpty() || probeId_) return;
    HttpOptions options;
    options.timeoutSeconds = timeoutMs_ / 1000.0;
    probeId_ = http_.request(probeUrl_, QStringLiteral("GET"), [this](const HttpEvent& ev) {
        probeId_ = 0;
        record(!ev.isError);
    }, std::move(options));
}

bool Reachability::checkNow() {
    probeNow();
    return reachable_;
}

void Reachability::setReachable(bool reachable) { record(reachable); }

void Reachability::record(bool reachable) {
    // Stamped even when the flag stays as it was.
    lastCheckedMs_ = scheduler_.getTimer();
    lastChecked_ = scheduler_.nowUtc();
    if (reachable == reachable_) return;
    reachable_ = reachable;
    // A listener may remove itself or others while we go through them.
    std::vector<int> ids;
    for (const auto& [id, fn] : listeners_) ids.push_back(id);
    for (int id : ids) {
        auto it = listeners_.find(id);
        if (it == listeners_.end()) continue;
        // A copy, as a listener that removes itself would destroy the function being run.
        Listener fn = it->second;
        dispatcher_.run("reachability listener", [&] { fn(reachable); });
    }
}

int Reachability::addListener(Listener fn) {
    const int id = nextListenerId_++;
    listeners_[id] = std::move(fn);
    return id;
}

void Reachability::removeListener(int id) { listeners_.erase(id); }

} // namespace plat
