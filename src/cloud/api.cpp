/*
 * Talks JSON over HTTP to the gateway and keeps training sessions in an on-device outbox until the
 * gateway has taken them. Every request goes through send(), which reduces the outcome to a Reply
 * and runs the handler in the dispatcher; readResult() or upload() then interprets it. A new
 * session is written to the outbox before its post, leaves it on success, and moves to a file of
 * its own when the gateway refuses it. flushOutbox() sends the kept sessions of the logged-in
 * account one after another, each reply starting the next post. Token and account are read from
 * the settings at the time of use, so they must be stored before a flush starts.
 */
#include "cloud/api.h"

#include <QJsonDocument>
#include <QtDebug>

namespace cloud {

namespace {

const QString kNetworkError = QStringLiteral("Network Error!");
const QString kUnknownError = QStringLiteral("Unknown Error!");
const QString kUploaded = QStringLiteral("Session data uploaded successfully!");
const QString kKept = QStringLiteral("Session data not uploaded yet: it will be sent again later.");
const QString kRefused =
    QStringLiteral("Session data refused by the server: it is kept on this device and tried again at your next log-in.");

QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Success is decided by the envelope's status field alone. An HTTP 200 without a JSON object
// counts as a failure.
bool isSuccess(const std::optional<QJsonObject>& envelope) {
    return envelope && envelope->value(QLatin1String("status")).toString() == QLatin1String("success");
}

// Takes an outbox or refusal entry, not a bare record: the id sits inside the nested session. An
// entry without one gives an empty string.
QString sessionIdOf(const QJsonObject& entry) {
    return entry.value(QLatin1String("session")).toObject().value(QLatin1String("sessionId")).toString();
}

// The gateway refuses the session itself: a 4xx reply that is no success,
// except those that say nothing about the session (the token was not
// accepted, the request took too long, too many requests), which are tried
// again like a failure.
bool refusesTheSession(int status, const std::optional<QJsonObject>& envelope) {
    // A 400 or 422 refuses the session, while a 401, a 429 or a 503 leaves it waiting for another
    // try.
    return status >= 400 && status < 500 && status != 401 && status != 408 && status != 429 && !isSuccess(envelope);
}

// A session id as part of a file name: letters, digits, "-" and "_" stay,
// anything else becomes "_".
QString fileNamePart(const QString& id) {
    // Different ids can end up as the same text: "a/1" and "a:1" both become "a_1". The name alone
    // therefore does not identify a session, and setAside() compares the file's contents as well.
    QString out;
    for (const QChar c : id.left(100))
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('_')
                   ? c
                   : QLatin1Char('_');
    return out.isEmpty() ? QStringLiteral("_") : out;
}

} // namespace

// A missing powerHourData means the record was of another activity; an empty array means a study
// session in which no sprint had a label.
QJsonObject UploadedSprints::toJson() const {
    QJsonObject o{{QStringLiteral("sessionId"), sessionId}};
    if (powerHourData) o.insert(QStringLiteral("powerHourData"), *powerHourData);
    return o;
}

api::api(Deps deps) : deps_(std::move(deps)) {}

// The reply handlers hold a bare pointer to this object, so requests still under way are cancelled
// before it goes.
api::~api() {
    for (int id : pending_) deps_.http.cancel(id);
}

// Ends in exactly one added slash where there was none, because send() simply appends the path:
// without it "v1" and "login" would join to "v1login". An empty address stays empty, which send()
// uses as its sign for "not configured".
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
        // The failure is delivered later and through the dispatcher, like a real reply, so callers
        // need no separate path for a missing address. onNetworkError is not called in this case.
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
    // The reply handler must remove its own id from pending_, but request() returns that id only
    // after the handler has been made. Both sides share this cell.
    auto id = std::make_shared<int>(0);
    *id = deps_.http.request(base + path, method,
                             [this, id, op, handler = std::move(handler)](const plat::HttpEvent& ev) {
                                 // The request is over, so the destructor must not cancel it any
                                 // more. This comes first, before the handler runs other code.
                                 pending_.erase(*id);
                                 Reply r;
                                 r.transportFailed = ev.isError;
                                 r.status = ev.status;
                                 if (ev.isError) {
                                     qWarning().noquote() << "api:" << op << "failed in transport:" << ev.errorMessage;
                                     if (deps_.onNetworkError) deps_.onNetworkError();
                                 } else {
                                     // The body is parsed whatever the HTTP status, since an error
                                     // reply can carry the reason in its envelope. Anything but a
                                     // JSON object leaves the envelope empty.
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

// Starts from "unknown error" and replaces it when more is known: a transport failure wins over
// everything, then a success envelope, then the gateway's own message. The error text is empty
// only on success.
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
        // A success whose data is missing or no object yields an empty object, so callers can look
        // up keys without testing the type first.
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
    // Both values must be present, though they may be empty strings. Otherwise nothing is sent and
    // the callback is not run.
    if (!email || !password) return;
    const QJsonObject body{{QStringLiteral("username"), *email}, {QStringLiteral("password"), *password}};
    send("login", QStringLiteral("POST"), QStringLiteral("login"), compact(body), false,
         [callback = std::move(callback)](const Reply& r) {
             if (callback) callback(readResult(r));
         });
}

void api::registerUser(const RegisterArgs& a, ResultCallback callback) {
    QJsonObject body;
    // A field that was not given is left out of the body, so the gateway can tell it from one
    // given as empty text.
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

// A failed refresh changes nothing: the stored identity token stays in use. An empty refresh token
// is sent like any other.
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
        // Stored before the flush, because upload() reads the token from the settings; sessions
        // that waited for a valid token go out right after.
        if (deps_.storeSetting) deps_.storeSetting(QStringLiteral("idToken"), token);
        flushOutbox();
    });
}

// For another activity only the session id is filled in. For a study session each power hour is
// reduced to its name and sprint labels: one named "A" with the labels 1, null and 3 becomes name
// "A" with sprints 1 and 3, and one without any label is dropped.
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

// Without a session the callback still runs, at once. Otherwise the encoded bytes are posted as
// they are, and the same bytes are parsed back for the outbox, so what is kept matches what was
// sent. The outcome is hidden from the caller, who learns only that the attempt is over.
void api::uploadSessionData(const SessionUpload* sessionData, std::function<void()> callback) {
    if (!sessionData) {
        if (callback) callback();
        return;
    }
    const QByteArray body = sessionData->encode();
    upload(body, QJsonDocument::fromJson(body).object(), Via::NewSession, [callback = std::move(callback)](Outcome) {
        if (callback) callback();
    });
}

void api::uploadSessionData(const std::optional<QJsonObject>& sessionData, std::function<void()> callback) {
    if (!sessionData) {
        if (callback) callback();
        return;
    }
    // Study records go the direct way: they are neither kept in the outbox nor marked as in
    // flight, and a failure shows no toast. Any other activity is treated as a new session.
    const bool study = sessionData->value(QLatin1String("activity")).toString() == QLatin1String(kStudyActivity);
    upload(compact(*sessionData), *sessionData, study ? Via::Direct : Via::NewSession,
           [callback = std::move(callback)](Outcome) {
               if (callback) callback();
           });
}

// The one place that posts a session and decides its fate. Success drops it from the outbox, a
// refusal sets it aside, and any other failure leaves it where it is. Only a new session announces
// that it was kept; a failed resend from the outbox is silent, since the user has been told
// before.
void api::upload(QByteArray body, QJsonObject record, Via via, std::function<void(Outcome)> done) {
    // Without a token nothing is kept or sent, and done runs before this call returns.
    // sendNextKept() tests the token itself before it gets here.
    if (token().isEmpty()) {
        done(Outcome::Failed);
        return;
    }
    // The session's owner is the account logged in now: the one that trained
    // it when it has just stopped, the one whose round sends it otherwise.
    const QString who = owner();
    const UploadedSprints summary = summarize(record);
    const QString id = summary.sessionId;
    // Written before the post, so a session survives the app being stopped while the reply is
    // awaited. If the write fails the post is still tried.
    if (via == Via::NewSession && !keep(who, record))
        qWarning().noquote() << "api: the session" << id << "could not be kept in the outbox before its upload";
    // Marked before sending, so that a round started while this post is under way does not send
    // the same session a second time; nextKept() skips marked ones.
    if (via != Via::Direct) inFlight_.insert({who, id});
    send("session", QStringLiteral("POST"), QStringLiteral("session"), body, true,
         [this, summary, via, who, id, record = std::move(record), done = std::move(done)](const Reply& r) {
             Outcome outcome = Outcome::Failed;
             if (via != Via::Direct) inFlight_.erase({who, id});
             if (isSuccess(r.envelope)) {
                 outcome = Outcome::Sent;
                 if (via != Via::Direct) drop(who, id);
                 if (deps_.toast) deps_.toast(kUploaded);
                 if (deps_.updateUploadedSprints) deps_.updateUploadedSprints(summary);
             } else if (via != Via::Direct && !r.transportFailed && refusesTheSession(r.status, r.envelope)) {
                 outcome = Outcome::Refused;
                 setAside(who, record, r);
                 if (deps_.toast) deps_.toast(kRefused);
             } else if (via == Via::NewSession) {
                 if (deps_.toast) deps_.toast(kKept);
             }
             // Called last, after the outbox is up to date: for a resend this starts the search
             // for the next session, which must no longer find the one just sent.
             done(outcome);
         });
}

// The callback gets the whole envelope, not just its data, and runs only on success; a failure is
// seen in the log alone.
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
    // A missing or unreadable file reads as an empty list. Entries without a session object are
    // passed over, so the other methods can take the nested record for granted.
    const auto doc = deps_.storage.loadJson(QString::fromLatin1(kOutboxFile));
    if (!doc || !doc->isArray()) return {};
    QJsonArray out;
    for (const QJsonValue& v : doc->array())
        if (v.toObject().value(QLatin1String("session")).isObject()) out.append(v);
    return out;
}

// Trimmed and in lower case, so the same address typed differently finds its own entries again.
// The result is empty when nobody is logged in.
QString api::owner() const {
    return deps_.setting ? deps_.setting(QStringLiteral("email")).trimmed().toLower() : QString();
}

QString api::token() const { return deps_.setting ? deps_.setting(QStringLiteral("idToken")) : QString(); }

int api::outboxLength() const { return int(loadOutbox().size()); }

// Returns true only when the file on disk now matches the list. An empty list is stored as no file
// at all, and a file that was never there counts as removed.
bool api::saveOutbox(const QJsonArray& list) {
    const QString name = QString::fromLatin1(kOutboxFile);
    // A file the app cannot read whole (not a list of records) is kept
    // aside before it is written or removed, never lost.
    if (deps_.storage.exists(name)) {
        const auto doc = deps_.storage.loadJson(name);
        bool whole = doc && doc->isArray();
        if (whole)
            for (const QJsonValue& v : doc->array()) whole = whole && v.isObject();
        if (!whole) deps_.storage.keepAside(name);
    }
    if (list.isEmpty()) return deps_.storage.remove(name) || !deps_.storage.exists(name);
    if (deps_.storage.saveJson(QJsonDocument(list), name)) return true;
    qWarning("api: the session outbox could not be saved");
    return false;
}

// Can be repeated without harm: an id already in the list counts as kept, and its entry stays
// unchanged. New entries go to the end, which keeps the list ordered from oldest to newest.
bool api::keep(const QString& who, const QJsonObject& record) {
    QJsonArray list = loadOutbox();
    const QString id = record.value(QLatin1String("sessionId")).toString();
    for (const QJsonValue& v : list)
        if (sessionIdOf(v.toObject()) == id) return true;
    list.append(QJsonObject{{QStringLiteral("owner"), who}, {QStringLiteral("session"), record}});
    return saveOutbox(list);
}

// Owner and id must both match. The file is rewritten only when an entry was found, and the loop
// ends there, so removing during the walk skips nothing.
void api::drop(const QString& who, const QString& sessionId) {
    QJsonArray list = loadOutbox();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject e = list.at(i).toObject();
        if (e.value(QLatin1String("owner")).toString() == who && sessionIdOf(e) == sessionId) {
            list.removeAt(i);
            saveOutbox(list);
            return;
        }
    }
}

// The refusal goes to a file of its own first; only then does the session
// leave the outbox, so a stop in between leaves it in both, never in neither.
void api::setAside(const QString& who, const QJsonObject& record, const Reply& reply) {
    const QString id = record.value(QLatin1String("sessionId")).toString();
    const QJsonObject entry{
        {QStringLiteral("owner"), who},
        {QStringLiteral("session"), record},
        {QStringLiteral("refusal"),
         QJsonObject{{QStringLiteral("status"), reply.status},
                     {QStringLiteral("message"),
                      reply.envelope ? reply.envelope->value(QLatin1String("message")).toString() : QString()},
                     {QStringLiteral("at"), deps_.scheduler.nowUtc().toString(Qt::ISODate)}}}};
    // The same session set aside again takes its own file again; any other
    // file of that name (another session, or one the app cannot read) stays.
    const QString stem = QStringLiteral("sessionRefused_") + fileNamePart(id);
    QString name = stem + QStringLiteral(".json");
    // Looks for a free name or for this session's own earlier file, which is then overwritten. If
    // sessionRefused_a_1.json belongs to another session, sessionRefused_a_1_2.json is tried, then
    // the same with 3, and so on.
    for (int n = 2; deps_.storage.exists(name); ++n) {
        const auto doc = deps_.storage.loadJson(name);
        const QJsonObject there = doc && doc->isObject() ? doc->object() : QJsonObject{};
        if (there.value(QLatin1String("owner")).toString() == who && sessionIdOf(there) == id &&
            there.value(QLatin1String("session")).isObject())
            break;
        name = stem + QStringLiteral("_%1.json").arg(n);
    }
    if (!deps_.storage.saveJson(QJsonDocument(entry), name)) {
        qWarning().noquote() << "api: the refused session" << id << "could not be set aside; it stays in the outbox";
        return;
    }
    qWarning().noquote() << "api: the gateway refused the session" << id
                         << QStringLiteral("(HTTP %1); it is kept as").arg(reply.status) << name
                         << "until its owner logs in again";
    drop(who, id);
}

// Prefix and ending are all that is tested, so the numbered names that setAside() makes are found
// as well. Owner and contents are for the caller to check.
QStringList api::refusedFiles() const {
    QStringList out;
    for (const QString& name : deps_.storage.list())
        if (name.startsWith(QLatin1String("sessionRefused_")) && name.endsWith(QLatin1String(".json"))) out << name;
    return out;
}

// Gives refused sessions another chance once per log-in; an ordinary flush leaves them aside. The
// account's address must already be stored, as it selects the files. If the app stops between
// keep() and the removal, the next log-in finds the session already kept and just removes the
// file.
void api::flushOutboxAfterLogIn() {
    const QString me = owner();
    for (const QString& name : refusedFiles()) {
        const auto doc = deps_.storage.loadJson(name);
        if (!doc || !doc->isObject()) continue;   // left as it is
        const QJsonObject e = doc->object();
        const QJsonValue session = e.value(QLatin1String("session"));
        if (e.value(QLatin1String("owner")).toString() != me || !session.isObject()) continue;
        // Back into the outbox first; the file goes only once that is saved.
        if (keep(me, session.toObject())) deps_.storage.remove(name);
    }
    flushOutbox();
}

// The oldest session of the account whose post is not under way; another
// account's wait for its own log-in.
std::optional<QJsonObject> api::nextKept(const QString& who) const {
    // The list is in order of arrival, so the first match is the oldest. "Nothing left" and "all
    // under way" both give an empty result.
    for (const QJsonValue& v : loadOutbox()) {
        const QJsonObject e = v.toObject();
        if (e.value(QLatin1String("owner")).toString() == who && !inFlight_.count({who, sessionIdOf(e)}))
            return e.value(QLatin1String("session")).toObject();
    }
    return std::nullopt;
}

// One round per account at a time: a log-in of another account while a round
// runs starts that account's round, and the older one ends with its reply.
void api::flushOutbox() {
    const QString me = owner();
    // A second call for the same account is absorbed by the running round, which reads the outbox
    // anew before each post and so also picks up sessions added meanwhile.
    if (flushing_ && roundOwner_ == me) return;
    flushing_ = true;
    roundOwner_ = me;
    // The new number makes the older round stale. With round 4 waiting for a reply when another
    // account logs in, round 5 starts; the reply to round 4 then sees 4 against 5 and stops
    // without clearing flushing_, which now belongs to round 5.
    sendNextKept(++round_);
}

// Sends one session and continues from its reply, so at most one post of a round is under way. The
// round ends when nothing is left, the token is gone, or the logged-in account is no longer the
// round's owner. Each of these clears flushing_; otherwise later calls of flushOutbox() for this
// account would return at once.
void api::sendNextKept(int round) {
    if (round != round_) return;
    const std::optional<QJsonObject> record = owner() == roundOwner_ ? nextKept(roundOwner_) : std::nullopt;
    if (!record || token().isEmpty()) {
        flushing_ = false;
        return;
    }
    upload(encodeRecord(*record), *record, Via::Outbox, [this, round](Outcome outcome) {
        if (round != round_) return;   // a newer round runs
        // A failure keeps the order: the round ends here and the session
        // waits for the next one. A refused session is out of the way.
        if (outcome == Outcome::Failed) {
            flushing_ = false;
            return;
        }
        sendNextKept(round);
    });
}

} // namespace cloud
