#pragma once
// The settings record: the app's one persistent map of user settings, log-in
// facts and one-time flags. Every module reads the in-memory record; a writer
// changes a key and saves the whole record at once ("settingsData.json" in
// the documents folder, written atomically). The secrets of the record
// (gateway and legacy-server tokens) live in memory like every other key but
// are persisted only through the secret store, never in the JSON file.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <map>
#include <vector>

namespace plat {
class SecretStore;
class Storage;
} // namespace plat

class SettingsData {
public:
    static constexpr const char* kFileName = "settingsData.json";

    struct Deps {
        plat::Storage& storage;        // "settingsData.json" in the documents folder
        plat::SecretStore& secrets;    // the tokens, kept apart from the file
    };
    explicit SettingsData(Deps deps);

    struct StartResult {
        bool existed = false;    // "settingsData.json" was there (not the first start)
        bool loggedOut = false;  // the one-time log-out ran
        bool isLogin = false;    // a gateway token is held after the repairs
        bool saved = false;      // the repaired record was saved
    };
    // The start-up's load: load the stored record (its secrets from the
    // secret store), or create a fresh one and save it; repair it key by key,
    // force isZazovo, apply the two group repairs, run the one-time log-out
    // (which also clears the gateway tokens), decide the log-in state and
    // save the whole record. versionText is the fresh record's versionNo.
    StartResult loadAtStart(const QString& versionText);

    // --- reading ---
    bool has(const QString& key) const;
    // The value as stored, or an undefined value when the key is missing.
    QJsonValue value(const QString& key) const;
    // The typed reads. A stored value of another type than its key's (a text
    // where a number belongs) reads as the key's fresh default, or as
    // `fallback` for a key without one; it stays stored as it is until a
    // writer changes the key.
    // A missing or non-boolean key reads as `fallback` (off). Note that a
    // missing endSessionReportsAnimShow means "play the tour": ask
    // endSessionReportsTourPending() for it.
    bool getBool(const QString& key, bool fallback = false) const;
    // Texts as stored, numbers in the app's number form; otherwise `fallback`.
    QString getString(const QString& key, const QString& fallback = {}) const;
    // Numbers, and texts that hold a whole number form where the key takes
    // a text; otherwise `fallback`.
    double getNumber(const QString& key, double fallback = 0) const;
    // Keys in creation order (the record's own keys first, in table order,
    // then the others in the order they came).
    QStringList keys() const;
    int size() const { return static_cast<int>(entries_.size()); }
    // The whole in-memory record, secrets included: never write it anywhere.
    QJsonObject toJson() const;
    // A gateway identity token is held.
    bool isLogin() const;
    bool endSessionReportsTourPending() const { return !has(QStringLiteral("endSessionReportsAnimShow")); }

    // --- writing ---
    // Changes the key and saves the whole record; false when the save failed
    // (the change stays in memory). A secret the store could not read at the
    // start is written only once it is removed or set to a new value here.
    bool set(const QString& key, const QJsonValue& value);
    bool remove(const QString& key);
    // Changes in memory only, left to the next whole save by any writer (the
    // start-up's showOnBoarding, the study page's temporary muting, the
    // assessment's reward sound at a session start).
    void setInMemory(const QString& key, const QJsonValue& value);
    void removeInMemory(const QString& key);
    // A temporary value in memory that no save ever stores: every whole save
    // writes the value the key held before (the study page mutes the session
    // feedback this way). set() of the key or restoreFromStored() ends it.
    void overrideInMemory(const QString& key, const QJsonValue& value);
    // Puts the stored values of these keys back in memory (a key missing
    // from the stored record is removed), undoing in-memory-only changes.
    void restoreFromStored(const QStringList& keys);
    // Writes these keys into the stored file as it is now (read afresh; every
    // other key keeps what the file holds), leaving the in-memory record
    // alone. For writers that must not store in-memory-only changes of other
    // keys. Secrets are never written here. False when the file could not be
    // read as a record or not written.
    bool storeInFile(const QJsonObject& values);
    // Saves the whole record: the file without the secrets, each secret
    // through the secret store. False when any part could not be written.
    bool save();

    // --- the record's shape ---
    static const QStringList& secretKeys();    // idToken, refreshToken, user_token
    static bool isSecret(const QString& key);
    // A fresh record's keys and defaults, in creation order.
    static std::vector<std::pair<QString, QJsonValue>> freshRecord(const QString& versionText);

private:
    using Entry = std::pair<QString, QJsonValue>;
    Entry* find(const QString& key);
    const Entry* find(const QString& key) const;
    void assign(const QString& key, const QJsonValue& value);
    void erase(const QString& key);
    struct PersistedSecret;
    PersistedSecret* persisted(const QString& key);
    // A caller's change of a secret (nothing: a removal). One the store could
    // not read becomes the caller's to write once it is removed or set to a
    // value other than the one in memory (a repair's default set again is
    // no change).
    void noteSecretChange(const QString& key, const std::optional<QJsonValue>& value);
    void repair();
    bool oneTimeLogOut();
    void loadFrom(const QJsonObject& stored);
    // The value, or the key's default in place of one of the wrong type.
    QJsonValue typedValue(const QString& key) const;
    static QString secretText(const QJsonValue& v);

    plat::Storage& store_;
    plat::SecretStore& secrets_;
    std::vector<Entry> entries_;
    // Keys under overrideInMemory, with the value a save writes (none: absent).
    std::map<QString, std::optional<QJsonValue>> overrides_;
    // What the secret store holds, to write only what changed.
    struct PersistedSecret {
        QString key;
        bool known = false;              // false: not read yet, so the next save writes it
        std::optional<QString> value;    // nothing: no entry in the store
        // The clear-text copy an older file held; it stays in the file until
        // the secret store has taken the token, so a failed move loses nothing.
        std::optional<QJsonValue> clearInFile;
        // The store could not read it at the start: saves leave it alone
        // (a locked keychain must not lose its token to a repair's default)
        // until this run changes it on purpose.
        bool unreadable = false;
    };
    std::vector<PersistedSecret> persistedSecrets_;
};
