// Every callback slot of the shared state that a caller reads is filled by
// its module once the app has started: a slot left empty would make its
// callers quietly do nothing (a session note that never arrives, a video
// view that never hides). The table names each slot once; the few that may
// be empty after a start say why. A slot added to AppState
// without a line here fails the test.
#include "support/app_fixture.h"

#include "core/AppState.h"

#include <QFile>
#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <iterator>
#include <functional>

namespace {

struct Slot {
    const char* name;   // as a caller spells it, below AppState
    std::function<bool(const AppState&)> installed;
    const char* emptyAfterStart = nullptr;   // why it may be empty after a start; nullptr: it never is
};

#define FILLED(path) Slot{#path, [](const AppState& s) { return bool(s.path); }}
#define MAYBE_EMPTY(path, why) Slot{#path, [](const AppState& s) { return bool(s.path); }, why}

const Slot kSlots[] = {
    FILLED(exitApp),
    FILLED(uploadErrorLog),
    FILLED(stopSession),
    FILLED(manualSessionControl),
    FILLED(chartVars),
    FILLED(setPlayButtonVisible),
    FILLED(sendSolvaneComplete),
    FILLED(sessionHasStarted),
    FILLED(getSequence),
    FILLED(cancelLiveSessionStart),
    FILLED(setStabilizeOver),
    FILLED(loadInterventionsMedia),
    FILLED(sigQual),
    FILLED(batteryPercentage),
    FILLED(isContactLost),
    MAYBE_EMPTY(setFunctionLabels, "filled while the settings overlay's About tab shows"),
    FILLED(StartStop_btn.setEnabled),
    FILLED(StartStop_btn.isEnabled),
    FILLED(StartStop_btn.getLabel),
    FILLED(StartStop_btn.setLabel),
    FILLED(StartStop_btn.press),
    FILLED(bandEnabled),
    FILLED(updateChart),
    FILLED(updateMeanFreqMeter_chart),
    FILLED(setSkillLevelSlider),
    FILLED(changeScreen),
    FILLED(showStartStopHelp),
    FILLED(setPairButtonEnabled),
    FILLED(toggleMarkers),
    FILLED(togglePheno),
    FILLED(updateFrequencyBandMarkerPosition),
    FILLED(updateAverageLine),
    FILLED(updatePatternText),
    FILLED(lockBaseline),
    FILLED(hideStatusBar),
    FILLED(showStatusBar),
    MAYBE_EMPTY(updateDeviceList, "filled while the pairing overlay is open"),
    FILLED(orvellStatesCallback),
    FILLED(startGameTimer),
    FILLED(pauseGame),
    FILLED(resumeGame),
    FILLED(aquarium.controlDrovanaSession),
    FILLED(aquarium.isSessionRunning),
    FILLED(aquarium.gameTime),
    FILLED(aquarium.totalScore),
    FILLED(aquarium.setSessionDuration),
    FILLED(continueAssessment),
    FILLED(breathPauseSession),
    FILLED(breathResumeSession),
    FILLED(breathing.load),
    FILLED(breathing.sessionRunning),
    FILLED(breathing.startLabel),
    FILLED(breathing.handleStartBtnEnded_BT),
    FILLED(breathing.breathingDuration),
    FILLED(breathing.logFields),
    FILLED(breathOpenSettings),
    FILLED(interventions.audioButtonSequence),
    FILLED(interventions.audioButtonClickEnded),
    FILLED(interventions.stopAudio),
    FILLED(interventions.stopVideoPlaying),
    FILLED(interventions.setVideoVisibility),
    FILLED(interventions.countLoggedSecond),
    FILLED(interventions.getSelectedMediaName),
    FILLED(setStartButton),
    FILLED(checkUserMode),
    FILLED(stopAssessment),
    FILLED(terminateAssessment),
    FILLED(getAssessmentString),
    FILLED(goNogoTest.create),
    FILLED(goNogoTest.sessionStart),
    FILLED(goNogoTest.sessionStop),
    FILLED(goNogoTest.isSessionRunning),
    FILLED(goNogoTest.clearResults),
    FILLED(studyBackArrow),
    MAYBE_EMPTY(closeBrastelSessionPopup, "filled while the study's sprint player is open"),
    MAYBE_EMPTY(brastelStudyOnTimerUpdate, "filled while a study sprint records"),
    MAYBE_EMPTY(brastelStudySessionStopped, "filled while the study's sprint player is open"),
    FILLED(breathingPage.build),
    FILLED(breathingPage.show),
    FILLED(breathingPage.hide),
    FILLED(interventionsPage.build),
    FILLED(interventionsPage.show),
    FILLED(interventionsPage.hide),
    FILLED(aquariumPage.build),
    FILLED(aquariumPage.show),
    FILLED(aquariumPage.hide),
    FILLED(pillarsPage.build),
    FILLED(pillarsPage.show),
    FILLED(pillarsPage.hide),
    FILLED(homePage.build),
    FILLED(homePage.show),
    FILLED(homePage.hide),
    FILLED(studyPage.build),
    FILLED(studyPage.show),
    MAYBE_EMPTY(studyPage.hide, "the study page has no step of its own when it is left"),
    FILLED(checkConfigMode),
    FILLED(sessionStopped),
    FILLED(setBreathConfig),
    FILLED(setCurrentMedia),
    FILLED(makeSureMediaIsAvailable),
    FILLED(showSudRating),
    FILLED(changeBrainTrainScreen),
    FILLED(updateAvatar),
    FILLED(beginAssessment),
    FILLED(setStatusDotColor),
    FILLED(refreshToken),
};

// Every slot AppState.h declares, by the name a caller spells: a member of
// a nested struct as `instance.member` (`interventions.stopAudio`, and for a
// struct type used by several fields, each of them: `homePage.show`).
QStringList declaredSlots() {
    QFile f(QStringLiteral(SOLVANE_SOURCE_DIR "/src/core/AppState.h"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(f.readAll());
    text.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
    text = text.mid(text.indexOf(QLatin1String("struct AppState {")) + 17);
    text = text.left(text.indexOf(QLatin1String("\n};")));
    // One statement at a time: declarations, struct openings and closings.
    static const QRegularExpression hook(QStringLiteral("^plat::Hook<.*>\\s*(\\w+)$"));
    static const QRegularExpression open(QStringLiteral("^struct (\\w+) \\{(.*)$"));
    static const QRegularExpression close(QStringLiteral("^\\}\\s*(\\w*)$"));
    static const QRegularExpression field(QStringLiteral("^(\\w+) (\\w+)$"));
    QHash<QString, QStringList> typeMembers;   // nested struct types without a field of their own
    QString type;                              // the nested struct being read
    QStringList members, out;
    for (QString piece : text.split(QLatin1Char(';'))) {
        piece = piece.simplified();
        // A struct's opening brace starts a piece of its own.
        while (!piece.isEmpty()) {
            if (auto m = open.match(piece); m.hasMatch()) {
                type = m.captured(1);
                members.clear();
                piece = m.captured(2).trimmed();
                continue;
            }
            if (auto m = close.match(piece); m.hasMatch() && !type.isEmpty()) {
                if (m.captured(1).isEmpty()) typeMembers[type] = members;
                else
                    for (const QString& mem : members) out << m.captured(1) + QLatin1Char('.') + mem;
                type.clear();
                break;
            }
            if (auto m = hook.match(piece); m.hasMatch()) {
                (type.isEmpty() ? out : members) << m.captured(1);
            } else if (auto f = field.match(piece); f.hasMatch() && type.isEmpty() && typeMembers.contains(f.captured(1))) {
                for (const QString& mem : typeMembers[f.captured(1)]) out << f.captured(2) + QLatin1Char('.') + mem;
            }
            break;
        }
    }
    return out;
}

TEST(AppStateSlots, EverySlotOfTheSharedStateHasALineInTheTable) {
    QSet<QString> listed;
    for (const Slot& s : kSlots) listed.insert(QString::fromLatin1(s.name));
    const QStringList declared = declaredSlots();
    ASSERT_GT(declared.size(), 50);
    for (const QString& name : declared)
        EXPECT_TRUE(listed.contains(name)) << name.toStdString() << " is declared in AppState but not in the table";
    // And the table names no slot that is not declared (one line each).
    EXPECT_EQ(listed.size(), qsizetype(std::size(kSlots)));
    for (const QString& name : listed)
        EXPECT_TRUE(declared.contains(name)) << name.toStdString() << " is in the table but not declared";
}

struct AppStateSlotsTest : AppFixture {};

TEST_F(AppStateSlotsTest, AfterAFullStartEverySlotACallerReadsIsInstalled) {
    startApp(withRecordingPlugin(options()));
    advance(2);
    const AppState& st = app->state();
    for (const Slot& s : kSlots) {
        if (s.emptyAfterStart) continue;
        EXPECT_TRUE(s.installed(st)) << s.name << " is empty after the start";
    }
}

} // namespace
