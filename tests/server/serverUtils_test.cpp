// The legacy server's gate and reply words: the first missing condition
// wins, and only statusId 200 and 201 are "Packet OK".
#include "cloud/serviceConfig.h"
#include "core/AppState.h"
#include "core/settingsData.h"
#include "server/serverUtils.h"
#include "support/platform_options.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace server;

TEST(LegacyServerState, TheFirstMissingConditionWins) {
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    SettingsData settings{{.storage = platform.storage(), .secrets = platform.secrets()}};
    AppState st;
    struct Case {
        bool login;
        const char* token;
        bool online, available;
        const char* state;
    } cases[] = {
        {false, "T", true, true, "User Not Logged On"},
        {true, "", true, true, "User Not Logged On"},     // logged in through the gateway only
        {true, "T", false, false, "Network Error"},       // offline wins over the server
        {true, "T", true, false, "Server Error"},
        {true, "T", true, true, "Server OK"},
    };
    for (const Case& c : cases) {
        st.isLogin = c.login;
        settings.setInMemory("user_token", QString::fromLatin1(c.token));
        st.isConnection = c.online;
        st.isServerAvailable = c.available;
        EXPECT_EQ(serverUtils::getServerState(st, settings), c.state);
        EXPECT_EQ(st.serverState, c.state);
        EXPECT_EQ(serverUtils::isServerOk(st, settings), QLatin1String(c.state) == QLatin1String("Server OK"));
    }
}

TEST(LegacyServerState, ReplyWordsAndAddresses) {
    const std::pair<const char*, const char*> replies[] = {
        {"not json", "Nil Response"},
        {R"({"responseObject": 1})", "Packet Unknown"},
        {R"({"status": {"statusId": 200}})", "Packet OK"},
        {R"({"status": {"statusId": 201}})", "Packet OK"},
        {R"({"status": {"statusId": 400}})", "Bad Request"},
        {R"({"status": {"statusId": 401}})", "Missing Auth Token"},
        {R"({"status": {"statusId": 403}})", "Packet Unknown"},
        {R"({"status": {"statusId": 409}})", "Packet Error 409"},
        {R"({"status": {"statusId": 500}})", "Request Cannot Be Processed"},
    };
    for (const auto& [body, word] : replies)
        EXPECT_EQ(serverUtils::getPacketState(serverUtils::decodeReply(QString::fromLatin1(body))), word) << body;

    const cloud::ServiceConfig config(QJsonObject{{"legacyServerUrl", "https://legacy.example.com/"}});
    EXPECT_EQ(serverUrl::getURL(config, "sendPillarData"), "https://legacy.example.com/iOrvell/PerformancePillars");
    EXPECT_EQ(serverUrl::getURL(config, "getFormLayout"), "https://legacy.example.com/iOrvell/Session/GetFormLayout");
    EXPECT_EQ(serverUrl::getURL(config, "noSuchEndpoint"), "");
    EXPECT_EQ(serverUrl::getURL(cloud::ServiceConfig(), "sendPillarData"), "");
    EXPECT_EQ(serverUrl::getURL(cloud::ServiceConfig(QJsonObject{{"legacyServerUrl", "ftp://x"}}), "sendPillarData"), "");
}

} // namespace
