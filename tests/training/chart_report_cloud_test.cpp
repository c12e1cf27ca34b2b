// The report list's cloud copy, against a local file store: the cloud's
// records are merged in, never replaced by a shorter local list; a list
// either side holds that the app cannot read is kept aside, never lost.
#include "app/main.h"
#include "peers/event_pump.h"
#include "peers/filestore_peer.h"
#include "support/app_fixture.h"
#include "training/chart_screen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using training::ChartScreen;

namespace {

struct ChartReportCloudTest : AppFixture {
    // The peer comes first because the app's service config carries its URLs and token; the app
    // itself starts in startLoggedIn.
    void SetUp() override { ASSERT_TRUE(peer.start()); }
    void TearDown() override {
        // The app goes before the peer, so it never runs on without the store it talks to.
        app.reset();
        peer.stop();
    }

    // Brings the app to the chart page with the headband ready and a user logged in, without a
    // real login. Returns null if the main scene is not a ChartScreen, since the cast then fails.
    ChartScreen* startLoggedIn() {
        AppOptions o = withRecordingPlugin(options());
        o.config = cloud::ServiceConfig(QJsonObject{{"fileStoreRpcUrl", peer.rpcUrl()},
                                                    {"fileStoreContentUrl", peer.contentUrl()},
                                                    {"fileStoreToken", QString::fromStdString(peer.token())}});
        startApp(o);
        advance(0.3);
        app->state().isLogin = true;
        // This name is the first folder of the remote path, so it must agree with kRemote.
        app->settings().setInMemory("userName", "jane@example.com");
        // A selected Stabilize holds back the CSV rows of a manual session's first 119 good
        // seconds, longer than the sessions played here.
        app->patterns().setPatternSelected("Stabilize", false);
        auto* screen = dynamic_cast<ChartScreen*>(app->platform().scenes().getScene(startup::kMainSceneName));
        headband::Orvell& ob = app->orvell();
        // The start gate looks at these three flags; with one of them false the session button
        // would not start sampling.
        ob.isORVConnected = ob.isContactGood = ob.hasReceivedBatteryState = true;
        app->state().changeScreen("CT");
        advance(1.1);
        return screen;
    }
    // Plays one manual session long enough for a report: two presses start it, 61 good seconds
    // pass the limit of 60, and the last press stops it. The preset setting is cleared because a
    // preset run stopped by a press makes no report.
    void reportedSession(ChartScreen* screen) {
        app->settings().setInMemory("isPresetSession", false);
        screen->sessionButtonClicked();   // the protocol choice
        screen->sessionButtonClicked();   // "Manual Session"
        for (int i = 0; i < 61; ++i) {
            // Sent before the time moves, so the second that follows finds band levels and counts
            // as good.
            plugin->send(plat::OrvellCode::BANDLEVELS, "10,10,10,10,10,10,10,10,10");
            advance(1.0);
        }
        screen->sessionButtonClicked();
    }
    // A missing file, broken JSON and JSON that is not a list all come back as an empty array, so
    // a size of 0 does not tell them apart.
    QJsonArray cloudList() {
        const auto text = peer.file(kRemote);
        return text ? QJsonDocument::fromJson(QByteArray::fromStdString(*text)).array() : QJsonArray{};
    }

    const std::string kRemote = "/jane@example.com/reports/reportsData.json";
    peers::FileStorePeer peer;
};

TEST_F(ChartReportCloudTest, TheCloudCopyKeepsTheRecordsItHeldAndGainsTheNewOne) {
    const QJsonArray held = {
        QJsonObject{{"sessionDataFile", "sessionData_251201_080000.csv"}, {"date", "2025-12-01"}, {"time", "08:00:00"}},
        QJsonObject{{"sessionDataFile", "sessionData_251202_080000.csv"}, {"date", "2025-12-02"}, {"time", "08:00:00"}},
    };
    // Stored before the app starts, so the cloud holds two records the device has not seen.
    peer.putFile(kRemote, QJsonDocument(held).toJson().toStdString());
    ChartScreen* screen = startLoggedIn();
    ASSERT_NE(screen, nullptr);
    reportedSession(screen);
    // The upload may still be under way when the stop returns, so the test waits for the count: 2
    // held records and 1 new one make 3.
    ASSERT_TRUE(peers::pumpUntil(app->platform().scheduler(), [&] { return cloudList().size() == 3; }))
        << "cloud holds " << cloudList().size();
    const QJsonArray cloud = cloudList();
    EXPECT_EQ(cloud[0].toObject()["sessionDataFile"], "sessionData_251201_080000.csv");
    // Index 2 also checks the order: the new record lies behind the two older ones.
    EXPECT_EQ(cloud[2].toObject()["sessionDataFile"], screen->csvFileName());
    // The local list took the cloud's records too.
    const auto local = app->platform().storage().loadJson("reportsData.json");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->array().size(), 3);

    // A second report: the same records once, plus the new one.
    reportedSession(screen);
    // Local now has 4 records and the cloud 3 of the same. A merge that missed the duplicates
    // would give 7 and this wait would fail.
    ASSERT_TRUE(peers::pumpUntil(app->platform().scheduler(), [&] { return cloudList().size() == 4; }));
}

TEST_F(ChartReportCloudTest, AFirstReportCreatesTheCloudCopyAndAFailedReadUploadsNothing) {
    ChartScreen* screen = startLoggedIn();
    reportedSession(screen);
    ASSERT_TRUE(peers::pumpUntil(app->platform().scheduler(), [&] { return cloudList().size() == 1; }));

    // The cloud copy cannot be read: uploading the local list could replace
    // records the cloud holds, so nothing is uploaded.
    const int uploads = peer.hits(peers::FileStorePeer::kUpload);
    peer.injectFault(peers::FileStorePeer::kDownload, peers::FileStorePeer::Fault::ServerError);
    reportedSession(screen);
    // Something that must not happen gives no condition to wait for, so the test lets a fixed time
    // pass, and then moves virtual time on for work that waits on the scheduler.
    peers::pumpFor(300);
    app->platform().scheduler().advanceBy(100);
    EXPECT_EQ(peer.hits(peers::FileStorePeer::kUpload), uploads);
    EXPECT_EQ(cloudList().size(), 1);
    // The device still gains its record, 1 + 1 = 2, even though the cloud stays at 1.
    EXPECT_EQ(app->platform().storage().loadJson("reportsData.json")->array().size(), 2);
}

// The session stop (and, logged in, its merge with the cloud copy) keeps
// an unreadable list aside before it writes: the history it held survives.
TEST_F(ChartReportCloudTest, AnUnreadableReportListIsKeptAsideBeforeTheStopWritesIt) {
    const QByteArray held = QJsonDocument(QJsonArray{
        QJsonObject{{"sessionDataFile", "sessionData_251201_080000.csv"}, {"date", "2025-12-01"}, {"time", "08:00:00"}},
        QJsonObject{{"sessionDataFile", "sessionData_251202_080000.csv"}, {"date", "2025-12-02"}, {"time", "08:00:00"}},
    }).toJson();
    // Two ways to be unreadable: half of the text does not parse, while the object parses but is
    // not a list.
    const QByteArray cut = held.left(held.size() / 2), object = "{\"list\": " + held + "}";
    struct Case {
        const char* name;
        bool loggedIn;
        QByteArray local;                 // empty: no local list
        std::optional<QByteArray> cloud;  // none: no cloud copy
        QByteArray keptAside;             // what reportsData_unreadable.json holds after the stop
        // Record counts after the stop. For "cut short, logged in" the broken local list is set
        // aside, the new record starts a list of 1, and the cloud's 2 records join it: 3 on both
        // sides. Where the cloud's copy is the broken one, nothing can be merged from it, so both
        // sides end with the new record alone.
        int localRecords, cloudRecords;
    } cases[] = {
        {"cut short, logged out", false, cut, std::nullopt, cut, 1, 0},
        {"an object, logged out", false, object, std::nullopt, object, 1, 0},
        {"cut short, logged in", true, cut, held, cut, 3, 3},
        {"the cloud's copy an object", true, {}, object, object, 1, 1},
        {"the cloud's copy cut short", true, {}, cut, cut, 1, 1},
    };
    ChartScreen* screen = startLoggedIn();
    ASSERT_NE(screen, nullptr);
    plat::Storage& storage = app->platform().storage();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A user of its own gives each case a fresh remote path, so no cloud file of an earlier
        // case is merged in.
        const QString user = QStringLiteral("jane%1@example.com").arg(++n);
        const std::string remote = "/" + user.toStdString() + "/reports/reportsData.json";
        app->state().isLogin = c.loggedIn;
        app->settings().setInMemory("userName", c.loggedIn ? user : QString());
        // The prefix also catches the kept-aside file; left over from the case before, it could
        // pass for this one's.
        for (const QString& f : storage.list())
            if (f.startsWith("reportsData")) ASSERT_TRUE(storage.remove(f));
        if (!c.local.isEmpty()) ASSERT_TRUE(storage.writeBytes("reportsData.json", c.local));
        if (c.cloud) peer.putFile(remote, c.cloud->toStdString());
        reportedSession(screen);
        auto cloudRecords = [&] {
            const auto text = peer.file(remote);
            return text ? QJsonDocument::fromJson(QByteArray::fromStdString(*text)).array().size() : 0;
        };
        if (c.loggedIn)
            ASSERT_TRUE(peers::pumpUntil(app->platform().scheduler(), [&] { return cloudRecords() == c.cloudRecords; }))
                << "cloud holds " << cloudRecords();
        // A file that does not exist reads as empty here, so it fails the comparison, as no case
        // expects empty bytes.
        EXPECT_EQ(storage.readBytes("reportsData_unreadable.json").value_or(""), c.keptAside);
        const auto local = storage.loadJson("reportsData.json");
        ASSERT_TRUE(local && local->isArray());
        EXPECT_EQ(local->array().size(), c.localRecords);
        EXPECT_EQ(local->array().last().toObject()["sessionDataFile"], screen->csvFileName());
    }
}

} // namespace
