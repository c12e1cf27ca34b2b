#pragma once
// Where the app keeps tokens and other secrets: the desktop's keychain when a
// secret service runs, else a file only the user can read, in the app's
// private data folder (never the documents folder). Values are never logged.
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace plat {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual bool set(const QString& key, const QString& value) = 0;
    virtual std::optional<QString> get(const QString& key) = 0;   // nullopt when missing or unreadable
    virtual bool remove(const QString& key) = 0;                  // true when the key is gone afterwards
    virtual QString backend() const = 0;                          // "keychain" or "file"
    // False when the store could not read the key, so that get()'s nullopt
    // does not mean "no entry": a caller must not overwrite what it never saw.
    virtual bool readable(const QString& key) { (void)key; return true; }
};

// A JSON object in one file, mode 0600 in a folder of mode 0700, replaced
// atomically on every change.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(QString filePath);
    bool set(const QString& key, const QString& value) override;
    std::optional<QString> get(const QString& key) override;
    bool remove(const QString& key) override;
    QString backend() const override { return QStringLiteral("file"); }
    bool readable(const QString& key) override;
    QString filePath() const { return path_; }

private:
    struct Loaded;
    Loaded load() const;
    bool save(const QJsonObject& all) const;
    QString path_;
};

// The platform keychain through qtkeychain. The keys it is made with are read
// once, when it is made (the only wait, bounded by timeoutMs, before any of
// the app's events run); get() answers from memory. set() and remove() change
// the memory at once and hand the write to the keychain without waiting:
// writes go out one after another in the order they were made, and a failed
// one is logged (key and reason, never the value) and kept in lastError().
// A key it was not made with reads as unreadable until it is set.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service, const QStringList& keys = {}, int timeoutMs = 3000);
    // Waits, at most timeoutMs, for writes still on their way.
    ~KeychainSecretStore() override;
    bool set(const QString& key, const QString& value) override;
    std::optional<QString> get(const QString& key) override;
    bool remove(const QString& key) override;
    QString backend() const override { return QStringLiteral("keychain"); }
    bool readable(const QString& key) override;
    // Writes handed in and not finished yet.
    int pendingWrites() const { return static_cast<int>(queue_.size()) + (writing_ ? 1 : 0); }
    // The last failed write ("" when none failed): its key and the keychain's reason.
    QString lastError() const { return lastError_; }
    // Writes, reads back and deletes a probe entry, waiting for each: true
    // when the keychain works. For the start-up's choice of store only.
    bool selfTest();

private:
    struct Cached {
        bool readable = false;
        std::optional<QString> value;   // nothing: no entry
    };
    struct Write {
        QString key;
        std::optional<QString> value;   // nothing: delete the entry
    };
    void enqueue(Write w);
    void startNext();

    QString service_;
    int timeoutMs_;
    std::map<QString, Cached> cache_;
    std::deque<Write> queue_;
    bool writing_ = false;
    QString lastError_;
    // Receives the jobs' signals; it goes with the store, so a job that
    // finishes later finds nobody to call.
    std::unique_ptr<QObject> receiver_ = std::make_unique<QObject>();
};

// True when a Secret Service answers on the session bus.
bool secretServiceRunning();
// The secrets file in the app's private data folder.
QString defaultSecretsFile();

// The keychain when the probe says a working secret service runs, else the file.
// The default probe asks the session bus and then tries the keychain once.
// The keychain store reads `keys` when it is made.
std::unique_ptr<SecretStore> makeSecretStore(const QString& service, const QString& fallbackFile,
                                             std::function<bool()> keychainWorks = {},
                                             const QStringList& keys = {});

} // namespace plat
