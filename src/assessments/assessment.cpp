// The assessment record's rules and the page sequencer.
#include "assessments/assessment.h"

#include "core/AppState.h"
#include "core/activityIndicator.h"
#include "core/settingsData.h"
#include "core/utils.h"
#include "headband/orvell_lib.h"
#include "platform/platform.h"
#include "training/patterns.h"

#include <QJsonDocument>
#include <cmath>

namespace assessments {

namespace {

const QString kHS = QStringLiteral("HS");
const QString kPT = QStringLiteral("PT");
const QString kBT = QStringLiteral("BT");
const QString kDT = QStringLiteral("DT");
const QString kCT = QStringLiteral("CT");
const QString kMT = QStringLiteral("MT");
const QString kRule = QStringLiteral("------------");

QString flagText(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

// A value of a record as text: numbers in the app's number form.
QString valueText(const QJsonValue& v) {
    // Anything that is not a number, flag or text, null and missing values included, ends up as
    // empty text.
    if (v.isDouble()) return utils::numberToText(v.toDouble());
    if (v.isBool()) return flagText(v.toBool());
    return v.toString();
}

// Accepts a number or a text holding one. The isfinite tests matter because Qt also parses "nan"
// and "inf", which would spoil the delays and roundings built on this value.
double valueNumber(const QJsonValue& v, double fallback = 0) {
    if (v.isDouble()) return std::isfinite(v.toDouble()) ? v.toDouble() : fallback;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : fallback;
}

} // namespace

const QStringList& runnablePageCodes() {
    static const QStringList codes{kHS, kPT, kBT, kDT, kCT, kMT};
    return codes;
}

// An undefined parameter leaves no key at all, but a null one is stored as null. That lets a
// caller pass the value of a missing key straight through.
QJsonObject newAssessment(const QString& page, double seconds, bool enabled, const QJsonValue& param1,
                          const QJsonValue& param2) {
    QJsonObject o{{"page", page}, {"time", seconds}, {"enabled", enabled}};
    if (!param1.isUndefined()) o["param1"] = param1;
    if (!param2.isUndefined()) o["param2"] = param2;
    return o;
}

// The values agree with one another: a rhythm of 4-0-6-0 takes 10 seconds a breath, which is a
// BreathRate of 6 a minute, and customValues repeats the rhythm as texts. The duration of 2
// minutes matches the 120 seconds of the built-in "BT" step, so change them together.
QJsonObject builtInBreathing() {
    return {{"guided", "Voice"},
            {"duration", 2},
            {"rythmInhaleValue", 4},
            {"rythmInhaleHoldValue", 0},
            {"rythmExhaleValue", 6},
            {"rythmExhaleHoldValue", 0},
            {"BreathRate", 6},
            {"presetID", 4},
            {"customValues", QJsonArray{"4", "0", "6", "0"}},
            {"settingEnabled", true}};
}

// The record carries a date so that it passes isAssessmentRecord once saved; without one,
// getAssessmentData would replace it again at each load. "CT" is present but disabled, so it shows
// in the summary and takes no time in the run.
QJsonObject builtInRecord(const QDateTime& now) {
    const Pattern pattern = training::Patterns::newPattern(
        QStringLiteral("Assess 1"), 1, 20, 2, false, true, false, 2, {50, 43, 41, 37, 35, 34, 33, 32, 31},
        {true, true, true, true, true, true, true, true, true}, true);
    const QJsonArray steps{
        newAssessment(kPT, 120),
        newAssessment(kBT, 120, true, builtInBreathing(), 0),
        newAssessment(kDT, 120),
        newAssessment(kCT, 120, false),
        newAssessment(kMT, 120, true, QStringLiteral("wel_med_1"), 0),
        newAssessment(kHS, 0),
    };
    return {{"name", "Assess 1"},
            {"modeKind", "Assess"},
            {"demoEnabled", false},
            {"assessmentEnabled", false},
            {"assessmentPattern", pattern.toJson()},
            {"chartBars", true},
            {"chartThresholds", true},
            {"chartPheno", true},
            {"screenShot", true},
            {"rewardsFeedback", "Music"},
            {"baseline", 20},
            {"date", now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
            {"source", "default"},
            {"versionNo", "default"},
            {"assessmentPage", steps}};
}

// Null counts as absent and so as enabled. A value of another type, such as the text "true", reads
// as false and disables the step.
bool pageEnabled(const QJsonObject& page) {
    const QJsonValue e = page.value("enabled");
    return e.isUndefined() || e.isNull() || e.toBool();
}

std::vector<QJsonObject> pages(const QJsonObject& record) {
    std::vector<QJsonObject> out;
    for (const QJsonValue& v : record.value("assessmentPage").toArray())
        if (v.isObject()) out.push_back(v.toObject());
    return out;
}

// The step is returned even when it is disabled, so a caller that cares must test pageEnabled
// itself.
std::optional<QJsonObject> firstPage(const QJsonObject& record, const QString& code) {
    for (const QJsonObject& p : pages(record))
        if (p.value("page").toString() == code) return p;
    return std::nullopt;
}

// Only the outer form is tested: an empty list of steps passes, and the page codes are left to
// codesRunnable.
bool isAssessmentRecord(const QJsonObject& record) {
    return record.value("date").isString() && !record.value("date").toString().isEmpty() &&
           record.value("assessmentPage").isArray();
}

// An empty list passes. An entry that is not an object has an empty code and fails here, although
// pages() would merely skip it.
bool codesRunnable(const QJsonObject& record) {
    for (const QJsonValue& v : record.value("assessmentPage").toArray())
        if (!runnablePageCodes().contains(v.toObject().value("page").toString())) return false;
    return true;
}

// The id goes through valueText, so a param1 stored as a number is compared with the catalogue's
// ids as text.
bool mediaAvailable(const QJsonObject& record, const QStringList& catalogueIds) {
    for (const QJsonObject& p : pages(record)) {
        if (p.value("page").toString() != kMT) continue;
        if (!pageEnabled(p) || catalogueIds.contains(valueText(p.value("param1")))) return true;
    }
    return false;
}

QStringList runMediaIds(const QJsonObject& record) {
    QStringList ids;
    for (const QJsonObject& p : pages(record))
        if (p.value("page").toString() == kMT && pageEnabled(p)) {
            const QString id = valueText(p.value("param1"));
            if (!ids.contains(id)) ids << id;
        }
    return ids;
}

// The comparison is exact, so "music" is refused. "Off" is on the list so that a record without
// sound is not logged as a refusal.
bool isRewardSound(const QString& name) {
    return name == QLatin1String("Ambience") || name == QLatin1String("Music") || name == QLatin1String("Off");
}

QString minutesText(double seconds) { return utils::numberToText(seconds / 60); }

// Builds the text line by line, with a rule after each step shown. A disabled step gets only its
// heading with "false"; the indented details appear for enabled steps.
QString assessmentString(const QJsonObject& record, bool guided) {
    QString s;
    auto line = [&s](const QString& text) { s += text + QLatin1Char('\n'); };
    line(QStringLiteral("Name:") + valueText(record.value("name")));
    line(QStringLiteral("Mode:") + (guided ? QStringLiteral("Guided") : QStringLiteral("User")));
    line(QStringLiteral("Date:") + valueText(record.value("date")));
    line(QStringLiteral("Source:") + valueText(record.value("source")));
    line(kRule);
    for (const QJsonObject& p : pages(record)) {
        const QString code = p.value("page").toString();
        const bool on = pageEnabled(p);
        const QString time = QStringLiteral("\tTime:") + minutesText(valueNumber(p.value("time")));
        // The closing step is no training page, so it is left out together with its rule.
        if (code == kHS) continue;
        // Pillars shows no time because schedule() leaves it off the timers: it lasts until the
        // user saves.
        if (code == kPT) {
            line(QStringLiteral("Pillars:") + flagText(on));
        } else if (code == kBT) {
            line(QStringLiteral("Breathing:") + flagText(on));
            if (on) {
                const QJsonObject b = p.value("param1").toObject();
                line(time);
                line(QStringLiteral("\tRyhthm:") + valueText(b.value("rythmInhaleValue")) + '-' +
                     valueText(b.value("rythmInhaleHoldValue")) + '-' + valueText(b.value("rythmExhaleValue")) + '-' +
                     valueText(b.value("rythmExhaleHoldValue")));
                // The rate keeps one decimal, so 6 shows as "6.0", unlike the rhythm numbers
                // above.
                line(QStringLiteral("\tRate:") + QString::number(valueNumber(b.value("BreathRate")), 'f', 1));
                line(QStringLiteral("\tGuide:") + valueText(b.value("guided")));
            }
        } else if (code == kDT || code == kCT) {
            line((code == kDT ? QStringLiteral("Drovana:") : QStringLiteral("Brain Train:")) + flagText(on));
            if (on) line(time);
        } else if (code == kMT) {
            line(QStringLiteral("Interventions:") + flagText(on));
            if (on) {
                line(time);
                line(QStringLiteral("\tMedia:") + valueText(p.value("param1")));
            }
        } else {
            // A code with no title of its own is listed under the code itself, so the step does
            // not vanish from the summary.
            line(code + QLatin1Char(':') + flagText(on));
        }
        line(kRule);
    }
    QJsonValue baseline = record.value("baseline");
    // The fallback key inside the pattern is spelled "baseLine", with a capital L, unlike the
    // record's own "baseline".
    if (!baseline.isDouble()) baseline = record.value("assessmentPattern").toObject().value("baseLine");
    s += QStringLiteral("Baseline:") + valueText(baseline) + QLatin1Char('\n') + kRule;
    return s;
}

// The delays all count from the same moment, so they add up. For the built-in record "BT" opens at
// 6000 ms, "DT" at 126000, "MT" at 246000 and "HS" at 366000; the disabled "CT" adds nothing.
std::vector<PageStep> schedule(const QJsonObject& record) {
    std::vector<PageStep> out;
    qint64 delay = kFirstPageDelayMs;
    double before = 0;
    for (const QJsonObject& p : pages(record)) {
        const QString code = p.value("page").toString();
        if (!pageEnabled(p) || code == kPT) continue;
        if (!out.empty()) delay += std::llround(before * 1000);
        // A negative time counts as 0, so no page can be due before the one ahead of it.
        const double seconds = std::max(0.0, valueNumber(p.value("time")));
        out.push_back({code, seconds, delay, p.value("param1"), p.value("param2")});
        before = seconds;
    }
    return out;
}

// ---------------------------------------------------------------- the module

Assessment::Assessment(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {
    AppState& st = deps_.state;
    // The low battery stop, the pillars save and the other callers reach the sequencer through
    // these AppState hooks, without knowing this class.
    hooks_.push_back(st.terminateAssessment.install([this] { terminateAssessment(); }));
    hooks_.push_back(st.continueAssessment.install([this] { continueAssessment(); }));
    hooks_.push_back(st.stopAssessment.install([this] { stopAssessment(); }));
    hooks_.push_back(st.getAssessmentString.install([this](const QString&) { return getAssessmentString(); }));
    // Any stop of the session ends the run's pending pages.
    hooks_.push_back(st.sessionStopped.install([this] {
        if (running_) endRun();
    }));
}

Assessment::~Assessment() = default;

void Assessment::trace(const QJsonValue& entry) {
    utils::updateFunctionTrace(deps_.state, deps_.platform.scheduler(), entry);
}

// Loading can also write: when the file holds no valid record, the built-in one is saved in its
// place. Every getter that calls this has the same side effect.
Assessment::Loaded Assessment::getAssessmentData() {
    trace(QStringLiteral("getAssessmentData"));
    plat::Storage& storage = deps_.platform.storage();
    const QString file = QString::fromLatin1(kAssessmentFile);
    Loaded out;
    const std::optional<QJsonObject> stored = storage.loadTable(file);
    if (stored && isAssessmentRecord(*stored)) {
        out.record = *stored;
    } else {
        // The flag outlives this call on purpose. The next load finds the fresh built-in record
        // valid and could not tell that one was replaced, so the notice stays until
        // clearUndatedNotice.
        if (stored) undatedNotice_ = true;
        out.record = builtInRecord(deps_.platform.scheduler().nowLocal());
        // A record that is not one, or no JSON object at all, is kept aside first.
        if (!storage.exists(file) || storage.keepAside(file)) storage.saveTable(out.record, file);
    }
    out.replacedUndated = undatedNotice_;
    trace(out.record);
    return out;
}

// An unknown or missing reward sound is answered with "Off", the same rule
// applyAssessmentToCurrentPattern follows. A missing baseline or name comes back as an undefined
// value.
QJsonValue Assessment::getcurrentAssessmentValue(const QString& key) {
    const QJsonObject record = getAssessmentData().record;
    if (key == QLatin1String("rewardsFeedback")) {
        const QString name = record.value(key).toString();
        return isRewardSound(name) ? name : QStringLiteral("Off");
    }
    if (key == QLatin1String("baseline") || key == QLatin1String("name")) return record.value(key);
    return QStringLiteral("NA");
}

QString Assessment::getAssessmentString() {
    trace(QStringLiteral("getAssessmentString"));
    return assessmentString(getAssessmentData().record, deps_.state.isAssessment);
}

// Spreads the record over the app: the current pattern, the main screen's controls, the breathing
// file and the settings. It replaces the user's pattern, so startAssessment saves that one first.
void Assessment::applyAssessmentToCurrentPattern(const QJsonObject& record) {
    AppState& st = deps_.state;
    trace(QStringLiteral("applyAssessmentToCurrentPattern"));
    trace(record);
    deps_.patterns.saveCurrentPattern(Pattern::fromJson(record.value("assessmentPattern").toObject()));
    st.currentPattern = deps_.patterns.loadCurrentPattern();
    const QJsonValue baseline = record.value("baseline");
    // The record's own baseline wins over the pattern's, so it is set after the load, which would
    // overwrite it. It is rounded to a whole number, 20.6 to 21, and must be in place before the
    // slider and line hooks below read it.
    if (baseline.isDouble()) st.currentPattern.baseLine = int(std::lround(baseline.toDouble()));
    if (st.setSkillLevelSlider) st.setSkillLevelSlider(st.currentPattern.baseLine);
    if (st.updateAverageLine) st.updateAverageLine();
    if (st.updateFrequencyBandMarkerPosition) st.updateFrequencyBandMarkerPosition();
    if (auto bt = firstPage(record, kBT); bt && bt->value("param1").isObject())
        deps_.platform.storage().rewriteTable(bt->value("param1").toObject(), QStringLiteral("breathing.json"));

    SettingsData& s = deps_.settings;
    // A chart flag missing from the record reads as false and so turns that setting off.
    s.setInMemory(QStringLiteral("DotsBars"), record.value("chartBars").toBool());
    s.setInMemory(QStringLiteral("showMarkers"), record.value("chartThresholds").toBool());
    s.setInMemory(QStringLiteral("pheno"), record.value("chartPheno").toBool());
    s.setInMemory(QStringLiteral("autoScreenshot"), record.value("screenShot").toBool());
    // The reward sound becomes a file of the app's sounds only when it is one of them.
    const QString sound = record.value("rewardsFeedback").toString();
    if (isRewardSound(sound)) {
        s.setInMemory(QStringLiteral("rewardsFeedback"), sound);
    } else {
        s.setInMemory(QStringLiteral("rewardsFeedback"), QStringLiteral("Off"));
        if (st.uploadErrorLog)
            st.uploadErrorLog(QJsonObject{{"errorInFunction", "applyAssessmentToCurrentPattern"},
                                          {"error", "reward sound refused"},
                                          {"rewardsFeedback", record.value("rewardsFeedback")}});
    }
    s.save();
}

// The session starts through the main screen's own button, as if the user had pressed it. Pairing
// is disabled here and enabled again by stopAssessment.
void Assessment::beginAssessment() {
    AppState& st = deps_.state;
    deps_.settings.set(QStringLiteral("isPresetSession"), false);
    if (st.setPairButtonEnabled) st.setPairButtonEnabled(false);
    if (st.StartStop_btn.setLabel) st.StartStop_btn.setLabel(QStringLiteral("Manual Session"));
    if (st.StartStop_btn.press) st.StartStop_btn.press();
}

// Pairing is enabled again even when there was no session to stop.
void Assessment::stopAssessment() {
    AppState& st = deps_.state;
    // Only a running session is stopped: a press on an idle button would
    // open the protocol choice or start a fresh session.
    if (deps_.orvell.isSampling && st.StartStop_btn.getLabel &&
        st.StartStop_btn.getLabel() == QLatin1String("Stop") && st.StartStop_btn.press)
        st.StartStop_btn.press();
    if (st.setPairButtonEnabled) st.setPairButtonEnabled(true);
}

// The order matters: the former run ends, the user's pattern is saved, the record is applied, and
// only then does the session start. The pages follow from continueAssessment, either at once or,
// with pillars enabled, when the user saves that page.
void Assessment::startAssessment(const QJsonObject& record) {
    AppState& st = deps_.state;
    plat::Storage& storage = deps_.platform.storage();
    trace(QStringLiteral("startAssessment"));
    // Cancels the timers of a run still under way, so that its pages cannot open in the new one.
    endRun();
    // This must come before the record is applied, or the file would hold the assessment's pattern
    // instead of the user's.
    pattern::saveFile(storage, st.currentPattern, QString::fromLatin1(pattern::kLastUserModeFile));
    // The record that was checked is the one that runs and the one the readers see.
    record_ = record;
    storage.rewriteTable(record_, QString::fromLatin1(kAssessmentFile));
    applyAssessmentToCurrentPattern(record_);
    // Set before the session starts: if the press ends in a stop, the sessionStopped hook clears
    // the flag again and no page opens. Set later, it would hide such a stop.
    running_ = true;
    beginAssessment();
    const auto pillars = firstPage(record_, kPT);
    if (pillars && pageEnabled(*pillars)) {
        timers_.push_back(scope_.performWithDelay(kPillarsDelayMs, [this] {
            AppState& s = deps_.state;
            // The run may have ended during the delay.
            if (!running_) return;
            if (s.changeScreen) s.changeScreen(kPT);
            // Without the pillars page in the app (a stand-in page) nothing
            // would ever save: the run goes on at once.
            if (!s.pillarsPage.build) continueAssessment();
        }));
    } else {
        continueAssessment();
    }
}

void Assessment::continueAssessment() {
    AppState& st = deps_.state;
    trace(QStringLiteral("continueAssessment"));
    if (!running_) {
        // Outside a run (nothing to continue) a pillars save changes nothing.
        return;
    }
    // One set of page timers at a time.
    for (plat::TimerHandle h : timers_) scope_.cancel(h);
    // Handles of timers that have already fired are dropped here too, among them the pillars timer
    // when it is the caller.
    timers_.clear();
    // The indicator fills the six seconds before the first page; openPage stops it.
    if (deps_.busy) {
        deps_.busy->stop();
        ActivityIndicatorOptions o;
        o.showCount = true;
        o.startCount = 5;
        deps_.busy->start(o);
    }
    // Durations are handed over now, well before the pages open. "BT" and "MT" get theirs twice:
    // as seconds in AppState and, rounded, through setPageDuration.
    for (const PageStep& step : schedule(record_)) {
        if (step.page == kMT) st.interventionsSessionDuration = step.seconds;
        else if (step.page == kBT) st.breathingSessionDuration = step.seconds;
        else if (step.page == kDT && st.aquarium.setSessionDuration) st.aquarium.setSessionDuration(int(std::lround(step.seconds)));
        else if (step.page == kCT) st.CTSessionDuration = step.seconds;
        if ((step.page == kBT || step.page == kMT) && deps_.setPageDuration)
            deps_.setPageDuration(step.page, int(std::lround(step.seconds)));
        // The step is captured by value because the list from schedule() is gone when the timer
        // fires.
        timers_.push_back(scope_.performWithDelay(int(step.delayMs), [this, step] { openPage(step); }));
    }
}

// Runs when a step's time has come: checks that the run and the session still live, hands the page
// its parameters, then shows it. "HS" ends the run instead.
void Assessment::openPage(const PageStep& step) {
    AppState& st = deps_.state;
    if (!running_) return;
    // The session ended without a word: so does the run, with no page opening.
    if (!deps_.orvell.isSampling) {
        endRun();
        return;
    }
    deps_.orvell.getBaseline();
    if (deps_.busy) deps_.busy->stop();
    if (step.page == kHS) {
        // Cleared before the Stop press below: the press reports sessionStopped, and with the flag
        // still set that hook would run endRun in the middle of this step.
        running_ = false;
        timers_.clear();
        stopAssessment();
        if (st.changeScreen) st.changeScreen(kHS);
        return;
    }
    if (step.page == kMT) {
        // param2 is 1 to keep the exercise going after the page; a missing or unreadable value
        // counts as 0.
        st.playMediaDuration = int(valueNumber(step.param2));
        if (deps_.setKeepGoing) deps_.setKeepGoing(kMT, st.playMediaDuration);
        if (st.setCurrentMedia) st.setCurrentMedia(valueText(step.param1));
    } else if (step.page == kBT) {
        st.breathingDuration = int(valueNumber(step.param2));
        if (deps_.setKeepGoing) deps_.setKeepGoing(kBT, st.breathingDuration);
        if (step.param1.isObject()) {
            // When the hook is set it takes the settings directly; otherwise they reach the page
            // through "breathing.json".
            if (st.setBreathConfig) {
                st.setBreathConfig(step.param1.toObject());
            } else {
                // The duration is changed on a copy, so the step and record_ keep their own value.
                QJsonObject b = step.param1.toObject();
                b["duration"] = 0;
                deps_.platform.storage().rewriteTable(b, QStringLiteral("breathing.json"));
            }
        }
    }
    // The screen changes last, so that the new page finds its media, breathing settings and
    // keep-going value already in place.
    if (st.changeScreen) st.changeScreen(step.page);
}

// Handles of fired timers stay in timers_ until the next clear, so the active ones are counted
// instead of taking the list's size.
int Assessment::pendingPages() const {
    int n = 0;
    for (plat::TimerHandle h : timers_) n += scope_.isActive(h) ? 1 : 0;
    return n;
}

// Ends only the walk through the pages. The headband session goes on, since nothing here presses
// Stop.
void Assessment::terminateAssessment() {
    trace(QStringLiteral("terminateAssessment"));
    endRun();
}

// Can be called with no run under way, as startAssessment does. It opens no screen and leaves the
// session alone.
void Assessment::endRun() {
    for (plat::TimerHandle h : timers_) scope_.cancel(h);
    timers_.clear();
    // The indicator is stopped only for a run, so a call without one does not end an indicator
    // started elsewhere. The test needs running_ as it was, so the flag is cleared afterwards.
    if (running_ && deps_.busy) deps_.busy->stop();
    running_ = false;
}

} // namespace assessments
