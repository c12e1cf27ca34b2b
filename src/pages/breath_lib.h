#pragma once
// The breathing pacer, page "BT" of the main screen: a head with a breath
// animation over it, a clock and a Start/Stop button, and the settings panel
// that slides in over the page. What it paces is one breathing
// configuration ("breathing.json"): a rhythm of four parts (inhale, hold,
// exhale, hold), a pace in breaths per minute, an audio guide and a session
// length. A logged-in user gets the copy an administrator put in the user's
// cloud folder each time the page shows.
//
// The pacer runs with or without the headband: the main screen starts and
// stops it with headband sessions and logs its fields each logged second
// through the AppState slots this module installs (AppState::breathing).
//
// The pure rules (the record and its defaults, the presets, phase durations,
// the panel's slider mappings and rate steps) are free functions of
// namespace pages::breath, so they can be tested without a screen.
#include "platform/audio_mixer.h"
#include "platform/hook.h"
#include "platform/scope.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <map>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

struct AppState;
class SettingsData;

namespace plat {
class Platform;
class Group;
class Image;
class Rect;
class Sprite;
class Text;
} // namespace plat
namespace cloud {
class dropboxapi;
}
namespace utils {
struct CloudDeps;
}
namespace tavrik {
class TavrikLib;
class SpriteButton;
class Slider;
class CheckBox;
} // namespace tavrik

namespace pages {

namespace breath {

inline constexpr const char* kConfigFile = "breathing.json";
inline constexpr double kMinRate = 3;
inline constexpr double kMaxRate = 20;
inline constexpr int kPartLimit = 10;   // the largest part a custom slider gives

// The breathing configuration, "breathing.json" (key names as stored).
struct Config {
    QString guided = QStringLiteral("Voice");         // "Off", "Voice" or "Breath"
    int duration = 0;                                 // minutes; 0 continuous
    std::array<double, 4> parts{4, 0, 6, 0};          // inhale, hold, exhale, hold (weights of one breath)
    double breathRate = 6;                            // breaths per minute, unrounded
    std::optional<int> presetID = 4;                  // 1 Relax, 2 Balance, 3 Energy, 4 Custom; none: no preset marked
    QStringList customValues{QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("6"), QStringLiteral("0")};
    bool settingEnabled = true;                       // users see the page-settings button
    std::optional<bool> breathingEnabled;             // written only with the defaults

    // The defaults as the first start writes them (with breathingEnabled).
    static Config defaults();
    // A record read from a file or handed over by a run. Missing or
    // unusable values take the defaults' (parts 0..10, rate 3..20); a
    // rhythm whose parts add up to 0 is the default rhythm, so the phase
    // durations are always defined.
    static Config fromJson(const QJsonObject& record);
    QJsonObject toJson() const;
};

struct Preset {
    int id;
    const char* name;
    std::array<double, 4> parts;
};
// Relax, Balance and Energy; Custom (4) takes customValues.
const std::array<Preset, 3>& presets();
// The parts of a preset; Custom: the configuration's custom values.
std::array<double, 4> presetParts(int presetId, const QStringList& customValues);

// The four phase durations in seconds: part * 60 / (rate * sum of parts),
// so one breath lasts 60 / rate seconds. A rate or rhythm that leaves them
// undefined gives those of the default rhythm at 6 a minute.
struct Phases {
    double inhale = 4, inhaleHold = 7, exhale = 8, exhaleHold = 0;   // before the first derivation
    double total() const { return inhale + inhaleHold + exhale + exhaleHold; }
};
Phases phaseDurations(double rate, const std::array<double, 4>& parts);
// The rate shown on the panel: 60 / the breath's length, one decimal.
QString rateText(const Phases& phases);

// "minus" and "plus": 4 % of the current rate down or up, held to 3..20.
double stepRate(double rate, bool up);
// A custom slider at position p (0..100): the nearest whole part, halves
// up; inhale and exhale are at least 1, holds may be 0.
int customPart(int position, bool isHold);
// The duration slider: minutes (0 continuous) and where the slider snaps.
struct Snap {
    int minutes = 0;
    int position = 0;
};
Snap durationForPosition(int position);
int durationPosition(int minutes);
// The guide slider: the choice and where the slider snaps.
struct GuideSnap {
    QString guide;
    int position = 0;
};
GuideSnap guideForPosition(int position);
int guidePosition(const QString& guide);
// The cue sound of a phase for a guide ("" for none); holds: isHold.
QString cueFile(const QString& guide, bool inhale, bool isHold);

} // namespace breath

class BreathLib {
public:
    struct Layout {
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        double topBarHeight = 35;
        double bottomBarHeight = 50;
    };
    struct Deps {
        plat::Platform& platform;          // display, scheduler, storage, audio, scenes
        AppState& state;
        SettingsData& settings;
        cloud::dropboxapi& dropbox;        // the user's configuration copy, the administrator's Send
        tavrik::TavrikLib& toolkit;        // buttons, sliders, check box, alerts
        std::function<bool()> isSampling;  // a headband session runs
        // The cloud-folder check of the Send; empty: the Send cannot check and reports it.
        std::function<utils::CloudDeps()> cloudDeps;
        QString portalAddress;             // the web portal users register on (a deployment setting)
        Layout layout = {};
    };
    static constexpr int kCueChannel = 2;
    static constexpr int kClockPollMs = 100;
    static constexpr int kTintMs = 50;
    static constexpr int kSlideMs = 10;

    explicit BreathLib(Deps deps);
    ~BreathLib();
    BreathLib(const BreathLib&) = delete;
    BreathLib& operator=(const BreathLib&) = delete;

    // --- configuration ---
    const breath::Config& config() const { return config_; }
    // Applies a record: the session length returns to continuous, the
    // page-settings button follows settingEnabled, "breathing.json" is
    // saved. No phase durations are derived.
    void setBreathConfig(const QJsonObject& record);
    // Brings the configuration up to date when the page shows (the local
    // file, or the user's cloud copy first).
    void downloadConfig();
    // Derives the phase durations from the current configuration.
    void derivePhaseDurations();
    // The administrator's Send to the address (lower-cased first); the
    // panel's "Send" asks for the address.
    void sendConfigTo(const QString& address);

    // --- the page ---
    void build(plat::Group& page);
    void onShow();
    void onHide();
    // The Start/Stop toggle.
    void handleStartBtnEnded_BT();
    void stopBreathing();
    void exitBreath();
    void breathPauseSession();
    // Two face layers over the head, "Zazovo" (green) and "Left Brain" (red),
    // three frames of 25 x 35 each with the sequences "1", "5" and "10" (the
    // red one shows its first frame in all three), registered by name in
    // breathFaceLayers. Nothing builds them in this release.
    void buildFaceLayers();
    std::map<QString, QPointer<plat::Sprite>> breathFaceLayers;
    // Detaches the breath animation's listener (nothing calls it).
    void removeObjectAndListener();
    // The page's own session start and stop: nothing to do, nothing calls them.
    void startSession() {}
    void stopSession() {}
    void breathResumeSession();
    void openSettings();
    bool isPanelOpen() const { return panelOpen_; }

    // --- fields other modules read (and the assessment run writes) ---
    std::array<double, 4> rythmValues{4, 0, 6, 0};   // the parts in use
    double BreathRate = 6;
    QString guidedState = QStringLiteral("Voice");
    int durationTime = 0;
    int selectedPresetId = 4;
    breath::Phases phases;                            // inhaleValue ... exhaleHoldValue
    bool sessionRunning = false;
    int sessionTimeCounter = 0;
    int sessionDuration = 0;                          // the count-down's start in runs, seconds
    int breathingDuration = 1;
    // The rate as the logged fields carry it: "%.1f" text until the first
    // application or derivation, the number itself afterwards.
    QString breathRateField() const;
    QString startLabel() const;
    QString clockText() const;
    QStringList logFields() const;
    int cuesGiven() const { return cuesGiven_; }
    QString lastCue() const { return lastCue_; }
    QString animationSequence() const;
    // The pacer's fields for the automation driver's state record.
    QJsonObject dumpState() const;

private:
    void loadAtStart();
    void applyToFields(bool rateAsNumber);
    void saveConfig();
    void showPageSettingButton(bool visible);
    bool inRun() const;
    void startAnimation();
    void playPhase(const QString& sequence);
    void giveCue(const QString& sequence);
    void stopCue();
    void sessionTimerUpdate();
    void startBreathingSessionTimer();
    void stopBreathingSessionTimer();
    void startBrainColorTimer();
    void stopBrainColorTimer();
    void updateStartButtonVisibility();
    // breath_lib_settings.cpp
    void buildPanel(plat::Group& page);
    void refreshPanel();
    void buildPresetTable();
    void choosePreset(int id);
    void applyCustomPart(int index, int part);
    void stepRateBy(bool up);
    void showCustomSliders(bool visible);
    void askForSendAddress();
    void slidePanel(bool open);

    Deps deps_;
    std::vector<plat::HookHandle> hooks_;
    breath::Config config_;
    bool rateAsText_ = true;
    plat::SoundHandle cueSounds_[5];
    QString lastCue_;
    int cuesGiven_ = 0;

    // page
    QPointer<plat::Group> page_;
    QPointer<plat::Group> head_;
    QPointer<plat::Image> brain_;
    QPointer<plat::Sprite> animation_;
    QPointer<plat::Text> clock_;
    tavrik::SpriteButton* startBtn_ = nullptr;
    tavrik::SpriteButton* settingBtn_ = nullptr;
    plat::TimerHandle holdTimer_;
    plat::TimerHandle clockTimer_;
    plat::TimerHandle tintTimer_;
    bool tintPaused_ = false;
    qint64 lastSecondSeen_ = 0;
    int shownSeconds_ = 0;
    bool countDown_ = false;

    // settings panel
    QPointer<plat::Group> panel_;
    QPointer<plat::Group> presetTable_;
    QPointer<plat::Group> customGroup_;
    QPointer<plat::Group> adminGroup_;
    QPointer<plat::Text> rateTxt_;
    QPointer<plat::Text> durationValue_;
    QPointer<plat::Image> loopImage_;
    QPointer<tavrik::Slider> durationSlider_;
    QPointer<tavrik::Slider> guideSlider_;
    std::array<QPointer<tavrik::Slider>, 4> customSliders_;
    std::array<QPointer<plat::Text>, 4> customTexts_;
    std::array<int, 4> customRow_{4, 0, 6, 0};
    bool panelOpen_ = false;
    bool panelSliding_ = false;

    QObject lifeline_;    // ends the cloud replies' callbacks with the module
    plat::Scope scope_;   // last: the clock, the tinting, the hold timers, the panel's slide and the download's end
};

} // namespace pages
