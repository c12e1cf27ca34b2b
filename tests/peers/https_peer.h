#pragma once
// A small HTTPS server on 127.0.0.1 for tests of clients that must speak
// TLS: a self-signed certificate for 127.0.0.1 made at start (the test
// trusts it, see trustCertificate), and canned replies by path. It runs on
// its own thread with OpenSSL underneath; each connection is one request.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

class HttpsPeer {
public:
    struct Reply {
        int status = 200;
        std::string contentType = "application/octet-stream";
        std::string body;
    };
    HttpsPeer();
    ~HttpsPeer();   // stops
    HttpsPeer(const HttpsPeer&) = delete;
    HttpsPeer& operator=(const HttpsPeer&) = delete;

    // Makes the key and certificate, binds a free port and serves; false on failure.
    bool start();
    void stop();
    int port() const { return port_; }
    QString url(const QString& path) const;
    // The certificate in PEM form.
    QByteArray certificatePem() const { return certPem_; }
    // Adds the certificate to the process's default TLS configuration, so
    // that Qt's network clients made afterwards trust this peer.
    void trustCertificate() const;

    void reply(const std::string& path, Reply r);
    // The paths of the requests that completed a TLS handshake, in order.
    std::vector<std::string> requests() const;
    // Connections whose handshake failed (a client that did not trust the peer).
    int failedHandshakes() const { return failedHandshakes_.load(); }

private:
    void serve();
    void handle(int fd);

    void* ctx_ = nullptr;   // SSL_CTX
    int listenFd_ = -1;
    int port_ = 0;
    QByteArray certPem_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> failedHandshakes_{0};
    mutable std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    std::vector<std::string> log_;
};

} // namespace peers
