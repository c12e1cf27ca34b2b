// The pacer page: head, breath animation, cues, clock and Start/Stop.
#include "pages/breath_lib.h"


#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pages {

namespace {
constexpr int kFrames = 40;
constexpr int kSheetColumns = 6;
constexpr double kFrameW = 125, kFrameH = 122;
} // namespace

void BreathLib::build(plat::Group& page) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const Layout& L = deps_.layout;
    page_ = &page;

    auto* bg = d.newImageRect(&page, QStringLiteral("images/breathing_bg.png"), W, H);
    bg->id = QStringLiteral("breathingBg");
    bg->setPos(W / 2, H / 2);

    // Content sits below the trend strip, which the main screen carries into the page.
    const double stripH = deps_.state.trendBarGroup ? deps_.state.trendBarGroup->contentBounds().height() : 0;
    const double top = L.topBarHeight + stripH + 10;
    clock_ = d.newText(&page, QStringLiteral("00:00"), W / 2, top + 22, L.fontName, 30);
    clock_->id = QStringLiteral("breathClock");

    const double headY = top + 60 + (H - top - L.bottomBarHeight - 60) * 0.42;
    head_ = d.newGroup(&page);
    head_->id = QStringLiteral("breathHead");
    head_->setPos(W / 2, headY);
    auto* headBg = d.newImageRect(head_, QStringLiteral("images/breath_page/background.png"), 250, 215);
    headBg->setPos(0, 0);
    brain_ = d.newImageRect(head_, QStringLiteral("images/breath_page/white_brain.png"), 250, 215);
    brain_->id = QStringLiteral("breathBrain");
    brain_->setPos(0, 0);

    // The Start/Stop button at the right, under the head.
    startBtn_ = deps_.toolkit.createWidgetSpriteButton(&page, QStringLiteral("images/functional/start_stop.png"), 50, 4,
                                                       [this](tavrik::SpriteButton& b) {
                                                           b.releaseFocus();
                                                           handleStartBtnEnded_BT();
                                                       });
    startBtn_->sprite()->id = QStringLiteral("startBtn_BT");
    startBtn_->setEnabled(true);
    startBtn_->label = QStringLiteral("Start");
    startBtn_->sprite()->setPos(W - 45, headY + 215 / 2.0 + 45);
    // The settings button is never shown: openSettings uses its enabled flag
    // to refuse a toggle while the panel slides.
    settingBtn_ = deps_.toolkit.createWidgetSpriteButton(&page, QStringLiteral("images/functional/setting.png"), 40, 3, {});
    settingBtn_->setEnabled(true);
    settingBtn_->sprite()->id = QStringLiteral("settingBtn_BT");
    settingBtn_->sprite()->setVisible(false);

    lastSecondSeen_ = deps_.platform.scheduler().unixTime();
    buildPanel(page);
    updateStartButtonVisibility();
}

void BreathLib::updateStartButtonVisibility() {
    if (startBtn_) startBtn_->sprite()->setVisible(!inRun() && !panelOpen_);
}

void BreathLib::buildFaceLayers() {
    if (!head_) return;
    plat::Display& d = deps_.platform.display();
    const struct {
        const char* name;
        const char* file;
        int number;
        std::array<int, 3> frames;
    } layers[] = {{"Zazovo", "images/breath_page/green_layer.png", 7101, {1, 2, 3}},
                  {"Left Brain", "images/breath_page/red_layer.png", 7100, {1, 1, 1}}};
    for (const auto& l : layers) {
        const QString file = QString::fromLatin1(l.file);
        const plat::Picture pic = d.loadPicture(file);
        const int fw = pic.isNull() ? 25 : std::max(1, pic.width() / 3);
        const int fh = pic.isNull() ? 35 : std::max(1, pic.height());
        auto sheet = d.newImageSheet(file, fw, fh, 3);
        auto* layer = d.newSprite(head_, sheet,
                                  {{QStringLiteral("1"), {l.frames[0]}},
                                   {QStringLiteral("5"), {l.frames[1]}},
                                   {QStringLiteral("10"), {l.frames[2]}}});
        layer->setSize(25, 35);
        layer->id = QStringLiteral("breathFaceLayer%1").arg(l.number);
        layer->props.insert(QStringLiteral("number"), l.number);
        breathFaceLayers[QString::fromLatin1(l.name)] = layer;
    }
}

void BreathLib::removeObjectAndListener() {
    if (animation_) animation_->setSpriteListener({});
}

void BreathLib::onShow() {
    AppState& st = deps_.state;
    updateStartButtonVisibility();
    downloadConfig();
    if (deps_.isSampling && deps_.isSampling() && startLabel() == QLatin1String("Start")) handleStartBtnEnded_BT();
    Q_UNUSED(st);
}

void BreathLib::onHide() {
    if (panelOpen_) {
        // The panel does not stay over another page.
        panelOpen_ = false;
        if (panel_) panel_->setVisible(false);
        deps_.toolkit.setVisibleGlobalGrp(true);
    }
    if (breathingDuration == 0 && sessionRunning) handleStartBtnEnded_BT();
}

// --- Start and Stop ---

void BreathLib::handleStartBtnEnded_BT() {
    if (!startBtn_) return;   // the page is not built: nothing to start or stop
    if (startBtn_->label == QLatin1String("Start")) {
        derivePhaseDurations();
        sessionTimeCounter = 0;
        startBtn_->show(QStringLiteral("red"));
        startBtn_->label = QStringLiteral("Stop");
        sessionRunning = true;
        startBrainColorTimer();
        countDown_ = inRun();
        shownSeconds_ = countDown_ ? sessionDuration : 0;
        startBreathingSessionTimer();
        startAnimation();
        deps_.state.isBreathingSession = true;
        return;
    }
    sessionRunning = false;
    startBtn_->label = QStringLiteral("Start");
    exitBreath();
    startBtn_->show(QStringLiteral("default"));
    stopBrainColorTimer();
    stopBreathingSessionTimer();
}

void BreathLib::stopBreathing() {
    if (startLabel() == QLatin1String("Stop")) handleStartBtnEnded_BT();
}

void BreathLib::exitBreath() {
    scope_.cancel(holdTimer_);
    holdTimer_ = {};
    if (animation_) animation_->pause();
    stopBrainColorTimer();
    stopCue();
}

// --- the clock ---

void BreathLib::startBreathingSessionTimer() {
    scope_.cancel(clockTimer_);
    clockTimer_ = scope_.performWithDelay(kClockPollMs, [this] {
        const qint64 now = deps_.platform.scheduler().unixTime();
        if (now <= lastSecondSeen_) return;
        lastSecondSeen_ = now;
        sessionTimerUpdate();
    }, 0);
}

void BreathLib::stopBreathingSessionTimer() {
    scope_.cancel(clockTimer_);
    clockTimer_ = {};
}

void BreathLib::sessionTimerUpdate() {
    if (!sessionRunning) return;
    ++sessionTimeCounter;
    if (deps_.state.curScreen == QLatin1String("BT")) {
        shownSeconds_ = countDown_ ? std::max(0, shownSeconds_ - 1) : shownSeconds_ + 1;
        if (clock_) clock_->setText(utils::sec2Min(shownSeconds_));
    }
    if (durationTime != 0 && sessionTimeCounter >= durationTime * 60) handleStartBtnEnded_BT();
}

// --- the head's tint ---

void BreathLib::startBrainColorTimer() {
    scope_.cancel(tintTimer_);
    tintPaused_ = false;
    tintTimer_ = scope_.performWithDelay(kTintMs, [this] {
        if (tintPaused_ || !brain_) return;
        const double q = deps_.state.sigQual ? deps_.state.sigQual() : 0;
        const tavrik::Color c = tavrik::hsl(q);
        if (c.size() >= 3) brain_->setFillColor(c[0], c[1], c[2]);
    }, 0);
}

void BreathLib::stopBrainColorTimer() {
    scope_.cancel(tintTimer_);
    tintTimer_ = {};
}

// --- the animation ---

void BreathLib::startAnimation() {
    plat::Display& d = deps_.platform.display();
    scope_.cancel(holdTimer_);
    holdTimer_ = {};
    if (animation_) animation_->removeSelf();
    if (!head_) return;
    const QString file = QStringLiteral("images/breath_page/breath.png");
    const plat::Picture pic = d.loadPicture(file);
    const int fw = pic.isNull() ? int(kFrameW) : std::max(1, pic.width() / kSheetColumns);
    const int fh = pic.isNull() ? int(kFrameH) : std::max(1, int(std::lround(fw * kFrameH / kFrameW)));
    auto sheet = d.newImageSheet(file, fw, fh, kFrames);
    std::vector<int> up, down;
    for (int i = 1; i <= kFrames; ++i) up.push_back(i);
    for (int i = kFrames; i >= 1; --i) down.push_back(i);
    // A sequence plays once over its phase (at least a millisecond, so that it ends).
    const int inhaleMs = std::max(1, int(std::lround(std::max(0.0, phases.inhale) * 1000)));
    const int exhaleMs = std::max(1, int(std::lround(std::max(0.0, phases.exhale) * 1000)));
    animation_ = d.newSprite(head_, sheet,
                             {{QStringLiteral("inhale"), up, inhaleMs, 1},
                              {QStringLiteral("inhaleHold"), {kFrames}},
                              {QStringLiteral("exhale"), down, exhaleMs, 1},
                              {QStringLiteral("exhaleHold"), {1}}});
    animation_->id = QStringLiteral("breathAnimation");
    animation_->setSize(kFrameW, kFrameH);
    animation_->setPos(26, -22);   // over the brain
    QPointer<plat::Sprite> sprite = animation_;
    animation_->setSpriteListener([this, sprite](plat::Sprite& s, const QString& phase) {
        if (phase != QLatin1String("ended") || sprite != &s) return;
        const bool afterInhale = s.sequence() == QLatin1String("inhale");
        const QString hold = afterInhale ? QStringLiteral("inhaleHold") : QStringLiteral("exhaleHold");
        const QString next = afterInhale ? QStringLiteral("exhale") : QStringLiteral("inhale");
        s.setSequence(hold);
        giveCue(hold);
        const double secs = std::max(0.0, afterInhale ? phases.inhaleHold : phases.exhaleHold);
        holdTimer_ = scope_.performWithDelay(int(std::lround(secs * 1000)), [this, sprite, next] {
            holdTimer_ = {};
            if (sprite) playPhase(next);
        });
    });
    playPhase(QStringLiteral("inhale"));
}

void BreathLib::playPhase(const QString& sequence) {
    if (!animation_) return;
    animation_->setSequence(sequence);
    animation_->play();
    giveCue(sequence);
}

void BreathLib::stopCue() { deps_.platform.audio().stop(kCueChannel); }

void BreathLib::giveCue(const QString& sequence) {
    const bool hold = sequence.endsWith(QLatin1String("Hold"));
    const bool inhale = sequence.startsWith(QLatin1String("inhale"));
    const QString file = breath::cueFile(guidedState, inhale, hold);
    if (file.isEmpty()) {
        // "Breath" lets its sound play on through a hold; "Off" stops what plays.
        if (guidedState != QLatin1String("Breath")) stopCue();
        return;
    }
    plat::Audio& audio = deps_.platform.audio();
    stopCue();
    const int slot = guidedState == QLatin1String("Voice") ? (hold ? 2 : inhale ? 0 : 1) : (inhale ? 3 : 4);
    if (!cueSounds_[slot]) cueSounds_[slot] = audio.loadSound(file);
    if (!cueSounds_[slot]) return;   // a sound that can't be loaded is skipped
    plat::PlayOptions o;
    o.channel = kCueChannel;
    audio.play(cueSounds_[slot], o);
    lastCue_ = file;
    ++cuesGiven_;
}

// --- pause and resume on electrode contact ---

void BreathLib::breathPauseSession() {
    if (animation_) animation_->pause();
    // The pending hold waits too, so nothing moves on during the pause.
    if (holdTimer_) scope_.pause(holdTimer_);
    tintPaused_ = true;
}

void BreathLib::breathResumeSession() {
    if (!sessionRunning) return;
    if (animation_) animation_->play();
    if (holdTimer_) scope_.resume(holdTimer_);
    tintPaused_ = false;
}

} // namespace pages
