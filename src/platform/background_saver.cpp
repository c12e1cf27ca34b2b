#include "platform/background_saver.h"

#include <algorithm>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace plat {

BackgroundSaver::BackgroundSaver(Storage& storage) : storage_(storage) {}

BackgroundSaver::~BackgroundSaver() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();   // the worker empties the queue before it ends
}

void BackgroundSaver::saveTable(const QJsonObject& record, const QString& name, Folder f) {
    give({QJsonDocument(record), name, f, {}});
}

void BackgroundSaver::saveJson(const QJsonDocument& doc, const QString& name, Folder f) { give({doc, name, f, {}}); }

void BackgroundSaver::run(std::function<bool()> work) { give({{}, {}, Folder::Documents, std::move(work)}); }

void BackgroundSaver::give(Job job) {
    {
        std::lock_guard lock(mutex_);
        // The thread starts with the first job: a saver nothing is given to costs none.
        if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
        ++given_;
        // A whole save of a file still waiting, with no other work given
        // after it (which may read the file), is replaced by this one: only
        // the newest needs writing.
        auto same = std::find_if(queue_.rbegin(), queue_.rend(), [&](const Job& j) {
            return j.work || (j.name == job.name && j.folder == job.folder);
        });
        if (!job.work && same != queue_.rend() && !same->work) {
            same->doc = std::move(job.doc);
            ++settled_;
        } else {
            queue_.push_back(std::move(job));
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

void BackgroundSaver::work() {
#ifdef __linux__
    // Below the app's thread, whose frames come first (on Linux a thread
    // has a niceness of its own).
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;   // stopping, nothing left
        Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        const bool ok = job.work ? job.work() : storage_.saveJson(job.doc, job.name, job.folder);
        job = {};   // drop the snapshot's share outside the lock
        lock.lock();
        if (!ok) ++failures_;
        ++settled_;
        done_.notify_all();
    }
}

} // namespace plat
