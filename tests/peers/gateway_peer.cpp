/*
 * Plays an account gateway for tests, with four operations under one base path: register, login,
 * refresh and session. Each request passes through serve(), which applies a due fault, and then
 * answer(), which works on the users, tokens and sessions kept in memory. Login gives out an id
 * token and a refresh token, session demands a known id token, and refresh makes a new one from
 * the refresh token. One mutex guards this state for the request handlers and the test's own
 * calls, and takeFault() and answer() expect it to be held.
 */
#include "peers/gateway_peer.h"

#include <QJsonDocument>
#include <QString>

namespace peers {

namespace {

std::string text(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// Successful replies carry their payload under "data" with an empty message; refusals have no
// "data" at all, only the message.
PeerResponse envelope(int status, const QJsonObject& data) {
    return PeerResponse::text(status, text(QJsonObject{{"status", "success"}, {"data", data}, {"message", ""}}),
                              "application/json");
}

PeerResponse refusal(int status, const char* message) {
    return PeerResponse::text(status, text(QJsonObject{{"status", "error"}, {"message", message}}), "application/json");
}

QString q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

GatewayPeer::GatewayPeer(std::string basePath) : base_(std::move(basePath)) {
    for (const char* op : {"login", "register", "refresh", "session"}) {
        const std::string name = op;
        // The operation's name is captured by value, since the handler outlives the loop variable.
        http_.handle("POST", base_ + name, [this, name](const PeerRequest& r) { return serve(name, r); });
    }
}

GatewayPeer::~GatewayPeer() { stop(); }

bool GatewayPeer::start() { return http_.start(); }
void GatewayPeer::stop() { http_.stop(); }

void GatewayPeer::addUser(const std::string& email, const std::string& password,
                          std::optional<std::string> displayName) {
    std::lock_guard lock(mutex_);
    // Without a display name the email stands in, while an empty string is kept as it is and makes
    // login leave displayName out. Adding a known email replaces that user.
    users_[email] = User{password, displayName ? displayName : std::optional<std::string>(email), {}, {}};
}

bool GatewayPeer::hasUser(const std::string& email) const {
    std::lock_guard lock(mutex_);
    return users_.count(email) > 0;
}

void GatewayPeer::expireIdTokens() {
    std::lock_guard lock(mutex_);
    // Refresh tokens stay valid, so a client meets a 401 on session and can recover through
    // refresh without a new login.
    idTokens_.clear();
}

std::vector<QJsonObject> GatewayPeer::sessions() const {
    std::lock_guard lock(mutex_);
    return sessions_;
}

std::string GatewayPeer::lastIdToken() const {
    std::lock_guard lock(mutex_);
    // Login and refresh draw from the same counter and each makes an id token with its number, so
    // the last number drawn names the newest one.
    return "id-" + std::to_string(nextToken_ - 1);
}

void GatewayPeer::injectFault(const std::string& op, Fault fault, int times) {
    std::lock_guard lock(mutex_);
    // Replaces the operation's earlier fault and whatever was left of its count.
    faults_[op] = {fault, times};
}

std::optional<GatewayPeer::Fault> GatewayPeer::takeFault(const std::string& op) {
    auto it = faults_.find(op);
    if (it == faults_.end() || it->second.second <= 0) return std::nullopt;
    --it->second.second;
    return it->second.first;
}

std::vector<PeerRequest> GatewayPeer::requests(const std::string& op) const {
    std::vector<PeerRequest> out;
    for (const PeerRequest& r : http_.requests())
        if (r.path == path(op)) out.push_back(r);
    return out;
}

PeerResponse GatewayPeer::serve(const std::string& op, const PeerRequest& r) {
    std::optional<Fault> fault;
    PeerResponse out;
    {
        std::lock_guard lock(mutex_);
        fault = takeFault(op);
        // The four faults that return here leave the state alone: a register that meets one
        // creates no user. CutShort and Late run the operation first, so there the user exists
        // even though the client gets a broken or slow reply.
        if (fault == Fault::Stall) return PeerResponse::stalled();
        if (fault == Fault::ServerError) return PeerResponse::text(500, "internal server error");
        if (fault == Fault::NotJson) return PeerResponse::text(200, "<html>gateway</html>", "text/html");
        if (fault == Fault::Refused) return refusal(422, kRefusal);
        out = answer(op, r);
    }
    // Sends the first half and announces 50 bytes more than the whole: for a body of 100 bytes, 50
    // arrive out of a promised 150.
    if (fault == Fault::CutShort) return PeerResponse::cut(out.body.substr(0, out.body.size() / 2), (long long)out.body.size() + 50);
    if (fault == Fault::Late) out.delayMs = kLateMs;
    return out;
}

PeerResponse GatewayPeer::answer(const std::string& op, const PeerRequest& r) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.body), &err);
    // Comes before any look at the operation or the credentials, so even a session request with a
    // good token needs a JSON object as its body, or it gets a 400.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return refusal(400, "Body must be a JSON object");
    const QJsonObject b = doc.object();
    // Both tokens of a login share one number, such as id-4 and refresh-4. A refresh after that
    // gives id-5, and refresh-4 goes on working.
    auto issue = [&](const std::string& email) {
        const int n = nextToken_++;
        const std::string id = "id-" + std::to_string(n), refresh = "refresh-" + std::to_string(n);
        idTokens_[id] = email;
        refreshTokens_[refresh] = email;
        return std::make_pair(id, refresh);
    };
    if (op == "login") {
        const std::string email = b.value("username").toString().toStdString();
        auto it = users_.find(email);
        // An unknown email and a wrong password get the same reply. The email arrives as
        // "username" here but as "email" in register, and it has to match in case too.
        if (it == users_.end() || it->second.password != b.value("password").toString().toStdString())
            return refusal(401, "Invalid email or password");
        const auto [id, refresh] = issue(email);
        QJsonObject data{{"idToken", q(id)}, {"refreshToken", q(refresh)}, {"email", q(email)}};
        if (it->second.displayName && !it->second.displayName->empty()) data["displayName"] = q(*it->second.displayName);
        return envelope(200, data);
    }
    if (op == "register") {
        const std::string email = b.value("email").toString().toStdString();
        // A missing field or one that is not a string reads as empty, so it is refused here as
        // well.
        if (email.empty() || b.value("password").toString().isEmpty()) return refusal(400, "Email and password are required");
        if (users_.count(email)) return refusal(409, "Email already registered");
        users_[email] = User{b.value("password").toString().toStdString(), email,
                             b.value("firstName").toString().toStdString(), b.value("lastName").toString().toStdString()};
        // Gives out no tokens; the client has to log in afterwards.
        return envelope(200, QJsonObject{});
    }
    if (op == "refresh") {
        auto it = refreshTokens_.find(b.value("refreshToken").toString().toStdString());
        if (it == refreshTokens_.end()) return refusal(401, "Invalid refresh token");
        const int n = nextToken_++;
        const std::string id = "id-" + std::to_string(n);
        // The new id token belongs to the refresh token's user. The refresh token isn't used up,
        // and older id tokens stay valid.
        idTokens_[id] = it->second;
        return envelope(200, QJsonObject{{"idToken", q(id)}});
    }
    // session
    const std::string auth = r.header("Authorization");
    const std::string prefix = "Bearer ";
    if (auth.rfind(prefix, 0) != 0 || !idTokens_.count(auth.substr(prefix.size())))
        return refusal(401, "Unauthorized");
    // Recorded only after the token check, so sessions() holds accepted bodies alone, whole and in
    // order of arrival.
    sessions_.push_back(b);
    return envelope(200, QJsonObject{{"sessionId", b.value("sessionId")}});
}

} // namespace peers
