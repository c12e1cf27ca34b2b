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
#include "platform/storage.h"

#include <QJsonObject>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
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
    // Blocks until every save given so far has been written (or failed).
    void flush();
    // Writes that could not be made since the saver started.
    int failures() const;

private:
    struct Job {
        QJsonObject record;
        QString name;
        Folder folder;
    };
    void run();

    Storage& storage_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job> queue_;
    std::uint64_t given_ = 0;     // snapshots handed in
    std::uint64_t settled_ = 0;   // snapshots written, failed or replaced by a newer one
    int failures_ = 0;
    bool stopping_ = false;
    std::thread worker_;          // last: starts once the rest is ready
};

} // namespace plat
