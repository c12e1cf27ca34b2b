/*
 * Checks how the service settings are read from a JSON file, what stands in for them when the file
 * is absent or broken, and how the command line names that file. The loading tests write
 * config.json straight into a temporary folder, next to a storage whose documents folder is a
 * subfolder of the same place. A load result carries found, error and config together, and config
 * can still be asked for values after a failed load.
 */
#include "cloud/serviceConfig.h"
#include "platform/storage.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using cloud::ServiceConfig;

namespace {

// The name is fixed, so a second call replaces the first text. The file is closed when f goes out
// of scope, so it is complete before a test loads it.
QString writeFile(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.path() + QStringLiteral("/config.json");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

// The app's storage over folders of a temporary folder.
plat::Storage storageIn(const QTemporaryDir& dir) {
    return plat::Storage(plat::StorageFolders{dir.filePath("docs"), dir.filePath("tmp"), dir.filePath("caches"), {}});
}

TEST(ServiceConfig, ReadsTheFileStoreKeysAndKeepsOtherServicesKeys) {
    QTemporaryDir dir;
    const plat::Storage storage = storageIn(dir);
    // The first URL ends in a slash and the token has blanks around it. Both are trimmed: /2/ is
    // read as /2 and the token as abc-123.
    const QString path = writeFile(dir, R"({"fileStoreRpcUrl": "http://127.0.0.1:5000/2/",
        "fileStoreContentUrl": "http://127.0.0.1:5001/2", "fileStoreToken": " abc-123 ",
        "gatewayUrl": "http://127.0.0.1:5002"})");
    const auto r = ServiceConfig::load(storage, path);
    EXPECT_TRUE(r.found);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.config.fileStoreRpcUrl(), "http://127.0.0.1:5000/2");
    EXPECT_EQ(r.config.fileStoreContentUrl(), "http://127.0.0.1:5001/2");
    EXPECT_EQ(r.config.fileStoreToken(), "abc-123");
    EXPECT_EQ(r.config.text("gatewayUrl"), "http://127.0.0.1:5002");
}

TEST(ServiceConfig, FallsBackToTheDefaultsWithoutAToken) {
    QTemporaryDir dir;
    const plat::Storage storage = storageIn(dir);
    struct Case {
        const char* name;
        QByteArray text;   // empty: no file
        bool found;
        bool error;
    };
    const Case cases[] = {
        {"no file", {}, false, false},
        {"not JSON", "{fileStoreToken: x", true, true},
        {"not an object", "[1, 2]", true, true},
        {"empty object", "{}", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so the file of the case before has to go first.
        QFile::remove(dir.path() + QStringLiteral("/config.json"));
        const QString path = c.text.isEmpty() ? dir.path() + QStringLiteral("/config.json") : writeFile(dir, c.text);
        const auto r = ServiceConfig::load(storage, path);
        EXPECT_EQ(r.found, c.found);
        EXPECT_EQ(!r.error.isEmpty(), c.error);
        EXPECT_EQ(r.config.fileStoreRpcUrl(), "https://api.dropboxapi.com/2");
        EXPECT_EQ(r.config.fileStoreContentUrl(), "https://content.dropboxapi.com/2");
        EXPECT_TRUE(r.config.fileStoreToken().isEmpty());
        EXPECT_FALSE(r.config.hasFileStoreToken());
    }
}

TEST(ServiceConfig, ARelativePathIsTakenFromTheWorkingFolderAndAnUnreadableFileIsSaidSo) {
    QTemporaryDir dir;
    plat::Storage storage = storageIn(dir);
    // The same file name with a different token in the documents folder; a load that looked there
    // would give in-documents instead of t-1.
    ASSERT_TRUE(storage.writeText("config.json", R"({"fileStoreToken": "in-documents"})"));
    writeFile(dir, R"({"fileStoreToken": "t-1"})");
    // The working folder belongs to the whole process, so it is put back right after the load,
    // before the results are checked.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const auto relative = ServiceConfig::load(storage, "config.json");
    QDir::setCurrent(before);
    EXPECT_TRUE(relative.found);
    EXPECT_TRUE(relative.error.isEmpty());
    EXPECT_EQ(relative.config.fileStoreToken(), "t-1") << "the working folder's file, not the documents folder's";
    // Something at the path that cannot be read as a file: found, and said so without a value.
    ASSERT_TRUE(storage.makeFolder("folder.json"));
    const auto unreadable = ServiceConfig::load(storage, storage.path("folder.json"));
    EXPECT_TRUE(unreadable.found);
    EXPECT_TRUE(unreadable.error.startsWith("cannot read the configuration file")) << unreadable.error.toStdString();
    EXPECT_FALSE(unreadable.config.hasFileStoreToken());
}

TEST(ServiceConfig, ATokenThatCannotGoInAHeaderIsNoToken) {
    // A line break would begin a second header, and a blank or a byte outside ASCII is turned down
    // as well. The result is an empty token, not a shortened one.
    for (const char* token : {"abc\r\nX-Evil: 1", "two words", "caf\xC3\xA9", ""}) {
        const ServiceConfig c(QJsonObject{{"fileStoreToken", QString::fromUtf8(token)}});
        EXPECT_TRUE(c.fileStoreToken().isEmpty()) << token;
    }
}

TEST(ServiceConfig, TheFileIsNamedOnTheCommandLine) {
    EXPECT_EQ(ServiceConfig::pathFromArguments({"solvane", "--config", "/etc/s.json"}), "/etc/s.json");
    EXPECT_EQ(ServiceConfig::pathFromArguments({"solvane", "--simulator", "--config=/tmp/c.json"}), "/tmp/c.json");
    // Without the option the default path is used, and another word such as --simulator is passed
    // over.
    const QString fallback = ServiceConfig::pathFromArguments({"solvane", "--simulator"});
    EXPECT_EQ(fallback, ServiceConfig::defaultPath());
    EXPECT_EQ(fallback, plat::Storage::appDataFolder() + "/config.json") << "beside the default documents folder";
    // "--config" as the last word names nothing.
    EXPECT_EQ(ServiceConfig::pathFromArguments({"solvane", "--config"}), ServiceConfig::defaultPath());
}

} // namespace
