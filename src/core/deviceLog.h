#pragma once
// A small diagnostic log file, "deviceLog.json" in the documents folder,
// that spans three app starts: the fourth start begins a fresh one.
#include <QJsonObject>
#include <QString>

namespace plat {
class Scheduler;
class Storage;
}

namespace core {

struct DeviceLogFacts {
    QString deviceInfo;     // the device description
    QString appVersion;
    QString userName;       // the settings key userName
};

class DeviceLog {
public:
    static constexpr const char* kFileName = "deviceLog.json";
    static constexpr int kStartsPerLog = 3;

    // Opens the log, or starts a fresh one when it is missing or already
    // spans three starts; a continuing start adds a separator line.
    struct Deps {
        plat::Storage& storage;
        const plat::Scheduler& scheduler;   // the start's time of day
        DeviceLogFacts facts;               // what a fresh log records first
    };
    explicit DeviceLog(Deps deps);

    // Copies every field of the record into the log record and saves it.
    void updateLogTbl(const QJsonObject& fields = {});
    // Appends a line to the log and saves it; an empty text is ignored.
    void addLogMsg(const QString& text);
    const QJsonObject& getLogDataTbl() const { return record_; }

    static QString separator() { return QString(47, QLatin1Char('=')); }

private:
    void save();

    plat::Storage& storage_;
    QJsonObject record_;
};

} // namespace core
