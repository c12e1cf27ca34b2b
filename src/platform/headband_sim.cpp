/*
 * Plays a wireless headband: operations and knobs change the pretended state, and the listener
 * hears of it through events, mostly after a delay. A link comes up through tryConnect(),
 * onConnectAttempt() and establishLink(), and dropLink() is the one place that takes it down.
 * While it is up, periodic ticks let syncModel() bring the signal model up to the scheduler's
 * clock and then report from it. Raw samples collect in a text buffer on the way and are appended
 * to a file in batches. Code that changes the link or recording state has to sync first, because
 * syncModel() does nothing without a link.
 */
#include "platform/headband_sim.h"

#include "platform/storage.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace plat {

namespace {

QString fixed2(double v) { return QString::number(v, 'f', 2); }

// Reads n values from v, so the array must hold at least that many. Values 61.6 and 40.2 become
// "62,40".
QString joinWhole(const double* v, int n) {
    QStringList parts;
    parts.reserve(n);
    for (int i = 0; i < n; ++i) parts << QString::number(qRound(v[i]));
    return parts.join(u',');
}

// An empty string does not match. A comma is refused because device lists are joined and split at
// commas.
bool validSerial(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.:-]+$"));
    return re.match(s).hasMatch();
}

}   // namespace

double OrvBluetoothSim::MovingMean::push(double v) {
    values_.push_back(v);
    sum_ += v;
    if (int(values_.size()) > n_) {
        sum_ -= values_.front();
        values_.pop_front();
    }
    // Divides by the number of values held, so the mean is usable before the window is full: with
    // n_ at 3, pushing 1, 2, 3, 4 returns 1, 1.5, 2, 3.
    return sum_ / double(values_.size());
}

// rng_ serves contact and RSSI values and is separate from the model's generator, so drawing them
// does not alter the signal. The dispatcher and the storage may be null: events then go straight
// to the listener, and no file is written.
OrvBluetoothSim::OrvBluetoothSim(Scheduler& scheduler, Dispatcher* dispatcher, quint64 seed, Storage* storage)
    : sched_(scheduler), dispatcher_(dispatcher), storage_(storage), rng_(seed ^ 0x9e3779b97f4a7c15ULL),
      model_(seed) {}

OrvBluetoothSim::~OrvBluetoothSim() { flushRawData(); }

// --- delivery ---

TimerHandle OrvBluetoothSim::later(int delayMs, std::function<void()> fn) {
    return scope_.performWithDelay(delayMs, std::move(fn));
}

// Runs fn only if the link that was up at the call is still the current one. establishLink() and
// dropLink() both raise linkGeneration_, so a callback from an earlier link is dropped even after
// a reconnect.
void OrvBluetoothSim::linkLater(int delayMs, std::function<void()> fn) {
    later(delayMs, [this, gen = linkGeneration_, fn = std::move(fn)] {
        if (gen == linkGeneration_ && connected_) fn();
    });
}

// Fixes the text now and delivers it whatever happens to the link meanwhile. That suits replies
// that need no link, such as the "0" after a disconnect.
void OrvBluetoothSim::post(int delayMs, int code, const QString& data) {
    later(delayMs, [this, e = OrvellEvent{code, data}] { deliver(e); });
}

void OrvBluetoothSim::deliver(const OrvellEvent& e) {
    ++eventsSent_;
    const Listener l = listener();   // the listener may replace itself
    if (!l) return;
    if (dispatcher_) dispatcher_->run("headband", [&] { l(e); });
    else l(e);
}

TimerHandle OrvBluetoothSim::every(int periodMs, std::function<void()> fn) {
    return scope_.performWithDelay(periodMs, std::move(fn), 0);
}

// The handle is emptied as well, so that it does not go on naming a cancelled timer.
void OrvBluetoothSim::cancelTimer(TimerHandle& h) {
    scope_.cancel(h);
    h = {};
}

// --- operations ---

void OrvBluetoothSim::init(Listener l) { setListener(std::move(l)); }
void OrvBluetoothSim::registerCallback(Listener l) { setListener(std::move(l)); }

void OrvBluetoothSim::orvGetPermission() { post(kReplyMs, OrvellCode::PERMISSION, QStringLiteral("1")); }

void OrvBluetoothSim::orvOpen(int mode) {
    mode = mode == 1 ? 1 : 0;
    // The two modes link to different serials, so a link or a scan from the old mode cannot be
    // carried over.
    if (opened_ && mode != mode_) {
        stopDiscovery();
        dropLink();
    }
    opened_ = true;
    mode_ = mode;
    post(kReplyMs, OrvellCode::BLUETOOTHUPDATE, bluetoothOn_ ? QStringLiteral("1") : QStringLiteral("0"));
    // Opening does not connect by itself: it starts a scan if mode 0 has no pairing, and otherwise
    // waits for orvConnect() or another trigger.
    if (bluetoothOn_ && mode_ == 0 && paired_.isEmpty()) startDiscovery();
}

void OrvBluetoothSim::orvClose() {
    stopDiscovery();
    // Comes before recording_ is cleared, since dropLink() still catches up with the model and
    // writes out the pending lines.
    dropLink();
    opened_ = false;
    wantConnect_ = false;
    recording_ = false;
}

void OrvBluetoothSim::orvSetSaveRawDataFile(bool on) {
    if (on == saveRawData_) return;
    if (!on) {
        syncModel();   // what was measured while saving was on
        flushRawData();
    }
    saveRawData_ = on;
    // Samples are generated in arrears, so the next sync may produce some that date from before
    // this moment. keepRawSamples() leaves those out by this time.
    rawFromMs_ = sched_.getTimer();
}

void OrvBluetoothSim::orvLoadProfile(const QString& profile) {
    profileName_ = profile;
    // Stays set until the profile is reported. Without a link, or if the link drops before the
    // delay is over, establishLink() finds it and loads the profile then.
    profileWanted_ = true;
    if (connected_) {
        linkLater(kProfileMs, [this] {
            profileLoaded_ = true;
            profileWanted_ = false;
            deliver({OrvellCode::LOADEDPROFILE, profileName_});
        });
    }
}

void OrvBluetoothSim::orvConnect() {
    // Remembered beyond this attempt: if it fails, turning the charging, connection or bluetooth
    // knob can try again without another call.
    wantConnect_ = true;
    if (connected_) post(kReplyMs, OrvellCode::ORVELLCONNECT, QStringLiteral("1"));
    else tryConnect();
}

void OrvBluetoothSim::orvDisconnect() {
    wantConnect_ = false;
    dropLink();
}

void OrvBluetoothSim::orvStartSampling(int) {
    // A second start while sampling has no effect, so it does not reset the running averages.
    if (!connected_ || sampling_) return;
    sampling_ = true;
    startSamplingStreams();
}

void OrvBluetoothSim::orvStopSampling() {
    sampling_ = false;
    cancelTimer(sampleTimer_);
}

void OrvBluetoothSim::orvSetMasterGain(int gain) { masterGain_ = std::clamp(gain, 5, 100); }

void OrvBluetoothSim::orvGetMasterGain() {
    post(kReplyMs, OrvellCode::MASTERGAIN, QString::number(masterGain_));
}

// Leaves an existing link up, since that goes by linkedSerial_. Without a pairing, tryConnect()
// refuses in mode 0.
void OrvBluetoothSim::orvResetPair() { paired_.clear(); }

void OrvBluetoothSim::orvPairWith(const QString& serial) {
    if (!opened_ || !bluetoothOn_ || serial.isEmpty() || !devices_.contains(serial)) return;
    // Pairing again with the serial already linked keeps the link, and tryConnect() below then
    // returns at once.
    if ((connected_ || connecting_) && linkedSerial_ != serial) dropLink();
    paired_ = serial;
    mode_ = 0;
    // Must come before tryConnect(), which refuses while a scan is running.
    stopDiscovery();
    wantConnect_ = true;
    tryConnect();
}

void OrvBluetoothSim::orvStopDiscovery() { stopDiscovery(); }

void OrvBluetoothSim::orvFindOrvell() {
    if (!opened_ || !bluetoothOn_) return;
    // The state and the list are read when the scan time is over, so devices changed in the
    // meantime are included.
    later(kScanMs, [this] {
        if (opened_ && bluetoothOn_) deliver({OrvellCode::DEVICELIST, devices_.join(u',')});
    });
}

void OrvBluetoothSim::orvPowerDown() {
    if (!connected_ && !connecting_) return;
    // wantConnect_ is left as it is, so if a connection is wanted, setting the connection knob to
    // on makes the link come back by itself.
    reachable_ = false;   // switched off until someone switches it on again
    dropLink();
}

void OrvBluetoothSim::orvGetLibraryVersion() { post(kReplyMs, OrvellCode::LIBRARYVERSION, libraryVersion()); }

// Without a link there is no answer at all, unlike the library version above.
void OrvBluetoothSim::orvGetFirmwareVersion() {
    if (connected_) post(kReplyMs, OrvellCode::FIRMWAREVERSION, firmwareVersion());
}

void OrvBluetoothSim::orvGetLogin() {
    post(kReplyMs, OrvellCode::LOGININFO, login_.userID + u',' + login_.authID);
}

void OrvBluetoothSim::orvStartSession() {
    // A restart while recording first writes out what belongs to the running session, before
    // rawFromMs_ moves and the line count returns to zero.
    if (recording_) {
        syncModel();
        flushRawData();
    }
    recording_ = true;
    rawFromMs_ = sched_.getTimer();
    rawLines_ = 0;
    rawWriteFailed_ = false;
    nbSessionSum_ = fsSessionSum_ = 0;
    sessionCount_ = 0;
}

void OrvBluetoothSim::orvStopSession() {
    // Comes first so that samples measured up to the stop are generated while recording_ is still
    // set.
    syncModel();
    flushRawData();
    recording_ = false;
}

// --- link ---

QString OrvBluetoothSim::serialNumber() const { return mode_ == 1 ? simulatedSerial() : paired_; }

bool OrvBluetoothSim::canReachHeadband() const {
    // An empty battery is no obstacle while the headband is charging.
    return opened_ && bluetoothOn_ && reachable_ && (batteryPercent_ > 0 || charging_);
}

void OrvBluetoothSim::startDiscovery() {
    if (discovering_) return;
    discovering_ = true;
    post(kReplyMs, OrvellCode::PAIRINGMODE, QStringLiteral("1"));
    later(kScanMs, [this] {
        if (discovering_) deliver({OrvellCode::DEVICELIST, devices_.join(u',')});
    });
}

void OrvBluetoothSim::stopDiscovery() {
    if (!discovering_) return;
    discovering_ = false;
    post(kReplyMs, OrvellCode::PAIRINGMODE, QStringLiteral("0"));
}

void OrvBluetoothSim::tryConnect() {
    // Returns without an event when an attempt is pointless or already under way. Whether the
    // headband can be reached is left to onConnectAttempt().
    if (!opened_ || !bluetoothOn_ || connecting_ || connected_ || discovering_) return;
    if (mode_ == 0 && paired_.isEmpty()) return;
    connecting_ = true;
    connectTimer_ = later(kConnectMs, [this] {
        connectTimer_ = {};
        onConnectAttempt();
    });
}

void OrvBluetoothSim::onConnectAttempt() {
    connecting_ = false;
    // Judged at the end of the delay, so a knob turned during the attempt still counts. A failure
    // is reported once and not retried from here.
    if (canReachHeadband()) establishLink();
    else deliver({OrvellCode::ORVELLCONNECT, QStringLiteral("0")});
}

void OrvBluetoothSim::establishLink() {
    connected_ = true;
    // Raised before the linkLater() calls below, which remember the generation they were made in.
    ++linkGeneration_;
    linkedSerial_ = serialNumber();
    // The headband has been measuring before the link came up: a full
    // analysis window is there from the first record on.
    modelStartMs_ = sched_.getTimer() - qint64(EegModel::kWindow) * 1000 / EegModel::kRate;
    // The start lies 512 * 1000 / 256 = 2000 ms back, so the first syncModel() generates 512
    // samples and fills the window.
    modelGenerated_ = 0;
    rawFromMs_ = sched_.getTimer();   // that window was measured before: not recorded
    applyContactToModel();
    deliver({OrvellCode::ORVELLCONNECT, QStringLiteral("1")});
    linkLater(kReplyMs, [this] { deliver({OrvellCode::SERIALNUMBER, linkedSerial_}); });
    if (profileWanted_) {
        linkLater(kProfileMs, [this] {
            profileLoaded_ = true;
            profileWanted_ = false;
            deliver({OrvellCode::LOADEDPROFILE, profileName_});
        });
    }
    linkLater(kBatteryAfterConnectMs, [this] { reportBattery(); });
    linkLater(kContactAfterConnectMs, [this] {
        reportContact();
        deliver({OrvellCode::CONTACT, contactRecord()});
        reportSignalQuality();
        // Gives a value from -58 down to -65.
        deliver({OrvellCode::RSSI, QString::number(-58 - int(rng_() % 8))});
        houseTicks_ = 0;
        contactTimer_ = every(kContactPeriodMs, [this] { contactTick(); });
        houseTimer_ = every(kSignalQualityPeriodMs, [this] { housekeepingTick(); });
    });
}

void OrvBluetoothSim::dropLink() {
    // Read before the flags are cleared. With neither a link nor an attempt, no disconnect event
    // is sent.
    const bool was = connected_ || connecting_;
    // Has to run while connected_ is still true, or the last samples would not be generated and
    // recorded.
    syncModel();
    flushRawData();
    connected_ = false;
    connecting_ = false;
    ++linkGeneration_;
    cancelTimer(connectTimer_);
    cancelTimer(contactTimer_);
    cancelTimer(houseTimer_);
    stopStreams();
    if (was) post(kReplyMs, OrvellCode::ORVELLCONNECT, QStringLiteral("0"));
}

void OrvBluetoothSim::stopStreams() {
    sampling_ = false;
    cancelTimer(sampleTimer_);
}

void OrvBluetoothSim::startSamplingStreams() {
    post(kReplyMs, OrvellCode::BANDNAMES, orvBandNamesText());
    sampleTicks_ = 0;
    nbMoving_.clear();
    nbSecond_.clear();
    fsSecond_.clear();
    fsHalfMinute_.clear();
    fsMinute_.clear();
    // These sums are shared with orvStartSession(), so starting to sample also restarts the
    // session averages.
    nbSessionSum_ = fsSessionSum_ = 0;
    sessionCount_ = 0;
    stateMeansPrimed_ = false;
    sampleTimer_ = every(kMeanFrequencyPeriodMs, [this] { samplingTick(); });
}

void OrvBluetoothSim::syncModel() {
    if (!connected_) return;
    // Counted from the start of the link and not from the last call, so rounding does not add up.
    // After 2100 ms 537 samples are due (537.6 cut), after 2200 ms 563.
    const qint64 due = (sched_.getTimer() - modelStartMs_) * EegModel::kRate / 1000;
    // In pieces no longer than the model's window, so that every new sample
    // can still be read for the raw-data file.
    while (modelGenerated_ < due) {
        const int n = int(std::min<qint64>(due - modelGenerated_, EegModel::kWindow));
        model_.generate(n);
        // Follows generate() directly, because keepRawSamples() finds the new samples by their
        // distance from the newest one, and precedes the increase of modelGenerated_, which gives
        // the first sample's index.
        if (savingRawData()) keepRawSamples(modelGenerated_, n);
        modelGenerated_ += n;
    }
    if (rawPendingLines_ >= EegModel::kRate) flushRawData();
}

void OrvBluetoothSim::keepRawSamples(qint64 first, int count) {
    // Turns scheduler times into UTC milliseconds for the file.
    const qint64 wallOffsetMs = sched_.nowUtc().toMSecsSinceEpoch() - sched_.getTimer();
    for (int j = 0; j < count; ++j) {
        // Sample 640 lies 640 * 1000 / 256 = 2500 ms after modelStartMs_.
        const qint64 atMs = modelStartMs_ + (first + j) * 1000 / EegModel::kRate;
        if (atMs < rawFromMs_) continue;   // measured before the recording (or the link) began
        // The last of the count samples is 0 back, the first count - 1 back.
        const int back = count - 1 - j;
        rawPending_ += QString::number(atMs + wallOffsetMs) + u',' + fixed2(model_.sampleAgo(0, back)) + u',' +
                       fixed2(model_.sampleAgo(1, back)) + u'\n';
        ++rawPendingLines_;
    }
}

void OrvBluetoothSim::flushRawData() {
    if (rawPendingLines_ == 0 || !storage_) return;
    const QString name = QString::fromLatin1(kRawDataFile);
    // QFileInfo gives size 0 for a missing file too, so that case also gets the header.
    QString text;
    // A new (or emptied) file starts with the header; a file left from
    // before whose last line was cut gets the new lines after a line feed.
    if (QFileInfo(storage_->path(name)).size() == 0) text = QString::fromLatin1(kRawDataHeader) + u'\n';
    text += rawPending_;
    if (storage_->appendOnNewLine(name, text)) {
        rawLines_ += rawPendingLines_;
    } else if (!rawWriteFailed_) {
        // Keeps repeated failures to one warning until orvStartSession() clears the flag.
        rawWriteFailed_ = true;
        qWarning().noquote() << "headband-sim: the raw-data file" << name << "could not be written";
    }
    // Also done after a failed write: those lines are dropped, not tried again, and rawLines_ does
    // not count them.
    rawPending_.clear();
    rawPendingLines_ = 0;
}

void OrvBluetoothSim::samplingTick() {
    // Without this the analysis would see the window as it was at an earlier tick.
    syncModel();
    model_.analyse();
    ++sampleTicks_;
    const double gain = masterGain_ / double(kDefaultMasterGain);

    const double nb = model_.nineBandMeanFrequency();
    const double fs = model_.fullSpectrumMeanFrequency();
    ++sessionCount_;
    nbSessionSum_ += nb;
    fsSessionSum_ += fs;
    // The order here is the order of the fields in the record. Each mean is pushed once per tick,
    // so its window length counts ticks.
    const double mf[9] = {nb,
                          nbSessionSum_ / sessionCount_,
                          nbMoving_.push(nb),
                          fs,
                          nbSecond_.push(nb),
                          fsSessionSum_ / sessionCount_,
                          fsSecond_.push(fs),
                          fsHalfMinute_.push(fs),
                          fsMinute_.push(fs)};
    QStringList mfText;
    for (double v : mf) mfText << fixed2(v);
    deliver({OrvellCode::MEANFREQUENCY, mfText.join(u',')});

    // Periods are counted in ticks by integer division. The check for states is nested, so they go
    // out only on ticks that also sent band levels.
    if (sampleTicks_ % (kBandPeriodMs / kMeanFrequencyPeriodMs) == 0) {
        auto data = model_.bandData();
        for (int i = 0; i < EegModel::kBandDataSize; ++i)
            if (i != 16) data[i] = std::clamp(data[i] * gain, 0.0, 999.0);   // 16 is a balance, not a level
        // The first nine entries of the band data are the band levels, so both records agree and
        // carry the same gain.
        deliver({OrvellCode::BANDLEVELS, joinWhole(data.data(), EegModel::kBands)});
        deliver({OrvellCode::BANDDATA, joinWhole(data.data(), EegModel::kBandDataSize)});

        if (sampleTicks_ % (kStatesPeriodMs / kMeanFrequencyPeriodMs) == 0) {
            // Each value against its own slow mean: 0 below, 1 about, 2 above.
            double states[EegModel::kBandDataSize];
            // The comparison comes before the mean moves. With a mean of 60, values below 55.2
            // give 0 and above 64.8 give 2; a value of 70 gives 2 and then lifts the mean to 61.
            // On the first round the mean is the value itself, so every state is 1.
            for (int i = 0; i < EegModel::kBandDataSize; ++i) {
                if (!stateMeansPrimed_) stateMeans_[i] = data[i];
                const double m = stateMeans_[i];
                states[i] = data[i] < m * 0.92 ? 0 : data[i] > m * 1.08 ? 2 : 1;
                stateMeans_[i] += 0.1 * (data[i] - m);
            }
            stateMeansPrimed_ = true;
            deliver({OrvellCode::STATES, joinWhole(states, EegModel::kBandDataSize)});
            deliver({OrvellCode::PEAKFREQUENCY, QString::number(model_.peakFrequency(), 'f', 1)});
        }
    }
}

void OrvBluetoothSim::contactTick() {
    // The record quotes the newest sample of each channel, so the model has to be up to date.
    syncModel();
    deliver({OrvellCode::CONTACT, contactRecord()});
}

void OrvBluetoothSim::housekeepingTick() {
    ++houseTicks_;
    const double dt = kSignalQualityPeriodMs / 1000.0;
    // Charging adds one percent in 24 s below 80 % and in 450 s above; running on battery takes
    // one percent in 300 s, so a full charge lasts a little over 8 hours.
    if (charging_) batteryPercent_ = std::min(100.0, batteryPercent_ + dt / (batteryPercent_ < 80 ? 24.0 : 450.0));
    else batteryPercent_ = std::max(0.0, batteryPercent_ - dt / 300.0);
    // While sampling, samplingTick() already runs the analysis, and another one here would speed
    // up the smoothing.
    if (!sampling_) {
        syncModel();
        model_.analyse();
    }
    reportSignalQuality();
    if (houseTicks_ % (kRssiPeriodMs / kSignalQualityPeriodMs) == 0)
        deliver({OrvellCode::RSSI, QString::number(-58 - int(rng_() % 8))});
    if (houseTicks_ % (kBatteryPeriodMs / kSignalQualityPeriodMs) == 0) reportBattery();
    if (batteryPercent_ <= 0 && !charging_) dropLink();   // flat: the headband switches itself off
}

QString OrvBluetoothSim::batteryText() const {
    const int p = qRound(batteryPercent_);
    // 0 is on battery, 1 charging, 2 charged, which by rounding starts at 99.5 %. At 50 % off the
    // charger the text is "0,3.75,50", at 100 % on it "2,4.62,100".
    const int state = charging_ ? (p >= 100 ? 2 : 1) : 0;
    const double volts = charging_ ? 4.55 + 0.0007 * p : 3.30 + 0.009 * p;
    return QString::number(state) + u',' + fixed2(volts) + u',' + QString::number(p);
}

void OrvBluetoothSim::reportBattery() { deliver({OrvellCode::BATTERYLEVEL, batteryText()}); }

void OrvBluetoothSim::reportContact() {
    // 1 means that the electrode has contact, 0 that it is off.
    deliver({OrvellCode::SENSOROFF, QString::number(contactLeft_ ? 1 : 0) + u',' + QString::number(contactRight_ ? 1 : 0)});
}

void OrvBluetoothSim::reportSignalQuality() {
    deliver({OrvellCode::SIGNALQUALITY, QString::number(signalQuality())});
}

int OrvBluetoothSim::signalQuality() const {
    // Lower is better, and 100 is the worst. Known trouble counts at once, without waiting for the
    // analysis to show it. A nominal signal at default gain gives 25, twice the amplitude 50.
    if (!contactLeft_ || !contactRight_ || !signalGood_) return 100;
    const double q = 25.0 * model_.relativeAmplitude() * masterGain_ / kDefaultMasterGain;
    return std::clamp(qRound(q), 1, 100);
}

// Not a plain getter: each call draws from rng_ and may move contactValue_, so two calls in a row
// can differ.
QString OrvBluetoothSim::contactRecord() {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const bool on[2] = {contactLeft_, contactRight_};
    QStringList f;
    double signal[2], stability[2];
    for (int c = 0; c < 2; ++c) {
        if (on[c]) {
            // A good fitting barely moves: an occasional step of a thousandth.
            if (u(rng_) < 0.06) contactValue_[c] += u(rng_) < 0.5 ? -0.001 : 0.001;
            // Also lifts the value straight to 0.900 when contact returns, because without contact
            // it was between 0.02 and 0.08.
            contactValue_[c] = std::clamp(contactValue_[c], 0.900, 0.990);
            signal[c] = 85 + std::floor(u(rng_) * 15);
            stability[c] = 90 + std::floor(u(rng_) * 11);
        } else {
            contactValue_[c] = 0.02 + 0.06 * u(rng_);
            signal[c] = std::floor(u(rng_) * 6);
            stability[c] = std::floor(u(rng_) * 11);
        }
    }
    // Twelve fields in pairs of left and right: contact value, signal, stability, contact flag,
    // newest sample, and that sample negated.
    f << QString::number(contactValue_[0], 'f', 3) << QString::number(contactValue_[1], 'f', 3)
      << QString::number(signal[0]) << QString::number(signal[1])
      << QString::number(stability[0]) << QString::number(stability[1])
      << QString::number(on[0] ? 1 : 0) << QString::number(on[1] ? 1 : 0)
      << fixed2(model_.lastSample(0)) << fixed2(model_.lastSample(1))
      << fixed2(-model_.lastSample(0)) << fixed2(-model_.lastSample(1));
    return f.join(u',');
}

// Affects samples generated from now on; those already in the model's window stay and fade out of
// the analysis as newer ones replace them.
void OrvBluetoothSim::applyContactToModel() {
    model_.setContact(contactLeft_, contactRight_);
    model_.setArtifact(!signalGood_);
}

// --- knobs ---

QStringList OrvBluetoothSim::knobNames() {
    return {QStringLiteral("contact"),    QStringLiteral("battery"),   QStringLiteral("charging"),
            QStringLiteral("signal"),     QStringLiteral("connection"), QStringLiteral("bluetooth"),
            QStringLiteral("devices"),    QStringLiteral("paired")};
}

QString OrvBluetoothSim::setKnobAssignment(const QString& assignment) {
    const qsizetype eq = assignment.indexOf(u'=');
    // Refuses a missing equals sign as well as an empty name. An empty value passes, so "devices="
    // clears the device list.
    if (eq <= 0) return QStringLiteral("headband-sim: expected KNOB=VALUE, got \"%1\"").arg(assignment);
    return setKnob(assignment.left(eq).trimmed(), assignment.mid(eq + 1).trimmed());
}

// Returns an empty string on success and a message otherwise. A value is checked in full before
// any state changes, so a refused one leaves everything as it was.
QString OrvBluetoothSim::setKnob(const QString& name, const QString& value) {
    auto expected = [&](const char* what) {
        return QStringLiteral("headband-sim %1: expected %2, got \"%3\"").arg(name, QLatin1String(what), value);
    };
    auto onOff = [&](bool& out) {
        if (value == QLatin1String("on")) out = true;
        else if (value == QLatin1String("off")) out = false;
        else return false;
        return true;
    };

    if (name == QLatin1String("contact")) {
        bool l, r;
        if (value == QLatin1String("on")) l = r = true;
        else if (value == QLatin1String("off")) l = r = false;
        else if (value == QLatin1String("left-off")) l = false, r = true;
        else if (value == QLatin1String("right-off")) l = true, r = false;
        else return expected("on, off, left-off or right-off");
        // Compared before the new values are stored: setting the same contact again sends no
        // events.
        const bool changed = l != contactLeft_ || r != contactRight_;
        contactLeft_ = l;
        contactRight_ = r;
        applyContactToModel();
        if (changed && connected_) {
            linkLater(kReplyMs, [this] {
                reportContact();
                deliver({OrvellCode::CONTACT, contactRecord()});
                reportSignalQuality();
            });
        }
        return {};
    }
    if (name == QLatin1String("battery")) {
        bool ok = false;
        const int p = value.toInt(&ok);
        if (!ok || p < 0 || p > 100) return expected("a whole percent from 0 to 100");
        batteryPercent_ = p;
        if (connected_) {
            linkLater(kReplyMs, [this] {
                reportBattery();
                // Checked when the timer fires, after the report, so a charger connected in the
                // meantime keeps the link.
                if (batteryPercent_ <= 0 && !charging_) dropLink();
            });
        }
        return {};
    }
    if (name == QLatin1String("charging")) {
        bool on;
        if (!onOff(on)) return expected("on or off");
        charging_ = on;
        // Power can make a flat headband reachable again, so a connection still wanted gets a new
        // attempt.
        if (connected_) linkLater(kReplyMs, [this] { reportBattery(); });
        else if (wantConnect_) tryConnect();
        return {};
    }
    if (name == QLatin1String("signal")) {
        if (value != QLatin1String("good") && value != QLatin1String("bad")) return expected("good or bad");
        const bool good = value == QLatin1String("good");
        const bool changed = good != signalGood_;
        signalGood_ = good;
        applyContactToModel();
        if (changed && connected_) linkLater(kReplyMs, [this] { reportSignalQuality(); });
        return {};
    }
    if (name == QLatin1String("connection")) {
        bool on;
        if (!onOff(on)) return expected("on or off");
        // Turning this on also undoes orvPowerDown(), which clears the same flag.
        reachable_ = on;
        if (!on) dropLink();
        else if (wantConnect_) tryConnect();
        return {};
    }
    if (name == QLatin1String("bluetooth")) {
        bool on;
        if (!onOff(on)) return expected("on or off");
        if (on == bluetoothOn_) return {};
        bluetoothOn_ = on;
        // While closed the new state is only stored; orvOpen() reports it later.
        if (!opened_) return {};
        post(kReplyMs, OrvellCode::BLUETOOTHUPDATE, on ? QStringLiteral("1") : QStringLiteral("0"));
        if (!on) {
            stopDiscovery();
            dropLink();
        } else if (mode_ == 0 && paired_.isEmpty()) {
            startDiscovery();
        } else if (wantConnect_) {
            tryConnect();
        }
        return {};
    }
    if (name == QLatin1String("devices")) {
        QStringList list;
        // Splitting an empty string would give one empty entry, so an empty value is kept apart to
        // yield an empty list.
        if (!value.isEmpty()) {
            list = value.split(u',');
            for (const QString& s : list)
                if (!s.isEmpty() && !validSerial(s)) return expected("SERIAL,SERIAL,... (letters, digits, _ . : -)");
        }
        devices_ = list;
        if (discovering_) post(kReplyMs, OrvellCode::DEVICELIST, devices_.join(u','));
        return {};
    }
    if (name == QLatin1String("paired")) {
        if (value == QLatin1String("none")) {
            paired_.clear();
            return {};
        }
        if (!validSerial(value)) return expected("a serial or none");
        paired_ = value;
        // During a scan this acts like a pairing made by the user: the scan ends and a connection
        // starts. Otherwise only the pairing is stored, and a running link stays as it is.
        if (discovering_) {
            stopDiscovery();
            wantConnect_ = true;
            tryConnect();
        }
        return {};
    }
    return QStringLiteral("unknown headband-sim knob \"%1\"; knobs: %2").arg(name, knobNames().join(QStringLiteral(", ")));
}

// Goes through a timer even with no delay, and needs neither a link nor an open state.
void OrvBluetoothSim::inject(int index, const QString& data) { post(0, index, data); }

// Only reads: the model is not advanced, so the signal quality is that of the last analysis.
// linkedSerial_ outlives its link, which is why the serial is blanked when not connected.
QJsonObject OrvBluetoothSim::fieldsForDump() const {
    QJsonObject battery{{QStringLiteral("percent"), qRound(batteryPercent_)},
                        {QStringLiteral("charging"), charging_},
                        {QStringLiteral("report"), batteryText()}};
    QJsonObject contact{{QStringLiteral("left"), contactLeft_}, {QStringLiteral("right"), contactRight_}};
    return QJsonObject{
        {QStringLiteral("bluetooth"), bluetoothOn_},
        {QStringLiteral("reachable"), reachable_},
        {QStringLiteral("opened"), opened_},
        {QStringLiteral("mode"), mode_},
        {QStringLiteral("connecting"), connecting_},
        {QStringLiteral("connected"), connected_},
        {QStringLiteral("discovering"), discovering_},
        {QStringLiteral("paired"), paired_},
        {QStringLiteral("devices"), QJsonArray::fromStringList(devices_)},
        {QStringLiteral("serial"), connected_ ? linkedSerial_ : QString()},
        {QStringLiteral("profileLoaded"), profileLoaded_},
        {QStringLiteral("sampling"), sampling_},
        {QStringLiteral("recording"), recording_},
        {QStringLiteral("saveRawData"), saveRawData_},
        {QStringLiteral("rawDataLines"), rawLines_},
        {QStringLiteral("internalBoost"), internalBoost_},
        {QStringLiteral("masterGain"), masterGain_},
        {QStringLiteral("signalGain"), signalGain_},
        {QStringLiteral("signal"), signalGood_ ? QStringLiteral("good") : QStringLiteral("bad")},
        {QStringLiteral("signalQuality"), signalQuality()},
        {QStringLiteral("contact"), contact},
        {QStringLiteral("battery"), battery},
        {QStringLiteral("eyesClosed"), model_.eyesClosed()},
        {QStringLiteral("libraryVersion"), libraryVersion()},
        {QStringLiteral("firmwareVersion"), firmwareVersion()},
        {QStringLiteral("hardwareVersion"), hardwareVersion()},
        {QStringLiteral("eventsSent"), eventsSent_},
    };
}

}   // namespace plat
