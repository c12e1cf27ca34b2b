#pragma once
// The aquarium game, page "DT" of the main screen ("Drovana"). While a
// headband session runs, ten fish swim in a tank; the calmer the trainee's
// state ("Start", "B1", "B2", "B3"), the more fish turn blue and slow to
// one point per frame, and in "B3" they keep to the lower half. A looping
// sound (channel 11) is audible only in "B2" and "B3". The score is the
// share of the game's seconds spent in "B3"; a free run ends with a result
// panel.
//
// States come from the headband's STATES records (drovanaRunBy "Zazovo")
// or, once a second, from the Mid Beta / Theta ratio ("Beta/Theta"). The
// main screen builds the page on its first showing and keeps it, starts
// and stops the game (controlDrovanaSession) and logs isSessionRunning,
// gameTime and totalScore every second; the headband link pauses and
// resumes it on lost and regained contact.
#include "core/AppState.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/scope.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class AppStrings;
class SettingsData;
namespace tavrik {
class TavrikLib;
class SpriteButton;
}

namespace pages {

class DrovanaLib {
public:
    struct Layout {
        double topBarHeight = 35;
        double bottomBarHeight = 50;
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        bool isiPhoneX = false;
        double originOffsetY = 0;      // the display's vertical origin offset on tall phones
    };
    struct Deps {
        plat::Platform& platform;      // display, scheduler, audio
        AppState& state;
        SettingsData& settings;        // drovanaRunBy, isZazovo
        const AppStrings& strings;
        QRandomGenerator& random;      // the fish's places and speeds
        tavrik::TavrikLib* toolkit = nullptr;       // the clock's long press, the hidden settings button
        std::function<bool()> isSampling;           // the headband object's session flag
        std::function<QString()> frequencyBandDataStr;   // its latest band-levels text
        Layout layout = {};
    };
    static constexpr int kFishCount = 10;
    static constexpr int kSoundChannel = 11;
    static constexpr int kRewardChannel = 4;   // the reward music's channel
    static constexpr const char* kSound = "sounds/ORV_Aquarium.mp3";
    static constexpr const char* kSettingsOverlay = "drovana_settings_popup";

    explicit DrovanaLib(Deps deps);
    ~DrovanaLib();
    DrovanaLib(const DrovanaLib&) = delete;
    DrovanaLib& operator=(const DrovanaLib&) = delete;

    // Builds the page into the group (once per page); starts the game at
    // once while a headband session samples.
    void new_(plat::Group& page);
    bool isBuilt() const { return page_ != nullptr; }

    // "start" starts the game (afresh when one runs); anything else stops it.
    void controlDrovanaSession(const QString& command);
    void startGame();
    void stopGame();
    void resetGame();
    // Applies a state while a game runs.
    void callBackFromNative(const QString& state);
    // The fields of one STATES record (values 17 to 20 decide).
    void orvellStatesCallback(const QStringList& states);
    void pauseGame() { paused_ = true; }
    void resumeGame() { paused_ = false; }
    void startGameTimer() {}
    // Removes the frame listener, stops the game and cancels a power-down.
    void exitScreen();
    // Contact values of both channels (fitted within -4..4); a lost fit
    // ignores state changes and powers the headband down after 180 s.
    void updateSensorConnectivity(double ch1, double ch2);
    // The page's own (hidden) settings button's handler.
    void openSettingsPopup();

    // --- fields others read and write ---
    bool isSessionRunning = false;
    int gameTime = 0;
    int totalScore = 0;
    int sessionDuration = 0;           // the countdown of assessment and cognitive runs, seconds
    qint64 systemTime = 0;
    qint64 lastSystemTime = 0;
    plat::SoundHandle zazovoSound;

    // --- what tests look at ---
    struct Fish {
        QPointer<plat::Group> group;
        std::array<QPointer<plat::Image>, 4> images;
        int vx = 0, vy = 0;
        int initVx = 0, initVy = 0;
        int currentImg = 1;
        bool mirrored = false;
    };
    QString gameState() const { return state_; }
    int b3Seconds() const { return b3Seconds_; }
    int score() const { return score_; }
    bool isPaused() const { return paused_; }
    int clockValue() const { return clockValue_; }
    const std::vector<Fish>& fish() const { return fish_; }
    struct Water {
        double left = 0, right = 0, top = 0, bottom = 0, middle = 0;
    };
    const Water& water() const { return water_; }
    plat::Group* resultPanel() const { return resultPanel_; }
    plat::Group* runByChooser() const { return chooser_; }
    // One frame of the fish motion (the frame listener's work).
    void moveFish();

    // --- rules ---
    // The Mid Beta (value 7) over Theta (value 2) ratio of a band-levels
    // text; 0 when Theta is not above 0; a missing or non-numeric value is 0.
    static double ratioFrom(const QString& bandText);
    // The "Beta/Theta" state of a ratio; nothing above 0.9 or below 0.
    static std::optional<QString> stateForRatio(double ratio);
    // The score after a tick: 100 * b3 / (gameTime - 1), halves up, at most
    // 100, once b3 > 0 and gameTime > 1; else the previous score.
    static int scoreFor(int b3Seconds, int gameTime, int previous);
    // 1 "DontGiveUp" (up to 25), 2 "GoodWork" (to 50), 3 "GreatWork" (to 75), 4 "ExcellentWork".
    static int verdictNumber(int score);
    static QString verdictKey(int score);
    // Calm fish and their picture (1..4) of a state.
    static int calmCount(const QString& state);
    static int calmImage(const QString& state);

    // The display facts once the start-up has settled the device class.
    void setLayout(Layout layout) { deps_.layout = std::move(layout); }

private:
    void tick();
    void applyState(const QString& s);
    void fadeSound(float target, int ms);
    void showResultPanel();
    void removeResultPanel();
    void openRunByChooser();
    void closeRunByChooser();
    void showImage(Fish& f, int index);
    bool inRun() const { return deps_.state.isAssessment || deps_.state.isCognitiveMode; }

    Deps deps_;
    plat::Group* page_ = nullptr;
    QPointer<plat::Text> clockTxt_, scoreTxt_, ratioTxt_;
    QPointer<plat::Group> resultPanel_, chooser_;
    tavrik::SpriteButton* settingsBtn_ = nullptr;
    std::vector<Fish> fish_;
    Water water_;
    QString state_ = QStringLiteral("Start");
    int b3Seconds_ = 0;
    int score_ = 0;
    int clockValue_ = 0;
    bool countDown_ = false;
    bool paused_ = false;
    bool fishLock_ = false;
    bool acceptStates_ = true;
    std::optional<std::pair<bool, bool>> fitted_;
    int frameListener_ = 0;
    plat::TimerHandle poll_, b3Counter_, fade_, powerDown_;
    std::vector<plat::HookHandle> hooks_;
    plat::Scope scope_{deps_.platform};
};

} // namespace pages
