#pragma once
// A small HTTP server on 127.0.0.1 for network tests, run on its own thread
// inside the test process (cpp-httplib underneath).
//
// Routes are (method, path) pairs with a handler each; "*" as the method
// matches any. Canned helpers cover the usual cases: a fixed reply, an echo
// of the request as JSON, a stall (no answer until stop()), a cut reply
// (a Content-Length larger than the body, then the connection closes).
// Every request received is logged for assertions. Peers for particular
// services build on this with handle().
#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace peers {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct PeerRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;   // decoded query parameters
    HeaderList headers;                         // names as received
    std::string body;

    // Case-insensitive; empty when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    // The exact spelling of a header name as it arrived, empty when absent.
    std::string headerNameAsSent(const std::string& name) const;
};

struct PeerResponse {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    HeaderList headers;
    // Stall: send nothing until the peer stops.
    bool stall = false;
    // Cut short: announce this Content-Length, send `body`, then close.
    long long declaredLength = -1;
    // Wait this long (real time) before answering.
    int delayMs = 0;

    static PeerResponse text(int status, std::string body, std::string type = "text/plain");
    static PeerResponse stalled();
    static PeerResponse cut(std::string body, long long declaredLength);
};

class HttpPeer {
public:
    using Handler = std::function<PeerResponse(const PeerRequest&)>;

    HttpPeer();
    ~HttpPeer();   // stops
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    // Binds a free port on 127.0.0.1 and serves on a thread; false on failure.
    bool start();
    // Releases stalled handlers, stops serving and joins the thread. Safe to call twice.
    void stop();
    bool isRunning() const { return thread_.joinable(); }

    int port() const { return port_; }
    QString url(const QString& path = QStringLiteral("/")) const;

    // --- routes (may be set while serving) ---
    void handle(const std::string& method, const std::string& path, Handler fn);
    void reply(const std::string& method, const std::string& path, PeerResponse response);
    void echo(const std::string& method, const std::string& path);   // JSON {method, path, query, headers, body}
    void stall(const std::string& method, const std::string& path);
    void fail(const std::string& method, const std::string& path, int status = 500, std::string body = "server error");
    void cut(const std::string& method, const std::string& path, std::string body, long long declaredLength);
    // For paths with no route (default: 404 "not found").
    void setFallback(Handler fn);

    // --- what arrived ---
    std::vector<PeerRequest> requests() const;
    int hits(const std::string& path) const;
    int stalledCount() const { return stalled_.load(); }   // handlers now stalling
    void clearLog();

    // Echo JSON of a request (also used by the echo route).
    static std::string echoJson(const PeerRequest& r);

    // A free TCP port on 127.0.0.1 with nothing listening on it (just released).
    static int unusedPort();

private:
    struct Impl;
    PeerResponse dispatch(const PeerRequest& r);
    bool waitStalled(int ms);   // true when released by stop()

    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, Handler> routes_;
    Handler fallback_;
    std::vector<PeerRequest> log_;
    std::condition_variable stopCv_;
    bool stopping_ = false;
    std::atomic<int> stalled_{0};

    friend struct PeerAccess;
};

} // namespace peers
