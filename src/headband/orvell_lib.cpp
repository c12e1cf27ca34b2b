/*
 * Turns the headband plugin's numbered text events into live fields, session statistics, icons,
 * sounds and alerts. Plugin events and the simulator's feed both enter through orvellListener(),
 * which checks the payload and passes it to a handler. Sampling is requested once the link is up
 * and the profile is loaded, whichever comes last. Lost contact and a lost link share one paused
 * state, which resumePages() ends. Callbacks in app_ and deps_ are optional and are tested before
 * they are called.
 */
#include "headband/orvell_lib.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "headband/batteryInfo.h"
#include "platform/platform.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

namespace headband {

namespace C = plat::OrvellCode;

namespace {

Q_LOGGING_CATEGORY(lcOrvell, "solvane.headband", QtInfoMsg)

// A field as a finite number; false for a missing or non-numeric field.
bool numberAt(const QStringList& fields, qsizetype i, double* out) {
    if (i >= fields.size()) return false;
    bool ok = false;
    const double v = fields[i].trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

template <size_t N>
bool leadingNumbers(const QStringList& fields, std::array<double, N>& out) {
    // Further fields after the first N are ignored. A failure can leave the array partly filled,
    // so callers drop the record and do not read it.
    for (size_t i = 0; i < N; ++i)
        if (!numberAt(fields, qsizetype(i), &out[i])) return false;
    return true;
}

// The whole text must be one number, but it may have a fraction: "2.5" passes, "2,5" does not.
bool wholeNumber(const QString& text, double* out) { return numberAt(QStringList{text}, 0, out); }

// The position in the list is the Bluetooth state number, 0 to 5, so the order must stay.
const char* const kBluetoothStateTexts[] = {
    "Bluetooth is currently powered off.",
    "Bluetooth is currently powered on and available to use.",
    "The application is not authorized to use the Bluetooth Low Energy Central/Client role.",
    "The platform doesn't support the Bluetooth Low Energy Central/Client role.",
    "State unknown, update imminent.",
    "The connection with the system service was momentarily lost, update imminent.",
};

// An absent value is written to the dump as JSON null, which keeps it apart from an empty text.
QJsonValue optionalText(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue optionalNumber(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

// The alert's gap between message 1 and message 2.
constexpr double kGapAboveMessage2 = 15;

// Adapts the toolkit's alert to the AlertView interface and adds a note line the toolkit alert
// lacks. It shares ownership of the alert but only refers to the display, which must outlive it.
class ToolkitAlertView final : public AlertView {
public:
    ToolkitAlertView(std::shared_ptr<tavrik::Alert> alert, plat::Display& display)
        : alert_(std::move(alert)), display_(display) {}
    void setTitle(const QString& t) override { if (alert_->titleText) alert_->titleText->setText(t); }
    void setMessage1(const QString& t) override { if (alert_->msgText1) alert_->msgText1->setText(t); }
    void setMessage2(const QString& t) override { if (alert_->msgText2) alert_->msgText2->setText(t); }
    void setNoteLine(const QString& t) override {
        if (!alert_->isOpen()) return;
        // The line is created and the layout shifted on the first call only; later calls just
        // replace the text, so the messages do not creep with each update.
        if (!note_) {
            plat::Text* m1 = alert_->msgText1;
            if (!m1) return;
            plat::TextOptions o;
            o.text = t;
            o.fontSize = 15;
            o.align = QStringLiteral("center");
            note_ = display_.newText(alert_->group, o);
            note_->id = QStringLiteral("alertNoteLine");
            note_->setAnchor(0.5, 0);
            // Title and message 1 move up a little to make room, and the note is placed after that
            // because it takes its position from message 1.
            if (alert_->titleText) alert_->titleText->setY(alert_->titleText->y() - 5);
            m1->setY(m1->y() - 10);
            // The note hangs 4 below message 1 whatever that text's anchor: with anchor 0.5 and
            // height 20 the lower edge is 10 under y, so the note starts at y + 14.
            note_->setPos(m1->x(), m1->y() + (1 - m1->anchorY()) * m1->height() + 4);
            // Message 2 moves down just enough to keep the alert's usual gap of
            // 15 under the new line; a full line's shift would push a
            // four-line guide onto the button on the shorter screens.
            if (plat::Text* m2 = alert_->msgText2) {
                // The note is anchored at its top, so its height is added in full. With its lower
                // edge at 130 and message 2 starting at 137, the shift is 130 + 15 - 137 = 8; a
                // message starting at 145 or lower stays.
                const double noteBottom = note_->y() + note_->height();
                const double m2Top = m2->y() - m2->anchorY() * m2->height();
                const double shift = noteBottom + kGapAboveMessage2 - m2Top;
                if (shift > 0) m2->setY(m2->y() + shift);
            }
        }
        note_->setText(t);
    }
    void setBackground(const QString& name) override {
        const std::optional<tavrik::Color> c = tavrik::getColor(name);
        // A colour name the toolkit does not know leaves the background unchanged.
        if (alert_->bg && c && c->size() >= 3) alert_->bg->setFillColor((*c)[0], (*c)[1], (*c)[2]);
    }
    void setTitleIcon(const QString& file) override {
        if (alert_->isOpen()) alert_->updateTitleIcon(file);
    }
    void remove() override {
        // The user may have closed the alert already, so a group that is gone is not removed
        // again.
        if (alert_->group && !alert_->group->isRemoved()) alert_->group->removeSelf();
    }

private:
    std::shared_ptr<tavrik::Alert> alert_;
    plat::Display& display_;
    QPointer<plat::Text> note_;
};

} // namespace

ShowAlert toolkitAlerts(tavrik::TavrikLib& toolkit, plat::Display& display) {
    // The returned function holds references to the toolkit and the display; both must live as
    // long as it can be called.
    return [&toolkit, &display](const AlertRequest& r) -> std::shared_ptr<AlertView> {
        tavrik::AlertOptions o;
        o.title = r.title;
        o.message1 = r.message1;
        o.message2 = r.message2;
        o.button1 = r.button1;
        // The second button is set only when it has a label, which leaves the option untouched for
        // one-button alerts.
        if (!r.button2.isEmpty()) o.button2 = r.button2;
        o.largeText = r.largeText;
        o.warning = r.warning;
        // The callback is copied into the alert, because the request it came from may be gone when
        // the button is released.
        if (r.onClose) o.onComplete = [cb = r.onClose](const tavrik::ButtonRelease& b) { cb(b.id); };
        std::shared_ptr<tavrik::Alert> a = toolkit.showAlert(o);
        if (!a) return nullptr;
        return std::make_shared<ToolkitAlertView>(std::move(a), display);
    };
}

Orvell::Orvell(Deps deps)
    : deps_(std::move(deps)), app_(deps_.state), settings_(deps_.settings), strings_(deps_.strings),
      batteryInfo_(std::make_unique<BatteryInfo>(
          BatteryInfo::Deps{.scheduler = deps_.scheduler, .strings = strings_, .showAlert = deps_.showAlert})) {
    // The hooks let the app state read these values live from this object instead of keeping
    // copies that could go stale.
    hooks_.push_back(app_.sigQual.install([this] { return sigQual; }));
    hooks_.push_back(app_.batteryPercentage.install([this] { return batteryPercentage; }));
    // Contact counts as lost only on a live link; a disconnected headband does not report lost
    // contact.
    hooks_.push_back(app_.isContactLost.install([this] { return isORVConnected && !isContactGood; }));
}

Orvell::~Orvell() {
    // The plugin outlives this object: no event may reach it afterwards.
    if (listenerRegistered_) deps_.plugin.setListener({});
}

// --- the link ---

void Orvell::preInitOrvell() {
    if (listenerRegistered_) return;
    // Set before the plugin is called, so a call that re-enters during registration returns at the
    // test above.
    listenerRegistered_ = true;
    auto listener = [this](const plat::OrvellEvent& e) { orvellListener(e); };
    if (deps_.isAndroid) deps_.plugin.init(listener);
    else deps_.plugin.setListener(listener);
}

void Orvell::initOrvell(int mode) {
    preInitOrvell();
    // On Android the link is not opened here: the permission answer arrives as an event and
    // onPermission() opens it. Elsewhere it is opened at once.
    if (deps_.isAndroid) {
        deps_.plugin.orvGetPermission();
    } else {
        deps_.plugin.orvOpen(mode);
        deps_.plugin.orvLoadProfile(QStringLiteral("EEG"));
        deps_.plugin.orvGetLibraryVersion();
        deps_.plugin.orvGetMasterGain();
    }
    if (deps_.isSimulator) startSimulatorFeed();
}

void Orvell::orvellListener(const plat::OrvellEvent& event) {
    const QString& data = event.data;
    // Counted before the payload is looked at, so the dump also shows records that are dropped and
    // codes without a handler.
    ++receivedEvents_[event.index];
    // Nothing the headband sends may stop the app: a record whose numbers are
    // missing, too few or no numbers is dropped whole and counted. A state
    // event without data takes the branch of any other value (an empty
    // connection state is a disconnection, an empty contact state lost
    // contact), and a text event keeps its text, empty or not.
    double value = 0;
    switch (event.index) {
    case C::BLUETOOTHUPDATE:
        if (data.trimmed().isEmpty()) return onBluetoothUpdate(kNoBluetoothState);
        // The state indexes a list of six texts, so only whole numbers from 0 to 5 pass; "2.5" and
        // "6" are ignored.
        if (!wholeNumber(data, &value) || value < 0 || value > 5 || value != std::floor(value)) return ignore();
        return onBluetoothUpdate(int(value));
    case C::ORVELLCONNECT:
        // Anything other than "1" is taken as a disconnection.
        return onConnect(data.trimmed() == QLatin1String("1"));
    case C::LOADEDPROFILE:
        return onProfileLoaded();
    case C::STATES:
        // The states are forwarded only on the page "DT" and with the matching setting; otherwise
        // they are discarded without being stored.
        if (onPage("DT") && settings_.getString(QStringLiteral("drovanaRunBy")) == QLatin1String("Zazovo") &&
            app_.orvellStatesCallback)
            app_.orvellStatesCallback(data.split(u','));
        return;
    case C::BANDLEVELS:
        return onBandLevels(data.split(u','), data);
    case C::BANDNAMES:
        frequencybandNames = data.split(u',');
        return;
    case C::BANDDATA:
        return onBandData(data.split(u','), data);
    case C::BATTERYLEVEL:
        return onBattery(data.split(u','));
    case C::SIGNALQUALITY:
        if (!wholeNumber(data, &value)) return ignore();
        sigQual = value;
        // On that page each valid quality report also calls the game timer's start.
        if (onPage("DT") && app_.startGameTimer) app_.startGameTimer();
        setAbout(QStringLiteral("Signal"), data);
        return;
    case C::SENSOROFF:
        return onSensorOff(data.trimmed());
    case C::CONTACT:
        return onContact(data.split(u','));
    case C::MASTERGAIN:
        if (!wholeNumber(data, &value)) return ignore();
        if (app_.setSkillLevelSlider) app_.setSkillLevelSlider(value);
        return;
    case C::MEANFREQUENCY:
        return onMeanFrequency(data.split(u','));
    case C::PEAKFREQUENCY:
        peackFrequency = data;
        setAbout(QStringLiteral("PF"), data);
        return;
    case C::RSSI:
        if (!wholeNumber(data, &value)) return ignore();
        currentRssiLevel = value;
        return;
    case C::LIBRARYVERSION:
        app_.libraryVersion = data;
        setAbout(QStringLiteral("Library"), data);
        return;
    case C::FIRMWAREVERSION:
        app_.firmwareVersion = data;
        setAbout(QStringLiteral("Firmware"), data);
        return;
    case C::SERIALNUMBER:
        app_.serialNumber = data;
        setAbout(QStringLiteral("Orvell ID"), data);
        return;
    case C::DEVICELIST:
        deviceListCsv = data;
        if (app_.updateDeviceList) app_.updateDeviceList(data);
        return;
    case C::LOGININFO:
        return;
    case C::PERMISSION:
        return onPermission(data.trimmed());
    case C::LOCATIONSERVICE:
        if (!wholeNumber(data, &value)) return ignore();
        return onLocationService(value);
    case C::PAIRINGMODE:
        return onPairingMode(data.trimmed());
    default:
        return;   // codes the app has no use for (1600, 2000, 5000, ...) and unknown ones
    }
}

void Orvell::updateButtonsState(bool enable, const QString& reason) {
    qCDebug(lcOrvell) << "start gate" << enable << reason;
    // Enabling is refused while the headset icon is not green, so a battery report that arrives
    // before contact does not open the gate. onSensorOff() asks again once contact is there.
    // Disabling passes without this condition.
    if (enable && app_.headsetIcon && app_.headsetIcon->sequence() != QLatin1String("green")) return;
    if (app_.StartStop_btn.setEnabled) app_.StartStop_btn.setEnabled(enable);
}

void Orvell::onBluetoothUpdate(int state) {
    if (state == 1) {
        orvellOpen = true;
        setIcon(app_.headsetIcon, QStringLiteral("red"));
        // The connection is requested each time Bluetooth reports itself ready, which also covers
        // Bluetooth being switched off and on again.
        deps_.plugin.orvConnect();
        setIcon(app_.btIcon, QStringLiteral("blue"));
        updateButtonsState(false, QStringLiteral("Bluetooth ready"));
        if (bluetoothAlert_) bluetoothAlert_->remove();
        bluetoothAlert_.reset();
        return;
    }
    setIcon(app_.btIcon, QStringLiteral("red"));
    // The previous alert is taken down first, so a run of state changes leaves one alert on screen
    // instead of a stack.
    if (bluetoothAlert_) bluetoothAlert_->remove();
    // A state the headband did not name has no text of its own.
    const QString stateText = state >= 0 && state < int(std::size(kBluetoothStateTexts))
                                  ? QString::fromLatin1(kBluetoothStateTexts[state])
                                  : QString();
    bluetoothAlert_ = alert({.title = QStringLiteral("Bluetooth Alert"),
                             .message1 = QString(),
                             .message2 = stateText +
                                         QStringLiteral("\nCheck Bluetooth Is Turned On In This Devices Settings"),
                             .button1 = QStringLiteral("Ok"),
                             .largeText = true,
                             .warning = true});
}

void Orvell::onConnect(bool connected) {
    if (connected) {
        orvconnected = QStringLiteral("Yes");
        isORVConnected = true;
        // Grey stands for a link without confirmed contact; onSensorOff() turns the icon green.
        setIcon(app_.headsetIcon, QStringLiteral("grey"));
        deps_.plugin.orvGetSignalGain();
        deps_.plugin.orvGetFirmwareVersion();
        // If the profile is not loaded yet, onProfileLoaded() makes this request instead, so the
        // order of the two events does not matter.
        if (profileLoaded) deps_.plugin.orvStartSampling(kSamplingProfileSize);
        return;
    }
    orvconnected = QStringLiteral("No");
    isORVConnected = false;
    // The next connection's first battery report counts as the first again and asks to open the
    // start gate.
    hasReceivedBatteryState = false;
    // No signal comes while the link is down: a session's seconds are bad
    // seconds (not logged, not counted, no reward) until the first band
    // levels after the headband is back, and its audio and pages pause as
    // for lost contact.
    signalBad = true;
    // If lost contact has already paused the pages, linkPaused_ stays false, and band levels alone
    // will not resume them: that pause waits for contact.
    if (isSampling && !pagesPaused_) {
        pausePages();
        linkPaused_ = true;
    }
    // The timer belongs to the dropped link; left running, it could power down a headband that has
    // just reconnected.
    cancelPowerDown();
    setIcon(app_.headsetIcon, QStringLiteral("red"));
    updateButtonsState(false, QStringLiteral("disconnected"));
    setIcon(app_.batteryIcon, QStringLiteral("unknown"));
}

void Orvell::onProfileLoaded() {
    profileLoaded = true;
    if (isORVConnected) deps_.plugin.orvStartSampling(kSamplingProfileSize);
}

void Orvell::onBandLevels(const QStringList& fields, const QString& data) {
    BandValues levels;
    // The levels are checked as a whole before they are stored, so frequencybandLevels does not
    // receive part of a bad record.
    if (!leadingNumbers(fields, levels)) return ignore();
    frequencybandLevels = fields.mid(0, kBandCount);
    // The latest levels are kept even outside a session; statistics, chart and sound need sampling
    // and good contact.
    if (!isSampling || !isContactGood) return;

    signalBad = false;
    // The signal is back after a lost link: what the link's loss paused resumes.
    if (linkPaused_) resumePages();
    // In the first seconds the signal is bad when no band is below 100. A single band at 99 is
    // enough to make it good; after the settling time this test no longer applies.
    if (sessionTime < kSettleSeconds)
        signalBad = std::none_of(levels.begin(), levels.end(), [](double l) { return l < 100; });
    stats_.addBandLevels(levels);
    if (app_.updateChart) app_.updateChart(frequencybandLevels, data);
    if (deps_.playAudio) {
        const Pattern& tone = app_.currentPattern;
        // Bands are numbered from 1, so a feedback frequency of 3 plays levels[2]. The value 10
        // means the moving average and is served by onMeanFrequency().
        const int band = tone.feedbackFrequency;
        if (tone.playTone && band >= 1 && band <= kBandCount && app_.bandEnabled && app_.bandEnabled(band))
            deps_.playAudio(levels[size_t(band - 1)]);
    }
}

void Orvell::onBandData(const QStringList& fields, const QString& data) {
    if (!isSampling) return;
    std::array<double, kMaxBandDataColumns> values{};
    // Columns beyond the array are ignored and fewer are accepted; the span below covers just the
    // columns that were read.
    const qsizetype n = std::min<qsizetype>(fields.size(), kMaxBandDataColumns);
    for (qsizetype i = 0; i < n; ++i)
        if (!numberAt(fields, i, &values[size_t(i)])) return ignore();
    // Stored only after the whole record has been read, so the text and the statistics describe
    // the same record.
    frequencyBandDataStr = data;
    stats_.addBandData(std::span<const double>(values.data(), size_t(n)));
}

void Orvell::onMeanFrequency(const QStringList& fields) {
    std::array<double, 9> f;
    if (!leadingNumbers(fields, f)) return ignore();
    // The row is updated outside a session as well, unlike the fields below.
    setAbout(QStringLiteral("MF"), fields[2]);
    if (isSampling && isContactGood) {
        rawMeanFrequency = f[0];
        sessionAverage = f[1];
        movingAverage = f[2];
        fsSessionAverage = f[5];
        fsMovingAverage = f[7];
        // The smoother is fed only under sampling with good contact, so values taken without
        // contact do not pull its estimate.
        kalmanFiltered = stats_.kalmanStep(f[0]);
        stats_.addBfvValue(movingAverage);

        // The app state gets two decimals, while the statistics below receive the unrounded
        // numbers.
        app_.meanFrequencySessionAverage = utils::round(fsSessionAverage, 2);
        // This copy survives when the other branch sets the session average to 0, so the last good
        // figure stays available.
        app_.last_meanFrequencySessionAverage = app_.meanFrequencySessionAverage;
        app_.meanFrequency = utils::round(fsMovingAverage, 2);
        if (app_.lblMeanFrequency) app_.lblMeanFrequency->setText(QString::asprintf("%2.2f", app_.meanFrequency));

        // The meter is redrawn on one event in kMeterEvery. Because of the order of the tests, the
        // counter advances only while a meter callback is set.
        if (app_.updateMeanFreqMeter_chart && ++meterEventCount_ >= kMeterEvery) {
            meterEventCount_ = 0;
            app_.updateMeanFreqMeter_chart(sessionAverage, movingAverage);
        }
        if (deps_.playAudio) {
            const Pattern& tone = app_.currentPattern;
            // Feedback frequency 10 lies outside the single bands and selects the moving average
            // as the tone's source.
            if (tone.playTone && tone.feedbackFrequency == 10) deps_.playAudio(movingAverage);
        }
    } else {
        app_.meanFrequency = 0;
        app_.meanFrequencySessionAverage = 0;
    }
    // Outside good sampling the object's own values are the last good ones.
    stats_.addMeanFrequency(rawMeanFrequency, sessionAverage, f[6], fsMovingAverage, f[8]);
}

// --- contact, fitting and battery ---

void Orvell::onSensorOff(const QString& data) {
    // Both channels must report contact, in either spelling. Any other text, including "1,0" and
    // an empty one, is lost contact.
    if (data == QLatin1String("1,1") || data == QLatin1String("true,true")) {
        cancelPowerDown();
        // The icon must be green before updateButtonsState() is called further down, because that
        // method refuses to enable the button otherwise.
        setIcon(app_.headsetIcon, QStringLiteral("green"));
        isContactGood = true;
        if (app_.setStartButton) app_.setStartButton();
        if (fittingAlert_) {
            fittingAlert_->remove();
            fittingAlert_.reset();
            // With the alert gone, the next loss of contact may raise a new one.
            fittingAlertAllowed_ = true;
        }
        // Whatever took the alert down meanwhile, what lost contact paused resumes now.
        resumePages();
        // The button is opened only when a battery report has come on this link, no session is
        // running and the button is in fact disabled.
        if (hasReceivedBatteryState && !isSampling && app_.StartStop_btn.isEnabled &&
            !app_.StartStop_btn.isEnabled())
            updateButtonsState(true, QStringLiteral("contact regained"));
        return;
    }

    // Repeated reports of lost contact do not restart the timer: the delay runs from the first
    // loss, not from the latest report.
    if (!powerDownPending()) {
        switchOffTimerID_ = scope_.performWithDelay(kPowerDownMs, [this] {
            // The handle stays set after firing: no new power-down until contact returns or the link drops.
            deps_.plugin.orvPowerDown();
        });
    }
    setIcon(app_.headsetIcon, QStringLiteral("paused"), true);
    isContactGood = false;
    if (app_.setStartButton) app_.setStartButton();
    // The flag limits a lasting loss to one alert although reports keep coming. Closing the alert
    // with "Ok" sets it again, so if contact is still missing the next report pauses and warns
    // once more.
    if (isSampling && fittingAlertAllowed_) {
        pausePages();
        fittingAlertAllowed_ = false;
        showFittingAlert();
    }
}

void Orvell::pausePages() {
    // Remembers that something was paused, so resumePages() does not start audio or pages that
    // were not stopped from here.
    pagesPaused_ = true;
    if (deps_.pauseAllAudio) deps_.pauseAllAudio();
    if (app_.breathPauseSession) app_.breathPauseSession();
    if (onPage("DT") && app_.pauseGame) app_.pauseGame();
}

void Orvell::resumePages() {
    // Cleared before the early return, so the mark cannot outlive the pause it belongs to.
    linkPaused_ = false;
    if (!pagesPaused_) return;
    pagesPaused_ = false;
    if (deps_.resumeAllAudio) deps_.resumeAllAudio();
    if (app_.breathResumeSession) app_.breathResumeSession();
    if (onPage("DT") && app_.resumeGame) app_.resumeGame();
}

void Orvell::onContact(const QStringList& fields) {
    std::array<double, 6> f;
    // Six numbers are required; the four texts read further down are optional.
    if (!leadingNumbers(fields, f)) return ignore();
    // Read before the field is overwritten, since the fitting check compares the new value with
    // this one.
    const double previous = Ch1Connect.toDouble();
    Ch1Connect = QString::asprintf("%.3f", f[0]);
    Ch2Connect = QString::asprintf("%.3f", f[1]);
    // Short texts are padded with zeros on the left, "7" to "007"; longer ones are kept whole.
    Ch1Signal = fields[2].trimmed().rightJustified(3, u'0');
    Ch2Signal = fields[3].trimmed().rightJustified(3, u'0');
    Ch1Stability = QString::asprintf("%.0f", f[4]);
    Ch2Stability = QString::asprintf("%.0f", f[5]);
    // Missing trailing fields become empty texts, so a shorter record is still accepted.
    auto raw = [&](qsizetype i) { return i < fields.size() ? fields[i] : QString(); };
    ch1 = raw(8);
    ch2 = raw(9);
    ch1Negative = raw(10);
    ch2Negative = raw(11);

    setAbout(QStringLiteral("Contact"), Ch1Connect + u',' + Ch2Connect);
    setAbout(QStringLiteral("Stability"), Ch1Stability + u',' + Ch2Stability);
    setAbout(QStringLiteral("Signal"), Ch1Signal + u',' + Ch2Signal);
    // The values are read back from the three-decimal texts, so smaller changes do not count:
    // 0.1234 followed by 0.1233 is 0.123 both times, neither a rise nor a fall.
    const double c1 = Ch1Connect.toDouble(), c2 = Ch2Connect.toDouble();
    if (app_.contactTxt) {
        // The difference is given in percent of channel 2, 1.2 against 1.0 being 20.00. A zero
        // there gives "0" instead of a division by zero.
        const QString diff = c2 == 0 ? QStringLiteral("0") : QString::asprintf("%.2f", (c1 - c2) / c2 * 100);
        app_.contactTxt->setText(Ch1Connect + u',' + Ch2Connect + u',' + diff);
    }

    if (!isSampling || !settings_.getBool(QStringLiteral("isNewSensorSettingsOn"))) return;
    // The record that completes a window only triggers the judgement; its own rise or fall is not
    // counted. Equal values count in neither direction.
    if (++Ch1ConnectCounter >= kFittingWindow) {
        Ch1ConnectCounter = 0;
        judgeFittingWindow();
    } else if (c1 > previous) {
        ++Ch1ConnectIncCounter;
    } else if (c1 < previous) {
        ++Ch1ConnectDecCounter;
    }
}

// Judges rises and falls of channel 1 separately at the end of a window. Two busy windows of rises
// in a row stop the session and show the fitting alert; two busy windows of falls take the alert
// down and allow a new one. The fields ending in Sec count such windows, not seconds.
void Orvell::judgeFittingWindow() {
    // A count covers one window: two busy windows in a row stop the session,
    // one busy window followed by a calm one does not.
    if (Ch1ConnectIncCounter > kFittingLimit) {
        Ch1ConnectIncCounter = 0;
        if (++Ch1ConnectIncSec >= 2) {
            Ch1ConnectIncSec = 0;
            // While an alert is pending the session is not stopped a second time; the streak has
            // been cleared and starts over.
            if (fittingAlertAllowed_) {
                if (app_.stopSession) app_.stopSession(false);
                fittingAlertAllowed_ = false;
                showFittingAlert();
            }
        }
    } else {
        Ch1ConnectIncCounter = 0;
        Ch1ConnectIncSec = 0;
    }

    if (Ch1ConnectDecCounter > kFittingLimit) {
        Ch1ConnectDecCounter = 0;
        if (++Ch1ConnectDecSec >= 2) {
            Ch1ConnectDecSec = 0;
            if (fittingAlert_) fittingAlert_->remove();
            fittingAlert_.reset();
            fittingAlertAllowed_ = true;
        }
    } else {
        Ch1ConnectDecCounter = 0;
        Ch1ConnectDecSec = 0;
    }
}

// Callers clear fittingAlertAllowed_ before coming here, and the button sets it again.
void Orvell::showFittingAlert() {
    fittingAlert_ = alert({.title = QStringLiteral("Orvell"),
                           .message1 = QStringLiteral("ORVELL FITTING"),
                           .message2 = QStringLiteral("Ensure Orvell Is Fitted Correctly To Continue Session"),
                           .button1 = QStringLiteral("Ok"),
                           .largeText = true,
                           .warning = true,
                           .onClose = [this](int) { fittingAlertAllowed_ = true; }});
}

void Orvell::onBattery(const QStringList& fields) {
    double volts = 0, percent = 0;
    // The record needs a state text, volts and percent in that order. The state only has to be
    // non-empty; what it means is sorted out further down.
    if (fields.size() < 3 || fields[0].trimmed().isEmpty() || !numberAt(fields, 1, &volts) ||
        !numberAt(fields, 2, &percent))
        return ignore();

    if (!hasReceivedBatteryState) {
        // The first report since connection opens the start gate, also under a
        // running session: a headband that reconnected mid-session gives the
        // user back the "Stop" its disconnection took away.
        updateButtonsState(true, QStringLiteral("first battery report"));
        hasReceivedBatteryState = true;
    }
    // The old values must be moved before the new ones are written, because the charging popup
    // starts its count from them.
    lastBatteryState = batteryState;
    lastBatteryLevel = batteryLevel;
    lastBatteryPercentage = batteryPercentage;
    batteryState = fields[0].trimmed();
    batteryLevel = fields[1].trimmed();
    batteryPercentage = percent;

    if (!deps_.isSimulator) {
        // Before the first report the last values are only the initial ones.
        BatteryReport report{batteryLevel, batteryPercentage, std::nullopt, std::nullopt, std::nullopt};
        if (hadBatteryReport_) {
            report.lastBatteryLevel = lastBatteryLevel;
            report.lastBatteryPercentage = lastBatteryPercentage;
            report.lastBatteryState = lastBatteryState;
        }
        batteryInfo_->updateBatteryInfo(report);
    }
    hadBatteryReport_ = true;

    // Applies to a running session only, and 10 % itself is still enough to go on.
    if (isSampling && batteryPercentage < 10) lowBatteryStop();

    // A state the headband leaves undetermined counts as charged while it sits on the charger.
    QString state = batteryState;
    // Kept for the text below: a reported "2" reads "Charged", while a "2" put in here because of
    // the charger voltage reads "Charging".
    const bool known = state == QLatin1String("0") || state == QLatin1String("1") || state == QLatin1String("2");
    if (!known && volts >= BatteryInfo::kChargerVolts) state = QStringLiteral("2");
    if (hasAbout(QStringLiteral("Battery"))) {
        setAbout(QStringLiteral("Battery"), batteryLevel);
        const QString text = state == QLatin1String("0")   ? QStringLiteral("Discharging")
                             : state == QLatin1String("1") ? QStringLiteral("Charging")
                             : state == QLatin1String("2") ? (known ? QStringLiteral("Charged") : QStringLiteral("Charging"))
                                                           : QStringLiteral("Unkown");
        setAbout(QStringLiteral("State"), text);
    }
    if (state == QLatin1String("0")) {
        if (batteryPercentage == 0) {
            setIcon(app_.batteryIcon, QStringLiteral("unknown"));
        } else {
            // Picks the smallest step that is not below the charge: 76 % shows the 95 icon,
            // exactly 25 % the 25 one. A figure above 100 matches no step and leaves the icon as
            // it is.
            for (int step : {25, 50, 75, 95, 100}) {
                if (step >= batteryPercentage) {
                    setIcon(app_.batteryIcon, QString::number(step));
                    break;
                }
            }
        }
    } else if (state == QLatin1String("1")) {
        setIcon(app_.batteryIcon, QStringLiteral("charging"));
    } else if (state == QLatin1String("3")) {
        setIcon(app_.batteryIcon, QStringLiteral("unknown"));
    }
}

void Orvell::lowBatteryStop() {
    app_.fullNote = QStringLiteral("Session Terminated Due To Low Orvell Battery");
    // An assessment or cognitive run is broken off and the user is sent to the page "HS". Another
    // session is first reported as a completion and then stopped.
    if (app_.isAssessment || app_.isCognitiveMode) {
        if (app_.terminateAssessment) app_.terminateAssessment();
        if (app_.stopAssessment) app_.stopAssessment();
        if (app_.changeScreen) app_.changeScreen(QStringLiteral("HS"));
    } else {
        if (app_.sendSolvaneComplete) {
            // The start time and counter are read before stopSession() is called; without a chart
            // provider the default values are sent.
            const ChartVarsView chart = app_.chartVars ? app_.chartVars() : ChartVarsView{};
            app_.sendSolvaneComplete(chart.sessionStartTime, chart.sessionTimeCounter, false,
                                       [] { qCInfo(lcOrvell) << "low-battery completion sent"; });
        }
        if (app_.stopSession) app_.stopSession(false);
    }
    alert({.title = QStringLiteral("Orvell"),
           .message1 = QStringLiteral("ORVELL BATTERY LOW"),
           .message2 = QStringLiteral("Ensure Orvell Battery Is Charged And Restart Session"),
           .button1 = QStringLiteral("Ok"),
           .largeText = true,
           .warning = true});
}

// --- permission, location, pairing ---

void Orvell::onPermission(const QString& data) {
    // Only "0" is a refusal. On Android it brings up the dialog, on other platforms nothing
    // happens; any other text opens the link.
    if (data == QLatin1String("0")) {
        if (deps_.isAndroid && deps_.showNativeAlert) {
            deps_.showNativeAlert(QStringLiteral("Orvell"),
                                   QStringLiteral("You Must Allow Locations and Nearby Devices access\nIt is a "
                                                  "requirment of Bluetooth\nSolvane will not function without it!"),
                                   {QStringLiteral("Retry"), QStringLiteral("Quit")}, [this](int button) {
                                       // Buttons are numbered from 1. A retry asks for permission
                                       // again and its answer comes back through this method, so
                                       // the dialog can return until access is granted or the user
                                       // quits.
                                       if (button == 1) deps_.plugin.orvGetPermission();
                                       else if (button == 2 && app_.exitApp) app_.exitApp();
                                   });
        }
        return;
    }
    openLink(deps_.isAndroid);
}

void Orvell::openLink(bool internalBoost) {
    deps_.plugin.orvOpen(0);
    deps_.plugin.orvLoadProfile(QStringLiteral("EEG"));
    deps_.plugin.orvGetMasterGain();
    deps_.plugin.orvGetLibraryVersion();
    // The boost is requested only when the caller asks for it, which onPermission() does on
    // Android alone.
    if (internalBoost) deps_.plugin.orvSetInternalBoost(true);
}

void Orvell::onLocationService(double value) {
    // A value other than 0 needs no action, so a running location service passes without a
    // message.
    if (value != 0 || !deps_.showNativeAlert) return;
    deps_.showNativeAlert(QStringLiteral("Orvell"),
                           QStringLiteral("You Must Enable Locations Service\nIt is a requirment of "
                                          "Bluetooth\nSolvane will not function without it!"),
                           {QStringLiteral("Cancel"), QStringLiteral("Settings")}, [this](int button) {
                               if (button == 2 && deps_.openAppSettings) deps_.openAppSettings();
                           });
}

void Orvell::onPairingMode(const QString& data) {
    if (data == QLatin1String("1")) {
        setIcon(app_.batteryIcon, QStringLiteral("pairing"), true);
        if (deps_.showPairingOverlay) deps_.showPairingOverlay();
    } else if (app_.selectDeviceToPair && deps_.hidePairingOverlay) {
        deps_.hidePairingOverlay();
    }
}

// --- session and statistics ---

void Orvell::startSession() {
    stats_.startSession();
    sessionTime = 0;
    // Seconds count as bad until the first band levels arrive with good contact.
    signalBad = true;
    // The choice about raw data is sent ahead of the start request, so it is in place when the
    // session begins.
    deps_.plugin.orvSetSaveRawDataFile(settings_.getBool(QStringLiteral("saveRawData")));
    deps_.plugin.orvStartSession();
}

// isSampling is not changed here or in startSession(); the handlers above depend on it being set
// by whoever runs the session.
void Orvell::stopSession() { deps_.plugin.orvStopSession(); }

QString Orvell::getfrequencybandAverages() {
    // The gate is worked out at each call from the running state and the "onlineSession" setting,
    // which counts as on when it is absent.
    const bool gate = OrvellStats::coherenceGate(app_.sessionHasStarted && app_.sessionHasStarted(),
                                                 settings_.getBool(QStringLiteral("onlineSession"), true));
    const BandAveragesRead read = stats_.getfrequencybandAverages(gate);
    // Asking for the averages can therefore make a sound: the statistics say whether a beep is due
    // and which one.
    if (read.beep && deps_.playCohoBeepSound) deps_.playCohoBeepSound(*read.beep);
    return read.text;
}

void Orvell::processCrossOvers(std::span<const double, kBandCount> means) {
    const bool gate = OrvellStats::coherenceGate(app_.sessionHasStarted && app_.sessionHasStarted(),
                                                 settings_.getBool(QStringLiteral("onlineSession"), true));
    // Does the same check as the method above, but on means supplied by the caller.
    const std::optional<int> beep = stats_.processCrossOvers(means, gate);
    if (beep && deps_.playCohoBeepSound) deps_.playCohoBeepSound(*beep);
}

void Orvell::setSkillLevel(int level) { deps_.plugin.orvSetMasterGain(level); }
void Orvell::getBaseline() { deps_.plugin.orvGetMasterGain(); }
void Orvell::getBFV() { deps_.plugin.orvGetBFV(); }

// --- helpers ---

bool Orvell::powerDownPending() const { return static_cast<bool>(switchOffTimerID_); }

// Clearing the handle matters even after the timer has fired: powerDownPending() only looks at the
// handle, and while it is set no new power-down is scheduled.
void Orvell::cancelPowerDown() {
    scope_.cancel(switchOffTimerID_);
    switchOffTimerID_ = {};
}

// A row can be listed with a null text object, so both the entry and its pointer are checked.
bool Orvell::hasAbout(const QString& row) const {
    const auto it = app_.AboutTxtTbl.constFind(row);
    return it != app_.AboutTxtTbl.constEnd() && it.value();
}

// Missing rows are skipped silently, which lets the handlers report values whether or not the rows
// exist.
void Orvell::setAbout(const QString& row, const QString& text) {
    if (app_.AboutTxtTbl.isEmpty()) return;
    const auto it = app_.AboutTxtTbl.constFind(row);
    if (it != app_.AboutTxtTbl.constEnd() && it.value()) it.value()->setText(text);
}

void Orvell::setIcon(plat::Sprite* icon, const QString& sequence, bool animate) {
    if (!icon) return;
    icon->setSequence(sequence);
    if (animate) icon->play();
}

// Without an alert function the result is null, so callers test the pointer they keep before using
// it.
std::shared_ptr<AlertView> Orvell::alert(AlertRequest request) {
    if (!deps_.showAlert) return nullptr;
    return deps_.showAlert(request);
}

bool Orvell::onPage(const char* code) const { return app_.curScreen == QLatin1String(code); }

// --- the desktop simulator's feed ---

void Orvell::startSimulatorFeed() {
    // initOrvell() may run more than once; a second feed would double the repeating events.
    if (feedStarted_) return;
    feedStarted_ = true;
    // Simulated events take the same path as real ones, with the same checks and counters.
    auto send = [this](int code, QString data) { orvellListener({code, std::move(data)}); };
    auto randomList = [this](int n, int lo, int hi) {
        // Both ends of the range are included.
        std::uniform_int_distribution<int> d(lo, hi);
        QStringList parts;
        for (int i = 0; i < n; ++i) parts << QString::number(d(feedRandom_));
        return parts.join(u',');
    };
    auto later = [this](int ms, std::function<void()> fn) { scope_.performWithDelay(ms, std::move(fn)); };
    // The trailing 0 makes the timer repeat, whereas the helper above fires once.
    auto every = [this](int ms, std::function<void()> fn) { scope_.performWithDelay(ms, std::move(fn), 0); };

    // Set ahead of the contact event that follows at 2 s, so the first band levels are not held
    // back for lack of contact.
    isContactGood = true;
    send(C::BLUETOOTHUPDATE, QStringLiteral("1"));
    later(1000, [send] { send(C::ORVELLCONNECT, QStringLiteral("1")); });
    later(2000, [send] { send(C::SENSOROFF, QStringLiteral("1,1")); });
    // Gives three reports on battery at 2, 4 and 6 s and three at charger voltage at 12, 14 and 16
    // s. They exercise the icon and the texts; onBattery() skips the charging popup in the
    // simulator.
    for (int at : {2000, 4000, 6000}) {
        later(at, [send] { send(C::BATTERYLEVEL, QStringLiteral("0,3.60,76")); });
        later(at + 10000, [send] { send(C::BATTERYLEVEL, QStringLiteral("1,4.60,76")); });
    }
    every(50, [send, randomList] { send(C::MEANFREQUENCY, randomList(9, 9, 15)); });
    every(100, [send, randomList] {
        // The values stay between 40 and 90, below the 100 of the settling test, so a simulated
        // session starts with a good signal. One list serves as both levels and band data.
        const QString levels = randomList(9, 40, 90);
        send(C::BANDLEVELS, levels);
        send(C::BANDDATA, levels);
    });
    every(1000, [send, randomList] { send(C::STATES, randomList(23, 0, 2)); });
}

// --- the state dump ---

QJsonObject Orvell::fieldsForDump() const {
    auto list = [](const QStringList& l) { return QJsonArray::fromStringList(l); };
    QJsonObject o{
        {"isSampling", isSampling},
        {"isORVConnected", isORVConnected},
        {"orvconnected", orvconnected},
        {"profileLoaded", profileLoaded},
        {"orvellOpen", orvellOpen},
        {"frequencybandLevels", list(frequencybandLevels)},
        {"frequencybandNames", list(frequencybandNames)},
        {"frequencyBandDataStr", frequencyBandDataStr},
        {"sigQual", sigQual},
        {"rawMeanFrequency", rawMeanFrequency},
        {"sessionAverage", sessionAverage},
        {"movingAverage", movingAverage},
        {"fsSessionAverage", fsSessionAverage},
        {"fsMovingAverage", fsMovingAverage},
        {"kalmanFiltered", kalmanFiltered},
        {"peackFrequency", peackFrequency},
        {"currentRssiLevel", currentRssiLevel},
        {"deviceListCsv", deviceListCsv},
        {"signalBad", signalBad},
        {"sessionTime", sessionTime},
        {"isContactGood", isContactGood},
        {"Ch1Connect", Ch1Connect},
        {"Ch2Connect", Ch2Connect},
        {"Ch1Signal", Ch1Signal},
        {"Ch2Signal", Ch2Signal},
        {"Ch1Stability", Ch1Stability},
        {"Ch2Stability", Ch2Stability},
        {"ch1", ch1},
        {"ch2", ch2},
        {"ch1Negative", ch1Negative},
        {"ch2Negative", ch2Negative},
        {"Ch1ConnectCounter", Ch1ConnectCounter},
        {"Ch1ConnectIncCounter", Ch1ConnectIncCounter},
        {"Ch1ConnectDecCounter", Ch1ConnectDecCounter},
        {"Ch1ConnectIncSec", Ch1ConnectIncSec},
        {"Ch1ConnectDecSec", Ch1ConnectDecSec},
        {"batteryState", batteryState},
        {"batteryLevel", batteryLevel},
        {"batteryPercentage", batteryPercentage},
        {"lastBatteryState", optionalText(lastBatteryState)},
        {"lastBatteryLevel", optionalText(lastBatteryLevel)},
        {"lastBatteryPercentage", optionalNumber(lastBatteryPercentage)},
        {"hasReceivedBatteryState", hasReceivedBatteryState},
        {"switchOffTimerPending", powerDownPending()},
        {"bluetoothAlertShown", hasBluetoothAlert()},
        {"fittingAlertShown", hasFittingAlert()},
        {"fittingAlertAllowed", fittingAlertAllowed_},
        {"meterEventCount", meterEventCount_},
        {"chargingDevicePopup", batteryInfo_->isOpen()},
        {"chargingTime", batteryInfo_->chargingTime()},
        {"batteryPercentageTxt", batteryInfo_->batteryPercentageTxt()},
        {"coherencePercent", stats_.coherencePercent()},
        {"totalCoherence", stats_.totalCoherence()},
        {"pointCoherence", stats_.pointCoherence()},
        {"sBFV", stats_.sBFV()},
        {"cBFV", stats_.cBFV()},
        {"bfvStdDevLive", stats_.bfvStdDevLive()},
        {"bfvStdDevSession", stats_.bfvStdDevSession()},
        {"ignoredEvents", ignoredEvents_},
    };
    QJsonObject received;
    // JSON object names are texts, so the numeric event codes are converted.
    for (const auto& [code, count] : receivedEvents_) received.insert(QString::number(code), count);
    o.insert(QStringLiteral("receivedEvents"), received);
    return o;
}

QJsonObject Orvell::appStateForDump() const {
    // An icon that does not exist is written as null instead of being read.
    auto seq = [](const plat::Sprite* s) { return s ? QJsonValue(s->sequence()) : QJsonValue(); };
    return QJsonObject{
        {"libraryVersion", app_.libraryVersion},
        {"firmwareVersion", app_.firmwareVersion},
        {"serialNumber", app_.serialNumber},
        {"meanFrequency", app_.meanFrequency},
        {"meanFrequencySessionAverage", app_.meanFrequencySessionAverage},
        {"last_meanFrequencySessionAverage", app_.last_meanFrequencySessionAverage},
        {"fullNote", app_.fullNote},
        {"headsetIcon", seq(app_.headsetIcon)},
        {"btIcon", seq(app_.btIcon)},
        {"batteryIcon", seq(app_.batteryIcon)},
        {"StartStop_btnEnabled",
         app_.StartStop_btn.isEnabled ? QJsonValue(app_.StartStop_btn.isEnabled()) : QJsonValue()},
    };
}

} // namespace headband
