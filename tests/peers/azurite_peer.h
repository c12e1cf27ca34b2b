#pragma once
// The blob store emulator (npm azurite, installed by scripts/install.sh) as
// a child process on 127.0.0.1 with a free port, a temporary data folder and
// telemetry off; stopped by its own process id. It checks every Shared Key
// signature as the real service does. The account is the emulator's
// documented development account.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace peers {

class AzuritePeer {
public:
    static constexpr const char* kAccount = "devstoreaccount1";
    // The emulator's published development key.
    static constexpr const char* kKey =
        "Eby8vdM02xNOcqFlqUwJPLlmEtlCDXJ1OUzFT50uSRZ6IFsuFq2UVErCz4I6tq/K1SZFPTOtr/KBHBeksoGMGw==";

    AzuritePeer() = default;
    ~AzuritePeer();
    AzuritePeer(const AzuritePeer&) = delete;
    AzuritePeer& operator=(const AzuritePeer&) = delete;

    // Starts it and waits (real time, at most 20 s) until it accepts
    // connections; false with a reason in error() otherwise.
    bool start();
    void stop();
    static bool isInstalled();

    int port() const { return port_; }
    // The blob service address of the account, path-style: "http://127.0.0.1:PORT/devstoreaccount1".
    QString blobUrl() const;
    QString error() const { return error_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
    QString error_;
};

} // namespace peers
