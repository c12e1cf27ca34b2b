#pragma once
// A TCP client socket with a connect time-out on the app's scheduler and a
// writability test that does not wait.
//
// connect() returns at once; its callback runs exactly once, later (never
// inside connect() or isWritable()) and through the Dispatcher, with
// Connected, Refused, Timeout (the scheduler's time ran out first; the
// attempt is dropped) or Failed (host not found, no route and the like).
// Calling connect() or close() while an attempt is under way drops that
// attempt without calling back.
//
// The connect itself is a non-blocking system connect that this class
// watches, so that isWritable() can ask the system at any moment, with the
// event loop running or not; once connected the descriptor is handed to a
// QTcpSocket.
#include "platform/dispatch.h"
#include "platform/scheduler.h"
#include "platform/scope.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QHostAddress;
class QSocketNotifier;
class QTcpSocket;

namespace plat {

class TcpSocket {
public:
    enum class ConnectResult { Connected, Refused, Timeout, Failed };
    using ConnectCallback = std::function<void(ConnectResult)>;

    TcpSocket(Scheduler& scheduler, Dispatcher& dispatcher);
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    void connect(const QString& host, quint16 port, int timeoutMs, ConnectCallback done);
    // True when connected and ready for writing; looks once, never waits.
    bool isWritable();
    void close();
    bool isConnecting() const { return attempt_ != 0; }
    QTcpSocket* socket() const { return socket_.get(); }   // once connected

    static const char* name(ConnectResult r);

private:
    void startConnect(int attempt, const QHostAddress& address, quint16 port);
    void checkConnect();
    void decide(ConnectResult r, bool later);
    void deliver(int attempt, ConnectResult r);
    void dropPending();

    Scheduler& scheduler_;
    Dispatcher& dispatcher_;
    std::unique_ptr<QTcpSocket> socket_;
    std::unique_ptr<QSocketNotifier> notifier_;
    int fd_ = -1;            // while connecting
    int lookupId_ = -1;
    TimerHandle timer_;
    int attempt_ = 0;        // the attempt under way, 0 when none
    bool decided_ = false;   // its result is known and on its way
    int nextAttempt_ = 1;
    ConnectCallback done_;
    QObject ctx_;            // context of queued results; they die with this object
    Scope scope_{scheduler_};   // the time-out
};

} // namespace plat
