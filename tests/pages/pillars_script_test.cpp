// The pillars entry of an assessment step driven by a script, as a user
// would: the app runs in-process against the blob store emulator and a
// file-store peer; the script's screenshots stay in the build folder
// (pages-shots/) for a look.
#include "pages_fixture.h"

#include "cloud/serverAzureFile.h"
#include "pages/pillars_lib.h"
#include "peers/azurite_peer.h"
#include "peers/event_pump.h"
#include "peers/filestore_peer.h"
#include "platform/automation.h"
#include "platform/crypto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Both peers are started in the test body because their addresses and the token go into the config
// from which the app is built.
struct PillarsScriptTest : pagestest::PagesFixture {
    peers::AzuritePeer azurite;
    peers::FileStorePeer store;
};

TEST_F(PillarsScriptTest, AnAssessmentStepsEntryGoesToTheBlobAndFileStoresAndContinuesTheRun) {
    if (!peers::AzuritePeer::isInstalled()) GTEST_SKIP() << "azurite is not installed (scripts/install.sh)";
    ASSERT_TRUE(azurite.start()) << azurite.error().toStdString();
    ASSERT_TRUE(store.start());
    const QString account = QString::fromLatin1(peers::AzuritePeer::kAccount);
    const QString key = QString::fromLatin1(peers::AzuritePeer::kKey);
    AppOptions o = options();
    // Built only after both start() calls: the emulator gets its free port there, and before that
    // blobUrl() would name port 0.
    o.config = cloud::ServiceConfig(QJsonObject{{"blobUrl", azurite.blobUrl()},
                                                {"blobAccount", account},
                                                {"blobKey", key},
                                                {"fileStoreRpcUrl", store.rpcUrl()},
                                                {"fileStoreContentUrl", store.contentUrl()},
                                                {"fileStoreToken", QString::fromStdString(store.token())}});
    start(o);
    plat::Scheduler& sched = app->platform().scheduler();
    // The x-ms-date header below is read from this virtual clock, while the emulator is a separate
    // process on real time. Setting the clock to the real time keeps the signed dates current.
    sched.fakeClock()->setWallStart(QDateTime::currentDateTimeUtc());
    // The container, made with the same signing rules.
    {
        // The signature covers the path, the query and the x-ms headers, so they must match what
        // is sent. The path includes the account because blobUrl() already ends in it: adding
        // "/queue" there gives the same "/devstoreaccount1/queue" as here.
        cloud::serverAzureFile::Request r{.method = "PUT",
                                          .path = "/" + account + "/queue",
                                          .query = {{"restype", "container"}},
                                          .headers = {{"Content-Type", "text/plain"},
                                                      {"x-ms-date", cloud::serverAzureFile::requestDate(sched.nowUtc())},
                                                      {"x-ms-version", "2018-03-28"}}};
        plat::HttpOptions ho;
        for (const auto& h : r.headers) ho.header(h.first, h.second);
        ho.header("Authorization", cloud::serverAzureFile::authorization(cloud::serverAzureFile::stringToSign(r, account),
                                                                        account, *plat::base64Decode(key)));
        ho.body = QByteArray();
        int status = 0;
        app->platform().http().request(azurite.blobUrl() + "/queue?restype=container", "PUT",
                                       [&](const plat::HttpEvent& ev) { status = ev.status; }, ho);
        ASSERT_TRUE(peers::pumpUntil(sched, [&] { return status != 0; }, 10000));
        // 201 is Created. The emulator keeps its data in a temporary folder of its own, so the
        // container cannot exist yet; creating it twice would answer 409.
        ASSERT_EQ(status, 201);
    }
    // The run: started from the home page, its group identifier drawn.
    AppState& st = app->state();
    st.isCognitiveMode = true;
    // The identifier becomes the first part of the blob's name, which the read-back below builds
    // again from st.GUID.
    st.GUID = plat::newGuid(app->random());
    int continued = 0;
    plat::HookHandle hook = st.continueAssessment.install([&] { ++continued; });
    advance(1);
    st.changeScreen("PT");   // the run's first step

    const QString shots = QCoreApplication::applicationDirPath() + "/pages-shots";
    QDir().mkpath(shots);
    const QString before = QDir::currentPath();
    // Files the script writes under relative names land in the working folder, so it is set to the
    // folder where the loop at the end looks for the shots.
    QDir::setCurrent(shots);
    QFile script(QStringLiteral(SOLVANE_TEST_DIR "/pages/scripts/pillars_assessment.txt"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    plat::AutomationDriver driver(app->platform());
    QStringList failures;
    driver.setOutput([&](const QString& line) { failures << line; });
    const bool ok = driver.run(QString::fromUtf8(script.readAll()), "pillars_assessment.txt");
    QDir::setCurrent(before);
    EXPECT_TRUE(ok) << failures.join('\n').toStdString();
    EXPECT_EQ(continued, 1);

    // The blob, named by the run, without the display date and time.
    std::optional<cloud::BlobResult> back;
    // The read is made once, without a retry, so the write must have landed by the end of the
    // script; a 404 fails the test. The empty optional means "no answer yet", which keeps a failed
    // read apart from a pending one.
    app->blobStore()->azureReadFile(st.GUID + ".pillarsData.json", [&](const cloud::BlobResult& r) { back = r; });
    ASSERT_TRUE(peers::pumpUntil(sched, [&] { return back.has_value(); }, 10000));
    ASSERT_TRUE(back->ok) << back->message.toStdString();
    const QJsonObject blob = QJsonDocument::fromJson(back->body.toUtf8()).object();
    EXPECT_EQ(blob["nutrition"], "10");
    EXPECT_EQ(blob["environment"], "2");
    EXPECT_TRUE(blob.contains("timeStamp"));
    EXPECT_FALSE(blob.contains("performanceTime"));
    // The CSV file in the folder of nobody logged in, and the stored entry.
    ASSERT_TRUE(peers::pumpUntil(sched, [&] {
        // The CSV travels to another server than the blob, so the blob's arrival says nothing
        // about it and it gets a wait of its own.
        return store.file("/unknown/" + st.pillarsFilefName.toStdString()).has_value();
    }));
    const auto list = app->platform().storage().loadJson(pages::PillarsLib::kTableFile);
    ASSERT_TRUE(list && list->isArray());
    EXPECT_EQ(list->array().size(), 1);
    for (const char* shot : {"pillars_assessment_hint.png", "pillars_assessment_rated.png", "pillars_assessment_saved.png"})
        EXPECT_TRUE(QFile::exists(shots + "/" + shot)) << shot;
    // The hook's lambda refers to the local counter, so the handle is emptied while that counter
    // still exists.
    hook = {};
}

} // namespace
