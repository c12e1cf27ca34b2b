#pragma once
// The client of the maker's REST gateway: log-in, registration, renewal of
// the identity token and the upload of a finished session (the brain-training
// session record of cloud/sessionModal.h, or the study record's upload copy).
//
// Protocol (every request carries "Content-Type: application/json"):
//   userLogin         POST <gatewayUrl>login     {username, password}
//   registerUser      POST <gatewayUrl>register  {firstName, lastName, email, password, accountType}
//   refreshToken      POST <gatewayUrl>refresh   {refreshToken}            (no bearer)
//   uploadSessionData POST <gatewayUrl>session   the record, whole          "Authorization: Bearer <idToken>"
//   getInfoByToken    GET  <gatewayUrl>user/get-info-by-token                bearer
//   getPowerhoursAndSprints GET <gatewayUrl>session  the record             bearer
// Replies are an envelope {status, data, message}: "success" in `status`
// alone decides, whatever the HTTP status.
//
// The client keeps no tokens of its own: it reads idToken and refreshToken
// through its Deps (the settings record, whose secrets live in the secret
// store) and stores only a renewed idToken. Tokens, passwords and reply
// bodies are never logged.
//
// The outbox: a brain-training session is never lost on its way to the
// gateway. It is written to "sessionOutbox.json" in the documents folder (a
// list, oldest first, of {owner, session}: the e-mail address of the account
// that trained it, stamped when the session stops, and the record; one entry
// per session id) before it is posted, and it leaves the outbox only when
// the gateway answers with success, so an exit, a crash or a kill at any
// moment keeps it. A post that fails is told to the user ("not uploaded
// yet"). After each successful token renewal and each log-in the kept
// sessions of the logged-in account are sent again, one after another in
// order, each under that account's token only; another account's sessions
// wait for its own log-in. A repeated post carries the same record in the
// same bytes, so the same `sessionId`, and the gateway can tell it from a
// new session.
//
// What a reply does to a kept session:
//   success                        it leaves the outbox
//   transport failure, 5xx, 401 (the token was not accepted: the next
//   renewal brings another), 408, 429, and any other reply that is no success
//                                  it keeps its place; a round ends there
//   any other 4xx (the gateway refuses the session itself)
//                                  it is set aside with the refusal in a file
//                                  of its own, "sessionRefused_<sessionId>.json"
//                                  ({owner, session, refusal: {status, message,
//                                  at}}), kept, and the round goes on with the
//                                  next one; it goes back into the outbox only
//                                  at a new log-in of its owner
#include "cloud/serviceConfig.h"
#include "cloud/sessionModal.h"
#include "platform/dispatch.h"
#include "platform/http.h"
#include "platform/scheduler.h"
#include "platform/scope.h"
#include "platform/storage.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace cloud {

// What log-in and registration hand to their callbacks.
struct GatewayResult {
    bool isSuccess = false;
    std::optional<QJsonObject> data;   // on success: the reply's data, {} when it has none
    QString error;                     // on failure: "Network Error!", the gateway's message or "Unknown Error!"
};

// The summary of an upload, handed to the study record after success.
struct UploadedSprints {
    QString sessionId;                          // the record's sessionId, "" when it has none
    std::optional<QJsonArray> powerHourData;    // "BrastelStudy" only: [{name, sprints: [labels]}]
    QJsonObject toJson() const;
};

struct RegisterArgs {
    std::optional<QString> email, password, firstName, lastName, accountType;
};

class api {
public:
    using ResultCallback = std::function<void(const GatewayResult&)>;

    static constexpr const char* kOutboxFile = "sessionOutbox.json";
    static constexpr const char* kStudyActivity = "BrastelStudy";

    struct Deps {
        plat::Http& http;
        plat::Scheduler& scheduler;
        plat::Dispatcher& dispatcher;     // runs the callbacks
        plat::Storage& storage;           // the outbox
        ServiceConfig config;             // gatewayUrl
        // A settings value as text ("" when missing): idToken, refreshToken, email.
        std::function<QString(const QString& key)> setting;
        // Stores a settings value and saves the whole record.
        std::function<void(const QString& key, const QString& value)> storeSetting;
        // A short message to the user (the toolkit's toast); may be empty.
        std::function<void(const QString& text)> toast;
        // The study record's updateUploadedSprints, while it exists; may be empty.
        std::function<void(const UploadedSprints&)> updateUploadedSprints;
        // A request failed for want of a network; may be empty.
        std::function<void()> onNetworkError;
        double timeoutSeconds = 30;       // each request's (the HTTP client's default)
    };
    explicit api(Deps deps);
    ~api();   // drops every outstanding request without calling back
    api(const api&) = delete;
    api& operator=(const api&) = delete;

    // Sends nothing and calls nothing back when email or password is absent.
    void userLogin(const std::optional<QString>& email, const std::optional<QString>& password,
                   ResultCallback callback = {});
    // Absent fields are left out of the body.
    void registerUser(const RegisterArgs& args, ResultCallback callback = {});
    // Sends the stored refreshToken; a success with a non-empty idToken stores
    // it (and sends the outbox again). Anything else changes nothing and is only logged.
    void refreshToken();
    // The brain-training session: without an idToken the callback runs at
    // once and nothing is sent. Otherwise the session goes into the outbox
    // under the logged-in account, then out. A success shows "Session data
    // uploaded successfully!" and takes it out of the outbox again; a failure
    // leaves it there, a refusal sets it aside. The callback runs last,
    // exactly once.
    void uploadSessionData(const SessionUpload* sessionData, std::function<void()> callback = {});
    // Any record (the study record's upload copy): the same, with the
    // summary handed to the study record on success. Only brain-training
    // records go to the outbox; a study record keeps its own sync state.
    void uploadSessionData(const std::optional<QJsonObject>& sessionData, std::function<void()> callback = {});
    // Uncalled by the app: the user's information (the whole reply, on success only).
    void getInfoByToken(std::function<void(const QJsonObject&)> callback);
    void getPowerhoursAndSprints(const std::optional<QJsonObject>& sessionData);

    // Sends the logged-in account's kept sessions (a round at a time; nothing
    // when one runs for the same account).
    void flushOutbox();
    // After a log-in: the account's refused sessions go back into the outbox,
    // then the outbox is sent.
    void flushOutboxAfterLogIn();
    int outboxLength() const;
    // The refused sessions' files in the documents folder, sorted by name.
    QStringList refusedFiles() const;
    static UploadedSprints summarize(const QJsonObject& record);
    int pendingCount() const { return int(pending_.size()); }

private:
    struct Reply {
        bool transportFailed = false;
        int status = -1;
        std::optional<QJsonObject> envelope;   // the body when it is a JSON object
    };
    using ReplyHandler = std::function<void(const Reply&)>;

    // How a post of a kept session ended.
    enum class Outcome { Sent, Refused, Failed };
    // What a post does with the outbox: nothing (a study record), keeps the
    // record first (a session just stopped), or sends a kept one.
    enum class Via { Direct, NewSession, Outbox };

    void send(const char* op, const QString& method, const QString& path, const std::optional<QByteArray>& body,
              bool bearer, ReplyHandler handler);
    void upload(QByteArray body, QJsonObject record, Via via, std::function<void(Outcome)> done);
    static GatewayResult readResult(const Reply& r);
    QJsonArray loadOutbox() const;
    bool saveOutbox(const QJsonArray& list);
    bool keep(const QString& owner, const QJsonObject& record);
    void drop(const QString& owner, const QString& sessionId);
    void setAside(const QString& owner, const QJsonObject& record, const Reply& reply);
    void sendNextKept(int round);
    std::optional<QJsonObject> nextKept(const QString& owner) const;
    QString owner() const;
    QString token() const;
    QString baseUrl() const;

    Deps deps_;
    std::set<int> pending_;   // the outstanding requests' ids
    // Kept sessions whose post is under way, as (owner, sessionId): a round
    // does not post them a second time meanwhile.
    std::set<std::pair<QString, QString>> inFlight_;
    bool flushing_ = false;
    int round_ = 0;            // the running round's number; an older round's replies end it
    QString roundOwner_;       // whose sessions the running round sends
    plat::Scope scope_{deps_.scheduler};   // the refusals' replies
};

} // namespace cloud
