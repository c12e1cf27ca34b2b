/*
 * Checks the platform layer's device: the preset facts it is built from, system events, and
 * services such as links, pickers, permissions, exports and mail. Presets and names are tested on
 * their own; the DeviceTest fixture builds a device from the iphone preset over a fake clock.
 * Answers from pickers, permissions, exports and mail come through callbacks on the scheduler, so
 * a test makes its request, moves time with advanceBy and then looks at the result. Injected hooks
 * take the place of the desktop, and the device's own records are compared with what they saw.
 */
#include "platform/device.h"
#include "platform/platform.h"
#include "support/platform_options.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWidget>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// One row of the preset table: a name and the facts expected for it. An empty modelPrefix lets any
// non-empty model through, as every such string starts with the empty one. Rows that are not
// Android expect an apiLevel of 0.
struct PresetCase {
    const char* name;
    const char* platform;
    const char* platformName;
    const char* modelPrefix;
    int width;
    int height;
    int apiLevel;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PresetCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const PresetCase& c, std::ostream* os) { *os << c.name; }

class DevicePresetTest : public ::testing::TestWithParam<PresetCase> {};

TEST_P(DevicePresetTest, GivesTheFactsOfTheNamedDevice) {
    const PresetCase& c = GetParam();
    QString error;
    const auto facts = devicePreset(QString::fromLatin1(c.name), QStringLiteral("578"), &error);
    ASSERT_TRUE(facts) << error.toStdString();
    EXPECT_EQ(facts->presetName, QString::fromLatin1(c.name));
    EXPECT_EQ(facts->platform, QString::fromLatin1(c.platform));
    EXPECT_EQ(facts->platformName, QString::fromLatin1(c.platformName));
    EXPECT_TRUE(facts->model.startsWith(QString::fromLatin1(c.modelPrefix))) << facts->model.toStdString();
    EXPECT_EQ(facts->pixelWidth, c.width);
    EXPECT_EQ(facts->pixelHeight, c.height);
    EXPECT_EQ(facts->androidApiLevel, c.apiLevel);
    EXPECT_EQ(facts->appVersion, QStringLiteral("578"));
    EXPECT_EQ(facts->environment, QStringLiteral("device"));
    EXPECT_FALSE(facts->osVersion.isEmpty());
    EXPECT_FALSE(facts->deviceName.isEmpty());
    EXPECT_FALSE(facts->deviceId.isEmpty());
    // Android reports the app's version code; the other platforms have none.
    EXPECT_EQ(facts->androidVersionCode > 0, facts->platform == QLatin1String("android"));
}

INSTANTIATE_TEST_SUITE_P(Table, DevicePresetTest,
                         ::testing::Values(PresetCase{"iphone", "ios", "iPhone OS", "iP", 1125, 2436, 0},
                                           PresetCase{"ipad", "ios", "iPhone OS", "iPad", 1536, 2048, 0},
                                           PresetCase{"android-phone", "android", "Android", "", 1080, 2340, 33},
                                           PresetCase{"android-tablet", "android", "Android", "", 1600, 2560, 31},
                                           PresetCase{"desktop", "linux", "Linux", "", 1080, 1920, 0}),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so android-phone becomes android_phone.
                             QString n = QString::fromLatin1(info.param.name);
                             return n.replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

TEST(DevicePresets, AndroidModelsAreNotTakenForIPhonesAndUnknownNamesFail) {
    // The app tells iOS classes apart by the model's first letters.
    for (const char* name : {"android-phone", "android-tablet", "desktop"})
        EXPECT_FALSE(devicePreset(QString::fromLatin1(name), {})->model.startsWith(QStringLiteral("iP"))) << name;
    // A failed lookup has to say what was asked for and what would have worked. The count of five
    // ties the list of names to the rows of the table above, so a new preset changes both.
    QString error;
    EXPECT_FALSE(devicePreset(QStringLiteral("nokia"), {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("nokia")));
    EXPECT_TRUE(error.contains(QStringLiteral("android-tablet"))) << "the error lists the known names";
    EXPECT_EQ(devicePresetNames().size(), 5);
}

// The content is fitted into the screen at the smaller of the two ratios, and insets in pixels are
// divided by it. For 320 x 640 the ratios are 1125 / 320 = 3.515625 and 2436 / 640 = 3.80625, so
// 132 px at the top become about 37.5 units and 102 px at the bottom about 29.
TEST(DevicePresets, SafeAreaInContentUnitsUsesTheLetterboxScale) {
    const auto phone = devicePreset(QStringLiteral("iphone"), {});
    // 1125 px over 320 units: the width limits the scale (3.515625 px per unit).
    const SafeAreaInsets in = phone->safeAreaIn(320, 640);
    EXPECT_NEAR(in.top, 132 / 3.515625, 1e-9);
    EXPECT_NEAR(in.bottom, 102 / 3.515625, 1e-9);
    EXPECT_EQ(in.left, 0);
    EXPECT_GT(in.top, 30);   // the notch takes real room
    // A narrow content area against a wide screen: the height limits the scale.
    DeviceFacts wide = *phone;
    // Now 4000 / 320 = 12.5 is the larger ratio, so 3.80625 counts and the top inset comes to
    // about 34.7 units.
    wide.pixelWidth = 4000;
    EXPECT_NEAR(wide.safeAreaIn(320, 640).top, 132 / (2436.0 / 640), 1e-9);
    EXPECT_EQ(devicePreset(QStringLiteral("ipad"), {})->safeAreaIn(360, 480), SafeAreaInsets{});
}

// The loop knows just the events listed here, so a new one has to be added by hand. One name is
// also compared with its literal text, because a round trip alone would pass with any set of
// distinct names.
TEST(SystemEvents, NamesRoundTrip) {
    for (SystemEvent e : {SystemEvent::Start, SystemEvent::Exit, SystemEvent::Suspend, SystemEvent::Resume})
        EXPECT_EQ(systemEventFromName(systemEventName(e)), e);
    EXPECT_EQ(systemEventName(SystemEvent::Suspend), QStringLiteral("applicationSuspend"));
    EXPECT_FALSE(systemEventFromName(QStringLiteral("applicationPause")));
}

// The order of the members matters, as they are built from top to bottom: the scheduler takes the
// clock and the dispatcher, and the device takes the scheduler and the dispatcher. Destruction
// runs the other way, so the device goes first among these.
struct DeviceTest : ::testing::Test {
    FakeClock clock;
    Dispatcher dispatcher;
    Scheduler sched{clock, &dispatcher};
    Device device{sched, dispatcher, *devicePreset(QStringLiteral("iphone"), QStringLiteral("578"))};
    QTemporaryDir tmp;
    std::vector<QUrl> opened;

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Takes the place of really opening a link, so no test starts a browser or a mail program.
        // Returning true reports success.
        device.setUrlOpener([this](const QUrl& u) {
            opened.push_back(u);
            return true;
        });
    }
    // The QFile closes when the function ends, so the bytes are on disk before a caller uses the
    // path. The check is an EXPECT because the ASSERT macros need a function that returns void.
    QString writeFile(const QString& name, const QByteArray& data) {
        const QString path = tmp.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Listeners run in the order they were added. The second one throws on both events, hence two
// errors, and c is still reached after it. Once a is removed by its id, Resume is logged by c
// alone.
TEST_F(DeviceTest, SystemEventsReachEveryListenerAndAThrowingOneDoesNotStopTheOthers) {
    std::vector<QString> log;
    const int a = device.addSystemListener([&](SystemEvent e) { log.push_back("a:" + systemEventName(e)); });
    device.addSystemListener([&](SystemEvent) { throw std::runtime_error("boom"); });
    device.addSystemListener([&](SystemEvent e) { log.push_back("c:" + systemEventName(e)); });
    device.emitSystemEvent(SystemEvent::Suspend);
    EXPECT_TRUE(device.isSuspended());
    device.removeSystemListener(a);
    device.emitSystemEvent(SystemEvent::Resume);
    EXPECT_FALSE(device.isSuspended());
    EXPECT_EQ(log, (std::vector<QString>{"a:applicationSuspend", "c:applicationSuspend", "c:applicationResume"}));
    EXPECT_EQ(dispatcher.errorCount(), 2);
}

// The window is never shown, yet its state changes have to reach the device. What counts is
// crossing into or out of the minimised state, so four changes give two events.
TEST_F(DeviceTest, MinimisingTheWindowSuspendsAndRestoringResumesOnce) {
    std::vector<SystemEvent> events;
    device.addSystemListener([&](SystemEvent e) { events.push_back(e); });
    QWidget window;
    device.attachWindow(&window);
    window.setWindowState(Qt::WindowMinimized);
    window.setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);   // still minimised: no second suspend
    window.setWindowState(Qt::WindowNoState);
    window.setWindowState(Qt::WindowMaximized);                          // not a resume either
    EXPECT_EQ(events, (std::vector<SystemEvent>{SystemEvent::Suspend, SystemEvent::Resume}));
}

TEST_F(DeviceTest, RecordsScreenAndSystemUiFlags) {
    EXPECT_TRUE(device.idleTimerEnabled());
    device.setIdleTimer(false);
    device.setStatusBarHidden(true);
    device.setAndroidSystemUiVisibility(QStringLiteral("immersiveSticky"));
    EXPECT_FALSE(device.idleTimerEnabled());
    EXPECT_TRUE(device.statusBarHidden());
    EXPECT_EQ(device.androidSystemUiVisibility(), QStringLiteral("immersiveSticky"));
}

TEST_F(DeviceTest, OpenUrlGoesToTheOpenerAndIsRecorded) {
    EXPECT_TRUE(device.openUrl(QUrl(QStringLiteral("https://example.org/help"))));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].host(), QStringLiteral("example.org"));
    EXPECT_EQ(device.openedUrls(), opened);
}

// An answer must not arrive inside the call that asks for it. The fake clock stands still until
// advanceBy, which makes the checks before it reliable. picked is optional so that no answer yet
// differs from an empty path.
TEST_F(DeviceTest, PickerAndPermissionAnswersArriveLaterOnTheScheduler) {
    QStringList filtersSeen;
    device.setDocumentPicker([&](const QStringList& filters) {
        filtersSeen = filters;
        return QStringLiteral("/tmp/picked.csv");
    });
    device.setPermissionAnswer([](const QString& p) { return p == QLatin1String("Camera"); });
    std::optional<QString> picked;
    std::vector<bool> answers;
    device.pickDocument({QStringLiteral("CSV files (*.csv)")}, [&](const QString& p) { picked = p; });
    device.requestPermission(QStringLiteral("Camera"), [&](bool g) { answers.push_back(g); });
    device.requestPermission(QStringLiteral("Microphone"), [&](bool g) { answers.push_back(g); });
    EXPECT_FALSE(picked) << "never inside the call";
    EXPECT_TRUE(answers.empty());
    sched.advanceBy(1);
    EXPECT_EQ(picked, QStringLiteral("/tmp/picked.csv"));
    EXPECT_EQ(filtersSeen, QStringList{QStringLiteral("CSV files (*.csv)")});
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_EQ(device.permissionRequests(), (QStringList{QStringLiteral("Camera"), QStringLiteral("Microphone")}));

    // A cancelled picker answers with an empty path.
    device.setDocumentPicker([](const QStringList&) { return QString(); });
    device.pickDocument({}, [&](const QString& p) { picked = p; });
    sched.advanceBy(1);
    // picked still held the first path, so an empty string here shows that the callback ran again.
    EXPECT_EQ(picked, QString());
}

// The test does not make the export folder itself. The second export meets report.csv and gets (2)
// before the extension. The third has no source file: its callback still runs, with an empty path,
// and exports() records it like the others.
TEST_F(DeviceTest, DesktopExportCopiesIntoTheFolderWithoutOverwriting) {
    device.setExportFolder(tmp.filePath(QStringLiteral("export")));
    const QString src = writeFile(QStringLiteral("session.csv"), "a,b\n1,2\n");
    std::vector<QString> dests;
    device.exportFile(src, QStringLiteral("report.csv"), [&](const QString& d) { dests.push_back(d); });
    device.exportFile(src, QStringLiteral("report.csv"), [&](const QString& d) { dests.push_back(d); });
    device.exportFile(tmp.filePath(QStringLiteral("missing.csv")), {}, [&](const QString& d) { dests.push_back(d); });
    sched.advanceBy(1);
    ASSERT_EQ(dests.size(), 3u);
    EXPECT_EQ(dests[0], tmp.filePath(QStringLiteral("export/report.csv")));
    EXPECT_EQ(dests[1], tmp.filePath(QStringLiteral("export/report (2).csv")));
    EXPECT_EQ(dests[2], QString()) << "a missing source fails";
    EXPECT_EQ(readFile(dests[0]), QByteArray("a,b\n1,2\n"));
    EXPECT_EQ(readFile(dests[1]), QByteArray("a,b\n1,2\n"));
    EXPECT_EQ(device.exports().size(), 3u);
}

TEST_F(DeviceTest, InjectedExporterDecides) {
    device.setFileExporter([](const ExportRequest& r) { return QStringLiteral("/shared/") + r.suggestedName; });
    QString dest;
    device.exportFile(QStringLiteral("/x/y.zip"), QStringLiteral("y.zip"), [&](const QString& d) { dest = d; });
    sched.advanceBy(1);
    EXPECT_EQ(dest, QStringLiteral("/shared/y.zip"));
    EXPECT_EQ(device.exports().front().sourcePath, QStringLiteral("/x/y.zip"));
}

TEST_F(DeviceTest, DesktopMailWritesTheAttachmentAndOpensAMailtoLink) {
    device.setMailFolder(tmp.filePath(QStringLiteral("outbox")));
    const QString attachment = writeFile(QStringLiteral("log.zip"), "PK-bytes");
    MailMessage m;
    m.to = QStringList{QStringLiteral("help@example.org"), QStringLiteral("lab@example.org")};
    m.subject = QStringLiteral("Session log & notes");
    // These characters need escaping in a link. An unescaped & in the subject, for example, would
    // start a new query item and cut the subject off after "Session log".
    m.body = QStringLiteral("Line one\nA+B = 100% done?");
    m.attachments = QStringList{attachment};
    std::optional<bool> sent;
    device.composeMail(m, [&](bool s) { sent = s; });
    // An optional tests as true once it holds a value, even false, so this says that no answer has
    // come yet.
    EXPECT_FALSE(sent);
    sched.advanceBy(1);
    EXPECT_EQ(sent, true);

    ASSERT_EQ(device.composedMails().size(), 1u);
    const ComposedMail& c = device.composedMails().front();
    EXPECT_EQ(c.message.subject, m.subject);
    ASSERT_EQ(c.attachmentCopies.size(), 1);
    EXPECT_EQ(readFile(c.attachmentCopies[0]), QByteArray("PK-bytes"));
    // Reading the right bytes alone would also pass with the original path, so the copy must lie
    // in the mail folder.
    EXPECT_TRUE(c.attachmentCopies[0].startsWith(tmp.filePath(QStringLiteral("outbox"))));

    ASSERT_EQ(opened.size(), 1u);
    const QUrl link = QUrl(opened[0].toString(QUrl::FullyEncoded));   // as the mail program gets it
    EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(link.path(), QStringLiteral("help@example.org,lab@example.org"));
    const QUrlQuery q(link);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), m.subject);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), m.body);
}

// Both failures still answer their callback with false, and both mails stay in composedMails().
TEST_F(DeviceTest, MailFailsWhenAnAttachmentIsMissingOrTheMailerSaysNo) {
    device.setMailFolder(tmp.filePath(QStringLiteral("outbox")));
    std::vector<bool> results;
    device.composeMail({{QStringLiteral("a@example.org")}, {}, {}, {tmp.filePath(QStringLiteral("nope.zip"))}},
                       [&](bool s) { results.push_back(s); });
    device.setMailer([](const MailMessage&, ComposedMail&) { return false; });
    device.composeMail({{QStringLiteral("b@example.org")}, QStringLiteral("s"), {}, {}}, [&](bool s) { results.push_back(s); });
    sched.advanceBy(1);
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_TRUE(opened.empty()) << "no link without the attachment";
    ASSERT_EQ(device.composedMails().size(), 2u);
    EXPECT_FALSE(device.composedMails()[0].sent);
    EXPECT_EQ(device.composedMails()[1].message.to, QStringList{QStringLiteral("b@example.org")});
}

// Goes through a whole Platform to show that the option reaches the device. p is declared after
// tmp, so the platform is gone before the folder is deleted.
TEST(PlatformOptions, TheExportFolderOptionSendsDesktopExportsThere) {
    QTemporaryDir tmp;
    plat::PlatformOptions o = offscreenPlatform(tmp);
    o.exportDir = tmp.filePath(QStringLiteral("handed-on"));
    plat::Platform p(o);
    EXPECT_EQ(p.device().exportFolder(), tmp.filePath(QStringLiteral("handed-on")));
    QFile src(tmp.filePath(QStringLiteral("a.zip")));
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write("zip");
    src.close();
    QString dest;
    p.device().exportFile(src.fileName(), QStringLiteral("a.zip"), [&](const QString& d) { dest = d; });
    p.scheduler().advanceBy(10);
    EXPECT_EQ(dest, tmp.filePath(QStringLiteral("handed-on/a.zip")));
}

} // namespace
