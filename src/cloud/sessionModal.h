#pragma once
// The brain-training session record: the per-second log of one headband
// session outside the study page. The main screen makes one at each session
// start, appends the second's sample once a second, hands the band rows to
// the end-of-session report and posts the payload to the REST gateway
// (cloud/api.h) when the session stops.
//
// The payload (SessionUpload) is the whole body of the gateway's "session"
// request, written with its fields in this order:
//   sessionId, activity, date, time, duration, appName, platform, note,
//   sessionData: [{date, time, UTCTime, brainTrainData}, ...]
// `duration` is always the row count as "HH:MM:SS" (hours grow past 99).
// The row list has no bound: one row a second for the whole session.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <deque>
#include <optional>

namespace plat {
class Scheduler;
}

namespace cloud {

struct SessionRow {
    QString date;             // local "%Y-%m-%d" when the row was added
    QString time;             // local "%H:%M:%S"
    QString UTCTime;          // "%Y-%m-%dT%H:%M:%S.000Z"
    QJsonObject brainTrainData;
};

struct SessionUpload {
    QString sessionId;
    QString activity;
    QString date;
    QString time;
    QString duration = QStringLiteral("00:00:00");
    QString appName = QStringLiteral("Solvane");
    QString platform;
    QString note;
    // A deque keeps each row where it is while rows are added, so a sample
    // handed back by addBrainTrainData stays valid for the record's life.
    std::deque<SessionRow> sessionData;

    // The JSON text of the payload, fields in the order above.
    QByteArray encode() const;
    QJsonObject toJson() const;
};

class SessionRecord {
public:
    static constexpr const char* kDefaultId = "default-UUID";
    static constexpr const char* kDefaultActivity = "BrainTrain";

    // Missing values take the defaults: "default-UUID", "BrainTrain", and the
    // clock's local date ("%Y-%m-%d") and time ("%H:%M:%S") now.
    SessionRecord(const plat::Scheduler& clock, QString platform, std::optional<QString> sessionId = {},
                  std::optional<QString> activity = {}, std::optional<QString> date = {},
                  std::optional<QString> time = {});

    // Appends one row stamped with the local date and time and the UTC time
    // now, then sets duration from the row count. The row holds the sample
    // itself: the reference returned is the stored one, and a change made
    // through it shows in the row.
    QJsonObject& addBrainTrainData(const QJsonObject& sample);
    // duration = seconds as "HH:MM:SS".
    void updateDuration(qint64 seconds);
    // The payload itself (not a copy): callers may set its note.
    SessionUpload& getSessionData() { return data; }
    const SessionUpload& getSessionData() const { return data; }
    // One entry per row: its date and time and, when its sample has
    // "delta", the nine band values under the sample's own keys.
    QJsonArray getNineFreqBandDataV2() const;
    // The same as eleven columns: date, time (every row) and the nine bands
    // (only rows whose sample has "delta").
    QJsonObject getNineFreqBandData() const;
    int rowCount() const { return int(data.sessionData.size()); }

    SessionUpload data;

private:
    const plat::Scheduler& clock_;
};

// A record (a payload read back as JSON, from the outbox) as JSON text with
// the payload's fields in the payload's order and any others after them:
// for a SessionUpload's toJson() the same bytes as its encode().
QByteArray encodeRecord(const QJsonObject& record);

// Seconds as hours, minutes and seconds of two digits at least, joined by ":".
QString sec2HourMin(qint64 seconds);

} // namespace cloud
