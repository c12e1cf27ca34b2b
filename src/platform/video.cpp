/*
 * Checks which media back end is installed, builds a player control to suit, and feeds it local
 * files or https streams. The probe fills in an environment, the decision turns that into yes or
 * no with a reason, and the constructor then either wires up a Qt player or draws a message panel.
 * Without a player its pointer stays null, which the playback methods test before acting. Decoded
 * frames go from the video sink to a graphics item that repaints. Refusals found at once are
 * reported through the scheduler; later errors reach the listener from the player's or the
 * stream's signals.
 */
#include "platform/video.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>
#include <QLibraryInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QUrl>

namespace plat {

namespace {

// Folders from the environment come first, Qt's library folder last. Empty parts are skipped, so
// "/a::/b" gives "/a" and "/b"; an empty part would otherwise mean the current directory.
QStringList gstreamerPluginDirs() {
    QStringList dirs;
    for (const char* var : {"GST_PLUGIN_PATH_1_0", "GST_PLUGIN_PATH", "GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH"}) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty()) dirs << v.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    }
    dirs << QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/gstreamer-1.0");
    return dirs;
}

// One hit in any folder is enough: "playback" looks for libgstplayback.so in each folder in turn.
bool gstreamerPlugin(const QStringList& dirs, const QString& name) {
    for (const QString& d : dirs)
        if (QFileInfo::exists(QDir(d).filePath(QStringLiteral("libgst%1.so").arg(name)))) return true;
    return false;
}

} // namespace

VideoEnvironment probeVideoEnvironment() {
    VideoEnvironment env;
    const QString pluginDir = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/multimedia");
    auto hasBackend = [&](const QString& b) {
        return QFileInfo::exists(QDir(pluginDir).filePath(QStringLiteral("lib%1mediaplugin.so").arg(b)));
    };
    const QString chosen = qEnvironmentVariable("QT_MEDIA_BACKEND");
    // A set QT_MEDIA_BACKEND wins even when its plugin is absent: nothing falls back to another
    // back end, and the decision then refuses. When it is unset, gstreamer is taken before ffmpeg
    // if both plugins exist.
    if (!chosen.isEmpty()) env.backend = chosen;
    else if (hasBackend(QStringLiteral("gstreamer"))) env.backend = QStringLiteral("gstreamer");
    else if (hasBackend(QStringLiteral("ffmpeg"))) env.backend = QStringLiteral("ffmpeg");
    env.backendPluginFound = !env.backend.isEmpty() && hasBackend(env.backend);
    const QStringList dirs = gstreamerPluginDirs();
    env.gstreamerBaseFound = gstreamerPlugin(dirs, QStringLiteral("playback"));
    env.gstreamerGoodFound = gstreamerPlugin(dirs, QStringLiteral("autodetect"));
    // Asking for devices loads the back end, which is only safe once its
    // plugins are known to be there.
    if (decideVideoPlayback(env).canPlay) env.audioOutputFound = !QMediaDevices::audioOutputs().isEmpty();
    return env;
}

// Works from its argument alone, without looking at the machine. The reason stays empty only when
// both picture and sound are available.
VideoDecision decideVideoPlayback(const VideoEnvironment& env) {
    VideoDecision d;
    if (env.backend.isEmpty() || !env.backendPluginFound) {
        d.reason = QStringLiteral("no media back end is installed");
        return d;
    }
    if (env.backend == QLatin1String("gstreamer")) {
        if (!env.gstreamerBaseFound || !env.gstreamerGoodFound) {
            d.reason = QStringLiteral("the gstreamer plugins (base and good) are missing");
            return d;
        }
    } else if (env.backend != QLatin1String("ffmpeg")) {
        // Only a name whose plugin file exists gets this far, since the first test has turned away
        // the others.
        d.reason = QStringLiteral("unknown media back end '%1'").arg(env.backend);
        return d;
    }
    // Sound has no part in canPlay. The probe relies on this: it calls here while audioOutputFound
    // is still false, to learn whether it may ask for devices.
    d.canPlay = true;
    d.withAudio = env.audioOutputFound;
    if (!d.withAudio) d.reason = QStringLiteral("no sound device: the video plays without sound");
    return d;
}

// Draws the latest decoded frame, scaled into the player's rect.
class VideoPlayer::FrameItem final : public QGraphicsItem {
public:
    FrameItem(QGraphicsItem* parent, QRectF r) : QGraphicsItem(parent), rect(r) {}
    QRectF boundingRect() const override { return rect; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        // Until the first frame arrives nothing is drawn, and the black rectangle behind shows.
        if (frame.isNull()) return;
        // The frame keeps its shape and is centred: 1920x1080 in a 320x240 rect scales to 320x180,
        // leaving 30 units free above and below.
        const QSizeF s = QSizeF(frame.size()).scaled(rect.size(), Qt::KeepAspectRatio);
        p->drawImage(QRectF(rect.center() - QPointF(s.width() / 2, s.height() / 2), s), frame);
    }
    QRectF rect;
    QImage frame;
};

VideoPlayer* VideoPlayer::create(Display& display, Group* parent, VideoOptions options) {
    return new VideoPlayer(display, parent, std::move(options));
}

// The base class reads o.id before o is moved into opts_, because bases are initialised before
// members.
VideoPlayer::VideoPlayer(Display& d, Group* parent, VideoOptions o) : Control(d, parent, o.id), opts_(std::move(o)) {
    group_->setPos(opts_.x, opts_.y);
    Rect* bg = d.newRect(group_, 0, 0, opts_.width, opts_.height);
    bg->setFillColor(0, 0, 0);
    decision_ = decideVideoPlayback(opts_.environment ? *opts_.environment : probeVideoEnvironment());
    if (!decision_.canPlay) {
        // Returning here leaves frameItem_, player_ and sink_ null for the life of the control.
        showCannotPlay();
        return;
    }
    // The group's origin is the centre of the video, so a 320x180 player gets a rect from (-160,
    // -90) to (160, 90).
    frameItem_ = new FrameItem(group_->item(), QRectF(-opts_.width / 2, -opts_.height / 2, opts_.width, opts_.height));
    player_ = new QMediaPlayer(this);
    if (decision_.withAudio) player_->setAudioOutput(new QAudioOutput(player_));
    sink_ = new QVideoSink(this);
    player_->setVideoSink(sink_);
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) {
        // frameItem_ is a raw pointer, cleared only in the destructor, so alive() has to be tested
        // before it is used.
        if (!alive() || !frameItem_) return;
        frameItem_->frame = f.toImage();
        frameItem_->update();
    });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (!alive() || !opts_.listener) return;
        if (s == QMediaPlayer::LoadedMedia) call("video", [&] { opts_.listener({QStringLiteral("ready"), {}}); });
        if (s == QMediaPlayer::EndOfMedia) {
            playing_ = false;
            call("video", [&] { opts_.listener({QStringLiteral("ended"), {}}); });
        }
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& message) {
        playing_ = false;
        if (alive() && opts_.listener) call("video", [&] { opts_.listener({QStringLiteral("failed"), message}); });
    });
}

VideoPlayer::~VideoPlayer() {
    // The frame item went with the group's item; stop the player before the sink goes.
    frameItem_ = nullptr;
    // The group is going: the player's last status changes (stop() sends
    // some at once) must not reach this half-destroyed control.
    if (player_) {
        player_->disconnect(this);
        if (sink_) sink_->disconnect(this);
        player_->stop();
        // Detaches the player from the network reply, which belongs to stream_ and is destroyed
        // with it.
        player_->setSourceDevice(nullptr);
    }
    if (stream_) stream_->disconnect(this);
}

void VideoPlayer::showCannotPlay() {
    TextOptions t;
    t.text = QStringLiteral("Cannot play video");
    t.fontSize = 15;
    t.bold = true;
    t.align = QStringLiteral("center");
    Text* title = display_.newText(group_, t);
    title->setPos(0, -10);
    title->setFillColor(1, 1, 1);
    TextOptions r;
    r.text = decision_.reason;
    r.fontSize = 10;
    r.align = QStringLiteral("center");
    // Leaves a margin of 10 on each side but never goes below 40: a width of 320 gives 300, a
    // width of 50 gives 40.
    r.width = std::max(40.0, opts_.width - 20);
    Text* why = display_.newText(group_, r);
    why->setPos(0, 14);
    why->setFillColor(0.75, 0.75, 0.75);
}

// Lets the caller return before its listener runs. The event is copied into the task, and alive()
// is tested again when it runs, since the control may have gone by then.
void VideoPlayer::later(VideoEvent e) {
    if (!opts_.listener) return;
    scope_.later([this, e] {
        if (alive() && opts_.listener) call("video", [&] { opts_.listener(e); });
    });
}

void VideoPlayer::load(const QString& file) {
    if (!player_) {
        later({QStringLiteral("failed"), QStringLiteral("cannot play video: %1").arg(decision_.reason)});
        return;
    }
    const QString path = display_.resolveFile(file);
    // A missing file is reported before the player is touched, so the source it already had stays
    // in place.
    if (!QFileInfo(path).isFile()) {
        later({QStringLiteral("failed"), QStringLiteral("no such file: %1").arg(path)});
        return;
    }
    player_->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool isStreamAddress(const QString& url, QString* why) {
    const QUrl u(url, QUrl::StrictMode);
    const bool ok = u.isValid() && u.scheme() == QLatin1String("https") && !u.host().isEmpty();
    if (!ok && why) *why = QStringLiteral("only https addresses are streamed");
    return ok;
}

MediaStream::MediaStream(const QString& url, QObject* parent) : QObject(parent) {
    // A refusal leaves reply_ null, which refused() tests, so device() returns null and
    // isFinished() false.
    if (!isStreamAddress(url, &error_)) return;
    nam_ = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(url)};
    // A redirect may not leave https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = nam_->get(request);
    // error_ is stored before the signal goes out, so a slot that calls error() already sees the
    // new text.
    connect(reply_, &QNetworkReply::errorOccurred, this, [this](QNetworkReply::NetworkError) {
        error_ = reply_->errorString();
        emit failed(error_);
    });
    connect(reply_, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
        // Never ignored: the reply then fails with the first error.
        if (!errors.isEmpty()) error_ = errors.first().errorString();
    });
}

MediaStream::~MediaStream() {
    if (reply_) {
        // abort() can emit errorOccurred at once; disconnecting first keeps that from reaching
        // this object while it is being destroyed.
        reply_->disconnect(this);
        reply_->abort();
    }
}

QIODevice* MediaStream::device() const { return reply_; }

bool MediaStream::isFinished() const { return reply_ && reply_->isFinished(); }

void VideoPlayer::loadStream(const QString& url) {
    QString why;
    // The address is tested before the player, so a bad address gets its own reason even where
    // video cannot play.
    if (!isStreamAddress(url, &why)) {
        later({QStringLiteral("failed"), why});
        return;
    }
    if (!player_) {
        later({QStringLiteral("failed"), QStringLiteral("cannot play video: %1").arg(decision_.reason)});
        return;
    }
    delete stream_;
    stream_ = new MediaStream(url, this);
    connect(stream_, &MediaStream::failed, this, [this](const QString& message) {
        playing_ = false;
        if (alive() && opts_.listener) call("video", [&] { opts_.listener({QStringLiteral("failed"), message}); });
    });
    // The data comes from the device; the address only helps the player to recognise the kind of
    // media.
    player_->setSourceDevice(stream_->device(), QUrl(url));
}

void VideoPlayer::play() {
    if (!player_) return;
    // Records what was asked for, not the player's own state, so isPlaying() is true even while
    // media is still loading. Errors and pause() clear it.
    playing_ = true;
    player_->play();
}

void VideoPlayer::pause() {
    if (!player_) return;
    playing_ = false;
    player_->pause();
}

void VideoPlayer::seek(qint64 ms) {
    if (player_) player_->setPosition(ms);
}

qint64 VideoPlayer::currentTime() const { return player_ ? player_->position() : 0; }

bool VideoPlayer::isPlaying() const { return player_ && playing_; }

} // namespace plat
