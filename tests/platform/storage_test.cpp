/*
 * Runs a Storage against a throw-away directory that holds its documents, temporary, caches and
 * resource folders, and checks what really lands on disk. Most tests write through one Storage
 * call and read back through another, while two fixture helpers touch files directly where Storage
 * must not be part of the check. The crash and full-disk tests do their writing in a forked child
 * under a file-size limit, and the parent then inspects the files the child left. Calls that name
 * no folder work in the documents folder. The later tests cover how unreadable files are copied
 * aside before they are rewritten, and that the resource folder refuses changes.
 */
#include "platform/storage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plat;

namespace {

struct StorageTest : ::testing::Test {
    // Must stay declared before storage: members are initialised in order, and storage takes its
    // four paths from root. Destruction runs the other way, so the directory is deleted after
    // storage is gone.
    QTemporaryDir root;
    Storage storage{StorageFolders{root.filePath("docs"), root.filePath("tmp"), root.filePath("caches"),
                                   root.filePath("res")}};

    // Writes with plain QFile and makes parent folders itself, so a test can plant malformed bytes
    // or fill the resource folder, which Storage refuses to write. A failed ASSERT here returns
    // from put alone; the calling test carries on with the failure recorded.
    void put(const QString& file, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Gives a marker text when the file cannot be opened, so that a lost file and an empty file
    // compare as different.
    QByteArray content(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Sets the soft and the hard limit together, and an unprivileged process cannot raise a hard
    // limit again. Call it just inside a death-test child, or later tests in the same process
    // would be unable to write large files.
    static void limitFileSize(rlim_t bytes) {
        rlimit lim{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    // The blob alone has the requested length, so the JSON text is always somewhat longer than
    // bytes. Version 2 tells this record from the version 1 records it would replace.
    static QJsonObject bigRecord(int bytes) {
        return QJsonObject{{"blob", QString(bytes, QLatin1Char('x'))}, {"version", 2}};
    }
};

TEST_F(StorageTest, FoldersAndPaths) {
    EXPECT_EQ(storage.folder(Folder::Documents), root.filePath("docs"));
    EXPECT_EQ(storage.path("settingsData.json"), root.filePath("docs/settingsData.json"));
    EXPECT_EQ(storage.path("a/b.csv", Folder::Temporary), root.filePath("tmp/a/b.csv"));
    EXPECT_EQ(storage.path("images/x.png", Folder::Resource), root.filePath("res/images/x.png"));
    // An absolute name is returned as it is, not joined to the documents folder.
    EXPECT_EQ(storage.path("/etc/hosts"), "/etc/hosts");
    // This test writes no files and makes no folders, so these two must have been made by Storage.
    EXPECT_TRUE(QFileInfo(root.filePath("docs")).isDir());
    EXPECT_TRUE(QFileInfo(root.filePath("caches")).isDir());
}

TEST_F(StorageTest, DefaultDocumentsFolderIsUnderAppData) {
    Storage defaults;
    EXPECT_TRUE(defaults.folder(Folder::Documents).endsWith("/Documents"));
    EXPECT_TRUE(defaults.folder(Folder::Documents)
                    .startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    // Both sides are compared in cleaned form, so a doubled or trailing slash in the base path
    // makes no difference.
    EXPECT_EQ(defaults.folder(Folder::Documents), QDir::cleanPath(Storage::appDataFolder() + "/Documents"));
    EXPECT_EQ(defaults.folder(Folder::Resource), QDir::cleanPath(SOLVANE_RESOURCE_DIR));
}

TEST_F(StorageTest, SavedTableLoadsBackAndReplacesTheOldOne) {
    const QJsonObject rec{{"userName", "Ana"}, {"volume", 0.5}, {"list", QJsonArray{1, 2, 3}},
                          {"nested", QJsonObject{{"on", true}}}};
    ASSERT_TRUE(storage.saveTable(rec, "settingsData.json"));
    EXPECT_EQ(storage.loadTable("settingsData.json"), rec);

    // A save replaces the whole record and does not merge: after this one, userName, volume, list
    // and nested must be gone.
    ASSERT_TRUE(storage.saveTable(QJsonObject{{"v", 2}}, "settingsData.json"));
    EXPECT_EQ(storage.loadTable("settingsData.json"), (QJsonObject{{"v", 2}}));
    // Nothing but the one file is left behind.
    EXPECT_EQ(storage.list(), QStringList{"settingsData.json"});

    // The folders deep and er do not exist yet, so the save has to make them.
    ASSERT_TRUE(storage.saveTable(rec, "deep/er/t.json", Folder::Caches));
    EXPECT_EQ(storage.loadTable("deep/er/t.json", Folder::Caches), rec);
}

TEST_F(StorageTest, LoadGivesNothingForBadFiles) {
    // The two flags are what loadTable and loadJson should yield. They differ for an array: it is
    // valid JSON, so loadJson returns it, but it is not an object, so loadTable gives nothing.
    struct Case { const char* name; QByteArray bytes; bool table; bool json; };
    const Case cases[] = {
        {"empty.json", "", false, false},
        {"broken.json", "{\"a\": 1,", false, false},
        {"text.json", "hello", false, false},
        {"array.json", "[1, 2, {\"a\": 3}]", false, true},
        {"object.json", "{\"a\": 1}", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(storage.path(c.name), c.bytes);
        EXPECT_EQ(storage.loadTable(c.name).has_value(), c.table);
        EXPECT_EQ(storage.loadJson(c.name).has_value(), c.json);
    }
    EXPECT_EQ(storage.loadJson("array.json")->array().size(), 3);
    EXPECT_FALSE(storage.loadTable("missing.json").has_value());
    // A folder carrying a file's name must read as nothing, just like a missing file.
    storage.makeFolder("folder.json");
    EXPECT_FALSE(storage.loadTable("folder.json").has_value());
    EXPECT_FALSE(storage.readText("folder.json").has_value());
}

// A save that dies half-way through its write leaves the old file. The
// file-size limit kills the writer with SIGXFSZ once 1 MB of the new 4 MB
// record is written, so the death itself shows the write was under way.
TEST_F(StorageTest, SaveKilledMidwayLeavesTheOldFile) {
    // The fast style forks at the EXPECT_EXIT line, so the child works on the same temporary
    // directory and the parent can look at what it left. The threadsafe style would run the test
    // again from its start in a new process, with a directory of its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    const QJsonObject old{{"version", 1}, {"userName", "Ana"}};
    ASSERT_TRUE(storage.saveTable(old, "settingsData.json"));
    const QByteArray oldBytes = content(storage.path("settingsData.json"));

    auto crashingSave = [&] {
        limitFileSize(1 << 20);
        storage.saveTable(bigRecord(4 << 20), "settingsData.json");
        _exit(0);   // not reached: the write is killed first
    };
    EXPECT_EXIT(crashingSave(), ::testing::KilledBySignal(SIGXFSZ), "");

    // Compared byte for byte as well as parsed, since a rewritten file could hold an equal record
    // in different bytes.
    EXPECT_EQ(content(storage.path("settingsData.json")), oldBytes);
    EXPECT_EQ(storage.loadTable("settingsData.json"), old);
}

// The same crash against a plain truncate-and-write shows what the check catches.
TEST_F(StorageTest, PlainWriteKilledMidwayBreaksTheFile) {
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_TRUE(storage.saveTable(QJsonObject{{"version", 1}}, "t.json"));
    const QString file = storage.path("t.json");
    auto crashingWrite = [&] {
        limitFileSize(1 << 20);
        QFile f(file);
        // Truncate drops the old bytes at open, before anything new is written. The child then
        // dies about 1 MB into the blob string, which leaves JSON with an unclosed string that
        // cannot be parsed.
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(QJsonDocument(bigRecord(4 << 20)).toJson());
        // Reached if the write survives. Exit code 0 does not satisfy KilledBySignal, so the test
        // then fails instead of passing unnoticed.
        _exit(0);
    };
    EXPECT_EXIT(crashingWrite(), ::testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_FALSE(storage.loadTable("t.json").has_value());
}

// A write that fails (no space: the size limit with its signal ignored)
// reports false, keeps the old file and leaves no temporary file behind.
TEST_F(StorageTest, FailedSaveReportsFalseAndKeepsTheOldFile) {
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_TRUE(storage.writeText("notes.txt", "old text"));
    auto failingSaves = [&] {
        // With the signal ignored, a write past the limit returns an error instead of killing the
        // process, so the save's own error path runs.
        std::signal(SIGXFSZ, SIG_IGN);
        limitFileSize(1 << 20);
        const bool saved = storage.saveTable(bigRecord(4 << 20), "notes.txt");
        // 2 << 20 is 2,097,152 characters, twice the limit, so the plain text write has to fail as
        // well.
        const bool written = storage.writeText("notes.txt", QString(2 << 20, QLatin1Char('y')));
        // The child's memory is lost to the parent, so the two results travel in the exit code: 7
        // if both calls reported false, 1 if either claimed success.
        _exit(!saved && !written ? 7 : 1);
    };
    EXPECT_EXIT(failingSaves(), ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(storage.readText("notes.txt"), QString("old text"));
    EXPECT_EQ(storage.list(), QStringList{"notes.txt"});

    // A target whose folder cannot be made.
    put(storage.path("plainfile"), "x");
    // plainfile is a regular file, so no folder of that name can be made to hold t.json or
    // log.csv.
    EXPECT_FALSE(storage.saveTable(QJsonObject{{"a", 1}}, "plainfile/t.json"));
    EXPECT_FALSE(storage.appendLine("plainfile/log.csv", "a"));
}

TEST_F(StorageTest, AppendLineAddsAtTheEndOfTheSameFile) {
    const QString file = storage.path("logs/session.csv");
    // Creates the logs folder and the file, and ends the line with a newline of its own.
    ASSERT_TRUE(storage.appendLine("logs/session.csv", "time,alpha"));
    struct stat before {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &before), 0);

    // Another writer holding the file open in append mode keeps its place.
    QFile other(file);
    // Append mode places each write at the end the file has at that moment. The row from this
    // handle therefore lands after one that storage added since the handle was opened.
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Append));
    ASSERT_TRUE(storage.appendLine("logs/session.csv", "1,0.5"));
    other.write("2,0.6\n");
    // QFile buffers the row; without the flush it could reach the file after the "3,0.7" line and
    // break the expected order.
    other.flush();
    ASSERT_TRUE(storage.appendLine("logs/session.csv", "3,0.7"));
    // appendText adds no newline, so these two calls together make the single line "4,0.8".
    ASSERT_TRUE(storage.appendText("logs/session.csv", "4,"));
    ASSERT_TRUE(storage.appendText("logs/session.csv", "0.8\n"));

    EXPECT_EQ(content(file), QByteArray("time,alpha\n1,0.5\n2,0.6\n3,0.7\n4,0.8\n"));
    struct stat after {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &after), 0);
    // Equal inode numbers show that the appends went into the existing file. A replaced file would
    // leave the other writer holding the old one.
    EXPECT_EQ(after.st_ino, before.st_ino);   // the same file, not a rewritten copy
}

TEST_F(StorageTest, ListRenameRemoveAndMakeFolder) {
    ASSERT_TRUE(storage.makeFolder("reports/2026"));
    ASSERT_TRUE(storage.writeText("reports/2026/a.json", "{}"));
    ASSERT_TRUE(storage.writeText("b.txt", "bee"));
    ASSERT_TRUE(storage.writeText("c.txt", "sea"));
    // The names come back sorted, and a sub-folder appears as one entry without its contents.
    EXPECT_EQ(storage.list(), (QStringList{"b.txt", "c.txt", "reports"}));
    EXPECT_EQ(storage.list("reports/2026"), QStringList{"a.json"});
    EXPECT_TRUE(storage.list("nowhere").isEmpty());
    EXPECT_TRUE(storage.isFolder("reports"));
    EXPECT_FALSE(storage.isFolder("b.txt"));

    // Rename replaces an existing target and moves across sub-folders.
    ASSERT_TRUE(storage.rename("b.txt", "c.txt"));
    EXPECT_EQ(storage.readText("c.txt"), QString("bee"));
    EXPECT_FALSE(storage.exists("b.txt"));
    // The archive folder does not exist before this call; rename makes it.
    ASSERT_TRUE(storage.rename("c.txt", "archive/c.txt"));
    EXPECT_EQ(storage.readText("archive/c.txt"), QString("bee"));
    EXPECT_FALSE(storage.rename("missing.txt", "x.txt"));

    ASSERT_TRUE(storage.copyFile("archive/c.txt", Folder::Documents, "copy.txt", Folder::Temporary));
    EXPECT_EQ(storage.readText("copy.txt", Folder::Temporary), QString("bee"));
    EXPECT_FALSE(storage.copyFile("missing", Folder::Documents, "x", Folder::Temporary));

    ASSERT_TRUE(storage.remove("reports"));           // a folder with its contents
    ASSERT_TRUE(storage.remove("archive/c.txt"));     // a file
    EXPECT_FALSE(storage.remove("archive/c.txt"));
    EXPECT_FALSE(storage.remove(""));                 // never the base folder
    // A relative name never reaches outside its folder.
    ASSERT_TRUE(storage.writeText("kept.txt", "k", Folder::Temporary));
    for (const char* name : {"..", "../tmp", "archive/../../tmp/kept.txt", "./.."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(storage.remove(name));
        EXPECT_FALSE(storage.rename(name, "moved"));
        // The same rule holds for the target name, not just for the source.
        EXPECT_FALSE(storage.rename("archive", name));
    }
    EXPECT_EQ(storage.readText("kept.txt", Folder::Temporary), QString("k"));
    EXPECT_TRUE(storage.isFolder("archive"));
    // archive is all that is left: b.txt and c.txt were moved on, reports was removed, and no
    // refused rename produced "moved".
    EXPECT_EQ(storage.list(), QStringList{"archive"});
    EXPECT_TRUE(QFileInfo(storage.folder(Folder::Documents)).isDir());
}

// keepAside copies a file under a name made from its own plus "_unreadable", and counts up from 2
// while the name is taken by other bytes. The three different contents here therefore give three
// copies.
TEST_F(StorageTest, AFileKeptAsideNeverReplacesAnEarlierCopy) {
    ASSERT_TRUE(storage.writeBytes("names.json", "first"));
    EXPECT_EQ(storage.keepAside("names.json"), QString("names_unreadable.json"));
    ASSERT_TRUE(storage.writeBytes("names.json", "second"));
    EXPECT_EQ(storage.keepAside("names.json"), QString("names_unreadable_2.json"));
    ASSERT_TRUE(storage.writeBytes("names.json", "third"));
    EXPECT_EQ(storage.keepAside("names.json"), QString("names_unreadable_3.json"));
    EXPECT_EQ(storage.readBytes("names_unreadable.json"), QByteArray("first"));
    EXPECT_EQ(storage.readBytes("names_unreadable_2.json"), QByteArray("second"));
    EXPECT_EQ(storage.readBytes("names.json"), QByteArray("third"));   // the file itself stays

    ASSERT_TRUE(storage.writeBytes("logs/day.log.json", "x", Folder::Temporary));
    // The suffix goes in before the last dot only, so day.log.json becomes
    // day.log_unreadable.json, and the returned name keeps its sub-folder.
    EXPECT_EQ(storage.keepAside("logs/day.log.json", Folder::Temporary), QString("logs/day.log_unreadable.json"));
    ASSERT_TRUE(storage.writeBytes("plain", "p"));
    // Without an extension the suffix goes at the end.
    EXPECT_EQ(storage.keepAside("plain"), QString("plain_unreadable"));
    EXPECT_EQ(storage.keepAside("missing.json"), std::nullopt);
    EXPECT_FALSE(storage.exists("missing_unreadable.json"));
}

// The one rule of every writer of a file the app rewrites: what it cannot
// read whole is kept aside before the write, the same bytes only once.
TEST_F(StorageTest, AFileTheAppCannotReadWholeIsKeptAsideBeforeItIsRewritten) {
    using Shape = Storage::JsonShape;
    // Each row gives the bytes on disk, the shape the caller needs and whether they meet it. Valid
    // JSON of the wrong shape counts as unreadable: [1, 2] fails as Object but passes as List, and
    // a single 2 among the objects fails ListOfObjects.
    struct Case {
        const char* bytes;   // nullptr: no file
        Shape shape;
        bool readable;
    } cases[] = {
        {nullptr, Shape::Object, false},
        {R"({"a": 1})", Shape::Object, true},
        {R"({"a": 1)", Shape::Object, false},
        {"", Shape::Object, false},
        {"[1, 2]", Shape::Object, false},
        {"[1, 2]", Shape::List, true},
        {R"({"list": []})", Shape::List, false},
        {R"([{"a": 1}, 2])", Shape::ListOfObjects, false},
        {R"([{"a": 1}])", Shape::ListOfObjects, true},
        {"not json", Shape::Any, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes ? c.bytes : "(missing)");
        // Empties the folder between rows. A copy left from the row before would push the next one
        // to record_unreadable_2.json.
        for (const QString& f : storage.list()) storage.remove(f);
        if (c.bytes) ASSERT_TRUE(storage.writeBytes("record.json", c.bytes));
        const Storage::Rewrite r = storage.readForRewrite("record.json", c.shape);
        EXPECT_EQ(r.readable, c.readable);
        // Unreadable content does not block the write, because by now its bytes are in the copy.
        EXPECT_TRUE(r.writable);
        // A missing file is not readable either, but it has no bytes to keep, so no copy is
        // expected.
        const bool keptAside = c.bytes && !c.readable;
        EXPECT_EQ(r.keptAs, keptAside ? std::optional<QString>("record_unreadable.json") : std::nullopt);
        if (keptAside) EXPECT_EQ(storage.readBytes("record_unreadable.json"), QByteArray(c.bytes));
        // Read again before the write: no second copy of the same bytes.
        EXPECT_TRUE(storage.rewriteJson(QJsonDocument(QJsonObject{{"new", 1}}), "record.json", Shape::Any));
        EXPECT_FALSE(storage.exists("record_unreadable_2.json"));
        EXPECT_EQ(storage.loadTable("record.json")->value("new"), 1);
    }
    // Bytes found elsewhere (a downloaded copy) join the same series.
    for (const QString& f : storage.list()) storage.remove(f);
    ASSERT_TRUE(storage.writeBytes("record.json", "[cut"));
    // Takes the first name in the series with the bytes "[cut".
    ASSERT_TRUE(storage.keepAsideUnreadable("record.json", Shape::Object));
    ASSERT_TRUE(storage.writeBytes("download.json", "{cut", Folder::Temporary));
    // The copy is named after the third argument and goes to the documents folder, not beside its
    // source. Its bytes differ from the first copy's, so it gets number 2.
    EXPECT_EQ(storage.keepAsideAs("download.json", Folder::Temporary, "record.json"), QString("record_unreadable_2.json"));
    EXPECT_EQ(storage.readBytes("record_unreadable_2.json"), QByteArray("{cut"));
}

TEST_F(StorageTest, ResourceFolderIsReadOnly) {
    // Planted with put, since storage itself refuses to write here.
    put(storage.path("helpText/a.txt", Folder::Resource), "help");
    EXPECT_EQ(storage.readText("helpText/a.txt", Folder::Resource), QString("help"));
    EXPECT_FALSE(storage.writeText("helpText/a.txt", "changed", Folder::Resource));
    EXPECT_FALSE(storage.saveTable({}, "t.json", Folder::Resource));
    EXPECT_FALSE(storage.appendLine("helpText/a.txt", "more", Folder::Resource));
    EXPECT_FALSE(storage.remove("helpText/a.txt", Folder::Resource));
    EXPECT_FALSE(storage.rename("helpText/a.txt", "b.txt", Folder::Resource));
    // A false result alone would not show that the file was left alone, so the text is read again
    // after all the refusals.
    EXPECT_EQ(storage.readText("helpText/a.txt", Folder::Resource), QString("help"));
    // Copying out of the resource folder is fine.
    EXPECT_TRUE(storage.copyFile("helpText/a.txt", Folder::Resource, "a.txt", Folder::Documents));
    EXPECT_EQ(storage.readText("a.txt"), QString("help"));
}

} // namespace

