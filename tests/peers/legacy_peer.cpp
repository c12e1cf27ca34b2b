#include "peers/legacy_peer.h"

#include <QJsonDocument>

namespace peers {

namespace {
const std::string kBase = "/iOrvell";
// The calls that go without a user's token.
bool tokenless(const std::string& path) {
    return path == "/ServerAvailable" || path == "/User/ForgotPassword" || path == "/User/Login" ||
           path == "/User/Register";
}
} // namespace

const std::vector<std::string>& LegacyPeer::paths() {
    static const std::vector<std::string> p = {
        "/User/Register",        "/User/Login",         "/User/Auth",           "/User/Getfunction",
        "/Session/Settings",     "/Session/solvane_start", "/Session/End",      "/Session/solvane_live",
        "/Email/SendEmail",      "/ServerAvailable",    "/Session/Solvane",     "/User/ForgotPassword",
        "/PerformancePillars",   "/Session/GroupFlow",  "/Session/FormResponses", "/Session/GetFormNames",
        "/Session/GetFormLayout",
    };
    return p;
}

LegacyPeer::LegacyPeer(std::string token) : token_(std::move(token)) {
    for (const std::string& p : paths())
        http_.handle("*", kBase + p, [this, p](const PeerRequest& r) { return answer(p, r); });
}

bool LegacyPeer::start() { return http_.start(); }

QString LegacyPeer::baseUrl() const { return http_.url(QString()); }

void LegacyPeer::script(const std::string& path, std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    auto& q = scripts_[path];
    for (auto& a : answers) q.push_back(std::move(a));
}

std::vector<PeerRequest> LegacyPeer::requests(const std::string& path) const {
    std::vector<PeerRequest> out;
    for (const PeerRequest& r : http_.requests())
        if (r.path == kBase + path) out.push_back(r);
    return out;
}

int LegacyPeer::hits(const std::string& path) const { return http_.hits(kBase + path); }

PeerResponse LegacyPeer::answer(const std::string& path, const PeerRequest& r) {
    Answer a;
    {
        std::lock_guard lock(mutex_);
        auto& q = scripts_[path];
        if (!q.empty()) {
            a = q.front();
            q.pop_front();
        } else if (path == "/Session/solvane_live") {
            a.sequence = expected_;
        }
    }
    if (a.cut) return PeerResponse::cut("{\"status\":", 4096);
    if (a.raw) return PeerResponse::text(200, *a.raw);
    if (!tokenless(path) && r.header("auth-token") != token_) a = Answer{.statusId = 401};
    if (path == "/Session/solvane_live" && (a.statusId == 200 || a.statusId == 201)) {
        std::lock_guard lock(mutex_);
        ++expected_;
        a.sequence = expected_;
    }
    QJsonObject status{{"statusId", a.statusId},
                       {"statusMessage", a.statusId == 200 ? "OK" : "Refused"}};
    if (a.sequence) status.insert("sequence", *a.sequence);
    const QJsonObject body{{"status", status}, {"responseObject", a.responseObject}};
    return PeerResponse::text(200, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                              "application/json");
}

} // namespace peers
