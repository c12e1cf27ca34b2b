// Adding an item to a JSON list file without reading the list whole.
#include "platform/json_list.h"
#include "platform/storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace plat;

namespace {

struct ListFileTest : ::testing::Test {
    QTemporaryDir root;
    Storage storage{StorageFolders{root.filePath("docs"), root.filePath("tmp"), root.filePath("caches"),
                                   root.filePath("res")}};

    void put(const QString& file, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray content(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void limitFileSize(rlim_t bytes) {
        rlimit lim{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    static QJsonObject bigRecord(int bytes) {
        return QJsonObject{{"blob", QString(bytes, QLatin1Char('x'))}, {"version", 2}};
    }
};

} // namespace

// Adding a record to a JSON list file: the result is the bytes saveJson
// writes for the longer list, from any list the app or Qt wrote, and the
// record positions the caller sees are those of the file it ends with.
TEST_F(ListFileTest, AnItemAddedToAListIsWhatSavingTheLongerListWrites) {
    const QJsonObject item{{"date", "2026-01-02"}, {"path", QJsonArray{QJsonObject{{"x", 1.5}}, 2}}, {"s", "a\"]}"}};
    const struct {
        const char* name;
        QJsonArray before;
        QJsonDocument::JsonFormat format;
    } cases[] = {
        {"empty", {}, QJsonDocument::Indented},
        {"one", {QJsonObject{{"a", 1}}}, QJsonDocument::Indented},
        {"strings with brackets", {"]", QJsonObject{{"k", "},{"}}, QJsonArray{1, "[", 3}}, QJsonDocument::Indented},
        {"compact", {QJsonObject{{"a", 1}}, 2}, QJsonDocument::Compact},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storage.remove("list.json");
        put(storage.path("list.json"), QJsonDocument(c.before).toJson(c.format));
        QJsonArray seen;
        qsizetype lastAt = -1;
        ASSERT_TRUE(storage.appendToList(item, "list.json", Folder::Documents, [&](qsizetype at, const QJsonValue& v) {
            EXPECT_EQ(at, seen.size());
            seen.append(v);
            lastAt = at;
        }));
        QJsonArray after = c.before;
        after.append(item);
        EXPECT_EQ(seen, after);
        EXPECT_EQ(lastAt, c.before.size());
        EXPECT_EQ(storage.loadJson("list.json")->array(), after);
        if (c.format == QJsonDocument::Indented)
            EXPECT_EQ(content(storage.path("list.json")), QJsonDocument(after).toJson(QJsonDocument::Indented));
    }
    // A missing file becomes a list of the item.
    ASSERT_TRUE(storage.appendToList(item, "new/list.json"));
    EXPECT_EQ(content(storage.path("new/list.json")), QJsonDocument(QJsonArray{item}).toJson());
}

// A file that is no list Qt reads is kept aside with its bytes before a list
// of the new item takes its place; the caller is told to start again at 0.
TEST_F(ListFileTest, AnUnreadableListIsKeptAsideBeforeTheItemStartsANewOne) {
    const QJsonObject item{{"n", 7}};
    const char* damaged[] = {
        "[{\"a\": 1}, {\"a\": 2}",        // cut short
        "[{\"a\": 1},]",                   // trailing comma
        "[{\"a\": 1}] x",                  // junk after the list
        "{\"a\": [1, 2]}",                 // an object, not a list
        "[{\"a\": tru}]",                  // a bad literal only Qt's parser sees
        "",                                // empty
        "[\"\\",                           // an open string
    };
    int n = 0;
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        put(storage.path("reportsData.json"), text);
        QJsonArray seen;
        ASSERT_TRUE(storage.appendToList(item, "reportsData.json", Folder::Documents,
                                         [&](qsizetype at, const QJsonValue& v) {
                                             while (seen.size() > at) seen.removeLast();
                                             seen.append(v);
                                         }));
        EXPECT_EQ(seen, QJsonArray{item});
        EXPECT_EQ(storage.loadJson("reportsData.json")->array(), QJsonArray{item});
        const QString aside = ++n == 1 ? "reportsData_unreadable.json" : QString("reportsData_unreadable_%1.json").arg(n);
        EXPECT_EQ(content(storage.path(aside)), QByteArray(text));
    }
    EXPECT_FALSE(storage.appendToList(item, "x.json", Folder::Resource));
}

// Killed while the longer list is written, the file keeps the shorter one.
TEST_F(ListFileTest, AnAddKilledMidwayLeavesTheListAsItWas) {
    GTEST_FLAG_SET(death_test_style, "fast");
    QJsonArray list;
    for (int i = 0; i < 3; ++i) list.append(bigRecord(600 << 10));
    ASSERT_TRUE(storage.saveJson(QJsonDocument(list), "reportsData.json"));
    const QByteArray oldBytes = content(storage.path("reportsData.json"));
    auto crashingAdd = [&] {
        limitFileSize(1 << 20);
        storage.appendToList(bigRecord(10), "reportsData.json");
        _exit(0);
    };
    EXPECT_EXIT(crashingAdd(), ::testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EQ(content(storage.path("reportsData.json")), oldBytes);
}
