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
// The outbox: a brain-training session whose upload fails (no reply, a reply
// that is no success envelope) is not lost. It is kept in "sessionOutbox.json"
// in the documents folder (a list, oldest first, of {owner, session}: the
// account's e-mail address and the record; one entry per session id) and the
// user is told that it did not go out yet. After each successful token
// renewal (and each log-in) the kept sessions of the logged-in account are
// sent again, one after another in order, each once; a session that goes out
// leaves the outbox, the first that fails again stops the round and waits
// for the next renewal. Another account's sessions wait for its own log-in.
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
#include <functional>
#include <optional>
#include <set>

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
    // once and nothing is sent. A success shows "Session data uploaded
    // successfully!"; a failure keeps the session in the outbox. The callback
    // runs last, exactly once.
    void uploadSessionData(const SessionUpload* sessionData, std::function<void()> callback = {});
    // Any record (the study record's upload copy): the same, with the
    // summary handed to the study record on success. Only brain-training
    // records go to the outbox; a study record keeps its own sync state.
    void uploadSessionData(const std::optional<QJsonObject>& sessionData, std::function<void()> callback = {});
    // Uncalled by the app: the user's information (the whole reply, on success only).
    void getInfoByToken(std::function<void(const QJsonObject&)> callback);
    void getPowerhoursAndSprints(const std::optional<QJsonObject>& sessionData);

    // Sends the outbox again (a round at a time; nothing when one runs).
    void flushOutbox();
    int outboxLength() const;
    static UploadedSprints summarize(const QJsonObject& record);
    int pendingCount() const { return int(pending_.size()); }

private:
    struct Reply {
        bool transportFailed = false;
        int status = -1;
        std::optional<QJsonObject> envelope;   // the body when it is a JSON object
    };
    using ReplyHandler = std::function<void(const Reply&)>;

    void send(const char* op, const QString& method, const QString& path, const std::optional<QByteArray>& body,
              bool bearer, ReplyHandler handler);
    void upload(QByteArray body, QJsonObject record, bool keepOnFailure, bool fromOutbox, std::function<void()> callback);
    static GatewayResult readResult(const Reply& r);
    QJsonArray loadOutbox() const;
    void saveOutbox(const QJsonArray& list);
    void keep(const QJsonObject& record);
    void drop(const QString& sessionId);
    void sendNextKept();
    std::optional<QJsonObject> nextKept() const;
    QString owner() const;
    QString baseUrl() const;

    Deps deps_;
    std::set<int> pending_;   // the outstanding requests' ids
    bool flushing_ = false;
    plat::Scope scope_{deps_.scheduler};   // the refusals' replies
};

} // namespace cloud
