/*
 * Keeps secrets in a JSON file or in the desktop keychain, and chooses between the two. The file
 * store loads the whole object for each call and writes it back whole for a change, so a failed
 * load stops the change before it can drop other entries. The keychain store fills a cache in its
 * constructor, answers from it, and passes changes to a queue that has one job running at a time.
 * Start-up reads, the self test and the destructor wait in local event loops with a time limit,
 * while ordinary writes finish through the app's own loop.
 */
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
#include <QtDebug>
#include <vector>
#include <qt6keychain/keychain.h>

namespace plat {

namespace {
constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder needs the execute bit as well, or its owner could not open the files in it.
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
    // A file that does not exist yet is an empty store, so the first set() can create it. The bare
    // {} returns below leave ok false, which keeps a damaged or locked file from being taken for
    // an empty one.
    if (!f.exists()) return {true, {}};
    if (!f.open(QIODevice::ReadOnly)) return {};
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return {};
    return {true, doc.object()};
}

bool FileSecretStore::save(const QJsonObject& all) const {
    const QString dir = QFileInfo(path_).absolutePath();
    // mkpath also succeeds for a folder that is already there, so the mode is applied again on
    // each save.
    if (!QDir().mkpath(dir) || !QFile::setPermissions(dir, kDirMode)) return false;
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // The temporary file is closed to others before any secret goes in.
    f.setPermissions(kFileMode);
    const QByteArray bytes = QJsonDocument(all).toJson(QJsonDocument::Compact);
    // After a short write the temporary file is dropped and the previous secrets stay as they
    // were.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) return false;
    // The new contents are already in place here, so false means only that the mode could not be
    // set.
    return QFile::setPermissions(path_, kFileMode);
}

bool FileSecretStore::set(const QString& key, const QString& value) {
    Loaded l = load();
    if (!l.ok) return false;
    l.all.insert(key, value);
    return save(l.all);
}

bool FileSecretStore::readable(const QString& key) {
    // An entry that is no text reads as nothing, yet it is there: not to be written over unseen.
    const Loaded l = load();
    const auto it = l.all.constFind(key);
    // With {"a": 5} in the file, "a" is not readable but "b" is, though get() returns nullopt for
    // both. After a failed load the object is empty, so ok has to be tested too.
    return l.ok && (it == l.all.constEnd() || it->isString());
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
    // The key is already gone, which counts as success and needs no rewrite.
    if (!l.all.contains(key)) return true;
    l.all.remove(key);
    return save(l.all);
}

// --- keychain ---

namespace {
// Runs jobs to their ends or until the time runs out, waiting in a local
// event loop: only for the start-up, before any of the app's events run.
// Each job deletes itself when it finishes, even after we stopped waiting;
// onDone runs only while we still wait.
void runJobsBlocking(const std::vector<QKeychain::Job*>& jobs, int timeoutMs,
                     const std::function<void(QKeychain::Job*)>& onDone) {
    QEventLoop loop;
    std::size_t open = jobs.size();
    for (QKeychain::Job* job : jobs) {
        // The loop is the connection's context object: once it is destroyed the connection goes
        // with it, so a job that finishes late cannot reach the locals captured by reference.
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* j) {
            if (onDone) onDone(j);
            if (--open == 0) loop.quit();
        });
        job->setAutoDelete(true);
    }
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    for (QKeychain::Job* job : jobs) job->start();
    // With no jobs, or with all of them finished during start(), nothing would end the loop before
    // the timeout, so it is not entered.
    if (open > 0) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// A job's outcome; an unfinished job reads as OtherError.
QKeychain::Error runJobBlocking(QKeychain::Job* job, int timeoutMs,
                                const std::function<void(QKeychain::Job*)>& onDone = {}) {
    QKeychain::Error error = QKeychain::OtherError;
    runJobsBlocking({job}, timeoutMs, [&](QKeychain::Job* j) {
        error = j->error();
        if (onDone) onDone(j);
    });
    return error;
}

template <typename JobT> JobT* makeJob(const QString& service, const QString& key) {
    auto* job = new JobT(service);
    // Without a working keychain the job must fail rather than store the secret in plain text.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}
} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, const QStringList& keys, int timeoutMs)
    : service_(std::move(service)), timeoutMs_(timeoutMs) {
    std::vector<QKeychain::Job*> jobs;
    for (const QString& key : keys) {
        // A key listed twice is read once: "a", "b", "a" makes two jobs.
        if (cache_.count(key)) continue;
        // Starts as unreadable and stays so if the read fails or does not finish in time.
        cache_[key] = Cached{};
        jobs.push_back(makeJob<QKeychain::ReadPasswordJob>(service_, key));
    }
    // All reads wait together, so the start-up waits at most timeoutMs.
    runJobsBlocking(jobs, timeoutMs_, [this](QKeychain::Job* j) {
        Cached& c = cache_[j->key()];
        if (j->error() == QKeychain::NoError) {
            c = Cached{true, static_cast<QKeychain::ReadPasswordJob*>(j)->textData()};
        } else if (j->error() == QKeychain::EntryNotFound) {
            // The keychain answered and has no entry, so the key counts as readable and a caller
            // may write it.
            c = Cached{true, std::nullopt};
        } else {
            qWarning().noquote() << "secrets: could not read" << j->key() << "from the keychain:" << j->errorString();
        }
    });
}

KeychainSecretStore::~KeychainSecretStore() {
    if (pendingWrites() == 0) return;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs_, &loop, &QEventLoop::quit);
    QTimer poll;
    // The members still exist while the destructor's body runs, so each finished job goes on
    // starting the next one from the queue. The poll only watches for the count to reach zero.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pendingWrites() == 0) loop.quit();
    });
    poll.start(5);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (pendingWrites() > 0)
        qWarning("secrets: %d keychain write(s) did not finish before the app ended", pendingWrites());
}

// True means the value is cached and queued, not yet stored; a later failure shows up only in the
// log and lastError().
bool KeychainSecretStore::set(const QString& key, const QString& value) {
    cache_[key] = Cached{true, value};
    enqueue({key, value});
    return true;
}

std::optional<QString> KeychainSecretStore::get(const QString& key) {
    const auto it = cache_.find(key);
    return it == cache_.end() ? std::nullopt : it->second.value;
}

bool KeychainSecretStore::remove(const QString& key) {
    // The entry is kept with no value instead of being erased, since readable() is false for a key
    // missing from the cache.
    cache_[key] = Cached{true, std::nullopt};
    enqueue({key, std::nullopt});
    return true;
}

bool KeychainSecretStore::readable(const QString& key) {
    const auto it = cache_.find(key);
    return it != cache_.end() && it->second.readable;
}

// A write already running has left the queue and is not replaced. Setting a=1, b=2, a=3, a=4 while
// a=1 runs leaves b=2, a=4 waiting, so the last value still lands last.
void KeychainSecretStore::enqueue(Write w) {
    // A later write of a key replaces its earlier ones still waiting.
    std::erase_if(queue_, [&](const Write& q) { return q.key == w.key; });
    queue_.push_back(std::move(w));
    startNext();
}

void KeychainSecretStore::startNext() {
    // Called for each new write and after each finished one; the flag keeps a single job running,
    // which preserves the order.
    if (writing_ || queue_.empty()) return;
    const Write w = std::move(queue_.front());
    queue_.pop_front();
    QKeychain::Job* job = nullptr;
    if (w.value) {
        auto* write = makeJob<QKeychain::WritePasswordJob>(service_, w.key);
        write->setTextData(*w.value);
        job = write;
    } else {
        job = makeJob<QKeychain::DeletePasswordJob>(service_, w.key);
    }
    writing_ = true;
    // Copied into the lambda because w is gone by the time the job finishes.
    const bool removing = !w.value;
    QObject::connect(job, &QKeychain::Job::finished, receiver_.get(), [this, removing](QKeychain::Job* j) {
        writing_ = false;
        const QKeychain::Error e = j->error();
        // Removing an entry that was never there leaves the wanted state, so it is no error.
        if (e != QKeychain::NoError && !(removing && e == QKeychain::EntryNotFound)) {
            lastError_ = (removing ? QStringLiteral("could not remove ") : QStringLiteral("could not write ")) + j->key() +
                         QStringLiteral(": ") + j->errorString();
            qWarning().noquote() << "secrets: keychain:" << lastError_;
        }
        // Runs after a failure too, so one failed write does not hold up those behind it.
        startNext();
    });
    job->setAutoDelete(true);
    job->start();
}

// Waits up to three times, each for at most timeoutMs_. A step that runs out of time reads as
// OtherError, or leaves back empty, and so fails the test.
bool KeychainSecretStore::selfTest() {
    const QString key = QStringLiteral("solvane-probe");
    const QString value = QStringLiteral("probe");
    auto* write = makeJob<QKeychain::WritePasswordJob>(service_, key);
    write->setTextData(value);
    bool ok = runJobBlocking(write, timeoutMs_) == QKeychain::NoError;
    if (ok) {
        std::optional<QString> back;
        runJobBlocking(makeJob<QKeychain::ReadPasswordJob>(service_, key), timeoutMs_, [&back](QKeychain::Job* j) {
            if (j->error() == QKeychain::NoError) back = static_cast<QKeychain::ReadPasswordJob*>(j)->textData();
        });
        ok = back == value;
    }
    // Done even when the write reported failure, since one that timed out may still have stored
    // the probe. Its own result does not change the answer.
    runJobBlocking(makeJob<QKeychain::DeletePasswordJob>(service_, key), timeoutMs_);
    return ok;
}

bool secretServiceRunning() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    if (bus.interface()->isServiceRegistered(name)) return true;
    // A service that is not running yet still counts if the bus can start it on demand.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
}

QString defaultSecretsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Private/secrets.json");
}

std::unique_ptr<SecretStore> makeSecretStore(const QString& service, const QString& fallbackFile,
                                             std::function<bool()> keychainWorks, const QStringList& keys) {
    // A probe passed in replaces both default checks. The store made here has no keys, so its
    // constructor reads nothing and does not wait, and it is made only if a service was found.
    if (!keychainWorks)
        keychainWorks = [service] { return secretServiceRunning() && KeychainSecretStore(service).selfTest(); };
    if (keychainWorks()) return std::make_unique<KeychainSecretStore>(service, keys);
    return std::make_unique<FileSecretStore>(fallbackFile);
}

} // namespace plat
