#include "cloud/serviceConfig.h"

#include "platform/storage.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonParseError>

namespace cloud {

ServiceConfig::LoadResult ServiceConfig::load(const plat::Storage& storage, const QString& path) {
    LoadResult out;
    const QString file = QDir::current().absoluteFilePath(path);
    if (!storage.exists(file)) return out;
    out.found = true;
    const std::optional<QByteArray> bytes = storage.readBytes(file);
    if (!bytes) {
        out.error = QStringLiteral("cannot read the configuration file %1").arg(path);
        return out;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The parser's message names a position, never the text around it.
        out.error = QStringLiteral("the configuration file %1 is not valid JSON (%2 at offset %3)")
                        .arg(path, parseError.errorString())
                        .arg(parseError.offset);
        return out;
    }
    if (!doc.isObject()) {
        out.error = QStringLiteral("the configuration file %1 does not hold a JSON object").arg(path);
        return out;
    }
    out.config = ServiceConfig(doc.object());
    return out;
}

QString ServiceConfig::pathFromArguments(const QStringList& arguments) {
    const QString flag = QStringLiteral("--config");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == flag && i + 1 < arguments.size()) return arguments.at(i + 1);
        if (a.startsWith(flag + QLatin1Char('='))) return a.mid(flag.size() + 1);
    }
    return defaultPath();
}

QString ServiceConfig::defaultPath() { return plat::Storage::appDataFolder() + QStringLiteral("/config.json"); }

QString ServiceConfig::text(const QString& key, const QString& fallback) const {
    const QJsonValue v = values_.value(key);
    return v.isString() ? v.toString() : fallback;
}

QString ServiceConfig::url(const char* key, const char* fallback) const {
    QString u = text(QString::fromLatin1(key)).trimmed();
    if (u.isEmpty()) u = QString::fromLatin1(fallback);
    while (u.endsWith(QLatin1Char('/'))) u.chop(1);
    return u;
}

QString ServiceConfig::fileStoreRpcUrl() const { return url(kRpcUrlKey, kDefaultRpcUrl); }

QString ServiceConfig::fileStoreContentUrl() const { return url(kContentUrlKey, kDefaultContentUrl); }

QString ServiceConfig::gatewayUrl() const {
    QString u = text(QString::fromLatin1(kGatewayUrlKey)).trimmed();
    if (!u.isEmpty() && !u.endsWith(QLatin1Char('/'))) u += QLatin1Char('/');
    return u;
}

QString ServiceConfig::fileStoreToken() const {
    const QString token = text(QString::fromLatin1(kTokenKey)).trimmed();
    // Only visible ASCII may follow "Bearer "; anything else would bend the header.
    for (const QChar c : token)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F) return {};
    return token;
}

} // namespace cloud
