#include "cloud/api.h"

#include <QJsonDocument>
#include <QtDebug>

namespace cloud {

namespace {

const QString kNetworkError = QStringLiteral("Network Error!");
const QString kUnknownError = QStringLiteral("Unknown Error!");
const QString kUploaded = QStringLiteral("Session data uploaded successfully!");
const QString kKept = QStringLiteral("Session data not uploaded yet: it will be sent again later.");

QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

bool isSuccess(const std::optional<QJsonObject>& envelope) {
    return envelope && envelope->value(QLatin1String("status")).toString() == QLatin1String("success");
}

} // namespace

QJsonObject UploadedSprints::toJson() const {
    QJsonObject o{{QStringLiteral("sessionId"), sessionId}};
    if (powerHourData) o.insert(QStringLiteral("powerHourData"), *powerHourData);
    return o;
}

api::api(Deps deps) : deps_(std::move(deps)) {}

api::~api() {
    for (int id : pending_) deps_.http.cancel(id);
}

QString api::baseUrl() const {
    QString u = deps_.config.gatewayUrl();
    if (!u.isEmpty() && !u.endsWith(QLatin1Char('/'))) u += QLatin1Char('/');
    return u;
}

void api::send(const char* op, const QString& method, const QString& path, const std::optional<QByteArray>& body,
               bool bearer, ReplyHandler handler) {
    const QString base = baseUrl();
    if (base.isEmpty()) {
        qWarning().noquote() << "api:" << op << "- no gateway address: set gatewayUrl in the configuration file;"
                             << "nothing was sent";
        scope_.later([this, handler = std::move(handler)] {
            Reply r;
            r.transportFailed = true;
            deps_.dispatcher.run("api callback", [&] { handler(r); });
        });
        return;
    }
    plat::HttpOptions o;
    o.header(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    if (bearer) {
        const QString token = deps_.setting ? deps_.setting(QStringLiteral("idToken")) : QString();
        o.header(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    }
    o.body = body;
    o.timeoutSeconds = deps_.timeoutSeconds;
    auto id = std::make_shared<int>(0);
    *id = deps_.http.request(base + path, method,
                             [this, id, op, handler = std::move(handler)](const plat::HttpEvent& ev) {
                                 pending_.erase(*id);
                                 Reply r;
                                 r.transportFailed = ev.isError;
                                 r.status = ev.status;
                                 if (ev.isError) {
                                     qWarning().noquote() << "api:" << op << "failed in transport:" << ev.errorMessage;
                                     if (deps_.onNetworkError) deps_.onNetworkError();
                                 } else {
                                     const QJsonDocument doc = QJsonDocument::fromJson(ev.response.toUtf8());
                                     if (doc.isObject()) r.envelope = doc.object();
                                     if (!isSuccess(r.envelope))
                                         qWarning().noquote() << "api:" << op << "did not succeed (HTTP" << ev.status
                                                              << (r.envelope ? ")" : ", no JSON envelope)");
                                 }
                                 deps_.dispatcher.run("api callback", [&] { handler(r); });
                             },
                             std::move(o));
    pending_.insert(*id);
}

GatewayResult api::readResult(const Reply& r) {
    GatewayResult out;
    out.error = kUnknownError;
    if (r.transportFailed) {
        out.error = kNetworkError;
        return out;
    }
    if (!r.envelope) return out;
    if (isSuccess(r.envelope)) {
        out.isSuccess = true;
        out.error.clear();
        const QJsonValue data = r.envelope->value(QLatin1String("data"));
        out.data = data.isObject() ? data.toObject() : QJsonObject{};
        return out;
    }
    // The gateway's reason; without one the failure still says something.
    const QString message = r.envelope->value(QLatin1String("message")).toString();
    out.error = message.isEmpty() ? kUnknownError : message;
    return out;
}

void api::userLogin(const std::optional<QString>& email, const std::optional<QString>& password,
                    ResultCallback callback) {
    if (!email || !password) return;
    const QJsonObject body{{QStringLiteral("username"), *email}, {QStringLiteral("password"), *password}};
    send("login", QStringLiteral("POST"), QStringLiteral("login"), compact(body), false,
         [callback = std::move(callback)](const Reply& r) {
             if (callback) callback(readResult(r));
         });
}

void api::registerUser(const RegisterArgs& a, ResultCallback callback) {
    QJsonObject body;
    auto put = [&](const char* key, const std::optional<QString>& v) {
        if (v) body.insert(QLatin1String(key), *v);
    };
    put("firstName", a.firstName);
    put("lastName", a.lastName);
    put("email", a.email);
    put("password", a.password);
    put("accountType", a.accountType);
    send("register", QStringLiteral("POST"), QStringLiteral("register"), compact(body), false,
         [callback = std::move(callback)](const Reply& r) {
             if (callback) callback(readResult(r));
         });
}

void api::refreshToken() {
    const QString stored = deps_.setting ? deps_.setting(QStringLiteral("refreshToken")) : QString();
    const QJsonObject body{{QStringLiteral("refreshToken"), stored}};
    send("refresh", QStringLiteral("POST"), QStringLiteral("refresh"), compact(body), false, [this](const Reply& r) {
        if (!isSuccess(r.envelope)) return;
        const QString token =
            r.envelope->value(QLatin1String("data")).toObject().value(QLatin1String("idToken")).toString();
        if (token.isEmpty()) {
            qWarning("api: refresh answered without an identity token; the stored one stays");
            return;
        }
        if (deps_.storeSetting) deps_.storeSetting(QStringLiteral("idToken"), token);
        flushOutbox();
    });
}

UploadedSprints api::summarize(const QJsonObject& record) {
    UploadedSprints s;
    s.sessionId = record.value(QLatin1String("sessionId")).toString();
    if (record.value(QLatin1String("activity")).toString() != QLatin1String(kStudyActivity)) return s;
    QJsonArray sessions;
    for (const QJsonValue& v : record.value(QLatin1String("powerHours")).toArray()) {
        const QJsonObject ph = v.toObject();
        QJsonArray labels;
        for (const QJsonValue& sp : ph.value(QLatin1String("sprints")).toArray()) {
            const QJsonValue label = sp.toObject().value(QLatin1String("sprint"));
            if (!label.isUndefined() && !label.isNull()) labels.append(label);
        }
        if (labels.isEmpty()) continue;
        sessions.append(QJsonObject{{QStringLiteral("name"), ph.value(QLatin1String("name"))},
                                    {QStringLiteral("sprints"), labels}});
    }
    s.powerHourData = sessions;
    return s;
}

void api::uploadSessionData(const SessionUpload* sessionData, std::function<void()> callback) {
    if (!sessionData) {
        if (callback) callback();
        return;
    }
    const QByteArray body = sessionData->encode();
    upload(body, QJsonDocument::fromJson(body).object(), true, false, std::move(callback));
}

void api::uploadSessionData(const std::optional<QJsonObject>& sessionData, std::function<void()> callback) {
    if (!sessionData) {
        if (callback) callback();
        return;
    }
    const bool study = sessionData->value(QLatin1String("activity")).toString() == QLatin1String(kStudyActivity);
    upload(compact(*sessionData), *sessionData, !study, false, std::move(callback));
}

void api::upload(QByteArray body, QJsonObject record, bool keepOnFailure, bool fromOutbox,
                 std::function<void()> callback) {
    const QString token = deps_.setting ? deps_.setting(QStringLiteral("idToken")) : QString();
    if (token.isEmpty()) {
        if (callback) callback();
        return;
    }
    const UploadedSprints summary = summarize(record);
    send("session", QStringLiteral("POST"), QStringLiteral("session"), body, true,
         [this, summary, keepOnFailure, fromOutbox, record = std::move(record),
          callback = std::move(callback)](const Reply& r) {
             if (isSuccess(r.envelope)) {
                 if (fromOutbox) drop(summary.sessionId);
                 if (deps_.toast) deps_.toast(kUploaded);
                 if (deps_.updateUploadedSprints) deps_.updateUploadedSprints(summary);
             } else if (keepOnFailure && !fromOutbox) {
                 keep(record);
                 if (deps_.toast) deps_.toast(kKept);
             }
             if (callback) callback();
         });
}

void api::getInfoByToken(std::function<void(const QJsonObject&)> callback) {
    send("user/get-info-by-token", QStringLiteral("GET"), QStringLiteral("user/get-info-by-token"), std::nullopt, true,
         [callback = std::move(callback)](const Reply& r) {
             if (isSuccess(r.envelope) && callback) callback(*r.envelope);
         });
}

void api::getPowerhoursAndSprints(const std::optional<QJsonObject>& sessionData) {
    if (!sessionData) return;
    if ((deps_.setting ? deps_.setting(QStringLiteral("idToken")) : QString()).isEmpty()) return;
    summarize(*sessionData);
    send("session (GET)", QStringLiteral("GET"), QStringLiteral("session"), compact(*sessionData), true,
         [](const Reply&) {});
}

// --- the outbox ---

// Entries: {"owner": the account's e-mail address in lower case, "session": the record}.
QJsonArray api::loadOutbox() const {
    const auto doc = deps_.storage.loadJson(QString::fromLatin1(kOutboxFile));
    if (!doc || !doc->isArray()) return {};
    QJsonArray out;
    for (const QJsonValue& v : doc->array())
        if (v.toObject().value(QLatin1String("session")).isObject()) out.append(v);
    return out;
}

QString api::owner() const {
    return deps_.setting ? deps_.setting(QStringLiteral("email")).trimmed().toLower() : QString();
}

int api::outboxLength() const { return int(loadOutbox().size()); }

void api::saveOutbox(const QJsonArray& list) {
    const QString name = QString::fromLatin1(kOutboxFile);
    // A file the app cannot read whole (not a list of records) is kept
    // aside before it is written or removed, never lost.
    deps_.storage.keepAsideUnreadable(name, plat::Storage::JsonShape::ListOfObjects);
    if (list.isEmpty()) {
        deps_.storage.remove(name);
        return;
    }
    if (!deps_.storage.saveJson(QJsonDocument(list), name))
        qWarning("api: the session outbox could not be saved");
}

void api::keep(const QJsonObject& record) {
    QJsonArray list = loadOutbox();
    const QString id = record.value(QLatin1String("sessionId")).toString();
    for (const QJsonValue& v : list)
        if (v.toObject().value(QLatin1String("session")).toObject().value(QLatin1String("sessionId")).toString() == id)
            return;
    list.append(QJsonObject{{QStringLiteral("owner"), owner()}, {QStringLiteral("session"), record}});
    saveOutbox(list);
    qWarning().noquote() << "api: the session" << id << "is kept in the outbox for a later upload";
}

void api::drop(const QString& sessionId) {
    QJsonArray list = loadOutbox();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject e = list.at(i).toObject();
        if (e.value(QLatin1String("owner")).toString() == owner() &&
            e.value(QLatin1String("session")).toObject().value(QLatin1String("sessionId")).toString() == sessionId) {
            list.removeAt(i);
            saveOutbox(list);
            return;
        }
    }
}

// The oldest session of the logged-in account; another account's wait for its own log-in.
std::optional<QJsonObject> api::nextKept() const {
    const QString me = owner();
    for (const QJsonValue& v : loadOutbox())
        if (v.toObject().value(QLatin1String("owner")).toString() == me)
            return v.toObject().value(QLatin1String("session")).toObject();
    return std::nullopt;
}

void api::flushOutbox() {
    if (flushing_) return;
    flushing_ = true;
    sendNextKept();
}

void api::sendNextKept() {
    const std::optional<QJsonObject> record = nextKept();
    if (!record || (deps_.setting ? deps_.setting(QStringLiteral("idToken")) : QString()).isEmpty()) {
        flushing_ = false;
        return;
    }
    const QString id = record->value(QLatin1String("sessionId")).toString();
    upload(compact(*record), *record, true, true, [this, id] {
        // Still first: it did not go out, so the round ends here.
        const std::optional<QJsonObject> now = nextKept();
        if (now && now->value(QLatin1String("sessionId")).toString() == id) {
            flushing_ = false;
            return;
        }
        sendNextKept();
    });
}

} // namespace cloud
