#pragma once
// A local stand-in for the maker's REST gateway on 127.0.0.1, speaking its
// four operations under a base path (default "/v1/"):
//
//   POST login     {username, password}        -> data {idToken, refreshToken, displayName, email}
//   POST register  {firstName, lastName, email, password, accountType} -> data {}
//   POST refresh   {refreshToken}              -> data {idToken}
//   POST session   the session record, "Authorization: Bearer <idToken>" -> data {sessionId}
//
// Replies are the envelope {status, data, message}: "success", or "error"
// with a message and a 4xx status (wrong password 401, a taken e-mail 409, an
// unknown refresh token 401, a missing or stale bearer 401, a body that is
// not JSON 400). Accounts and received sessions live in memory; each log-in
// and renewal issues fresh tokens ("id-<n>", "refresh-<n>").
//
// Faults on demand, per operation, for the next N requests: a stall (no
// answer until the peer stops), a 500 with a text body, a reply cut short,
// a late answer (the right one after lateMs of real time), a body that is
// not JSON, or a refusal of the request itself (422 with an "error" envelope,
// as the gateway refuses a session it will not take).
#include "peers/http_peer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace peers {

class GatewayPeer {
public:
    enum class Fault { Stall, ServerError, CutShort, Late, NotJson, Refused };
    static constexpr const char* kRefusal = "Session not accepted";
    static constexpr int kLateMs = 300;

    explicit GatewayPeer(std::string basePath = "/v1/");
    ~GatewayPeer();
    GatewayPeer(const GatewayPeer&) = delete;
    GatewayPeer& operator=(const GatewayPeer&) = delete;

    bool start();
    void stop();
    // The base address the app's gatewayUrl takes.
    QString baseUrl() const { return http_.url(QString::fromStdString(base_)); }
    std::string path(const std::string& op) const { return base_ + op; }

    // --- accounts ---
    // displayName defaults to the e-mail address; "" makes the peer leave it out of the reply.
    void addUser(const std::string& email, const std::string& password,
                 std::optional<std::string> displayName = std::nullopt);
    bool hasUser(const std::string& email) const;
    // Ends every identity token issued so far (the next upload meets 401).
    void expireIdTokens();
    // Sessions received (bodies as JSON objects), oldest first.
    std::vector<QJsonObject> sessions() const;
    std::string lastIdToken() const;

    // --- faults ---
    void injectFault(const std::string& op, Fault fault, int times = 1);

    // --- what arrived ---
    HttpPeer& http() { return http_; }
    std::vector<PeerRequest> requests(const std::string& op) const;
    int hits(const std::string& op) const { return http_.hits(path(op)); }

private:
    struct User {
        std::string password;
        std::optional<std::string> displayName;
        std::string firstName, lastName;
    };
    PeerResponse serve(const std::string& op, const PeerRequest& r);
    PeerResponse answer(const std::string& op, const PeerRequest& r);   // mutex held
    std::optional<Fault> takeFault(const std::string& op);

    std::string base_;
    HttpPeer http_;
    mutable std::mutex mutex_;
    std::map<std::string, User> users_;
    std::map<std::string, std::string> refreshTokens_;   // token -> e-mail
    std::map<std::string, std::string> idTokens_;        // token -> e-mail
    std::vector<QJsonObject> sessions_;
    std::map<std::string, std::pair<Fault, int>> faults_;
    int nextToken_ = 1;
};

} // namespace peers
