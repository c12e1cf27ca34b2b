#include "platform/archive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace plat;

namespace {

struct ArchiveTest : ::testing::Test {
    QTemporaryDir tmp;
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    QString write(const QString& name, const QByteArray& data) {
        const QString path = tmp.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // What the system's unzip makes of the archive.
    static std::pair<int, QString> unzip(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("unzip"), args);
        if (!p.waitForFinished(30000)) return {-1, QStringLiteral("unzip did not finish")};
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError())};
    }
    static std::map<QString, qint64> names(const std::vector<ZipEntryInfo>& list) {
        std::map<QString, qint64> out;
        for (const auto& e : list) out[e.name] = e.size;
        return out;
    }
};

QByteArray noise(int n, quint32 seed) {
    QRandomGenerator rng(seed);
    QByteArray b(n, '\0');
    for (char& c : b) c = static_cast<char>(rng.bounded(256));
    return b;
}

TEST_F(ArchiveTest, ZipOfFilesPassesUnzipAndReadsBack) {
    const QByteArray csv = QByteArray("time,alpha,beta\n").repeated(2000);   // compresses well
    const QByteArray bin = noise(70000, 3);
    const QString a = write(QStringLiteral("in/session.csv"), csv);
    const QString b = write(QStringLiteral("in/raw.bin"), bin);
    const QString zipPath = tmp.filePath(QStringLiteral("out/logs.zip"));
    QDir().mkpath(tmp.filePath(QStringLiteral("out")));
    QString error;
    ASSERT_TRUE(createZip(zipPath, {{QStringLiteral("session.csv"), a}, {QStringLiteral("data/raw.bin"), b}}, &error))
        << error.toStdString();

    const auto [code, out] = unzip({QStringLiteral("-t"), zipPath});
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("No errors detected"))) << out.toStdString();

    const auto list = listZip(zipPath, &error);
    ASSERT_TRUE(list) << error.toStdString();
    EXPECT_EQ(names(*list), (std::map<QString, qint64>{{"session.csv", csv.size()}, {"data/raw.bin", bin.size()}}));
    for (const auto& e : *list)
        if (e.name == QLatin1String("session.csv")) {
            EXPECT_LT(e.compressedSize, e.size / 10) << "deflated";
        }

    // unzip's own copy of the entry is byte for byte the file.
    const auto [pcode, _] = unzip({QStringLiteral("-o"), QStringLiteral("-q"), zipPath, QStringLiteral("-d"), tmp.filePath(QStringLiteral("byunzip"))});
    ASSERT_EQ(pcode, 0);
    EXPECT_EQ(read(tmp.filePath(QStringLiteral("byunzip/data/raw.bin"))), bin);

    ZipArchive zip;
    ASSERT_TRUE(zip.open(zipPath, ZipArchive::Mode::ReadOnly));
    EXPECT_EQ(zip.read(QStringLiteral("session.csv")), csv);
    EXPECT_FALSE(zip.read(QStringLiteral("nothing.txt")));
}

TEST_F(ArchiveTest, BytesAndFilesMixAndTheLaterEntryOfANameWins) {
    const QString zipPath = tmp.filePath(QStringLiteral("mixed.zip"));
    ZipArchive zip;
    ASSERT_TRUE(zip.open(zipPath, ZipArchive::Mode::Create));
    ASSERT_TRUE(zip.addBytes(QStringLiteral("notes/readme.txt"), "first"));
    ASSERT_TRUE(zip.addBytes(QStringLiteral("notes/readme.txt"), "second"));
    ASSERT_TRUE(zip.addBytes(QStringLiteral("empty.txt"), QByteArray()));
    ASSERT_TRUE(zip.addBytes(QStringLiteral("Café.txt"), "accent"));
    ASSERT_TRUE(zip.addFile(QStringLiteral("cfg.json"), write(QStringLiteral("cfg.json"), "{\"a\":1}")));
    ASSERT_TRUE(zip.close()) << zip.errorString().toStdString();

    EXPECT_EQ(unzip({QStringLiteral("-t"), zipPath}).first, 0);
    const QString dest = tmp.filePath(QStringLiteral("x"));
    QString error;
    ASSERT_TRUE(extractZip(zipPath, dest, &error)) << error.toStdString();
    EXPECT_EQ(read(dest + QStringLiteral("/notes/readme.txt")), QByteArray("second"));
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("/empty.txt")));
    EXPECT_EQ(read(dest + QStringLiteral("/empty.txt")), QByteArray());
    EXPECT_EQ(read(dest + QStringLiteral("/Café.txt")), QByteArray("accent"));
    EXPECT_EQ(read(dest + QStringLiteral("/cfg.json")), QByteArray("{\"a\":1}"));
    EXPECT_EQ(listZip(zipPath)->size(), 4u);
}

TEST_F(ArchiveTest, EmptyArchiveIsAValidZip) {
    const QString zipPath = tmp.filePath(QStringLiteral("empty.zip"));
    ASSERT_TRUE(createZip(zipPath, {}));
    ASSERT_TRUE(QFileInfo::exists(zipPath));
    const auto list = listZip(zipPath);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
    // unzip says "zipfile is empty" with its warning code 1, not an error.
    EXPECT_LE(unzip({QStringLiteral("-t"), zipPath}).first, 1);
}

TEST_F(ArchiveTest, FailuresLeaveNoArchiveAndSayWhy) {
    const QString zipPath = tmp.filePath(QStringLiteral("bad.zip"));
    QString error;
    EXPECT_FALSE(createZip(zipPath, {{QStringLiteral("a.txt"), write(QStringLiteral("a.txt"), "a")},
                                     {QStringLiteral("b.txt"), tmp.filePath(QStringLiteral("missing.txt"))}},
                           &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.txt"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(zipPath));

    ZipArchive zip;
    ASSERT_TRUE(zip.open(zipPath, ZipArchive::Mode::Create));
    for (const char* bad : {"../evil.txt", "/etc/evil", "a/../../evil", ""})
        EXPECT_FALSE(zip.addBytes(QString::fromLatin1(bad), "x")) << bad;
    zip.discard();

    EXPECT_FALSE(listZip(write(QStringLiteral("notzip.zip"), "this is not a zip archive"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(listZip(tmp.filePath(QStringLiteral("nowhere.zip"))));
}

TEST_F(ArchiveTest, ExtractRefusesEntriesThatEscapeTheFolder) {
    // Built with the system's zip, which keeps "../" in names when asked to store them.
    write(QStringLiteral("work/inner/ok.txt"), "ok");
    write(QStringLiteral("work/escape.txt"), "escape");
    QProcess p;
    p.setWorkingDirectory(tmp.filePath(QStringLiteral("work/inner")));
    p.start(QStringLiteral("zip"), {QStringLiteral("-q"), tmp.filePath(QStringLiteral("slip.zip")), QStringLiteral("ok.txt"),
                                    QStringLiteral("../escape.txt")});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const auto list = listZip(tmp.filePath(QStringLiteral("slip.zip")));
    ASSERT_TRUE(list);
    ASSERT_TRUE(names(*list).count(QStringLiteral("../escape.txt"))) << "fixture holds the escaping name";

    QString error;
    const QString dest = tmp.filePath(QStringLiteral("dest/sub"));
    EXPECT_FALSE(extractZip(tmp.filePath(QStringLiteral("slip.zip")), dest, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("../escape.txt"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("dest/escape.txt"))));
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/ok.txt"))) << "nothing is written from a refused archive";
}

} // namespace
