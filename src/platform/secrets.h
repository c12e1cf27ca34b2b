#pragma once
// Where the app keeps tokens and other secrets: the desktop's keychain when a
// secret service runs, else a file only the user can read, in the app's
// private data folder (never the documents folder). Values are never logged.
#include <QJsonObject>
#include <QString>
#include <functional>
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
    QString filePath() const { return path_; }

private:
    struct Loaded;
    Loaded load() const;
    bool save(const QJsonObject& all) const;
    QString path_;
};

// The platform keychain through qtkeychain. Its jobs are asynchronous; each
// call waits for its job in a local event loop, at most timeoutMs.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service, int timeoutMs = 3000);
    bool set(const QString& key, const QString& value) override;
    std::optional<QString> get(const QString& key) override;
    bool remove(const QString& key) override;
    QString backend() const override { return QStringLiteral("keychain"); }
    // Writes, reads back and deletes a probe entry: true when the keychain works.
    bool selfTest();

private:
    QString service_;
    int timeoutMs_;
};

// True when a Secret Service answers on the session bus.
bool secretServiceRunning();
// The secrets file in the app's private data folder.
QString defaultSecretsFile();

// The keychain when the probe says a working secret service runs, else the file.
// The default probe asks the session bus and then tries the keychain once.
std::unique_ptr<SecretStore> makeSecretStore(const QString& service, const QString& fallbackFile,
                                             std::function<bool()> keychainWorks = {});

} // namespace plat
