#pragma once
// Whole-file saves of large JSON records away from the app's thread.
//
// saveTable() takes a snapshot of the record (a cheap shared copy) and
// returns at once; a worker thread turns it into text and writes it with the
// storage's atomic replace, so the file on disk is always a whole earlier or
// later version, never a part of one. Saves of one name are written in
// order, and while one is being written only the newest of those queued
// behind it is kept: the file always ends at the last snapshot given.
// flush() waits until every snapshot given so far is on disk; the destructor
// flushes, so nothing given is lost when the owner goes away.
//
// run() does other work on the same thread (an item added to a list file
// with Storage::appendToList, say), in order with the saves.
#include "platform/storage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace plat {

class BackgroundSaver {
public:
    // The storage must outlive the saver.
    explicit BackgroundSaver(Storage& storage);
    ~BackgroundSaver();
    BackgroundSaver(const BackgroundSaver&) = delete;
    BackgroundSaver& operator=(const BackgroundSaver&) = delete;

    void saveTable(const QJsonObject& record, const QString& name, Folder f = Folder::Documents);
    void saveJson(const QJsonDocument& doc, const QString& name, Folder f = Folder::Documents);
    // Runs `work` on the saver's thread once the jobs given before it are
    // done; false from it counts as a failed write.
    void run(std::function<bool()> work);
    // Blocks until every save given so far has been written (or failed).
    void flush();
    // Writes that could not be made since the saver started.
    int failures() const;

private:
    struct Job {
        QJsonDocument doc;            // a whole save when `work` is empty
        QString name;
        Folder folder = Folder::Documents;
        std::function<bool()> work;
    };
    void give(Job job);
    void work();

    Storage& storage_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job> queue_;
    std::uint64_t given_ = 0;     // snapshots handed in
    std::uint64_t settled_ = 0;   // snapshots written, failed or replaced by a newer one
    int failures_ = 0;
    bool stopping_ = false;
    std::thread worker_;          // started by the first job
};

} // namespace plat
