// The session-data archive: which files go in, when the session files are
// deleted (only once the archive was handed on for good), and that the
// archive is a real zip that never replaces another.
#include "settings_fixture.h"

#include "headband/orvell_lib.h"
#include "platform/archive.h"
#include "platform/device.h"
#include "settings/sessionArchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

using settings::SessionArchive;

// The names cover the three outcomes of an archive run: the two session files are archived and
// then deleted, the pillars and raw data files are archived but kept, and the text file is left
// out altogether.
const QString kSession1 = QStringLiteral("sessionData_260101_101010.csv");
const QString kSession2 = QStringLiteral("sessionData_260102_111111.csv");
const QString kPillars = QStringLiteral("pillarsData_260101_101500.csv");
const QString kRaw = QStringLiteral("OrvellRawData.csv");
const QString kNotCsv = QStringLiteral("csvfirst.txt");   // "csv" with nothing before it

// startWith() has to come first, because write(), exists() and archive() all go through the
// running app. Exports land in a folder below tmp and mails in a list, so a test can look at what
// was handed on.
struct ArchiveTest : SettingsFixture {
    App& startWith(const QString& device = QStringLiteral("desktop")) {
        App& a = startApp(withRecordingPlugin(options(device)));
        advance(1);
        a.platform().device().setExportFolder(tmp.filePath("exported"));
        // The mailer reads mailSent at the moment of each mail, so a test can have one mail
        // discarded and the next one sent without installing another mailer. Its return value
        // tells the app whether the mail went out.
        a.platform().device().setMailer([this](const plat::MailMessage& m, plat::ComposedMail&) {
            mails.push_back(m);
            return mailSent;
        });
        return a;
    }
    // The default bytes are the ones the export test later expects to read back out of the zip.
    void write(const QString& name, const QByteArray& bytes = "a,b\n1,2\n") {
        QFile f(app->platform().storage().path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    bool exists(const QString& name) { return app->platform().storage().exists(name); }
    SessionArchive& archive() { return *app->sessionArchive(); }
    void tapText(const QString& text, double wait = 0.3) {
        auto* o = display().findByText(text);
        ASSERT_TRUE(o) << text.toStdString();
        probe::touchAt(display(), o->contentBounds().center());
        advance(wait);
    }
    void writeAll() {
        write(kSession1);
        write(kSession2);
        write(kPillars);
        write(kRaw);
        write(kNotCsv);
    }
    std::vector<plat::MailMessage> mails;
    bool mailSent = true;
};

TEST(SessionArchiveRules, OnlyTheTrainingScreensSessionFilesCountAsSessionCsv) {
    // A numbered suffix such as _2 still counts as a session file. The names refused below each
    // break one part of the pattern: another prefix, a time of four digits, an empty or lettered
    // suffix, something before or after the name, or another ending. The whole name has to match
    // because matching files are the ones deleted after the hand-over.
    for (const char* session : {"sessionData_260101_101010.csv", "sessionData_260101_101010_2.csv"})
        EXPECT_TRUE(SessionArchive::isSessionCsv(session)) << session;
    for (const char* other : {"pillarsData_260101_101500.csv", "OrvellRawData.csv", "OrvellRawData_260101_101010.csv",
                              "sessionData_260101_1010.csv", "sessionData_260101_101010.csv.bak",
                              "sessionData_260101_101010_.csv", "sessionData_260101_101010_x.csv",
                              "xsessionData_260101_101010.csv", "sessionData_260101_101010.zip"})
        EXPECT_FALSE(SessionArchive::isSessionCsv(other)) << other;
}

TEST(SessionArchiveRules, AnArchiveNeverTakesTheNameOfAnother) {
    QStringList taken;
    // The check captures the list by reference, so a name added between two calls counts at the
    // next one. The first archive has no number and the counting starts at 2: plain, then _2, then
    // _3.
    auto exists = [&](const QString& n) { return taken.contains(n); };
    EXPECT_EQ(SessionArchive::archiveName("260101_101010", exists), "sessionData_260101_101010.zip");
    taken << "sessionData_260101_101010.zip";
    EXPECT_EQ(SessionArchive::archiveName("260101_101010", exists), "sessionData_260101_101010_2.zip");
    taken << "sessionData_260101_101010_2.zip";
    EXPECT_EQ(SessionArchive::archiveName("260101_101010", exists), "sessionData_260101_101010_3.zip");
}

TEST_F(ArchiveTest, WithoutACsvFileTheLinkSaysSoAndMakesNoArchive) {
    startWith();
    write(kNotCsv);
    archive().clickOnArchive();
    advance(0.2);
    EXPECT_TRUE(display().findByText("No Session Data Available To Archive"));
    EXPECT_EQ(archive().lastArchive(), "");
    // The storage is searched as well, since an empty lastArchive() alone would not show that no
    // zip was left behind.
    for (const QString& f : app->platform().storage().list()) EXPECT_FALSE(f.endsWith(".zip")) << f.toStdString();
}

TEST_F(ArchiveTest, DuringASessionTheLinkDoesNothing) {
    startWith();
    // There are files to archive, so the running session is the one reason for the link to stay
    // idle.
    writeAll();
    app->orvell().isSampling = true;
    archive().clickOnArchive();
    advance(0.2);
    EXPECT_EQ(archive().lastArchive(), "");
    EXPECT_EQ(archive().stage(), SessionArchive::Stage::Idle);
    app->orvell().isSampling = false;
}

TEST_F(ArchiveTest, TheExportHandsOnARealZipAndOnlyTheArchivedSessionFilesGo) {
    startWith();
    writeAll();
    archive().clickOnArchive();
    advance(0.2);
    EXPECT_EQ(archive().stage(), SessionArchive::Stage::Choosing);
    // The zip is already written while the user is still choosing how to share it, so its name is
    // known here.
    const QString zip = archive().lastArchive();
    EXPECT_TRUE(zip.startsWith("sessionData_") && zip.endsWith(".zip")) << zip.toStdString();
    // Nothing is deleted before the hand-over.
    EXPECT_TRUE(exists(kSession1));
    // Both lists are sorted before the comparison, because the order in which files enter the
    // archive is not part of the rule.
    QStringList archived = archive().archivedFiles();
    archived.sort();
    QStringList expected{kRaw, kPillars, kSession1, kSession2};
    expected.sort();
    EXPECT_EQ(archived, expected);

    tapText("Files", 0.5);
    EXPECT_EQ(archive().stage(), SessionArchive::Stage::Idle);
    EXPECT_FALSE(exists(kSession1));
    EXPECT_FALSE(exists(kSession2));
    // Being in the archive is not enough to be deleted: the pillars and raw data files went in too
    // and stay. The zip also stays in the app's storage beside the exported copy.
    EXPECT_TRUE(exists(kPillars));
    EXPECT_TRUE(exists(kRaw));
    EXPECT_TRUE(exists(kNotCsv));
    EXPECT_TRUE(exists(zip));
    const QString exported = QDir(tmp.filePath("exported")).filePath(zip);
    ASSERT_TRUE(QFile::exists(exported));

    // The archive holds the files' bytes, and unzip accepts it.
    plat::ZipArchive z;
    ASSERT_TRUE(z.open(exported, plat::ZipArchive::Mode::ReadOnly));
    // A failed read becomes an empty array, which fails the comparison instead of reading an empty
    // optional.
    EXPECT_EQ(z.read(kSession1).value_or(QByteArray()), QByteArray("a,b\n1,2\n"));
    // On a machine without unzip this part is skipped. The -t option checks the entries against
    // their checksums without unpacking them, and exit code 0 means that no error was found.
    if (!QStandardPaths::findExecutable("unzip").isEmpty()) {
        QProcess unzip;
        unzip.start("unzip", {"-t", exported});
        ASSERT_TRUE(unzip.waitForFinished(10000));
        EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
    }
}

TEST_F(ArchiveTest, AFailedExportDeletesNothing) {
    App& a = startWith();
    // The empty string is the exporter's report of a failure. The session files must then stay,
    // and so does the finished zip.
    a.platform().device().setFileExporter([](const plat::ExportRequest&) { return QString(); });
    writeAll();
    archive().clickOnArchive();
    advance(0.2);
    tapText("Files", 0.5);
    EXPECT_TRUE(exists(kSession1));
    EXPECT_TRUE(exists(kSession2));
    EXPECT_TRUE(exists(archive().lastArchive()));
}

TEST_F(ArchiveTest, ADiscardedMailDeletesNothingAndASentMailDeletesTheSessionFiles) {
    startWith();
    writeAll();
    mailSent = false;
    archive().clickOnArchive();
    advance(0.2);
    tapText("Email", 0.5);
    // The mail did reach the mailer, so what keeps the files is its answer and not a missing
    // attempt.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].subject, "My Archived Session Data");
    EXPECT_EQ(mails[0].body, "");
    ASSERT_EQ(mails[0].attachments.size(), 1);
    EXPECT_TRUE(mails[0].attachments[0].endsWith(archive().lastArchive()));
    EXPECT_TRUE(exists(kSession1));
    EXPECT_TRUE(exists(kSession2));

    mailSent = true;
    advance(1);   // a later second: a new name
    // The discarded mail left the session files in place, so the second run can archive them again
    // and now delete them.
    archive().clickOnArchive();
    advance(0.2);
    tapText("Email", 0.5);
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_FALSE(exists(kSession1));
    EXPECT_FALSE(exists(kSession2));
    EXPECT_TRUE(exists(kPillars));
    EXPECT_TRUE(exists(kRaw));
}

TEST_F(ArchiveTest, OnAndroidTheMailOpensAtOnceAndASecondArchiveInTheSameSecondKeepsTheFirst) {
    startWith(QStringLiteral("android-phone"));
    writeAll();
    // The discarded mail keeps the session files and the first zip in storage for the second run.
    mailSent = false;
    archive().clickOnArchive();
    advance(0.2);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_FALSE(display().findByText("How you want to share session data file?"));
    const QString first = archive().lastArchive();
    // The first zip's bytes are read before the second run, so that overwriting it would show in
    // the comparison below.
    const QByteArray firstBytes = [&] {
        QFile f(app->platform().storage().path(first));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The same second: a second archive beside the first.
    write(QStringLiteral("sessionData_260103_121212.csv"), "x\n");
    archive().clickOnArchive();
    advance(0.2);
    const QString second = archive().lastArchive();
    EXPECT_NE(second, first);
    // The names carry the time down to the second, and the two clicks are 0.2 s apart, so the
    // second archive needs the suffix.
    EXPECT_TRUE(second.endsWith("_2.zip")) << second.toStdString();
    QFile f(app->platform().storage().path(first));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), firstBytes);
    // The zip files themselves are never taken into an archive.
    for (const QString& n : archive().archivedFiles()) EXPECT_FALSE(n.endsWith(".zip"));
}

} // namespace
