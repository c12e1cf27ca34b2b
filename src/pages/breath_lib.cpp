// The breathing configuration and the pacer page.
#include "pages/breath_lib.h"

#include "cloud/dropboxapi.h"
#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "platform/platform.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace pages {

namespace breath {

namespace {

// Indexed like Config::parts: inhale, hold, exhale, hold. Reading and writing share this table, so
// its order must match the array's.
const char* const kPartKeys[4] = {"rythmInhaleValue", "rythmInhaleHoldValue", "rythmExhaleValue",
                                  "rythmExhaleHoldValue"};

// Accepts a JSON number or a string holding one, so " 6.5 " gives 6.5. A missing value, other
// text, another type or a non-finite number gives the fallback.
double finiteOr(const QJsonValue& v, double fallback) {
    if (v.isDouble() && std::isfinite(v.toDouble())) return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) return d;
    }
    return fallback;
}

} // namespace

// The flag is optional and is set here explicitly; fromJson() leaves it as the member default
// unless the record holds a boolean.
Config Config::defaults() {
    Config c;
    c.breathingEnabled = true;
    return c;
}

// Starts from the member defaults and checks each field on its own, so one bad field falls back
// without rejecting the rest of the record.
Config Config::fromJson(const QJsonObject& r) {
    Config c;
    const QString guide = r.value(QStringLiteral("guided")).toString();
    if (guide == QLatin1String("Off") || guide == QLatin1String("Voice") || guide == QLatin1String("Breath"))
        c.guided = guide;
    // Clamped as a double before the cast, so a huge number cannot overflow the int; fractions are
    // cut, 12.9 becoming 12.
    c.duration = int(std::clamp(finiteOr(r.value(QStringLiteral("duration")), 0), 0.0, 600.0));
    std::array<double, 4> parts{};
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        // A missing part takes the default of the same phase, not zero, so a partial record mixes
        // its own parts with default ones.
        parts[size_t(i)] = std::clamp(finiteOr(r.value(QLatin1String(kPartKeys[i])), c.parts[size_t(i)]), 0.0,
                                      double(kPartLimit));
        sum += parts[size_t(i)];
    }
    if (sum > 0) c.parts = parts;   // a rhythm of nothing keeps the default rhythm
    const QJsonValue rate = r.value(QStringLiteral("BreathRate"));
    const double rv = finiteOr(rate, 0);
    // A missing, zero or negative rate becomes 6; a positive one is only pulled into the allowed
    // range.
    c.breathRate = rv > 0 ? std::clamp(rv, kMinRate, kMaxRate) : 6;
    if (r.contains(QStringLiteral("presetID"))) {
        const int id = int(finiteOr(r.value(QStringLiteral("presetID")), 0));
        // Ids 1 to 3 are in the presets() table and 4 falls through to the custom values in
        // presetParts(); other ids count as no preset.
        c.presetID = id >= 1 && id <= 4 ? std::optional<int>(id) : std::nullopt;
    } else {
        c.presetID = std::nullopt;
    }
    const QJsonArray custom = r.value(QStringLiteral("customValues")).toArray();
    // Replaced only as a full set of four; an unreadable entry within such a set becomes 0.
    if (custom.size() == 4) {
        QStringList values;
        for (const QJsonValue& v : custom) {
            const double d = std::clamp(finiteOr(v, 0), 0.0, double(kPartLimit));
            values << utils::numberToText(d);
        }
        c.customValues = values;
    }
    if (r.value(QStringLiteral("settingEnabled")).isBool()) c.settingEnabled = r.value(QStringLiteral("settingEnabled")).toBool();
    if (r.value(QStringLiteral("breathingEnabled")).isBool())
        c.breathingEnabled = r.value(QStringLiteral("breathingEnabled")).toBool();
    return c;
}

// Writes the keys fromJson() reads. An unset optional is left out rather than written as null, so
// an absent preset reads back as absent.
QJsonObject Config::toJson() const {
    QJsonObject o;
    o["guided"] = guided;
    o["duration"] = duration;
    for (int i = 0; i < 4; ++i) o[QLatin1String(kPartKeys[i])] = parts[size_t(i)];
    o["BreathRate"] = breathRate;
    if (presetID) o["presetID"] = *presetID;
    o["customValues"] = QJsonArray::fromStringList(customValues);
    o["settingEnabled"] = settingEnabled;
    if (breathingEnabled) o["breathingEnabled"] = *breathingEnabled;
    return o;
}

const std::array<Preset, 3>& presets() {
    static const std::array<Preset, 3> table{{
        {1, "Relax", {4, 1, 8, 4}},
        {2, "Balance", {2, 1, 2, 1}},
        {3, "Energy", {6, 4, 6, 1}},
    }};
    return table;
}

std::array<double, 4> presetParts(int presetId, const QStringList& customValues) {
    for (const Preset& p : presets())
        if (p.id == presetId) return p.parts;
    std::array<double, 4> parts{};
    // An id outside the table uses the custom texts. A short list or text that is not a number
    // yields 0 for that phase.
    for (int i = 0; i < 4; ++i) parts[size_t(i)] = std::clamp(customValues.value(i).toDouble(), 0.0, double(kPartLimit));
    return parts;
}

Phases phaseDurations(double rate, const std::array<double, 4>& parts) {
    double sum = 0;
    for (double p : parts) sum += std::max(0.0, p);
    // The negated comparisons also catch NaN. The fallback arguments pass this test themselves, so
    // the recursion goes one level deep and gives 4 s in and 6 s out.
    if (!(rate > 0) || !std::isfinite(rate) || !(sum > 0) || !std::isfinite(sum))
        return phaseDurations(6, {4, 0, 6, 0});
    // One breath lasts 60 / rate seconds and is shared out by weight. Rate 6 with parts 4, 1, 8, 4
    // gives k = 60 / 102, so about 2.35, 0.59, 4.71 and 2.35 s, 10 s in all.
    const double k = 60 / (rate * sum);
    return {std::max(0.0, parts[0]) * k, std::max(0.0, parts[1]) * k, std::max(0.0, parts[2]) * k,
            std::max(0.0, parts[3]) * k};
}

QString rateText(const Phases& phases) {
    const double total = phases.total();
    // A cycle of 10 s reads "6.0"; an empty cycle reads "0.0" instead of dividing by zero.
    return QString::asprintf("%.1f", total > 0 ? 60 / total : 0.0);
}

double stepRate(double rate, bool up) {
    // The step is 4% of the current rate, so up and down do not cancel exactly: 6 goes up to 6.24
    // and back down to 5.9904.
    const double next = up ? rate + rate * 0.04 : rate - rate * 0.04;
    return std::clamp(next, kMinRate, kMaxRate);
}

int customPart(int position, bool isHold) {
    // Rounds to the nearest ten, halves up: position 4 gives 0 and 5 gives 1. Only a hold may stay
    // at 0; an inhale or exhale gets at least 1.
    const int part = std::clamp(int(std::floor(position / 10.0 + 0.5)), 0, kPartLimit);
    return !isHold && part == 0 ? 1 : part;
}

Snap durationForPosition(int p) {
    if (p <= 0) return {1, 9};
    if (p > 90) return {0, 100};
    // Each minute covers nine positions and snaps to the top of its band: 10 gives 2 minutes at
    // position 18, and 90 gives 10 minutes. Beyond 90 the result is 0 minutes at 100.
    const int minutes = std::clamp(int(std::ceil(p / 9.0)), 1, 10);
    return {minutes, 9 * minutes};
}

// The integer division gives the snap positions of durationForPosition() for 1 to 10 minutes: 5
// gives 500 / 11 = 45, which is 9 * 5.
int durationPosition(int minutes) { return minutes == 0 ? 100 : minutes * 100 / 11; }

GuideSnap guideForPosition(int p) {
    if (p <= 33) return {QStringLiteral("Off"), 0};
    if (p <= 66) return {QStringLiteral("Voice"), 50};
    return {QStringLiteral("Breath"), 100};
}

int guidePosition(const QString& guide) {
    if (guide == QLatin1String("Voice")) return 50;
    // 99 rather than the snap position 100; it still lies in the top third, so guideForPosition()
    // reads it back as "Breath".
    if (guide == QLatin1String("Breath")) return 99;
    return 0;
}

// Voice has a single pause cue for both holds, Breath is silent during holds, and any other guide
// returns an empty name.
QString cueFile(const QString& guide, bool inhale, bool isHold) {
    if (guide == QLatin1String("Voice")) {
        if (isHold) return QStringLiteral("sounds/breath/voice/Pause.mp3");
        return inhale ? QStringLiteral("sounds/breath/voice/Inhale.mp3") : QStringLiteral("sounds/breath/voice/Exhale.mp3");
    }
    if (guide == QLatin1String("Breath") && !isHold)
        return inhale ? QStringLiteral("sounds/breath/sound/Inhale.mp3") : QStringLiteral("sounds/breath/sound/Exhale.mp3");
    return {};
}

} // namespace breath

// Installs the module's functions into AppState's hooks, through which other code reaches the
// page, the session and the log fields. The callbacks capture this, and their handles are kept in
// hooks_.
BreathLib::BreathLib(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {
    AppState& st = deps_.state;
    hooks_.push_back(st.breathPauseSession.install([this] { breathPauseSession(); }));
    hooks_.push_back(st.breathResumeSession.install([this] { breathResumeSession(); }));
    hooks_.push_back(st.breathingPage.build.install([this](plat::Group& page) { build(page); }));
    hooks_.push_back(st.breathingPage.show.install([this] { onShow(); }));
    hooks_.push_back(st.breathingPage.hide.install([this] { onHide(); }));
    hooks_.push_back(st.breathing.sessionRunning.install([this] { return sessionRunning; }));
    hooks_.push_back(st.breathing.startLabel.install([this] { return startLabel(); }));
    hooks_.push_back(st.breathing.handleStartBtnEnded_BT.install([this] { handleStartBtnEnded_BT(); }));
    hooks_.push_back(st.breathing.breathingDuration.install([this] { return breathingDuration; }));
    hooks_.push_back(st.breathing.logFields.install([this] { return logFields(); }));
    hooks_.push_back(st.breathOpenSettings.install([this] { openSettings(); }));
    hooks_.push_back(st.breathing.load.install([this] { loadAtStart(); }));
}

BreathLib::~BreathLib() {
    // Keeps a cue that is still sounding from playing on after the module has gone.
    deps_.platform.audio().stop(kCueChannel);
}

// --- configuration ---

void BreathLib::loadAtStart() {
    plat::Storage& storage = deps_.platform.storage();
    if (auto rec = storage.loadTable(QString::fromLatin1(breath::kConfigFile))) {
        config_ = breath::Config::fromJson(*rec);
    } else {
        // When no table can be loaded, the defaults are saved at once, so that a later load has a
        // file to read.
        config_ = breath::Config::defaults();
        showPageSettingButton(true);
        deps_.settings.setInMemory(QStringLiteral("settingEnabled"), true);
        saveConfig();
    }
    // False makes the rate read as text with one decimal until a configuration is applied again or
    // the phases are derived.
    applyToFields(false);
}

// Copies config_ into the fields the page and the log read, with 0 standing for no preset. The
// phase durations are not recomputed here; derivePhaseDurations() does that.
void BreathLib::applyToFields(bool rateAsNumber) {
    rythmValues = config_.parts;
    durationTime = config_.duration;
    selectedPresetId = config_.presetID.value_or(0);
    guidedState = config_.guided;
    BreathRate = config_.breathRate;
    rateAsText_ = !rateAsNumber;
}

void BreathLib::saveConfig() {
    // A failed save is only logged; the configuration in memory stays in use.
    if (!deps_.platform.storage().rewriteTable(config_.toJson(), QString::fromLatin1(breath::kConfigFile)))
        qWarning("breathing: breathing.json could not be saved");
}

void BreathLib::showPageSettingButton(bool visible) {
    if (deps_.state.pageSettingBtn) deps_.state.pageSettingBtn->setVisible(visible);
}

bool BreathLib::inRun() const { return deps_.state.isAssessment || deps_.state.isCognitiveMode; }

void BreathLib::setBreathConfig(const QJsonObject& record) {
    breath::Config c = breath::Config::fromJson(record);
    // The record's duration and breathingEnabled are not taken over: the duration becomes 0 and
    // the flag is unset, so the saved file has no such key.
    c.duration = 0;
    c.breathingEnabled.reset();
    config_ = c;
    deps_.settings.setInMemory(QStringLiteral("settingEnabled"), c.settingEnabled);
    // The button belongs to this page: a late application elsewhere leaves it hidden.
    if (deps_.state.curScreen == QLatin1String("BT")) showPageSettingButton(c.settingEnabled);
    saveConfig();
    applyToFields(true);
}

void BreathLib::downloadConfig() {
    AppState& st = deps_.state;
    const QString file = QString::fromLatin1(breath::kConfigFile);
    // Captures by value because the download callback keeps a copy after this function returns. It
    // uses this, so the callback tests the lifeline first.
    auto applyLocal = [this, file] {
        plat::Storage& s = deps_.platform.storage();
        if (auto rec = s.loadTable(file)) {
            setBreathConfig(*rec);
        } else {
            config_ = breath::Config::defaults();
            deps_.settings.setInMemory(QStringLiteral("settingEnabled"), true);
            saveConfig();
            applyToFields(true);
            if (deps_.state.curScreen == QLatin1String("BT")) showPageSettingButton(true);
        }
    };
    // Tested before the login and the run, so an admin gets the local file even when logged in,
    // and the button is shown whatever settingEnabled says.
    if (st.adminUserLevel > 0) {
        applyLocal();
        showPageSettingButton(true);
        return;
    }
    if (!st.isLogin) {
        applyLocal();
        return;
    }
    if (inRun()) return;   // the run's configuration stays
    // The name becomes a folder in the remote path, so it goes through safePathName first; with
    // nothing left of it, the local file is used.
    const QString user = utils::safePathName(deps_.settings.getString(QStringLiteral("userName")));
    if (user.isEmpty()) {
        applyLocal();
        return;
    }
    // The local file is replaced only by a complete 200 reply; whatever the
    // outcome, the local file is applied then (a reply after the module has
    // gone finds its lifeline cut).
    QPointer<QObject> alive = &lifeline_;
    deps_.dropbox.download(file, plat::Folder::Documents, QLatin1Char('/') + user + QStringLiteral("/config/") + file,
                           [alive, applyLocal](const cloud::FileStoreEvent&) {
                               if (alive) applyLocal();
                           });
}

// Brings rate, rhythm and guide back in line with config_ before computing the phases from them;
// duration and preset are left as they are.
void BreathLib::derivePhaseDurations() {
    BreathRate = config_.breathRate;
    rythmValues = config_.parts;
    guidedState = config_.guided;
    phases = breath::phaseDurations(BreathRate, rythmValues);
    rateAsText_ = false;
    // The label shows the rate worked out from the phase lengths, and is skipped while it does not
    // exist.
    if (rateTxt_) rateTxt_->setText(breath::rateText(phases));
}

QString BreathLib::breathRateField() const {
    return rateAsText_ ? QString::asprintf("%.1f", BreathRate) : utils::numberToText(BreathRate);
}

QString BreathLib::startLabel() const { return startBtn_ ? startBtn_->label : QStringLiteral("Start"); }

QString BreathLib::clockText() const { return clock_ ? clock_->text() : QString(); }

QString BreathLib::animationSequence() const { return animation_ ? animation_->sequence() : QString(); }

// Gathers the state through the same null-tolerant getters, so it also works before the page is
// built; the clock and animation are then empty texts.
QJsonObject BreathLib::dumpState() const {
    QJsonArray parts;
    for (double p : rythmValues) parts.append(p);
    return {{"label", startLabel()},
            {"sessionRunning", sessionRunning},
            {"sessionTimeCounter", sessionTimeCounter},
            {"clock", clockText()},
            {"guidedState", guidedState},
            {"BreathRate", breathRateField()},
            {"parts", parts},
            {"durationTime", durationTime},
            {"selectedPresetId", selectedPresetId},
            {"animation", animationSequence()},
            {"cuesGiven", cuesGiven_},
            {"lastCue", lastCue_},
            {"panelOpen", panelOpen_}};
}

// Eight fields in a fixed order: running flag, four parts, rate, counter, guide. The counter is
// given as 0 outside a session, whatever sessionTimeCounter still holds.
QStringList BreathLib::logFields() const {
    QStringList f;
    f << (sessionRunning ? QStringLiteral("true") : QStringLiteral("false"));
    for (double p : rythmValues) f << utils::numberToText(p);
    f << breathRateField();
    f << QString::number(sessionRunning ? sessionTimeCounter : 0);
    f << guidedState;
    return f;
}

} // namespace pages
