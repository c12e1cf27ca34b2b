#pragma once
// The shared application state: plain values, display objects of the main
// screen that other modules change, and callbacks that a module installs for
// the others. One instance, owned by the app context. Any module may read any
// field; a callback may be empty, so test it before calling.
#include "platform/audio_mixer.h"
#include "platform/display.h"

#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class SettingsData;

// The administrator lists: e-mail addresses of global administrators
// (level1) and of administrators of their own groups (level2).
struct AdminUsers {
    QStringList level1;
    QStringList level2;
    bool operator==(const AdminUsers&) const = default;
};

struct AppState {
    // --- start-up ---
    QString curScreen = QStringLiteral("Main");   // page code; "Main" until the main screen shows its first page
    bool isAssessment = true;                      // an assigned mode other than "user" is in force
    QString deviceInfo;                            // the device description (appstate::deviceDescription)
    QString libraryVersion;                        // headband plugin library version, when reported
    QString firmwareVersion;                       // headband firmware version, when reported
    QString serialNumber;                          // headband serial, when reported
    QString versionNo;                             // the version text (appstate::versionText)
    AdminUsers defaultAdminUsers;                  // the built-in lists; fallback when levels cannot be downloaded
    AdminUsers adminUsers;                         // the lists in use ("adminUsers.json" at start)
    int adminUserLevel = 0;                        // 0 none, 1 global, 2 own groups (set by the home page)
    bool isServerReady = true;                     // constant
    bool isSampling = false;                       // never set; the running-session flag is the headband object's
    bool isConnection = false;                     // last known internet state
    bool isServerAvailable = false;                // the legacy server answered its probe
    bool isLogin = false;                          // a user is logged in
    std::optional<QString> session_id;             // the legacy server's id of the live session
    QString myDeviceName;                          // the cleaned device name (appstate::cleanDeviceName)
    bool isMenuOpen = false;                       // a toolkit menu is open
    int sudScore = -1;                             // distress score of the session, -1 for none
    QString sudText;                               // words of the distress level
    QString sessionNote;                           // the user's note for the session
    QString fullNote;                              // the note that goes with the session completion
    QString presetNote;                            // the session-note dialog's preset note
    QString configEmail;                           // address typed into the toolkit's e-mail edit box
    // Help bubbles open on the main screen, the protocol overlay and the pillars page.
    QPointer<plat::DisplayObject> startHelpPopup;
    QPointer<plat::DisplayObject> configureHelpPopup;
    QPointer<plat::DisplayObject> gaugeHelpPopup;
    QPointer<plat::DisplayObject> chartHelpPopup;
    QPointer<plat::DisplayObject> pillarsHelpPopup;
    QPointer<plat::DisplayObject> pillarsAssessHelpPopup;
    bool formShowing = false;                      // a full-page form covers the main screen
    int totalSessionsToday = 1;                    // session count shown on the chart page
    SettingsData* settingsData = nullptr;          // the settings record, owned by the app context
    QString currentDate = QStringLiteral("appStart");   // error-log name stamp; the main screen renews it
    QPointer<plat::Group> topbarGrp;               // the main screen's top bar, once it is built
    // The last 10 function entries, newest first ("<ms>::<text>" or a record
    // with timeStamp); kept in memory only (utils::updateFunctionTrace).
    QJsonArray functionTrace;

    // --- feedback sounds (read by audio_lib) ---
    QString curBrainTrainScreen = QStringLiteral("chart");   // the chart page's view: "chart", "xHair", "xHairOT", "bfvChart", "bfvMeter", "avatar", "GoNoGo"
    bool isRewardConditionMet = false;             // the chart page: all nine bands meet the pattern (an episode runs)
    bool isNeurogramFlowBoxOn = false;             // the neurogram: the latest counted second was in its Flow box
    plat::SoundHandle audio_reward;                // the reward loop sound; null when none is chosen

    // --- callbacks installed by later modules ---
    // Stops a running session; does nothing when none runs. true suppresses the cue tone.
    std::function<void(bool noCueTone)> stopSession;
    // Shows or hides the home page's play button.
    std::function<void(bool visible)> setPlayButtonVisible;

    // --- headband link ---
    // Written by the headband object: the full-spectrum BFV of the last
    // mean-frequency record, rounded half up to 2 decimals, 0 while no
    // session samples with good contact.
    double meanFrequency = 0;
    double meanFrequencySessionAverage = 0;
    double last_meanFrequencySessionAverage = 0;
    // Read by the headband object, installed by the modules that own them;
    // each may be absent.
    QPointer<plat::Sprite> headsetIcon;            // top-bar status sprites
    QPointer<plat::Sprite> btIcon;
    QPointer<plat::Sprite> batteryIcon;
    QPointer<plat::Text> lblMeanFrequency;         // the live BFV number of the chart page
    QPointer<plat::Text> contactTxt;               // the chart page's contact line
    // The settings overlay's About rows by label while its About tab shows; empty otherwise.
    QHash<QString, QPointer<plat::Text>> AboutTxtTbl;
    // The start/stop button of the main screen.
    struct StartStopButton {
        std::function<void(bool enabled)> setEnabled;
        std::function<bool()> isEnabled;
    } StartStop_btn;
    // The tone fields of the current pattern: playTone and feedbackFrequency (1..9 a band, 10 the BFV).
    struct PatternTone {
        bool playTone = false;
        int feedbackFrequency = 0;
    };
    std::function<PatternTone()> currentPatternTone;
    // bandEnabled of a band's bar (1..9) on the chart page.
    std::function<bool(int band)> bandEnabled;
    // The chart page's scoring of one band-levels record: its nine levels and the record as received.
    std::function<void(const QStringList& levels, const QString& data)> updateChart;
    // Refreshes the BFV meter gauge with the session and the moving average.
    std::function<void(double sessionAverage, double movingAverage)> updateMeanFreqMeter_chart;
    std::function<void(double level)> setSkillLevelSlider;
    // The pairing overlay: its refresh while it exists, and whether it is open.
    std::function<void(const QString& deviceListCsv)> updateDeviceList;
    bool selectDeviceToPair = false;
    // The breathing page's pause and resume on lost and regained contact.
    std::function<void()> breathPauseSession;
    std::function<void()> breathResumeSession;
    // The home page's assessment start button follows the contact.
    std::function<void()> setStartButton;
    bool isCognitiveMode = false;                  // an assessment run is in progress
    std::function<void(const QString& pageCode)> changeScreen;
    std::function<void()> stopAssessment;

    // --- training screen ---
    // The BFV colour (six hex digits) of the last moving average the meter
    // showed; empty until it shows one and after the trend strip is reset.
    QString lastHexColorOnBFV;
};

// Pure rules for the start-up's first values.
namespace appstate {

// The device name cut for use in file names: cut before the first
// punctuation character (unless it is the first character), else before the
// first blank (unless first), then keep only ASCII letters and digits.
// "Lab's iPhone" -> "Lab", "'Work' phone" -> "Work", "Café-Tab" -> "Caf".
QString cleanDeviceName(const QString& name);

// "<platform> <OS version>, <model> <size label>": "iPhone OS" is written
// "ios"; the size label is given on iOS only, by the pixel height (640
// "4/4s", 1136 "5/5s", 1334 "6", 1920 "6 plus", 1024 "mini", 2048 "air"),
// else empty, so the text ends in a blank.
QString deviceDescription(const QString& platformName, const QString& osVersion, const QString& model,
                          int pixelHeight);

// "Version: <version> Build: <build>" and " (Beta)" while beta testing. On
// Android the version is the app version text and the build the version
// code; elsewhere the version is the fixed release text and the build the
// app version text.
QString versionText(bool isAndroid, const QString& appVersion, int androidVersionCode, bool isBetaTesting);

// The release text shown as the version outside Android.
inline constexpr const char* kReleaseVersion = "4.14.8";

} // namespace appstate
