#include "peers/https_peer.h"

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace peers {

namespace {

SSL_CTX* ctxOf(void* p) { return static_cast<SSL_CTX*>(p); }

// A self-signed certificate for 127.0.0.1, valid for a day.
bool makeCertificate(SSL_CTX* ctx, QByteArray& pem) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    if (!key || !cert) return false;
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value)) {
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
    }
    bool ok = X509_sign(cert, key, EVP_sha256()) > 0 && SSL_CTX_use_certificate(ctx, cert) == 1 &&
              SSL_CTX_use_PrivateKey(ctx, key) == 1;
    if (ok) {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert);
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        pem = QByteArray(data, int(n));
        BIO_free(bio);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

} // namespace

HttpsPeer::HttpsPeer() = default;

HttpsPeer::~HttpsPeer() { stop(); }

bool HttpsPeer::start() {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) return false;
    ctx_ = ctx;
    if (!makeCertificate(ctx, certPem_)) return false;
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0) return false;
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0)
        return false;
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
    return true;
}

void HttpsPeer::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    if (ctx_) SSL_CTX_free(ctxOf(ctx_));
    ctx_ = nullptr;
}

QString HttpsPeer::url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path);
}

void HttpsPeer::trustCertificate() const {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(QSslCertificate::fromData(certPem_, QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(conf);
}

void HttpsPeer::reply(const std::string& path, Reply r) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[path] = std::move(r);
}

std::vector<std::string> HttpsPeer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

void HttpsPeer::serve() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        handle(fd);
        ::close(fd);
    }
}

void HttpsPeer::handle(int fd) {
    SSL* ssl = SSL_new(ctxOf(ctx_));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
        ++failedHandshakes_;
        SSL_free(ssl);
        return;
    }
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, size_t(n));
    }
    const size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
    std::string path = sp1 == std::string::npos || sp2 == std::string::npos ? "/" : request.substr(sp1 + 1, sp2 - sp1 - 1);
    Reply r{404, "text/plain", "not found"};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(path);
        if (auto it = replies_.find(path); it != replies_.end()) r = it->second;
    }
    const std::string head = "HTTP/1.1 " + std::to_string(r.status) + (r.status == 200 ? " OK" : " Error") +
                             "\r\nContent-Type: " + r.contentType + "\r\nContent-Length: " +
                             std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n";
    const std::string out = head + r.body;
    size_t sent = 0;
    while (sent < out.size()) {
        const int n = SSL_write(ssl, out.data() + sent, int(std::min<size_t>(out.size() - sent, 16384)));
        if (n <= 0) break;
        sent += size_t(n);
    }
    SSL_shutdown(ssl);
    SSL_free(ssl);
}

} // namespace peers
