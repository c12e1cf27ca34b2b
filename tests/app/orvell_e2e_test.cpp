// The headband link seen from outside: the app runs the headband scripts of
// tests/e2e/ offscreen and the state files they write show the link.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs one script of tests/e2e/ in the real app and then reads the JSON state files the script
// wrote into the test's temporary folder. run() must come first and return 0, since state() only
// opens what that run left behind; the tests assert this before they read. The standard error of
// the run is kept in `errors`, to be printed when the status is wrong. Data goes one way, from the
// app's state through a file to the expectations, so only what the app writes out can be checked.
struct HeadbandScriptTest : ::testing::Test {
    QTemporaryDir work;

    int run(const QString& script, const QStringList& extra = {}) {
        QProcess p;
        p.setWorkingDirectory(work.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", work.filePath("xdg-data"));
        env.insert("XDG_CACHE_HOME", work.filePath("xdg-cache"));
        p.setProcessEnvironment(env);
        p.start(SOLVANE_BINARY, QStringList{"--offscreen", "--documents", work.filePath("documents"), "--script",
                                            QStringLiteral(SOLVANE_TEST_DIR "/e2e/") + script} +
                                    extra);
        // A failed start, a time-out and a crash all give -1. In the first two cases `errors` is
        // left as it was, because it is filled only after the process has ended.
        if (!p.waitForStarted() || !p.waitForFinished(120000)) return -1;
        errors = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // A part or key that is absent reads as an empty object, false, 0 or an empty text. The checks
    // for true and for given values are therefore the ones that show the file was really filled.
    QJsonObject state(const QString& file, const char* part) {
        QFile f(work.filePath(file));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return QJsonDocument::fromJson(f.readAll()).object().value(part).toObject();
    }
    QString errors;
};

TEST_F(HeadbandScriptTest, TheSimulatedHeadbandConnectsAtStartAndFollowsContact) {
    ASSERT_EQ(run("headband_link.txt"), 0) << errors.toStdString();

    const QJsonObject on = state("headband_connected.json", "orvell");
    EXPECT_TRUE(on.value("isORVConnected").toBool());
    EXPECT_EQ(on.value("orvconnected").toString(), "Yes");
    EXPECT_TRUE(on.value("profileLoaded").toBool());
    EXPECT_TRUE(on.value("isContactGood").toBool());
    EXPECT_TRUE(on.value("hasReceivedBatteryState").toBool());
    EXPECT_EQ(on.value("batteryState").toString(), "0");
    EXPECT_GT(on.value("batteryLevel").toString().toDouble(), 3.0);
    EXPECT_EQ(on.value("batteryPercentage").toDouble(), 76);
    EXPECT_GT(on.value("Ch1Connect").toString().toDouble(), 0.8);
    EXPECT_FALSE(on.value("switchOffTimerPending").toBool());
    const QJsonObject app = state("headband_connected.json", "AppState");
    EXPECT_EQ(app.value("serialNumber").toString(), "ORV10001");
    EXPECT_FALSE(app.value("libraryVersion").toString().isEmpty());
    EXPECT_FALSE(app.value("firmwareVersion").toString().isEmpty());

    // Losing contact is not losing the link: the switch-off timer is pending while the headband
    // still counts as connected. Contact coming back must cancel that timer, as the third file
    // shows.
    const QJsonObject lost = state("headband_contact_lost.json", "orvell");
    EXPECT_FALSE(lost.value("isContactGood").toBool());
    EXPECT_TRUE(lost.value("switchOffTimerPending").toBool());
    EXPECT_LT(lost.value("Ch1Connect").toString().toDouble(), 0.2);
    EXPECT_TRUE(lost.value("isORVConnected").toBool());

    const QJsonObject back = state("headband_contact_back.json", "orvell");
    EXPECT_TRUE(back.value("isContactGood").toBool());
    EXPECT_FALSE(back.value("switchOffTimerPending").toBool());
}

TEST_F(HeadbandScriptTest, TheSimulatorFeedsItselfWithoutAProfile) {
    ASSERT_EQ(run("headband_simulator.txt", {"--simulator"}), 0) << errors.toStdString();
    const QJsonObject o = state("headband_simulator.json", "orvell");
    EXPECT_TRUE(o.value("isORVConnected").toBool());
    // This run receives its data with no profile loaded, unlike the connected headband above,
    // where profileLoaded is true.
    EXPECT_FALSE(o.value("profileLoaded").toBool());
    EXPECT_TRUE(o.value("isContactGood").toBool());
    EXPECT_EQ(o.value("batteryLevel").toString(), "3.60");
    EXPECT_EQ(o.value("batteryPercentage").toDouble(), 76);
    EXPECT_EQ(o.value("frequencybandLevels").toArray().size(), 9);
}

} // namespace

namespace {

// Band levels and band data ten a second, mean frequency twenty, states one.
TEST_F(HeadbandScriptTest, TheSampledStreamsArriveAtTheirRates) {
    ASSERT_EQ(run("headband_streams.txt"), 0) << errors.toStdString();
    const QJsonObject a = state("headband_streams_a.json", "orvell").value("receivedEvents").toObject();
    const QJsonObject b = state("headband_streams_b.json", "orvell").value("receivedEvents").toObject();
    struct Rate { const char* code; double perSecond; };
    for (const Rate& r : {Rate{"7400", 10}, Rate{"7450", 10}, Rate{"8500", 20}, Rate{"7300", 1}}) {
        // The difference of two running counts leaves out whatever arrived before the first file
        // was written.
        const double arrived = b.value(r.code).toDouble() - a.value(r.code).toDouble();
        // The files lie 10 s apart. The margin is 5 percent plus one event: at 10 a second 100 are
        // expected, give or take 6; at 20 a second 200, give or take 11; at one a second 10, give
        // or take 1.5, where 5 percent alone would not allow for a single event at the edge.
        EXPECT_NEAR(arrived, r.perSecond * 10, r.perSecond * 10 * 0.05 + 1) << "event " << r.code;
    }
}

} // namespace
