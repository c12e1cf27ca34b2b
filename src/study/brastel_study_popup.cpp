/*
 * Plays one study session on top of the study page: an optional introduction video, three recorded
 * audio sprints, a note and a score gauge. brastel_study_popup builds the frame and starts the
 * video or playSprint, which gets the track through a file cache; loadTrack then starts the
 * recording and the sound, and onTrackEnded steps on to the next sprint or the note. While a
 * sprint records, hooks in AppState deliver the seconds and outside stops. Callbacks can arrive
 * after the player has moved on, so the steps test open_, video_ or recording_ first, and close
 * clears its flags before it releases the media.
 */
#include "study/brastel_study_popup.h"

#include "cloud/brastelStudyModal.h"
#include "core/AppState.h"
#include "core/activityIndicator.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "study/MidiFeedbackPlayer.h"
#include "study/brastel_study.h"
#include "training/FocusSessionScoring.h"

#include <QFile>
#include <QJsonDocument>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace study {

namespace {
// Indexed from 0, while sprint_ runs from 1 to 3.
const char* const kSprintNames[] = {"Pre", "Focus", "Post"};

// Decides in several places whether a name goes through the download cache or is taken as a local
// file. Other schemes count as local.
bool isWeb(const QString& s) {
    const QString scheme = QUrl(s).scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Negative seconds show as 00:00, and minutes do not roll over into hours: 3725 gives 62:05.
QString mmss(int seconds) {
    seconds = std::max(0, seconds);
    return QString::asprintf("%02d:%02d", seconds / 60, seconds % 60);
}

// Accepts a null object, and leaves the colour alone when the palette does not know the name.
void fill(plat::DisplayObject* o, const char* colour) {
    if (!o) return;
    if (const auto c = tavrik::getColor(QString::fromLatin1(colour))) o->setFillColor((*c)[0], (*c)[1], (*c)[2]);
}
} // namespace

BrastelStudyPopup::BrastelStudyPopup(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

// Does not go through close(), so none of the study page's callbacks run during destruction.
BrastelStudyPopup::~BrastelStudyPopup() {
    // The app is going: the track stops; the record keeps what its last store wrote.
    if (open_ && channel_ > 0) deps_.platform.audio().stop(channel_);
    // The flag lives in AppState; left set, it would keep a later player from opening.
    if (open_) deps_.state.isBrastelStuadyPopupOpen = false;
    if (group_) group_->removeSelf();
    if (video_) video_->group()->removeSelf();
}

// --- the media list --------------------------------------------------------

std::optional<QJsonObject> BrastelStudyPopup::mediaEntry(int session) const {
    // Compares against week_, so brastel_study_popup has to set that before calling this.
    plat::Storage& storage = deps_.platform.storage();
    std::optional<QByteArray> bytes;
    // A given path replaces the app's own list altogether: if that file cannot be opened, the
    // built-in list is not tried and the result is empty.
    if (!deps_.mediaList.isEmpty()) {
        QFile f(deps_.mediaList);
        if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    } else if (const auto text = storage.readText(QString::fromLatin1(kMediaList), plat::Folder::Resource)) {
        bytes = text->toUtf8();
    }
    if (!bytes) return std::nullopt;
    // Text that is not valid JSON gives an empty array here, which ends like a session that is not
    // listed.
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject e = v.toObject();
        if (e.value(QLatin1String("week")).toInt() == week_ && e.value(QLatin1String("session")).toInt() == session)
            return e;
    }
    return std::nullopt;
}

// Turns a link from the media list into an address: web links and empty ones pass unchanged, other
// names are joined to the base address with a single slash between them, and without a base they
// are looked up in the app's study folder.
QString BrastelStudyPopup::resolve(const QString& link) const {
    if (link.isEmpty() || isWeb(link)) return link;
    if (!deps_.mediaBaseUrl.isEmpty()) {
        QString base = deps_.mediaBaseUrl;
        if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
        return base + link;
    }
    // The app's own copy; a name that leaves the study folder is none.
    if (link.contains(QLatin1String(".."))) return {};
    return deps_.platform.storage().path(QStringLiteral("study/") + link, plat::Folder::Resource);
}

// The media cache: a file of that name in the documents folder is used as it
// is; otherwise the address is downloaded into it (whole or not at all: the
// download goes to a temporary name first). A local address is its own file.
void BrastelStudyPopup::fetch(const QString& link, const QString& file, std::function<void(const QString&)> done) {
    // done gets a usable path, or an empty string on failure. For local, cached or refused names
    // it runs before fetch returns; after a download it runs later, so callers must be ready for
    // both.
    plat::Storage& storage = deps_.platform.storage();
    const QString address = resolve(link);
    if (address.isEmpty()) return done({});
    if (!isWeb(address)) return done(QFile::exists(address) ? address : QString());
    // A name with a folder in it or "..": none of ours.
    if (file.isEmpty() || file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) ||
        file.contains(QLatin1String("..")))
        return done({});
    if (storage.exists(file)) return done(storage.path(file));
    if (deps_.busy) deps_.busy->start();
    plat::HttpOptions o;
    o.timeoutSeconds = 120;
    o.response = plat::HttpDownload{.filename = file, .baseDirectory = storage.folder(plat::Folder::Documents)};
    download_ = deps_.platform.http().request(
        address, QStringLiteral("GET"),
        guard([this, file, done = std::move(done)](const plat::HttpEvent& e) {
            // Cleared before done runs, because done may start another download whose id has to
            // stay in download_.
            download_ = 0;
            if (deps_.busy) deps_.busy->stop();
            plat::Storage& st = deps_.platform.storage();
            // Success needs a 2xx status and the file in place; an error page or a missing file is
            // reported as an empty path.
            const bool ok = !e.isError && e.status >= 200 && e.status < 300 && st.exists(file);
            done(ok ? st.path(file) : QString());
        }),
        std::move(o));
}

// --- opening ---------------------------------------------------------------

plat::Group* BrastelStudyPopup::brastel_study_popup(int session, int sprint, bool resumed, int resumedSeconds) {
    AppState& st = deps_.state;
    // Checks both the flag shared through AppState and this object's own state, before anything is
    // changed.
    if (st.isBrastelStuadyPopupOpen || open_) return nullptr;
    st.isBrastelStuadyPopupOpen = true;
    open_ = true;
    session_ = session;
    sprint_ = std::clamp(sprint, 1, 3);
    resumed_ = resumed;
    resumedSeconds_ = resumed ? std::max(0, resumedSeconds) : 0;
    if (deps_.hideStudyGroup) deps_.hideStudyGroup();
    week_ = weekOf(session);

    plat::Group* parent = deps_.studyGroup ? deps_.studyGroup() : nullptr;
    group_ = deps_.platform.display().newGroup(parent);
    group_->id = QStringLiteral("studyPlayer");
    // Installed before the media lookup, so the hook can also close the bare frame of a session
    // that has no media.
    openHooks_.push_back(st.closeBrastelSessionPopup.install([this] { close(); }));
    buildFrame();

    const auto entry = mediaEntry(session);
    if (!entry) {
        // Nothing to play: the bare frame stays until the back arrow.
        releaseMedia();
        return nullptr;
    }
    media_ = *entry;
    // The level goes out without its space, "Vorel 2" as "Vorel2".
    st.currentFocusLevel = levelName(session).remove(QLatin1Char(' '));
    const QString intro = media_.value(QLatin1String("introLink")).toString();
    // A resumed session skips the video and goes straight to the paused sprint.
    if (!intro.isEmpty() && !resumed_) {
        playIntro(intro);
    } else {
        resetProgress();
        playSprint();
    }
    return group_;
}

void BrastelStudyPopup::buildFrame() {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    frame_ = d.newGroup(group_);

    // The time badge, top right, under the main screen's top bar.
    const double top = deps_.topBarHeight + 28;
    auto* badge = d.newRoundedRect(frame_, W - 55, top, 90, 28, 14);
    badge->setFillColor(1, 1, 1, 0.15);
    badge->id = QStringLiteral("studyTimeBadge");
    auto* clock = d.newImageRect(frame_, QStringLiteral("images/time.png"), 14, 14);
    clock->setPos(W - 85, top);
    clock->id = QStringLiteral("studyClockIcon");
    clockTxt_ = d.newText(frame_, QStringLiteral("00:00"), W - 48, top, deps_.font, 13);
    clockTxt_->id = QStringLiteral("studyClock");

    // The sprint row: three circles joined by lines.
    circles_.clear();
    marks_.assign(3, nullptr);
    const double rowLeft = 30, rowRight = W - 130;
    for (int i = 0; i < 3; ++i) {
        // The three centres are spread evenly between the margins: with W = 320 they are 30, 110
        // and 190. The circles have radius 10, so the lines run from 40 to 100 and from 120 to
        // 180, edge to edge.
        const double cx = rowLeft + (rowRight - rowLeft) * i / 2.0;
        if (i > 0) {
            const double px = rowLeft + (rowRight - rowLeft) * (i - 1) / 2.0;
            auto* line = d.newLine(frame_, px + 10, top, cx - 10, top);
            line->setStrokeColor(1, 1, 1, 0.6);
            line->setStrokeWidth(2);
        }
        auto* c = d.newCircle(frame_, cx, top, 10);
        c->id = QStringLiteral("sprintCircle%1").arg(i + 1);
        c->setStrokeWidth(2);
        c->setStrokeColor(1, 1, 1);
        c->setFillColor(0, 0, 0, 0);
        circles_.emplace_back(c);
        auto* label = d.newText(frame_, QString::fromLatin1(kSprintNames[i]), cx, top + 22, deps_.font, 11);
        label->id = QStringLiteral("sprintLabel%1").arg(i + 1);
    }

    // The controls: the slider with the elapsed time and the duration.
    controls_ = d.newGroup(frame_);
    controls_->id = QStringLiteral("studyControls");
    const double sy = H - 40;
    elapsedTxt_ = d.newText(controls_, QStringLiteral("00:00"), 20, sy - 22, deps_.font, 11);
    elapsedTxt_->setAnchor(0, 0.5);
    elapsedTxt_->id = QStringLiteral("studyElapsed");
    durationTxt_ = d.newText(controls_, QStringLiteral("00:00"), W - 20, sy - 22, deps_.font, 11);
    durationTxt_->setAnchor(1, 0.5);
    durationTxt_->id = QStringLiteral("studyDuration");
    plat::SliderOptions so;
    so.id = QStringLiteral("studySlider");
    so.x = W / 2;
    so.y = sy;
    so.length = W - 40;
    so.value = 0;
    so.listener = [this](plat::SliderEvent& e) { onSlider(e.phase, e.value); };
    slider_ = plat::Slider::create(d, controls_, std::move(so));
    updateSprintRow();
    showControls();
}

// Sprints before the current one show finished; the current one filled.
void BrastelStudyPopup::updateSprintRow() {
    plat::Display& d = deps_.platform.display();
    for (int i = 0; i < int(circles_.size()); ++i) {
        plat::Circle* c = circles_[size_t(i)];
        if (!c) continue;
        // With sprint_ at 2, circle 1 is filled and checked, circle 2 is filled and circle 3 stays
        // empty. onTrackEnded calls this with sprint_ at 4 for a moment, which checks all three.
        const bool finished = i + 1 < sprint_;
        if (finished || i + 1 == sprint_) fill(c, "purpleLight");
        else c->setFillColor(0, 0, 0, 0);
        // The row is updated several times per session; a check mark that already exists is not
        // added again.
        if (finished && !marks_[size_t(i)]) {
            auto* m = d.newImageRect(frame_, QStringLiteral("images/check_mark_icon.png"), 12, 12);
            m->setPos(c->x(), c->y());
            m->id = QStringLiteral("sprintCheck%1").arg(i + 1);
            marks_[size_t(i)] = m;
        }
    }
}

// --- the introduction video -------------------------------------------------

void BrastelStudyPopup::playIntro(const QString& link) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight(), top = deps_.topBarHeight;
    if (deps_.busy) deps_.busy->start();
    plat::VideoOptions o;
    o.id = QStringLiteral("studyIntroVideo");
    o.x = W / 2;
    o.y = top + (H - top) / 2;
    o.width = W;
    o.height = H - top;
    o.environment = deps_.videoEnvironment;
    o.listener = [this](const plat::VideoEvent& e) {
        // Events that come after endIntro or releaseMedia dropped the video are ignored.
        if (!video_) return;
        if (e.phase == QLatin1String("ready")) {
            if (deps_.busy) deps_.busy->stop();
            video_->play();
        } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("failed")) {
            // Removing the view inside its own listener is left to the next turn.
            scope_.later([this] { endIntro(); });
        }
    };
    // The video lives beside the player's group, which hides meanwhile.
    video_ = plat::VideoPlayer::create(d, deps_.studyGroup ? deps_.studyGroup() : nullptr, std::move(o));
    // The frame is already built and would otherwise show with the video; endIntro brings it back.
    if (group_) group_->setVisible(false);
    // The video is fetched through the media cache and played from the
    // documents folder, like the tracks: a later opening plays it at once.
    QString file = QUrl(resolve(link)).fileName();
    // The prefix keeps a cached video apart from a track that has the same file name. A local
    // video needs none, since fetch returns its own path without looking at this name.
    if (!file.isEmpty() && isWeb(resolve(link))) file = QStringLiteral("studyIntro_") + file;
    fetch(link, file, [this](const QString& path) {
        if (!open_ || !video_) return;
        if (path.isEmpty()) {
            scope_.later([this] { endIntro(); });
            return;
        }
        video_->load(path);
    });
}

void BrastelStudyPopup::endIntro() {
    // More than one event can queue this call, for instance a failure followed by an end. The
    // first call clears video_, so the sprint is started once.
    if (!open_ || !video_) return;
    if (deps_.busy) deps_.busy->stop();
    video_->group()->removeSelf();
    video_ = nullptr;
    if (group_) group_->setVisible(true);
    resetProgress();
    playSprint();
}

// --- a sprint ----------------------------------------------------------------

void BrastelStudyPopup::playSprint() {
    AppState& st = deps_.state;
    const QJsonObject m = media_.value(QLatin1String("sprints")).toArray().at(sprint_ - 1).toObject();
    if (deps_.chords) {
        // Chord feedback needs the user's setting, the Focus sprint and a session after the
        // fourth: session 5 can have it, session 4 cannot. In the other cases cleanup ends what an
        // earlier sprint may have set up.
        const bool chords = deps_.settings.getBool(QStringLiteral("brastelStudyMidiFeedbackOn"), false) &&
                            sprint_ == 2 && session_ > 4;
        if (chords) deps_.chords->init();
        else deps_.chords->cleanup();
    }
    // Set even when the sprint has no timeline, so that the previous sprint's does not stay in the
    // record.
    if (st.bsSession) st.bsSession->timeLine = m.value(QLatin1String("timeline")).toArray();
    resetProgress();
    updateSprintRow();
    showPoster(m.value(QLatin1String("posterImg")).toString());

    const QString link = m.value(QLatin1String("link")).toString();
    const QString file = m.value(QLatin1String("file")).toString();
    fetch(link, file, [this, link, file](const QString& path) {
        if (!open_) return;
        plat::Audio& audio = deps_.platform.audio();
        plat::SoundHandle sound = path.isEmpty() ? nullptr : audio.loadSound(path);
        // True just for a web track whose file is in the documents folder; a local track that
        // fails to load is therefore not deleted and not fetched again.
        const bool cached = !path.isEmpty() && isWeb(resolve(link)) && deps_.platform.storage().exists(file);
        if (!sound && cached) {
            // A damaged or cut copy in the cache: fetched once more.
            deps_.platform.storage().remove(file);
            // The second result goes directly to loadTrack, which does not retry, so a track that
            // stays unreadable ends in the toast there and not in a loop.
            fetch(link, file, [this](const QString& again) { loadTrack(again, true); });
            return;
        }
        track_ = sound;
        loadTrack(path, false);
    });
}

// fetchedNow tells whether the track still has to be loaded from path. After a first fetch
// playSprint has done that already and left the sound in track_.
void BrastelStudyPopup::loadTrack(const QString& path, bool fetchedNow) {
    if (!open_) return;
    plat::Audio& audio = deps_.platform.audio();
    if (fetchedNow) track_ = path.isEmpty() ? nullptr : audio.loadSound(path);
    if (!track_) {
        if (deps_.busy) deps_.busy->stop();
        if (deps_.toolkit) deps_.toolkit->toast(QStringLiteral("The session's audio could not be played. Please try again."));
        close();
        return;
    }
    duration_ = int(std::floor(track_->durationMs() / 1000.0));
    if (durationTxt_) durationTxt_->setText(mmss(duration_));
    // Recording starts before the sound, so recording_ is already set when the completion arrives;
    // onTrackEnded ignores a completion without it.
    startRecording();
    if (deps_.busy) deps_.busy->stop();
    channel_ = audio.play(track_, {.onComplete = guard([this](const plat::AudioCompleteEvent& e) {
                                       // A completion not flagged as completed, such as a cut-off
                                       // playback, must not count as a finished sprint.
                                       if (e.completed) onTrackEnded();
                                   })});
    // Has to follow startRecording, which sets elapsed_ to 0. The audio takes milliseconds, so a
    // sprint resumed at 45 seeks to 45000.
    if (channel_ > 0 && resumed_ && resumedSeconds_ > 0) {
        audio.seek(channel_, resumedSeconds_ * 1000.0);
        elapsed_ = resumedSeconds_;
        if (elapsedTxt_) elapsedTxt_->setText(mmss(elapsed_));
    }
}

void BrastelStudyPopup::showPoster(const QString& poster) {
    if (poster_) poster_->removeSelf();
    poster_ = nullptr;
    if (poster.isEmpty()) return;
    plat::Display& d = deps_.platform.display();
    // A poster that is not a web address is used as an image path as it stands, at a fixed size; a
    // downloaded one starts at 1 by 1 and gets its size in placePoster.
    if (!isWeb(poster)) {
        auto* img = d.newImageRect(frame_, poster, d.contentWidth() - 40, d.contentHeight() / 3);
        placePoster(img, false);
        return;
    }
    const QString file = QStringLiteral("posterImg_%1.png").arg(session_);
    plat::Storage& storage = deps_.platform.storage();
    auto show = [this](const QString& path) {
        if (!open_ || path.isEmpty() || !frame_) return;
        plat::Display& disp = deps_.platform.display();
        // An answer may arrive when a poster is already shown; the old one goes first, so that two
        // do not lie on top of each other.
        if (poster_) poster_->removeSelf();
        auto* img = disp.newImageRect(frame_, path, 1, 1);
        placePoster(img, true);
    };
    if (storage.exists(file)) return show(storage.path(file));
    // The poster has its own download, beside the track's.
    plat::HttpOptions o;
    o.response = plat::HttpDownload{.filename = file, .baseDirectory = storage.folder(plat::Folder::Documents)};
    // The ids are kept in a list so that releaseMedia can cancel what is still running.
    posterRequests_.push_back(deps_.platform.http().request(poster, QStringLiteral("GET"),
                                  guard([this, file, show](const plat::HttpEvent& e) {
                                      plat::Storage& st = deps_.platform.storage();
                                      if (!e.isError && e.status >= 200 && e.status < 300 && st.exists(file))
                                          show(st.path(file));
                                  }),
                                  std::move(o)));
}

void BrastelStudyPopup::placePoster(plat::Image* img, bool web) {
    if (!img) return;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    if (web) {
        // A downloaded poster at its own size, made smaller to fit (never larger).
        if (img->naturalWidth() > 0 && img->naturalHeight() > 0) img->setSize(img->naturalWidth(), img->naturalHeight());
        // The box is the full width by 70% of the height, 320 by 336 on a 320 by 480 screen.
        tavrik::TavrikLib::fitImage(img, W, H * 0.7, false);
    }
    img->setPos(W / 2, H / 2);
    img->id = QStringLiteral("studyPoster");
    // The controls hide themselves after a while; touching the poster is the way to bring them
    // back.
    img->addTouchListener([this](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("ended")) showControls();
        return true;
    });
    poster_ = img;
    // The poster was added to the frame after the controls, so they have to be raised above it
    // again.
    if (controls_) controls_->toFront();
}

void BrastelStudyPopup::startRecording() {
    AppState& st = deps_.state;
    // On another screen recording_ stays false and no hooks are installed, so the track's end is
    // ignored as well.
    if (st.curScreen != QLatin1String("BS")) return;
    recording_ = true;
    elapsed_ = 0;
    // Both hooks are in place before manualSessionControl runs at the end, so ticks of the session
    // it starts are not missed.
    timerHook_ = st.brastelStudyOnTimerUpdate.install([this](int s) { onTimerUpdate(s); });
    stopHook_ = st.brastelStudySessionStopped.install([this] { onSessionStoppedElsewhere(); });
    if (cloud::brastelStudyModal* rec = st.bsSession) {
        rec->addNewSprint();
        // A resumed sprint keeps its loaded samples and continues after them.
        if (!resumed_) rec->resetSessionData();
    }
    // A sprint records at the study's own skill level; the main screen
    // puts the user's pattern back when the sprint's session stops.
    if (st.setSkillLevelSlider) st.setSkillLevelSlider(kSkillLevel);
    // Written directly too, so the level holds even when no slider callback is set.
    st.currentPattern.baseLine = kSkillLevel;
    if (st.StartStop_btn.setLabel) st.StartStop_btn.setLabel(QStringLiteral("startManualSession"));
    if (st.manualSessionControl) st.manualSessionControl();
}

void BrastelStudyPopup::onTimerUpdate(int seconds) {
    if (!recording_) return;
    // Two counts run side by side: clock is the recorded time, elapsed_ the position in the track,
    // which a seek moves. After 50 seconds and a seek to 200, the next tick gives clock 51 and
    // elapsed_ 201.
    const int clock = seconds + (resumed_ ? resumedSeconds_ : 0);
    if (clockTxt_) clockTxt_->setText(mmss(clock));
    ++elapsed_;
    // During a drag elapsed_ goes on counting, but the text and the slider are left to the user's
    // finger.
    if (!dragging_) {
        elapsed_ = std::min(elapsed_, duration_);
        if (elapsedTxt_) elapsedTxt_->setText(mmss(elapsed_));
        if (slider_ && duration_ > 0) slider_->setValue(int(100.0 * elapsed_ / duration_));
    }
    cloud::brastelStudyModal* rec = deps_.state.bsSession;
    // Saves on multiples of 30 of the recorded time: resumed at 45, the first save comes at 60.
    if (rec && clock % 30 == 0) rec->saveToLocal();
    if (sprint_ == 2 && deps_.chords) deps_.chords->updateFocusScore(deps_.state.focusScoreLive);
}

void BrastelStudyPopup::onTrackEnded() {
    if (!recording_) return;
    AppState& st = deps_.state;
    if (deps_.chords) deps_.chords->muteAll();
    // Cleared here so that the next sprint starts at 0 and with fresh samples.
    resumed_ = false;
    resumedSeconds_ = 0;
    cloud::brastelStudyModal* rec = st.bsSession;
    if (rec) rec->setSprintAsFinished();
    timerHook_.reset();
    // The stop hook goes before stopSession is called. Otherwise this stop could be taken for one
    // from elsewhere, and onSessionStoppedElsewhere would close the player between two sprints.
    stopHook_.reset();
    if (st.stopSession) st.stopSession(false);
    recording_ = false;
    channel_ = 0;
    track_ = nullptr;
    if (rec) rec->saveToLocal();
    const int index = sprint_ - 1;
    // Pre and Focus are uploaded at once. Post waits for saveNote, so that its upload carries the
    // note.
    if (index <= 1) uploadRecord();
    ++sprint_;
    updateSprintRow();
    if (sprint_ <= 3) {
        // The record counts from 0: after Focus, index is 1 and currentSprint becomes 2, Post.
        if (rec) rec->currentSprint = index + 1;
        playSprint();
    } else {
        // Back into the range 1 to 3 after the row was drawn with 4.
        sprint_ = 3;
        openNote();
    }
}

// The sprint's session stopped by something other than the track's end or
// the back arrow (a suspend, a low battery, the fitting alert's stop): the
// sprint ends as a pause. Closing stores every sample so far at once, and the
// study page shows the session to resume from there.
void BrastelStudyPopup::onSessionStoppedElsewhere() {
    if (recording_) close();
}

void BrastelStudyPopup::uploadRecord() {
    cloud::brastelStudyModal* rec = deps_.state.bsSession;
    if (rec && deps_.upload) deps_.upload(rec->getApiPayload());
}

// Resets the position within the track only; the badge with the recorded time changes with the
// next tick.
void BrastelStudyPopup::resetProgress() {
    elapsed_ = 0;
    if (slider_) slider_->setValue(0);
    if (elapsedTxt_) elapsedTxt_->setText(QStringLiteral("00:00"));
}

// --- the controls ------------------------------------------------------------

bool BrastelStudyPopup::controlsVisible() const { return controls_ && controls_->isVisible(); }

void BrastelStudyPopup::setControlsVisible(bool on) {
    if (controls_) controls_->setVisible(on);
}

void BrastelStudyPopup::showControls() {
    setControlsVisible(true);
    // Each call starts the delay afresh; without the cancel an older timer would hide the controls
    // too early.
    scope_.cancel(controlsTimer_);
    controlsTimer_ = scope_.performWithDelay(kControlsMs, [this] {
        // The controls stay while the slider is held. Releasing it calls showControls again, which
        // starts a new delay.
        if (!dragging_) setControlsVisible(false);
    });
}

void BrastelStudyPopup::onSlider(const QString& phase, int value) {
    if (phase == QLatin1String("ended")) {
        dragging_ = false;
        if (track_ && channel_ > 0) {
            // The value is a percentage: 37 on a 600-second track seeks to second 222. The
            // recorded time is not touched.
            const int second = int(std::floor(duration_ * value / 100.0));
            deps_.platform.audio().seek(channel_, second * 1000.0);
            elapsed_ = second;
            if (elapsedTxt_) elapsedTxt_->setText(mmss(elapsed_));
        }
        showControls();
        return;
    }
    dragging_ = true;
    // While dragging, the time is only previewed; the sound moves on release.
    if (elapsedTxt_) elapsedTxt_->setText(mmss(int(std::floor(duration_ * value / 100.0))));
}

// --- the note and the report -------------------------------------------------

void BrastelStudyPopup::openNote() {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    noteGrp_ = d.newGroup(group_);
    noteGrp_->id = QStringLiteral("studyNote");
    auto* veil = d.newRect(noteGrp_, W / 2, H / 2, W, H);
    veil->setFillColor(0, 0, 0, 0.8);
    // The veil takes touches and taps, so the poster and the slider behind it do not react while
    // the note is open.
    veil->addTouchListener([](plat::TouchEvent&) { return true; });
    veil->addTapListener([](plat::TapEvent&) { return true; });
    const double pw = W * 0.95, ph = H * 0.35;
    auto* panel = d.newRoundedRect(noteGrp_, W / 2, H / 2, pw, ph, 10);
    fill(panel, "purpleDark");
    d.newText(noteGrp_, QStringLiteral("Note"), W / 2, H / 2 - ph / 2 + 20, deps_.font, 16);
    plat::TextFieldOptions to;
    to.id = QStringLiteral("studyNoteBox");
    to.x = W / 2;
    to.y = H / 2;
    to.width = pw - 30;
    to.height = ph - 100;
    to.multiline = true;
    to.placeholder = QStringLiteral("Write a Note");
    noteBox_ = plat::TextField::create(deps_.platform.keyboard(), noteGrp_, std::move(to));
    auto* save = d.newRoundedRect(noteGrp_, W / 2, H / 2 + ph / 2 - 25, 120, 34, 8);
    save->id = QStringLiteral("studyNoteSave");
    fill(save, "purpleLight");
    auto* label = d.newText(noteGrp_, QStringLiteral("Save"), W / 2, H / 2 + ph / 2 - 25, deps_.font, 15);
    (void)label;
    save->addTouchListener([this](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("ended")) saveNote();
        return true;
    });
}

void BrastelStudyPopup::saveNote() {
    // A blank note is not accepted: the button does nothing and the note stays open. The text is
    // stored as typed, without trimming.
    if (!noteBox_ || noteBox_->text().trimmed().isEmpty()) return;
    const QString text = noteBox_->text();
    deps_.platform.keyboard().setKeyboardFocus(nullptr);
    if (cloud::brastelStudyModal* rec = deps_.state.bsSession) {
        // The note must be in the record before the payload is built from it.
        rec->setNote(text);
        uploadRecord();
    }
    noteGrp_->removeSelf();
    noteGrp_ = nullptr;
    openReport();
}

void BrastelStudyPopup::openReport() {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    // The session's score: the rows of its own Focus sprint. After a restart
    // of an earlier session the record's last session is another one.
    score_ = 0;
    if (cloud::brastelStudyModal* rec = deps_.state.bsSession) {
        const double s = training::focus::calculateFocusSessionScoreMethod4(
            rec->getNineFreqBandDataByRow(session_), levelName(session_).remove(QLatin1Char(' ')));
        // The finite test comes first, because clamp would let a NaN through.
        score_ = std::isfinite(s) ? std::clamp(s, 0.0, 100.0) : 0.0;
    }
    scope_.cancel(controlsTimer_);
    setControlsVisible(false);
    if (poster_) poster_->setVisible(false);
    if (clockTxt_) clockTxt_->setVisible(false);
    for (const char* id : {"studyTimeBadge", "studyClockIcon"})
        if (auto* o = frame_->findById(QString::fromLatin1(id))) o->setVisible(false);
    // The sprint row across the full width.
    for (int i = 0; i < int(circles_.size()); ++i) {
        // The row now uses the room the time badge took: with W = 320 the centres move to 30, 160
        // and 290, and check marks and labels move along. The joining lines still fit the old
        // spacing and are hidden below.
        const double x = 30 + (W - 60) * i / 2.0;
        if (circles_[size_t(i)]) circles_[size_t(i)]->setX(x);
        if (marks_[size_t(i)]) marks_[size_t(i)]->setX(x);
        if (auto* o = frame_->findById(QStringLiteral("sprintLabel%1").arg(i + 1))) o->setX(x);
    }
    for (auto* o : frame_->children())
        if (o->typeName() == QLatin1String("line")) o->setVisible(false);

    auto* title = d.newText(group_, levelName(session_), 20, deps_.topBarHeight + 80, deps_.font, 18);
    title->setAnchor(0, 0.5);
    title->id = QStringLiteral("studyReportLevel");
    startGauge(score_);

    auto* finish = d.newRoundedRect(group_, W / 2, H - 40, W - 40, 44, 8);
    finish->id = QStringLiteral("studyFinish");
    fill(finish, "purpleDark");
    d.newText(group_, QStringLiteral("Finish"), W / 2, H - 40, deps_.font, 16);
    finish->addTouchListener([this](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("ended")) {
            if (deps_.updateProgress) deps_.updateProgress();
            close();
        }
        return true;
    });
}

void BrastelStudyPopup::startGauge(double score) {
    plat::Display& d = deps_.platform.display();
    if (!group_) return;
    score_ = score;
    if (gaugeGrp_) gaugeGrp_->removeSelf();
    // Stops a count that may still be running, so that two timers do not draw into the new gauge.
    scope_.cancel(gaugeTimer_);
    gaugeGrp_ = d.newGroup(group_);
    gaugeGrp_->id = QStringLiteral("studyGauge");
    gaugeGrp_->setPos(d.contentWidth() / 2, d.contentHeight() * 0.42);
    gaugeShown_ = 0;
    gaugeRedraws_ = 0;
    drawGauge(0);
    // A zero score is already drawn, so no timer is needed.
    if (score_ <= 0) return;
    gaugeTimer_ = scope_.performWithDelay(
        kGaugeStepMs,
        [this] {
            // Steps of 2, with the last one cut to land on the score: 75 is reached after 38
            // redraws, going from 74 to 75.
            gaugeShown_ = std::min(gaugeShown_ + 2, score_);
            ++gaugeRedraws_;
            drawGauge(gaugeShown_);
            if (gaugeShown_ >= score_) scope_.cancel(gaugeTimer_);
        },
        0);
}

// The ring, its arc of short segments from the top clockwise, and the value.
void BrastelStudyPopup::drawGauge(double v) {
    // Each call draws the gauge anew from an empty group, so children of earlier steps do not pile
    // up.
    if (!gaugeGrp_) return;
    while (gaugeGrp_->numChildren() > 0) gaugeGrp_->child(0)->removeSelf();
    plat::Display& d = deps_.platform.display();
    constexpr double R = 60, ring = 6;
    auto* bg = d.newCircle(gaugeGrp_, 0, 0, R);
    bg->setFillColor(0, 0, 0, 0);
    bg->setStrokeColor(0.5, 0.5, 0.5);
    bg->setStrokeWidth(ring);
    const auto arc = tavrik::getColor(QStringLiteral("greenLight"));
    // One segment per 3 degrees, at 3.6 degrees per point: a value of 50 gives 180 degrees and
    // segments 0 to 60, 61 in all. A value of 0 still draws the first one.
    const int last = int(std::floor(v * 3.6 / 3));
    gaugeSegments_ = 0;
    for (int i = 0; i <= last; ++i) {
        // Each segment spans 4 degrees but the next begins after 3, so they overlap and the arc
        // has no gaps. Subtracting 90 moves the start to the top.
        const double a0 = (3.0 * i - 90) * std::numbers::pi / 180, a1 = (3.0 * i + 4 - 90) * std::numbers::pi / 180;
        auto* seg = d.newLine(gaugeGrp_, R * std::cos(a0), R * std::sin(a0), R * std::cos(a1), R * std::sin(a1));
        if (arc) seg->setStrokeColor((*arc)[0], (*arc)[1], (*arc)[2]);
        seg->setStrokeWidth(ring);
        ++gaugeSegments_;
    }
    d.newText(gaugeGrp_, QStringLiteral("Orvell"), 0, -18, deps_.font, 12);
    d.newText(gaugeGrp_, QStringLiteral("Score"), 0, 0, deps_.font, 12);
    auto* value = d.newText(gaugeGrp_, QStringLiteral("%1%").arg(int(std::floor(v))), 0, 20, deps_.font, 16);
    value->id = QStringLiteral("studyGaugeValue");
}

// --- closing -----------------------------------------------------------------

void BrastelStudyPopup::onBackArrow() {
    AppState& st = deps_.state;
    // During the video no sprint is being recorded yet, so it closes without asking.
    if (video_) {
        close();
        return;
    }
    if (!deps_.toolkit) return;
    tavrik::AlertOptions o;
    o.title = QStringLiteral("Solvane");
    o.message1 = QString();
    o.message2 = QStringLiteral("Are you sure you want to stop the session?");
    o.button1 = QStringLiteral("Yes");
    o.button2 = QStringLiteral("No");
    o.warning = true;
    o.onComplete = [this, &st](const tavrik::ButtonRelease& r) {
        if (r.id != 1) return;
        if (st.stopSession) st.stopSession(false);
        // The player can have closed while the question was open or through the stop just made.
        if (open_) close();
    };
    deps_.toolkit->showAlert(o);
}

// Used by close and by an opening without media, so each step tolerates something that was never
// started. The frame itself stays.
void BrastelStudyPopup::releaseMedia() {
    timerHook_.reset();
    stopHook_.reset();
    scope_.cancel(gaugeTimer_);
    scope_.cancel(controlsTimer_);
    if (channel_ > 0) deps_.platform.audio().stop(channel_);
    channel_ = 0;
    track_ = nullptr;
    if (video_) video_->group()->removeSelf();
    video_ = nullptr;
    if (deps_.busy && download_) deps_.busy->stop();
    if (download_) deps_.platform.http().cancel(download_);
    download_ = 0;
    for (int id : posterRequests_) deps_.platform.http().cancel(id);
    posterRequests_.clear();
    if (poster_) poster_->removeSelf();
    poster_ = nullptr;
    if (deps_.chords) deps_.chords->cleanup();
}

void BrastelStudyPopup::close() {
    if (!open_) return;
    AppState& st = deps_.state;
    // A sprint left while it records stays paused with every second so far.
    if (recording_ && st.bsSession) st.bsSession->saveToLocal();
    recording_ = false;
    // Cleared before the callbacks and the release below, so a nested close returns at its first
    // line and late answers find the player closed.
    open_ = false;
    st.isBrastelStuadyPopupOpen = false;
    if (deps_.showStudyGroup) deps_.showStudyGroup();
    releaseMedia();
    openHooks_.clear();
    if (deps_.busy) deps_.busy->stop();
    // Runs after the save above, so the circles can show the session just left as paused.
    if (deps_.updateProgress) deps_.updateProgress();
    if (noteBox_) deps_.platform.keyboard().setKeyboardFocus(nullptr);
    if (group_) group_->removeSelf();
    group_ = nullptr;
    circles_.clear();
    marks_.clear();
    media_ = {};
}

// A snapshot that can be taken at any time. close does not reset session, sprint, elapsed,
// duration or score, so these keep their last values, and introPlaying is already true while the
// video is still being fetched.
QJsonObject BrastelStudyPopup::stateJson() const {
    return {{"open", open_},
            {"session", session_},
            {"sprint", sprint_},
            {"recording", recording_},
            {"resumed", resumed_},
            {"elapsed", elapsed_},
            {"duration", duration_},
            {"channel", channel_},
            {"introPlaying", video_ != nullptr},
            {"controlsVisible", controlsVisible()},
            {"clock", clockTxt_ ? clockTxt_->text() : QString()},
            {"gauge", gaugeShown_},
            {"score", score_}};
}

} // namespace study
