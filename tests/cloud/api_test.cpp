// The REST gateway client over real HTTP against the local gateway peer.
#include "cloud/api.h"
#include "cloud/sessionModal.h"
#include "peers/event_pump.h"
#include "peers/gateway_peer.h"
#include "platform/clock.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

using peers::GatewayPeer;

QJsonObject parse(const std::string& body) { return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object(); }

class GatewayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(peer.start());
        peer.addUser("jane@example.com", "secret  ");
        client = make(peer.baseUrl());
    }
    void TearDown() override {
        client.reset();
        http.reset();
        peer.stop();
    }
    std::unique_ptr<cloud::api> make(const QString& base, double timeout = 30) {
        return std::make_unique<cloud::api>(cloud::api::Deps{
            .http = *http,
            .scheduler = scheduler,
            .dispatcher = dispatcher,
            .storage = storage,
            .config = cloud::ServiceConfig(QJsonObject{{"gatewayUrl", base}}),
            .setting = [this](const QString& k) { return settings.count(k) ? settings[k] : QString(); },
            .storeSetting =
                [this](const QString& k, const QString& v) {
                    settings[k] = v;
                    ++saves;
                },
            .toast = [this](const QString& t) { toasts << t; },
            .updateUploadedSprints = [this](const cloud::UploadedSprints& s) { summaries.push_back(s); },
            .onNetworkError = [this] { ++networkErrors; },
            .timeoutSeconds = timeout,
        });
    }
    template <typename Done> bool waitUntil(Done done, int realMs = 5000) {
        return peers::pumpUntil(scheduler, done, realMs);
    }
    cloud::GatewayResult login(const QString& email, const QString& password) {
        std::optional<cloud::GatewayResult> got;
        client->userLogin(email, password, [&](const cloud::GatewayResult& r) { got = r; });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        return got.value_or(cloud::GatewayResult{});
    }
    // Logs in for real, so the peer knows the tokens.
    void loggedIn() {
        const auto r = login("jane@example.com", "secret  ");
        ASSERT_TRUE(r.isSuccess);
        settings["idToken"] = r.data->value("idToken").toString();
        settings["refreshToken"] = r.data->value("refreshToken").toString();
        settings["email"] = "Jane@Example.com";
        peer.http().clearLog();
    }
    cloud::SessionRecord record(const QString& id) {
        cloud::SessionRecord rec(scheduler, "ios", id, std::nullopt, "2026-01-05", "09:00:00");
        rec.addBrainTrainData(QJsonObject{{"delta", "12"}, {"theta", "7"}});
        return rec;
    }
    int uploadAndWait(const cloud::SessionUpload& data) {
        int calls = 0;
        client->uploadSessionData(&data, [&] { ++calls; });
        EXPECT_TRUE(waitUntil([&] { return calls > 0; }));
        peers::pumpFor(30);
        return calls;
    }

    QTemporaryDir dir;
    plat::FakeClock clock;
    plat::Dispatcher dispatcher;
    plat::Scheduler scheduler{clock, &dispatcher};
    std::unique_ptr<plat::Http> http = std::make_unique<plat::Http>(scheduler, dispatcher);
    plat::Storage storage{plat::StorageFolders{dir.path() + "/docs", dir.path() + "/tmp", dir.path() + "/caches",
                                               dir.path() + "/res"}};
    GatewayPeer peer;
    std::unique_ptr<cloud::api> client;
    std::map<QString, QString> settings;
    QStringList toasts;
    std::vector<cloud::UploadedSprints> summaries;
    int saves = 0;
    int networkErrors = 0;
};

// --- each operation's request, exactly ---

TEST_F(GatewayTest, LogInPostsTheAddressAsUsernameWithJsonHeaderAndNoBearer) {
    const auto r = login("jane@example.com", "secret  ");
    ASSERT_TRUE(r.isSuccess);
    const auto reqs = peer.requests("login");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].path, "/v1/login");
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
    EXPECT_FALSE(reqs[0].hasHeader("Authorization"));
    EXPECT_EQ(parse(reqs[0].body), (QJsonObject{{"username", "jane@example.com"}, {"password", "secret  "}}));
    EXPECT_EQ(r.data->value("displayName").toString(), "jane@example.com");
    EXPECT_FALSE(r.data->value("idToken").toString().isEmpty());
    EXPECT_FALSE(r.data->value("refreshToken").toString().isEmpty());
}

TEST_F(GatewayTest, LogInWithoutAddressOrPasswordSendsNothingAndNeverCallsBack) {
    int calls = 0;
    client->userLogin(std::nullopt, QString("x"), [&](const cloud::GatewayResult&) { ++calls; });
    client->userLogin(QString("x"), std::nullopt, [&](const cloud::GatewayResult&) { ++calls; });
    peers::pumpFor(50);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(peer.hits("login"), 0);
}

TEST_F(GatewayTest, RegisterSendsTheFiveFieldsAndLeavesAbsentOnesOut) {
    std::vector<cloud::GatewayResult> got;
    client->registerUser({.email = "new@example.com", .password = "pw", .firstName = "", .lastName = "Doe",
                          .accountType = "Normal"},
                         [&](const cloud::GatewayResult& r) { got.push_back(r); });
    client->registerUser({.email = "other@example.com", .password = "pw"},
                         [&](const cloud::GatewayResult& r) { got.push_back(r); });
    ASSERT_TRUE(waitUntil([&] { return got.size() == 2; }));
    EXPECT_TRUE(got[0].isSuccess);
    EXPECT_EQ(*got[0].data, QJsonObject{});
    const auto reqs = peer.requests("register");
    ASSERT_EQ(reqs.size(), 2u);
    std::map<QString, QJsonObject> bodies;
    for (const auto& r : reqs) bodies[parse(r.body).value("email").toString()] = parse(r.body);
    EXPECT_EQ(bodies["new@example.com"], (QJsonObject{{"firstName", ""}, {"lastName", "Doe"}, {"email", "new@example.com"},
                                                      {"password", "pw"}, {"accountType", "Normal"}}));
    EXPECT_EQ(bodies["other@example.com"], (QJsonObject{{"email", "other@example.com"}, {"password", "pw"}}));
    EXPECT_TRUE(peer.hasUser("new@example.com"));
}

TEST_F(GatewayTest, RefreshSendsTheStoredRefreshTokenWithoutBearerAndStoresOnlyTheNewIdToken) {
    loggedIn();
    const QString oldId = settings["idToken"], refresh = settings["refreshToken"];
    saves = 0;
    client->refreshToken();
    ASSERT_TRUE(waitUntil([&] { return saves > 0; }));
    const auto reqs = peer.requests("refresh");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_FALSE(reqs[0].hasHeader("Authorization"));
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
    EXPECT_EQ(parse(reqs[0].body), (QJsonObject{{"refreshToken", refresh}}));
    EXPECT_NE(settings["idToken"], oldId);
    EXPECT_EQ(settings["idToken"].toStdString(), peer.lastIdToken());
    EXPECT_EQ(settings["refreshToken"], refresh);
    EXPECT_EQ(saves, 1);
}

TEST_F(GatewayTest, UploadPostsTheRecordWholeWithTheBearerAndItsFieldsInOrder) {
    loggedIn();
    cloud::SessionRecord rec = record("abcd1234_260105_090000");
    rec.data.note = "Forest walk";
    EXPECT_EQ(uploadAndWait(rec.getSessionData()), 1);
    const auto reqs = peer.requests("session");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].header("Authorization"), "Bearer " + settings["idToken"].toStdString());
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
    EXPECT_EQ(reqs[0].body, rec.data.encode().toStdString());
    const std::string& b = reqs[0].body;
    size_t at = 0;
    for (const char* key : {"\"sessionId\"", "\"activity\"", "\"date\"", "\"time\"", "\"duration\"", "\"appName\"",
                            "\"platform\"", "\"note\"", "\"sessionData\""}) {
        const size_t next = b.find(key, at);
        ASSERT_NE(next, std::string::npos) << key;
        at = next;
    }
    EXPECT_EQ(toasts, QStringList{"Session data uploaded successfully!"});
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].sessionId, "abcd1234_260105_090000");
    EXPECT_FALSE(summaries[0].powerHourData.has_value());
}

TEST_F(GatewayTest, UploadWithoutIdTokenSendsNothingAndCallsBackOnce) {
    cloud::SessionRecord rec = record("x_1");
    int calls = 0;
    client->uploadSessionData(&rec.getSessionData(), [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    client->uploadSessionData(static_cast<const cloud::SessionUpload*>(nullptr), [&] { ++calls; });
    EXPECT_EQ(calls, 2);
    peers::pumpFor(50);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(peer.hits("session"), 0);
    EXPECT_EQ(client->outboxLength(), 0);
}

TEST_F(GatewayTest, StudyRecordSummaryNamesTheSessionsWithSprintLabels) {
    loggedIn();
    const QJsonObject study{
        {"sessionId", "study-1"},
        {"activity", "BrastelStudy"},
        {"powerHours", QJsonArray{QJsonObject{{"name", "Vorel 1"},
                                              {"sprints", QJsonArray{QJsonObject{{"sprint", "Pre"}},
                                                                     QJsonObject{{"sprint", "Focus"}}}}},
                                  QJsonObject{{"name", "Vorel 2"}, {"sprints", QJsonArray{}}}}}};
    int calls = 0;
    client->uploadSessionData(std::optional<QJsonObject>(study), [&] { ++calls; });
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].toJson(),
              (QJsonObject{{"sessionId", "study-1"},
                           {"powerHourData", QJsonArray{QJsonObject{{"name", "Vorel 1"},
                                                                    {"sprints", QJsonArray{"Pre", "Focus"}}}}}}));
    EXPECT_EQ(parse(peer.requests("session")[0].body), study);
    const auto none = cloud::api::summarize(QJsonObject{{"activity", "BrastelStudy"}, {"powerHours", QJsonArray{}}});
    EXPECT_EQ(none.sessionId, "");
    EXPECT_EQ(none.powerHourData, QJsonArray{});
}

TEST_F(GatewayTest, TheUncalledQueriesUseGetWithTheBearer) {
    loggedIn();
    peer.http().reply("GET", "/v1/user/get-info-by-token",
                      peers::PeerResponse::text(200, R"({"status":"success","data":{"email":"jane@example.com"}})",
                                                "application/json"));
    std::vector<QJsonObject> got;
    client->getInfoByToken([&](const QJsonObject& o) { got.push_back(o); });
    ASSERT_TRUE(waitUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got[0].value("data").toObject().value("email"), "jane@example.com");
    auto reqs = peer.http().requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].header("Authorization"), "Bearer " + settings["idToken"].toStdString());
    // A failure calls nothing back.
    peer.http().reply("GET", "/v1/user/get-info-by-token",
                      peers::PeerResponse::text(401, R"({"status":"error","message":"no"})", "application/json"));
    client->getInfoByToken([&](const QJsonObject& o) { got.push_back(o); });
    ASSERT_TRUE(waitUntil([&] { return peer.http().requests().size() == 2; }));
    peers::pumpFor(50);
    EXPECT_EQ(got.size(), 1u);

    peer.http().clearLog();
    peer.http().echo("GET", "/v1/session");
    const QJsonObject rec{{"sessionId", "s1"}, {"activity", "BrastelStudy"}};
    client->getPowerhoursAndSprints(rec);
    ASSERT_TRUE(waitUntil([&] { return peer.http().requests().size() == 1; }));
    reqs = peer.http().requests();
    EXPECT_EQ(reqs[0].method, "GET");
    // The peer's server reads no body of a GET; the length says the record went along.
    EXPECT_EQ(reqs[0].header("Content-Length"),
              std::to_string(QJsonDocument(rec).toJson(QJsonDocument::Compact).size()));
    settings["idToken"] = "";
    client->getPowerhoursAndSprints(rec);
    client->getPowerhoursAndSprints(std::nullopt);
    peers::pumpFor(50);
    EXPECT_EQ(peer.http().requests().size(), 1u);
    EXPECT_TRUE(summaries.empty());
}

// --- the reply rules ---

struct EnvelopeCase {
    const char* name;
    int status;
    std::string body;
    bool success;
    const char* error;
};

TEST_F(GatewayTest, TheEnvelopeAloneDecides) {
    const EnvelopeCase cases[] = {
        {"401 with another status", 401, R"({"status":"fail","message":"Account locked"})", false, "Account locked"},
        {"500 with success", 500, R"({"status":"success","data":{"idToken":"t"}})", true, ""},
        {"success without data", 200, R"({"status":"success"})", true, ""},
        {"Success in capitals", 200, R"({"status":"Success","message":"m"})", false, "m"},
        {"no message", 400, R"({"status":"error"})", false, "Unknown Error!"},
        {"an array", 200, R"([{"status":"success"}])", false, "Unknown Error!"},
        {"not JSON", 200, "<html>oops</html>", false, "Unknown Error!"},
        {"empty body", 200, "", false, "Unknown Error!"},
    };
    for (const EnvelopeCase& c : cases) {
        peer.http().reply("POST", "/v1/login", peers::PeerResponse::text(c.status, c.body, "application/json"));
        const auto r = login("a@b", "p");
        EXPECT_EQ(r.isSuccess, c.success) << c.name;
        if (!c.success) {
            EXPECT_EQ(r.error, c.error) << c.name;
            EXPECT_FALSE(r.data.has_value()) << c.name;
        } else {
            ASSERT_TRUE(r.data.has_value()) << c.name;
        }
    }
}

TEST_F(GatewayTest, TransportFailuresAreNetworkErrors) {
    // Refused, cut short, and a stall ended by the time-out on virtual time.
    auto refused = make(QStringLiteral("http://127.0.0.1:%1/v1/").arg(peers::HttpPeer::unusedPort()));
    std::optional<cloud::GatewayResult> got;
    refused->userLogin(QString("a"), QString("b"), [&](const cloud::GatewayResult& r) { got = r; });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_FALSE(got->isSuccess);
    EXPECT_EQ(got->error, "Network Error!");

    peer.injectFault("login", GatewayPeer::Fault::CutShort);
    EXPECT_EQ(login("jane@example.com", "secret  ").error, "Network Error!");

    client = make(peer.baseUrl(), 5);
    peer.injectFault("login", GatewayPeer::Fault::Stall);
    got.reset();
    int calls = 0;
    client->userLogin(QString("jane@example.com"), QString("secret  "), [&](const cloud::GatewayResult& r) {
        got = r;
        ++calls;
    });
    ASSERT_TRUE(waitUntil([&] { return peer.http().stalledCount() == 1; }));
    scheduler.advanceBy(4900);
    peers::pumpFor(20);
    EXPECT_EQ(calls, 0);
    scheduler.advanceBy(200);
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_EQ(got->error, "Network Error!");
    EXPECT_GE(networkErrors, 3);

    peer.injectFault("login", GatewayPeer::Fault::ServerError);
    EXPECT_EQ(login("jane@example.com", "secret  ").error, "Unknown Error!");
    peer.injectFault("login", GatewayPeer::Fault::Late);
    EXPECT_TRUE(login("jane@example.com", "secret  ").isSuccess);
}

TEST_F(GatewayTest, WithoutAGatewayAddressEveryCallFailsLaterAsANetworkError) {
    client = make(QString());
    std::optional<cloud::GatewayResult> got;
    client->userLogin(QString("a"), QString("b"), [&](const cloud::GatewayResult& r) { got = r; });
    EXPECT_FALSE(got.has_value());
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->error, "Network Error!");
}

TEST_F(GatewayTest, ARenewalThatFailsChangesNothing) {
    loggedIn();
    const auto before = settings;
    const std::pair<int, std::string> replies[] = {
        {200, R"({"status":"success","data":{"idToken":""}})"},
        {200, R"({"status":"success","data":{}})"},
        {401, R"({"status":"error","message":"expired"})"},
        {200, "not json"},
    };
    for (const auto& [status, body] : replies) {
        peer.http().reply("POST", "/v1/refresh", peers::PeerResponse::text(status, body, "application/json"));
        const int hits = peer.hits("refresh");
        client->refreshToken();
        ASSERT_TRUE(waitUntil([&] { return peer.hits("refresh") > hits; }));
        peers::pumpFor(50);
    }
    EXPECT_EQ(settings, before);
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(GatewayTest, TwoUploadsAtOnceEachCallBackOnceWithTheirOwnToast) {
    loggedIn();
    cloud::SessionRecord a = record("a_1"), b = record("b_1");
    int ca = 0, cb = 0;
    client->uploadSessionData(&a.getSessionData(), [&] { ++ca; });
    client->uploadSessionData(&b.getSessionData(), [&] { ++cb; });
    ASSERT_TRUE(waitUntil([&] { return ca && cb; }));
    peers::pumpFor(30);
    EXPECT_EQ(ca, 1);
    EXPECT_EQ(cb, 1);
    EXPECT_EQ(toasts.size(), 2);
    EXPECT_EQ(peer.sessions().size(), 2u);
}

// --- the outbox ---

TEST_F(GatewayTest, FailedUploadsWaitInTheOutboxAndGoOutInOrderOnceAfterTheNextRenewal) {
    loggedIn();
    cloud::SessionRecord a = record("a_1"), b = record("b_1"), c = record("c_1");
    peer.injectFault("session", GatewayPeer::Fault::ServerError);
    EXPECT_EQ(uploadAndWait(a.getSessionData()), 1);
    peer.injectFault("session", GatewayPeer::Fault::Stall);
    client = make(peer.baseUrl(), 2);
    EXPECT_EQ(uploadAndWait(b.getSessionData()), 1);   // the stall ends with the 2 s time-out
    EXPECT_EQ(client->outboxLength(), 2);
    peer.expireIdTokens();
    EXPECT_EQ(uploadAndWait(c.getSessionData()), 1);   // 401: the token expired
    EXPECT_EQ(client->outboxLength(), 3);
    EXPECT_EQ(toasts.filter("not uploaded yet").size(), 3);
    EXPECT_TRUE(peer.sessions().empty());
    // The same session again is kept once.
    EXPECT_EQ(uploadAndWait(c.getSessionData()), 1);
    EXPECT_EQ(client->outboxLength(), 3);

    client->refreshToken();
    ASSERT_TRUE(waitUntil([&] { return peer.sessions().size() == 3 && client->outboxLength() == 0; }));
    peers::pumpFor(50);
    const auto sent = peer.sessions();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].value("sessionId"), "a_1");
    EXPECT_EQ(sent[1].value("sessionId"), "b_1");
    EXPECT_EQ(sent[2].value("sessionId"), "c_1");
    EXPECT_EQ(sent[0].value("sessionData").toArray().size(), 1);
    EXPECT_FALSE(storage.exists("sessionOutbox.json"));
    // A second renewal sends nothing more.
    client->refreshToken();
    const int refreshes = peer.hits("refresh");
    ASSERT_TRUE(waitUntil([&] { return peer.hits("refresh") == refreshes; }));
    peers::pumpFor(80);
    EXPECT_EQ(peer.sessions().size(), 3u);
}

TEST_F(GatewayTest, AnOutboxRoundStopsAtTheFirstFailureAndKeepsTheOrder) {
    loggedIn();
    cloud::SessionRecord a = record("a_1"), b = record("b_1");
    peer.injectFault("session", GatewayPeer::Fault::ServerError, 2);
    uploadAndWait(a.getSessionData());
    uploadAndWait(b.getSessionData());
    ASSERT_EQ(client->outboxLength(), 2);
    peer.injectFault("session", GatewayPeer::Fault::NotJson, 1);
    client->flushOutbox();
    client->flushOutbox();   // one round at a time
    ASSERT_TRUE(waitUntil([&] { return peer.hits("session") == 3; }));
    peers::pumpFor(80);
    EXPECT_EQ(peer.hits("session"), 3);
    EXPECT_EQ(client->outboxLength(), 2);
    client->flushOutbox();
    ASSERT_TRUE(waitUntil([&] { return client->outboxLength() == 0; }));
    ASSERT_EQ(peer.sessions().size(), 2u);
    EXPECT_EQ(peer.sessions()[0].value("sessionId"), "a_1");
}

TEST_F(GatewayTest, KeptSessionsGoOutOnlyUnderTheAccountThatRecordedThem) {
    loggedIn();
    peer.addUser("sam@example.com", "pw");
    cloud::SessionRecord janes = record("jane_1");
    peer.injectFault("session", GatewayPeer::Fault::ServerError);
    uploadAndWait(janes.getSessionData());
    ASSERT_EQ(client->outboxLength(), 1);
    const QJsonArray kept = storage.loadJson("sessionOutbox.json").value_or(QJsonDocument()).array();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].toObject().value("owner"), "jane@example.com");
    EXPECT_EQ(kept[0].toObject().value("session").toObject().value("sessionId"), "jane_1");
    // Another account logs in on this device: Jane's session waits.
    const auto sam = login("sam@example.com", "pw");
    settings["idToken"] = sam.data->value("idToken").toString();
    settings["email"] = "sam@example.com";
    client->flushOutbox();
    peers::pumpFor(80);
    EXPECT_EQ(peer.hits("session"), 1);
    EXPECT_EQ(client->outboxLength(), 1);
    // Back under Jane: it goes.
    const auto jane = login("jane@example.com", "secret  ");
    settings["idToken"] = jane.data->value("idToken").toString();
    settings["email"] = "jane@example.com";
    client->flushOutbox();
    ASSERT_TRUE(waitUntil([&] { return client->outboxLength() == 0; }));
    ASSERT_EQ(peer.sessions().size(), 1u);
    EXPECT_EQ(peer.sessions()[0].value("sessionId"), "jane_1");
}

TEST_F(GatewayTest, AStudyRecordThatFailsIsNotKept) {
    loggedIn();
    peer.injectFault("session", GatewayPeer::Fault::ServerError);
    int calls = 0;
    client->uploadSessionData(std::optional<QJsonObject>(QJsonObject{{"sessionId", "s"}, {"activity", "BrastelStudy"}}),
                              [&] { ++calls; });
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_EQ(client->outboxLength(), 0);
    EXPECT_TRUE(summaries.empty());
}

TEST_F(GatewayTest, AnOutboxThatIsNoListOfRecordsIsKeptAsideNotReplaced) {
    loggedIn();
    const char* contents[] = {"{not json", R"([5, {"owner": "jane@example.com", "session": {"sessionId": "old_1"}}])"};
    int n = 0;
    for (const char* text : contents) {
        SCOPED_TRACE(text);
        storage.remove("sessionOutbox.json");
        ASSERT_TRUE(storage.writeText("sessionOutbox.json", text));
        peer.injectFault("session", GatewayPeer::Fault::ServerError);
        cloud::SessionRecord a = record(QString("a_%1").arg(++n));
        uploadAndWait(a.getSessionData());
        const QString aside = n == 1 ? "sessionOutbox_unreadable.json" : "sessionOutbox_unreadable_2.json";
        EXPECT_EQ(storage.readText(aside).value_or(""), text);
    }
    // The record that was readable goes out with the new one, and the junk stays aside.
    EXPECT_EQ(client->outboxLength(), 2);
    client->flushOutbox();
    ASSERT_TRUE(waitUntil([&] { return client->outboxLength() == 0; }));
    EXPECT_EQ(peer.sessions().size(), 2u);
    EXPECT_EQ(storage.readText("sessionOutbox_unreadable_2.json").value_or(""), contents[1]);
}

} // namespace
