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
#include <mutex>

namespace {

using peers::GatewayPeer;

// Input that isn't JSON, or whose top level is no object, gives an empty QJsonObject, so a bad
// body shows up as a failed comparison instead of ending the test.
QJsonObject parse(const std::string& body) { return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object(); }

// Fixture for the tests below. gtest builds a new one for each test, so folder, peer, settings and
// counters start fresh. The client is given lambdas that hold this, and the tests steer it by
// writing to settings and by telling the peer how to answer.
class GatewayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(peer.start());
        // The password ends in two blanks, and the log-in test compares it whole, so trimming it
        // anywhere on the way would show.
        peer.addUser("jane@example.com", "secret  ");
        client = make(peer.baseUrl());
    }
    void TearDown() override {
        // Takes things down from the sender to the server: the client first, then the http it was
        // built on, then the peer. Left to the destructors the order would be client, peer, http,
        // since members die in reverse of their declaration.
        client.reset();
        http.reset();
        peer.stop();
    }
    // Can be called again in the middle of a test. The new client shares settings, storage and
    // http with the one before, so client = make(...) acts like a restart of the app: what was
    // kept in storage is found again, and nothing held in the old object is. The time-out is in
    // seconds of the scheduler's virtual time.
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
                    // Counts just the values the client stores. Tests that write to settings
                    // directly don't touch it, so a count of 1 after a renewal means a single key
                    // was written.
                    ++saves;
                },
            .toast = [this](const QString& t) { toasts << t; },
            .updateUploadedSprints = [this](const cloud::UploadedSprints& s) { summaries.push_back(s); },
            .onNetworkError = [this] { ++networkErrors; },
            .timeoutSeconds = timeout,
        });
    }
    // Leaves the last argument of pumpUntil at its default, under which virtual time moves on
    // during the wait; that is how a stalled post reaches its time-out here. Where time has to
    // stand still, the tests call pumpUntil themselves with a final 0.
    template <typename Done> bool waitUntil(Done done, int realMs = 5000) {
        return peers::pumpUntil(scheduler, done, realMs);
    }
    // Turns the callback into a return value. If the wait runs out, the failure is recorded but
    // the test goes on with a default GatewayResult, so check isSuccess before reading data. The
    // tokens are not put into settings here; that is left to the caller.
    cloud::GatewayResult login(const QString& email, const QString& password) {
        std::optional<cloud::GatewayResult> got;
        client->userLogin(email, password, [&](const cloud::GatewayResult& r) { got = r; });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        return got.value_or(cloud::GatewayResult{});
    }
    // Logs in for real, so the peer knows the tokens.
    void loggedIn() {
        // A failed ASSERT in a helper leaves the helper, not the test that called it.
        const auto r = login("jane@example.com", "secret  ");
        ASSERT_TRUE(r.isSuccess);
        settings["idToken"] = r.data->value("idToken").toString();
        settings["refreshToken"] = r.data->value("refreshToken").toString();
        settings["email"] = "Jane@Example.com";
        // Drops the log-in from the request log, so a test that reads all requests finds its own
        // first call at index 0.
        peer.http().clearLog();
    }
    // Another account logs in on this device (or the same one again): its
    // tokens and address replace the ones before.
    QString switchTo(const QString& email, const QString& password) {
        // Unlike loggedIn, this keeps the request log and stores the address as given. A failed
        // log-in stores empty tokens through value_or instead of reading an empty optional. The
        // returned id token lets a test tell later whose bearer a post carried.
        const auto r = login(email, password);
        EXPECT_TRUE(r.isSuccess) << email.toStdString();
        settings["idToken"] = r.data.value_or(QJsonObject{}).value("idToken").toString();
        settings["refreshToken"] = r.data.value_or(QJsonObject{}).value("refreshToken").toString();
        settings["email"] = email;
        return settings["idToken"];
    }
    // Reads the stored file and not the client, so it also works while no client exists. A missing
    // or unreadable file gives an empty array.
    QJsonArray outbox() { return storage.loadJson("sessionOutbox.json").value_or(QJsonDocument()).array(); }
    // The session ids of the posts that arrived, and the bearer each carried.
    std::vector<std::pair<QString, std::string>> posts() {
        // Lists failed and refused posts too, in the order they arrived, whereas peer.sessions()
        // holds the accepted ones. A post that stalls and is sent again later makes two entries
        // here and one there.
        std::vector<std::pair<QString, std::string>> out;
        for (const auto& r : peer.requests("session"))
            out.emplace_back(parse(r.body).value("sessionId").toString(), r.header("Authorization"));
        return out;
    }
    // Date, time and the single data point are fixed, so two records made here differ in their id.
    // The one point is why a sent record is expected to have a sessionData array of size 1.
    cloud::SessionRecord record(const QString& id) {
        cloud::SessionRecord rec(scheduler, "ios", id, std::nullopt, "2026-01-05", "09:00:00");
        rec.addBrainTrainData(QJsonObject{{"delta", "12"}, {"theta", "7"}});
        return rec;
    }
    // Returns how often the callback ran. The pump after the first call gives a second one time to
    // come, so a result of 1 means exactly once. The callback runs on failure as well; whether the
    // upload went through has to be read from the outbox, the toasts or the peer.
    int uploadAndWait(const cloud::SessionUpload& data) {
        int calls = 0;
        client->uploadSessionData(&data, [&] { ++calls; });
        EXPECT_TRUE(waitUntil([&] { return calls > 0; }));
        peers::pumpFor(30);
        return calls;
    }

    // Has to stand above storage, whose folders are built from dir.path(). The folder is deleted
    // with its contents when the fixture is destroyed, so no outbox file reaches the next test.
    QTemporaryDir dir;
    plat::FakeClock clock;
    plat::Dispatcher dispatcher;
    // Takes clock and dispatcher, which therefore have to be declared before it. Time-outs run on
    // the fake clock and pass by advanceBy or by pumping, not by real waiting.
    plat::Scheduler scheduler{clock, &dispatcher};
    // Held by pointer so that TearDown can end it before the peer stops.
    std::unique_ptr<plat::Http> http = std::make_unique<plat::Http>(scheduler, dispatcher);
    plat::Storage storage{plat::StorageFolders{dir.path() + "/docs", dir.path() + "/tmp", dir.path() + "/caches",
                                               dir.path() + "/res"}};
    GatewayPeer peer;
    std::unique_ptr<cloud::api> client;
    // Plays the part of the app's settings. The client looks keys up here through its setting
    // callback, so writing idToken or email changes the account for what it does next. A missing
    // key reads as a null QString.
    std::map<QString, QString> settings;
    QStringList toasts;
    // Gets one entry for an upload that succeeded; failed uploads and the plain queries leave it
    // as it was.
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
    // Comparing the whole object also catches a key too many, which checks of single values would
    // miss.
    EXPECT_EQ(parse(reqs[0].body), (QJsonObject{{"username", "jane@example.com"}, {"password", "secret  "}}));
    EXPECT_EQ(r.data->value("displayName").toString(), "jane@example.com");
    EXPECT_FALSE(r.data->value("idToken").toString().isEmpty());
    EXPECT_FALSE(r.data->value("refreshToken").toString().isEmpty());
}

TEST_F(GatewayTest, LogInWithoutAddressOrPasswordSendsNothingAndNeverCallsBack) {
    int calls = 0;
    client->userLogin(std::nullopt, QString("x"), [&](const cloud::GatewayResult&) { ++calls; });
    client->userLogin(QString("x"), std::nullopt, [&](const cloud::GatewayResult&) { ++calls; });
    // There is no event to wait for, so the pump gives a wrongly sent request or a late callback
    // time to show up. A caller must not wait for an answer here: with either value absent, not
    // even an error comes back.
    peers::pumpFor(50);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(peer.hits("login"), 0);
}

TEST_F(GatewayTest, RegisterSendsTheFiveFieldsAndLeavesAbsentOnesOut) {
    std::vector<cloud::GatewayResult> got;
    // An empty first name is a value and goes out as "", while the second call leaves three fields
    // unset and their keys must be missing from the body.
    client->registerUser({.email = "new@example.com", .password = "pw", .firstName = "", .lastName = "Doe",
                          .accountType = "Normal"},
                         [&](const cloud::GatewayResult& r) { got.push_back(r); });
    client->registerUser({.email = "other@example.com", .password = "pw"},
                         [&](const cloud::GatewayResult& r) { got.push_back(r); });
    ASSERT_TRUE(waitUntil([&] { return got.size() == 2; }));
    EXPECT_TRUE(got[0].isSuccess);
    // On success data is set even when there is nothing in it, so a caller may dereference it
    // after checking isSuccess.
    EXPECT_EQ(*got[0].data, QJsonObject{});
    const auto reqs = peer.requests("register");
    ASSERT_EQ(reqs.size(), 2u);
    std::map<QString, QJsonObject> bodies;
    // Both calls are under way together and may arrive in either order, so the bodies are looked
    // up by address and not by index.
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
    // refreshToken takes no callback, so the stored value is the sign that the renewal is done.
    // That is why saves is set to 0 just before.
    ASSERT_TRUE(waitUntil([&] { return saves > 0; }));
    const auto reqs = peer.requests("refresh");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_FALSE(reqs[0].hasHeader("Authorization"));
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
    EXPECT_EQ(parse(reqs[0].body), (QJsonObject{{"refreshToken", refresh}}));
    EXPECT_NE(settings["idToken"], oldId);
    EXPECT_EQ(settings["idToken"].toStdString(), peer.lastIdToken());
    EXPECT_EQ(settings["refreshToken"], refresh);
    // One write in all: the new id token. The refresh token must stay, as the next renewal sends
    // it again.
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
    // Checks the order on the raw text, because QJsonObject keeps its keys sorted and would lose
    // it. Each search starts where the last key was found: if "note" stood before "platform", the
    // search from "platform" onwards would not find it.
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
    // An ordinary session has no power hours, and the field is absent. A study record without any
    // has an empty array instead; the summary test below checks that side.
    EXPECT_FALSE(summaries[0].powerHourData.has_value());
}

TEST_F(GatewayTest, UploadWithoutIdTokenSendsNothingAndCallsBackOnce) {
    cloud::SessionRecord rec = record("x_1");
    int calls = 0;
    client->uploadSessionData(&rec.getSessionData(), [&] { ++calls; });
    // Checked without pumping: with nothing to send, the callback runs inside the call itself.
    // Callers must be ready for that before uploadSessionData returns.
    EXPECT_EQ(calls, 1);
    // The cast picks the SessionUpload overload; the other one takes an optional QJsonObject.
    client->uploadSessionData(static_cast<const cloud::SessionUpload*>(nullptr), [&] { ++calls; });
    EXPECT_EQ(calls, 2);
    peers::pumpFor(50);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(peer.hits("session"), 0);
    // Without an id token the session is not kept for later either, so the callback alone does not
    // mean that it was stored.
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
    // Each sprint object shrinks to its label, so {"sprint": "Pre"} becomes "Pre". "Vorel 2" has
    // no sprints and drops out of the summary, though the next check shows that it was still sent
    // in the body.
    EXPECT_EQ(summaries[0].toJson(),
              (QJsonObject{{"sessionId", "study-1"},
                           {"powerHourData", QJsonArray{QJsonObject{{"name", "Vorel 1"},
                                                                    {"sprints", QJsonArray{"Pre", "Focus"}}}}}}));
    EXPECT_EQ(parse(peer.requests("session")[0].body), study);
    // With no sessionId the summary carries "", and an empty powerHours list still gives an array,
    // not an absent value.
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
    // The failed call never reports back, so the test waits for the request in the log and then
    // pumps on, giving a wrong callback time to run.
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
    // An empty id token counts as none: no request goes out, and the count below stays at 1.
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
    // Compared just for rows that fail; the "" in the successful rows is not looked at.
    const char* error;
};

TEST_F(GatewayTest, TheEnvelopeAloneDecides) {
    // The rows show that "status" in the body decides and the HTTP code doesn't: 500 with
    // "success" passes, 200 with "Success" fails because the match is exact. A failure takes its
    // text from "message", and without one, or when the body is no JSON object, it becomes
    // "Unknown Error!".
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
        // The fixed reply takes the place of the peer's own log-in, so the made-up address and
        // password don't matter.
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

    // A new client with a 5 second time-out, which the steps of virtual time below are measured
    // against.
    client = make(peer.baseUrl(), 5);
    peer.injectFault("login", GatewayPeer::Fault::Stall);
    got.reset();
    int calls = 0;
    client->userLogin(QString("jane@example.com"), QString("secret  "), [&](const cloud::GatewayResult& r) {
        got = r;
        ++calls;
    });
    // Virtual time stands still until the stall has begun, however long the machine takes.
    ASSERT_TRUE(peers::pumpUntil(scheduler, [&] { return peer.http().stalledCount() == 1; }, 5000, 0));
    // 4900 ms is just short of the 5 s limit, so no callback may have come yet. The 200 ms that
    // follow make 5100 and pass it.
    scheduler.advanceBy(4900);
    peers::pumpFor(20);
    EXPECT_EQ(calls, 0);
    scheduler.advanceBy(200);
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_EQ(got->error, "Network Error!");
    // Refused, cut short and timed out make three. Each also has to reach onNetworkError, besides
    // giving its own caller an error.
    EXPECT_GE(networkErrors, 3);

    // Here the server did answer, so it is no network error: the reply goes through the envelope
    // rules and ends as "Unknown Error!".
    peer.injectFault("login", GatewayPeer::Fault::ServerError);
    EXPECT_EQ(login("jane@example.com", "secret  ").error, "Unknown Error!");
    peer.injectFault("login", GatewayPeer::Fault::Late);
    EXPECT_TRUE(login("jane@example.com", "secret  ").isSuccess);
}

TEST_F(GatewayTest, WithoutAGatewayAddressEveryCallFailsLaterAsANetworkError) {
    client = make(QString());
    std::optional<cloud::GatewayResult> got;
    client->userLogin(QString("a"), QString("b"), [&](const cloud::GatewayResult& r) { got = r; });
    // The failure is not reported from inside userLogin but on a later turn of the loop, so a
    // caller can finish its own set-up first. An upload without a token, by contrast, calls back
    // at once.
    EXPECT_FALSE(got.has_value());
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->error, "Network Error!");
}

TEST_F(GatewayTest, ARenewalThatFailsChangesNothing) {
    loggedIn();
    const auto before = settings;
    // Two successes without a usable token, a refusal and a body that isn't JSON. Storing the
    // token unchecked would replace a working one with an empty string in the first two.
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
        // A failed renewal gives no sign of its own, so the test waits for the peer to count the
        // request and then pumps while the reply is handled.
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
    // Both callbacks have run once by now; the extra pump would let a second call of either show.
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
    // The new client counts a_1 as well, since the outbox lives in storage and not in the object.
    // The shorter time-out ends the stall of b_1.
    client = make(peer.baseUrl(), 2);
    EXPECT_EQ(uploadAndWait(b.getSessionData()), 1);   // the stall ends with the 2 s time-out
    EXPECT_EQ(client->outboxLength(), 2);
    // From here the stored id token is answered with 401. The renewal further down brings a fresh
    // one, and that starts the round that sends all three.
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
    // An emptied outbox leaves no file behind, not one with an empty list.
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
    // The fault hits the first post of the next round, a_1. A reply that isn't JSON doesn't count
    // as delivered, so a_1 keeps its place and b_1 is not tried.
    peer.injectFault("session", GatewayPeer::Fault::NotJson, 1);
    client->flushOutbox();
    client->flushOutbox();   // one round at a time
    ASSERT_TRUE(waitUntil([&] { return peer.hits("session") == 3; }));
    peers::pumpFor(80);
    // Two failed uploads and one post of the round make 3. If the second flushOutbox had started a
    // round of its own, or the first had gone on to b_1, there would be more.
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
    // Looks at the stored form: each entry pairs the session with the address of its owner. The
    // owner comes from settings at the time of the upload and decides later under which account
    // the entry may go out.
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
    // The one hit is Jane's failed upload. The flush under Sam sends nothing and drops nothing.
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
    // Uploads given as raw JSON are not put into the outbox on failure, unlike a SessionUpload.
    // The callback still runs once.
    EXPECT_EQ(client->outboxLength(), 0);
    EXPECT_TRUE(summaries.empty());
}

TEST_F(GatewayTest, AnOutboxThatIsNoListOfRecordsIsKeptAsideNotReplaced) {
    loggedIn();
    // The first text is no JSON at all. The second is a list with one entry that is no record, 5,
    // and one that is: the whole text is put aside, and the good entry is still used.
    const char* contents[] = {"{not json", R"([5, {"owner": "jane@example.com", "session": {"sessionId": "old_1"}}])"};
    int n = 0;
    for (const char* text : contents) {
        SCOPED_TRACE(text);
        // Clears the outbox of the pass before but not the file put aside, which is why the second
        // pass has to take the name ending in _2.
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

TEST_F(GatewayTest, TheSessionIsInTheOutboxWhileItsPostStallsAndGoesOutAfterAnExitWithTheSameId) {
    loggedIn();
    cloud::SessionRecord a = record("a_1");
    peer.injectFault("session", GatewayPeer::Fault::Stall);
    int calls = 0;
    client->uploadSessionData(&a.getSessionData(), [&] { ++calls; });
    // Kept before anything went out, under the account that trained it.
    ASSERT_EQ(outbox().size(), 1);
    EXPECT_EQ(outbox()[0].toObject().value("owner"), "jane@example.com");
    EXPECT_EQ(outbox()[0].toObject().value("session").toObject(), a.data.toJson());
    ASSERT_TRUE(peers::pumpUntil(scheduler, [&] { return peer.http().stalledCount() == 1; }, 5000, 0));
    // The app ends while the post stalls.
    client.reset();
    peers::pumpFor(30);
    // Once the client is gone its callback must not run, since what it refers to may be gone too.
    // The session is still in the file at this point.
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(outbox().size(), 1);
    // The next start sends it after its renewal, as the same session.
    client = make(peer.baseUrl());
    client->refreshToken();
    ASSERT_TRUE(waitUntil([&] { return peer.sessions().size() == 1 && client->outboxLength() == 0; }));
    const auto sent = posts();
    // The stalled post and the one after the restart make two. Both carry the same id and the
    // second has the full body, so the resend is the same session and not a new one.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, "a_1");
    EXPECT_EQ(sent[1].first, "a_1");
    EXPECT_EQ(peer.requests("session")[1].body, a.data.encode().toStdString());
    EXPECT_FALSE(storage.exists("sessionOutbox.json"));
}

// One way for Jane's post to end while Sam is logged in. With both flags false the post went
// through, and nothing of it may be left on the device.
struct SwitchCase {
    const char* name;
    GatewayPeer::Fault fault;   // how the post of Jane's session ends after the switch
    bool keptForJane;
    bool setAside;
};

TEST_F(GatewayTest, AnAccountSwitchWhileThePostStallsLeavesTheSessionWithTheAccountThatTrainedIt) {
    peer.addUser("sam@example.com", "pw");
    const SwitchCase cases[] = {
        {"the post times out", GatewayPeer::Fault::Stall, true, false},
        {"the post is refused", GatewayPeer::Fault::Refused, false, true},
        {"the post succeeds", GatewayPeer::Fault::Late, false, false},
    };
    int n = 0;
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        client = make(peer.baseUrl(), 2);
        // Sam logs in first and Jane second, so settings end with Jane's tokens while Sam's are at
        // hand. The switch below then needs no request and fits in before the reply.
        const QString sam = switchTo("sam@example.com", "pw");
        const QString samRefresh = settings["refreshToken"];
        const QString jane = switchTo("jane@example.com", "secret  ");
        peer.http().clearLog();
        cloud::SessionRecord s = record(QString("jane_%1").arg(++n));
        peer.injectFault("session", c.fault);
        int calls = 0;
        // Starts the post with Jane's token. Nothing is pumped before settings change to Sam, so
        // the reply is handled under another account than the one that sent it.
        client->uploadSessionData(&s.getSessionData(), [&] { ++calls; });
        // Sam logs in on the device before any reply can come.
        settings["idToken"] = sam;
        settings["refreshToken"] = samRefresh;
        settings["email"] = "sam@example.com";
        client->flushOutbox();
        ASSERT_TRUE(waitUntil([&] { return calls == 1; }));   // the stall ends with the 2 s time-out
        peers::pumpFor(50);
        // Gives false both when the session is gone from the outbox and when it is there under
        // another owner, so true means it is still Jane's.
        const bool kept = [&] {
            for (const QJsonValue& v : outbox())
                if (v.toObject().value("session").toObject().value("sessionId") == s.data.sessionId)
                    return v.toObject().value("owner") == "jane@example.com";
            return false;
        }();
        EXPECT_EQ(kept, c.keptForJane);
        EXPECT_EQ(storage.exists("sessionRefused_" + s.data.sessionId + ".json"), c.setAside);
        if (c.setAside)
            EXPECT_EQ(storage.loadJson("sessionRefused_" + s.data.sessionId + ".json")->object().value("owner"),
                      "jane@example.com");
        // Sam's renewal sends nothing of Jane's.
        client->refreshToken();
        // The changed id token shows that Sam's renewal is through. A renewal starts an outbox
        // round, which has to pass over Jane's entry.
        ASSERT_TRUE(waitUntil([&] { return settings["idToken"] != sam; }));
        peers::pumpFor(50);
        ASSERT_EQ(posts().size(), 1u);
        EXPECT_EQ(posts()[0].second, "Bearer " + jane.toStdString());
        // Back under Jane, a kept session goes out with her token only.
        const QString janeAgain = switchTo("jane@example.com", "secret  ");
        client->flushOutbox();
        if (c.keptForJane) ASSERT_TRUE(waitUntil([&] { return posts().size() == 2; }));
        // Where the session was delivered or set aside the outbox is empty already. A session set
        // aside is not sent by flushOutbox, so those rows stay at one post.
        ASSERT_TRUE(waitUntil([&] { return client->outboxLength() == 0; }));
        peers::pumpFor(50);
        for (const auto& [id, bearer] : posts()) EXPECT_NE(bearer, "Bearer " + sam.toStdString());
        if (c.keptForJane) EXPECT_EQ(posts()[1], std::make_pair(s.data.sessionId, "Bearer " + janeAgain.toStdString()));
        else EXPECT_EQ(posts().size(), 1u);
        peer.http().clearLog();
    }
}

TEST_F(GatewayTest, ARefusedSessionIsSetAsideAndTheRoundGoesOnWithTheNextOnes) {
    loggedIn();
    peer.addUser("sam@example.com", "pw");
    cloud::SessionRecord a = record("a_1"), b = record("b_1"), c = record("c_1");
    // Uses up one fault for each of the three uploads, so they are all kept, in the order a_1,
    // b_1, c_1.
    peer.injectFault("session", GatewayPeer::Fault::ServerError, 3);
    for (auto* r : {&a, &b, &c}) uploadAndWait(r->getSessionData());
    ASSERT_EQ(client->outboxLength(), 3);
    toasts.clear();
    // Hits a_1, the first post of the round. A refusal takes it out of the outbox, so it doesn't
    // hold up the two behind it.
    peer.injectFault("session", GatewayPeer::Fault::Refused, 1);
    client->refreshToken();
    ASSERT_TRUE(waitUntil([&] { return peer.sessions().size() == 2 && client->outboxLength() == 0; }));
    peers::pumpFor(50);
    EXPECT_EQ(peer.sessions()[0].value("sessionId"), "b_1");
    EXPECT_EQ(peer.sessions()[1].value("sessionId"), "c_1");
    EXPECT_TRUE(toasts.contains(
        "Session data refused by the server: it is kept on this device and tried again at your next log-in."));
    // The refused one, whole, with the refusal, in a file of its own.
    EXPECT_EQ(client->refusedFiles(), QStringList{"sessionRefused_a_1.json"});
    const QJsonObject aside = storage.loadJson("sessionRefused_a_1.json")->object();
    EXPECT_EQ(aside.value("owner"), "jane@example.com");
    EXPECT_EQ(aside.value("session").toObject(), a.data.toJson());
    EXPECT_EQ(aside.value("refusal").toObject().value("status"), 422);
    EXPECT_EQ(aside.value("refusal").toObject().value("message"), GatewayPeer::kRefusal);
    EXPECT_FALSE(aside.value("refusal").toObject().value("at").toString().isEmpty());
    // Renewals do not send it again, nor does another account's log-in.
    client->refreshToken();
    ASSERT_TRUE(waitUntil([&] { return peer.hits("refresh") == 2; }));
    peers::pumpFor(80);
    switchTo("sam@example.com", "pw");
    client->flushOutboxAfterLogIn();
    peers::pumpFor(80);
    EXPECT_EQ(peer.hits("session"), 6);   // three failures, the refusal and the two that went
    EXPECT_TRUE(storage.exists("sessionRefused_a_1.json"));
    // A new log-in of its owner sends it again, as the same session.
    const QString janeAgain = switchTo("jane@example.com", "secret  ");
    // Puts the owner's refused sessions back into sending, which a plain flushOutbox or a renewal
    // doesn't do. The file has to be gone once the session is delivered, or the next log-in would
    // send it again.
    client->flushOutboxAfterLogIn();
    ASSERT_TRUE(waitUntil([&] { return peer.sessions().size() == 3 && client->outboxLength() == 0; }));
    EXPECT_FALSE(storage.exists("sessionRefused_a_1.json"));
    EXPECT_EQ(posts().back(), std::make_pair(QString("a_1"), "Bearer " + janeAgain.toStdString()));
    EXPECT_EQ(client->outboxLength(), 0);
}

// One reply to the first of two kept sessions, and whether it sets that session aside.
struct ReplyCase {
    int status;
    const char* body;
    bool setAside;   // else it keeps its place and the round ends
};

TEST_F(GatewayTest, OnlyARefusalOfTheSessionItselfSetsItAside) {
    // In these rows 400, 404, 409 and 422 are taken as a verdict on the session, with or without a
    // readable body. 401, 408, 429 and the 5xx codes may pass with time or a new token, and a 200
    // without "success" settles nothing, so there the session stays.
    const ReplyCase cases[] = {
        {400, R"({"status":"error","message":"Bad session"})", true},
        {404, "not found", true},
        {409, R"({"status":"error","message":"Duplicate"})", true},
        {422, R"({"status":"error"})", true},
        {401, R"({"status":"error","message":"Unauthorized"})", false},
        {408, "", false},
        {429, R"({"status":"error","message":"Slow down"})", false},
        {500, R"({"status":"error","message":"Oops"})", false},
        {503, "", false},
        {200, "<html></html>", false},
        {200, R"({"status":"fail"})", false},
    };
    loggedIn();
    // The gateway answers the session "first_1" as the case says and takes the others.
    const ReplyCase* now = nullptr;
    std::vector<QString> taken;
    std::mutex lock;   // the peer answers on its own thread
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        storage.remove("sessionOutbox.json");
        for (const QString& f : client->refusedFiles()) storage.remove(f);
        // Answers both uploads with 500, so each pass starts with first_1 and next_1 in the
        // outbox, in that order.
        peer.http().handle("POST", "/v1/session", [](const peers::PeerRequest&) {
            return peers::PeerResponse::text(500, "down");
        });
        cloud::SessionRecord first = record("first_1"), next = record("next_1");
        uploadAndWait(first.getSessionData());
        uploadAndWait(next.getSessionData());
        ASSERT_EQ(client->outboxLength(), 2);
        {
            // Set under the lock because the handler reads now and fills taken on the peer's
            // thread. The next handler is put in place after this, so it doesn't see the case
            // before.
            std::lock_guard g(lock);
            now = &c;
            taken.clear();
        }
        peer.http().handle("POST", "/v1/session", [&](const peers::PeerRequest& r) {
            std::lock_guard g(lock);
            const QString id = parse(r.body).value("sessionId").toString();
            if (id == "first_1") return peers::PeerResponse::text(now->status, now->body, "application/json");
            taken.push_back(id);
            return peers::PeerResponse::text(200, R"({"status":"success","data":{}})", "application/json");
        });
        const int before = peer.hits("session");
        client->flushOutbox();
        // A session set aside lets the round go on to next_1, which makes two posts. Otherwise the
        // round ends after first_1 with one. The pump that follows would show a post too many.
        ASSERT_TRUE(waitUntil([&] { return peer.hits("session") == before + (c.setAside ? 2 : 1); }));
        peers::pumpFor(60);
        EXPECT_EQ(peer.hits("session"), before + (c.setAside ? 2 : 1));
        EXPECT_EQ(client->refusedFiles().size(), c.setAside ? 1 : 0);
        {
            std::lock_guard g(lock);
            EXPECT_EQ(taken.size(), c.setAside ? 1u : 0u);
        }
        const QJsonArray kept = outbox();
        // Either both are gone, one set aside and one delivered, or both are still there with
        // first_1 in front.
        ASSERT_EQ(kept.size(), c.setAside ? 0 : 2);
        if (!c.setAside) EXPECT_EQ(kept[0].toObject().value("session").toObject().value("sessionId"), "first_1");
    }
}

TEST_F(GatewayTest, ASessionSetAsideAgainTakesItsOwnFileAndLeavesOthersAlone) {
    loggedIn();
    // An unreadable file and another session's under the names it would take.
    const QString other = R"({"owner": "jane@example.com", "session": {"sessionId": "a/1"}})";
    ASSERT_TRUE(storage.writeText("sessionRefused_a_1.json", "{cut"));
    ASSERT_TRUE(storage.writeText("sessionRefused_a_1_2.json", other));
    cloud::SessionRecord a = record("a_1");
    // In the first pass the plain name holds unreadable text and _2 holds session a/1, so a_1 goes
    // to _3. In the second pass _3 already holds a_1 and is used again, so no _4 appears and the
    // list stays the same.
    for (int time = 0; time < 2; ++time) {
        peer.injectFault("session", GatewayPeer::Fault::Refused);
        uploadAndWait(a.getSessionData());
        EXPECT_EQ(client->refusedFiles(),
                  (QStringList{"sessionRefused_a_1.json", "sessionRefused_a_1_2.json", "sessionRefused_a_1_3.json"}));
        EXPECT_EQ(storage.loadJson("sessionRefused_a_1_3.json")->object().value("session").toObject(), a.data.toJson());
    }
    EXPECT_EQ(storage.readText("sessionRefused_a_1.json").value_or(""), "{cut");
    EXPECT_EQ(storage.readText("sessionRefused_a_1_2.json").value_or(""), other);
    EXPECT_EQ(client->outboxLength(), 0);
    // The owner's log-in sends both again; the unreadable file stays as it is.
    client->flushOutboxAfterLogIn();
    ASSERT_TRUE(waitUntil([&] { return peer.sessions().size() == 2 && client->outboxLength() == 0; }));
    EXPECT_EQ(peer.sessions()[0].value("sessionId"), "a/1");
    EXPECT_EQ(peer.sessions()[1].value("sessionId"), "a_1");
    // The unreadable file is still listed, as it could not be sent; the files of the two delivered
    // sessions are gone.
    EXPECT_EQ(client->refusedFiles(), QStringList{"sessionRefused_a_1.json"});
    EXPECT_EQ(storage.readText("sessionRefused_a_1.json").value_or(""), "{cut");
}

} // namespace
