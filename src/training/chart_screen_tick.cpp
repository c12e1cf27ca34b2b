// The per-second tick of a running session: the session clock, the scores,
// and the logging of each good second (CSV row, live-data record, sample).
#include "training/chart_screen.h"
#include "cloud/sessionModal.h"
#include "training/chart_screen_views.h"
#include "training/trendBar.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/utils.h"
#include "headband/orvell_lib.h"
#include "platform/platform.h"
#include "training/patterns.h"

#include <algorithm>
#include <cmath>

namespace training {

bool ChartScreen::isWarmupName(const QString& name) const {
    return name == QLatin1String("Warm Up") || name == QLatin1String("Stabilize");
}

void ChartScreen::sessionTimerListener() {
    const qint64 now = deps_.platform.scheduler().unixTime();
    const qint64 before = seconds_.lastSystemTime;
    if (!seconds_.newSecond(now)) return;
    // Seconds that passed while the timer was held up still count as
    // wall-clock seconds of the session; the tick logs the second once.
    const int missed = int(std::min<qint64>(now - before - 1, 3600));
    if (missed > 0) {
        scores_.totalSessionTime += missed;
        deps_.orvell.sessionTime += missed;
    }
    ++scores_.totalSessionTime;
    onSessionSecond();
    // The study's sprint player follows the session's seconds.
    AppState& st = deps_.state;
    if (st.curScreen == QLatin1String("BS") && st.brastelStudyOnTimerUpdate)
        st.brastelStudyOnTimerUpdate(scores_.totalSessionTime);
}

void ChartScreen::onSessionSecond() {
    AppState& st = deps_.state;
    headband::Orvell& o = deps_.orvell;
    ++scores_.ticks;
    ++o.sessionTime;
    if (deps_.layout.isSimulator) o.signalBad = false;
    if (scores_.isStabilizeSelected && !scores_.stabilizeOver && stabilizeMinutes_ * 60 <= o.sessionTime) {
        scores_.stabilizeOver = true;
        if (deps_.state.setStabilizeOver) deps_.state.setStabilizeOver(true);
    }

    // A second without contact is a bad second too: no band levels came in it.
    if (o.signalBad || !o.isContactGood) {
        // The FLOW box blinks grey until the signal is good again.
        if (flowBox_ && !flowBox_->props.contains(QStringLiteral("colorTrans")))
            utils::startColorBlink(flowBox_, 500, QStringLiteral("FFFFFF"), QStringLiteral("b3b3b3"));
        return;
    }
    ++scores_.sessionTimeCounter;
    ++scores_.currentSessionGroupTime;
    const bool presetRun = currentTrainIndex_ > 0;
    const bool warmup = presetRun && isWarmupName(patternName_);
    // A preset run's reportable seconds leave out its warm-up.
    scores_.sessionDuration = warmup || !presetRun ? scores_.currentSessionGroupTime
                                                   : scores_.currentSessionGroupTime - warmupTime_;
    if (flowBox_ && flowBox_->props.contains(QStringLiteral("colorTrans"))) utils::stopColorBlink(flowBox_);
    if (trendBar_) trendBar_->addSliceOfLastBfvColor();
    if (st.updateAvatar) st.updateAvatar();
    if (views_) views_->setSignalText(o.getfrequencybandLevelsAverages());

    if (o.movingAverage >= 9 && o.movingAverage < 15) ++scores_.bfvIndex;
    scores_.bfvIndexPercent = scores_.sessionDuration > 0
                                  ? int(std::min(100.0, utils::round(100.0 * scores_.bfvIndex / scores_.sessionDuration)))
                                  : 0;
    scores_.totalRatioBetaDelta += ratioBetaDelta_;
    if (o.sessionTime > 9) {
        scores_.coherenceText = QString::number(o.stats().coherencePercent()) + QLatin1Char('%');
        if (coherenceValue_) coherenceValue_->setText(scores_.coherenceText);
    }
    // A preset run's warm-up logs nothing.
    if (!warmup || deps_.state.curScreen == QLatin1String("BS")) updateCSVFile();
    if (scores_.lastRewardFlag) ++scores_.rewardSeconds;
    if (scores_.sessionTimeCounter > 0 && scores_.rewardSeconds > 0) {
        scores_.rewardPercent = int(
            std::min(100.0, utils::round(100.0 * scores_.rewardSeconds / scores_.sessionTimeCounter)));
        scores_.relaxText = QString::number(scores_.rewardPercent) + QLatin1Char('%');
        if (relaxValue_) relaxValue_->setText(scores_.relaxText);
    }
    if (presetRun) advancePresetRun();
    else if (clockText_) clockText_->setText(utils::sec2Min(clockSeconds()));
}

// An assessment run counts the chart page's seconds down from the run's
// duration for it; otherwise the clock counts the session's seconds up.
int ChartScreen::clockSeconds() const {
    const AppState& st = deps_.state;
    if (!(st.isAssessment || st.isCognitiveMode)) return scores_.sessionTimeCounter;
    return std::max(0, int(st.CTSessionDuration) - (scores_.sessionTimeCounter - scores_.openPageTime));
}

void ChartScreen::updateCSVFile() {
    headband::Orvell& o = deps_.orvell;
    plat::Scheduler& clock = deps_.platform.scheduler();
    const QDateTime now = clock.nowLocal();
    const QString date = now.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = now.toString(QStringLiteral("HH:mm:ss"));

    // Short or missing reads are filled with 0, so no column shifts.
    const QString rawBandMeans = o.getfrequencybandAverages();
    const QStringList bandMeans = chart::fixedFields(rawBandMeans, chart::kBandDataCount);
    lastFreqbandValues_ = bandMeans;
    const QStringList freqMeans = chart::fixedFields(o.getmovingaverageAverages(), chart::kMeanFreqCount);
    const headband::Coherences coh = o.getCoherences();
    const Pattern& p = deps_.state.currentPattern;
    // A comma in the pattern name would split its column.
    QString pattern = patternName_;
    pattern.replace(QLatin1Char(','), QLatin1Char(' '));

    QStringList row;
    row.reserve(chart::kCsvRowColumns);
    row << date << time << bandMeans << freqMeans << chart::numberText(o.kalmanFiltered) << o.Ch1Connect
        << o.Ch2Connect << chart::numberText(p.baseLine) << QString::number(scores_.bfvIndexPercent);
    const QStringList breathing = breathingFields();
    const QStringList intervention = interventionFields();
    row << breathing << intervention;
    // The aquarium game: running, and its seconds and score while it runs.
    const AppState::AquariumGame& game = deps_.state.aquarium;
    const bool gameRuns = game.isSessionRunning && game.isSessionRunning();
    const int gameTime = gameRuns && game.gameTime ? game.gameTime() : 0;
    const int gameScore = gameRuns && game.totalScore ? game.totalScore() : 0;
    row << (gameRuns ? QStringLiteral("true") : QStringLiteral("false")) << QString::number(gameTime)
        << QString::number(gameScore);
    row << o.batteryLevel << pattern << chart::numberText(coh.total) << chart::numberText(coh.point);
    if (scores_.stabilizeOver) {
        if (utils::writeToCsvFile(deps_.platform.storage(), row.join(QLatin1Char(',')), csvFile_)) ++scores_.csvRows;
    }

    // The histogram and the neurogram take the second's BFV; the neurogram
    // also its Low Alpha mean, when the second has one.
    if (views_) {
        const QStringList raw = rawBandMeans.split(QLatin1Char(','));
        const std::optional<double> lowAlpha = raw.size() > 2 && !raw[2].trimmed().isEmpty()
                                                   ? std::optional<double>(chart::toNumber(bandMeans[2]))
                                                   : std::nullopt;
        if (const auto flow = views_->onLoggedSecond(chart::toNumber(freqMeans[0]), lowAlpha)) {
            neuroFlowPercent_ = *flow;
            if (flowValue_) flowValue_->setText(QString::number(*flow) + QLatin1Char('%'));
        }
    }

    // The live-data record of the second.
    QJsonObject live{{"time", now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
    for (int i = 0; i < o.frequencybandNames.size() && i < bandMeans.size(); ++i)
        live[QString(o.frequencybandNames[i]).replace(QLatin1Char(' '), QLatin1Char('_'))] = chart::toNumber(bandMeans[i]);
    live["nineBandSA"] = o.sessionAverage;
    live["nineBandMA"] = o.movingAverage;
    live["fullSpecSA"] = o.fsSessionAverage;
    live["fullSpecMA"] = o.fsMovingAverage;
    live["Ch1Contact"] = o.Ch1Connect;
    live["Ch2Contact"] = o.Ch2Connect;
    live["Ch1Quality"] = o.Ch1Stability;
    live["Ch2Quality"] = o.Ch2Stability;
    live["crossOverCount"] = chart::toNumber(chart::numberText(coh.point));
    live["bfvIndex"] = scores_.bfvIndexPercent;
    live["breathing"] = breathing[0];
    const char* breathingKeys[] = {"breathingInhale", "breathingInhalePause", "breathingExhale",
                                   "breathingExhalePause", "breathingRate", "breathingDuration"};
    for (int i = 0; i < 6; ++i) live[breathingKeys[i]] = chart::toNumber(breathing[i + 1]);
    live["breathingGuide"] = breathing[7];
    live["intervention"] = intervention[0];
    live["interventionDuration"] = chart::toNumber(intervention[1]);
    live["interventionName"] = intervention[2];
    live["drovana"] = gameRuns ? QStringLiteral("true") : QStringLiteral("false");
    live["drovanaDuration"] = gameTime;
    live["drovanaScore"] = gameScore;
    live["currentPage"] = deps_.state.curScreen;
    live["batteryLevel"] = o.batteryLevel;
    live["longitude"] = 0;
    live["latitude"] = 0;
    live["second"] = scores_.sessionTimeCounter;
    live["sequence"] = deps_.state.getSequence ? deps_.state.getSequence() : 0;
    liveData_.append(live);

    // The sample of the second.
    chart::BrainTrainSample s;
    for (int i = 0; i < chart::kBandCount; ++i) s.bands[size_t(i)] = bandMeans[i];
    s.bfvSession = chart::toNumber(freqMeans[0]);
    s.neurogramState = o.neurogramState;
    s.neurogramX = o.neurogramX;
    s.neurogramY = o.neurogramY;
    s.skillLevel = p.baseLine;
    s.signalQuality = o.sigQual;
    s.ch1 = o.ch1;
    s.ch2 = o.ch2;
    s.ch1Negative = o.ch1Negative;
    s.ch2Negative = o.ch2Negative;
    lastSample_ = s;
    if (record_) record_->addBrainTrainData(s.toJson());

    // On the study page the live focus scorer rates the second.
    if (deps_.state.curScreen == QLatin1String("BS")) pushLiveFocus(s);
}

// The breathing pacer's eight columns of a logged second; a pacer that is not
// in the app logs as a stopped one.
QStringList ChartScreen::breathingFields() const {
    const AppState& st = deps_.state;
    QStringList f = st.breathing.logFields ? st.breathing.logFields() : QStringList{};
    if (f.size() != 8) f = {QStringLiteral("false"), "0", "0", "0", "0", "0", "0", "Off"};
    // A comma in a field would split its column.
    for (QString& v : f) v.replace(QLatin1Char(','), QLatin1Char(' '));
    return f;
}

// The interventions page's three columns; it counts the second while media plays.
QStringList ChartScreen::interventionFields() const {
    const AppState& st = deps_.state;
    QStringList f = st.interventions.countLoggedSecond ? st.interventions.countLoggedSecond() : QStringList{};
    if (f.size() != 3) f = {QStringLiteral("false"), "0", QString()};
    for (QString& v : f) v.replace(QLatin1Char(','), QLatin1Char(' '));
    return f;
}

void ChartScreen::closeSessionSegment() {
    static const char* coherenceNames[] = {"coherenceDelta", "coherenceTheta", "coherenceAlpha",
                                           "coherenceSMR",   "coherenceBeta",  "coherenceGamma"};
    headband::Orvell& o = deps_.orvell;
    QJsonObject seg = segment_;
    seg["endTime"] = deps_.platform.scheduler().nowLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    seg["rewardPercent"] = scores_.rewardPercent;
    seg["rewardCount"] = scores_.episodeCount;
    seg["rewardTime"] = chart::numberText(utils::round(chart::safeRatio(scores_.episodeTotal, scores_.finishedEpisodes)));
    seg["bfvIndex"] = scores_.bfvIndexPercent;
    seg["baseline"] = deps_.state.currentPattern.baseLine;
    for (int i = 0; i < o.frequencybandNames.size(); ++i)
        seg[QString(o.frequencybandNames[i]).replace(QLatin1Char(' '), QLatin1Char('_'))] =
            i < lastFreqbandValues_.size() ? chart::toNumber(lastFreqbandValues_[i]) : 0.0;
    for (int i = 0; i < 6; ++i) seg[coherenceNames[i]] = o.stats().xOverCount()[size_t(i)];
    seg["coherenceTotal"] = o.stats().totalCoherence();
    QJsonObject files = sessionLog_.value("sessionFiles").toObject();
    QJsonObject liveFiles = sessionLog_.value("liveDataFiles").toObject();
    files[QString::number(sessionCounter_)] = seg;
    liveFiles[QString::number(sessionCounter_)] = liveData_;
    sessionLog_["sessionFiles"] = files;
    sessionLog_["liveDataFiles"] = liveFiles;
    liveData_ = QJsonArray{};
}

} // namespace training
