#include "server/serverSession.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "server/serverUtils.h"
#include "training/chart_screen.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace server {

namespace {
const char* const kSuspended = "Application Suspended";
const char* const kLowBattery = "Session Terminated Due To Low Orvell Battery";
QString tf(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

serverSession::serverSession(Deps deps) : deps_(std::move(deps)) {
    AppState& st = deps_.state;
    hooks_.push_back(st.sendSolvaneComplete.install(
        [this](const QString& start, int seconds, bool note, std::function<void()> done) {
            sendSolvaneComplete(start, seconds, note, std::move(done));
        }));
    hooks_.push_back(st.sessionHasStarted.install([this] { return sessionHasStarted; }));
    hooks_.push_back(st.getSequence.install([this] { return sequence_; }));
    hooks_.push_back(st.cancelLiveSessionStart.install([this] { cancelStart(); }));
    hooks_.push_back(st.setStabilizeOver.install([this](bool over) { stabilizeOver = over; }));
}

serverSession::~serverSession() {
    for (int id : pending_) deps_.platform.http().cancel(id);
    if (startSessionNetworkCallId) deps_.platform.http().cancel(*startSessionNetworkCallId);
}

qint64 serverSession::nowMs() const { return deps_.platform.scheduler().getTimer(); }

plat::HttpOptions serverSession::legacyOptions(const QJsonObject& body, double timeout) const {
    plat::HttpOptions o;
    o.header(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    o.header(QStringLiteral("Accept-Language"), QStringLiteral("en-US"));
    o.header(QStringLiteral("auth-token"), deps_.settings.getString(QStringLiteral("user_token")));
    o.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    o.timeoutSeconds = timeout;
    return o;
}

void serverSession::commsLog(const QString& line) {
    if (commsLogFileName.isEmpty()) return;
    const QString stamp = deps_.platform.scheduler().date(QStringLiteral("%Y-%m-%d %H:%M:%S"));
    utils::writeToCsvFile(deps_.platform.storage(), stamp + QLatin1Char(',') + line, commsLogFileName);
}

void serverSession::errorRecord(QJsonObject record) {
    if (deps_.errorLog) deps_.errorLog(std::move(record));
}

void serverSession::toast(const QString& text) {
    if (deps_.toolkit) deps_.toolkit->toast(text);
    else qInfo().noquote() << text;
}

// ================================================================ completion

QString serverSession::completionRow(const QDateTime& now, const QString& note) {
    // The note is one field: a comma or line break in it would shift or
    // split the row, so those become blanks.
    QString field = note;
    for (QChar& c : field)
        if (c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
    QStringList f;
    f << plat::Scheduler::formatDate(now, QStringLiteral("%Y-%m-%d"))
      << plat::Scheduler::formatDate(now, QStringLiteral("%H:%M:%S"));
    for (int i = 0; i < 53; ++i) f << QString();
    f << field << QStringLiteral("-1");
    return f.join(QLatin1Char(','));
}

SessionCompleteRecord serverSession::sessionCompleteRecord(const QString& startTime, int seconds) const {
    const AppState& st = deps_.state;
    const SessionFacts fx = deps_.facts ? deps_.facts() : SessionFacts{};
    QJsonObject fw;
    if (fx.startSUDScore) fw.insert(QStringLiteral("startSUDScore"), *fx.startSUDScore);
    if (!fx.startSUDText.isEmpty()) fw.insert(QStringLiteral("startSUDComment"), fx.startSUDText);
    if (!st.firmwareVersion.isEmpty()) fw.insert(QStringLiteral("firmwareVersion"), st.firmwareVersion);
    if (fx.profile) fw.insert(QStringLiteral("profile"), *fx.profile);
    if (fx.coherencePercent) fw.insert(QStringLiteral("coherence"), *fx.coherencePercent);
    if (fx.totalCoherence) fw.insert(QStringLiteral("crossovers"), *fx.totalCoherence);
    static const char* const bands[] = {"delta", "theta", "low_alpha", "high_alpha", "SMR",
                                        "low_beta", "beta", "high_beta", "gamma"};
    QJsonObject bandValues;
    for (int i = 0; i < 9; ++i) {
        const QString v = i + 1 < fx.lastValues.size() ? fx.lastValues.at(i + 1) : QString();
        bool ok = false;
        const double d = v.toDouble(&ok);
        bandValues.insert(QLatin1String(bands[i]), ok ? QJsonValue(d) : QJsonValue(0));
    }
    const bool br = st.isBreathingSession, iv = st.isInterventionSession, dr = st.isDrovanaSession;
    return QJsonObject{
        {"groupID", st.GUID},
        {"startTime", startTime},
        {"startDate", deps_.platform.scheduler().date(QStringLiteral("%b %d, %Y"))},
        {"sessionDuration", seconds},
        {"notes", st.fullNote},
        {"baseline", st.currentPattern.baseLine},
        {"userId", deps_.settings.getString(QStringLiteral("user_id"))},
        {"appVersion", st.versionNo},
        {"serialNumber", st.serialNumber},
        {"libraryVersion", st.libraryVersion},
        {"meanFrequency", QString::asprintf("%.2f", st.meanFrequencySessionAverage)},
        {"reward_percent", fx.rewardPercent},
        {"reward_count", fx.rewardCount},
        {"reward_time", fx.rewardTime},
        {"patternName", fx.patternName},
        {"firmwareVersion", QString::fromUtf8(QJsonDocument(fw).toJson(QJsonDocument::Compact))},
        {"device", st.deviceInfo},
        {"solvaneSessionData", QJsonArray{bandValues}},
        {"breathing", br},
        {"breathing_inhale", fx.inhale},
        {"breathing_inhale_pause", fx.inhaleHold},
        {"breathing_exhale", fx.exhale},
        {"breathing_exhale_pause", fx.exhaleHold},
        {"breathing_rate", fx.breathRate},
        {"breathing_duraion", br ? fx.breathingSeconds : 0},
        {"breathing_guide", fx.guidedState},
        {"intervention", iv},
        {"intervention_name", iv ? fx.interventionName : QString()},
        {"intervention_duration", iv ? fx.interventionSeconds : 0},
        {"drovana", dr},
        {"drovana_duration", dr ? fx.gameTime : 0},
        {"drovana_score", dr ? fx.gameScore : 0},
        {"sessionID", fx.sessionID},
    };
}

void serverSession::sendSolvaneComplete(const QString& startTime, int seconds, bool noteRequired,
                                        std::function<void()> /*done: not called*/) {
    AppState& st = deps_.state;
    const bool ok = serverUtils::isServerOk(st, deps_.settings);
    commsLog(QStringLiteral("sendSolvaneComplete:session duration:%1, isNoteRequired:%2, serverUtil.isServerOk()%3")
                 .arg(seconds)
                 .arg(tf(noteRequired), tf(ok)));
    if (seconds < kMinCompletionSeconds) {
        sessionHasStarted = false;
        return;
    }
    const QJsonObject record = sessionCompleteRecord(startTime, seconds);
    lastSessionDuration_ = seconds;
    const SessionFacts fx = deps_.facts ? deps_.facts() : SessionFacts{};

    if (ok) {
        const QString url = serverUrl::getURL(deps_.config, QStringLiteral("sendSessionData"));
        if (url.isEmpty()) {
            qWarning().noquote() << "Network error! (no legacy server address)";
        } else {
            auto id = std::make_shared<int>(0);
            *id = deps_.platform.http().request(
                url, QStringLiteral("POST"),
                [this, id](const plat::HttpEvent& ev) {
                    std::erase(pending_, *id);
                    if (ev.isError) {
                        const QString guid = deps_.state.GUID.isEmpty() ? QStringLiteral("0") : deps_.state.GUID;
                        errorRecord(QJsonObject{{"errorInFunction", "serverSession:networkListener_completeSession"},
                                                {"groupID", guid},
                                                {"status", ev.status},
                                                {"response", ev.response}});
                        return;
                    }
                    sessionHasStarted = false;
                },
                legacyOptions(record, 30));
            pending_.push_back(*id);
        }
    }

    if (st.fullNote == QLatin1String(kSuspended) || st.fullNote == QLatin1String(kLowBattery)) {
        plat::Storage& storage = deps_.platform.storage();
        const bool rowWritten =
            !fx.csvFile.isEmpty() &&
            utils::writeToCsvFile(storage, completionRow(deps_.platform.scheduler().nowLocal(), st.fullNote), fx.csvFile);
        if (!fx.csvFile.isEmpty() && !rowWritten)
            qWarning().noquote() << "session completion: the closing row could not be written";
        if (deps_.uploadCsv && !fx.csvFile.isEmpty()) {
            const QString folder = st.isLogin ? deps_.settings.getString(QStringLiteral("userName")) : QStringLiteral("unknown");
            deps_.uploadCsv(fx.csvFile, folder.isEmpty() ? QStringLiteral("unknown") : folder);
        }
        commsReplies_ = false;
        commsLog(QStringLiteral("sessionComplete,") + st.GUID);
        if (!commsLogFileName.isEmpty() && deps_.uploadCommsLog) deps_.uploadCommsLog(commsLogFileName);
    }
}

// ================================================================ live stream

void serverSession::sendSolvaneStartNewSession() {
    queue_.clear();
    sessionHasStarted = false;
    ready_ = true;
    startPending_ = false;
    queueRanEmpty_ = false;
    first409_ = true;
    resends_ = 0;
    ticksToWait_ = 3;
    attempt_ = 1;
    sendSolvaneStart();
    if (deps_.state.setStatusDotColor) deps_.state.setStatusDotColor(QStringLiteral("orange"));
    const QString user = deps_.state.isLogin ? deps_.settings.getString(QStringLiteral("userName")) : QString();
    commsLogFileName = (user.isEmpty() ? QStringLiteral("unknown") : utils::safePathName(user)) +
                       QStringLiteral("_CommsLog_") + deps_.platform.scheduler().date(QStringLiteral("%y%m%d_%H%M%S")) +
                       QStringLiteral(".csv");
    utils::writeToCsvFile(deps_.platform.storage(),
                          QStringLiteral("time,postedSequence,responseTime,responseStatus,responseSequence,bufferSize"),
                          commsLogFileName);
    commsReplies_ = true;
}

void serverSession::sendSolvaneStart() {
    startPending_ = true;
    ready_ = false;
    if (startTimer_ && scope_.isActive(*startTimer_)) return;
    tickCount_ = 0;
    startTimer_ = scope_.performWithDelay(kTickMs, [this] { startTick(); }, 0);
}

void serverSession::startTick() {
    ++tickCount_;
    if (tickCount_ < ticksToWait_ && !queueRanEmpty_) return;
    if (startTimer_) scope_.cancel(*startTimer_);
    startTimer_.reset();
    ticksToWait_ = 10;
    requestStart();
}

void serverSession::stopWithAlert(const QString& title, const QString& line1, const QString& line2) {
    startPending_ = false;
    if (deps_.state.stopSession) deps_.state.stopSession(false);
    if (!deps_.toolkit) {
        qInfo().noquote() << title << line1 << line2;
        return;
    }
    tavrik::AlertOptions o;
    o.title = title;
    o.message1 = line1;
    o.message2 = line2;
    o.button1 = QStringLiteral("Ok");
    o.warning = true;
    deps_.toolkit->showAlert(o);
}

void serverSession::requestStart() {
    AppState& st = deps_.state;
    const QJsonObject body{{"userId", deps_.settings.getString(QStringLiteral("user_id"))}};
    const double timeout = 15 + 5 * (attempt_ - 1);
    const QString state = serverUtils::getServerState(st, deps_.settings);
    commsLog(QStringLiteral("sessionStart:isServerOK=%1, isAssessment=%2, isCognitiveMode=%3")
                 .arg(tf(state == QLatin1String("Server OK")), tf(st.isAssessment), tf(st.isCognitiveMode)));
    if (!(deps_.isSampling && deps_.isSampling())) {
        startPending_ = false;
        return;
    }
    const bool online = deps_.connectionTest ? deps_.connectionTest() : true;
    const QString url = serverUrl::getURL(deps_.config, QStringLiteral("startNewSession"));
    if (state == QLatin1String("Server OK") && online && !url.isEmpty()) {
        startSessionNetworkCallId = deps_.platform.http().request(
            url, QStringLiteral("POST"), [this](const plat::HttpEvent& ev) { onStartReply(ev); },
            legacyOptions(body, timeout));
        return;
    }
    if (!online)
        stopWithAlert(QString(), QStringLiteral("Please check your internet connection or try again later"), QString());
    else if (state == QLatin1String("User Not Logged On"))
        stopWithAlert(QString(), QStringLiteral("User Not Logged On\nYou need to Login to proceed."), QString());
    else
        stopWithAlert(QStringLiteral("Orvell"), QStringLiteral("Starting Session"),
                      QStringLiteral("Network Error Could Not Contact Server, Restart App And Try Again"));
}

void serverSession::cancelStart() {
    if (startSessionNetworkCallId) deps_.platform.http().cancel(*startSessionNetworkCallId);
    startSessionNetworkCallId.reset();
    if (startTimer_) scope_.cancel(*startTimer_);
    startTimer_.reset();
    startPending_ = false;
}

void serverSession::onStartReply(const plat::HttpEvent& ev) {
    AppState& st = deps_.state;
    startSessionNetworkCallId.reset();
    if (ev.isError) {
        if (!ev.response.contains(QLatin1String("timed")))
            errorRecord(QJsonObject{{"errorInFunction", "serverSession:networkListener_startSession.isError"},
                                    {"startRetries", attempt_}});
        if (st.setStatusDotColor) st.setStatusDotColor(QStringLiteral("orange"));
        if (attempt_ < kMaxStartAttempts) {
            if (deps_.isSampling && deps_.isSampling()) {
                toast(QStringLiteral("Trying to Connect"));
                ticksToWait_ = 3;
                callbackForStartSession();
            }
        } else {
            errorRecord(QJsonObject{{"errorInFunction", "serverSession:networkListener_startSession.timeout"},
                                    {"startRetries", attempt_}});
            stopWithAlert(QStringLiteral("Orvell"), QStringLiteral("Starting Session"),
                          QStringLiteral("Session Failed To Start Due To Network Error, Restart App And Try Again"));
        }
        ++attempt_;
        return;
    }
    commsLog(QStringLiteral("sessionStart:Response=") + ev.response);
    const auto reply = serverUtils::decodeReply(ev.response);
    startPending_ = false;
    if (serverUtils::isPacketOk(reply)) {
        const QJsonValue id = reply->value(QStringLiteral("responseObject")).toObject().value(QStringLiteral("sessionId"));
        if (!id.isUndefined() && !id.isNull())
            st.session_id = id.isString() ? id.toString() : QString::number(id.toVariant().toLongLong());
        sequence_ = 1;
        sessionHasStarted = true;
        if (st.setStatusDotColor) st.setStatusDotColor(QStringLiteral("green"));
        postNextOrReady();
    } else {
        // A refused start is not retried: the stream stays closed.
        ready_ = true;
        qWarning().noquote() << "live session start refused:" << serverUtils::getPacketState(reply);
    }
}

void serverSession::addLiveDataToBuffer(const QStringList& sample) {
    if (!(sessionHasStarted && stabilizeOver) || int(queue_.size()) >= kQueueLimit) return;
    queueCreated_ = true;
    queue_.push_back(sample);
    if (ready_ && !queue_.empty()) {
        ready_ = false;
        last_ = queue_.front();
        queue_.pop_front();
        resends_ = 0;
        firstPostAt_ = nowMs();
        sendSolvaneData(last_);
    }
}

void serverSession::postNextOrReady() {
    if (!queue_.empty() && !startPending_) {
        last_ = queue_.front();
        queue_.pop_front();
        resends_ = 0;
        firstPostAt_ = nowMs();
        ready_ = false;
        sendSolvaneData(last_);
    } else {
        ready_ = true;
    }
}

void serverSession::resendLast() {
    // Bounded: a sample is sent again a few times within a time window, then dropped.
    if (++resends_ > kMaxResends || nowMs() - firstPostAt_ > kResendWindowMs) {
        qWarning().noquote() << "live sample dropped after" << (resends_ - 1) << "resends";
        postNextOrReady();
        return;
    }
    sendSolvaneData(last_);
}

void serverSession::sendSolvaneData(const QStringList& sample) {
    AppState& st = deps_.state;
    const QString url = serverUrl::getURL(deps_.config, QStringLiteral("sendLiveSessionData"));
    if (!serverUtils::isServerOk(st, deps_.settings) || !st.session_id || url.isEmpty()) {
        ready_ = true;
        return;
    }
    const QStringList names = training::chart::liveDataHeader().split(QLatin1Char(','));
    LiveSampleRecord rec;
    for (int i = 0; i < names.size(); ++i) {
        const QString v = i < sample.size() ? sample.at(i) : QString();
        bool ok = false;
        const double d = v.toDouble(&ok);
        rec.insert(names.at(i), ok ? QJsonValue(d) : QJsonValue(v));
    }
    rec.insert(QStringLiteral("sessionID"), *st.session_id);
    rec.insert(QStringLiteral("userId"), deps_.settings.getString(QStringLiteral("user_id")));
    rec.insert(QStringLiteral("groupId"), st.GUID);
    rec.insert(QStringLiteral("sequence"), sequence_);
    rec.insert(QStringLiteral("sessionName"), st.currentPattern.name);
    const qint64 postedAt = nowMs();
    const int seq = sequence_;
    auto id = std::make_shared<int>(0);
    *id = deps_.platform.http().request(
        url, QStringLiteral("POST"),
        [this, id, postedAt, seq](const plat::HttpEvent& ev) {
            std::erase(pending_, *id);
            onLiveReply(ev, postedAt, seq);
        },
        legacyOptions(rec, kLivePostTimeoutSeconds));
    pending_.push_back(*id);
}

void serverSession::onLiveReply(const plat::HttpEvent& ev, qint64 postedAt, int seq) {
    AppState& st = deps_.state;
    const qint64 ms = nowMs() - postedAt;
    if (st.debugTxt) st.debugTxt->setText(QString::number(ms));
    const auto reply = ev.isError ? std::nullopt : serverUtils::decodeReply(ev.response);
    const QJsonObject status = reply ? reply->value(QStringLiteral("status")).toObject() : QJsonObject();
    if (commsReplies_ && !ev.isError) {
        if (reply)
            commsLog(QStringLiteral("%1,%2,%3,%4,%5")
                         .arg(seq)
                         .arg(ms)
                         .arg(status.value(QStringLiteral("statusId")).toInt())
                         .arg(status.value(QStringLiteral("sequence")).toInt())
                         .arg(queue_.size()));
        else
            commsLog(QStringLiteral("%1,%2, Response = NIL").arg(seq).arg(ms));
    }
    const auto dot = [&](const char* c) {
        if (st.setStatusDotColor) st.setStatusDotColor(QLatin1String(c));
    };
    if (ev.isError) {
        commsLog(QStringLiteral("event.isError:sequence==%1, response==%2").arg(seq).arg(ev.response));
        ++sequence_;
        dot("orange");
        resendLast();
        return;
    }
    if (!reply) {
        // Not JSON: the stream stays busy until the next start.
        commsLog(QStringLiteral("nilResponse:sequence==%1, response==%2").arg(seq).arg(ev.response));
        return;
    }
    const QString word = serverUtils::getPacketState(reply);
    if (word == QLatin1String("Packet OK")) {
        ++sequence_;
        first409_ = true;
        postNextOrReady();
        queueRanEmpty_ = queue_.empty() && !sessionHasStarted;
        dot("green");
        return;
    }
    if (status.value(QStringLiteral("statusId")).toInt() == 409) {
        const QJsonValue expected = status.value(QStringLiteral("sequence"));
        commsLog(QStringLiteral("badSequence:sequence==%1, expected==%2").arg(seq).arg(expected.toInt()));
        if (expected.isDouble()) sequence_ = expected.toInt();
        else if (first409_) sequence_ -= 2;
        else sequence_ += 1;
        first409_ = false;
        dot("orange");
        resendLast();
        return;
    }
    commsLog(QStringLiteral("badPacket:sequence==%1, response==%2").arg(seq).arg(ev.response));
    ++sequence_;
    dot("orange");
    resendLast();
}

} // namespace server
