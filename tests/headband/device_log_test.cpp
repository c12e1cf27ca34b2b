// The device log's three-start cycle in a temporary documents folder.
#include "core/deviceLog.h"
#include "platform/clock.h"
#include "platform/scheduler.h"
#include "platform/storage.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates DeviceLog objects one after another over the same temporary storage, each standing for
// one start of the app, and reads back the JSON file they leave. That file carries the count and
// the log lines from one start to the next, so the constructor itself has to load and save it.
struct DeviceLogTest : ::testing::Test {
    QTemporaryDir root;
    plat::Storage storage{plat::StorageFolders{root.filePath("docs"), root.filePath("tmp"), root.filePath("caches"),
                                               root.filePath("res")}};
    // Set as local time and converted to UTC, so that curTime reads 09:30:15 in whatever time zone
    // the test runs.
    plat::FakeClock clock{QDateTime(QDate(2026, 1, 5), QTime(9, 30, 15), Qt::LocalTime).toUTC()};
    plat::Scheduler sched{clock};
    core::DeviceLogFacts facts{QStringLiteral("Pixel 7 Android 14"), QStringLiteral("1.0.0"),
                               QStringLiteral("ana@example.org")};

    // When loadTable returns nothing, the empty object makes count read as 0, so a check fails
    // without a crash.
    QJsonObject onDisk() const { return storage.loadTable(QStringLiteral("deviceLog.json")).value_or(QJsonObject()); }
};

TEST_F(DeviceLogTest, SpansThreeStartsThenStartsAfresh) {
    {
        core::DeviceLog log({.storage = storage, .scheduler = sched, .facts = facts});
        const QJsonObject r = onDisk();
        EXPECT_EQ(r.value("count").toInt(), 1);
        EXPECT_TRUE(r.value("log").toArray().isEmpty());
        EXPECT_EQ(r.value("deviceInfo").toString(), "Pixel 7 Android 14");
        EXPECT_EQ(r.value("appVersion").toString(), "1.0.0");
        EXPECT_EQ(r.value("email").toString(), "ana@example.org");
        EXPECT_EQ(r.value("curTime").toString(), "09:30:15");
        EXPECT_EQ(log.getLogDataTbl(), r);
    }
    // The temporary is gone by the end of the statement; constructing it is enough to raise the
    // count and add one line of 47 equals signs.
    core::DeviceLog({.storage = storage, .scheduler = sched, .facts = facts});
    core::DeviceLog({.storage = storage, .scheduler = sched, .facts = facts});
    const QJsonObject third = onDisk();
    EXPECT_EQ(third.value("count").toInt(), 3);
    EXPECT_EQ(third.value("log").toArray(), (QJsonArray{QString(47, '='), QString(47, '=')}));

    sched.advanceBy(60'000);
    // The stored count is 3, so this start drops the old lines and begins again at 1.
    core::DeviceLog fourth({.storage = storage, .scheduler = sched, .facts = facts});
    const QJsonObject fresh = onDisk();
    EXPECT_EQ(fresh.value("count").toInt(), 1);
    EXPECT_TRUE(fresh.value("log").toArray().isEmpty());
    EXPECT_EQ(fresh.value("curTime").toString(), "09:31:15");
}

TEST_F(DeviceLogTest, MessagesAndMergedFieldsAreSavedAtOnce) {
    core::DeviceLog log({.storage = storage, .scheduler = sched, .facts = facts});
    // An empty message leaves no entry: the log below holds just "login ok".
    log.addLogMsg(QString());
    log.addLogMsg(QStringLiteral("login ok"));
    log.updateLogTbl(QJsonObject{{"serialNumber", "ORV-1234"}, {"count", 1}});
    log.updateLogTbl();
    const QJsonObject r = onDisk();
    EXPECT_EQ(r.value("log").toArray(), (QJsonArray{"login ok"}));
    EXPECT_EQ(r.value("serialNumber").toString(), "ORV-1234");

    // A log whose count is missing counts as one start.
    QJsonObject noCount = r;
    noCount.remove("count");
    storage.saveTable(noCount, QStringLiteral("deviceLog.json"));
    // Works from the changed file: the missing count is taken as 1 and raised to 2, and a
    // separator joins "login ok" to make two entries.
    core::DeviceLog next({.storage = storage, .scheduler = sched, .facts = facts});
    EXPECT_EQ(onDisk().value("count").toInt(), 2);
    EXPECT_EQ(onDisk().value("log").toArray().size(), 2);
}

} // namespace
