#pragma once
// The earlier form of the research study's page: the first week only. The
// schedule shows all sixteen session circles but only sessions 1 to 4 answer
// a touch, and "Next Session" goes on only while the current session is
// below 5 (a paused sprint resumes at once, without a question). Its sprint
// player plays Pre, Focus and Post without chord feedback, handles the back
// arrow itself (its own arrow over the main screen's, which it makes fully
// transparent while open) and scores the session with the CV-group scorer.
// It works on the same study record (AppState::bsSession) and study media
// list as the live page. Nothing in the app builds it: the main screen hosts
// the live page; it is kept as a module with its own tests.
#include "platform/scope.h"
#include "study/brastel_study.h"   // the session circles

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

struct AppState;
namespace plat {
class Platform;
class Group;
class Circle;
class DisplayObject;
class Text;
class Image;
class Slider;
} // namespace plat
namespace tavrik {
class TavrikLib;
}

namespace study {

class BrastelStudyOld {
public:
    static constexpr int kSessions = 16;
    static constexpr int kReachable = 4;
    // Stops what it started; may be empty.
    using Stop = std::function<void()>;
    struct Deps {
        plat::Platform& platform;
        AppState& state;                       // bsSession, isPopupIsOpen, backBtn, stopSession, currentFocusLevel
        tavrik::TavrikLib* toolkit = nullptr;  // the stop and restart questions
        // The study media list: [{week, session, introLink, sprints: [{link, file, posterImg, timeline}]}].
        std::function<QJsonArray()> mediaList = {};
        // Loads a sprint's track and plays it from a second: ready gets its
        // whole seconds, or nothing when it cannot be loaded; ended follows
        // the end of the track.
        std::function<Stop(const QJsonObject& sprint, int fromSecond, std::function<void(std::optional<int>)> ready,
                           std::function<void()> ended)>
            playTrack = {};
        // Moves the playing track to a second (the seek slider); may be empty.
        std::function<void(int second)> seekTrack = {};
        // Plays the intro video, then done() (also when it fails). Empty: no
        // video is played (the simulator), the first sprint starts at once.
        std::function<Stop(const QString& link, std::function<void()> done)> playIntro = {};
        // Starts the main screen's manual session for the sprint's recording.
        std::function<void()> startSession = {};
        // The gateway's upload of the record's upload copy.
        std::function<void(const std::optional<QJsonObject>& payload)> upload = {};
        // Asks for the session's note; done gets the text.
        std::function<void(std::function<void(const QString&)> done)> askNote = {};
        QString font = QStringLiteral("Lexend-Regular.ttf");
    };
    explicit BrastelStudyOld(Deps deps);
    ~BrastelStudyOld();
    BrastelStudyOld(const BrastelStudyOld&) = delete;
    BrastelStudyOld& operator=(const BrastelStudyOld&) = delete;

    // --- the schedule ---
    plat::Group* create(plat::Group& page);
    void updateProgress();
    void hide();   // every element but the background
    void show();
    void onNextSession();
    void onCircle(int session);

    // --- the sprint player ---
    // Opens the player for session n at sprint k (1 Pre .. 3 Post).
    plat::Group* brastel_study_popup(int session, int sprint, bool resumed = false, int resumedSeconds = 0);
    // The main screen's second while a sprint records; seconds since its session started.
    void onTimerUpdate(int seconds);
    void onPlayerBackArrow();
    void closePlayer();

    bool isPlayerOpen() const;
    bool isRecording() const { return recording_; }
    int currentSprint() const { return sprint_; }
    int clockSeconds() const { return clock_; }
    // The session score after the note, once computed.
    std::optional<double> score() const { return score_; }
    plat::Group* group() const { return group_.data(); }

    // The band columns of the record's last session's Focus sprint, scored.
    static double sessionScore(const QJsonObject& bandColumns, int session);

private:
    void updateStatus(int session, bool finished, bool paused);
    void restart(int session);
    void playSprint();
    void onTrackReady(std::optional<int> duration);
    void onTrackEnded();
    void markSprint(int k, bool finished);
    void showReport();
    void showPoster(const QString& poster);
    void onSeek(const QString& phase, int value);
    QJsonObject mediaEntry(int session) const;

    Deps deps_;
    QPointer<plat::Group> group_, background_;
    SessionCircles circles_;

    // The player.
    QPointer<plat::Group> player_, playerContent_;
    QPointer<plat::DisplayObject> backArrow_;
    QPointer<plat::Text> clockText_, gaugeText_;
    QPointer<plat::Group> gaugeArc_;
    QPointer<plat::Image> poster_;
    QPointer<plat::Slider> slider_;
    int posterRequest_ = 0;
    bool seeking_ = false;
    std::array<QPointer<plat::Circle>, 4> sprintCircles_;
    QJsonObject media_;
    int session_ = 0, sprint_ = 0, resumedSeconds_ = 0, clock_ = 0, duration_ = 0;
    bool resumed_ = false, recording_ = false;
    std::optional<double> score_;
    Stop stopTrack_, stopIntro_;
    plat::TimerHandle gaugeTimer_{};
    plat::Scope scope_;
};

} // namespace study
