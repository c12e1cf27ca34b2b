#include "peers/http_peer.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <strings.h>

namespace peers {

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// httplib adds the peer's addresses to the header map; they were never sent.
bool isInternalHeader(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

} // namespace

std::string PeerRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (sameName(k, name)) return v;
    return {};
}

bool PeerRequest::hasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return sameName(h.first, name); });
}

std::string PeerRequest::headerNameAsSent(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (sameName(k, name)) return k;
    return {};
}

PeerResponse PeerResponse::text(int status, std::string body, std::string type) {
    PeerResponse r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(type);
    return r;
}

PeerResponse PeerResponse::stalled() {
    PeerResponse r;
    r.stall = true;
    return r;
}

PeerResponse PeerResponse::cut(std::string body, long long declaredLength) {
    PeerResponse r;
    r.body = std::move(body);
    r.declaredLength = declaredLength;
    r.contentType = "application/octet-stream";
    return r;
}

struct HttpPeer::Impl {
    httplib::Server server;
};

HttpPeer::HttpPeer() : impl_(std::make_unique<Impl>()) {
    fallback_ = [](const PeerRequest&) { return PeerResponse::text(404, "not found"); };
}

HttpPeer::~HttpPeer() { stop(); }

bool HttpPeer::start() {
    if (isRunning()) return true;
    // A client that hangs up must not kill the test program.
    std::signal(SIGPIPE, SIG_IGN);
    auto& server = impl_->server;
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        PeerRequest r;
        r.method = req.method;
        r.path = req.path;
        for (const auto& [k, v] : req.params) r.query[k] = v;
        for (const auto& [k, v] : req.headers)
            if (!isInternalHeader(k)) r.headers.emplace_back(k, v);
        r.body = req.body;
        {
            std::lock_guard lock(mutex_);
            log_.push_back(r);
        }
        PeerResponse out = dispatch(r);
        if (out.delayMs > 0 && waitStalled(out.delayMs)) {
            res.status = 503;
            return;
        }
        if (out.stall) {
            ++stalled_;
            waitStalled(-1);
            --stalled_;
            res.status = 503;
            return;
        }
        res.status = out.status;
        for (const auto& [k, v] : out.headers) res.set_header(k.c_str(), v);
        if (out.declaredLength >= 0) {
            auto body = std::make_shared<std::string>(out.body);
            res.set_content_provider(size_t(out.declaredLength), out.contentType.c_str(),
                                     [body](size_t, size_t, httplib::DataSink& sink) {
                                         sink.write(body->data(), body->size());
                                         return false;   // and close the connection
                                     });
        } else {
            res.set_content(out.body, out.contentType.c_str());
        }
    };
    // One request per connection: an idle kept-alive connection would hold a
    // worker until its read time-out and make stop() wait for it.
    server.set_keep_alive_max_count(1);
    const std::string any = ".*";
    server.Get(any, handler);
    server.Post(any, handler);
    server.Put(any, handler);
    server.Patch(any, handler);
    server.Delete(any, handler);
    server.Options(any, handler);
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    port_ = server.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { impl_->server.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs.
    while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void HttpPeer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopCv_.notify_all();
    if (thread_.joinable()) {
        impl_->server.stop();
        thread_.join();
    }
}

bool HttpPeer::waitStalled(int ms) {
    std::unique_lock lock(mutex_);
    if (ms < 0) {
        stopCv_.wait(lock, [this] { return stopping_; });
        return true;
    }
    return stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

QString HttpPeer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

void HttpPeer::handle(const std::string& method, const std::string& path, Handler fn) {
    std::lock_guard lock(mutex_);
    routes_[{method, path}] = std::move(fn);
}

void HttpPeer::reply(const std::string& method, const std::string& path, PeerResponse response) {
    handle(method, path, [response](const PeerRequest&) { return response; });
}

void HttpPeer::echo(const std::string& method, const std::string& path) {
    handle(method, path, [](const PeerRequest& r) { return PeerResponse::text(200, echoJson(r), "application/json"); });
}

void HttpPeer::stall(const std::string& method, const std::string& path) { reply(method, path, PeerResponse::stalled()); }

void HttpPeer::fail(const std::string& method, const std::string& path, int status, std::string body) {
    reply(method, path, PeerResponse::text(status, std::move(body)));
}

void HttpPeer::cut(const std::string& method, const std::string& path, std::string body, long long declaredLength) {
    reply(method, path, PeerResponse::cut(std::move(body), declaredLength));
}

void HttpPeer::setFallback(Handler fn) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(fn);
}

PeerResponse HttpPeer::dispatch(const PeerRequest& r) {
    Handler fn;
    {
        std::lock_guard lock(mutex_);
        auto it = routes_.find({r.method, r.path});
        if (it == routes_.end()) it = routes_.find({"*", r.path});
        fn = it != routes_.end() ? it->second : fallback_;
    }
    try {
        return fn(r);
    } catch (const std::exception& e) {
        return PeerResponse::text(500, std::string("peer handler threw: ") + e.what());
    }
}

std::vector<PeerRequest> HttpPeer::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

int HttpPeer::hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return int(std::count_if(log_.begin(), log_.end(), [&](const PeerRequest& r) { return r.path == path; }));
}

void HttpPeer::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

std::string HttpPeer::echoJson(const PeerRequest& r) {
    QJsonObject o;
    o["method"] = QString::fromStdString(r.method);
    o["path"] = QString::fromStdString(r.path);
    QJsonObject query;
    for (const auto& [k, v] : r.query) query[QString::fromStdString(k)] = QString::fromStdString(v);
    o["query"] = query;
    QJsonArray headers;
    for (const auto& [k, v] : r.headers) headers.append(QJsonArray{QString::fromStdString(k), QString::fromStdString(v)});
    o["headers"] = headers;
    o["body"] = QString::fromStdString(r.body);
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

int HttpPeer::unusedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return -1;
    const int port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace peers
