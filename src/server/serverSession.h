#pragma once
// Closes a training session that ends from outside the training screen (the
// app suspended, the headband's battery low): sendSolvaneComplete posts a
// completion summary to the legacy server while it is usable, appends the
// closing row to the session CSV and starts the CSV upload. The module also
// holds the legacy live-session stream (a server-side session fed one
// numbered sample at a time) and its comms log.
//
// Nothing in the app starts the live stream, so sessionHasStarted stays
// false, the sequence stays 0 and no comms log is opened.
//
// Bounds: a refused or failed live post is sent again at most
// kMaxResends times for one sample, and never later than kResendWindowMs
// after that sample's first post; then the sample is dropped and the next
// one goes. A start is tried three times at most.
#include "cloud/serviceConfig.h"
#include "core/utils.h"
#include "platform/platform.h"
#include "platform/hook.h"
#include "platform/scope.h"

#include <QJsonObject>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

struct AppState;
class SettingsData;
namespace tavrik {
class TavrikLib;
}

namespace server {

// The completion summary posted at a session's end, and one live sample's
// post (a key per live-data field, then the session, user and group ids).
using SessionCompleteRecord = QJsonObject;
using LiveSampleRecord = QJsonObject;

// What the completion summary reads of the training pages at the moment
// the session ends (filled by the app context from the main screen and
// the breathing, interventions and aquarium pages).
struct SessionFacts {
    QString csvFile;                 // the session CSV (documents folder)
    QString patternName;
    int sessionID = 0;               // the number of the pattern within the run
    int rewardPercent = 0, rewardCount = 0, rewardTime = 0;
    QStringList lastValues;          // the band chart's last values (elements 1..9 are the bands)
    std::optional<double> startSUDScore;
    QString startSUDText;
    std::optional<int> profile;      // the profile level of the session
    std::optional<double> coherencePercent;
    std::optional<int> totalCoherence;
    double inhale = 0, inhaleHold = 0, exhale = 0, exhaleHold = 0, breathRate = 0;
    QString guidedState;
    int breathingSeconds = 0;
    QString interventionName;
    int interventionSeconds = 0;
    int gameTime = 0, gameScore = 0;
};

class serverSession {
public:
    static constexpr int kMinCompletionSeconds = 60;
    static constexpr int kQueueLimit = 32;
    static constexpr int kQueueCapacity = 64;
    static constexpr int kTickMs = 2000;
    static constexpr int kMaxStartAttempts = 3;
    static constexpr int kMaxResends = 5;
    static constexpr int kResendWindowMs = 60000;
    static constexpr double kLivePostTimeoutSeconds = 10;

    struct Deps {
        plat::Platform& platform;                      // http, storage, scheduler
        AppState& state;
        SettingsData& settings;                        // user_token, user_id, userName
        cloud::ServiceConfig config;                   // legacyServerUrl
        // The session files' upload to the user's cloud folder (the success alert on).
        std::function<void(const QString& csvFile, const QString& folder)> uploadCsv;
        // The comms log's upload to "/commsLog/<name>", the reply ignored.
        std::function<void(const QString& name)> uploadCommsLog;
        // An error record for the cloud error log.
        std::function<void(QJsonObject record)> errorLog;
        std::function<SessionFacts()> facts;           // may be empty: no page values
        std::function<bool()> isSampling;              // the headband samples; empty: false
        std::function<bool()> connectionTest;          // the internet test before a start; empty: passes
        tavrik::TavrikLib* toolkit = nullptr;          // alerts and toasts; may be absent
    };
    explicit serverSession(Deps deps);
    ~serverSession();
    serverSession(const serverSession&) = delete;
    serverSession& operator=(const serverSession&) = delete;

    // --- fields other modules use ---
    bool stabilizeOver = false;
    bool sessionHasStarted = false;
    std::optional<int> startSessionNetworkCallId;
    QString commsLogFileName;

    // --- completion ---
    void sendSolvaneComplete(const QString& startTime, int seconds, bool noteRequired, std::function<void()> done = {});
    // The record sendSolvaneComplete posts (also for tests).
    SessionCompleteRecord sessionCompleteRecord(const QString& startTime, int seconds) const;
    // The completion row: date, time, 53 empty fields, the note, -1.
    static QString completionRow(const QDateTime& now, const QString& note);

    // --- live stream ---
    int getSequence() const { return sequence_; }
    void clearBuffer() { queue_.clear(); }
    void sendSolvaneStartNewSession();
    void sendSolvaneStart();
    // The start's retry after a failed start request: schedules it once more.
    void callbackForStartSession() { sendSolvaneStart(); }
    void addLiveDataToBuffer(const QStringList& sample);
    void sendSolvaneData(const QStringList& sample);
    // Cancels a pending start request (the session stopped).
    void cancelStart();

    int queued() const { return int(queue_.size()); }
    bool isReady() const { return ready_; }
    int startAttempt() const { return attempt_; }
    int ticksToWait() const { return ticksToWait_; }
    int lastSessionDuration() const { return lastSessionDuration_; }

private:
    void commsLog(const QString& line);
    void startTick();
    void requestStart();
    void onStartReply(const plat::HttpEvent& ev);
    void onLiveReply(const plat::HttpEvent& ev, qint64 postedAt, int postedSequence);
    void resendLast();
    void postNextOrReady();
    void stopWithAlert(const QString& title, const QString& line1, const QString& line2);
    void toast(const QString& text);
    void errorRecord(QJsonObject record);
    plat::HttpOptions legacyOptions(const QJsonObject& body, double timeout) const;
    qint64 nowMs() const;

    Deps deps_;
    int sequence_ = 0;
    int lastSessionDuration_ = 0;
    std::deque<QStringList> queue_;
    bool queueCreated_ = false;
    QStringList last_;
    bool ready_ = true;
    bool startPending_ = false;
    int attempt_ = 1;
    int ticksToWait_ = 5;
    int tickCount_ = 0;
    bool queueRanEmpty_ = false;
    bool commsReplies_ = false;
    bool first409_ = true;
    int resends_ = 0;
    qint64 firstPostAt_ = 0;
    std::optional<plat::TimerHandle> startTimer_;
    std::vector<int> pending_;
    std::vector<plat::HookHandle> hooks_;
    plat::Scope scope_{deps_.platform};
};

} // namespace server
