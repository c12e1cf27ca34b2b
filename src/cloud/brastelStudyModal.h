#pragma once
// The research study's record: the sixteen study sessions ("Day 1" ..
// "Day 16") in the order they were started, the three sprints of each
// ("sprint_0" Pre, "sprint_1" Focus, "sprint_2" Post) with the samples
// recorded second by second, the participant's last note, and per sprint
// whether the gateway accepted an upload that carried it. Kept in the
// documents folder as "current_brastel_study_session.json", rewritten whole
// at every write. A whole study is megabytes of text, so the writes go to a
// background saver: the app's thread only hands over a snapshot, the file is
// replaced atomically and always ends at the newest snapshot, and flush()
// (or the record's end) waits until it is on disk.
//
// Two rules keep recorded data: a sprint that stores new samples after it was
// synced is unsynced again (an upload marks only the samples it carried), and
// a restarted session keeps its data until the restart stores its first
// sprint, so leaving before that leaves the session as it was.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QRandomGenerator;
namespace plat {
class Storage;
class Scheduler;
class BackgroundSaver;
}

namespace cloud {

class brastelStudyModal {
public:
    static constexpr const char* kFile = "current_brastel_study_session.json";
    static constexpr const char* kActivity = "BrastelStudy";

    struct Deps {
        plat::Storage& storage;
        plat::Scheduler& scheduler;        // local and UTC times
        QRandomGenerator& random;          // the record's id
        QString platformName;              // as the device reports it
    };
    struct Status {
        bool isFinished = false;
        bool isSprintPaused = false;
        std::optional<int> pausedSprint;
        std::optional<int> pausedSprintTimeInSec;
    };
    struct Paused {
        bool paused = false;
        std::optional<int> seconds;
    };

    // Loads the record file, or makes and saves a fresh record.
    explicit brastelStudyModal(Deps deps);
    ~brastelStudyModal();   // waits for the last write

    // Waits until the record file holds every change made so far (before
    // the file itself is read or handed on).
    void flush();

    void SetFreshBrastelStudySessionData();

    // --- queries ---
    const QJsonObject& getBSSessionData() const { return data_; }
    QJsonArray getPowerHoursData() const;
    Status getPowerHourStatus(int session) const;
    std::optional<int> getPowerHourIndexByName(const QString& name) const;   // 0-based place
    QString getProgramActivity(int second) const;
    QJsonObject getPausedSessionInfo() const;
    QJsonObject getSprintObject() const;
    QJsonObject getPowerHourObject() const;
    // The upload copy: sessions with an unsynced sprint, sprints without
    // isFinished, no pausedSesionInfo. Remembers what it carried.
    QJsonObject getApiPayload();
    // The nine band values of each sample of a session's Focus sprint: the
    // session at place n (1-based), or the record's last one without n.
    std::vector<std::vector<double>> getNineFreqBandDataByRow(std::optional<int> session = std::nullopt) const;
    QJsonObject getNineFreqBandData() const;

    // --- commands ---
    Paused updateCurrentSessionNumber(const std::function<void(bool paused, std::optional<int> seconds)>& done = {});
    void addNewSprint();
    void resetSessionData() { sessionData_ = QJsonArray(); }
    void setResumeSprintSessionData();
    void addBrainTrainData(const QJsonObject& sample);
    void saveToLocal();
    void setSprintAsFinished();
    void resetPowerHourData(int session);
    void setNote(const std::optional<QString>& text);
    // {sessionId, powerHourData: [{name, sprints: [labels]}]}: the sync marks
    // of an accepted upload.
    void updateUploadedSprints(const std::optional<QJsonObject>& summary);

    // --- position (the study page and the sprint player set them) ---
    int currentPowerHour = 1;
    int currentSprint = 0;
    QString currentProgramActivity;
    QJsonArray timeLine;

    const QJsonArray& runningSamples() const { return sessionData_; }
    bool hasPendingRestart(int session) const { return pendingRestart_ == session; }

private:
    QString nowLocal(const char* format) const;
    QString nowUtc() const;
    void write();
    void commitPendingRestart();
    // The session at place n (1-based) of a list, or an empty object.
    static QJsonObject sessionAt(const QJsonArray& list, int n);
    void setSessionAt(int n, const QJsonObject& session);

    Deps deps_;
    QJsonObject data_;
    QJsonArray sessionData_;
    std::optional<int> pendingRestart_;
    // Samples each sprint held when the last payload was taken: "Day n/sprint_k" -> count.
    std::map<QString, int> carried_;
    std::unique_ptr<plat::BackgroundSaver> saver_;
};

} // namespace cloud
