// The session driver: the start/stop button's states, the manual start, the
// session set-up and the one stop routine every stop path ends in.
#include "training/chart_screen.h"
#include "cloud/api.h"
#include "cloud/sessionModal.h"
#include "training/chart_screen_views.h"
#include "training/selectTrainingProtocol_popup.h"
#include "training/trendBar.h"

#include "core/AppState.h"
#include "core/activityIndicator.h"
#include "core/audio_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "headband/orvell_lib.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "training/patterns.h"

#include <QRandomGenerator>

namespace training {

namespace {
const QString kDefault = QStringLiteral("Default");
const QString kStop = QStringLiteral("Stop");
const QString kStartManual = QStringLiteral("startManualSession");
} // namespace

void ChartScreen::sessionButtonClicked() {
    if (!deps_.settings.getBool(QStringLiteral("orvellEnabled"), true)) return;
    if (label_ == kDefault) {
        // The readiness check shows the fitting or low-battery alert when the headband is not ready.
        if (deps_.toolkit && deps_.toolkit->checkOrvellReadyWithAlert()) return;
        openProtocolChoice();
        return;
    }
    if (label_ == QLatin1String("Preset Session")) {
        if (deps_.patterns.getSelectedPatterns().isEmpty()) {
            if (deps_.toolkit) deps_.toolkit->toast(QStringLiteral("Select At Least 1 Pattern To Start Training"));
            return;
        }
        scope_.performWithDelay(100, [this] {
            plat::SceneManager& scenes = deps_.platform.scenes();
            if (scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kProtocolOverlay)) scenes.hideOverlay();
        });
        label_ = QStringLiteral("startPresetSession");
        startPresetSession();
        return;
    }
    if (label_ == QLatin1String("Manual Session")) {
        label_ = kStartManual;
        manualSessionControl();
        return;
    }
    // A session runs: stop it. The report rule follows the session that
    // runs, not a setting that may have changed since: a preset run stopped
    // by the press makes no report, a manual session may.
    label_ = kDefault;
    showStartButtonLook(QStringLiteral("default"));
    if (currentTrainIndex_ > 0) {
        currentTrainIndex_ = 0;
        stopSession(false);
    } else {
        manualSessionControl();
    }
    // The stop has enabled the button and applied the start gate again.
}

// The protocol choice: its overlay when the app has it, else a manual
// session starts at once.
void ChartScreen::openProtocolChoice() {
    const bool preset = deps_.settings.getBool(QStringLiteral("isPresetSession"), false);
    if (deps_.protocolPopup) {
        // The overlay writes the label through the app state's slot, which
        // empties when this screen goes; the look and bounds hold the button weakly.
        auto params = startButton_ ? SelectTrainingProtocolPopup::Params::forButton(*startButton_)
                                   : SelectTrainingProtocolPopup::Params{};
        AppState& st = deps_.state;
        params.setStartLabel = [&st](const QString& label) {
            if (st.StartStop_btn.setLabel) st.StartStop_btn.setLabel(label);
        };
        deps_.protocolPopup->show(std::move(params));
        label_ = SelectTrainingProtocolPopup::labelFor(preset);
        return;
    }
    plat::SceneManager& scenes = deps_.platform.scenes();
    if (scenes.hasScene(QString::fromLatin1(kProtocolOverlay))) {
        plat::SceneOptions o;
        o.effect = QStringLiteral("fade");
        o.time = 100;
        o.isModal = true;
        if (scenes.showOverlay(QString::fromLatin1(kProtocolOverlay), o)) {
            label_ = SelectTrainingProtocolPopup::labelFor(preset);
            return;
        }
    }
    label_ = kStartManual;
    manualSessionControl();
}

void ChartScreen::manualSessionControl() {
    if (label_ == kStartManual) {
        startManualSession();
        return;
    }
    stopWithReport();
}

void ChartScreen::startManualSession() {
    AppState& st = deps_.state;
    plat::Storage& storage = deps_.platform.storage();
    deps_.platform.transitions().cancelAll();
    // The user's own pattern is kept for the stop to bring back; a run's
    // pattern and a study sprint's baseline are not the user's.
    if (!(st.isAssessment || st.isCognitiveMode) && st.curScreen != QLatin1String("BS"))
        pattern::saveFile(storage, st.currentPattern, QString::fromLatin1(pattern::kLastUserModeFile));
    updatePatternText(st.currentPattern.name);
    if (badge_) badge_->setText(QStringLiteral("manual"));
    plat::SceneManager& scenes = deps_.platform.scenes();
    if (!scenes.getSceneName(QStringLiteral("overlay")).isEmpty()) scenes.hideOverlay();
    beginSampling();
    scores_.currentSessionGroupTime = 0;
    scores_.sessionDuration = 0;
    if (views_) views_->setStopwatchVisible(false);
    startSessionTimer();
}

// What every start shares: the headband samples, the button says "Stop",
// the score box starts afresh and the run has its group id.
void ChartScreen::beginSampling() {
    deps_.orvell.isSampling = true;
    avgFlag_ = true;
    label_ = kStop;
    showStartButtonLook(QStringLiteral("red"));
    resetScoreBox();
    // An assessment run's session keeps the run's group id; any other
    // session draws its own, which the report and the completion summary carry.
    if (deps_.state.GUID.isEmpty()) deps_.state.GUID = chart::makeGuid(deps_.random);
    sessionCounter_ = 1;
}

void ChartScreen::setCurrentPattern(const Pattern& p) {
    deps_.state.currentPattern = p;
    deps_.patterns.saveCurrentPattern(p);
}

// A preset run through the selected patterns. The user's own pattern
// ("lastUserModePattern.json") is left as it is, so the stop brings it back.
void ChartScreen::startPresetSession() {
    AppState& st = deps_.state;
    runList_.clear();
    for (const auto& p : deps_.patterns.getSelectedPatterns()) runList_ << *p;
    if (runList_.isEmpty()) return;
    totalSessionGroupTime_ = 0;
    warmupTime_ = 0;
    scores_.currentSessionGroupTime = 0;
    scores_.sessionDuration = 0;
    for (const Pattern& p : runList_) {
        totalSessionGroupTime_ += p.time * 60;
        if (isWarmupName(p.name)) warmupTime_ = p.time * 60;
    }
    currentTrainIndex_ = 1;
    setCurrentPattern(runList_.front());
    scores_.sessionTimeCounter = 0;
    updateAverageLine();
    if (badge_) badge_->setText(QStringLiteral("preset"));
    setSkillLevelSlider(st.currentPattern.baseLine);
    beginSampling();
    if (views_) {
        views_->setStopwatchVisible(true);
        views_->updateStopwatchPie(totalSessionGroupTime_, 0);
    }
    startSessionTimer();
    bringPatternView(true);
}

// A preset pattern named "cpt" brings the Go/No-Go view; at the run's start
// any other pattern brings the band chart back.
void ChartScreen::bringPatternView(bool runStart) {
    if (!views_) return;
    const QString cur = deps_.state.curBrainTrainScreen;
    if (deps_.state.currentPattern.name.compare(QLatin1String("cpt"), Qt::CaseInsensitive) == 0) {
        if (cur != QLatin1String("GoNoGo")) {
            views_->slideCurrentViewOut();
            views_->showGoNoGoGrp();
        }
    } else if (runStart && cur != QLatin1String("chart")) {
        views_->slideCurrentViewOut();
        views_->showChart();
    }
}

void ChartScreen::zeroScores() {
    scores_.rewardSeconds = 0;
    scores_.rewardPercent = 0;
    scores_.episodeCount = 0;
    scores_.finishedEpisodes = 0;
    scores_.episodeTotal = 0;
    scores_.bfvIndex = 0;
    scores_.bfvIndexPercent = 0;
    if (relaxValue_) relaxValue_->setText(QStringLiteral("0%"));
    scores_.relaxText = QStringLiteral("0%");
    if (episodeCountTxt_) episodeCountTxt_->setText(QStringLiteral("0"));
}

void ChartScreen::openSegment() {
    plat::Scheduler& clock = deps_.platform.scheduler();
    segment_ = QJsonObject{{"startTime", clock.nowLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                           {"timeZone", utils::gmtOffset(clock)},
                           {"patternName", patternName_}};
}

void ChartScreen::advancePresetRun() {
    if (currentTrainIndex_ < 1 || currentTrainIndex_ > runList_.size()) return;
    const Pattern running = runList_[currentTrainIndex_ - 1];
    const int length = running.time * 60;
    const int n = int(runList_.size());
    if (clockText_) clockText_->setText(utils::sec2Min(length - scores_.sessionTimeCounter));
    if (views_) views_->updateStopwatchPie(totalSessionGroupTime_, scores_.currentSessionGroupTime);
    if (scores_.sessionTimeCounter < length) return;
    if (currentTrainIndex_ < n) {
        if (!isWarmupName(running.name)) {
            closeSessionSegment();
            ++sessionCounter_;
        } else {
            zeroScores();
        }
        ++currentTrainIndex_;
        setCurrentPattern(runList_[currentTrainIndex_ - 1]);
        scores_.sessionTimeCounter = 0;
        sessionStartText_ = deps_.platform.scheduler().date(QStringLiteral("%I:%M:%S %p, %d %b,%Y"));
        patternName_ = deps_.state.currentPattern.name;
        updateAverageLine();
        playCueTone();
        setSkillLevelSlider(deps_.state.currentPattern.baseLine);
        autoBaseLine_ = deps_.state.currentPattern.baseLine;
        deps_.state.autoBaseLine = autoBaseLine_;
        openSegment();
        bringPatternView(false);
        return;
    }
    // The end of the run.
    currentTrainIndex_ = 0;
    if (!isWarmupName(running.name)) {
        if (scores_.sessionTimeCounter >= chart::kReportSeconds) showAlertAfterCompleteSession();
        closeSessionSegment();
    }
    stopSession(false);
}

void ChartScreen::startSessionTimer() {
    AppState& st = deps_.state;
    plat::Scheduler& clock = deps_.platform.scheduler();
    plat::Storage& storage = deps_.platform.storage();

    // The warm-up gate: a selected Stabilize pattern holds back CSV rows for its minutes.
    const Pattern stabilize = deps_.patterns.getPatternName(QStringLiteral("Stabilize"));
    scores_.isStabilizeSelected =
        stabilize.name.compare(QLatin1String("Stabilize"), Qt::CaseInsensitive) == 0 && stabilize.isSelected;
    scores_.stabilizeOver = !scores_.isStabilizeSelected;
    stabilizeMinutes_ = stabilize.time;
    if (st.setStabilizeOver) st.setStabilizeOver(scores_.stabilizeOver);

    const QDateTime now = clock.nowLocal();
    sessionId_ = utils::generateRandomId(deps_.random) + QLatin1Char('_') + clock.date(QStringLiteral("%y%m%d_%H%M%S"));
    scores_.totalSessionTime = 0;

    // Reward music.
    const QString feedback = deps_.settings.getString(QStringLiteral("rewardsFeedback"), QStringLiteral("Off"));
    deps_.audio.toggleFlowAudio(false);
    if (feedback != QLatin1String("Off") || deps_.settings.getBool(QStringLiteral("neuroAudioFeedback"))) {
        if (deps_.audio.loadRewardAudio()) scope_.performWithDelay(50, [this] { deps_.audio.toggleFlowAudio(true); });
    }

    deps_.orvell.startSession();
    // Read while the session runs, so that its stop finds the summary ready.
    refreshReportSummary();
    // The histogram and the neurogram start empty; the Go/No-Go view starts its test.
    if (views_) views_->drawCharts();
    if (deps_.settings.getBool(QStringLiteral("showCPT"), false) && st.curBrainTrainScreen == QLatin1String("GoNoGo") &&
        st.goNogoTest.sessionStart)
        st.goNogoTest.sessionStart();
    st.sessionNote.clear();
    st.fullNote.clear();
    sessionStartText_ = clock.date(QStringLiteral("%I:%M:%S %p, %d %b,%Y"));
    scope_.cancel(sessionTimer_);

    if (trendBar_) trendBar_->resetTrendBar();

    // Scores back to zero.
    scores_.rewardSeconds = 0;
    scores_.rewardPercent = 0;
    scores_.sessionTimeCounter = 0;
    scores_.episodeCount = 0;
    scores_.finishedEpisodes = 0;
    scores_.episodeTotal = 0;
    scores_.totalRatioBetaDelta = 0;
    scores_.bfvIndex = 0;
    scores_.bfvIndexPercent = 0;
    scores_.csvRows = 0;
    scores_.ticks = 0;
    scores_.lastRewardFlag = false;
    ratioBetaDelta_ = 0;
    neuroFlowPercent_ = 0;
    st.neuroFlowPercent = 0;
    patternName_ = st.currentPattern.name;
    if (views_) views_->updateGameIcon();
    autoBaseLine_ = st.currentPattern.baseLine;
    st.autoBaseLine = autoBaseLine_;
    for (Bar& b : bars_)
        if (b.bar) b.bar->setAlpha(b.enabled ? 1 : 0.1);
    if (episodeCountTxt_) episodeCountTxt_->setText(QStringLiteral("0"));

    seconds_.lastSystemTime = clock.unixTime();
    sessionTimer_ = scope_.performWithDelay(100, [this] { sessionTimerListener(); }, 0);

    // A session CSV already there (a session in the same second, a clock
    // set back) is another session's data: the new one takes the next free name.
    csvFile_ = utils::firstFreeName(QStringLiteral("sessionData_") + clock.date(QStringLiteral("%y%m%d_%H%M%S")),
                                    QStringLiteral(".csv"),
                                    [&storage](const QString& name) { return storage.exists(name); });
    utils::writeToCsvFile(storage, chart::csvHeader().join(QLatin1Char(',')), csvFile_);
    st.sudText.clear();
    st.sudScore = -1;

    // The session log: header, first segment (a manual session is one segment).
    sessionLog_ = QJsonObject{
        {"sessionHeader",
         QJsonObject{{"userId", deps_.settings.getString(QStringLiteral("user_id"))},
                     {"location", QString()},
                     {"appVersion", st.versionNo},
                     {"libraryVersion", st.libraryVersion},
                     {"serialNumber", st.serialNumber},
                     {"firmwareVersion", st.firmwareVersion},
                     {"deviceType", st.deviceInfo},
                     {"startTime", now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                     {"groupId", st.GUID},
                     {"sessionKind", currentTrainIndex_ > 0 ? QStringLiteral("preset") : QStringLiteral("manual")}}},
        {"sessionFiles", QJsonObject{}},
        {"liveDataFiles", QJsonObject{}},
    };
    openSegment();
    liveFocusScorer_.reset();
    startStopOtherPageSession();
    // The study page keeps a record of its own.
    record_.reset();
    if (st.curScreen != QLatin1String("BS"))
        record_ = std::make_unique<cloud::SessionRecord>(clock, deps_.platform.device().facts().platform, sessionId_,
                                                         QStringLiteral("BrainTrain"),
                                                         now.toString(QStringLiteral("yyyy-MM-dd")),
                                                         now.toString(QStringLiteral("HH:mm:ss")));
}

void ChartScreen::stopWithReport() {
    deps_.platform.transitions().cancelAll();
    deps_.state.finishingCognitiveMode = true;
    if (isSampling() && scores_.sessionTimeCounter >= chart::kReportSeconds) showAlertAfterCompleteSession();
    if (isSampling()) closeSessionSegment();
    stopSession(false);
}

void ChartScreen::stopSession(bool noCueTone) {
    AppState& st = deps_.state;
    if (!isSampling()) return;
    // The Go/No-Go test stops first, so its results and duration are the session's.
    stopGoNoGoTest();
    plat::Storage& storage = deps_.platform.storage();
    if (auto last = pattern::loadFile(storage, QString::fromLatin1(pattern::kLastUserModeFile)))
        st.currentPattern = *last;
    // Auto-gain's changes last only for the session: the starting baseline comes back.
    if (deps_.settings.getBool(QStringLiteral("autoGain"), false) && st.autoBaseLine > 0) {
        st.currentPattern.baseLine = st.autoBaseLine;
        setSkillLevelSlider(st.autoBaseLine);
        st.autoBaseLine = 0;
    }
    deps_.patterns.saveCurrentPattern(st.currentPattern);
    if (flowBox_) utils::stopColorBlink(flowBox_);
    if (scoreRightBox_) scoreRightBox_->setFillColor(1, 1, 1, 0.16);
    avgFlag_ = true;
    if (deps_.orvell.sessionTime > 110) {
        ++st.totalSessionsToday;
        if (views_) views_->updateSessionCount();
    }
    if (st.cancelLiveSessionStart) st.cancelLiveSessionStart();
    deps_.orvell.stopSession();
    if (!noCueTone) playCueTone();
    deps_.orvell.isSampling = false;
    stopOtherPageSessions();
    st.isRewardConditionMet = false;
    st.isNeurogramFlowBoxOn = false;
    scope_.cancel(sessionTimer_);
    sessionTimer_ = {};
    // Nothing samples now: the avatar's faces go.
    if (st.updateAvatar) st.updateAvatar();
    scores_.sessionTimeCounter = 0;
    currentTrainIndex_ = 0;
    if (badge_) badge_->setText(QStringLiteral("manual"));
    label_ = kDefault;
    setStartButtonEnabled(true);
    showStartButtonLook(QStringLiteral("default"));
    deps_.audio.stopSessionChannels();
    if (st.headsetIcon && st.headsetIcon->sequence() != QLatin1String("green"))
        deps_.orvell.updateButtonsState(false, QStringLiteral("stopSession()"));
    uploadSessionRecord();
    // The upload took its own copy and the report its band rows: the
    // session's rows are not needed any more.
    record_.reset();
    if (views_) {
        views_->setStopwatchVisible(false);
        views_->hideStatusDot();
    }
    sessionId_.clear();
    scores_.totalSessionTime = 0;
    st.GUID.clear();
    if (deps_.busy) deps_.busy->stop();
    // Whatever stopped the session (the button, a suspend, low battery, a
    // run's end), a run in progress hears of it, and so does a study sprint
    // that records.
    if (st.sessionStopped) st.sessionStopped();
    if (st.brastelStudySessionStopped) st.brastelStudySessionStopped();
}

// A session of 60 wall-clock seconds or more goes to the gateway while a
// user is logged in, except on the study page, which uploads its own record.
// The driver does not wait: the gateway client keeps a failed upload in its
// outbox.
void ChartScreen::uploadSessionRecord() {
    AppState& st = deps_.state;
    if (!record_ || scores_.totalSessionTime < chart::kReportSeconds || !st.isLogin) return;
    if (st.curScreen == QLatin1String("MT") && st.interventions.getSelectedMediaName) {
        const QString media = st.interventions.getSelectedMediaName();
        if (!media.isEmpty()) record_->data.note = media;
    }
    if (st.curScreen == QLatin1String("BS") || !deps_.gateway) return;
    deps_.gateway->uploadSessionData(&record_->getSessionData());
}

void ChartScreen::startStopOtherPageSession() {
    AppState& st = deps_.state;
    st.isBreathingSession = false;
    st.isInterventionSession = false;
    st.isDrovanaSession = false;
    if (st.goNogoTest.clearResults) st.goNogoTest.clearResults();
    // The aquarium game starts with a session on its page.
    if (st.curScreen == QLatin1String("DT") && isSampling() && st.aquarium.controlDrovanaSession)
        st.aquarium.controlDrovanaSession(QStringLiteral("start"));
    // The breathing pacer and the interventions media start with the session on their pages.
    if (st.curScreen == QLatin1String("BT") && isSampling() && st.breathing.startLabel &&
        st.breathing.startLabel() == QLatin1String("Start") && st.breathing.handleStartBtnEnded_BT)
        st.breathing.handleStartBtnEnded_BT();
    if (st.curScreen == QLatin1String("MT") && isSampling()) {
        if (st.interventions.setVideoVisibility) st.interventions.setVideoVisibility(true);
        if (st.interventions.audioButtonSequence &&
            st.interventions.audioButtonSequence() == QLatin1String("default") &&
            st.interventions.audioButtonClickEnded)
            st.interventions.audioButtonClickEnded();
    }
}

// Whether or not showCPT is still on: a test switched off during the session
// would otherwise run on after it.
void ChartScreen::stopGoNoGoTest() {
    AppState& st = deps_.state;
    if (st.goNogoTest.isSessionRunning && st.goNogoTest.isSessionRunning() && st.goNogoTest.sessionStop)
        st.goNogoTest.sessionStop();
}

void ChartScreen::stopOtherPageSessions() {
    AppState& st = deps_.state;
    if (st.aquarium.isSessionRunning && st.aquarium.isSessionRunning() && st.aquarium.controlDrovanaSession)
        st.aquarium.controlDrovanaSession(QStringLiteral("stop"));
    if (st.breathing.sessionRunning && st.breathing.sessionRunning() && st.breathing.handleStartBtnEnded_BT)
        st.breathing.handleStartBtnEnded_BT();
    if (st.interventions.stopAudio) st.interventions.stopAudio();
    if (st.interventions.stopVideoPlaying) st.interventions.stopVideoPlaying();
    st.isBreathingSession = false;
    st.isInterventionSession = false;
    st.isDrovanaSession = false;
}

} // namespace training
