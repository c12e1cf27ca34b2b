/*
 * Fetches form names and layouts from the server and sends filled-in forms back, with one POST per
 * request. The three public methods only choose the endpoint, content type and body and shape the
 * answer; call does the shared work of checking, sending and decoding. The ids of running requests
 * are kept in pending_ so that the destructor can cancel them.
 */
#include "server/serverForms.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "server/serverUtils.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace server {

serverForms::serverForms(Deps deps) : deps_(std::move(deps)) {}

// The reply handlers capture this, so requests still running are cancelled before the members go.
serverForms::~serverForms() {
    for (int id : pending_) deps_.platform.http().cancel(id);
}

// The only request here that asks for the token, and it has no body. Entries that are not strings
// are skipped, and the list is also empty on failure, so the caller must look at the reply to tell
// the two apart.
void serverForms::getFormNames(std::function<void(const FormReply&, const QStringList&)> callback) {
    call(QStringLiteral("getFormNames"), QStringLiteral("application/x-www-form-urlencoded"), true, std::nullopt,
         [callback](const FormReply& r) {
             QStringList names;
             if (r.ok)
                 for (const QJsonValue& v : r.responseObject.toArray())
                     if (v.isString()) names << v.toString();
             if (callback) callback(r, names);
         });
}

void serverForms::getFormLayout(const QString& formName, std::function<void(const FormReply&)> callback) {
    call(QStringLiteral("getFormLayout"), QStringLiteral("application/json"), false,
         QJsonDocument(QJsonObject{{QStringLiteral("formName"), formName}}).toJson(QJsonDocument::Compact),
         [callback](const FormReply& r) {
             if (callback) callback(r);
         });
}

// Reduces the reply to one of two words; the reason for a failure is not passed on.
void serverForms::sendformResponses(const QJsonObject& responses, std::function<void(const QString&)> callback) {
    call(QStringLiteral("sendResponses"), QStringLiteral("application/json"), false,
         QJsonDocument(responses).toJson(QJsonDocument::Compact), [callback](const FormReply& r) {
             if (callback) callback(r.ok ? QStringLiteral("Success") : QStringLiteral("Error"));
         });
}

void serverForms::call(const QString& endpoint, const QString& contentType, bool withToken,
                       std::optional<QByteArray> body, std::function<void(const FormReply&)> done) {
    AppState& st = deps_.state;
    // done is taken by reference here, but the inner lambda copies it and the reason, because both
    // must outlast this call.
    auto refuse = [this, &done](const QString& reason, bool toast) {
        if (toast && deps_.toolkit) deps_.toolkit->toast(reason);
        scope_.later([done, reason] {
            FormReply r;
            r.reason = reason;
            done(r);
        });
    };
    // The server flag is tested first, so with both flags false only this message is toasted. A
    // missing URL further down is reported to the callback without a toast.
    if (!st.isServerAvailable) return refuse(QStringLiteral("Server Not Available!"), true);
    if (!st.isConnection) return refuse(QStringLiteral("No Internet Connection!"), true);
    const QString url = serverUrl::getURL(deps_.config, endpoint);
    if (url.isEmpty()) return refuse(QStringLiteral("Network error!"), false);
    plat::HttpOptions o;
    o.timeoutSeconds = kTimeoutSeconds;
    o.header(QStringLiteral("Content-Type"), contentType);
    o.header(QStringLiteral("Accept-Language"), QStringLiteral("en-US"));
    const QString token = deps_.settings.getString(QStringLiteral("user_token"));
    if (withToken && !token.isEmpty()) o.header(QStringLiteral("auth-token"), token);
    o.body = body;
    // The id is known only after request returns, when the handler already exists; the shared int
    // lets the handler read it later.
    auto id = std::make_shared<int>(0);
    *id = deps_.platform.http().request(
        url, QStringLiteral("POST"),
        [this, id, done](const plat::HttpEvent& ev) {
            pending_.remove(*id);
            FormReply r;
            if (ev.isError) {
                qWarning().noquote() << "Network error!";
                // Further calls are refused by the check above for as long as this flag stays
                // false.
                deps_.state.isConnection = false;
                r.reason = ev.errorMessage == QLatin1String("timeout") ? QStringLiteral("timeout")
                                                                       : QStringLiteral("Network error!");
            } else {
                const auto reply = serverUtils::decodeReply(ev.response);
                // A reply that can't be decoded, or has no whole number at status.statusId, counts
                // as -1 and so as a failure; {"status":{"statusId":200}} gives ok.
                const int statusId = reply ? reply->value(QStringLiteral("status")).toObject()
                                                 .value(QStringLiteral("statusId")).toInt(-1)
                                           : -1;
                r.ok = statusId == 200;
                r.reason = serverUtils::getPacketState(reply);
                // ok is true only for a decoded reply, so reply holds a value here.
                if (r.ok) r.responseObject = reply->value(QStringLiteral("responseObject"));
            }
            // Comes last, when pending_ and the connection flag are up to date, so the callback
            // may start another call.
            done(r);
        },
        std::move(o));
    pending_.insert(*id);
}

} // namespace server
