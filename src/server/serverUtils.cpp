/*
 * Supplies the legacy server's common rules: building endpoint URLs, naming the current server
 * state and sorting replies. getURL joins the configured base address to the path found by pathOf,
 * and its empty result is the signal to callers that nothing can be sent. decodeReply turns a body
 * into an optional object, which getPacketState and isPacketOk then classify. The functions hold
 * no state of their own; getServerState writes its result to AppState.
 */
#include "server/serverUtils.h"

#include "cloud/serviceConfig.h"
#include "core/AppState.h"
#include "core/settingsData.h"
#include "platform/http.h"

#include <QJsonDocument>
#include <QUrl>

namespace server {

namespace serverUrl {

// The match is exact and case-sensitive, so "Login" finds nothing.
QString pathOf(const QString& name) {
    static const std::pair<const char*, const char*> table[] = {
        {"createNewUser", "/User/Register"},
        {"login", "/User/Login"},
        {"auth", "/User/Auth"},
        {"getFunction", "/User/Getfunction"},
        {"settings", "/Session/Settings"},
        {"startNewSession", "/Session/solvane_start"},
        {"endSession", "/Session/End"},
        {"sendLiveSessionData", "/Session/solvane_live"},
        {"sendEmail", "/Email/SendEmail"},
        {"isServerAvailable", "/ServerAvailable"},
        {"sendSessionData", "/Session/Solvane"},
        {"forgotPassword", "/User/ForgotPassword"},
        {"sendPillarData", "/PerformancePillars"},
        {"groupFlow", "/Session/GroupFlow"},
        {"sendResponses", "/Session/FormResponses"},
        {"getFormNames", "/Session/GetFormNames"},
        {"getFormLayout", "/Session/GetFormLayout"},
    };
    for (const auto& [n, p] : table)
        if (name == QLatin1String(n)) return QString::fromLatin1(p);
    return {};
}

// Surrounding blanks and all trailing slashes are dropped first, so the join never doubles a
// slash: a base ending in "//" with the name "login" ends in "/iOrvell/User/Login".
QString getURL(const cloud::ServiceConfig& config, const QString& name) {
    QString base = config.text(QString::fromLatin1(kUrlKey)).trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    // Used for checking only; the result is built from the base text, so a path within the address
    // is kept ahead of "/iOrvell".
    const QUrl url(base);
    const QString path = pathOf(name);
    if (base.isEmpty() || !url.isValid() || url.host().isEmpty() || path.isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return {};
    return base + QStringLiteral("/iOrvell") + path;
}

} // namespace serverUrl

namespace serverUtils {

// The first failing test decides: a logged-in user with both the connection and the server down
// gets "Network Error".
QString getServerState(AppState& state, const SettingsData& settings) {
    QString s;
    // The flag alone is not enough; a token must be stored as well.
    if (!state.isLogin || settings.getString(QStringLiteral("user_token")).isEmpty())
        s = QStringLiteral("User Not Logged On");
    else if (!state.isConnection)
        s = QStringLiteral("Network Error");
    else if (!state.isServerAvailable)
        s = QStringLiteral("Server Error");
    else
        s = QStringLiteral("Server OK");
    state.serverState = s;
    return s;
}

// Also refreshes AppState::serverState, through getServerState.
bool isServerOk(AppState& state, const SettingsData& settings) {
    return getServerState(state, settings) == QLatin1String("Server OK");
}

// An empty body, broken JSON or a top-level array gives nothing, while "{}" gives an empty object,
// which getPacketState calls "Packet Unknown" and not "Nil Response".
std::optional<QJsonObject> decodeReply(const QString& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
    if (!doc.isObject()) return std::nullopt;
    return doc.object();
}

QString getPacketState(const std::optional<QJsonObject>& reply) {
    if (!reply) return QStringLiteral("Nil Response");
    const QJsonValue status = reply->value(QStringLiteral("status"));
    if (!status.isObject()) return QStringLiteral("Packet Unknown");
    // The default of -1 sends a missing statusId, or one sent as text such as "200", to "Packet
    // Unknown".
    switch (status.toObject().value(QStringLiteral("statusId")).toInt(-1)) {
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Missing Auth Token");
    case 404: return QStringLiteral("Packet Error 404");
    case 409: return QStringLiteral("Packet Error 409");
    case 500: return QStringLiteral("Request Cannot Be Processed");
    // 201 passes here, whereas the handlers in serverUser and serverSettings compare with 200
    // directly.
    case 200:
    case 201: return QStringLiteral("Packet OK");
    default: return QStringLiteral("Packet Unknown");
    }
}

// Compares the text, so the wording in getPacketState must stay in step with it.
bool isPacketOk(const std::optional<QJsonObject>& reply) { return getPacketState(reply) == QLatin1String("Packet OK"); }

void checkServerAvailable(const ServerUtilsDeps& deps) {
    const QString url = serverUrl::getURL(deps.config, QStringLiteral("isServerAvailable"));
    if (url.isEmpty()) return;
    deps.http.request(url, QStringLiteral("GET"), [](const plat::HttpEvent&) {});
}

} // namespace serverUtils

} // namespace server
