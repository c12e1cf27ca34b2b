#include "platform/secrets.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace plat {

namespace {
constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kDirMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
} // namespace

// --- file ---

struct FileSecretStore::Loaded {
    bool ok = false;   // false when the file exists but cannot be read or parsed
    QJsonObject all;
};

FileSecretStore::FileSecretStore(QString filePath) : path_(std::move(filePath)) {}

FileSecretStore::Loaded FileSecretStore::load() const {
    QFile f(path_);
    if (!f.exists()) return {true, {}};
    if (!f.open(QIODevice::ReadOnly)) return {};
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return {};
    return {true, doc.object()};
}

bool FileSecretStore::save(const QJsonObject& all) const {
    const QString dir = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(dir) || !QFile::setPermissions(dir, kDirMode)) return false;
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // The temporary file is closed to others before any secret goes in.
    f.setPermissions(kFileMode);
    const QByteArray bytes = QJsonDocument(all).toJson(QJsonDocument::Compact);
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) return false;
    return QFile::setPermissions(path_, kFileMode);
}

bool FileSecretStore::set(const QString& key, const QString& value) {
    Loaded l = load();
    if (!l.ok) return false;
    l.all.insert(key, value);
    return save(l.all);
}

std::optional<QString> FileSecretStore::get(const QString& key) {
    const Loaded l = load();
    if (!l.ok) return std::nullopt;
    const auto it = l.all.constFind(key);
    if (it == l.all.constEnd() || !it->isString()) return std::nullopt;
    return it->toString();
}

bool FileSecretStore::remove(const QString& key) {
    Loaded l = load();
    if (!l.ok) return false;
    if (!l.all.contains(key)) return true;
    l.all.remove(key);
    return save(l.all);
}

// --- keychain ---

namespace {
// Runs a job to its end or until the time runs out; the job deletes itself
// when it finishes, even after we stopped waiting.
// onDone runs only while we still wait.
bool runJob(QKeychain::Job* job, int timeoutMs, QKeychain::Error* error,
            const std::function<void(QKeychain::Job*)>& onDone = {}) {
    QEventLoop loop;
    bool finished = false;
    QKeychain::Error result = QKeychain::OtherError;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* j) {
        finished = true;
        result = j->error();
        if (onDone) onDone(j);
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (error) *error = finished ? result : QKeychain::OtherError;
    return finished && result == QKeychain::NoError;
}
} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, int timeoutMs)
    : service_(std::move(service)), timeoutMs_(timeoutMs) {}

bool KeychainSecretStore::set(const QString& key, const QString& value) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    return runJob(job, timeoutMs_, nullptr);
}

std::optional<QString> KeychainSecretStore::get(const QString& key) {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setInsecureFallback(false);
    job->setKey(key);
    std::optional<QString> value;
    runJob(job, timeoutMs_, nullptr, [&value](QKeychain::Job* j) {
        if (j->error() == QKeychain::NoError) value = static_cast<QKeychain::ReadPasswordJob*>(j)->textData();
    });
    return value;
}

bool KeychainSecretStore::remove(const QString& key) {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setInsecureFallback(false);
    job->setKey(key);
    QKeychain::Error error = QKeychain::NoError;
    return runJob(job, timeoutMs_, &error) || error == QKeychain::EntryNotFound;
}

bool KeychainSecretStore::selfTest() {
    const QString key = QStringLiteral("solvane-probe");
    const QString value = QStringLiteral("probe");
    const bool ok = set(key, value) && get(key) == value;
    remove(key);
    return ok;
}

bool secretServiceRunning() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    if (bus.interface()->isServiceRegistered(name)) return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
}

QString defaultSecretsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Private/secrets.json");
}

std::unique_ptr<SecretStore> makeSecretStore(const QString& service, const QString& fallbackFile,
                                             std::function<bool()> keychainWorks) {
    if (!keychainWorks)
        keychainWorks = [service] { return secretServiceRunning() && KeychainSecretStore(service).selfTest(); };
    if (keychainWorks()) return std::make_unique<KeychainSecretStore>(service);
    return std::make_unique<FileSecretStore>(fallbackFile);
}

} // namespace plat
