#include "platform/tcp_socket.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

TcpSocket::TcpSocket(Scheduler& scheduler, Dispatcher& dispatcher) : scheduler_(scheduler), dispatcher_(dispatcher) {}

TcpSocket::~TcpSocket() { close(); }

const char* TcpSocket::name(ConnectResult r) {
    switch (r) {
    case ConnectResult::Connected: return "connected";
    case ConnectResult::Refused: return "refused";
    case ConnectResult::Timeout: return "timeout";
    case ConnectResult::Failed: return "failed";
    }
    return "?";
}

void TcpSocket::connect(const QString& host, quint16 port, int timeoutMs, ConnectCallback done) {
    close();
    const int attempt = nextAttempt_++;
    attempt_ = attempt;
    done_ = std::move(done);
    if (timeoutMs > 0)
        timer_ = scope_.performWithDelay(timeoutMs, [this, attempt] {
            timer_ = {};
            if (attempt_ == attempt) decide(ConnectResult::Timeout, false);
        });
    QHostAddress address;
    if (address.setAddress(host)) {
        startConnect(attempt, address, port);
        return;
    }
    lookupId_ = QHostInfo::lookupHost(host, &ctx_, [this, attempt, port](const QHostInfo& info) {
        lookupId_ = -1;
        if (attempt_ != attempt || decided_) return;
        QHostAddress chosen;
        for (const QHostAddress& a : info.addresses())
            if (chosen.isNull() || (a.protocol() == QAbstractSocket::IPv4Protocol &&
                                    chosen.protocol() != QAbstractSocket::IPv4Protocol))
                chosen = a;
        if (info.error() != QHostInfo::NoError || chosen.isNull()) decide(ConnectResult::Failed, false);
        else startConnect(attempt, chosen, port);
    });
}

void TcpSocket::startConnect(int attempt, const QHostAddress& address, quint16 port) {
    sockaddr_storage sa{};
    socklen_t len = 0;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&sa);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(port);
        const Q_IPV6ADDR raw = address.toIPv6Address();
        memcpy(&a6->sin6_addr, &raw, sizeof raw);
        len = sizeof *a6;
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&sa);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(port);
        a4->sin_addr.s_addr = htonl(address.toIPv4Address());
        len = sizeof *a4;
    }
    fd_ = ::socket(sa.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        decide(ConnectResult::Failed, true);
        return;
    }
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), len) == 0) {
        checkConnect();
        return;
    }
    if (errno != EINPROGRESS) {
        decide(errno == ECONNREFUSED ? ConnectResult::Refused : ConnectResult::Failed, true);
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, &ctx_, [this, attempt] {
        if (attempt_ == attempt && !decided_) checkConnect();
    });
}

void TcpSocket::checkConnect() {
    if (fd_ < 0) return;
    int soError = 0;
    socklen_t len = sizeof soError;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
    if (soError != 0) {
        decide(soError == ECONNREFUSED ? ConnectResult::Refused : ConnectResult::Failed, true);
        return;
    }
    notifier_.reset();
    socket_ = std::make_unique<QTcpSocket>();
    if (!socket_->setSocketDescriptor(fd_, QAbstractSocket::ConnectedState)) {
        socket_.reset();
        decide(ConnectResult::Failed, true);
        return;
    }
    fd_ = -1;   // the QTcpSocket owns it now
    decide(ConnectResult::Connected, true);
}

void TcpSocket::decide(ConnectResult r, bool later) {
    if (!attempt_ || decided_) return;
    decided_ = true;
    scope_.cancel(timer_);
    timer_ = {};
    if (r != ConnectResult::Connected) dropPending();
    const int attempt = attempt_;
    // Results found inside connect() or isWritable() are handed on later.
    if (later) QMetaObject::invokeMethod(&ctx_, [this, attempt, r] { deliver(attempt, r); }, Qt::QueuedConnection);
    else deliver(attempt, r);
}

void TcpSocket::deliver(int attempt, ConnectResult r) {
    if (attempt != attempt_) return;   // dropped meanwhile
    attempt_ = 0;
    decided_ = false;
    ConnectCallback fn = std::move(done_);
    done_ = nullptr;
    if (fn) dispatcher_.run("tcp connect", [&] { fn(r); });
}

bool TcpSocket::isWritable() {
    if (attempt_ && !decided_ && fd_ >= 0) {
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 0) == 1) checkConnect();
    }
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void TcpSocket::dropPending() {
    if (lookupId_ >= 0) QHostInfo::abortHostLookup(lookupId_);
    lookupId_ = -1;
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TcpSocket::close() {
    attempt_ = 0;
    decided_ = false;
    done_ = nullptr;
    scope_.cancel(timer_);
    timer_ = {};
    dropPending();
    if (socket_) {
        socket_->abort();
        socket_.reset();
    }
}

} // namespace plat
