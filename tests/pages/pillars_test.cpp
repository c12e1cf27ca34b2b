// The lifestyle pillars page: the sliders' ratings and arming, the stored
// entries and their chart, the legacy pillars call behind its gate (the
// outcome alerts, the note in the CSV), and a Save inside an assessment
// step: the blob written to the blob store emulator, the CSV file in the
// file store, the run continued; a refused blob write is told, not hidden.
#include "pages_fixture.h"

#include "cloud/serverAzureFile.h"
#include "pages/pillars_lib.h"
#include "peers/azurite_peer.h"
#include "peers/event_pump.h"
#include "peers/filestore_peer.h"
#include "peers/http_peer.h"
#include "platform/crypto.h"
#include "server/serverForms.h"
#include "server/serverPillars.h"
#include "support/display_probe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using pages::PillarsLib;

namespace {

// The rating is the value divided by ten and rounded up, with 0 lifted to 1. The cases sit on both
// sides of the steps: 50 gives 5 and 51 gives 6, 90 gives 9 and 91 gives 10.
TEST(PillarsRules, SliderValuesMapToRatingsOneToTen) {
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {10, 1}, {11, 2}, {41, 5}, {50, 5},
                                         {51, 6}, {90, 9}, {91, 10}, {100, 10}};
    for (const auto& [value, rating] : cases) EXPECT_EQ(PillarsLib::ratingFor(value), rating) << value;
}

struct PillarsTest : pagestest::PagesFixture {
    PillarsLib& pillars() { return *app->pillars(); }
    plat::Display& display() { return app->platform().display(); }
    // A release on a row's slider at a value.
    void release(int row, int value) { pillars().onSliderEvent(row, "ended", value); }
    // An ASSERT in a helper leaves only the helper: a missed tap marks the test as failed, but the
    // caller goes on with its next line.
    void pressSave() { ASSERT_TRUE(probe::tap(display(), "pillarsSave")); }
    // A table that was never written reads as an empty array, so "nothing saved yet" needs no case
    // of its own in the tests.
    QJsonArray stored() {
        const auto doc = app->platform().storage().loadJson(PillarsLib::kTableFile);
        return doc ? doc->array() : QJsonArray{};
    }
    // Used for answers from the peers, which arrive over real sockets: a fixed advance() cannot
    // know when they come, so the condition is polled until it holds or the limit passes, and
    // false means the limit passed.
    bool pump(const std::function<bool()>& done, int ms = 10000) {
        return peers::pumpUntil(app->platform().scheduler(), done, ms);
    }
};

TEST_F(PillarsTest, ReleasesArmThePageOnlyAwayFromFiveAndSaveStoresTexts) {
    start();
    page("PT");
    ASSERT_TRUE(pillars().isOpen());
    EXPECT_TRUE(probe::shows(display(), "pillarsEmpty"));
    EXPECT_EQ(probe::textOf(display(), "pillarsEmpty"), "No Lifestyle Pillars Data Recorded");
    // Each row's slider has a picture of its own, and the picture is there.
    for (int row = 0; row < 6; ++row) {
        // Rows count from 0 and pictures from 1, so row 0 has 1.png and row 5 has 6.png.
        const QString picture = QStringLiteral("images/slider_image/%1.png").arg(row + 1);
        EXPECT_EQ(pillars().slider(row)->picture, picture);
        EXPECT_FALSE(display().loadPicture(picture).isNull()) << picture.toStdString();
    }
    // A drag only shows the rating; the slider snaps to rating x 10.
    pillars().onSliderEvent(0, "moved", 73);
    // 73 rates as 8, so the slider jumps to 80. The rating kept in ratings() stays at the starting
    // "5" until a release, which is why a drag alone cannot change what Save stores.
    EXPECT_EQ(pillars().shownRating(0), "8");
    EXPECT_EQ(pillars().slider(0)->value(), 80);
    EXPECT_EQ(pillars().ratings()[0], "5");
    release(0, 45);   // a release at 5 before arming
    EXPECT_FALSE(pillars().isArmed());
    EXPECT_FALSE(pillars().isSaveActive());
    release(2, 58);   // 6 arms
    EXPECT_TRUE(pillars().isArmed());
    EXPECT_TRUE(pillars().isSaveActive());
    // Row 2 went from 5 to 6 and the other five rows are still at 5: 5 x 5 + 6 = 31. The drag of
    // row 0 to 8 left no trace, since its release at 45 rated 5.
    EXPECT_EQ(pillars().total(), 31);
    release(5, 100);
    // 100 rates as 10, five more than the row's starting 5, so 31 becomes 36.
    EXPECT_EQ(probe::textOf(display(), "pillarsTotal"), "36");

    pressSave();
    advance(0.2);
    EXPECT_FALSE(pillars().isSaveActive());
    const QJsonArray list = stored();
    ASSERT_EQ(list.size(), 1);
    const QJsonObject e = list[0].toObject();
    // Ratings are stored as texts, not numbers, and the comparisons here depend on it. Rows 0, 2
    // and 5 of the sliders are mood, rest and environment.
    EXPECT_EQ(e["mood"], "5");
    EXPECT_EQ(e["rest"], "6");
    EXPECT_EQ(e["environment"], "10");
    EXPECT_EQ(e["userId"], app->settings().value("user_id"));   // as stored
    EXPECT_TRUE(QRegularExpression("^[A-Z][a-z]{2} \\d\\d, \\d{4}$").match(e["performanceDate"].toString()).hasMatch());
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d (AM|PM)$").match(e["performanceTime"].toString()).hasMatch());
    EXPECT_TRUE(app->state().pillarsStr.startsWith(PillarsLib::csvHeader() + "\n"));
    // Element 1 is the data line, as the header comes first. Six of the eight columns are ratings;
    // a note would add a ninth.
    EXPECT_EQ(app->state().pillarsStr.split('\n')[1].split(',').size(), 8);   // no note column
    // Logged out: the legacy call says why, and the alert closes itself.
    EXPECT_EQ(probe::textOf(display(), "alertMessage1"), "Lifestyle Pillars Not Uploaded, You Are Not Logged In.");
    advance(5.1);
    EXPECT_FALSE(probe::shows(display(), "alertMessage1"));
    // Save waits for the next release, one at 5 included.
    release(1, 50);
    // 50 rates as 5, which could not arm the page at the start. Once the page has been armed, such
    // a release is enough to bring Save back.
    EXPECT_TRUE(pillars().isSaveActive());
    // The chart shows the entry.
    EXPECT_FALSE(probe::shows(display(), "pillarsEmpty"));
    ASSERT_NE(pillars().chart(), nullptr);
}

TEST_F(PillarsTest, TheChartShowsTheFiveNewestNewestFirstAndEveryVisitStartsAfresh) {
    start();
    QJsonArray seven;
    // The entries are written oldest first, as the order of the expected labels shows, and before
    // the page opens, so that the page finds them when it builds its chart.
    for (int i = 1; i <= 7; ++i)
        seven.append(QJsonObject{{"performanceDate", QString("Jan %1, 2026").arg(i, 2, 10, QChar('0'))},
                                 {"mood", "1"}, {"nutrition", "2"}, {"rest", "3"}, {"practice", "4"},
                                 {"fitness", "5"}, {"environment", "6"}});
    app->platform().storage().saveJson(QJsonDocument(seven), PillarsLib::kTableFile);
    page("PT");
    QStringList labels;
    // The lambda calls itself, so it needs a named std::function type. Children are visited in
    // their order within each group, so the labels come out in the order the chart added them.
    std::function<void(plat::DisplayObject*)> walk = [&](plat::DisplayObject* o) {
        if (auto* t = qobject_cast<plat::Text*>(o); t && t->text().startsWith("Jan")) labels << t->text();
        if (auto* g = qobject_cast<plat::Group*>(o))
            for (auto* c : g->children()) walk(c);
    };
    walk(pillars().chart());
    // Of seven entries, 01 and 02 drop out, the rest are turned round, and the label leaves out
    // the year of "Jan 07, 2026".
    EXPECT_EQ(labels, (QStringList{"Jan 07", "Jan 06", "Jan 05", "Jan 04", "Jan 03"}));
    // 90 rates as 9 and arms the page, so the checks after coming back would notice a rating or an
    // armed state carried over from this visit. A fresh page totals 6 x 5 = 30.
    release(0, 90);
    page("HS");
    EXPECT_FALSE(pillars().isOpen());
    page("PT");
    EXPECT_EQ(pillars().ratings()[0], "5");
    EXPECT_FALSE(pillars().isArmed());
    EXPECT_EQ(pillars().total(), 30);
}

TEST_F(PillarsTest, TheHelpBubbleBlocksSaveAndGoesWithThePage) {
    start();
    page("PT");
    // 80 rates as 8 and makes Save active, so that only the open bubble can be what holds the Save
    // back below.
    release(0, 80);
    ASSERT_TRUE(probe::tap(display(), "pillarsRatingHelp"));
    EXPECT_TRUE(pillars().isHelpOpen());
    EXPECT_FALSE(app->state().bottomBarGrp->isVisible());
    // The handler is called directly instead of through a tap: the page itself must refuse, even
    // when the touch does reach it.
    pillars().onSaveTouch("ended");   // ignored while the bubble is open
    EXPECT_TRUE(stored().isEmpty());
    // The page is left with the bubble still open. The bottom bar was hidden for the bubble, so
    // leaving has to bring it back, or the next page would be without it.
    page("HS");
    EXPECT_TRUE(app->state().bottomBarGrp->isVisible());
    page("PT");
    EXPECT_FALSE(pillars().isHelpOpen());
}

TEST_F(PillarsTest, TheAssessmentHintComesAfterFiveSecondsUnlessSaveIsTouched) {
    start();
    // Set before the page opens, so that this visit already counts as an assessment step when the
    // page is shown.
    app->state().isCognitiveMode = true;
    page("PT");
    advance(5.1);
    EXPECT_EQ(probe::textOf(display(), "alertTitle"), "Set LifeStyle Pillars");
    ASSERT_TRUE(probe::tap(display(), "alertButton1"));   // "Ok" only closes it
    advance(0.2);
    EXPECT_FALSE(probe::shows(display(), "alertTitle"));
    page("HS");
    // Set once more, so that the second visit is an assessment step whatever leaving the page did
    // to the flag.
    app->state().isCognitiveMode = true;
    page("PT");
    advance(1);
    pressSave();   // inactive, yet it cancels the hint
    EXPECT_FALSE(pillars().hintPending());
    // With the 0.2 s in page() and the second before the tap, 6.2 s have passed since the page was
    // opened, well beyond the five after which the hint would have come.
    advance(5);
    EXPECT_FALSE(probe::shows(display(), "alertTitle"));
}

// The legacy server, reachable: the gate opened as a test may.
struct LegacyPillarsTest : PillarsTest {
    peers::HttpPeer legacy;
    void SetUp() override {
        ASSERT_TRUE(legacy.start());
        // The HTTP status is 200 while the result code 201 sits inside the JSON body. The
        // "Lifestyle Pillars Uploaded" alert expected later follows from this reply.
        legacy.reply("POST", "/iOrvell/PerformancePillars",
                     peers::PeerResponse::text(200, R"({"status": {"statusId": 201}})", "application/json"));
        AppOptions o = options();
        o.config = cloud::ServiceConfig(QJsonObject{{"legacyServerUrl", legacy.url("")}});
        start(o);
        // Login, connection and server flags are all set for the gate. The form test later clears
        // isServerAvailable alone and is refused.
        AppState& st = app->state();
        st.isLogin = true;
        st.isConnection = true;
        st.isServerAvailable = true;
        app->settings().set("user_token", "LEGACY-TOKEN");
    }
    void TearDown() override { legacy.stop(); }
};

TEST_F(LegacyPillarsTest, TheNoteGoesInThePostAndIntoTheCsvAsOneColumn) {
    page("PT");
    release(3, 72);
    // The comma and the line break are there on purpose: left as they are, the first would add a
    // column to the CSV and the second a line.
    app->state().sessionNote = "slept badly, then\nran";
    pressSave();
    advance(0.2);
    ASSERT_TRUE(probe::shows(display(), "editBoxTitle"));
    EXPECT_EQ(probe::textOf(display(), "editBoxTitle"), "Note");
    ASSERT_TRUE(probe::tap(display(), "editBoxButton1"));   // "Send"
    ASSERT_TRUE(pump([&] { return legacy.hits("/iOrvell/PerformancePillars") == 1; }));
    const peers::PeerRequest r = legacy.requests().back();
    EXPECT_EQ(r.header("auth-token"), "LEGACY-TOKEN");
    EXPECT_EQ(r.header("Accept-Language"), "en-US");
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
    // JSON can carry both characters, so the post has the note unchanged; only the CSV copy is
    // flattened.
    EXPECT_EQ(body["notes"], "slept badly, then\nran");
    EXPECT_EQ(body["practice"], "8");
    // The CSV's data line: six ratings and the note as the ninth column.
    const QString file = app->state().pillarsFilefName;
    const auto text = app->platform().storage().readText(file);
    ASSERT_TRUE(text.has_value()) << file.toStdString();
    const QStringList lines = text->split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], PillarsLib::csvHeader());
    const QStringList cols = lines[1].split(',');
    ASSERT_EQ(cols.size(), 9);
    // The comma and the line break each become one space. The comma was already followed by a
    // space, hence the two spaces after "badly".
    EXPECT_EQ(cols[8], "slept badly  then ran");
    ASSERT_TRUE(pump([&] { return probe::textOf(display(), "alertMessage1") == "Lifestyle Pillars Uploaded"; }));
}

TEST_F(LegacyPillarsTest, FormCallsReportOnceToTheirOwnCallerOnEveryPath) {
    // One call for each kind of ending: a good reply, a 200 whose body is not JSON, and a post
    // that gets no answer.
    legacy.reply("POST", "/iOrvell/Session/GetFormNames",
                 peers::PeerResponse::text(200, R"({"status": {"statusId": 200}, "responseObject": ["b", "A"]})"));
    legacy.reply("POST", "/iOrvell/Session/GetFormLayout", peers::PeerResponse::text(200, "not json"));
    legacy.stall("POST", "/iOrvell/Session/FormResponses");
    server::serverForms& forms = *app->serverForms();
    int namesCalls = 0, layoutCalls = 0, sendCalls = 0;
    QStringList names;
    server::FormReply layout;
    QString sent;
    forms.getFormNames([&](const server::FormReply& r, const QStringList& n) { ++namesCalls, names = n; });
    forms.getFormLayout("intake", [&](const server::FormReply& r) { ++layoutCalls, layout = r; });
    forms.sendformResponses(QJsonObject{{"a", 1}}, [&](const QString& s) { ++sendCalls, sent = s; });
    // Only the two answered calls are awaited here; the stalled one has a longer wait of its own
    // below.
    ASSERT_TRUE(pump([&] { return namesCalls && layoutCalls; }));
    EXPECT_EQ(names, (QStringList{"b", "A"}));
    EXPECT_FALSE(layout.ok);
    EXPECT_EQ(layout.reason, "Nil Response");
    // The stalled post ends with the time-out, as "Error".
    ASSERT_TRUE(peers::pumpUntil(app->platform().scheduler(), [&] { return sendCalls > 0; }, 20000, 200));
    EXPECT_EQ(sent, "Error");
    // Time for a late second report to show up. Each counter is already at least 1, so a sum of 3
    // means that each caller heard exactly once.
    advance(40);
    EXPECT_EQ(namesCalls + layoutCalls + sendCalls, 3);

    // Gate closed: the toast, and still one answer.
    app->state().isServerAvailable = false;
    int closedCalls = 0;
    forms.getFormLayout("intake", [&](const server::FormReply& r) {
        ++closedCalls;
        EXPECT_EQ(r.reason, "Server Not Available!");
    });
    advance(0.1);
    EXPECT_EQ(closedCalls, 1);
}

// A Save inside an assessment step.
struct AssessmentPillarsTest : PillarsTest {
    peers::AzuritePeer azurite;
    peers::FileStorePeer store;
    // The key the emulator accepts. startWith() takes the app's key as a parameter, so a test can
    // give the app another one.
    QString key = QString::fromLatin1(peers::AzuritePeer::kKey);
    int continued = 0;
    plat::HookHandle continueHook;

    // Only the peers are started here. The app follows in startWith(), since the blob key in its
    // config differs from test to test.
    void SetUp() override {
        if (!peers::AzuritePeer::isInstalled()) GTEST_SKIP() << "azurite is not installed (scripts/install.sh)";
        ASSERT_TRUE(azurite.start()) << azurite.error().toStdString();
        ASSERT_TRUE(store.start());
    }
    void startWith(const QString& blobKey) {
        AppOptions o = options();
        o.config = cloud::ServiceConfig(QJsonObject{{"blobUrl", azurite.blobUrl()},
                                                    {"blobAccount", QString::fromLatin1(peers::AzuritePeer::kAccount)},
                                                    {"blobKey", blobKey},
                                                    {"fileStoreRpcUrl", store.rpcUrl()},
                                                    {"fileStoreContentUrl", store.contentUrl()},
                                                    {"fileStoreToken", QString::fromStdString(store.token())}});
        start(o);
        app->platform().scheduler().fakeClock()->setWallStart(QDateTime::currentDateTimeUtc());
        app->state().isCognitiveMode = true;
        app->state().GUID = "A1B2C3D4-E5F6-1234-5678-9ABCDEF12345";
        continueHook = app->state().continueAssessment.install([this] { ++continued; });
        // This comes after start() because the request goes out through the app's own HTTP client.
        ASSERT_TRUE(createContainer());
    }
    void TearDown() override {
        // The hook's lambda holds this fixture, so it goes first; then the app, so that it is gone
        // before the servers it talks to are stopped. GoogleTest runs TearDown after a skip as
        // well, when azurite.stop() finds no process and returns.
        continueHook = {};
        app.reset();
        store.stop();
        azurite.stop();
    }
    // Signed with the emulator's own key whatever key the app was given, so the container exists
    // in the wrong-key test too and the refusal there concerns the app's write alone.
    bool createContainer() {
        // A signed container creation with the development key.
        cloud::serverAzureFile::Request r;
        r.method = "PUT";
        r.path = QString("/%1/queue").arg(peers::AzuritePeer::kAccount);
        r.query = {{"restype", "container"}};
        r.headers = {{"Content-Type", "text/plain"},
                     {"x-ms-date", cloud::serverAzureFile::requestDate(QDateTime::currentDateTimeUtc())},
                     {"x-ms-version", "2018-03-28"}};
        const QString account = QString::fromLatin1(peers::AzuritePeer::kAccount);
        plat::HttpOptions o;
        for (const auto& h : r.headers) o.header(h.first, h.second);
        o.header("Authorization", cloud::serverAzureFile::authorization(
                                      cloud::serverAzureFile::stringToSign(r, account), account,
                                      *plat::base64Decode(QString::fromLatin1(peers::AzuritePeer::kKey))));
        o.body = QByteArray();
        int status = 0;
        // 0 means "no answer yet". An error is turned into -1, so the wait ends at once instead of
        // running to its limit.
        app->platform().http().request(azurite.blobUrl() + "/queue?restype=container", "PUT",
                                       [&](const plat::HttpEvent& ev) { status = ev.isError ? -1 : ev.status; }, o);
        pump([&] { return status != 0; });
        return status == 201;
    }
};

TEST_F(AssessmentPillarsTest, TheEntryGoesToTheBlobStoreAndTheCsvToTheUnknownFolder) {
    startWith(key);
    page("PT");
    advance(1);
    release(4, 95);
    pressSave();
    // Checked straight after the tap, with no wait: the run goes on without waiting for the
    // uploads.
    EXPECT_EQ(continued, 1);
    EXPECT_FALSE(probe::shows(display(), "editBoxTitle"));   // no note in assessment mode
    EXPECT_FALSE(probe::shows(display(), "alertMessage1"));  // nor an alert
    // The blob: read back through the client.
    std::optional<cloud::BlobResult> back;
    // The blob may not have landed yet, so a 404 leads to another read. The old result is cleared
    // first, or the inner wait would end on it at once; that wait is kept to 2 s so the outer one
    // can try again.
    ASSERT_TRUE(pump([&] {
        if (!back || back->status == 404) {
            if (!back || back->status == 404) {
                back.reset();
                app->blobStore()->azureReadFile(app->state().GUID + ".pillarsData.json",
                                                [&](const cloud::BlobResult& r) { back = r; });
                pump([&] { return back.has_value(); }, 2000);
            }
        }
        return back && back->ok;
    }));
    const QJsonObject blob = QJsonDocument::fromJson(back->body.toUtf8()).object();
    EXPECT_EQ(blob["fitness"], "10");
    EXPECT_FALSE(blob.contains("performanceDate"));
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(blob["timeStamp"].toString()).hasMatch());
    // The stored entry keeps its date and time; the CSV has no note column.
    EXPECT_TRUE(stored()[0].toObject().contains("performanceDate"));
    const std::string path = "/unknown/" + app->state().pillarsFilefName.toStdString();
    ASSERT_TRUE(pump([&] { return store.file(path).has_value(); }));
    const QStringList lines = QString::fromStdString(*store.file(path)).split('\n');
    ASSERT_EQ(lines.size(), 2);
    // Eight columns again, as in a save without a note; a ninth would mean that a note had slipped
    // in.
    EXPECT_EQ(lines[1].split(',').size(), 8);
}

TEST_F(AssessmentPillarsTest, ARefusedBlobWriteIsLoggedAndToldNeverTakenAsSuccess) {
    // Valid base64, but not the account's key: the requests are well formed and signed, and the
    // emulator refuses the signature with 403.
    startWith(plat::base64Encode(QByteArray(64, 'w')));
    page("PT");
    release(0, 20);
    pressSave();
    // The run goes on even though the write will be refused; the failure is reported beside it and
    // does not hold the user at this step.
    EXPECT_EQ(continued, 1);
    ASSERT_TRUE(pump([&] {
        return probe::textOf(display(), "toastText").contains("Not Saved") ||
               app->platform().storage().exists("errorLog.json");
    }));
    ASSERT_TRUE(pump([&] { return app->platform().storage().exists("errorLog.json"); }));
    // A log that cannot be read becomes an empty object, so the checks below fail with a message
    // instead of reading an empty optional.
    const QJsonObject log = app->platform().storage().loadTable("errorLog.json").value_or(QJsonObject{});
    EXPECT_EQ(log["errorInFunction"], "uploadSessionData");
    EXPECT_EQ(log["status"].toInt(), 403);
    EXPECT_FALSE(QJsonDocument(log).toJson().contains(key.toUtf8()));
}

} // namespace
