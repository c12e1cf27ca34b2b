// The legacy user calls and settings download against a local legacy
// server: the availability probe's branches, the token log-in, the gate of
// every call, a forgotten-password address kept whole, the settings groups
// copied in memory; and the push set-up's refusal of malformed ids.
#include "cloud/serviceConfig.h"
#include "core/AppState.h"
#include "core/settingsData.h"
#include "peers/event_pump.h"
#include "peers/legacy_peer.h"
#include "server/firebaseLib.h"
#include "server/oneSignal_lib.h"
#include "server/serverSettings.h"
#include "server/serverUser.h"
#include "server/serverUtils.h"
#include "support/platform_options.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Answer = peers::LegacyPeer::Answer;

struct LegacyUserTest : ::testing::Test {
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    SettingsData settings{{.storage = platform.storage(), .secrets = platform.secrets()}};
    AppState st;
    peers::LegacyPeer peer;
    std::unique_ptr<server::serverUser> user;
    std::unique_ptr<server::serverSettings> remote;
    int userModeChecks = 0;
    std::vector<plat::HookHandle> hooks;

    void SetUp() override {
        ASSERT_TRUE(peer.start());
        st.settingsData = &settings;
        st.isConnection = true;
        hooks.push_back(st.checkUserMode.install([this] { ++userModeChecks; }));
        const cloud::ServiceConfig config(QJsonObject{{"legacyServerUrl", peer.baseUrl()}});
        user = std::make_unique<server::serverUser>(server::serverUser::Deps{
            .platform = platform, .state = st, .settings = settings, .config = config, .isSimulator = true});
        remote = std::make_unique<server::serverSettings>(
            server::serverSettings::Deps{.platform = platform, .state = st, .settings = settings, .config = config});
    }
    bool pump(const std::function<bool()>& done) { return peers::pumpUntil(platform.scheduler(), done, 8000); }
    void settle() { peers::pumpUntil(platform.scheduler(), [] { return false; }, 150, 0); }
};

TEST_F(LegacyUserTest, TheProbeSetsTheServerStateOnEachBranch) {
    // 404: unavailable, the button enabled.
    peer.script("/ServerAvailable", {Answer{.statusId = 404}});
    user->isServerAvailable();
    ASSERT_TRUE(pump([&] { return peer.hits("/ServerAvailable") == 1; }));
    settle();
    EXPECT_FALSE(st.isServerAvailable);
    EXPECT_TRUE(user->loginButtonEnabled());
    EXPECT_TRUE(peer.requests("/ServerAvailable")[0].header("auth-token").empty());

    // 200: available; in the simulator with a stored token the app logs in with it.
    settings.setInMemory("user_token", "legacy-token");
    settings.setInMemory("user_id", "77");
    peer.script("/User/Auth", {Answer{.responseObject = QJsonObject{{"email", "ana@example.com"},
                                                                   {"authToken", "legacy-token"},
                                                                   {"userId", 77}}}});
    bool called = false;
    user->isServerAvailable([&] { called = true; });
    ASSERT_TRUE(pump([&] { return st.isLogin; }));
    EXPECT_TRUE(st.isServerAvailable);
    EXPECT_TRUE(called);
    EXPECT_EQ(settings.getString("userName"), "ana@example.com");
    EXPECT_EQ(settings.getString("user_id"), "77");
    EXPECT_EQ(userModeChecks, 1);
    EXPECT_EQ(peer.requests("/User/Auth")[0].header("auth-token"), "legacy-token");

    // Any other answer changes nothing.
    peer.script("/ServerAvailable", {Answer{.statusId = 500}});
    user->isServerAvailable();
    ASSERT_TRUE(pump([&] { return peer.hits("/ServerAvailable") == 3; }));
    settle();
    EXPECT_TRUE(st.isServerAvailable);

    // A network failure: offline.
    peer.script("/ServerAvailable", {Answer{.cut = true}});
    user->isServerAvailable();
    ASSERT_TRUE(pump([&] { return !st.isConnection; }));

    // Offline: no request, the button disabled.
    user->isServerAvailable();
    settle();
    EXPECT_EQ(peer.hits("/ServerAvailable"), 4);
    EXPECT_FALSE(user->loginButtonEnabled());
}

TEST_F(LegacyUserTest, CallsWaitForTheServerAndTheNetwork) {
    int replies = 0;
    user->userLogin("a@b.c", "pw", [&](const plat::HttpEvent&) { ++replies; });
    user->forgotPassword("a@b.c", [&](const plat::HttpEvent&) { ++replies; });
    user->loginWithToken("legacy-token", "1");
    remote->getUserSettings("legacy-token", "1");
    st.isServerAvailable = true;
    st.isConnection = false;
    user->userLogin("a@b.c", "pw", [&](const plat::HttpEvent&) { ++replies; });
    remote->getUserSettings("legacy-token", "1");
    st.isConnection = true;
    user->loginWithToken("", "1");          // no token: nothing
    remote->getUserSettings("", "1");
    user->getUserFunction();                 // returns at once
    settle();
    EXPECT_EQ(replies, 0);
    EXPECT_TRUE(peer.http().requests().empty());
    // A refused token log-in leaves the user logged out.
    st.isLogin = true;
    peer.script("/User/Auth", {Answer{.statusId = 401}});
    user->loginWithToken("other", "1");
    ASSERT_TRUE(pump([&] { return !st.isLogin; }));
}

// The bare availability check asks the server without headers and leaves
// every state alone; without a server address it asks nothing.
TEST_F(LegacyUserTest, TheBareAvailabilityCheckAsksWithoutHeadersAndChangesNothing) {
    peer.script("/ServerAvailable", {Answer{.statusId = 200}});
    const cloud::ServiceConfig config(QJsonObject{{"legacyServerUrl", peer.baseUrl()}});
    server::serverUtils::checkServerAvailable({.http = platform.http(), .config = config});
    ASSERT_TRUE(pump([&] { return peer.hits("/ServerAvailable") == 1; }));
    settle();
    const auto request = peer.requests("/ServerAvailable").at(0);
    EXPECT_TRUE(request.header("auth-token").empty());
    EXPECT_TRUE(request.header("Content-Type").empty());
    EXPECT_FALSE(st.isServerAvailable) << "the answer is ignored";

    const cloud::ServiceConfig none(QJsonObject{});
    server::serverUtils::checkServerAvailable({.http = platform.http(), .config = none});
    settle();
    EXPECT_EQ(peer.hits("/ServerAvailable"), 1);
}

TEST_F(LegacyUserTest, AForgottenPasswordAddressArrivesWhole) {
    st.isServerAvailable = true;
    std::optional<plat::HttpEvent> got;
    user->forgotPassword("a+b&c=d@example.com", [&](const plat::HttpEvent& ev) { got = ev; });
    ASSERT_TRUE(pump([&] { return got.has_value(); }));
    const auto r = peer.requests("/User/ForgotPassword").at(0);
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.query.size(), 1u);
    EXPECT_EQ(r.query.at("email"), "a+b&c=d@example.com");
}

TEST_F(LegacyUserTest, SettingsGroupsAreCopiedInMemory) {
    st.isServerAvailable = true;
    settings.setInMemory("presetID", 2);
    st.allProtocolsTbl = QJsonArray{QJsonObject{{"name", "Easy"}, {"time", 1}, {"isSelected", true}},
                                    QJsonObject{{"name", "Mine"}, {"time", 3}}};
    peer.script("/Session/Settings",
                {Answer{.responseObject = QJsonObject{
                            {"main", QJsonObject{{"BaseLine", 25}}},
                            {"breathing", QJsonObject{{"Rate", 5.5}, {"Name", "Sleepy"}}},
                            {"drovana", QJsonObject{{"Enabled", false}}},
                            {"defaultProtocols", QJsonObject{{"Easy", QJsonObject{{"time", 4}, {"isSelected", false}}}}},
                            {"customProtocols", QJsonObject{{"Mine", QJsonObject{{"name", "Mine"}, {"time", 9}}}}}}}});
    remote->getUserSettings("legacy-token", "77");
    ASSERT_TRUE(pump([&] { return settings.getNumber("baseline") == 25; }));
    EXPECT_EQ(settings.getNumber("BreathRate"), 5.5);
    EXPECT_EQ(settings.getNumber("presetID"), 2);   // an unknown preset name changes nothing
    EXPECT_FALSE(settings.getBool("drovanaEnabled", true));
    EXPECT_EQ(st.allProtocolsTbl[0].toObject()["time"], 4);
    EXPECT_EQ(st.allProtocolsTbl[0].toObject()["isSelected"], false);
    EXPECT_EQ(st.allProtocolsTbl[1].toObject()["time"], 9);
    const auto r = peer.requests("/Session/Settings").at(0);
    EXPECT_EQ(r.header("auth-token"), "legacy-token");
    EXPECT_NE(r.body.find("\"appName\":\"Solvane\""), std::string::npos);
}

TEST(PushSetUp, MalformedIdsLeaveThePluginAlone) {
    struct Recorder : server::PushPlugin {
        QStringList calls;
        void init(const QString& a, const QString& s, std::function<void(const QString&)>) override { calls << "init:" + a + ":" + s; }
        void enableInAppAlertNotification(bool on) override { calls << QString("inApp:%1").arg(on); }
        void enableVibrate(bool on) override { calls << QString("vibrate:%1").arg(on); }
        void enableSound(bool on) override { calls << QString("sound:%1").arg(on); }
        void sendTag(const QString& k, const QString& v) override { calls << k + "=" + v; }
    } plugin;
    const QString uuid = "0b6c1a8e-2f9d-4c3b-8a71-5e4d3c2b1a09";
    server::oneSignal_lib bad({.plugin = &plugin, .config = cloud::ServiceConfig(QJsonObject{{"pushAppId", "x"}, {"pushSenderId", "123"}})});
    bad.sendUserName("ana");
    EXPECT_TRUE(plugin.calls.isEmpty());
    server::oneSignal_lib good({.plugin = &plugin, .config = cloud::ServiceConfig(QJsonObject{{"pushAppId", uuid}, {"pushSenderId", "123456789012"}})});
    good.sendUserName("ana");
    EXPECT_EQ(plugin.calls, (QStringList{"init:" + uuid + ":123456789012", "inApp:0", "vibrate:1", "sound:1", "Username=ana"}));
}

TEST(CloudAuth, WithoutTheServiceOperationsFailAndDocumentsWaitForTheirStore) {
    AppState st;
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    SettingsData settings{{.storage = platform.storage(), .secrets = platform.secrets()}};
    server::firebaseLib fb({.state = st, .settings = settings});
    EXPECT_FALSE(fb.firebaseAuthInit);
    QJsonObject got;
    fb.createNewUser("a@b.c", "pw", [&](QJsonObject r) { got = r; });
    EXPECT_EQ(got["isSuccess"], false);
    bool docCalled = false;
    fb.getDucumentData({"Users", "1", {}}, [&](std::optional<QString>) { docCalled = true; });
    fb.initFireStore();   // no store: stays uninitialised
    EXPECT_FALSE(fb.firebaseStoreInit);
    EXPECT_FALSE(docCalled);
}

} // namespace
