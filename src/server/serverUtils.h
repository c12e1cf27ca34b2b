#pragma once
// The legacy server's shared rules: the endpoint table and base address
// (serverUrl), the server state that gates every legacy call and the
// classification of replies (serverUtils).
//
// The base address is the setting legacyServerUrl (the server's http(s)
// address, never compiled in, shown or logged) followed by "/iOrvell".
#include <QJsonObject>
#include <QString>
#include <optional>

struct AppState;
class SettingsData;
namespace cloud {
class ServiceConfig;
}
namespace plat {
class Http;
}

namespace server {

namespace serverUrl {
inline constexpr const char* kUrlKey = "legacyServerUrl";
// The endpoint's path ("/PerformancePillars" for sendPillarData); empty for an unknown name.
QString pathOf(const QString& name);
// Base address + the endpoint's path; empty when the setting is missing,
// not an http(s) address, or the name unknown.
QString getURL(const cloud::ServiceConfig& config, const QString& name);
} // namespace serverUrl

namespace serverUtils {
// "User Not Logged On", "Network Error", "Server Error" or "Server OK",
// decided in that order; stored in AppState::serverState.
QString getServerState(AppState& state, const SettingsData& settings);
bool isServerOk(AppState& state, const SettingsData& settings);
// The reply object of a body; nothing when it is not a JSON object.
std::optional<QJsonObject> decodeReply(const QString& body);
// "Nil Response", "Bad Request", "Missing Auth Token", "Packet Error 404",
// "Packet Error 409", "Request Cannot Be Processed", "Packet OK", "Packet Unknown".
QString getPacketState(const std::optional<QJsonObject>& reply);
bool isPacketOk(const std::optional<QJsonObject>& reply);

// What the probe below needs of the app.
struct ServerUtilsDeps {
    plat::Http& http;
    const cloud::ServiceConfig& config;
};
// Sends a GET to the availability endpoint ("isServerAvailable") without
// headers and ignores the answer (the state is serverUser's probe to set).
// Nothing calls it in this release; without a server address it sends nothing.
void checkServerAvailable(const ServerUtilsDeps& deps);
} // namespace serverUtils

} // namespace server
