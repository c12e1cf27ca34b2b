/*
 * Keeps one JSON record of app starts and messages in storage. Construction either continues the
 * stored record, raising its start count, or begins a new one once the count has reached
 * kStartsPerLog; after that, each change rewrites the whole record.
 */
#include "core/deviceLog.h"

#include "platform/scheduler.h"
#include "platform/storage.h"

#include <QJsonArray>

namespace core {

DeviceLog::DeviceLog(Deps deps) : storage_(deps.storage) {
    const DeviceLogFacts& facts = deps.facts;
    const QString name = QString::fromLatin1(kFileName);
    // An unreadable log is kept aside before a fresh one replaces it.
    const plat::Storage::Rewrite stored = storage_.readForRewrite(name, plat::Storage::JsonShape::Object);
    const std::optional<QJsonObject> loaded =
        stored.readable ? std::optional<QJsonObject>(stored.doc->object()) : std::nullopt;
    // A stored record without a numeric count is taken as having one start; 0 stands for no usable
    // record.
    const int count = loaded ? loaded->value(QStringLiteral("count")).toInt(1) : 0;
    if (!loaded || count >= kStartsPerLog) {
        record_ = QJsonObject{
            {QStringLiteral("deviceInfo"), facts.deviceInfo},
            {QStringLiteral("appVersion"), facts.appVersion},
            {QStringLiteral("email"), facts.userName},
            {QStringLiteral("curTime"), deps.scheduler.date(QStringLiteral("%H:%M:%S"))},
            {QStringLiteral("count"), 1},
            {QStringLiteral("log"), QJsonArray()},
        };
        save();
        return;
    }
    record_ = *loaded;
    record_.insert(QStringLiteral("count"), count + 1);
    if (!record_.value(QStringLiteral("log")).isArray()) record_.insert(QStringLiteral("log"), QJsonArray());
    // Saving the separator also writes the raised count, as addLogMsg() stores the full record.
    addLogMsg(separator());
}

void DeviceLog::updateLogTbl(const QJsonObject& fields) {
    // Existing keys are overwritten, including "count" and "log" if the caller passes them.
    for (auto it = fields.begin(); it != fields.end(); ++it) record_.insert(it.key(), it.value());
    save();
}

void DeviceLog::addLogMsg(const QString& text) {
    if (text.isEmpty()) return;
    QJsonArray log = record_.value(QStringLiteral("log")).toArray();
    log.append(text);
    // The array taken out is a copy, so it must be put back.
    record_.insert(QStringLiteral("log"), log);
    save();
}

void DeviceLog::save() { storage_.saveTable(record_, QString::fromLatin1(kFileName)); }

} // namespace core
