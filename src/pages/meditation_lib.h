#pragma once
// The interventions media: the catalogue of guided audio, podcasts, music,
// videos and education videos with its local media folder, its
// synchronisation with the cloud file store and the current selection; and
// the interventions page "MT" that browses the catalogue as a fixed tree of
// groups and plays the chosen item (audio on channel 7, video in the
// platform's video view) with a clock above it.
//
// The catalogue comes from the shared store, which any installation can
// write, so its file names become local paths only through
// media::localFileName (one safe element inside "interventions/"), and the
// synchronisation deletes only files that the app itself put in that folder
// (listed in "interventionsOwned.json").
#include "platform/audio_mixer.h"
#include "platform/hook.h"
#include "platform/scope.h"
#include "platform/video.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct AppState;
class ActivityIndicator;

namespace plat {
class Platform;
class Group;
class Image;
class Rect;
class Text;
class ScrollView;
} // namespace plat
namespace cloud {
class dropboxapi;
}
namespace tavrik {
class TavrikLib;
class SpriteButton;
} // namespace tavrik

namespace pages {

namespace media {

inline constexpr const char* kCatalogueFile = "interventionMedia.json";
inline constexpr const char* kLastMediaFile = "lastMedia.json";
inline constexpr const char* kNewCatalogueFile = "interventions_new.json";
inline constexpr const char* kOwnedFile = "interventionsOwned.json";
inline constexpr const char* kFolder = "interventions";
inline constexpr const char* kResourceCatalogue = "interventionMedia.txt";
inline constexpr const char* kCloudCatalogue = "/globals/media/interventions19.json";
inline constexpr const char* kCloudMediaFolder = "/globals/media/newInterventions/";
inline constexpr const char* kFallbackId = "wel_med_1";

// The media files that come with the app (stored with an extra ".txt").
const QStringList& resourceMedia();

// A catalogue file name as one safe name inside the media folder, or empty
// when it can't be one (empty, or hidden: beginning with ".").
QString localFileName(const QString& file);

// The fixed tree of main groups and their sub-groups, in display order.
const std::vector<std::pair<QString, QStringList>>& groupTree();

// The one item used when neither the stored nor the resource catalogue can be read.
QJsonObject builtInItem();

// The queue of a synchronisation: catalogue items, in order, whose file is
// not among the local names and which are not streamed ("remote").
QStringList filesToDownload(const QJsonArray& catalogue, const QStringList& localNames);

} // namespace media

class MeditationLib {
public:
    struct Layout {
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        double topBarHeight = 35;
        double bottomBarHeight = 50;
        bool isSimulator = false;
    };
    struct Deps {
        plat::Platform& platform;           // display, scheduler, storage, audio
        AppState& state;
        cloud::dropboxapi& dropbox;         // the published catalogue and media
        tavrik::TavrikLib& toolkit;         // dialogs, toasts, sprite buttons
        ActivityIndicator& busy;
        std::function<bool()> isSampling;   // a headband session runs
        // What the video view may use; unset: the machine is probed.
        std::optional<plat::VideoEnvironment> videoEnvironment;
        Layout layout = {};
    };
    // A synchronisation's end: nothing on success, else a short failure text.
    using SyncDone = std::function<void(const std::optional<QString>& failure)>;
    static constexpr int kAudioChannel = 7;
    static constexpr int kDownloadSpacingMs = 100;

    explicit MeditationLib(Deps deps);
    ~MeditationLib();
    MeditationLib(const MeditationLib&) = delete;
    MeditationLib& operator=(const MeditationLib&) = delete;

    // --- the catalogue ---
    // The load-time work: catalogue, media folder, the app's own media, durations, the last selection.
    void load();
    const QJsonArray& catalogue() const { return catalogue_; }
    const QJsonObject& selectedMedia() const { return selectedMedia_; }
    const plat::VideoPlayer* videoView() const { return video_.data(); }
    int videoReadyCount() const { return videoReady_; }
    void setCurrentMedia(const QString& id);
    bool setVideoFileByName(const QString& name);
    QString getSelectedMediaName() const;
    QString getSelectedMediaId() const;
    QString getMediaTextName(const QString& file) const;
    QString getMediaFileName(const QString& name) const;
    bool mediaNameExists(const QString& name) const;
    // Whether the item's file is in the local media folder.
    bool hasLocalFile(const QJsonObject& item) const;
    // Fetches one media file behind the busy overlay; done(true) on success.
    void downloadMediaFile(const QString& file, std::function<void(bool ok)> done);
    // Makes sure the item with this id (or, failing that, this name) can be
    // played: true at once when its file is here or it streams; otherwise it
    // is downloaded, a failure offered again ("Retry Now?"), and done(false)
    // when it stays missing or no item matches. Called back once.
    void makeSureMediaIsAvailable(const QString& ref, std::function<void(bool available)> done);
    // The synchronisation with the shared store (redraw: the browse area afterwards).
    void downloadMedia(bool redraw, SyncDone done = {});
    void openPage();
    void updateMediaSet(SyncDone done);
    bool isSyncing() const { return syncing_; }

    // --- the page ---
    void build(plat::Group& page);
    void onShow();
    void onHide();
    void drawRadioGroup();
    void audioButtonClickEnded();
    void stopAudio();
    void startAudio();
    void stopVideoPlaying();
    void setVideoVisibility(bool visible);
    void exitScreen();
    // The browse area: open a sub-group, choose a card (as a tap does).
    void openSubGroup(const QString& mainGroup, const QString& subGroup);
    void onMediaSelected(const QString& id);
    void backPressed();
    void showEducationHowToPopup();
    QString audioButtonSequence() const;
    QString audioButtonLabel() const;
    QString clockText() const;
    // One logged second of a headband session: counts it while media plays.
    QStringList countLoggedSecond();
    // The page's fields for the automation driver's state record.
    QJsonObject dumpState() const;

    // --- fields other modules read (and the assessment run writes) ---
    bool isSessionRunning = false;
    int sessionCounter = 0;
    int sessionDuration = 0;
    int playMediaDuration = 1;
    QString selectedInterventionMedia;
    bool videoIsPlaying = false;
    QString selectedMainGrp, selectedSubGrp;

private:
    QJsonObject itemById(const QString& id) const;
    QString localPath(const QJsonObject& item) const;   // "interventions/<safe name>", or empty
    void saveCatalogue();
    void fillDurations();
    void copyResourceMedia();
    QStringList ownedFiles() const;
    void setOwned(const QString& name, bool owned);
    void syncStep(bool redraw);
    void finishSync(bool redraw, const std::optional<QString>& failure, bool redrawAndFill);
    void startDownloads(bool redraw, const QStringList& queue);
    void onDownloadReply(bool redraw, bool ok);
    void selectItem(const QJsonObject& item);
    void setButton(const QString& sequence, const QString& label);
    void playAudioItem();
    void pauseAudioItem();
    void onAudioEnded();
    void playSelectedVideo();
    void videoDone();
    void startClock();
    void stopClock();
    void updateBack();
    void drawStage2();
    QString titleFor(const QString& main, const QString& sub) const;

    Deps deps_;
    std::vector<plat::HookHandle> hooks_;
    QJsonArray catalogue_;
    QJsonObject selectedMedia_;
    QJsonObject lastSelection_;

    // the synchronisation under way
    bool syncing_ = false;
    bool syncRedraw_ = false;
    std::vector<SyncDone> syncCallbacks_;
    int remaining_ = 0, failed_ = 0;
    int generation_ = 0;   // replies of an earlier round are not counted
    int lastPercent_ = -1; // the download progress last shown

    // the page
    QPointer<plat::Group> page_;
    QPointer<plat::Text> clock_;
    QPointer<plat::Group> back_;
    QPointer<plat::Group> radioGroup_;
    QPointer<plat::ScrollView> scroll_;
    QPointer<plat::Group> groupList_;
    QPointer<plat::Group> stage2_;
    QPointer<plat::Group> explainer_;
    QPointer<plat::Group> nowPlaying_;
    QPointer<plat::Text> nowPlayingTitle_, nowPlayingName_;
    QPointer<plat::VideoPlayer> video_;
    tavrik::SpriteButton* playBtn_ = nullptr;
    QString buttonSequence_ = QStringLiteral("default");
    QString buttonLabel_ = QStringLiteral("Play");
    plat::SoundHandle audioSrc_;
    int audioChannel_ = 0;
    plat::TimerHandle clockTimer_;
    plat::TimerHandle tilesArmed_;
    plat::TimerHandle fadeTimer_;
    bool tilesReady_ = false;
    bool hiddenShown_ = false;
    int clockTaps_ = 0;
    qint64 lastTapMs_ = 0;
    qint64 lastSecondSeen_ = 0;
    int shownSeconds_ = 0;
    bool countDown_ = false;
    int videoReady_ = 0;    // "ready" reports of video views, for the state record

    QObject lifeline_;    // ends the cloud replies' callbacks with the module
    plat::Scope scope_;   // last: the downloads' spacing, the clock, the audio fade, the page's delays
};

} // namespace pages
