#pragma once
// The study's sprint player: one study session on the study page. A new
// session first plays its introduction video; then its three sprints, "Pre",
// "Focus" and "Post", run one after the other, each an audio track from the
// study media list that plays while the main screen records a manual session
// whose seconds go into the study record. The Focus sprint of sessions 5 to
// 16 sounds the chord feedback of the live focus score (when it is switched
// on). The record is uploaded after Pre and Focus; after Post the player asks
// for a note, uploads again and shows the session's focus score on a gauge.
//
// The media list "brastel_study_mediaData.json" is read from the app's
// resources at every opening, or from the file the configuration names
// (studyMediaList). Its addresses may be web addresses, or names relative to
// the configured media address (studyMediaBaseUrl); without one a relative
// name is a file of the app's own "study/" resources, played in place.
#include "platform/audio_mixer.h"
#include "platform/hook.h"
#include "platform/scope.h"
#include "platform/video.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AppState;
class SettingsData;
class ActivityIndicator;
namespace plat {
class Platform;
class Group;
class Circle;
class Text;
class Image;
class Slider;
class TextField;
class DisplayObject;
} // namespace plat
namespace tavrik {
class TavrikLib;
}

namespace study {

class MidiFeedbackPlayer;

class BrastelStudyPopup {
public:
    static constexpr const char* kMediaList = "brastel_study_mediaData.json";
    static constexpr const char* kMediaListKey = "studyMediaList";
    static constexpr const char* kMediaBaseUrlKey = "studyMediaBaseUrl";
    static constexpr int kSkillLevel = 20;
    static constexpr int kControlsMs = 5000;
    static constexpr int kGaugeStepMs = 16;

    using Upload = std::function<void(const std::optional<QJsonObject>& payload)>;
    struct Deps {
        plat::Platform& platform;
        AppState& state;
        SettingsData& settings;
        tavrik::TavrikLib* toolkit = nullptr;
        MidiFeedbackPlayer* chords = nullptr;
        ActivityIndicator* busy = nullptr;
        Upload upload = {};                          // the gateway's upload of a study payload
        // The study page: its group (the player draws inside it), its
        // schedule content and its circles.
        std::function<plat::Group*()> studyGroup = {};
        std::function<void()> showStudyGroup = {};
        std::function<void()> hideStudyGroup = {};
        std::function<void()> updateProgress = {};
        QString mediaList = {};                      // a file that replaces the resource list; empty: the resource
        QString mediaBaseUrl = {};                   // the base of relative media names; empty: the app's resources
        QString font = QStringLiteral("Lexend-Regular.ttf");
        double topBarHeight = 50;
        // What the machine offers for video; unset: probed at the first intro.
        std::optional<plat::VideoEnvironment> videoEnvironment = {};
    };
    explicit BrastelStudyPopup(Deps deps);
    ~BrastelStudyPopup();
    BrastelStudyPopup(const BrastelStudyPopup&) = delete;
    BrastelStudyPopup& operator=(const BrastelStudyPopup&) = delete;

    // Opens the player for session n at sprint k (1 Pre, 2 Focus, 3 Post);
    // resumed and seconds continue a paused sprint. nullptr when a player is
    // already open, or when the media list has no entry for the session (the
    // bare frame then stays open).
    plat::Group* brastel_study_popup(int session, int sprint, bool resumed = false, int resumedSeconds = 0);
    void close();
    // The main screen's back arrow while the player is open: the intro video
    // closes at once, anything else asks before it stops the session.
    void onBackArrow();
    // Once a second while a sprint records.
    void onTimerUpdate(int seconds);
    // The slider: "moved" while dragged, "ended" on release (value 0..100).
    void onSlider(const QString& phase, int value);
    // The report's gauge: counts up to the score by 2 every 16 ms.
    void startGauge(double score);

    // --- what a test or the automation reads ---
    bool isOpen() const { return open_; }
    bool isIntroPlaying() const { return video_ != nullptr; }
    bool isRecording() const { return recording_; }
    int sprint() const { return sprint_; }
    int elapsed() const { return elapsed_; }
    int duration() const { return duration_; }
    int trackChannel() const { return channel_; }
    bool controlsVisible() const;
    double gaugeValue() const { return gaugeShown_; }
    int gaugeRedraws() const { return gaugeRedraws_; }
    int gaugeSegments() const { return gaugeSegments_; }
    plat::TextField* noteBox() const { return noteBox_.data(); }
    QJsonObject stateJson() const;

private:
    struct Media;
    std::optional<QJsonObject> mediaEntry(int session) const;
    QString resolve(const QString& link) const;   // an address, or a local path when the app has the file
    void fetch(const QString& link, const QString& file, std::function<void(const QString& path)> done);
    void buildFrame();
    void updateSprintRow();
    void playIntro(const QString& link);
    void endIntro();
    void playSprint();
    void showPoster(const QString& poster);
    void placePoster(plat::Image* img, bool web);
    void loadTrack(const QString& path, bool fetchedNow);
    void startRecording();
    void onTrackEnded();
    void onSessionStoppedElsewhere();
    void resetProgress();
    void showControls();
    void setControlsVisible(bool on);
    void openNote();
    void saveNote();
    void openReport();
    void drawGauge(double v);
    void releaseMedia();
    void uploadRecord();

    Deps deps_;
    bool open_ = false;
    int session_ = 0, week_ = 0, sprint_ = 1;
    bool resumed_ = false;
    int resumedSeconds_ = 0;
    QJsonObject media_;
    bool recording_ = false, dragging_ = false;
    int duration_ = 0, elapsed_ = 0;
    plat::SoundHandle track_;
    int channel_ = 0;
    int download_ = 0;                           // the request under way, 0 when none
    double score_ = 0, gaugeShown_ = 0;
    int gaugeRedraws_ = 0, gaugeSegments_ = 0;
    plat::TimerHandle gaugeTimer_, controlsTimer_;

    QPointer<plat::Group> group_, frame_, controls_, gaugeGrp_, noteGrp_;
    QPointer<plat::Text> clockTxt_, elapsedTxt_, durationTxt_;
    QPointer<plat::Slider> slider_;
    QPointer<plat::Image> poster_;
    QPointer<plat::TextField> noteBox_;
    QPointer<plat::VideoPlayer> video_;
    std::vector<QPointer<plat::Circle>> circles_;
    std::vector<QPointer<plat::DisplayObject>> marks_;
    std::vector<plat::HookHandle> hooks_;
    std::vector<plat::HookHandle> openHooks_;    // installed while the player is open
    plat::HookHandle timerHook_;                 // onTimerUpdate while a sprint records
    plat::HookHandle stopHook_;                  // a stop from elsewhere while a sprint records
    std::vector<int> posterRequests_;
    // Network and audio completions hold it weakly: none reaches a gone player.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    template <class F>
    auto guard(F fn) {
        return [w = std::weak_ptr<bool>(alive_), fn = std::move(fn)](const auto& e) {
            if (!w.expired()) fn(e);
        };
    }
    plat::Scope scope_;
};

} // namespace study
