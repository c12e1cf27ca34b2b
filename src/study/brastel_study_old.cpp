/*
 * Draws a schedule of sixteen session circles and runs a full-screen player that takes one session
 * through Pre, Focus and Post, then a note and a score. A circle or the next button leads to
 * brastel_study_popup, which hides the schedule and starts playSprint. From there the callbacks
 * given to playTrack drive the flow: onTrackReady starts the recording, and onTrackEnded moves on
 * to the next sprint or to the report. The record in AppState::bsSession holds the progress and
 * counts sprints from 0, while the player counts them from 1. closePlayer undoes what opening the
 * player changed on the main screen.
 */
#include "study/brastel_study_old.h"
#include "study/studyPlayerParts.h"

#include "cloud/brastelStudyModal.h"
#include "core/AppState.h"
#include "core/tavrikLib.h"
#include "platform/controls.h"
#include "platform/http.h"
#include "platform/platform.h"
#include "study/FocusSessionScoring_old.h"
#include "study/brastel_study.h"

#include <algorithm>
#include <cmath>

namespace study {

namespace {

bool ended(const plat::TouchEvent& e) { return e.phase == QLatin1String("ended"); }

// Runs fn when the touch is lifted, not when it begins. The listener returns true for the other
// phases too, so the object marks the whole touch as handled.
void onRelease(plat::DisplayObject* o, std::function<void()> fn) {
    o->addTouchListener([fn = std::move(fn)](plat::TouchEvent& e) {
        if (ended(e)) fn();
        return true;
    });
}

// A name the palette does not know leaves the object's fill as it was.
void fillPalette(plat::DisplayObject* o, const char* name) {
    if (const auto c = tavrik::getColor(QString::fromLatin1(name))) o->setFillColor((*c)[0], (*c)[1], (*c)[2]);
}

} // namespace

// Starts with the shared popup flag cleared, because a value left true would make
// brastel_study_popup return without opening anything.
BrastelStudyOld::BrastelStudyOld(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {
    deps_.state.isPopupIsOpen = false;
}

// The player closes while the schedule group still exists, because closePlayer calls show() on
// that group.
BrastelStudyOld::~BrastelStudyOld() {
    if (player_) closePlayer();
    if (group_) group_->removeSelf();
}

// --- the schedule ---

plat::Group* BrastelStudyOld::create(plat::Group& page) {
    // A repeated call returns the group already built and ignores its argument.
    if (group_) return group_;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight(), top = 35;
    group_ = d.newGroup(&page);
    group_->id = QStringLiteral("studyOldGroup");
    auto* bg = d.newImageRect(group_, QStringLiteral("images/radial_gradient_bg.png"), W, H);
    bg->setPos(W / 2, H / 2);
    background_ = nullptr;
    bg->id = QStringLiteral("studyOldBg");

    const double stripY = top + 30;
    auto* strip = d.newRoundedRect(group_, W / 2, stripY, W - 20, 36, 8);
    strip->setFillColor(1, 1, 1, 0.2);
    const char* const items[] = {"4 Weeks", "4 Days", "1hr per session"};
    for (int i = 0; i < 3; ++i) {
        // The strip is split into three equal columns and cx is a column's centre: with W = 320
        // the centres are 60, 160 and 260.
        const double cx = 10 + (W - 20) * (i + 0.5) / 3;
        auto* clock = d.newImageRect(group_, QStringLiteral("images/time.png"), 14, 14);
        auto* label = d.newText(group_, QString::fromLatin1(items[i]), 0, stripY, deps_.font, 11);
        label->setAnchor(0, 0.5);
        // Icon (14), gap (4) and text are centred as one block, so the label has to exist and be
        // measured before either part gets its final x.
        const double w = 14 + 4 + label->width();
        clock->setPos(cx - w / 2 + 7, stripY);
        label->setX(cx - w / 2 + 18);
    }
    plat::TextOptions to;
    to.text = QStringLiteral("Explore the four study levels with your EEG brain data and neurofeedback.");
    to.x = W / 2;
    to.y = stripY + 30;
    to.width = W - 20;
    to.font = deps_.font;
    to.fontSize = 12;
    auto* welcome = d.newText(group_, to);
    welcome->setAnchor(0.5, 0);
    welcome->id = QStringLiteral("studyOldWelcome");

    const double buttonY = H - 40;
    // The grid begins under the wrapped welcome text, whose height depends on the screen width,
    // and ends 40 above the button's centre, at H - 80.
    const double gridTop = welcome->y() + welcome->height() + 20, gridBottom = buttonY - 40;
    // Only the first week answers; the later circles are shown and take the touch.
    drawSessionCircles(d, group_, deps_.font, W, gridTop, gridBottom, QStringLiteral("studyOld"), circles_,
                       [this](int n) {
                           if (n <= kReachable) onCircle(n);
                       });
    auto* next = d.newRoundedRect(group_, W / 2, buttonY, W * 0.6, 40, 8);
    next->id = QStringLiteral("studyOldNextBtn");
    fillPalette(next, "purpleDark");
    d.newText(group_, QStringLiteral("Next Session"), W / 2, buttonY, deps_.font, 15);
    onRelease(next, [this] { onNextSession(); });
    updateProgress();
    return group_;
}

// Hides the children one by one rather than the group, so that the background stays on the screen.
void BrastelStudyOld::hide() {
    if (!group_) return;
    for (plat::DisplayObject* o : group_->children())
        if (o->id != QLatin1String("studyOldBg")) o->setVisible(false);
}

void BrastelStudyOld::show() {
    if (!group_) return;
    for (plat::DisplayObject* o : group_->children()) o->setVisible(true);
    updateProgress();   // the status marks come back as the record has them
}

void BrastelStudyOld::updateStatus(int n, bool finished, bool paused) {
    markSessionCircle(deps_.platform.display(), group_, circles_, n, finished, paused, QStringLiteral("studyOld"));
}

// Without a record the loop still runs, giving each circle a default-constructed status.
void BrastelStudyOld::updateProgress() {
    cloud::brastelStudyModal* record = deps_.state.bsSession;
    for (int n = 1; n <= kSessions; ++n) {
        const auto st = record ? record->getPowerHourStatus(n) : cloud::brastelStudyModal::Status{};
        updateStatus(n, st.isFinished, st.isSprintPaused);
    }
}

// Clears the session's stored data before the player opens. The record's sprint 0 and the player's
// sprint 1 both mean Pre.
void BrastelStudyOld::restart(int n) {
    cloud::brastelStudyModal* record = deps_.state.bsSession;
    if (!record) return;
    record->resetPowerHourData(n);
    record->currentPowerHour = n;
    record->currentSprint = 0;
    brastel_study_popup(n, 1, false, 0);
}

void BrastelStudyOld::onCircle(int n) {
    cloud::brastelStudyModal* record = deps_.state.bsSession;
    // A session the record has no entry for is ignored as well: with two entries in the record,
    // circle 3 does nothing although it is within the first week.
    if (n < 1 || n > kReachable || !record || n > record->getPowerHoursData().size()) return;
    record->currentPowerHour = n;
    record->currentSprint = 0;
    const SessionCircle& c = circles_[size_t(n)];
    // The question follows the status the circle shows, which updateProgress last copied from the
    // record.
    askSessionCircle(deps_.platform, deps_.toolkit, deps_.state, n, c.phStatusTbl.finished, c.phStatusTbl.paused,
                     [this](int session) { restart(session); },
                     [this](int session, int sprint, int seconds) { brastel_study_popup(session, sprint, true, seconds); });
}

void BrastelStudyOld::onNextSession() {
    cloud::brastelStudyModal* record = deps_.state.bsSession;
    if (!record) return;
    const auto p = record->updateCurrentSessionNumber();
    // Read after updateCurrentSessionNumber, so that the session and the sprint below are the ones
    // that call settled on.
    const int n = record->currentPowerHour;
    if (n > kReachable) return;   // the first week is all this screen runs
    if (p.paused) record->setResumeSprintSessionData();
    // currentSprint counts from 0, so a stored 1 opens sprint 2, Focus. A paused sprint without
    // stored seconds resumes at 0.
    brastel_study_popup(n, record->currentSprint + 1, p.paused, p.paused ? p.seconds.value_or(0) : 0);
}

// --- the sprint player ---

bool BrastelStudyOld::isPlayerOpen() const { return player_ && !player_->isRemoved(); }

// Finds the entry by week and by the session's number in the whole study, not within its week:
// session 6 needs week 2 and session 6. A missing field reads as 0 and so matches none of the
// sessions 1 to 16. Without a match the result is an empty object.
QJsonObject BrastelStudyOld::mediaEntry(int n) const {
    if (!deps_.mediaList) return {};
    for (const QJsonValue& v : deps_.mediaList()) {
        const QJsonObject o = v.toObject();
        if (o.value(QLatin1String("week")).toInt() == weekOf(n) && o.value(QLatin1String("session")).toInt() == n)
            return o;
    }
    return {};
}

plat::Group* BrastelStudyOld::brastel_study_popup(int n, int k, bool resumed, int resumedSeconds) {
    AppState& st = deps_.state;
    // The flag is shared through AppState, so an open popup that set it blocks this one too, and
    // nothing has been changed yet when the call returns.
    if (st.isPopupIsOpen) return nullptr;
    st.isPopupIsOpen = true;
    if (st.backBtn) st.backBtn->setAlpha(0);   // transparent: it takes no touches while the player is open
    hide();
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    session_ = n;
    sprint_ = std::clamp(k, 1, 3);
    resumed_ = resumed;
    // Seconds count only for a resumed sprint, and negative ones become 0.
    resumedSeconds_ = resumed ? std::max(0, resumedSeconds) : 0;
    clock_ = resumedSeconds_;
    recording_ = false;
    score_.reset();

    player_ = d.newGroup(nullptr);   // above everything on the screen
    player_->id = QStringLiteral("studyOldPlayer");
    playerContent_ = d.newGroup(player_);
    backArrow_ = d.newImageRect(playerContent_, QStringLiteral("images/control/arrow-left.png"), 30, 30);
    backArrow_->id = QStringLiteral("studyOldBackArrow");
    backArrow_->setPos(st.backBtn ? st.backBtn->contentBounds().center().x() : 25,
                       st.backBtn ? st.backBtn->contentBounds().center().y() : 18);
    onRelease(backArrow_, [this] { onPlayerBackArrow(); });

    // The session clock and the sprint row.
    auto* badge = d.newRoundedRect(playerContent_, W - 50, 60, 80, 26, 8);
    badge->setFillColor(1, 1, 1, 0.2);
    clockText_ = d.newText(playerContent_, QStringLiteral("00:00"), W - 42, 60, deps_.font, 13);
    clockText_->id = QStringLiteral("studyOldClock");
    d.newImageRect(playerContent_, QStringLiteral("images/time.png"), 14, 14)->setPos(W - 78, 60);
    const char* const names[] = {"Pre", "Focus", "Post"};
    for (int i = 1; i <= 3; ++i) {
        const double cx = 30 + (i - 1) * 70.0;
        if (i > 1) d.newLine(playerContent_, cx - 55, 60, cx - 15, 60)->setStrokeColor(1, 1, 1, 0.6);
        auto* c = d.newCircle(playerContent_, cx, 60, 14);
        c->id = QStringLiteral("studyOldSprint%1").arg(i);
        c->setStrokeColor(1, 1, 1);
        c->setStrokeWidth(2);
        c->setFillColor(0, 0, 0, 0);
        sprintCircles_[size_t(i)] = c;
        d.newText(playerContent_, QString::fromLatin1(names[i - 1]), cx, 88, deps_.font, 11);
    }
    // When the player opens at a later sprint, the ones before it are shown as done: opening at
    // Focus checks Pre.
    for (int i = 1; i < sprint_; ++i) markSprint(i, true);

    // The seek slider of the sprint's track, at the bottom.
    plat::SliderOptions so;
    so.id = QStringLiteral("studyOldSlider");
    so.x = W / 2;
    so.y = H - 40;
    so.length = W - 40;
    so.value = 0;
    so.listener = [this](plat::SliderEvent& e) { onSeek(e.phase, e.value); };
    slider_ = plat::Slider::create(d, playerContent_, std::move(so));

    media_ = mediaEntry(n);
    // By now the schedule is hidden, the main back button is transparent and the popup flag is
    // set; closePlayer reverts all three.
    if (media_.isEmpty()) {
        // Nothing to play for this session: back to the schedule at once.
        closePlayer();
        return nullptr;
    }
    st.currentFocusLevel = levelName(n);
    const QString intro = media_.value(QLatin1String("introLink")).toString();
    // A resumed session goes straight to its sprint; the video belongs to a fresh start.
    if (!resumed_ && !intro.isEmpty() && deps_.playIntro) {
        // No way back while the video plays: the content, the back arrow included, hides.
        playerContent_->setVisible(false);
        stopIntro_ = deps_.playIntro(intro, [this] {
            // The video is over, so closePlayer must have nothing left to stop. The player may
            // also have closed meanwhile, hence the test that follows.
            stopIntro_ = nullptr;
            if (!isPlayerOpen()) return;
            playerContent_->setVisible(true);
            playSprint();
        });
    } else {
        playSprint();
    }
    // Null when playSprint has already closed the player again.
    return player_;
}

void BrastelStudyOld::markSprint(int k, bool finished) {
    if (k < 1 || k > 3 || !sprintCircles_[size_t(k)]) return;
    plat::Circle* c = sprintCircles_[size_t(k)];
    fillPalette(c, finished ? "purpleLight" : "purpleDark");
    if (finished) {
        auto* check = deps_.platform.display().newImageRect(playerContent_, QStringLiteral("images/check_mark_icon.png"),
                                                            12, 12);
        check->setPos(c->x(), c->y());
        check->id = QStringLiteral("studyOldSprintDone%1").arg(k);
    }
}

void BrastelStudyOld::playSprint() {
    cloud::brastelStudyModal* record = deps_.state.bsSession;
    // at() with an index past the end gives an undefined value, so a missing sprint becomes an
    // empty object with an empty timeline and no poster name.
    const QJsonObject m = media_.value(QLatin1String("sprints")).toArray().at(sprint_ - 1).toObject();
    if (record) record->timeLine = m.value(QLatin1String("timeline")).toArray();
    markSprint(sprint_, false);
    showPoster(m.value(QLatin1String("posterImg")).toString());
    if (slider_) slider_->setValue(0);
    if (!deps_.playTrack) {
        closePlayer();
        return;
    }
    // The offset applies to the sprint the player was opened at; onTrackEnded clears it, so the
    // following sprints start at 0.
    const int from = resumed_ ? resumedSeconds_ : 0;
    stopTrack_ = deps_.playTrack(
        m, from, [this](std::optional<int> duration) { onTrackReady(duration); }, [this] { onTrackEnded(); });
}

// The sprint's poster, in the middle of the player under its controls.
void BrastelStudyOld::showPoster(const QString& poster) {
    if (poster_) poster_->removeSelf();
    poster_ = nullptr;
    // An earlier request is cancelled so that its late answer cannot replace the new sprint's
    // poster. The exchange clears the stored id in the same step.
    if (posterRequest_) deps_.platform.http().cancel(std::exchange(posterRequest_, 0));
    posterRequest_ = studyPlayerParts::fetchPoster(
        deps_.platform, poster, QStringLiteral("posterImg_%1.png").arg(session_), [this](const QString& path, bool web) {
            posterRequest_ = 0;
            if (!isPlayerOpen()) return;
            plat::Display& d = deps_.platform.display();
            if (poster_) poster_->removeSelf();
            poster_ = web ? d.newImageRect(playerContent_, path, 1, 1)
                          : d.newImageRect(playerContent_, path, d.contentWidth() - 40, d.contentHeight() / 3);
            studyPlayerParts::placePoster(d, *poster_, web);
            poster_->id = QStringLiteral("studyOldPoster");
            // The image is added after the controls and would otherwise cover them.
            poster_->toBack();
        });
}

// The seek slider: a drag shows the second it leads to; the release moves the track there.
void BrastelStudyOld::onSeek(const QString& phase, int value) {
    // The slider gives a percentage: 37 on a 600-second track is second 222.
    const int second = int(std::floor(duration_ * value / 100.0));
    if (phase != QLatin1String("ended")) {
        seeking_ = true;
        return;
    }
    // Cleared before the early return, or a release that leads to no seek would leave
    // onTimerUpdate unable to move the slider.
    seeking_ = false;
    if (!recording_ || duration_ <= 0) return;
    if (deps_.seekTrack) deps_.seekTrack(second);
    // The clock follows the track: the sprint's seconds before the seek count as recorded.
    resumedSeconds_ += second - clock_;
    // Set after the offset, which is worked out from the old clock. At clock 50 with offset 0, a
    // seek to 200 makes the offset 150, and the next tick, 51, shows 201.
    clock_ = second;
    if (clockText_) clockText_->setText(QString::asprintf("%02d:%02d", clock_ / 60, clock_ % 60));
}

void BrastelStudyOld::onTrackReady(std::optional<int> duration) {
    if (!isPlayerOpen()) return;
    if (!duration) {
        closePlayer();   // a track that cannot be loaded ends the opening
        return;
    }
    duration_ = *duration;
    AppState& st = deps_.state;
    cloud::brastelStudyModal* record = st.bsSession;
    // In this case recording_ stays false, and both onTimerUpdate and onTrackEnded ignore the
    // sprint.
    if (st.curScreen != QLatin1String("BS") || !record) return;
    recording_ = true;
    record->currentPowerHour = session_;
    record->currentSprint = sprint_ - 1;
    record->addNewSprint();
    // A resumed sprint keeps the samples that were loaded before the player opened, and new ones
    // are added to them.
    if (!resumed_) record->resetSessionData();
    if (deps_.startSession) deps_.startSession();
}

void BrastelStudyOld::onTimerUpdate(int seconds) {
    if (!recording_) return;
    clock_ = seconds + resumedSeconds_;
    if (clockText_) clockText_->setText(QString::asprintf("%02d:%02d", clock_ / 60, clock_ % 60));
    // Integer percentage, capped at 100: 90 of 600 seconds is 15. A drag in progress keeps the
    // slider for the user.
    if (slider_ && !seeking_ && duration_ > 0) slider_->setValue(std::min(100, 100 * clock_ / duration_));
    // The test is on the clock with its offset, so a sprint resumed at 45 is first saved 15
    // seconds later, at 60.
    if (clock_ % 30 == 0)
        if (cloud::brastelStudyModal* record = deps_.state.bsSession) record->saveToLocal();
}

void BrastelStudyOld::onTrackEnded() {
    if (!recording_) return;   // a track stopped by closing
    AppState& st = deps_.state;
    cloud::brastelStudyModal* record = st.bsSession;
    resumed_ = false;
    resumedSeconds_ = 0;
    recording_ = false;
    stopTrack_ = nullptr;
    if (!record) return;
    record->setSprintAsFinished();
    if (st.stopSession) st.stopSession(false);
    record->saveToLocal();
    // Pre and Focus are uploaded here; Post is uploaded once the note has been added to the
    // record.
    if (sprint_ < 3 && deps_.upload) deps_.upload(record->getApiPayload());
    markSprint(sprint_, true);
    if (sprint_ < 3) {
        // The record's 0-based index of the next sprint equals the 1-based number of the one just
        // done: after Pre (1) it becomes 1, Focus. It must therefore be set before the increment.
        record->currentSprint = sprint_;
        ++sprint_;
        playSprint();
        return;
    }
    // May run long after the track ended, so the player and the record are looked up again.
    // Without askNote it runs at once with an empty note.
    auto afterNote = [this](const QString& text) {
        if (!isPlayerOpen()) return;
        cloud::brastelStudyModal* rec = deps_.state.bsSession;
        if (!rec) return;
        rec->setNote(text);
        if (deps_.upload) deps_.upload(rec->getApiPayload());
        showReport();
    };
    if (deps_.askNote) deps_.askNote(afterNote);
    else afterNote(QString());
}

double BrastelStudyOld::sessionScore(const QJsonObject& bandColumns, int session) {
    if (bandColumns.isEmpty()) return 0;
    const double s = focusScoreCalculations::calculateFocusScoreFromNineBandsData(bandColumns, levelName(session));
    // A result that is not a number or is infinite counts as 0, so the gauge has a target it can
    // reach.
    return std::isfinite(s) ? s : 0;
}

void BrastelStudyOld::showReport() {
    cloud::brastelStudyModal* record = deps_.state.bsSession;
    // The record's last session's Focus sprint, whichever session was just played.
    score_ = sessionScore(record ? record->getNineFreqBandData() : QJsonObject(), session_);
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    auto* level = d.newText(playerContent_, levelName(session_), 0, 120, deps_.font, 16);
    level->setAnchor(0, 0.5);
    level->setX(15);
    if (poster_) poster_->setVisible(false);
    if (slider_ && slider_->group()) slider_->group()->setVisible(false);
    gaugeArc_ = d.newGroup(playerContent_);
    gaugeArc_->id = QStringLiteral("studyOldGauge");
    gaugeArc_->setPos(W / 2, H / 2 - 20);
    studyPlayerParts::drawScoreArc(d, *gaugeArc_, 0);
    gaugeText_ = d.newText(playerContent_, QStringLiteral("Orvell\nScore\n0%"), W / 2, H / 2 - 20, deps_.font, 14);
    gaugeText_->id = QStringLiteral("studyOldScore");
    // The shown value counts up by 2 every 16 ms to the score.
    auto shown = std::make_shared<double>(0);
    const double target = *score_;
    // The timer repeats until it cancels itself. A score of 75 takes 38 ticks, the last one adding
    // only 1 because of the min; a score of 0 stops at the first tick.
    gaugeTimer_ = scope_.performWithDelay(
        16,
        [this, shown, target](const plat::TimerEvent&) {
            *shown = std::min(target, *shown + 2);
            if (gaugeText_) gaugeText_->setText(QStringLiteral("Orvell\nScore\n%1%").arg(int(std::floor(*shown))));
            if (gaugeArc_) studyPlayerParts::drawScoreArc(deps_.platform.display(), *gaugeArc_, *shown);
            if (*shown >= target) scope_.cancel(gaugeTimer_);
        },
        0);
    auto* finish = d.newRoundedRect(playerContent_, W / 2, H - 40, W - 40, 40, 8);
    finish->id = QStringLiteral("studyOldFinish");
    fillPalette(finish, "purpleDark");
    d.newText(playerContent_, QStringLiteral("Finish"), W / 2, H - 40, deps_.font, 15);
    onRelease(finish, [this] { closePlayer(); });
}

void BrastelStudyOld::onPlayerBackArrow() {
    if (!isPlayerOpen() || !deps_.toolkit) return;
    tavrik::AlertOptions o;
    o.title = QStringLiteral("Solvane");
    o.message1 = QString();
    o.message2 = QStringLiteral("Are you sure you want to stop the session?");
    o.button1 = QStringLiteral("Yes");
    o.button2 = QStringLiteral("No");
    o.onComplete = [this](const tavrik::ButtonRelease& r) {
        // Button 1 is Yes. The player can have closed while the question was open.
        if (r.id != 1 || !isPlayerOpen()) return;
        if (deps_.state.stopSession) deps_.state.stopSession(false);
        closePlayer();
    };
    deps_.toolkit->showAlert(o);
}

void BrastelStudyOld::closePlayer() {
    AppState& st = deps_.state;
    // The record keeps what its 30-second and end-of-sprint saves stored.
    recording_ = false;
    // recording_ is already false here, so an end reported by the stopped track is ignored. Each
    // stop function is taken out of its member before it is called, so it cannot run twice.
    if (auto stop = std::exchange(stopTrack_, nullptr)) stop();
    if (auto stop = std::exchange(stopIntro_, nullptr)) stop();
    scope_.cancel(gaugeTimer_);
    if (posterRequest_) deps_.platform.http().cancel(std::exchange(posterRequest_, 0));
    show();
    if (player_) player_->removeSelf();
    player_ = nullptr;
    if (st.backBtn) st.backBtn->setAlpha(1);
    st.isPopupIsOpen = false;
}

} // namespace study
