#pragma once
// A simulated headband behind the plugin interface. It answers like a real
// one: Bluetooth state, discovery and pairing, connection, profile, battery,
// contact per electrode, signal quality, versions, master gain and, while
// sampling, band levels, band data, mean frequencies and states computed
// from a small EEG model. All time comes from the Scheduler and all
// randomness from the object's own seeded generator, so a run on virtual
// time repeats exactly.
//
// Knobs change the simulated world (setKnob), the same from the command line
// (KNOB=VALUE), the script and tests; each change emits what a real headband
// would report.
//
// Given a storage, a recording session (orvStartSession to orvStopSession)
// writes the raw samples of both channels to "OrvellRawData.csv" in the
// documents folder while raw-data saving is on (orvSetSaveRawDataFile):
// "timeMs,ch1,ch2", one line per sample at 256 per second, the time in
// milliseconds since 1970 (UTC) and the channels in microvolts. A file left
// from before gets the new lines at its end; the header starts a new file.
#include "platform/eeg_model.h"
#include "platform/orv_bluetooth.h"
#include "platform/scheduler.h"
#include "platform/scope.h"

#include <QJsonObject>
#include <QStringList>
#include <deque>
#include <memory>
#include <random>

namespace plat {

class Storage;

class OrvBluetoothSim final : public OrvBluetooth {
public:
    // Periods and delays in milliseconds.
    static constexpr int kReplyMs = 20;             // plain answers
    static constexpr int kProfileMs = 200;          // profile loaded after connection
    static constexpr int kConnectMs = 1000;         // from orvConnect to ORVELLCONNECT
    // After a connection the headband first reports its electrodes, then its
    // battery: the app takes the first battery report of a fitted headband as
    // the sign that it is ready (and, mid-session, gives back "Stop").
    static constexpr int kContactAfterConnectMs = 1000;
    static constexpr int kBatteryAfterConnectMs = 1200;
    static constexpr int kScanMs = 1500;            // discovery finds the devices
    static constexpr int kMeanFrequencyPeriodMs = 50;
    static constexpr int kBandPeriodMs = 100;       // BANDLEVELS then BANDDATA
    static constexpr int kStatesPeriodMs = 1000;    // STATES and PEAKFREQUENCY
    static constexpr int kContactPeriodMs = 250;    // CONTACT
    static constexpr int kSignalQualityPeriodMs = 1000;
    static constexpr int kRssiPeriodMs = 5000;
    static constexpr int kBatteryPeriodMs = 30000;
    static constexpr int kDefaultMasterGain = 50;   // levels are scaled by gain / 50

    static constexpr const char* kRawDataFile = "OrvellRawData.csv";
    static constexpr const char* kRawDataHeader = "timeMs,ch1,ch2";

    // Without a storage no raw-data file is written.
    OrvBluetoothSim(Scheduler& scheduler, Dispatcher* dispatcher = nullptr, quint64 seed = 1,
                    Storage* storage = nullptr);
    ~OrvBluetoothSim() override;
    OrvBluetoothSim(const OrvBluetoothSim&) = delete;
    OrvBluetoothSim& operator=(const OrvBluetoothSim&) = delete;

    // --- plugin operations ---
    void init(Listener listener) override;
    void registerCallback(Listener listener) override;
    void orvGetPermission() override;
    void orvOpen(int mode) override;
    void orvClose() override;
    void orvLoadProfile(const QString& profile) override;
    void orvConnect() override;
    void orvDisconnect() override;
    void orvStartSampling(int profileSize) override;
    void orvStopSampling() override;
    void orvbtnStartLoginput() override {}
    void orvConfig(const QVariantMap&) override {}
    void orvSetMasterGain(int gain) override;
    void orvGetMasterGain() override;
    void orvSetSignalGain(int gain) override { signalGain_ = gain; }
    void orvGetSignalGain() override {}
    void orvSetInternalBoost(bool on) override { internalBoost_ = on; }
    void orvResetPair() override;
    void orvPairWith(const QString& serial) override;
    void orvStopDiscovery() override;
    void orvFindOrvell() override;
    void orvaddWayPoint(const QString&) override {}
    void orvPowerDown() override;
    void orvGetLibraryVersion() override;
    void orvGetFirmwareVersion() override;
    void orvOpenWiFiSettings() override {}
    void orvGetLogin() override;
    void orvSetLogin(const OrvLogin& login) override { login_ = login; }
    void orvStartSession() override;
    void orvStopSession() override;
    void orvSetSaveRawDataFile(bool on) override;
    void orvGetBFV() override {}

    // --- the simulated world ---
    // Sets one knob; returns an empty text on success, else what is wrong.
    QString setKnob(const QString& name, const QString& value);
    // "KNOB=VALUE", as given on the command line.
    QString setKnobAssignment(const QString& assignment);
    static QStringList knobNames();
    // Delivers an event to the listener as if the headband had sent it.
    void inject(int index, const QString& data);
    QJsonObject fieldsForDump() const;

    // --- read-outs ---
    bool isOpen() const { return opened_; }
    bool isConnected() const { return connected_; }
    bool isSampling() const { return sampling_; }
    bool isDiscovering() const { return discovering_; }
    int masterGain() const { return masterGain_; }
    QString pairedSerial() const { return paired_; }
    QString serialNumber() const;
    static QString libraryVersion() { return QStringLiteral("2.6.0-sim"); }
    static QString firmwareVersion() { return QStringLiteral("1.9.4"); }
    static QString hardwareVersion() { return QStringLiteral("C2"); }
    static QString simulatedSerial() { return QStringLiteral("SIM00001"); }
    int eventsSent() const { return eventsSent_; }
    bool isRecording() const { return recording_; }
    // Raw-data lines written to the file since the recording session began.
    qint64 rawDataLines() const { return rawLines_; }

private:
    class MovingMean {
    public:
        explicit MovingMean(int n) : n_(n) {}
        double push(double v);
        void clear() { values_.clear(); sum_ = 0; }
    private:
        int n_;
        std::deque<double> values_;
        double sum_ = 0;
    };

    TimerHandle later(int delayMs, std::function<void()> fn);
    void linkLater(int delayMs, std::function<void()> fn);   // dropped when the link changes
    void post(int delayMs, int code, const QString& data);
    void deliver(const OrvellEvent& e);
    TimerHandle every(int periodMs, std::function<void()> fn);
    void cancelTimer(TimerHandle& h);

    bool canReachHeadband() const;
    void startDiscovery();
    void stopDiscovery();
    void tryConnect();
    void onConnectAttempt();
    void establishLink();
    void dropLink();               // the link ends: ORVELLCONNECT "0"
    void stopStreams();
    void startSamplingStreams();
    void syncModel();
    void samplingTick();
    void contactTick();
    void housekeepingTick();
    void reportBattery();
    void reportContact();
    void reportSignalQuality();
    QString batteryText() const;
    QString contactRecord();
    int signalQuality() const;
    void applyContactToModel();
    bool savingRawData() const { return storage_ && recording_ && saveRawData_ && connected_; }
    void keepRawSamples(qint64 first, int count);
    void flushRawData();

    Scheduler& sched_;
    Dispatcher* dispatcher_;
    Storage* storage_;
    std::mt19937_64 rng_;
    EegModel model_;

    // world
    bool bluetoothOn_ = true;
    bool reachable_ = true;        // the headband is switched on and in range
    bool contactLeft_ = true, contactRight_ = true;
    bool signalGood_ = true;
    double batteryPercent_ = 76;
    bool charging_ = false;
    QStringList devices_ = {QStringLiteral("ORV10001"), QStringLiteral("ORV10002")};
    QString paired_ = QStringLiteral("ORV10001");

    // link
    bool opened_ = false;
    int mode_ = 0;
    bool wantConnect_ = false;
    bool connecting_ = false;
    bool connected_ = false;
    bool discovering_ = false;
    bool profileLoaded_ = false;
    bool profileWanted_ = false;
    QString profileName_;
    bool sampling_ = false;
    bool recording_ = false;
    bool saveRawData_ = false;
    bool internalBoost_ = false;
    int masterGain_ = kDefaultMasterGain;
    int signalGain_ = 0;
    OrvLogin login_;
    QString linkedSerial_;
    TimerHandle connectTimer_, sampleTimer_, contactTimer_, houseTimer_;

    // streams
    qint64 modelStartMs_ = 0;
    qint64 modelGenerated_ = 0;
    int linkGeneration_ = 0;
    qint64 sampleTicks_ = 0;
    qint64 houseTicks_ = 0;
    MovingMean nbMoving_{60}, nbSecond_{20}, fsSecond_{20}, fsHalfMinute_{600}, fsMinute_{1200};
    double nbSessionSum_ = 0, fsSessionSum_ = 0;
    qint64 sessionCount_ = 0;
    std::array<double, EegModel::kBandDataSize> stateMeans_{};
    bool stateMeansPrimed_ = false;
    double contactValue_[2] = {0.95, 0.94};
    int eventsSent_ = 0;

    // raw data
    qint64 rawFromMs_ = 0;          // samples from this time on go to the file
    QString rawPending_;            // lines not yet written
    int rawPendingLines_ = 0;
    qint64 rawLines_ = 0;
    bool rawWriteFailed_ = false;   // said once per recording session

    Scope scope_{sched_};   // every reply, stream and link timer
};

}   // namespace plat
