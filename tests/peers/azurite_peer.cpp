/*
 * Runs the blob emulator as a child process and reports it ready only once a TCP connection to its
 * port succeeds. start() takes a free port, launches the program and polls it, with up to three
 * attempts, each on a newly picked port. stop() ends the process and is also called after a failed
 * attempt and by the destructor, so it may be called with nothing running.
 */
#include "peers/azurite_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <signal.h>

namespace peers {

namespace {
QString binary() { return QStringLiteral(SOLVANE_NODE_MODULES "/.bin/azurite-blob"); }

// Port 0 lets the system choose; 0 is returned on failure. The socket closes on return, so another
// program can take the port before the emulator does, which is one reason start() tries again.
int freePort() {
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
    return s.serverPort();
}
} // namespace

bool AzuritePeer::isInstalled() { return QFileInfo(binary()).isExecutable(); }

AzuritePeer::~AzuritePeer() { stop(); }

QString AzuritePeer::blobUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(QLatin1String(kAccount));
}

bool AzuritePeer::start() {
    if (!isInstalled()) {
        error_ = QStringLiteral("azurite is not installed (scripts/install.sh)");
        return false;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = freePort();
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::MergedChannels);
        process_->start(binary(), {QStringLiteral("--blobHost"), QStringLiteral("127.0.0.1"), QStringLiteral("--blobPort"),
                                   QString::number(port_), QStringLiteral("--location"), dir_.path(),
                                   QStringLiteral("--silent"), QStringLiteral("--disableTelemetry")});
        if (!process_->waitForStarted(5000)) {
            error_ = QStringLiteral("azurite did not start");
            continue;
        }
        QElapsedTimer t;
        t.start();
        // A process that exits early ends the loop at once, without using up the 20 s.
        while (t.elapsed() < 20000 && process_->state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(port_));
            if (probe.waitForConnected(200)) return true;
            QThread::msleep(100);
        }
        error_ = QStringLiteral("azurite did not listen: ") + QString::fromUtf8(process_->readAll());
        stop();
    }
    return false;
}

void AzuritePeer::stop() {
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
        const qint64 pid = process_->processId();
        // kill() with pid 0 would signal the caller's whole process group, hence the check.
        if (pid > 0) ::kill(pid_t(pid), SIGTERM);
        if (!process_->waitForFinished(5000) && pid > 0) {
            ::kill(pid_t(pid), SIGKILL);
            process_->waitForFinished(2000);
        }
    }
    process_.reset();
}

} // namespace peers
