#pragma once
// The Go/No-Go reaction test, one view of the chart page while the setting
// showCPT is on, and its result page in the end-of-session report.
//
// A green box asks the trainee to tap at once, a red box asks for no tap.
// Each trial is recorded as its stimulus ("GO"/"NOGO"), the milliseconds to
// the tap (2000 without one) and an error flag: a GO left untapped for
// 2 seconds (a miss) or a tapped NOGO (a false alarm). Stimuli come in
// shuffled blocks of five GO and one NOGO; after a hit or a correct
// rejection the next one comes 500 ms later, after an error 1500 ms later
// (the 1 s error box, then the gap). Trials are recorded only while the
// chart page shows this view, so a test left running behind another view
// leaves no records.
//
// The result page scores the trials from 0 to 10, lower being better: the
// mean hit time in whole hundreds of milliseconds plus the errors, at most 10.
//
// The main screen reaches the test through AppState::goNogoTest, which this
// module installs: create (the chart page's view), sessionStart,
// sessionStop, isSessionRunning and clearResults.
#include "platform/display.h"
#include "platform/hook.h"
#include "platform/scope.h"

#include <QList>
#include <QPointer>
#include <QRandomGenerator>
#include <QString>
#include <array>
#include <functional>
#include <vector>

struct AppState;

namespace plat {
class Platform;
}

namespace pages {

// One trial of the test.
struct GoNoGoTrial {
    QString name;    // "GO" or "NOGO"
    int time = 0;    // ms from the stimulus to the tap, rounded; 2000 without a tap
    int error = 0;   // 1 for a miss or a false alarm
    bool operator==(const GoNoGoTrial&) const = default;
};

// What the result page shows of a list of trials.
struct GoNoGoSummary {
    int hits = 0;          // GO records with a time below 2000
    double meanMs = 0;     // their mean time (0 without hits)
    int errors = 0;        // the sum of all error flags
    int score = 0;         // floor(mean / 100) + errors, at most 10; 0 without hits
    QString colour;        // "4BB543" below 4, "ff8a2b" below 8, else "F92333"; empty without hits
    std::vector<double> hitTimes;
};
GoNoGoSummary summarize(const QList<GoNoGoTrial>& trials);

// The result page: a display group with the carousel's two fields.
class GoNoGoResultPage : public QObject {
    Q_OBJECT
public:
    explicit GoNoGoResultPage(plat::Group* group) : QObject(group), group_(group) {}
    plat::Group* group() const { return group_; }
    // Set by the carousel that shows the page: true for the next page, false for the previous.
    std::function<void(bool next)> changeGraphs;
    // The page's own swipe is armed; the carousel arms it each time it brings the page in.
    bool swipeEnabled = true;

private:
    plat::Group* group_;
};

class GoNoGoTest {
public:
    struct Deps {
        plat::Platform& platform;          // display, scheduler, transitions
        AppState& state;                   // curScreen and curBrainTrainScreen gate the records
        std::function<void()> playErrorSound;   // sounds only while showCPT is on (the audio library)
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        bool isiPad = false;
    };
    explicit GoNoGoTest(Deps deps);
    ~GoNoGoTest();
    GoNoGoTest(const GoNoGoTest&) = delete;
    GoNoGoTest& operator=(const GoNoGoTest&) = delete;

    struct Options {
        double width = 320, height = 480;   // the test area
        double xPos = 160, yPos = 240;      // its centre
        std::array<double, 3> introBgColor{1, 1, 0};
        std::function<void(const QList<GoNoGoTrial>&)> endCallback;   // when a running test stops
    };
    // Builds the test object into parent with the intro shown (replacing
    // one built before) and empties the results. Returns its group.
    plat::Group* create(plat::Group& parent, const Options& options);

    void sessionStart();
    void sessionStop();
    // Cancels every pending timer and removes the test object from the screen.
    void clear();
    void showIntroScreen();
    void showTestCompleteBox();
    bool isSessionRunning() const { return running_; }

    // Appends a trial, but only while the chart page shows this view.
    void addToResultData(const GoNoGoTrial& trial);
    const QList<GoNoGoTrial>& resultTbl() const { return resultTbl_; }
    void clearResults() { resultTbl_.clear(); }
    // Seconds from the last start to the last stop.
    int sessionDuration() const { return sessionDuration_; }

    struct ChartOptions {
        double width = 300, height = 240;
        double xPos = 160;   // horizontal centre
        double yPos = 240;   // top
    };
    // The result page of the current results, in a new group of parent.
    GoNoGoResultPage* drawChart(plat::Group* parent, const ChartOptions& options);
    // The results as a table, in a new group of parent from options.yPos
    // down: the score line, then a scrolling list of one row per trial
    // (index, name, time, error). Nothing calls it in this release.
    GoNoGoResultPage* drawResultTable(plat::Group* parent, const ChartOptions& options);
    // The table's score: the mean time of the trials × (their errors + 1); 0 without trials.
    static double tableScore(const QList<GoNoGoTrial>& trials);

    // --- read-outs (tests) ---
    // The stimulus on screen ("GO", "NOGO") or empty; whether taps count now.
    QString stimulusShown() const;
    bool acceptsTaps() const { return acceptTaps_; }
    const std::array<QString, 6>& block() const { return block_; }
    int blockPosition() const { return position_; }
    plat::Group* testObject() const { return object_.data(); }

private:
    void shuffleBlock();
    void nextTrial();
    void showStimulus();
    void onTap();
    void errorStep();
    void removeStimulus();
    void cancelTimers();
    bool viewIsCurrent() const;
    plat::Rect* box(plat::Group* parent, double x, double y, double h, const QString& colour, const QString& label,
                    const QString& id);

    Deps deps_;
    std::vector<plat::HookHandle> hooks_;
    QRandomGenerator random_;
    std::array<QString, 6> block_;
    QList<GoNoGoTrial> resultTbl_;
    qint64 startTime_ = 0, stopTime_ = 0;
    int sessionDuration_ = 0;

    // The test object.
    Options options_;
    QPointer<plat::Group> object_;
    QPointer<plat::Group> stimulus_, errorBox_, completeBox_, intro_;
    QString stimulusKind_;
    qint64 shownAtMs_ = 0;
    int position_ = 0;
    bool acceptTaps_ = false;
    bool running_ = false;
    struct Timers {
        plat::TimerHandle itemDelayTimer, itemTimer, errorTimer, completeBox;
    } timerIdTbl_;

    plat::Scope scope_;   // last: the trial timers and the pages' swipes end with the module
};

} // namespace pages
