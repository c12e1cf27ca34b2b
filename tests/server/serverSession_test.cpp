// The session completion summary and the live-session stream against a
// local legacy server: the 60-second threshold, the closing CSV row (added,
// never rewriting the file), the token header, the start's retry schedule
// on virtual time and the bounded resending of refused samples.
#include "cloud/serviceConfig.h"
#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/utils.h"
#include "peers/event_pump.h"
#include "peers/legacy_peer.h"
#include "server/serverSession.h"
#include "support/platform_options.h"
#include "training/chart_screen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using server::serverSession;
using Answer = peers::LegacyPeer::Answer;

struct SessionTest : ::testing::Test {
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    SettingsData settings{{.storage = platform.storage(), .secrets = platform.secrets()}};
    AppState st;
    peers::LegacyPeer peer;
    QStringList uploads, errors, stops;
    bool sampling = true;
    bool online = true;
    std::unique_ptr<serverSession> session;
    std::vector<plat::HookHandle> hooks;

    void SetUp() override {
        ASSERT_TRUE(peer.start());
        st.settingsData = &settings;
        st.GUID = "G-1";
        st.isConnection = true;
        hooks.push_back(st.stopSession.install([this](bool) { stops << "stop"; }));
        session = std::make_unique<serverSession>(serverSession::Deps{
            .platform = platform,
            .state = st,
            .settings = settings,
            .config = cloud::ServiceConfig(QJsonObject{{"legacyServerUrl", peer.baseUrl()}}),
            .uploadCsv = [this](const QString& csv, const QString& folder) { uploads << csv + "->" + folder; },
            .uploadCommsLog = [this](const QString& name) { uploads << "/commsLog/" + name; },
            .errorLog = [this](QJsonObject r) { errors << r.value("errorInFunction").toString(); },
            .facts = [] {
                server::SessionFacts f;
                f.csvFile = "session.csv";
                f.lastValues = {"", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
                f.startSUDScore = 4;
                return f;
            },
            .isSampling = [this] { return sampling; },
            .connectionTest = [this] { return online; },
        });
        utils::writeToCsvFile(platform.storage(), QString("header"), "session.csv");
        utils::writeToCsvFile(platform.storage(), QString("row1"), "session.csv");
    }
    void logIn() {
        st.isLogin = true;
        st.isServerAvailable = true;
        settings.setInMemory("user_token", "legacy-token");
        settings.setInMemory("user_id", "77");
        settings.setInMemory("userName", "ana@example.com");
    }
    QStringList csv() { return utils::getDataFromCsvFile(platform.storage(), "session.csv").split('\n'); }
    bool pump(const std::function<bool()>& done, int stepMs = 1) {
        return peers::pumpUntil(platform.scheduler(), done, 8000, stepMs);
    }
    void settle(int realMs = 150) {
        peers::pumpUntil(platform.scheduler(), [] { return false; }, realMs, 0);
    }
};

TEST_F(SessionTest, FiftyNineSecondsCloseNothingSixtyPostAppendAndUpload) {
    logIn();
    st.fullNote = "Application Suspended";
    session->sessionHasStarted = true;
    session->sendSolvaneComplete("240102_101500", 59, false, [] { FAIL() << "never called"; });
    settle();
    EXPECT_FALSE(session->sessionHasStarted);
    EXPECT_EQ(peer.hits("/Session/Solvane"), 0);
    EXPECT_EQ(csv(), (QStringList{"header", "row1"}));
    EXPECT_TRUE(uploads.isEmpty());

    session->sessionHasStarted = true;
    session->sendSolvaneComplete("240102_101500", 60, false, {});
    ASSERT_TRUE(pump([&] { return peer.hits("/Session/Solvane") == 1 && !session->sessionHasStarted; }));
    const auto req = peer.requests("/Session/Solvane").front();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.header("auth-token"), "legacy-token");
    EXPECT_EQ(req.header("Content-Type"), "application/x-www-form-urlencoded");
    const QJsonObject rec = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
    EXPECT_EQ(rec["sessionDuration"], 60);
    EXPECT_EQ(rec["groupID"], "G-1");
    EXPECT_EQ(rec["notes"], "Application Suspended");
    EXPECT_EQ(rec["userId"], "77");
    ASSERT_TRUE(rec["firmwareVersion"].isString());   // JSON carried as a text
    EXPECT_EQ(QJsonDocument::fromJson(rec["firmwareVersion"].toString().toUtf8()).object()["startSUDScore"], 4);
    ASSERT_EQ(rec["solvaneSessionData"].toArray().size(), 1);
    EXPECT_EQ(rec["solvaneSessionData"][0]["delta"], 1);
    EXPECT_EQ(rec["solvaneSessionData"][0]["gamma"], 9);
    EXPECT_TRUE(rec.contains("breathing_duraion"));
    EXPECT_EQ(session->lastSessionDuration(), 60);

    const QStringList lines = csv();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"header", "row1"}));   // nothing rewritten
    const QStringList f = lines[2].split(',');
    ASSERT_EQ(f.size(), 57);
    EXPECT_EQ(f[55], "Application Suspended");
    EXPECT_EQ(f[56], "-1");
    EXPECT_EQ(uploads, (QStringList{"session.csv->ana@example.com"}));   // no comms log open: none uploaded
}

TEST_F(SessionTest, WithoutTheServerTheRowAndUploadStillHappenAndAFailedPostIsRecordedOnce) {
    // Nobody logged in: no post, the upload goes to "unknown".
    st.fullNote = "Session Terminated Due To Low Orvell Battery";
    session->sendSolvaneComplete("", 75, false, {});
    settle();
    EXPECT_EQ(peer.hits("/Session/Solvane"), 0);
    EXPECT_EQ(st.serverState, "User Not Logged On");
    EXPECT_TRUE(csv().last().endsWith(",Session Terminated Due To Low Orvell Battery,-1"));
    EXPECT_EQ(uploads, (QStringList{"session.csv->unknown"}));

    // A cut reply: one error record, no second post.
    logIn();
    peer.script("/Session/Solvane", {Answer{.cut = true}});
    session->sessionHasStarted = true;
    session->sendSolvaneComplete("", 75, false, {});
    ASSERT_TRUE(pump([&] { return !errors.isEmpty(); }));
    settle();
    EXPECT_EQ(errors, (QStringList{"serverSession:networkListener_completeSession"}));
    EXPECT_EQ(peer.hits("/Session/Solvane"), 1);
    EXPECT_TRUE(session->sessionHasStarted);   // a network failure leaves it
    EXPECT_EQ(csv().size(), 4);
}

TEST_F(SessionTest, ANoteWithCommasStaysOneField) {
    st.fullNote = "Application Suspended";
    EXPECT_EQ(serverSession::completionRow(QDateTime(QDate(2026, 1, 2), QTime(10, 15, 0)), "a,b\nc").split(',').size(), 57);
    EXPECT_TRUE(serverSession::completionRow(QDateTime(QDate(2026, 1, 2), QTime(10, 15, 0)), "x")
                    .startsWith("2026-01-02,10:15:00,,"));
}

TEST_F(SessionTest, ClearBufferBeforeAnySampleDoesNothing) {
    session->clearBuffer();
    EXPECT_EQ(session->queued(), 0);
    EXPECT_EQ(session->getSequence(), 0);
}

TEST_F(SessionTest, TheStartWaitsThreeTicksRetriesTwiceOnVirtualTimeThenStops) {
    logIn();
    peer.script("/Session/solvane_start", {Answer{.cut = true}, Answer{.cut = true}, Answer{.cut = true}});
    plat::Scheduler& clock = platform.scheduler();
    const qint64 t0 = clock.getTimer();
    session->sendSolvaneStartNewSession();
    EXPECT_FALSE(session->commsLogFileName.isEmpty());
    EXPECT_TRUE(session->commsLogFileName.startsWith("ana@example.com_CommsLog_"));
    // Three ticks of 2 s before the first request, three more before the second
    // (after the failure), three more before the third; then the session stops.
    std::vector<qint64> sentAt;
    ASSERT_TRUE(pump([&] {
        while (int(sentAt.size()) < peer.hits("/Session/solvane_start")) sentAt.push_back(clock.getTimer() - t0);
        return !stops.isEmpty();
    }, 10));
    ASSERT_EQ(sentAt.size(), 3u);
    // A hit is seen once the real request has arrived, while the pump keeps
    // virtual time moving: allow for that, well short of a tick of 2 s.
    EXPECT_NEAR(sentAt[0], 6000, 900);
    EXPECT_NEAR(sentAt[1] - sentAt[0], 6000, 900);
    EXPECT_NEAR(sentAt[2] - sentAt[1], 6000, 900);
    EXPECT_EQ(errors.size(), 4);   // three failures and the final time-out record
    EXPECT_EQ(errors.last(), "serverSession:networkListener_startSession.timeout");
    EXPECT_FALSE(session->sessionHasStarted);
    settle();
    clock.advanceBy(60000);
    settle();
    EXPECT_EQ(peer.hits("/Session/solvane_start"), 3);   // nothing more
}

TEST_F(SessionTest, StartGateBranches) {
    // Not logged in, offline, or not sampling: no request; the first two stop the session.
    session->sendSolvaneStartNewSession();
    ASSERT_TRUE(pump([&] { return !stops.isEmpty(); }, 10));
    EXPECT_EQ(peer.hits("/Session/solvane_start"), 0);
    logIn();
    online = false;
    stops.clear();
    session->sendSolvaneStartNewSession();
    ASSERT_TRUE(pump([&] { return !stops.isEmpty(); }, 10));
    EXPECT_EQ(peer.hits("/Session/solvane_start"), 0);
}

struct LiveStream : SessionTest {
    void open() {
        logIn();
        peer.script("/Session/solvane_start", {Answer{.responseObject = QJsonObject{{"sessionId", "S9"}}}});
        session->sendSolvaneStartNewSession();
        ASSERT_TRUE(pump([&] { return session->sessionHasStarted; }, 10));
        EXPECT_EQ(st.session_id, QString("S9"));
        EXPECT_EQ(session->getSequence(), 1);
        session->stabilizeOver = true;
    }
    QStringList sample(int n) {
        QStringList s;
        for (int i = 0; i < 52; ++i) s << QString::number(n);
        return s;
    }
    std::vector<int> postedSequences() {
        std::vector<int> out;
        for (const auto& r : peer.requests("/Session/solvane_live"))
            out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object()["sequence"].toInt());
        return out;
    }
};

TEST_F(LiveStream, SamplesGoOneAtATimeAndRepliesSteerTheSequence) {
    open();
    peer.script("/Session/solvane_live", {Answer{}, Answer{.statusId = 409, .sequence = 7}, Answer{}, Answer{.statusId = 500}});
    for (int i = 0; i < 3; ++i) session->addLiveDataToBuffer(sample(i));
    // 1 accepted -> 2 refused (409, server expects 7) -> resent as 7, accepted
    // -> 8 refused (500) -> resent as 9, accepted -> the queue is empty.
    ASSERT_TRUE(pump([&] { return peer.hits("/Session/solvane_live") == 5 && session->isReady(); }));
    EXPECT_EQ(postedSequences(), (std::vector<int>{1, 2, 7, 8, 9}));
    EXPECT_EQ(session->getSequence(), 10);
    const QJsonObject first = QJsonDocument::fromJson(QByteArray::fromStdString(peer.requests("/Session/solvane_live")[0].body)).object();
    EXPECT_EQ(first["sessionID"], "S9");
    EXPECT_EQ(first["groupId"], "G-1");
    EXPECT_EQ(first.size(), training::chart::liveDataHeader().split(',').size() + 5);
    const QString log = utils::getDataFromCsvFile(platform.storage(), session->commsLogFileName);
    EXPECT_TRUE(log.startsWith("time,postedSequence,responseTime,responseStatus,responseSequence,bufferSize\n"));
    EXPECT_TRUE(log.contains("badSequence:sequence==2, expected==7"));
    EXPECT_TRUE(log.contains("badPacket:sequence==8"));
    EXPECT_TRUE(log.contains("sessionStart:Response="));

    // The completion closes the log and uploads it.
    st.fullNote = "Application Suspended";
    session->sendSolvaneComplete("", 90, false, {});
    ASSERT_TRUE(pump([&] { return !session->sessionHasStarted; }));
    EXPECT_TRUE(utils::getDataFromCsvFile(platform.storage(), session->commsLogFileName).contains("sessionComplete,G-1"));
    EXPECT_EQ(uploads.last(), "/commsLog/" + session->commsLogFileName);
}

TEST_F(LiveStream, ARefusedSampleIsResentABoundedNumberOfTimesThenDropped) {
    open();
    std::vector<Answer> refusals(20, Answer{.statusId = 500});
    peer.script("/Session/solvane_live", refusals);
    session->addLiveDataToBuffer(sample(1));
    session->addLiveDataToBuffer(sample(2));
    ASSERT_TRUE(pump([&] { return peer.hits("/Session/solvane_live") >= 2 * (serverSession::kMaxResends + 1); }));
    settle(300);
    // Each sample: one post and kMaxResends resends, then the stream is ready again.
    EXPECT_EQ(peer.hits("/Session/solvane_live"), 2 * (serverSession::kMaxResends + 1));
    EXPECT_TRUE(session->isReady());
}

TEST_F(LiveStream, QueueingNeedsTheStartAndTheStabilisingPeriodAndHasRoomFor32) {
    open();
    session->stabilizeOver = false;
    session->addLiveDataToBuffer(sample(1));
    EXPECT_EQ(session->queued(), 0);
    session->stabilizeOver = true;
    peer.http().stall("POST", "/iOrvell/Session/solvane_live");
    for (int i = 0; i < 40; ++i) session->addLiveDataToBuffer(sample(i));
    EXPECT_EQ(session->queued(), serverSession::kQueueLimit);   // one in flight, 32 waiting
    session->clearBuffer();
    EXPECT_EQ(session->queued(), 0);
    peer.stop();
}

TEST_F(LiveStream, ANonJsonReplyStopsPostingUntilTheNextStart) {
    open();
    peer.script("/Session/solvane_live", {Answer{.raw = std::string("<html>oops</html>")}});
    session->addLiveDataToBuffer(sample(1));
    ASSERT_TRUE(pump([&] { return peer.hits("/Session/solvane_live") == 1; }));
    settle(200);
    session->addLiveDataToBuffer(sample(2));
    settle(200);
    EXPECT_EQ(peer.hits("/Session/solvane_live"), 1);
    EXPECT_TRUE(utils::getDataFromCsvFile(platform.storage(), session->commsLogFileName).contains("nilResponse:sequence==1"));
}

} // namespace
