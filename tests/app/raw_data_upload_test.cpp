// A session's raw data from end to end: the app's simulated headband records
// "OrvellRawData.csv" while raw-data saving is on, and the session upload
// renames it under the session's time and sends it to a local file store.
#include "app/main.h"
#include "core/utils.h"
#include "peers/event_pump.h"
#include "peers/filestore_peer.h"
#include "platform/headband_sim.h"
#include "support/app_fixture.h"

#include <QJsonObject>

namespace {

struct RawDataUploadTest : AppFixture {
    void SetUp() override { ASSERT_TRUE(peer.start()); }
    void TearDown() override {
        app.reset();
        peer.stop();
    }

    App& startWithFileStore() {
        AppOptions o = options();
        o.config = cloud::ServiceConfig(QJsonObject{{"fileStoreRpcUrl", peer.rpcUrl()},
                                                    {"fileStoreContentUrl", peer.contentUrl()},
                                                    {"fileStoreToken", QString::fromStdString(peer.token())}});
        App& a = startApp(o);
        startup::openHeadbandLink(a);
        advance(3);
        EXPECT_TRUE(a.orvell().isORVConnected);
        return a;
    }
    // A session of `seconds` as the session driver runs it.
    void session(App& a, double seconds) {
        a.orvell().startSession();
        a.orvell().isSampling = true;
        advance(seconds);
        a.orvell().isSampling = false;
        a.orvell().stopSession();
    }
    std::vector<utils::CsvUploadResult> upload(App& a) {
        std::vector<utils::CsvUploadResult> results;
        utils::uploadCsvFileToDropBox(a.cloudDeps(), kCsv, QStringLiteral("jane@example.com"), false,
                                      [&](const utils::CsvUploadResult& r) { results.push_back(r); });
        EXPECT_TRUE(peers::pumpUntil(a.platform().scheduler(), [&] { return !results.empty(); }));
        return results;
    }

    const QString kCsv = QStringLiteral("sessionData_260105_090003.csv");
    const QString kRaw = QString::fromLatin1(plat::OrvBluetoothSim::kRawDataFile);
    peers::FileStorePeer peer;
};

TEST_F(RawDataUploadTest, TheRecordedRawDataIsRenamedAndUploadedWhole) {
    App& a = startWithFileStore();
    plat::Storage& docs = a.platform().storage();
    a.settings().setInMemory(QStringLiteral("saveRawData"), true);
    session(a, 4);

    const std::optional<QString> recorded = docs.readText(kRaw);
    ASSERT_TRUE(recorded);
    const QStringList lines = recorded->split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.value(0), plat::OrvBluetoothSim::kRawDataHeader);
    EXPECT_NEAR(lines.size() - 1, 4 * 256, 2);   // four seconds of samples

    const QString stamped =
        QStringLiteral("OrvellRawData_") + a.platform().scheduler().date(QStringLiteral("%y%m%d_%H%M%S")) + ".csv";
    const std::vector<utils::CsvUploadResult> results = upload(a);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].uploads, 1);   // no session file is saved: only the raw data
    EXPECT_TRUE(results[0].ok());
    EXPECT_FALSE(docs.exists(kRaw));
    EXPECT_EQ(docs.readText(stamped), recorded);
    EXPECT_EQ(peer.file("/jane@example.com/" + stamped.toStdString()), std::optional(recorded->toStdString()));

    // The next session starts a new file.
    session(a, 1);
    const std::optional<QString> next = docs.readText(kRaw);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->startsWith(QLatin1String(plat::OrvBluetoothSim::kRawDataHeader)));
    EXPECT_NEAR(next->count(u'\n') - 1, 256, 2);
}

TEST_F(RawDataUploadTest, WithRawDataSavingOffNothingIsRecordedOrUploaded) {
    App& a = startWithFileStore();
    a.settings().setInMemory(QStringLiteral("saveRawData"), false);
    session(a, 2);
    EXPECT_FALSE(a.platform().storage().exists(kRaw));
    const std::vector<utils::CsvUploadResult> results = upload(a);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].uploads, 0);
    EXPECT_EQ(peer.hits(peers::FileStorePeer::kUpload), 0);
}

} // namespace
