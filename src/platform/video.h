#pragma once
// A video player in the display tree: Qt Multimedia where its back end can
// run here, otherwise a clear "cannot play" panel. Qt's media player crashes
// in its constructor when the gstreamer back end lacks its plugins, and on
// the ffmpeg back end when it is given an audio output with no device, so
// the machine is looked at first and the player is only made when safe.
#include "platform/controls.h"

#include <optional>

class QIODevice;
class QMediaPlayer;
class QNetworkAccessManager;
class QNetworkReply;
class QVideoSink;

namespace plat {

// What the machine offers for playing video.
struct VideoEnvironment {
    QString backend;                    // "gstreamer" or "ffmpeg"; empty when none is found
    bool backendPluginFound = false;    // Qt's multimedia plugin for that back end
    bool gstreamerBaseFound = false;    // gstreamer1.0-plugins-base (playback elements)
    bool gstreamerGoodFound = false;    // gstreamer1.0-plugins-good (autodetected sinks, demuxers)
    bool audioOutputFound = false;      // a sound device exists
};

struct VideoDecision {
    bool canPlay = false;
    bool withAudio = false;             // attach an audio output to the player
    QString reason;                     // why not, or what is left out
};

// Looks at the machine (plugin folders and sound devices); makes no player.
VideoEnvironment probeVideoEnvironment();
// Whether a player can be made safely in that environment, and how.
VideoDecision decideVideoPlayback(const VideoEnvironment& env);

struct VideoEvent {
    QString phase;                      // "ready", "ended", "failed"
    QString errorMessage;
};
using VideoListener = std::function<void(const VideoEvent&)>;

// Whether an address may be streamed: only https, so that what plays is
// what the address's owner sends. `why` gets the reason of a refusal.
bool isStreamAddress(const QString& url, QString* why = nullptr);

// The body of a GET of an https address, read as it arrives (a sequential
// device for the player). Another address is refused and nothing is
// requested. The stream trusts what the process's TLS configuration trusts.
class MediaStream : public QObject {
    Q_OBJECT
public:
    explicit MediaStream(const QString& url, QObject* parent = nullptr);
    ~MediaStream() override;
    bool refused() const { return reply_ == nullptr; }
    // The refusal, or the network's error once one happened; empty otherwise.
    QString error() const { return error_; }
    QIODevice* device() const;
    bool isFinished() const;

signals:
    void failed(const QString& message);

private:
    QNetworkAccessManager* nam_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    QString error_;
};

struct VideoOptions {
    QString id;
    double x = 0, y = 0;                // centre
    double width = 320, height = 180;
    VideoListener listener;
    std::optional<VideoEnvironment> environment;   // unset: probe the machine
};

class VideoPlayer : public Control {
    Q_OBJECT
public:
    static VideoPlayer* create(Display& display, Group* parent, VideoOptions options);

    bool canPlay() const { return decision_.canPlay; }
    const VideoDecision& decision() const { return decision_; }

    // Loads a local file (a resource name or a path). In the cannot-play
    // state this reports "failed" on the scheduler.
    void load(const QString& file);
    // Plays the stream of an https address (isStreamAddress); another
    // address, a network error or the cannot-play state report "failed".
    void loadStream(const QString& url);
    const MediaStream* stream() const { return stream_; }
    void play();
    void pause();
    void seek(qint64 ms);
    qint64 currentTime() const;
    bool isPlaying() const;
    QMediaPlayer* player() const { return player_; }
    ~VideoPlayer() override;

private:
    VideoPlayer(Display& d, Group* parent, VideoOptions o);
    void showCannotPlay();
    void later(VideoEvent e);

    VideoOptions opts_;
    VideoDecision decision_;
    class FrameItem;
    FrameItem* frameItem_ = nullptr;   // a child item of the group's item that draws the latest frame
    QMediaPlayer* player_ = nullptr;
    QVideoSink* sink_ = nullptr;
    MediaStream* stream_ = nullptr;
    bool playing_ = false;
};

} // namespace plat
