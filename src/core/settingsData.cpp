#include "core/settingsData.h"

#include "core/utils.h"
#include "platform/secrets.h"
#include "platform/storage.h"

#include <QJsonObject>
#include <QtDebug>
#include <QtGlobal>
#include <algorithm>

namespace {

enum class Repair { None, Value, GroupUserKind, GroupMidi };

struct KeyRule {
    const char* key;
    QJsonValue fresh;
    Repair repair;
    QJsonValue repairValue;   // for Repair::Value and the two groups
};

const QString kVersionKey = QStringLiteral("versionNo");

// The record's keys in creation order, with their fresh defaults and their
// repair when missing. Five repairs differ from the defaults on purpose:
// drawFPS, neuroAudioFeedback, interventionAudioName and the two chord volumes.
const std::vector<KeyRule>& keyRules() {
    static const std::vector<KeyRule> rules = {
        {"lastNormalPattern", "Stabilize", Repair::Value, "Stabilize"},
        {"versionNo", "", Repair::None, {}},   // the version text of the first start
        {"doSettle", 1, Repair::None, {}},
        {"averageBaseline", 10, Repair::None, {}},
        {"OperantConditioning", false, Repair::None, {}},
        {"lblFreqNames", true, Repair::None, {}},
        {"user_id", -100, Repair::Value, -100},
        {"user_token", "", Repair::Value, ""},
        {"userName", "", Repair::Value, ""},
        {"showWebPageOnStart", false, Repair::Value, false},
        {"userAcceptTerms", false, Repair::Value, false},
        {"isZazovo", "Zazovo", Repair::Value, "Zazovo"},
        {"drovanaLevelTime", 1, Repair::Value, 1},
        {"showChartToolTip", true, Repair::Value, true},
        {"showGaugeToolTip", true, Repair::Value, true},
        {"showStartStopHelp", true, Repair::Value, true},
        {"configureStartStopHelp", true, Repair::Value, true},
        {"configurePillarsHelp", true, Repair::Value, true},
        {"orvellEnabled", true, Repair::Value, true},
        {"isAutoTraining", true, Repair::Value, true},
        {"saveRawData", false, Repair::Value, false},
        {"saveSessionData", false, Repair::Value, false},
        {"emailCSV", false, Repair::Value, false},
        {"UserKind", "NormalUser", Repair::GroupUserKind, "NormalUser"},
        {"DefaultPage", "Breathing", Repair::GroupUserKind, "Breathing"},
        {"MainScreenMode", "BFVGauge", Repair::GroupUserKind, "BFVGauge"},
        {"pheno", true, Repair::None, {}},
        {"autoScreenshot", true, Repair::Value, true},
        {"rewardsFeedback", "Music", Repair::Value, "Music"},
        {"toneFreq", 3, Repair::Value, 3},
        {"showMarkers", true, Repair::None, {}},
        {"playTone", true, Repair::None, {}},
        {"breathingEnabled", true, Repair::GroupUserKind, true},
        {"interventionEnabled", false, Repair::GroupUserKind, false},
        {"interventionAudioName", "Orvell Meditation Vol 1", Repair::GroupUserKind, "Orvell Meditation"},
        {"drovanaEnabled", false, Repair::GroupUserKind, false},
        {"isPresetSession", true, Repair::Value, true},
        {"showOnBoarding", true, Repair::Value, true},
        {"cohoFeedback", true, Repair::Value, true},
        {"autoGain", false, Repair::Value, false},
        {"autoGainVolume", false, Repair::Value, false},
        {"drawFPS", true, Repair::Value, false},
        {"neuroAudioFeedback", true, Repair::Value, false},
        {"isNewSensorSettingsOn", false, Repair::Value, false},
        {"endSessionReportsAnimShow", false, Repair::None, {}},
        {"showCPT", false, Repair::Value, false},
        {"CPTAudioFeedback", true, Repair::Value, true},
        {"logOutFromORVServer", false, Repair::None, {}},
        {"onlineSession", true, Repair::Value, true},
        {"drovanaRunBy", "Zazovo", Repair::Value, "Zazovo"},
        {"brastelStudyMidiFeedbackOn", true, Repair::GroupMidi, true},
        {"chordFeedback", "positive", Repair::GroupMidi, "positive"},
        {"volumeFeedback", "lowToHigh", Repair::GroupMidi, "lowToHigh"},
        {"brastelStudyMidiVolumeMin", 25, Repair::GroupMidi, 20},
        {"brastelStudyMidiVolumeMax", 70, Repair::GroupMidi, 80},
    };
    return rules;
}

// The keys other modules add to the record: their types, no defaults.
const std::vector<std::pair<const char*, QJsonValue::Type>>& addedKeyTypes() {
    static const std::vector<std::pair<const char*, QJsonValue::Type>> types = {
        {"idToken", QJsonValue::String},   {"refreshToken", QJsonValue::String}, {"email", QJsonValue::String},
        {"firstName", QJsonValue::String}, {"lastName", QJsonValue::String},     {"isAdminUser", QJsonValue::Bool},
        {"lastMode", QJsonValue::String},  {"DotsBars", QJsonValue::Bool},       {"settingEnabled", QJsonValue::Bool},
    };
    return types;
}

// A stored value of a type other than its key's: a text where a number
// belongs, a number where a switch does. user_id holds a number or a text.
bool isWrongType(const QString& key, const QJsonValue& v) {
    if (v.isUndefined() || key == QLatin1String("user_id")) return false;
    for (const KeyRule& rule : keyRules())
        if (key == QLatin1String(rule.key)) return v.type() != rule.fresh.type();
    for (const auto& [name, type] : addedKeyTypes())
        if (key == QLatin1String(name)) return v.type() != type;
    return false;
}

// The key's fresh default; undefined for keys without one.
QJsonValue defaultOf(const QString& key) {
    for (const KeyRule& rule : keyRules())
        if (key == QLatin1String(rule.key)) return rule.fresh;
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace

SettingsData::SettingsData(Deps deps) : store_(deps.storage), secrets_(deps.secrets) {
    for (const QString& key : secretKeys()) persistedSecrets_.push_back({key, false, std::nullopt, std::nullopt, false});
}

const QStringList& SettingsData::secretKeys() {
    static const QStringList keys = {QStringLiteral("idToken"), QStringLiteral("refreshToken"),
                                     QStringLiteral("user_token")};
    return keys;
}

bool SettingsData::isSecret(const QString& key) { return secretKeys().contains(key); }

std::vector<std::pair<QString, QJsonValue>> SettingsData::freshRecord(const QString& versionText) {
    std::vector<std::pair<QString, QJsonValue>> out;
    out.reserve(keyRules().size());
    for (const KeyRule& rule : keyRules()) {
        const QString key = QString::fromLatin1(rule.key);
        out.emplace_back(key, key == kVersionKey ? QJsonValue(versionText) : rule.fresh);
    }
    return out;
}

SettingsData::Entry* SettingsData::find(const QString& key) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    return it == entries_.end() ? nullptr : &*it;
}

const SettingsData::Entry* SettingsData::find(const QString& key) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    return it == entries_.end() ? nullptr : &*it;
}

void SettingsData::assign(const QString& key, const QJsonValue& value) {
    if (Entry* e = find(key)) {
        e->second = value;
    } else {
        entries_.emplace_back(key, value);
    }
}

void SettingsData::erase(const QString& key) {
    std::erase_if(entries_, [&](const Entry& e) { return e.first == key; });
}

SettingsData::PersistedSecret* SettingsData::persisted(const QString& key) {
    for (PersistedSecret& secret : persistedSecrets_)
        if (secret.key == key) return &secret;
    return nullptr;
}

void SettingsData::noteSecretChange(const QString& key, const std::optional<QJsonValue>& value) {
    PersistedSecret* secret = persisted(key);
    if (secret && secret->unreadable && (!value || this->value(key) != *value)) secret->unreadable = false;
}

void SettingsData::loadFrom(const QJsonObject& stored) {
    entries_.clear();
    for (const KeyRule& rule : keyRules()) {
        const QString key = QString::fromLatin1(rule.key);
        const auto it = stored.constFind(key);
        if (it != stored.constEnd()) entries_.emplace_back(key, it.value());
    }
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        if (!find(it.key())) entries_.emplace_back(it.key(), it.value());

    // Secrets come from the secret store. A clear-text copy in an older file
    // is used only when the store has none, and leaves the file at the next save.
    for (PersistedSecret& secret : persistedSecrets_) {
        secret.unreadable = !secrets_.readable(secret.key);
        secret.value = secret.unreadable ? std::nullopt : secrets_.get(secret.key);
        secret.known = !secret.unreadable;
        if (secret.unreadable) qWarning().noquote() << "settings: the secret store cannot read" << secret.key;
        const auto clear = stored.constFind(secret.key);
        secret.clearInFile = clear != stored.constEnd() ? std::optional<QJsonValue>(clear.value()) : std::nullopt;
        if (secret.value) assign(secret.key, QJsonValue(*secret.value));
    }
}

void SettingsData::repair() {
    for (const KeyRule& rule : keyRules()) {
        const QString key = QString::fromLatin1(rule.key);
        if (rule.repair == Repair::Value && !has(key)) assign(key, rule.repairValue);
    }
    assign(QStringLiteral("isZazovo"), QStringLiteral("Zazovo"));
    const auto group = [this](Repair which, const char* trigger) {
        if (has(QString::fromLatin1(trigger))) return;
        for (const KeyRule& rule : keyRules())
            if (rule.repair == which) assign(QString::fromLatin1(rule.key), rule.repairValue);
    };
    group(Repair::GroupUserKind, "UserKind");
    group(Repair::GroupMidi, "brastelStudyMidiFeedbackOn");
}

// Runs once per installation, when the marker is stored as exactly false.
// Besides the legacy server's facts it clears the gateway tokens, so that no
// one stays logged in under an empty user name.
bool SettingsData::oneTimeLogOut() {
    const Entry* marker = find(QStringLiteral("logOutFromORVServer"));
    if (!marker || !marker->second.isBool() || marker->second.toBool()) return false;
    assign(QStringLiteral("logOutFromORVServer"), true);
    for (const char* key : {"userName", "user_token", "user_id"}) assign(QString::fromLatin1(key), QString());
    for (const char* key : {"idToken", "refreshToken"}) {
        const QString k = QString::fromLatin1(key);
        // A token the store could not read is cleared too: it must not come
        // back at a later start under the emptied user name.
        if (has(k) || persisted(k)->unreadable) assign(k, QString());
    }
    // The log-out's clearing is meant, also for tokens the store could not read.
    for (PersistedSecret& secret : persistedSecrets_) secret.unreadable = false;
    return true;
}

SettingsData::StartResult SettingsData::loadAtStart(const QString& versionText) {
    StartResult result;
    // Present but not a JSON object: kept aside rather than overwritten unseen.
    const plat::Storage::Rewrite file = store_.readForRewrite(QString::fromLatin1(kFileName), plat::Storage::JsonShape::Object);
    const std::optional<QJsonObject> stored =
        file.readable ? std::optional<QJsonObject>(file.doc->object()) : std::nullopt;
    result.existed = stored.has_value();
    if (stored) {
        loadFrom(*stored);
    } else {
        entries_ = freshRecord(versionText);
        save();
    }
    repair();
    result.loggedOut = oneTimeLogOut();
    result.isLogin = isLogin();
    result.saved = save();
    return result;
}

bool SettingsData::has(const QString& key) const { return find(key) != nullptr; }

QJsonValue SettingsData::value(const QString& key) const {
    const Entry* e = find(key);
    return e ? e->second : QJsonValue(QJsonValue::Undefined);
}

QJsonValue SettingsData::typedValue(const QString& key) const {
    const QJsonValue v = value(key);
    return isWrongType(key, v) ? defaultOf(key) : v;
}

bool SettingsData::getBool(const QString& key, bool fallback) const {
    const QJsonValue v = typedValue(key);
    return v.isBool() ? v.toBool() : fallback;
}

QString SettingsData::getString(const QString& key, const QString& fallback) const {
    const QJsonValue v = typedValue(key);
    if (v.isString()) return v.toString();
    if (v.isDouble()) return utils::numberToText(v.toDouble());
    return fallback;
}

double SettingsData::getNumber(const QString& key, double fallback) const {
    const QJsonValue v = typedValue(key);
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok) return d;
    }
    return fallback;
}

QStringList SettingsData::keys() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(entries_.size()));
    for (const Entry& e : entries_) out.push_back(e.first);
    return out;
}

QJsonObject SettingsData::toJson() const {
    QJsonObject out;
    for (const Entry& e : entries_) out.insert(e.first, e.second);
    return out;
}

bool SettingsData::isLogin() const {
    const QJsonValue v = value(QStringLiteral("idToken"));
    return v.isString() && !v.toString().isEmpty();
}

void SettingsData::overrideInMemory(const QString& key, const QJsonValue& value) {
    if (!overrides_.count(key)) {
        const Entry* e = find(key);
        overrides_[key] = e ? std::optional<QJsonValue>(e->second) : std::nullopt;
    }
    setInMemory(key, value);
}

bool SettingsData::set(const QString& key, const QJsonValue& value) {
    overrides_.erase(key);
    setInMemory(key, value);
    return save();
}

bool SettingsData::remove(const QString& key) {
    removeInMemory(key);
    return save();
}

void SettingsData::setInMemory(const QString& key, const QJsonValue& value) {
    if (value.isUndefined()) {
        removeInMemory(key);
    } else {
        noteSecretChange(key, value);
        assign(key, value);
    }
}

void SettingsData::removeInMemory(const QString& key) {
    noteSecretChange(key, std::nullopt);
    erase(key);
}

void SettingsData::restoreFromStored(const QStringList& keys) {
    const std::optional<QJsonObject> stored = store_.loadTable(QString::fromLatin1(kFileName));
    for (const QString& key : keys) {
        overrides_.erase(key);
        std::optional<QJsonValue> v;
        if (isSecret(key)) {
            // What the store could not read stays as it is in memory.
            if (persisted(key)->unreadable || !secrets_.readable(key)) continue;
            if (const auto s = secrets_.get(key)) v = QJsonValue(*s);
        } else if (stored && stored->contains(key)) {
            v = stored->value(key);
        }
        if (v) {
            assign(key, *v);
        } else {
            erase(key);
        }
    }
}

bool SettingsData::storeInFile(const QJsonObject& values) {
    std::optional<QJsonObject> stored = store_.loadTable(QString::fromLatin1(kFileName));
    if (!stored) return false;
    for (auto it = values.begin(); it != values.end(); ++it)
        if (!isSecret(it.key())) stored->insert(it.key(), it.value());
    return store_.saveTable(*stored, QString::fromLatin1(kFileName));
}

QString SettingsData::secretText(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isDouble()) return utils::numberToText(v.toDouble());
    return {};
}

bool SettingsData::save() {
    bool ok = true;
    // Secrets first, so that the file below knows which moves succeeded.
    for (PersistedSecret& secret : persistedSecrets_) {
        const Entry* e = find(secret.key);
        const std::optional<QString> wanted = e ? std::optional<QString>(secretText(e->second)) : std::nullopt;
        if (secret.unreadable || (secret.known && secret.value == wanted)) continue;
        if (wanted ? secrets_.set(secret.key, *wanted) : secrets_.remove(secret.key)) {
            secret.known = true;
            secret.value = wanted;
            secret.clearInFile.reset();
        } else {
            ok = false;
        }
    }
    QJsonObject file;
    for (const Entry& e : entries_)
        if (!isSecret(e.first)) file.insert(e.first, e.second);
    // Temporary values stay in memory: the file keeps the user's own.
    for (const auto& [key, kept] : overrides_) {
        if (isSecret(key)) continue;
        if (kept) file.insert(key, *kept);
        else file.remove(key);
    }
    // A token an older file held in clear text leaves it only once the secret
    // store has it; nothing new is ever written there in clear text.
    for (const PersistedSecret& secret : persistedSecrets_)
        if (secret.clearInFile) file.insert(secret.key, *secret.clearInFile);
    if (!store_.saveTable(file, QString::fromLatin1(kFileName))) ok = false;
    return ok;
}
