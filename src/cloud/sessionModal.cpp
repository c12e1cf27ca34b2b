#include "cloud/sessionModal.h"

#include "platform/scheduler.h"

#include <QDateTime>
#include <QJsonDocument>

namespace cloud {

namespace {

const char* const kBandKeys[] = {"delta", "theta", "lowAlpha", "highAlpha", "smr", "lowBeta", "beta", "highBeta", "gamma"};

// One JSON value as text (a string is quoted and escaped).
QByteArray jsonValue(const QJsonValue& v) {
    QByteArray out = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return out.mid(1, out.size() - 2);
}

void field(QByteArray& out, const char* name, const QJsonValue& v, bool first = false) {
    if (!first) out += ',';
    out += '"';
    out += name;
    out += "\":";
    out += jsonValue(v);
}

} // namespace

QString sec2HourMin(qint64 seconds) {
    if (seconds < 0) seconds = 0;
    const qint64 h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

QByteArray SessionUpload::encode() const {
    QByteArray out = "{";
    field(out, "sessionId", sessionId, true);
    field(out, "activity", activity);
    field(out, "date", date);
    field(out, "time", time);
    field(out, "duration", duration);
    field(out, "appName", appName);
    field(out, "platform", platform);
    field(out, "note", note);
    out += ",\"sessionData\":[";
    bool first = true;
    for (const SessionRow& r : sessionData) {
        if (!first) out += ',';
        first = false;
        out += '{';
        field(out, "date", r.date, true);
        field(out, "time", r.time);
        field(out, "UTCTime", r.UTCTime);
        out += ",\"brainTrainData\":";
        out += QJsonDocument(r.brainTrainData).toJson(QJsonDocument::Compact);
        out += '}';
    }
    out += "]}";
    return out;
}

namespace {

// An object with the named keys first, in that order, then the others as
// JSON writes them; `inner` writes the value of the key `innerKey`.
template <typename Inner>
QByteArray ordered(const QJsonObject& o, std::initializer_list<const char*> order, const char* innerKey, Inner inner) {
    QByteArray out = "{";
    bool first = true;
    auto put = [&](const QString& key, const QJsonValue& v) {
        if (!first) out += ',';
        first = false;
        out += jsonValue(key);
        out += ':';
        out += key == QLatin1String(innerKey) ? inner(v) : jsonValue(v);
    };
    for (const char* key : order)
        if (o.contains(QLatin1String(key))) put(QLatin1String(key), o.value(QLatin1String(key)));
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool named = false;
        for (const char* key : order) named = named || it.key() == QLatin1String(key);
        if (!named) put(it.key(), it.value());
    }
    out += '}';
    return out;
}

} // namespace

QByteArray encodeRecord(const QJsonObject& record) {
    const auto rows = [](const QJsonValue& v) {
        if (!v.isArray()) return jsonValue(v);
        QByteArray out = "[";
        bool first = true;
        for (const QJsonValue& row : v.toArray()) {
            if (!first) out += ',';
            first = false;
            out += row.isObject() ? ordered(row.toObject(), {"date", "time", "UTCTime", "brainTrainData"}, "",
                                            [](const QJsonValue& x) { return jsonValue(x); })
                                  : jsonValue(row);
        }
        return out + ']';
    };
    return ordered(record, {"sessionId", "activity", "date", "time", "duration", "appName", "platform", "note",
                            "sessionData"},
                   "sessionData", rows);
}

QJsonObject SessionUpload::toJson() const { return QJsonDocument::fromJson(encode()).object(); }

SessionRecord::SessionRecord(const plat::Scheduler& clock, QString platform, std::optional<QString> sessionId,
                             std::optional<QString> activity, std::optional<QString> date,
                             std::optional<QString> time)
    : clock_(clock) {
    const QDateTime now = clock.nowLocal();
    data.sessionId = sessionId.value_or(QString::fromLatin1(kDefaultId));
    data.activity = activity.value_or(QString::fromLatin1(kDefaultActivity));
    data.date = date.value_or(now.toString(QStringLiteral("yyyy-MM-dd")));
    data.time = time.value_or(now.toString(QStringLiteral("HH:mm:ss")));
    data.platform = std::move(platform);
}

QJsonObject& SessionRecord::addBrainTrainData(const QJsonObject& sample) {
    const QDateTime local = clock_.nowLocal();
    const QDateTime utc = clock_.nowUtc();
    data.sessionData.push_back(SessionRow{
        .date = local.toString(QStringLiteral("yyyy-MM-dd")),
        .time = local.toString(QStringLiteral("HH:mm:ss")),
        .UTCTime = utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QStringLiteral(".000Z"),
        .brainTrainData = sample,
    });
    updateDuration(qint64(data.sessionData.size()));
    return data.sessionData.back().brainTrainData;
}

void SessionRecord::updateDuration(qint64 seconds) { data.duration = sec2HourMin(seconds); }

QJsonArray SessionRecord::getNineFreqBandDataV2() const {
    QJsonArray out;
    for (const SessionRow& r : data.sessionData) {
        QJsonObject e{{QStringLiteral("date"), r.date}, {QStringLiteral("time"), r.time}};
        if (r.brainTrainData.contains(QLatin1String("delta")))
            for (const char* k : kBandKeys) e.insert(QLatin1String(k), r.brainTrainData.value(QLatin1String(k)));
        out.append(e);
    }
    return out;
}

QJsonObject SessionRecord::getNineFreqBandData() const {
    QJsonArray dates, times;
    QJsonArray bands[9];
    for (const SessionRow& r : data.sessionData) {
        dates.append(r.date);
        times.append(r.time);
        if (!r.brainTrainData.contains(QLatin1String("delta"))) continue;
        for (int i = 0; i < 9; ++i) bands[i].append(r.brainTrainData.value(QLatin1String(kBandKeys[i])));
    }
    QJsonObject out{{QStringLiteral("date"), dates}, {QStringLiteral("time"), times}};
    for (int i = 0; i < 9; ++i) out.insert(QLatin1String(kBandKeys[i]), bands[i]);
    return out;
}

} // namespace cloud
