#pragma once
// The headband object: the app's one owner of the headband link. It
// registers the listener for the plugin's events, opens the link, follows
// Bluetooth, connection and profile state, keeps the latest signal values in
// its fields for every other module, drives the status icons and the start
// gate, hands each band-levels record of a running session to the chart
// page's scoring, and watches contact, fitting and battery.
//
// Only orvellListener writes the signal fields; other modules read them and
// call the session functions and the once-a-second averagers. The modules it
// reaches above itself (status icons, start/stop button, chart page, pages,
// the aquarium game, the legacy server, the assessments) come through AppState
// fields and callbacks that may be empty; the services below it (alerts, tone
// and music, pairing overlay) are entries of its Deps.
#include "headband/orvell_stats.h"
#include "platform/hook.h"
#include "platform/orv_bluetooth.h"
#include "platform/scheduler.h"
#include "platform/scope.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

struct AppState;
class AppStrings;
class SettingsData;

namespace plat {
class Display;
class Sprite;
}
namespace tavrik {
class TavrikLib;
}

namespace headband {

class BatteryInfo;

// One modal alert as the headband link asks for it.
struct AlertRequest {
    QString title;
    QString message1;
    QString message2;
    QString button1;               // looked up in the string table by the alert
    QString button2;               // empty: one button
    bool largeText = false;
    bool warning = false;
    std::function<void(int button)> onClose;   // 1 or 2
};

// A shown alert, restyled or removed by the module that asked for it.
class AlertView {
public:
    virtual ~AlertView() = default;
    virtual void setTitle(const QString& text) = 0;
    virtual void setMessage1(const QString& text) = 0;
    virtual void setMessage2(const QString& text) = 0;
    // A line of size 15 under message 1; the title and message 1 move up
    // and message 2 down to make room.
    virtual void setNoteLine(const QString& text) = 0;
    virtual void setBackground(const QString& paletteName) = 0;
    virtual void setTitleIcon(const QString& iconFile) = 0;
    // Takes the alert off the screen at once, without calling back.
    virtual void remove() = 0;
};

using ShowAlert = std::function<std::shared_ptr<AlertView>(const AlertRequest&)>;

// The headband link's alerts as the toolkit's modal alert.
ShowAlert toolkitAlerts(tavrik::TavrikLib& toolkit, plat::Display& display);

class Orvell {
public:
    static constexpr int kPowerDownMs = 180000;   // without contact, then the headband switches off
    static constexpr int kFittingWindow = 128;    // contact records per fitting judgment
    static constexpr int kFittingLimit = 20;      // rises or falls a window may hold
    static constexpr int kMeterEvery = 32;        // mean-frequency records per meter refresh
    static constexpr int kSettleSeconds = 121;    // before this, all-high levels count as bad signal
    static constexpr int kSamplingProfileSize = 22;

    struct Deps {
        plat::Scheduler& scheduler;
        plat::OrvBluetooth& plugin;
        AppState& state;
        SettingsData& settings;
        const AppStrings& strings;
        bool isSimulator = false;      // the desktop simulator: inert plugin, synthetic feed
        bool isAndroid = false;

        // Services of the modules below it, made after it or replaced in
        // tests; each may be empty.
        ShowAlert showAlert;           // the toolkit's modal alert (toolkitAlerts)
        // A native system alert: title, message, button labels; the callback gets the button's 1-based index.
        std::function<void(const QString& title, const QString& message, const QStringList& buttons,
                           std::function<void(int button)> done)>
            showNativeAlert;
        std::function<void()> openAppSettings;         // the device settings' page of the app
        // The feedback sounds (audio_lib).
        std::function<void(double value)> playAudio;
        std::function<void(int percent)> playCohoBeepSound;
        std::function<void()> pauseAllAudio;
        std::function<void()> resumeAllAudio;
        // The pairing overlay (selectOrvell_popup).
        std::function<void()> showPairingOverlay;
        std::function<void()> hidePairingOverlay;
    };
    // Installs AppState::sigQual, batteryPercentage and isContactLost.
    explicit Orvell(Deps deps);
    ~Orvell();
    Orvell(const Orvell&) = delete;
    Orvell& operator=(const Orvell&) = delete;

    // --- the link ---
    void preInitOrvell();
    void initOrvell(int mode);
    void orvellListener(const plat::OrvellEvent& event);
    void updateButtonsState(bool enable, const QString& reason);

    // --- session and statistics ---
    void startSession();
    void stopSession();
    QString getfrequencybandAverages();
    int getfrequencybandLevelsAverages() { return stats_.getfrequencybandLevelsAverages(); }
    QString getmovingaverageAverages() { return stats_.getmovingaverageAverages(); }
    Coherences getCoherences() { return stats_.getCoherences(); }
    void processCrossOvers(std::span<const double, kBandCount> means);
    void setSkillLevel(int level);
    void getBaseline();
    void getBFV();
    const OrvellStats& stats() const { return stats_; }

    // The fields as `state FILE.json` shows them, and the AppState fields this object writes.
    QJsonObject fieldsForDump() const;
    QJsonObject appStateForDump() const;

    // --- fields ---
    bool isSampling = false;                  // a training session runs (the session driver sets it)
    bool isORVConnected = false;
    QString orvconnected = QStringLiteral("Unknown");
    bool profileLoaded = false;
    QStringList frequencybandLevels;
    QStringList frequencybandNames;
    QString frequencyBandDataStr;
    double sigQual = 0;
    double rawMeanFrequency = 0;
    double sessionAverage = 0;
    double movingAverage = 0;
    double fsSessionAverage = 0;
    double fsMovingAverage = 0;
    double kalmanFiltered = 0;
    QString peackFrequency = QStringLiteral("0");
    double currentRssiLevel = 0;
    QString deviceListCsv;
    bool signalBad = true;
    int sessionTime = 0;                      // raised once a second by the session tick
    bool orvellOpen = false;                  // Bluetooth has been ready once

    // contact, fitting and battery
    bool isContactGood = false;
    QString Ch1Connect = QStringLiteral("0"), Ch2Connect = QStringLiteral("0");
    QString Ch1Signal = QStringLiteral("000"), Ch2Signal = QStringLiteral("000");
    QString Ch1Stability = QStringLiteral("0"), Ch2Stability = QStringLiteral("0");
    QString ch1 = QStringLiteral("0"), ch2 = QStringLiteral("0");
    QString ch1Negative = QStringLiteral("0"), ch2Negative = QStringLiteral("0");
    int Ch1ConnectCounter = 0;
    int Ch1ConnectIncCounter = 0, Ch1ConnectDecCounter = 0;
    int Ch1ConnectIncSec = 0, Ch1ConnectDecSec = 0;
    QString batteryState = QStringLiteral("Unknown");
    QString batteryLevel = QStringLiteral("Unknown");
    double batteryPercentage = 100;
    std::optional<QString> lastBatteryState, lastBatteryLevel;
    std::optional<double> lastBatteryPercentage;
    bool hasReceivedBatteryState = false;

    // Kept by other modules on the headband object.
    double lastSessionAvg = 0, lastMovingAvg = 0;
    double lastSignQual = 0;
    QString neurogramState;
    double neurogramX = 0, neurogramY = 0;

    // read-outs for tests and the state dump
    bool hasBluetoothAlert() const { return static_cast<bool>(bluetoothAlert_); }
    bool hasFittingAlert() const { return static_cast<bool>(fittingAlert_); }
    bool fittingAlertAllowed() const { return fittingAlertAllowed_; }
    bool pagesPaused() const { return pagesPaused_; }
    bool powerDownPending() const;
    int meterEventCount() const { return meterEventCount_; }
    int ignoredEvents() const { return ignoredEvents_; }
    BatteryInfo& batteryInfo() { return *batteryInfo_; }

private:
    static constexpr int kNoBluetoothState = -1;   // BLUETOOTHUPDATE without data
    void onBluetoothUpdate(int state);
    void onConnect(bool connected);
    void onProfileLoaded();
    void onBandLevels(const QStringList& fields, const QString& data);
    void onBandData(const QStringList& fields, const QString& data);
    void onMeanFrequency(const QStringList& fields);
    void onSensorOff(const QString& data);
    void onContact(const QStringList& fields);
    void onBattery(const QStringList& fields);
    void onPermission(const QString& data);
    void onLocationService(double value);
    void onPairingMode(const QString& data);
    void judgeFittingWindow();
    void showFittingAlert();
    void pausePages();
    void resumePages();
    void lowBatteryStop();
    void setAbout(const QString& row, const QString& text);
    bool hasAbout(const QString& row) const;
    void setIcon(plat::Sprite* icon, const QString& sequence, bool animate = false);
    void cancelPowerDown();
    void openLink(bool internalBoost);
    void startSimulatorFeed();
    std::shared_ptr<AlertView> alert(AlertRequest request);
    bool onPage(const char* code) const;
    void ignore() { ++ignoredEvents_; }

    Deps deps_;
    AppState& app_;
    SettingsData& settings_;
    const AppStrings& strings_;
    OrvellStats stats_;
    std::unique_ptr<BatteryInfo> batteryInfo_;

    bool listenerRegistered_ = false;
    std::shared_ptr<AlertView> bluetoothAlert_;
    std::shared_ptr<AlertView> fittingAlert_;
    bool fittingAlertAllowed_ = true;
    bool pagesPaused_ = false;               // lost contact or a lost link paused audio and pages
    bool linkPaused_ = false;                // a lost link did, and the signal is not back yet
    int meterEventCount_ = 0;
    bool hadBatteryReport_ = false;          // since the app started
    plat::TimerHandle switchOffTimerID_;
    int ignoredEvents_ = 0;
    std::map<int, qint64> receivedEvents_;   // per event code, for the state dump

    // the desktop simulator's feed
    bool feedStarted_ = false;
    std::mt19937 feedRandom_{20240};

    std::vector<plat::HookHandle> hooks_;   // what it installs in AppState
    plat::Scope scope_{deps_.scheduler};   // the power-down and the simulator's feed
};

} // namespace headband
