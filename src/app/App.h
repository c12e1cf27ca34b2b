#pragma once
// The application context: it owns the platform and the state of every
// module, so nothing in the app is a global or a singleton. It makes each
// module with its Deps (the services and lower modules it calls; higher ones
// it reaches through AppState callbacks). The start-up (app/main.h) fills it in.
#include "assessments/assessment.h"
#include "assessments/assessmentConfig.h"
#include "assessments/home_lib.h"
#include "assessments/adminDialogs.h"
#include "assessments/pageHelp.h"
#include "cloud/api.h"
#include "cloud/dropboxapi.h"
#include "cloud/serverAzureFile.h"
#include "cloud/serviceConfig.h"
#include "core/AppState.h"
#include "core/activityIndicator.h"
#include "core/appStrings_lib.h"
#include "core/audio_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "headband/orvell_lib.h"
#include "headband/selectOrvell_popup.h"
#include "headband/shakeToPair_popup.h"
#include "pages/goNogoTest.h"
#include "platform/platform.h"
#include "reports/enterSudScore.h"
#include "pages/drovana_lib.h"
#include "pages/pillars_lib.h"
#include "pages/breath_lib.h"
#include "pages/meditation_lib.h"
#include "platform/platform.h"
#include "server/serverForms.h"
#include "server/serverPillars.h"
#include "server/firebaseLib.h"
#include "server/oneSignal_lib.h"
#include "server/serverSession.h"
#include "server/serverSettings.h"
#include "server/serverUser.h"
#include "settings/sessionArchive.h"
#include "study/StudySettingsPopup.h"
#include "study/MidiFeedbackPlayer.h"
#include "study/brastel_study.h"
#include "study/brastel_study_popup.h"
#include "training/EnterName_popup.h"
#include "training/googleImageCharts.h"
#include "training/patterns.h"
#include "training/threshold_popup.h"
#include "training/selectTrainingProtocol_popup.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AppOptions {
    // Documents folder, real or virtual time, device, simulator, headband
    // knobs or plugin, secrets, audio output.
    plat::PlatformOptions platform;
    // The service configuration; unset: read from platform.configFile, else
    // from the default place.
    std::optional<cloud::ServiceConfig> config;
    // Seed of the app's random generator; unset: seeded by the system.
    std::optional<quint32> randomSeed;
};

// The display globals and device flags the start-up sets and every module
// reads. The values before the start-up are the start-up's own first values.
struct DisplayGlobals {
    double _W = 320;                  // width of the content area in content units
    double _H = 480;                  // usable height: content height minus the screen's top edge
    double topInset = 0, leftInset = 0, bottomInset = 0, rightInset = 0;   // safe area
    double topBarHeight = 35;         // the main screen's top bar
    double bottomBarHeight = 50;      // the main screen's bottom bar; 85 on tall phones
    QString fontName;                 // "Lexend-Regular.ttf"
    // The font screens are given: fontName, or the app's regular font while it is unset.
    QString font() const { return fontName.isEmpty() ? QStringLiteral("Lexend-Regular.ttf") : fontName; }
    QString fontNameMedium;           // "Lexend-Medium.ttf"
    QString AllPatternFileName;       // the toolkit's legacy protocol table
    bool isBetaTesting = false;       // the version text carries " (Beta)"
    bool firstTimeAppOpen = true;     // false when "settingsData.json" existed at start
    bool isAndroid = false;
    bool isSimulator = false;         // the inert plugin and the synthetic feed
    bool isiPad = false;              // tablet layout
    bool isiPhoneX = false;           // tall phone
    QString appBuild;                 // the build text; 578 in the simulator
    QString language;                 // language of the string table
};

// Stands where the device log would be: every operation does nothing and
// getLogDataTbl gives nothing. ("new" is a keyword, hence new_.)
struct InertDeviceLog {
    void new_() {}
    std::optional<QJsonObject> getLogDataTbl() const { return std::nullopt; }
    void updateLogTbl(const QJsonObject& = {}) {}
};

// The app keeps no connection to that authentication service: every
// operation does nothing and never calls back.
struct InertFirebaseLib {
    template <typename... A> void checkLogin(A&&...) {}
    template <typename... A> void insertNewSessionData(A&&...) {}
    template <typename... A> void loadFirebaseProfile(A&&...) {}
    template <typename... A> void resetPassword(A&&...) {}
    template <typename... A> void signIn(A&&...) {}
    template <typename... A> void signOut(A&&...) {}
};

class App {
public:
    explicit App(AppOptions options = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const AppOptions& options() const { return options_; }

    // Scheduler, display, scenes, audio, http, storage, device, secrets, orvBluetooth.
    plat::Platform& platform() { return *platform_; }
    AppState& state() { return state_; }
    SettingsData& settings() { return *settings_; }
    AppStrings& strings() { return *strings_; }
    QString GetAppString(const QString& key) const { return strings_->GetAppString(key); }
    const cloud::ServiceConfig& config() const { return config_; }
    cloud::dropboxapi& dropboxapi() { return *dropboxapi_; }
    // The chart-image client (downloads chart pictures into the documents folder).
    training::GoogleImageCharts& chartImages() { return *chartImages_; }
    // The REST gateway client (log-in, registration, token renewal, session uploads and their outbox).
    cloud::api& gateway() { return *gateway_; }
    QRandomGenerator& random() { return random_; }
    DisplayGlobals& globals() { return globals_; }
    const DisplayGlobals& globals() const { return globals_; }
    InertDeviceLog& deviceLog() { return deviceLog_; }
    InertFirebaseLib& firebaseLib() { return firebaseLib_; }
    // The one headband object, owner of the headband link.
    headband::Orvell& orvell() { return *orvell_; }
    // The feedback sounds (tone, reward loop, beeps) over the platform's audio engine.
    AudioLib& audioLib() { return *audioLib_; }
    // The training-protocol store; its list loads with the modules.
    training::Patterns& patterns() { return *patterns_; }
    // The protocol choice overlay the main screen's start/stop button opens
    // (null before the start-up loads the modules).
    training::SelectTrainingProtocolPopup* protocolPopup() { return protocolPopup_.get(); }
    // The research study's page (null before the start-up loads the modules).
    study::BrastelStudy* brastelStudy() { return brastelStudy_.get(); }
    study::StudySettingsPopup* studySettings() { return studySettings_.get(); }
    study::BrastelStudyPopup* studyPlayer() { return studyPlayer_.get(); }
    study::MidiFeedbackPlayer* chordFeedback() { return chords_.get(); }
    // The pattern name entry "Save Brain Pattern", registered as an overlay
    // by name (null before the start-up loads the modules).
    training::EnterNamePopup* enterName() { return enterName_.get(); }
    // The threshold editor, registered as an overlay by name; no screen opens it yet.
    training::ThresholdPopup* thresholdPopup() { return thresholdPopup_.get(); }
    // The modules the headband library loads: the UI toolkit, the busy
    // overlay, the pairing overlay and the shake-to-pair hint (null before
    // the start-up loads them).
    tavrik::TavrikLib* toolkit() { return toolkit_.get(); }
    ActivityIndicator* busy() { return busy_.get(); }
    headband::SelectOrvellPopup* pairing() { return pairing_.get(); }
    headband::ShakeToPairPopup* shakeToPair() { return shakeToPair_.get(); }
    // The assessment record and its page sequencer with the configuration
    // downloads, the home page with its Start flow, and the opener of the
    // page help and help bubble (null before the start-up loads them).
    assessments::Assessment* assessment() { return assessment_.get(); }
    assessments::HomeLib* home() { return home_.get(); }
    // The administrators' configuration editor (the overlay "assessmentConfig").
    assessments::AssessmentConfig* configEditor() { return configEditor_.get(); }
    assessments::PageHelp* pageHelp() { return pageHelp_.get(); }
    // The session-data archive of the settings overlay's About tab (null
    // before the modules load); it lives with the app so that a hand-over
    // answered after the overlay closed still completes.
    settings::SessionArchive* sessionArchive() { return sessionArchive_.get(); }
    // The Go/No-Go test, a view of the chart page, and the distress rating
    // dialog (null before the start-up loads the modules).
    pages::GoNoGoTest* goNogoTest() { return goNogoTest_.get(); }
    reports::EnterSudScore* enterSudScore() { return enterSudScore_.get(); }
    // The administration dialogs the configuration editor opens (pickers,
    // administrator list, per-user settings, group name, e-mail entries, task
    // form); null before the start-up loads the modules.
    assessments::AdminDialogs* adminDialogs() { return adminDialogs_.get(); }
    // The blob store client, the legacy pillars and forms calls, the
    // aquarium game and the lifestyle pillars page (null before the
    // start-up loads the modules).
    cloud::serverAzureFile* blobStore() { return blobStore_.get(); }
    server::serverPillars* serverPillars() { return serverPillars_.get(); }
    server::serverForms* serverForms() { return serverForms_.get(); }
    server::serverSession* serverSession() { return serverSession_.get(); }
    server::serverUser* serverUser() { return serverUser_.get(); }
    server::serverSettings* serverSettings() { return serverSettings_.get(); }
    server::firebaseLib* cloudAuth() { return cloudAuth_.get(); }
    server::oneSignal_lib* oneSignal() { return oneSignal_.get(); }
    pages::DrovanaLib* drovana() { return drovana_.get(); }
    pages::PillarsLib* pillars() { return pillars_.get(); }
    // The training pages the main screen hosts: the breathing pacer ("BT")
    // and the interventions media with its catalogue ("MT"); null before
    // the start-up loads the modules.
    pages::BreathLib* breathLib() { return breathLib_.get(); }
    pages::MeditationLib* meditationLib() { return meditationLib_.get(); }
    // Loads them (their load-time work runs now) and connects the headband
    // object's alerts and pairing overlay to them.
    void loadModules();
    void loadPageModules();
    void loadStudyModules();
    // Hands the display globals set after loading (device flags, build) to the modules made while loading.
    void applyDisplayGlobals();
    tavrik::ToolkitConfig toolkitConfig() const;
    assessments::HomeLib::Layout homeLayout() const;
    // The last function entries, newest first (utils' function trace).
    QJsonArray& functionTrace() { return state_.functionTrace; }
    // How the run ends when the app exits (the runner sets it: the window
    // closes, a script stops as at `quit`); empty: only recorded.
    void setExitHandler(std::function<void()> handler) { exitHandler_ = std::move(handler); }
    // What the cloud-folder queries and the error log need of the app; its
    // UI entries show the busy overlay and the toolkit's alert once the
    // modules are loaded (nothing before).
    utils::CloudDeps cloudDeps();
    server::SessionFacts sessionFacts();

    // --- the error log of escaping exceptions ---
    // Every exception that escapes a callback is caught by the dispatcher and
    // recorded here: printed, kept in memory and handed to the error log
    // (AppState::uploadErrorLog; without it saved as "errorLog.json").
    void recordError(const QString& where, const QString& what);
    const std::vector<QJsonObject>& errorRecords() const { return errorRecords_; }

    // --- the connection state ---
    // A request of the gateway failed in transport: the app reads as offline
    // and probes again soon (one probe at a time, however many requests
    // fail); the connection state then follows the probe's answer.
    static constexpr int kRecheckAfterFailureMs = 1000;
    void onGatewayTransportFailure();

    // --- leaving the app ---
    // The device settings page the app opens for the user (location service, permissions).
    static constexpr const char* kAppSettingsUrl = "app-settings:";
    // Ends the run through the exit handler; remembered for those who ask.
    // AppState::exitApp, which the modules call, comes here.
    void exitApp();
    bool exitRequested() const { return exitRequested_; }

    // --- life cycle (app/main.h runs the start-up) ---
    bool started() const { return started_; }
    void markStarted() { started_ = true; }
    int systemListenerId = 0;   // the system-event handler, once installed

private:
    AppOptions options_;
    std::unique_ptr<plat::Platform> platform_;
    cloud::ServiceConfig config_;
    std::unique_ptr<AppStrings> strings_;
    AppState state_;
    std::unique_ptr<SettingsData> settings_;
    std::unique_ptr<cloud::dropboxapi> dropboxapi_;
    std::unique_ptr<training::GoogleImageCharts> chartImages_;
    std::unique_ptr<cloud::api> gateway_;
    std::unique_ptr<AudioLib> audioLib_;
    std::unique_ptr<headband::Orvell> orvell_;
    std::unique_ptr<tavrik::TavrikLib> toolkit_;
    std::unique_ptr<ActivityIndicator> busy_;
    std::unique_ptr<headband::SelectOrvellPopup> pairing_;
    std::unique_ptr<headband::ShakeToPairPopup> shakeToPair_;
    std::unique_ptr<training::Patterns> patterns_;
    std::unique_ptr<training::SelectTrainingProtocolPopup> protocolPopup_;
    std::unique_ptr<assessments::Assessment> assessment_;
    std::unique_ptr<assessments::HomeLib> home_;
    std::unique_ptr<assessments::AssessmentConfig> configEditor_;
    std::unique_ptr<assessments::PageHelp> pageHelp_;
    std::unique_ptr<settings::SessionArchive> sessionArchive_;
    std::unique_ptr<pages::GoNoGoTest> goNogoTest_;
    std::unique_ptr<reports::EnterSudScore> enterSudScore_;
    std::unique_ptr<cloud::serverAzureFile> blobStore_;
    std::unique_ptr<server::serverPillars> serverPillars_;
    std::unique_ptr<server::serverForms> serverForms_;
    std::unique_ptr<server::serverSession> serverSession_;
    std::unique_ptr<assessments::AdminDialogs> adminDialogs_;   // after the forms client: goes before it
    // The legacy user calls, the settings download, the cloud authentication
    // wrapper and the push set-up: owned, but no platform plugin backs the
    // last two, and nothing calls the first two but the settings overlay's
    // getUserFunction, which does nothing.
    std::unique_ptr<server::firebaseLib> cloudAuth_;
    std::unique_ptr<server::serverUser> serverUser_;
    std::unique_ptr<server::serverSettings> serverSettings_;
    std::unique_ptr<server::oneSignal_lib> oneSignal_;
    std::unique_ptr<pages::DrovanaLib> drovana_;
    std::unique_ptr<pages::PillarsLib> pillars_;
    std::unique_ptr<pages::BreathLib> breathLib_;
    std::unique_ptr<pages::MeditationLib> meditationLib_;
    std::unique_ptr<study::StudySettingsPopup> studySettings_;
    std::unique_ptr<study::BrastelStudy> brastelStudy_;
    std::unique_ptr<study::MidiFeedbackPlayer> chords_;
    std::unique_ptr<study::BrastelStudyPopup> studyPlayer_;   // after the page and the chords: goes first
    std::unique_ptr<training::EnterNamePopup> enterName_;
    std::unique_ptr<training::ThresholdPopup> thresholdPopup_;
    QRandomGenerator random_;
    DisplayGlobals globals_;
    InertDeviceLog deviceLog_;
    InertFirebaseLib firebaseLib_;
    std::function<void()> exitHandler_;
    std::vector<plat::HookHandle> hooks_;   // what the context installs in AppState
    std::vector<QJsonObject> errorRecords_;
    bool started_ = false;
    bool exitRequested_ = false;
    plat::TimerHandle recheck_;       // the probe after a gateway failure, while pending
    plat::Scope scope_{*platform_};   // the app's own delayed calls (the cloud operations')
};
