#pragma once
// A local stand-in for the legacy session server: the 17 endpoint paths
// under "/iOrvell", each answering with the server's reply object
// {status: {statusId, statusMessage, sequence}, responseObject}. Calls made
// on behalf of a user must carry the "auth-token" header with the token the
// peer was given; without it the reply's statusId is 401. A test scripts
// the next replies of a path (a status id, a raw body, a network cut) and
// reads back the requests that arrived.
#include "peers/http_peer.h"

#include <QJsonObject>
#include <deque>
#include <optional>

namespace peers {

class LegacyPeer {
public:
    // One scripted answer.
    struct Answer {
        int statusId = 200;
        QJsonObject responseObject;
        std::optional<int> sequence;      // status.sequence
        std::optional<std::string> raw;   // a body sent as it is (not JSON, for example)
        bool cut = false;                 // the connection closes mid-reply
    };

    // The endpoint paths, as the app's table names them.
    static const std::vector<std::string>& paths();

    explicit LegacyPeer(std::string token = "legacy-token");
    bool start();
    void stop() { http_.stop(); }
    // The base address to configure as legacyServerUrl.
    QString baseUrl() const;

    // Queues the next answers of a path ("/Session/solvane_live"); once the
    // queue is empty the path answers statusId 200 (the live path with the
    // sequence it expects next).
    void script(const std::string& path, std::vector<Answer> answers);
    std::vector<PeerRequest> requests(const std::string& path) const;
    int hits(const std::string& path) const;
    HttpPeer& http() { return http_; }

private:
    PeerResponse answer(const std::string& path, const PeerRequest& r);

    HttpPeer http_;
    std::string token_;
    mutable std::mutex mutex_;
    std::map<std::string, std::deque<Answer>> scripts_;
    int expected_ = 1;   // the live stream's next sequence
};

} // namespace peers
