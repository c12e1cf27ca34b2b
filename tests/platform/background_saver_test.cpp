/*
 * Drives the saver against real files in a temporary directory and checks what ends up on disk.
 * Records are built so that every row repeats the record's version, which lets a reader tell a
 * whole snapshot from a mixture. The tests hand over many saves, wait with flush() or let the
 * saver go out of scope, and then read back through the same Storage. Nothing may be asserted
 * about a file or the failure count before that wait, because the writing happens on the saver's
 * own thread.
 */
#include "platform/background_saver.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace plat;

namespace {

struct BackgroundSaverTest : ::testing::Test {
    QTemporaryDir root;
    Storage storage{StorageFolders{root.filePath("docs"), root.filePath("tmp"), root.filePath("caches"),
                                   root.filePath("res")}};

    // A record of some size whose every part carries its version.
    static QJsonObject version(int v, int rows = 2000) {
        QJsonArray list;
        for (int i = 0; i < rows; ++i) list.append(QJsonObject{{"v", v}, {"i", i}});
        return {{"version", v}, {"rows", list}};
    }
    // The version a stored record holds, or -1 when it is not one whole version.
    static int wholeVersion(const std::optional<QJsonObject>& rec) {
        // A missing record and one with mixed rows both give -1. A record with no rows passes on
        // its version field alone.
        if (!rec) return -1;
        const int v = rec->value("version").toInt(-1);
        for (const auto& row : rec->value("rows").toArray())
            if (row.toObject().value("v").toInt() != v) return -1;
        return v;
    }
};

} // namespace

TEST_F(BackgroundSaverTest, TheFileEndsAtTheLastSnapshotAndTheRecordCanChangeAtOnce) {
    BackgroundSaver saver(storage);
    QJsonObject rec = version(0);
    for (int v = 1; v <= 30; ++v) {
        rec = version(v);
        saver.saveTable(rec, "study.json");
        saver.saveTable(version(1000 + v, 10), "other.json");
        rec.insert("version", -5);   // changed right after the hand-over: the snapshot stays as given
    }
    saver.flush();
    EXPECT_EQ(wholeVersion(storage.loadTable("study.json")), 30);
    EXPECT_EQ(storage.loadTable("other.json")->value("version").toInt(), 1030);
    EXPECT_EQ(saver.failures(), 0);
}

TEST_F(BackgroundSaverTest, AReaderMeanwhileOnlyEverSeesWholeVersionsInOrder) {
    // The first version is written directly, before the reader starts, so the file exists from the
    // first read and -1 can only mean a torn record.
    storage.saveTable(version(0), "study.json");
    BackgroundSaver saver(storage);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, backwards{0}, reads{0};
    std::thread reader([&] {
        int last = 0;
        while (!done) {
            const int v = wholeVersion(storage.loadTable("study.json"));
            ++reads;
            if (v < 0) ++torn;
            else if (v < last) ++backwards;
            else last = v;
        }
    });
    for (int v = 1; v <= 40; ++v) saver.saveTable(version(v), "study.json");
    saver.flush();
    // Set after flush(), so the reader keeps reading across all 40 writes.
    done = true;
    reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(wholeVersion(storage.loadTable("study.json")), 40);
}

TEST_F(BackgroundSaverTest, TheSaversEndWritesWhatWasGiven) {
    {
        BackgroundSaver saver(storage);
        for (int v = 1; v <= 5; ++v) saver.saveTable(version(v), "sub/study.json");
    }
    EXPECT_EQ(wholeVersion(storage.loadTable("sub/study.json")), 5);
}

TEST_F(BackgroundSaverTest, AFailedWriteIsCountedKeepsTheOldFileAndDoesNotStopTheOthers) {
    BackgroundSaver saver(storage);
    saver.saveTable(version(1, 5), "x.json", Folder::Resource);   // the resource folder is never written
    saver.saveTable(version(2, 5), "y.json");
    saver.flush();
    EXPECT_EQ(saver.failures(), 1);
    EXPECT_FALSE(storage.exists("x.json", Folder::Resource));
    EXPECT_EQ(wholeVersion(storage.loadTable("y.json")), 2);
}

// Work run on the saver's thread sees every save given before it, and a save
// given after such work is never moved ahead of it.
TEST_F(BackgroundSaverTest, RunWorkTakesItsTurnWithTheSaves) {
    BackgroundSaver saver(storage);
    std::vector<int> seen;
    for (int v = 1; v <= 20; ++v) {
        saver.saveTable(version(v, 50), "list.json");
        // This runs on the saver's thread and appends to seen without a lock. That holds because
        // the test thread doesn't read seen until flush() has returned.
        saver.run([&, v] {
            seen.push_back(wholeVersion(storage.loadTable("list.json")));
            // The false for version 7 is what failures() counts as 1 below, and the later versions
            // must still appear in seen.
            return v != 7;   // one failed piece of work
        });
    }
    saver.saveJson(QJsonDocument(QJsonArray{1, 2}), "array.json");
    saver.flush();
    std::vector<int> expected(20);
    for (int v = 1; v <= 20; ++v) expected[size_t(v - 1)] = v;
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(saver.failures(), 1);
    EXPECT_EQ(storage.loadJson("array.json")->array(), (QJsonArray{1, 2}));
}
