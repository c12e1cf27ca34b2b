#pragma once
// The shared application state: plain values, display objects of the main
// screen that other modules change, and callbacks that a module installs for
// the others. One instance, owned by the app context. Any module may read any
// field; a callback may be empty, so test it before calling.
#include "core/Pattern.h"
#include "platform/audio_mixer.h"
#include "platform/display.h"
#include "platform/hook.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class SettingsData;

// The administrator lists: e-mail addresses of global administrators
// (level1) and of administrators of their own groups (level2).
namespace cloud {
class brastelStudyModal;
}

struct AdminUsers {
    QStringList level1;
    QStringList level2;
    bool operator==(const AdminUsers&) const = default;
};

// The main screen's session timing record as others read it.
struct ChartVarsView {
    QString sessionStartTime;     // the session's start-time text
    int sessionTimeCounter = 0;   // its good-signal seconds
};

// Callbacks are plat::Hook slots: the module named above each group installs
// them and keeps the handles, so a slot is empty again once its module goes;
// a caller tests a slot that may be empty before calling it.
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
    // A page's own session ran with the headband session; cleared at every start and stop.
    bool isBreathingSession = false;
    bool isInterventionSession = false;
    bool isDrovanaSession = false;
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

    // --- the toolkit (tavrikLib) ---
    // False while a toolkit alert, edit-box alert or tooltip is open, true
    // again once the last of them has closed; the chart page's bar and
    // marker touches act only while it is true.
    bool isChartPageActive = true;
    // The legacy protocol table ("allProtocolsNew.json"), migrated when the toolkit loads.
    QJsonArray allProtocolsTbl;

    // --- shake-to-pair hint (headband/shakeToPair_popup.h) ---
    bool shakeToPairPopup = false;                 // true while the hint overlay exists

    // --- display objects of the main screen; it fills them, each may be absent ---
    QPointer<plat::Group> bottomBarGrp;            // the bottom bar (the toolkit's setVisibleGlobalGrp)
    QPointer<plat::Text> titleTxt;                 // the top bar's title
    QPointer<plat::Group> baselineGrp;             // the chart page's baseline slider group (the protocol
                                                   // choice overlay lifts it and the bottom bar above itself)
    QPointer<plat::Group> trendBarGroup;           // the trend strip
    QPointer<plat::DisplayObject> statusDot;       // the chart view's live-session dot
    QPointer<plat::Text> sessionCountTxt;          // the chart view's sessions-today counter
    QPointer<plat::DisplayObject> pageSettingBtn;  // the bottom bar's page-settings button (hidden but on "BT")
    QPointer<plat::DisplayObject> settings_btn;    // the bottom bar's app-settings button
    QPointer<plat::DisplayObject> configInfoImg;   // the bottom bar's assessment-info button (the home page shows it)
    QPointer<plat::Text> simulatorTxt;             // "S" beside the baseline number while the simulated headband is used
    QPointer<plat::Text> debugTxt;                 // hidden; the legacy server client writes its last request's time
    QPointer<plat::DisplayObject> pairBtn;         // the top bar's pair button

    // --- feedback sounds (read by audio_lib) ---
    QString curBrainTrainScreen = QStringLiteral("chart");   // the chart page's view: "chart", "xHair", "xHairOT", "bfvChart", "bfvMeter", "avatar", "GoNoGo"
    bool isRewardConditionMet = false;             // the chart page: all nine bands meet the pattern (an episode runs)
    int varRewardCount = 0;                        // the chart page: reward episodes started in the session
    QString varRewardTime = QStringLiteral("0");   // their mean length in seconds, rounded, as text
    bool isNeurogramFlowBoxOn = false;             // the neurogram: the latest counted second was in its Flow box
    plat::SoundHandle audio_reward;                // the reward loop sound; null when none is chosen

    // --- callbacks of the app context (app/App.h) ---
    // Ends the app's run (a window closes, a script stops as at `quit`).
    plat::Hook<void()> exitApp;
    // Sends an error record to the error log (the record is complete but
    // for the fields the sender adds: type, version, device); empty: the
    // record is only saved on the device.
    plat::Hook<void(const QJsonObject& record)> uploadErrorLog;

    // --- callbacks of the main screen ---
    // Stops a running session; does nothing when none runs. true suppresses the cue tone.
    plat::Hook<void(bool noCueTone)> stopSession;
    // The start button's manual-session step: with the label
    // "startManualSession" (StartStop_btn.setLabel) it starts a manual
    // session, otherwise it stops the running one.
    plat::Hook<void()> manualSessionControl;
    // The main screen's session timing record.
    plat::Hook<ChartVarsView()> chartVars;

    // --- callbacks of the home page ---
    // Shows or hides the home page's play button.
    plat::Hook<void(bool visible)> setPlayButtonVisible;

    // --- callbacks of the legacy server client ---
    // The session completion: start time, good seconds, the note-required
    // flag and a completion callback.
    plat::Hook<void(const QString& startTime, int seconds, bool noteRequired, std::function<void()> done)>
        sendSolvaneComplete;
    // Its live session has started (the headband object's coherence gate); empty: not started.
    plat::Hook<bool()> sessionHasStarted;
    // The live stream's current sequence number (0 while none ran); empty: 0.
    plat::Hook<int()> getSequence;
    // Cancels a pending live-session start request (the session stopped).
    plat::Hook<void()> cancelLiveSessionStart;
    // The session's stabilising period is over (the live stream queues samples only then).
    plat::Hook<void(bool over)> setStabilizeOver;

    // --- callbacks of the interventions media page ---
    // Its load-time work (the catalogue).
    plat::Hook<void()> loadInterventionsMedia;

    // --- headband link ---
    // Written by the headband object: the full-spectrum BFV of the last
    // mean-frequency record, rounded half up to 2 decimals, 0 while no
    // session samples with good contact.
    double meanFrequency = 0;
    double meanFrequencySessionAverage = 0;
    double last_meanFrequencySessionAverage = 0;
    // The pairing overlay is open (the headband link's pairing events close it).
    bool selectDeviceToPair = false;
    bool isCognitiveMode = false;                  // an assessment run is in progress
    // The pattern in use: the main screen sets it; the headband link's tone
    // reads its playTone and feedbackFrequency (1..9 a band, 10 the BFV).
    Pattern currentPattern;

    // --- callbacks of the headband object (headband/orvell_lib.h) ---
    // Its signal quality, 0..100; the tone's auto-gain volume follows it.
    plat::Hook<double()> sigQual;
    // Its battery charge in percent and whether it is connected with an
    // electrode out of contact (the toolkit's readiness check).
    plat::Hook<double()> batteryPercentage;
    plat::Hook<bool()> isContactLost;

    // --- display objects the headband link updates; each may be absent ---
    QPointer<plat::Sprite> headsetIcon;            // top-bar status sprites (main screen)
    QPointer<plat::Sprite> btIcon;
    QPointer<plat::Sprite> batteryIcon;
    // The main screen's log-in icon; its looks: "green" logged in, "grey"
    // logged out or not checked yet, "NoInternet", "NoServer".
    QPointer<plat::Sprite> loginBtn;
    QPointer<plat::Text> lblMeanFrequency;         // the live BFV number of the chart page
    QPointer<plat::Text> contactTxt;               // the chart page's contact line
    // The settings overlay's About rows by label while its About tab shows; empty otherwise.
    QHash<QString, QPointer<plat::Text>> AboutTxtTbl;
    // While the About tab shows: shows its "Save Session Data" row with the
    // archive link and its "Save Raw EEG Data" row by the settings keys
    // saveSessionData and saveRawData (for the user's function bits when they arrive).
    plat::Hook<void()> setFunctionLabels;

    // --- callbacks of the main screen that the headband link calls ---
    // The start/stop button of the main screen.
    struct StartStopButton {
        plat::Hook<void(bool enabled)> setEnabled;
        plat::Hook<bool()> isEnabled;
        // Its label, the session driver's state ("Default", "Manual Session", "Stop", ...).
        plat::Hook<QString()> getLabel;
        plat::Hook<void(const QString& label)> setLabel;
        // A press from the app (the protocol overlay's start, an assessment's end).
        plat::Hook<void()> press;
    } StartStop_btn;
    // bandEnabled of a band's bar (1..9) on the chart page.
    plat::Hook<bool(int band)> bandEnabled;
    // The chart page's scoring of one band-levels record: its nine levels and the record as received.
    plat::Hook<void(const QStringList& levels, const QString& data)> updateChart;
    // Refreshes the BFV meter gauge with the session and the moving average.
    plat::Hook<void(double sessionAverage, double movingAverage)> updateMeanFreqMeter_chart;
    plat::Hook<void(double level)> setSkillLevelSlider;
    plat::Hook<void(const QString& pageCode)> changeScreen;
    // The start-help bubble under the start/stop button (when the rules allow it).
    plat::Hook<void()> showStartStopHelp;
    // The pair button takes touches again (an assessment's stop, the home page's headband switch).
    plat::Hook<void(bool enabled)> setPairButtonEnabled;
    // Shows or hides the nine bars with their threshold markers.
    plat::Hook<void(bool on)> toggleMarkers;
    // Shows or hides the bars' live dots (only of bands switched on) and the line through them.
    plat::Hook<void(bool on)> togglePheno;
    // Places the feedback-band mark for the current pattern.
    plat::Hook<void()> updateFrequencyBandMarkerPosition;
    // Kept for callers of the baseline lock; it does nothing.
    plat::Hook<void()> lockBaseline;
    // Redraws the bars' thresholds and looks from the current pattern.
    plat::Hook<void()> updateAverageLine;
    // Shows a pattern's name on the chart page.
    plat::Hook<void(const QString& name)> updatePatternText;
    // Put the top bar behind every page's content (a page's full-screen panel), or back in front.
    plat::Hook<void()> hideStatusBar;
    plat::Hook<void()> showStatusBar;

    // --- fields of the main screen ---
    bool isScreeLock = false;                      // the screen lock is on; the bars ignore touches
    bool finishingCognitiveMode = false;           // a manual session has stopped (an assessment run ends)

    // --- callbacks of the pairing overlay ---
    // Its refresh while it exists.
    plat::Hook<void(const QString& deviceListCsv)> updateDeviceList;

    // --- callbacks of the aquarium game (page "DT"), which the headband object calls ---
    // The fields of a headband states record.
    plat::Hook<void(const QStringList& states)> orvellStatesCallback;
    plat::Hook<void()> startGameTimer;
    // Its pause and resume on lost and regained contact.
    plat::Hook<void()> pauseGame;
    plat::Hook<void()> resumeGame;
    // What the main screen and the session completion ask of the game.
    struct AquariumGame {
        plat::Hook<void(const QString& command)> controlDrovanaSession;   // "start"; anything else stops
        plat::Hook<bool()> isSessionRunning;
        plat::Hook<int()> gameTime;                                       // seconds of the last game
        plat::Hook<int()> totalScore;                                     // its score in percent
        plat::Hook<void(int seconds)> setSessionDuration;                 // an assessment step's countdown
    } aquarium;
    // The contact values the game last saw of both channels.
    double sensorCon1 = 0;
    double sensorCon2 = 0;

    // --- the legacy server's state (server/serverUtils.h) ---
    QString serverState;                           // the last decided state: "Server OK", "User Not Logged On", ...

    // --- the lifestyle pillars page (page "PT") ---
    QString pillarsStr;                            // CSV text of the last Save: header, line feed, data line
    QString pillarsFilefName;                      // its CSV file name
    // The run's group identifier (36 characters): names the pillars blob of an assessment run.
    QString GUID;
    // The assessment sequencer's next steps after the pillars Save; installed by the sequencer.
    plat::Hook<void()> continueAssessment;

    // --- callbacks of the breathing page ---
    // Its pause and resume on lost and regained contact.
    plat::Hook<void()> breathPauseSession;
    plat::Hook<void()> breathResumeSession;
    // What the main screen asks of the breathing pacer (pages/breath_lib.h).
    struct BreathingPacer {
        plat::Hook<void()> load;                    // its load-time work (the configuration), after the settings
        plat::Hook<bool()> sessionRunning;          // the pacer runs
        plat::Hook<QString()> startLabel;           // its Start/Stop button's label, "Start" or "Stop"
        plat::Hook<void()> handleStartBtnEnded_BT;  // the Start/Stop toggle
        plat::Hook<int()> breathingDuration;        // 1: goes on behind other pages; 0: stops when left
        // The breathing columns of a logged second, in CSV order: running
        // ("true"/"false"), inhale, hold, exhale, hold, rate, the pacer's
        // seconds while it runs (else 0) and the guide.
        plat::Hook<QStringList()> logFields;
    } breathing;

    // Opens or closes its settings panel (the bottom bar's page-settings button on "BT").
    plat::Hook<void()> breathOpenSettings;

    // --- callbacks of the interventions page (pages/meditation_lib.h) ---
    struct InterventionsPlayer {
        plat::Hook<QString()> audioButtonSequence;   // its Play/Pause button's look: "default" while idle
        plat::Hook<void()> audioButtonClickEnded;    // a press of Play/Pause
        plat::Hook<void()> stopAudio;                // Pause when media plays
        plat::Hook<void()> stopVideoPlaying;         // removes a video view
        // Shows or hides its native video view, which would show above an
        // overlay (the settings overlay hides it while it is open).
        plat::Hook<void(bool visible)> setVideoVisibility;
        // One logged second: counts it while media plays and gives the
        // intervention columns ("true"/"false", the play's seconds, the media id).
        plat::Hook<QStringList()> countLoggedSecond;
        // The name of the selected media item (the note of a session that
        // ends on the page); empty when none is selected.
        plat::Hook<QString()> getSelectedMediaName;
    } interventions;

    // --- callbacks of the home page and the assessment run ---
    // The assessment start button follows the contact.
    plat::Hook<void()> setStartButton;
    // Applies the user's mode again (with nobody logged in: the user mode,
    // no administrator rights).
    plat::Hook<void()> checkUserMode;
    plat::Hook<void()> stopAssessment;
    // The assessment page sequencer: cancels the pending page timers of the run in progress.
    plat::Hook<void()> terminateAssessment;
    // The text of a loaded assessment configuration ("assess": the one in force).
    plat::Hook<QString(const QString& which)> getAssessmentString;

    // --- callbacks of the Go/No-Go test, a view of the chart page ---
    struct GoNoGoTest {
        // Builds the test's view into the chart page's group: width, height and centre in content units.
        plat::Hook<void(plat::Group& parent, double width, double height, double centerX, double centerY)> create;
        plat::Hook<void()> sessionStart;
        plat::Hook<void()> sessionStop;
        plat::Hook<bool()> isSessionRunning;
        plat::Hook<void()> clearResults;   // empties its result table
    };
    GoNoGoTest goNogoTest;

    // --- callbacks of the distress rating dialog (reports/enterSudScore.h) ---

    // --- callbacks of the study page ("BS") ---
    // The top bar's back arrow on the study page: true when the page handled
    // it (its sprint player or settings overlay was open); otherwise the main
    // screen leaves for the home page.
    plat::Hook<bool()> studyBackArrow;
    // The sprint player is open ("Stuady" as the field has always been spelt),
    // and its close (the back arrow's way out); installed while it is open.
    bool isBrastelStuadyPopupOpen = false;
    plat::Hook<void()> closeBrastelSessionPopup;
    // The sprint player's per-second handler while a sprint records (empty
    // otherwise): the main screen's tick calls it once a second, good signal
    // or not, while the page is "BS", with the seconds since its session started.
    plat::Hook<void(int seconds)> brastelStudyOnTimerUpdate;
    // The sprint player's end of a sprint that something else stopped (a
    // suspend, a low battery, the fitting alert's stop), while a sprint
    // records (empty otherwise): the main screen's stop calls it once its
    // session has stopped.
    plat::Hook<void()> brastelStudySessionStopped;
    QPointer<plat::DisplayObject> backBtn;         // the top bar's back arrow (opaque on the study page only)

    // --- the four-session study screen (study/brastel_study_old.h) ---
    // Its sprint player is open (it keeps the back arrow transparent meanwhile).
    bool isPopupIsOpen = false;

    // --- pages of higher subsystems that the main screen hosts ---
    // The page module installs these; while a page's `build` is empty the
    // main screen shows an empty page with the page's title ("HS": the menu
    // rows of the home page). `build` fills the page's group on its first
    // showing; `show` runs at every showing, after the main screen's own
    // steps; `hide` runs when the page is left, before its group is hidden.
    struct HostedPage {
        plat::Hook<void(plat::Group& page)> build;
        plat::Hook<void()> show;
        plat::Hook<void()> hide;
    };
    HostedPage breathingPage;       // "BT"
    HostedPage interventionsPage;   // "MT"
    HostedPage aquariumPage;        // "DT"
    HostedPage pillarsPage;         // "PT"
    HostedPage homePage;            // "HS"
    HostedPage studyPage;           // "BS"
    // The hosted page of a page code; nullptr for "CT" and unknown codes.
    HostedPage* hostedPage(const QString& code);

    // --- the assessment run: the home page's Start flow and the page sequencer (src/assessments/) ---
    // The run's group id (GUID, with the pillars page's fields) is drawn when
    // the user answers the start question, taken by the main screen's session
    // as its group id and emptied when the session stops. A copy for the task forms.
    QString GUIDForForms;
    // The user was found on an administrator list (never in a run's look).
    bool isAdminUser = false;
    // The starting distress rating of the run; -1 and "SUD Not Entered" until one is given.
    int startSUDScore = -1;
    QString startSUDText = QStringLiteral("SUD Not Entered");
    // Seconds each page counts down from during a run (the sequencer hands
    // them over before the page opens), and whether the breathing exercise
    // and the media go on when their page is left (1) or stop (0).
    double CTSessionDuration = 0;
    double breathingSessionDuration = 0;
    double interventionsSessionDuration = 0;   // the aquarium game's: aquarium.setSessionDuration
    int breathingDuration = 1;
    int playMediaDuration = 1;
    // The home page's configuration-mode check (checkUserMode is above).
    plat::Hook<void()> checkConfigMode;
    // The sequencer (continueAssessment is with the pillars page's fields):
    // the main screen's session calls sessionStopped at the end of every
    // stop, whatever stopped it, so a run's pending pages end with it.
    plat::Hook<void()> sessionStopped;
    // Services of the training pages and the reports that a run uses; each
    // may be empty (then the run does without it, see assessments/assessment.h).
    // Applies a breathing configuration to the breathing page and saves it.
    plat::Hook<void(const QJsonObject& breathingConfig)> setBreathConfig;
    // Selects the interventions media item with that id.
    plat::Hook<void(const QString& mediaId)> setCurrentMedia;
    // Makes sure the media item's file is on the device; calls back false
    // when the catalogue lacks the id, else true once the download ended.
    plat::Hook<void(const QString& mediaId, std::function<void(bool)> done)> makeSureMediaIsAvailable;
    // The distress rating dialog: calls back with the score (-1 for none) and its text.
    plat::Hook<void(bool showNoteInput, std::function<void(int score, const QString& text)> done)> showSudRating;
    // --- the threshold editor (training/threshold_popup.h): records its opener provides ---
    // Band-range protocols: threshold numbers by band-range key ("38-42",
    // "1-4", ...) with the flags "audio" and "isEnabled".
    QJsonObject thresholdTbl1;
    QJsonObject thresholdTbl2;
    QJsonObject thresholdTbl3;
    // The three records, then the ratio protocol's audio flag, enable flag and threshold.
    QJsonArray thresholdDataTbl;

    // --- fields of the training screen ---
    // The live focus score of the study page's last good second (0 until then),
    // and the study level it is rated against (the study page sets it).
    // The study record, made by the main screen on the study page's first showing.
    cloud::brastelStudyModal* bsSession = nullptr;
    double focusScoreLive = 0;
    QString currentFocusLevel = QStringLiteral("Vorel1");
    // The BFV colour (six hex digits) of the last moving average the meter
    // showed; empty until it shows one and after the trend strip is reset.
    QString lastHexColorOnBFV;

    // --- the chart page's brain-training views (training/chart_screen_views.h) ---
    double bfvSessionAverage = 10;                 // the session average the meter last showed, 0..18
    int neuroFlowPercent = 0;                      // the neurogram's Flow percentage of the last logged second
    int autoBaseLine = 0;                          // the baseline the session or preset step started with
    // Moves the carousel one view: "next" or "prev".
    plat::Hook<void(const QString& direction)> changeBrainTrainScreen;
    // The avatar view's once-a-second update (faces, see-saw, auto-gain).
    plat::Hook<void()> updateAvatar;
    // The assessment run's start: a manual session at once (its stop is stopAssessment).
    plat::Hook<void()> beginAssessment;
    // The chart view's live-session dot: "orange" (blinking) or anything else for green.
    plat::Hook<void(const QString& color)> setStatusDotColor;
    // The swipe area of the chart page's views, while it exists.
    QPointer<plat::DisplayObject> swipeGraphs;

    // --- callbacks of the REST gateway client ---
    // Renews the gateway's tokens; the main screen calls it after each show
    // while online and logged in. The app context installs it.
    plat::Hook<void()> refreshToken;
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
