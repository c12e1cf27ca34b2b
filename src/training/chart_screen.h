#pragma once
// The main screen: the one scene that stays open for the app's whole life.
// It draws the top and bottom bars, hosts every page as a display group and
// swaps them by page code (changeScreen), and owns the chart page "CT": the
// band bars with their thresholds and per-sample scoring, the session driver
// (start/stop button, manual sessions, every stop path), the per-second tick
// with its session CSV, live-data records and per-second samples, and the
// report record written at the end of a long enough session.
//
// Pages of subsystems not in the app yet are an empty page with their title;
// the home page "HS" shows the menu rows of the home page until that page
// exists, and opens the headband link once. The end-of-session report is the
// overlay registered under kReportOverlayId, opened at the hand-off.
//
// The pure rules (scoring, CSV layout, sample and report records, the merge
// of report lists) are free functions of namespace training::chart, so they
// can be tested without a screen.
#include "core/Pattern.h"
#include "training/FocusSessionScoring.h"
#include "platform/hook.h"
#include "platform/scenes.h"
#include "platform/scope.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct AppState;
class AppStrings;
class AudioLib;
class ActivityIndicator;
class SettingsData;
class QRandomGenerator;

namespace plat {
class Platform;
}
namespace cloud {
class dropboxapi;
class api;
class SessionRecord;
class brastelStudyModal;
}
namespace headband {
class Orvell;
}
namespace tavrik {
class TavrikLib;
class SpriteButton;
class TouchButton;
class Slider;
struct ToolTip;
struct ButtonRelease;
} // namespace tavrik

namespace training {

class SelectTrainingProtocolPopup;
class TrendBar;
class ChartViews;

class Patterns;

namespace chart {

inline constexpr int kBandCount = 9;
inline constexpr int kBandDataCount = 23;      // band-data means the headband sends per second
inline constexpr int kMeanFreqCount = 7;       // mean-frequency means per second
inline constexpr int kCsvColumns = 57;
inline constexpr int kCsvRowColumns = 55;      // a logged second leaves off "note" and "sudScore"
inline constexpr int kReportSeconds = 60;      // good seconds a manual session needs for a report
inline constexpr const char* kReportsFile = "reportsData.json";

// What the end-of-session report needs of the stored report list besides the
// new record: every record's band means (`sessionMeanFreqData`, null where a
// record has none), in list order. The background saver keeps it as it adds
// each record, with the size and time of the file it read, so that a stop
// never reads the list on the app's thread while the file is as last seen.
struct ReportListSummary {
    std::mutex mutex;
    qint64 size = -2;        // the file's size and modification time in ms (-1, -1: no file)
    qint64 modified = -2;
    QJsonArray bandMeans;

    static std::pair<qint64, qint64> stampOf(const QString& path);
    bool current(const QString& path);
    // Reads the list at `path` item by item (on whichever thread calls it);
    // an unreadable list counts as empty, as the next stop replaces it.
    void scan(const QString& path);
    void set(std::pair<qint64, qint64> stamp, QJsonArray means);
};

// The nine bands: string-table name, range label, bar colour (six hex digits).
struct BandInfo {
    const char* name;
    const char* range;
    const char* colour;
};
const std::array<BandInfo, kBandCount>& bands();

// A band's judgment of one level against its threshold: below t - 1 a
// rewarded band is satisfied and an inhibited one is not; above t + 1 the
// other way round; from t - 1 to t + 1 inclusive neither (the dead zone).
enum class BandScore { Satisfied, Unsatisfied, DeadZone };
BandScore scoreBand(double level, double threshold, bool rewarded);
// A band takes part in scoring when its threshold is 2 or more.
inline bool bandIsOn(double threshold) { return threshold >= 2; }
// All nine bands on their rewarded side: disabled bands count as
// satisfied, a band missing from the levels (fewer than nine) as not.
bool rewardCondition(const QStringList& levels, const Pattern& pattern);

// num / den, or 0 when the quotient is not a finite number (a zero or
// missing denominator): no "inf" or "nan" reaches a file or a record.
double safeRatio(double num, double den);
// A number as the app writes it, 0 for anything not finite.
QString numberText(double value);
// A field read as a number, 0 when it is none.
double toNumber(const QString& text);

// The session CSV's 57 column names, and the 52 names of the live-data header.
const QStringList& csvHeader();
QString liveDataHeader();
// A row's values: exactly `count` of them, the missing ones "0", any extra
// cut, so a short or empty read never shifts the columns after it.
QStringList fixedFields(const QString& joined, int count);

// The once-per-wall-clock-second detector of the 100 ms session timer.
struct SecondDetector {
    qint64 lastSystemTime = 0;
    // true once for each whole second later than the last one seen.
    bool newSecond(qint64 systemTime) {
        if (systemTime <= lastSystemTime) return false;
        lastSystemTime = systemTime;
        return true;
    }
};

// One second's sample of a session record (sent as JSON: names and types bind).
struct BrainTrainSample {
    std::array<QString, kBandCount> bands;   // delta .. gamma, as CSV columns 3 to 11 ("0" when absent)
    double bfvSession = 0;
    QString neurogramState;
    double neurogramX = 0, neurogramY = 0;
    bool zazovo = false, leftBrain = false, quietEye = false, narrowFocus = false, mediumFocus = false,
         wideFocus = false, faceTension = false, blink = false;
    double skillLevel = 0;
    double signalQuality = 0;
    QString ch1, ch2, ch1Negative, ch2Negative;
    QJsonObject toJson() const;   // the ratios are computed here, 0 when undefined
};

// The report record, one per reported session, in "reportsData.json".
struct ReportRecord {
    QString user;                      // absent from the JSON when empty
    QString date, time;                // "%Y-%m-%d", "%H:%M:%S"
    double flow = 0;
    double neuroFlow = 0;
    double flowTime = 0;
    double ratioBetaDelta = 0;
    double sessionDuration = 0;
    double bfv = 0;
    double coherence = 0;
    QString groupID;
    QString sessionDataFile;
    std::vector<double> sessionMeanFreqData;   // nine band means
    std::optional<QJsonObject> xHairTimeVaues;        // the neurogram's time record, when it exists
    std::optional<std::vector<int>> histogramBarValues;   // the histogram's 28 counts, when it exists
    QJsonObject toJson() const;
};

// The identity of a report record: its session file, date and time; a
// record that holds none of them is identified by its whole content, so two
// distinct records without them are both kept.
QString reportIdentity(const QJsonObject& record);
// Every record of both lists once, oldest first (by date and time; ties keep
// the local list's order): a record the cloud copy holds is never lost.
QJsonArray mergeReportLists(const QJsonArray& local, const QJsonArray& cloud);
// The stored report list as every writer of it reads it: its records (none
// when it is missing), an unreadable list (cut short, not a list of records)
// first kept aside as "reportsData_unreadable.json" (then _2, ...). Nothing
// when no copy could be kept: the list then stays as it is.
std::optional<QJsonArray> readReportListForRewrite(plat::Storage& storage);
// Merges another copy of the list (the cloud's) into the stored one and
// saves it; false when the stored list stays as it was.
bool mergeIntoStoredReports(plat::Storage& storage, const QJsonArray& other);

// A group id: 32 hex digits in the 8-4-4-4-12 form.
QString makeGuid(QRandomGenerator& random);

} // namespace chart

class ChartScreen : public plat::Scene {
public:
    struct Layout {
        double topBarHeight = 35;
        double bottomBarHeight = 50;
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        QString fontNameMedium = QStringLiteral("Lexend-Medium.ttf");
        bool isSimulator = false;
        bool isiPad = false;
        // The app's first start on this device (no settings record yet): the
        // first showing captures the screen into the photo album once.
        bool firstTimeAppOpen = false;
    };
    struct Deps {
        plat::Platform& platform;          // display, scheduler, storage, scenes, device
        AppState& state;
        SettingsData& settings;
        const AppStrings& strings;
        headband::Orvell& orvell;
        AudioLib& audio;
        Patterns& patterns;
        cloud::dropboxapi& dropbox;        // the report list's cloud copy
        // The REST gateway: the token renewal at each show and the session
        // upload at the stop; absent: neither happens.
        cloud::api* gateway = nullptr;
        QRandomGenerator& random;          // session ids
        tavrik::TavrikLib* toolkit = nullptr;   // alerts, toasts, buttons; may be absent
        ActivityIndicator* busy = nullptr;
        // The protocol choice overlay; absent: an overlay registered under
        // kProtocolOverlay, else a press starts a manual session at once.
        SelectTrainingProtocolPopup* protocolPopup = nullptr;
        // Shows the pairing overlay (the pair button); may be empty.
        std::function<void()> showPairing;
        Layout layout = {};
    };
    static constexpr const char* kProtocolOverlay = "selectTrainingProtocol_popup";
    static constexpr const char* kReportOverlayId = "endSessionReport";
    static constexpr const char* kSettingsOverlay = "settings_popup";

    explicit ChartScreen(Deps deps);
    ~ChartScreen() override;

    void create(plat::Group& view, const QVariantMap& params) override;
    // Each time the screen shows: the log-in icon goes grey, and 900 ms later
    // it shows the connection and log-in state and the gateway token is renewed.
    void show(const QString& phase, const QVariantMap& params) override;
    static constexpr int kLoginCheckDelayMs = 900;

    // --- assessment runs ---
    // A manual session at once, without the protocol choice; the pair button disabled.
    void beginAssessment();
    // Presses the start/stop button once more and enables the pair button.
    void stopAssessment();
    // The chart page's brain-training views (null before create).
    ChartViews* views() const { return views_.get(); }

    // --- pages ---
    void changeScreen(const QString& code);
    // The page menu's choice by its label ("Brain Train", "Breathing",
    // "Interventions", "Drovana", "Home"; any other the pillars page); a
    // change only when the page differs. No menu is built in this release.
    void changeScreenListener_menu(const QString& label);
    // The title back at its left margin (leaving the study page).
    void resetTitleX();
    QString currentPage() const;

    // --- session driver ---
    // The start/stop button's press (the user's touch is ignored while the
    // screen is locked; a press from the app, such as an assessment's end, is not).
    void sessionButtonClicked();
    QString startStopLabel() const { return label_; }
    void setStartStopLabel(const QString& label) { label_ = label; }
    // With label "startManualSession" starts a manual session, else stops with the report rule.
    void manualSessionControl();
    void stopSession(bool noCueTone = false);
    bool isSampling() const;
    int currentTrainIndex() const { return currentTrainIndex_; }

    // --- per-second tick ---
    void sessionTimerListener();
    void onSessionSecond();
    // The clock's seconds: the session's, or an assessment page's remaining ones.
    int clockSeconds() const;

    // --- bars ---
    void updateChart(const QStringList& levels);
    void updateAverageLine();
    void toggleMarkers(bool on);
    void togglePheno(bool on);
    void showStartStopHelp();
    void updateChartYRange(int range);
    // Places the feedback-band mark for the current pattern's feedback band.
    void updateFrequencyBandMarkerPosition();
    // The threshold under band i's marker when its top is dragged to y (content units).
    int thresholdAt(double markerTop) const;
    double plotTop() const { return plotTop_; }
    double plotHeight() const { return plotHeight_; }
    // The tick label text of step k (0 to 10) at a range: the level / 10 when whole.
    static QString tickLabelText(int k, int range);
    bool bandEnabled(int band) const;
    void setSkillLevelSlider(double level);

    // --- read-outs (tests, the state dump) ---
    struct Scores {
        int sessionTimeCounter = 0;       // good seconds of the session
        int openPageTime = 0;             // sessionTimeCounter when an assessment run opened the chart page
        int currentSessionGroupTime = 0;
        int sessionDuration = 0;
        int totalSessionTime = 0;         // every wall-clock second since the start
        int rewardSeconds = 0;
        int rewardPercent = 0;
        int bfvIndex = 0;
        int bfvIndexPercent = 0;
        int episodeCount = 0;
        int finishedEpisodes = 0;
        double episodeTotal = 0;
        double totalRatioBetaDelta = 0;
        QString coherenceText = QStringLiteral("0%");
        QString relaxText = QStringLiteral("0%");
        bool lastRewardFlag = false;
        bool stabilizeOver = true;
        bool isStabilizeSelected = false;
        int csvRows = 0;
        int ticks = 0;
    };
    const Scores& scores() const { return scores_; }
    QString csvFileName() const { return csvFile_; }
    int sessionCounter() const { return sessionCounter_; }
    const QStringList& lastBandValues() const { return lastFreqbandValues_; }
    // The mean reward time of the finished episodes, rounded.
    int rewardTime() const;
    const TrendBar* trendBar() const { return trendBar_.get(); }
    const focus::LiveFocusScorer& liveFocusScorer() const { return liveFocusScorer_; }
    const cloud::SessionRecord* sessionRecord() const { return record_.get(); }
    const QJsonObject& sessionLog() const { return sessionLog_; }
    std::optional<chart::BrainTrainSample> lastSample() const { return lastSample_; }
    int reportsMade() const { return reportsMade_; }
    int yRange() const { return yRange_; }
    bool isScreenLocked() const { return locked_; }
    void setScreenLock(bool on);
    QJsonObject dumpState() const;

private:
    // chart_screen.cpp: frame and pages
    void buildFrame(plat::Group& view);
    void buildHomeStub();
    plat::Group* pageGroup(const QString& code);
    void placeTrendStrip(const QString& code, bool headbandOn);
    void writeAssessmentStep();
    void updatePatternText(const QString& name);
    void resetScoreBox();
    void playCueTone();
    void installHooks();
    void onHomeButton();
    // chart_screen_bars.cpp
    void buildBars(plat::Group* parent, double top);
    void applyBandLook(int i, double threshold, bool rewarded);
    double thresholdY(double t) const;
    double dotY(double value) const;
    void redrawLiveDotLine();
    void scoreSample(const QStringList& levels);
    bool markerTouch(int i, const plat::TouchEvent& e);
    bool markerTap(int i);
    void saveEditedPattern();
    // chart_screen_session.cpp
    void openProtocolChoice();
    void startManualSession();
    void startPresetSession();
    void beginSampling();
    // The hosted pages' own sessions: started with a manual or preset
    // session, stopped with any stop.
    void startStopOtherPageSession();
    void bringPatternView(bool runStart);
    void stopOtherPageSessions();
    // Stops the Go/No-Go test when it runs (before the report, which shows
    // its results, and first in every stop).
    void stopGoNoGoTest();
    void advancePresetRun();
    void openSegment();
    void zeroScores();
    void setCurrentPattern(const Pattern& p);
    void startSessionTimer();
    void stopWithReport();
    // chart_screen_tick.cpp
    void updateCSVFile();
    QStringList breathingFields() const;
    QStringList interventionFields() const;
    void closeSessionSegment();
    bool isWarmupName(const QString& name) const;
    // chart_screen_report.cpp
    void showAlertAfterCompleteSession();
    void uploadReports();
    // Brings the report list's summary up to date in the background when the
    // file changed since it was read.
    void refreshReportSummary();
    // Opens the end-of-session report overlay (kReportOverlayId) with the session's values.
    // `record` is the stored form of r; `bandMeans` every stored record's band
    // means, the new one last.
    void showReportOverlay(const chart::ReportRecord& r, const QJsonObject& record, const QJsonArray& bandMeans,
                           int sessionTime);
    // chart_screen_topbar.cpp
    void buildTopBarStatus(plat::Group* bar);
    void buildBottomBar(plat::Group* bar);
    // chart_screen_focus.cpp
    void pushLiveFocus(const chart::BrainTrainSample& sample);
    void ensureStudyRecord();
    // chart_screen_controls.cpp
    void buildBottomBarControls(plat::Group* bar);
    void fitBaselineFigure();
    void alignSimulatorMark();
    void applySettingsButtonState();
    void onSettingsButton();
    void pageSpecificSettingsBtnClicked();
    void showConfigInfo();
    void onHelpIcon();
    void removeStartStopHelp();
    void buildBackArrow(plat::Group* bar);
    void enterStudyPage();
    void leaveStudyPage();
    void onBackArrow();
    void buildBaselineGroup();
    void onPairButton();
    void setPairButtonEnabled(bool enabled);
    // The log-in icon: the log-in or log-out overlay, or a new connection check.
    void onLoginBtnClick();
    void checkLoginState();
    // The session record goes to the gateway at the stop of a long enough session.
    void uploadSessionRecord();
    void arrowBtnClicked(bool left);
    void touchOnLockBtn();
    void onComplete_lockPopup(const tavrik::ButtonRelease& r);
    void noInternetCallback_chart(bool connected);
    void setStartButtonEnabled(bool enabled);
    bool startButtonEnabled() const;
    void showStartButtonLook(const QString& look);

    Deps deps_;
    std::vector<plat::HookHandle> hooks_;

    // frame
    QPointer<plat::Group> view_;
    QPointer<plat::Group> chartGroup_;
    QPointer<plat::Group> graphGrp_;       // the band chart view of the chart page
    QPointer<plat::Group> topBar_;
    QPointer<plat::Group> bottomBar_;
    QPointer<plat::Text> title_;
    QPointer<plat::Text> patternTitle_;
    QPointer<plat::Text> badge_;
    QPointer<plat::Text> flowValue_, relaxValue_, coherenceValue_, clockText_;
    QPointer<plat::Text> episodeCountTxt_, episodeMeanTxt_;
    QPointer<plat::Rect> flowBox_, scoreRightBox_;
    QPointer<plat::Group> trendBarGroup_;
    std::unique_ptr<TrendBar> trendBar_;   // the BFV trend strip in trendBarGroup_
    std::unique_ptr<ChartViews> views_;    // the views of the chart page and their tools
    double toolRowY_ = 0;
    QPointer<plat::Text> baselineTxt_;
    QPointer<plat::DisplayObject> homeBtn_, lockBtn_, leftArrow_, rightArrow_, settingsBtn_, pairBtn_;
    QPointer<plat::DisplayObject> pageSettingBtn_, configInfoImg_, backBtn_;
    QPointer<plat::Text> simulatorTxt_, debugTxt_;
    std::shared_ptr<tavrik::ToolTip> startHelp_;
    plat::TimerHandle startHelpTimer_;
    bool markersOn_ = true, phenoOn_ = true;
    bool pairEnabled_ = true;
    focus::LiveFocusScorer liveFocusScorer_;   // rates the study page's seconds
    std::unique_ptr<cloud::brastelStudyModal> bsSession_;   // the study record, once the study page showed
    QPointer<plat::Group> lockVeil_;
    QPointer<plat::Group> baselineGrp_;
    QPointer<tavrik::Slider> baselineSlider_;
    QPointer<plat::Text> baselineValue_;
    std::map<QString, QPointer<plat::Group>> pages_;
    bool headbandLinkOpened_ = false;
    bool canTouchAvg_ = false;

    // start/stop button
    QPointer<plat::Sprite> startSprite_;
    tavrik::SpriteButton* startButton_ = nullptr;
    QString label_ = QStringLiteral("Default");
    bool startEnabled_ = false;

    // bars
    struct Bar {
        QPointer<plat::Rect> bar;
        QPointer<plat::Text> valueTxt, averageTxt;
        QPointer<plat::Path> averageXLine;   // the threshold marker's line
        QPointer<plat::Text> freqRange, freqName;   // the range label and the band name
        QPointer<plat::Circle> liveDot;
        QPointer<plat::Rect> touchArea;   // the marker's touch area
        QPointer<plat::Image> rewardImage, inhibitImage;
        double grabOffset = 0;
        double grabY = 0;                      // the finger's height when the drag began
        bool dragging = false, moved = false;  // moved: the finger left that height
        int ayValue = 0;
        double eegValue = 0;
        double dotValue = 1;
        bool enabled = true;
        bool barReward = true;   // rewarded below the threshold; false: inhibited
        int lastValue = 0;
    };
    std::array<Bar, chart::kBandCount> bars_;
    // The scale: the 11 tick labels from the base line up, and the line
    // through the enabled bands' live dots.
    std::array<QPointer<plat::Text>, 11> tickLabels_;
    QPointer<plat::Path> liveDotLine_;
    double plotTop_ = 0, plotHeight_ = 240, baseY_ = 0;
    double stripY_ = 0;
    QPointer<plat::Path> feedbackMark_;
    int yRange_ = 100;
    bool avgFlag_ = true;
    double episodeStart_ = 0;
    double ratioBetaDelta_ = 0;

    // session
    Scores scores_;
    chart::SecondDetector seconds_;
    plat::TimerHandle sessionTimer_;
    QString csvFile_;
    QString sessionId_;
    QString sessionStartText_;
    std::unique_ptr<cloud::SessionRecord> record_;   // the running session's record for the gateway
    QJsonObject sessionLog_;
    QJsonObject segment_;          // the running segment of the session log
    QString patternName_;
    int stabilizeMinutes_ = 2;
    double neuroFlowPercent_ = 0;
    int autoBaseLine_ = 0;
    std::optional<chart::BrainTrainSample> lastSample_;
    QStringList lastFreqbandValues_;
    int reportsMade_ = 0;
    std::shared_ptr<chart::ReportListSummary> reportSummary_ = std::make_shared<chart::ReportListSummary>();
    bool locked_ = false;
    bool firstShowCaptured_ = false;
    int heldSeconds_ = 0;
    plat::TimerHandle unlockTimer_;
    int sessionCounter_ = 1;
    // A preset run: its patterns (taken at the start) and the running one (1-based; 0: none).
    QList<Pattern> runList_;
    int currentTrainIndex_ = 0;
    int totalSessionGroupTime_ = 0;
    int warmupTime_ = 0;

    plat::Scope scope_;   // last: the session timer and the delayed page steps end with the screen
};

} // namespace training
