#include "platform/background_saver.h"

#include <algorithm>

namespace plat {

BackgroundSaver::BackgroundSaver(Storage& storage) : storage_(storage), worker_([this] { run(); }) {}

BackgroundSaver::~BackgroundSaver() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();   // the worker empties the queue before it ends
}

void BackgroundSaver::saveTable(const QJsonObject& record, const QString& name, Folder f) {
    {
        std::lock_guard lock(mutex_);
        ++given_;
        // A snapshot of the same file still waiting is replaced by this one:
        // only the newest needs writing.
        auto same = std::find_if(queue_.begin(), queue_.end(),
                                 [&](const Job& j) { return j.name == name && j.folder == f; });
        if (same != queue_.end()) {
            same->record = record;
            ++settled_;
        } else {
            queue_.push_back({record, name, f});
        }
    }
    wake_.notify_one();
    done_.notify_all();
}

void BackgroundSaver::flush() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return settled_ == given_; });
}

int BackgroundSaver::failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
}

void BackgroundSaver::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;   // stopping, nothing left
        Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        const bool ok = storage_.saveTable(job.record, job.name, job.folder);
        job = {};   // drop the snapshot's share outside the lock
        lock.lock();
        if (!ok) ++failures_;
        ++settled_;
        done_.notify_all();
    }
}

} // namespace plat
