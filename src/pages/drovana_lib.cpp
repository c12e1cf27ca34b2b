/*
 * Runs an aquarium game whose fish, music and score follow a state named Start, B1, B2 or B3.
 * States come from orvellStatesCallback or from the band ratio computed in tick; both go through
 * callBackFromNative, which drops them outside a session or while the sensors fit badly, and on to
 * applyState. new_ must build the page before startGame can work; startGame then sets up the poll
 * that drives tick, and stopGame takes it down. The fish move by a separate frame listener,
 * session or not. The score is the share of the game time spent in B3.
 */
#include "pages/drovana_lib.h"

#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "platform/scenes.h"

#include <algorithm>
#include <cmath>

namespace pages {

namespace {
// Half the height is the 20 points a calm fish must be below the middle
// line to keep to the lower half: there its top edge meets the line.
constexpr double kFishW = 56, kFishH = 40;
// Position k here is picture k + 1 in calmImage and currentImg, which count from one. kFishAlpha
// uses the same order.
const char* const kFishFiles[4] = {"images/Drovana/fish.small.red.png", "images/Drovana/fish.small.blue1.png",
                                   "images/Drovana/fish.small.blue2.png", "images/Drovana/fish.small.blue3.png"};
constexpr double kFishAlpha[4] = {1.0, 0.2, 0.6, 1.0};

bool numberAt(const QStringList& values, int oneBased, double* out) {
    if (oneBased < 1 || oneBased > values.size()) return false;
    bool ok = false;
    const double v = values.at(oneBased - 1).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    *out = v;
    return true;
}
int signOf(int v) { return v < 0 ? -1 : 1; }   // 0 counts as positive

void setFill(plat::DisplayObject* o, const char* name, double a = 1) {
    if (const auto c = tavrik::getColor(QString::fromLatin1(name))) o->setFillColor((*c)[0], (*c)[1], (*c)[2], a);
}
} // namespace

// ------------------------------------------------------------------ rules

double DrovanaLib::ratioFrom(const QString& bandText) {
    // The second entry divides the seventh: "0,4,0,0,0,0,2" gives 2 / 4 = 0.5.
    const QStringList v = bandText.split(QLatin1Char(','));
    double theta = 0, beta = 0;
    if (!numberAt(v, 2, &theta)) theta = 0;
    if (!numberAt(v, 7, &beta)) beta = 0;
    // A missing, zero or negative divisor gives 0, which stateForRatio reads as Start.
    if (!(theta > 0)) return 0;
    return beta / theta;
}

// An empty result means that the present state stays. For example 0.3 gives Start, 0.45 gives B2,
// 0.5 gives B3 and 0.95 gives nothing. B1 does not arise from a ratio.
std::optional<QString> DrovanaLib::stateForRatio(double ratio) {
    if (ratio < 0 || ratio > 0.9) return std::nullopt;
    if (ratio <= 0.3) return QStringLiteral("Start");
    if (ratio <= 0.45) return QStringLiteral("B2");
    return QStringLiteral("B3");
}

// Percentage of the elapsed seconds spent in B3, rounded to the nearest whole. 15 seconds at game
// time 31 give 100 * 15 / 30 = 50. The early return also keeps the divisor above zero.
int DrovanaLib::scoreFor(int b3Seconds, int gameTime, int previous) {
    if (b3Seconds <= 0 || gameTime <= 1) return previous;
    const int s = static_cast<int>(std::floor(100.0 * b3Seconds / (gameTime - 1) + 0.5));
    // The B3 seconds and the game time are counted by separate timers and the divisor is one less
    // than the game time, so the quotient can pass 100: 31 seconds at game time 31 would give 103.
    return std::min(100, s);
}

// The result, 1 to 4, names the verdict picture and picks the verdict text. The limits belong to
// the lower step: 25 gives 1 and 26 gives 2.
int DrovanaLib::verdictNumber(int score) {
    if (score <= 25) return 1;
    if (score <= 50) return 2;
    if (score <= 75) return 3;
    return 4;
}

QString DrovanaLib::verdictKey(int score) {
    static const char* keys[] = {"DontGiveUp", "GoodWork", "GreatWork", "ExcellentWork"};
    return QString::fromLatin1(keys[verdictNumber(score) - 1]);
}

// How many fish are calm, counted from the front of the list. Rounding up means that ten fish
// would give 4 in B1 and 7 in B2. Any other state calms none.
int DrovanaLib::calmCount(const QString& s) {
    if (s == QLatin1String("B1")) return static_cast<int>(std::ceil(kFishCount * 0.33));
    if (s == QLatin1String("B2")) return static_cast<int>(std::ceil(kFishCount * 0.66));
    if (s == QLatin1String("B3")) return kFishCount;
    return 0;
}

// The one-based picture for calm fish. moveFish also relies on 4 standing for B3.
int DrovanaLib::calmImage(const QString& s) {
    if (s == QLatin1String("B1")) return 2;
    if (s == QLatin1String("B2")) return 3;
    if (s == QLatin1String("B3")) return 4;
    return 1;
}

// ------------------------------------------------------------------ life

DrovanaLib::DrovanaLib(Deps deps) : deps_(std::move(deps)) {
    AppState& st = deps_.state;
    systemTime = lastSystemTime = deps_.platform.scheduler().unixTime();
    // The rest of the program reaches this object through these hooks. Those that act on the page
    // do nothing until new_ has set page_, while the getters answer from the start.
    hooks_.push_back(st.orvellStatesCallback.install([this](const QStringList& s) { orvellStatesCallback(s); }));
    hooks_.push_back(st.startGameTimer.install([this] { startGameTimer(); }));
    hooks_.push_back(st.pauseGame.install([this] { if (page_) pauseGame(); }));
    hooks_.push_back(st.resumeGame.install([this] { if (page_) resumeGame(); }));
    hooks_.push_back(st.aquarium.controlDrovanaSession.install([this](const QString& c) { if (page_) controlDrovanaSession(c); }));
    hooks_.push_back(st.aquarium.isSessionRunning.install([this] { return isSessionRunning; }));
    hooks_.push_back(st.aquarium.gameTime.install([this] { return gameTime; }));
    hooks_.push_back(st.aquarium.totalScore.install([this] { return totalScore; }));
    hooks_.push_back(st.aquarium.setSessionDuration.install([this](int s) { sessionDuration = s; }));
    hooks_.push_back(st.aquariumPage.build.install([this](plat::Group& g) { new_(g); }));
    // On this page the reward music (channel 4) is silent and the game
    // plays along with a sampling session; leaving the page stops it.
    hooks_.push_back(st.aquariumPage.show.install([this] {
        deps_.platform.audio().setVolume(0, kRewardChannel);
        if (deps_.isSampling && deps_.isSampling()) controlDrovanaSession(QStringLiteral("start"));
    }));
    hooks_.push_back(st.aquariumPage.hide.install([this] {
        deps_.platform.audio().setVolume(1, kRewardChannel);
        // Leaving stops the game only if curScreen still reads "DT" at this moment; stopGame looks
        // at the same value to decide on the result panel.
        if (deps_.state.curScreen == QLatin1String("DT")) controlDrovanaSession(QStringLiteral("stop"));
    }));
}

// The music is played in an endless loop, so it would go on after the object that controls it is
// gone.
DrovanaLib::~DrovanaLib() {
    if (isSessionRunning) deps_.platform.audio().stop(kSoundChannel);
}

// Builds the page from scratch and may be called again for another page. Old fish and timers go
// before the new ones are made, and the water's limits are set before the fish start to move
// within them.
void DrovanaLib::new_(plat::Group& page) {
    plat::Display& d = deps_.platform.display();
    const Layout& L = deps_.layout;
    const double W = d.contentWidth(), H = d.contentHeight();
    // 1. A page left from an earlier call goes.
    if (page_ && page_ != &page) {
        for (auto& f : fish_) if (f.group) f.group->removeSelf();
    }
    // The timers call back into this object and work on its fish, so they end before the list is
    // emptied.
    scope_.cancelAll();
    fish_.clear();
    page_ = &page;
    // 2. The old misspelt run-by value.
    if (deps_.settings.getString(QStringLiteral("drovanaRunBy")) == QLatin1String("Beata/Theta"))
        deps_.settings.set(QStringLiteral("drovanaRunBy"), QStringLiteral("Beta/Theta"));
    // 3. The sound.
    zazovoSound = deps_.platform.audio().loadSound(QString::fromLatin1(kSound));
    // 4. The water.
    const double trendH = deps_.state.trendBarGroup ? deps_.state.trendBarGroup->height() : 0;
    // With a height of 480, bars of 50 and no trend bar, the water reaches from 55 to 430 with its
    // middle at 240. During a run the bottom bar is not subtracted, and it reaches down to 480.
    double h = H - L.topBarHeight - (inRun() ? 0 : L.bottomBarHeight);
    if (L.isiPhoneX) h += L.originOffsetY;
    water_.left = 0;
    water_.right = W;
    water_.bottom = L.topBarHeight + h;
    water_.top = L.topBarHeight + trendH + 5;
    water_.middle = L.topBarHeight + trendH + h / 2;

    // 5. Background, texts, the long press and the hidden settings button.
    auto* bg = d.newImageRect(page_, QStringLiteral("images/Drovana/aquariumbackgroundIPhone.jpg"), W, H);
    bg->id = QStringLiteral("aquariumBg");
    bg->setPos(W / 2, H / 2);
    // The background answers every touch and tap that nothing above it takes, so none reach what
    // lies behind the page.
    bg->addTouchListener([](plat::TouchEvent&) { return true; });
    bg->addTapListener([](plat::TapEvent&) { return true; });

    const double textY = L.topBarHeight + trendH + 20;
    clockTxt_ = d.newText(page_, QStringLiteral("00:00"), W / 2, textY, L.fontName, 24);
    clockTxt_->id = QStringLiteral("drovanaClock");
    scoreTxt_ = d.newText(page_, QStringLiteral("0%"), 0, textY, L.fontName, 24);
    scoreTxt_->setAnchor(0, 0.5);
    scoreTxt_->setX(W * 0.75);
    scoreTxt_->id = QStringLiteral("drovanaScore");
    ratioTxt_ = d.newText(page_, QStringLiteral("0.0"), 0, 0, L.fontName, 15);
    ratioTxt_->setAnchor(0, 1);
    ratioTxt_->setPos(8, H - L.bottomBarHeight - 4);
    ratioTxt_->setFillColor(0, 0, 0);
    ratioTxt_->id = QStringLiteral("drovanaRatio");
    // Without a toolkit the page still works, but it has neither the long press on the clock nor a
    // settings button. That is why settingsBtn_ is tested wherever it is used.
    if (deps_.toolkit) {
        deps_.toolkit->widgetTouchListenerNew(
            clockTxt_, [this](const plat::TouchEvent&) { openRunByChooser(); }, false, true);
        settingsBtn_ = deps_.toolkit->createWidgetSpriteButton(page_, QStringLiteral("images/functional/setting.png"), 40, 3,
                                                               [this](tavrik::SpriteButton&) { openSettingsPopup(); });
        settingsBtn_->sprite()->id = QStringLiteral("settingsBtn_DT");
        settingsBtn_->sprite()->setPos(W - 30, H - L.bottomBarHeight - 30);
        settingsBtn_->setEnabled(true);
        settingsBtn_->sprite()->setVisible(false);
    }

    // 6. The fish, all swimming to the right at first, behind the texts (just above the background).
    QRandomGenerator& rng = deps_.random;
    const auto& onPage = page_->children();
    // The place right after the background. With the background at 0, the fish go to 1, 2, 3 and
    // so on, which keeps their order and leaves the texts on top.
    int fishAt = int(std::find(onPage.begin(), onPage.end(), bg) - onPage.begin()) + 1;
    for (int i = 0; i < kFishCount; ++i) {
        Fish f;
        f.group = d.newGroup(page_);
        // A new group starts as the page's last child and is moved down from there. The limit is
        // the last valid index, since the group itself is already counted.
        page_->insert(std::min(fishAt++, page_->numChildren() - 1), f.group);
        f.group->id = QStringLiteral("fish%1").arg(i + 1);
        // Each fish carries all four pictures on the same spot and shows one; showImage changes
        // which, so no picture is loaded during the game.
        for (int k = 0; k < 4; ++k) {
            auto* img = d.newImageRect(f.group, QString::fromLatin1(kFishFiles[k]), kFishW, kFishH);
            img->setPos(0, 0);
            img->setAlpha(kFishAlpha[k]);
            img->setVisible(k == 0);
            f.images[k] = img;
        }
        // The upper bound of bounded is exclusive: the offsets run from -100 to 100, vx from 2 to
        // 7 and vy from -3 to 3.
        f.group->setPos(W / 2 + rng.bounded(-100, 101), H / 2 + rng.bounded(-100, 101));
        // The initial speeds are kept because calming a fish overwrites vx and vy; applyState
        // restores its pace from them.
        f.vx = f.initVx = rng.bounded(2, 8);
        f.vy = f.initVy = rng.bounded(-3, 4);
        f.currentImg = 1;
        f.group->setVisible(false);
        fish_.push_back(f);
    }
    // 7. The motion, for the page's whole life.
    frameListener_ = scope_.addEnterFrame([this](const plat::FrameEvent&) { moveFish(); });
    // 8. A session already samples: play at once.
    if (deps_.isSampling && deps_.isSampling()) startGame();
}

// Ends the motion and the game and withdraws a pending power-down, so the headband is not switched
// off by this page after it was left.
void DrovanaLib::exitScreen() {
    if (frameListener_) scope_.removeEnterFrame(frameListener_);
    frameListener_ = 0;
    stopGame();
    scope_.cancel(powerDown_);
}

// ------------------------------------------------------------------ game

void DrovanaLib::controlDrovanaSession(const QString& command) {
    // Any command other than "start" stops the game.
    if (command == QLatin1String("start")) startGame();
    else stopGame();
}

// Starts a new game, also when one is already running. The reset comes first, because it may begin
// a fade and removes an open result panel.
void DrovanaLib::startGame() {
    if (!page_) return;
    for (auto& f : fish_) if (f.group) f.group->setVisible(true);
    resetGame();
    isSessionRunning = true;
    paused_ = false;
    if (settingsBtn_) settingsBtn_->setEnabled(false);
    // A game played while a headband session samples counts for that session.
    if (deps_.isSampling && deps_.isSampling()) deps_.state.isDrovanaSession = true;
    plat::Audio& audio = deps_.platform.audio();
    // The reset may just have begun fading the music out; that fade must end here, or its next
    // steps would overwrite the volume set below.
    scope_.cancel(fade_);
    if (zazovoSound) {
        plat::PlayOptions o;
        o.channel = kSoundChannel;
        o.loops = -1;
        audio.play(zazovoSound, o);
    }
    // The loop plays silently from the start, and applyState only raises or lowers its volume, so
    // the music never has to be started in the middle of a game.
    audio.setVolume(0, kSoundChannel);
    if (clockTxt_) clockTxt_->setText(QStringLiteral("00:00"));
    systemTime = lastSystemTime = deps_.platform.scheduler().unixTime();
    // During a run the clock counts down from the session's duration; otherwise it counts up from
    // zero.
    countDown_ = inRun();
    clockValue_ = countDown_ ? std::max(0, sessionDuration) : 0;
    // Without this, a second start would leave two polls running side by side.
    scope_.cancel(poll_);
    poll_ = scope_.performWithDelay(100, [this] {
        systemTime = deps_.platform.scheduler().unixTime();
        // A poll that finds the clock ahead gives one tick, however far the clock has moved, so a
        // stall of several seconds counts as one.
        if (systemTime > lastSystemTime) {
            lastSystemTime = systemTime;
            tick();
        }
    }, 0);
}

// One step of the game clock. Time goes on during a pause while the score stands still. A
// countdown that has reached zero stays there; it does not end the game, which stopGame has to do.
void DrovanaLib::tick() {
    ++gameTime;
    clockValue_ = countDown_ ? std::max(0, clockValue_ - 1) : clockValue_ + 1;
    if (clockTxt_) clockTxt_->setText(utils::sec2Min(clockValue_));
    if (!paused_) {
        score_ = scoreFor(b3Seconds_, gameTime, score_);
        if (scoreTxt_) scoreTxt_->setText(QString::number(score_) + QLatin1Char('%'));
        totalScore = score_;
    }
    // With no source of band data the text is empty and the ratio 0.
    const double ratio = ratioFrom(deps_.frequencyBandDataStr ? deps_.frequencyBandDataStr() : QString());
    if (ratioTxt_) ratioTxt_->setText(QString::asprintf("%.4f", ratio));
    // The ratio is shown in any case, but it drives the game only when this setting selects it.
    if (deps_.settings.getString(QStringLiteral("drovanaRunBy")) == QLatin1String("Beta/Theta"))
        if (const auto s = stateForRatio(ratio)) callBackFromNative(*s);
}

void DrovanaLib::stopGame() {
    // Makes a second stop harmless, as when the page is hidden and then left.
    if (!isSessionRunning) return;
    for (auto& f : fish_) if (f.group) f.group->setVisible(false);
    isSessionRunning = false;
    if (settingsBtn_) settingsBtn_->setEnabled(true);
    plat::Audio& audio = deps_.platform.audio();
    scope_.cancel(fade_);
    audio.stop(kSoundChannel);
    scope_.cancel(b3Counter_);
    scope_.cancel(poll_);
    // Empty handles show that neither timer runs any more.
    b3Counter_ = poll_ = {};
    // The panel belongs to a game played on its own; within a run, or once another screen is
    // current, the game ends without it.
    if (!inRun() && deps_.state.curScreen == QLatin1String("DT")) showResultPanel();
}

// Returns the state, the counters and the texts to the beginning. totalScore is left alone and
// keeps the last result until a tick of the next game replaces it.
void DrovanaLib::resetGame() {
    applyState(QStringLiteral("Start"));
    state_ = QStringLiteral("Start");
    gameTime = 0;
    b3Seconds_ = 0;
    score_ = 0;
    if (clockTxt_) clockTxt_->setText(QStringLiteral("00:00"));
    if (scoreTxt_) scoreTxt_->setText(QStringLiteral("0%"));
    removeResultPanel();
}

// The common gate for both sources of states. While it is shut, the last accepted state stays in
// force.
void DrovanaLib::callBackFromNative(const QString& s) {
    if (!isSessionRunning || !acceptStates_) return;
    applyState(s);
}

void DrovanaLib::orvellStatesCallback(const QStringList& states) {
    if (!page_) return;
    if (deps_.settings.getString(QStringLiteral("isZazovo")) != QLatin1String("Zazovo")) return;
    double v = 0;
    // Entries 17 to 20 are counted from one, and missing or unreadable ones are passed over. Each
    // hit is handed on at once, so if several apply, the last one decides state_.
    if (numberAt(states, 17, &v) && v > 0) callBackFromNative(QStringLiteral("Start"));
    if (numberAt(states, 18, &v) && v == 1) callBackFromNative(QStringLiteral("B1"));
    if (numberAt(states, 19, &v) && v == 1) callBackFromNative(QStringLiteral("B2"));
    if (numberAt(states, 20, &v) && v < 2) callBackFromNative(QStringLiteral("B3"));
}

void DrovanaLib::applyState(const QString& s) {
    // Leaving early matters beyond saving work: the ratio can report B3 every second, and
    // restarting the one-second counter below each time could keep it from ever counting.
    if (s == state_) return;
    const bool loud = s == QLatin1String("B2") || s == QLatin1String("B3");
    // The music rises over half a second in B2 and B3 and falls in half that time in the other
    // states.
    fadeSound(loud ? 1.0f : 0.0f, loud ? 500 : 250);
    scope_.cancel(b3Counter_);
    b3Counter_ = {};
    // A stay in B3 counts in full seconds, the first one after 1000 ms; a rest below a second is
    // lost when the state changes.
    if (s == QLatin1String("B3")) b3Counter_ = scope_.performWithDelay(1000, [this] { ++b3Seconds_; }, 0);
    // The fish are rearranged at most once in 50 ms, while the music and the B3 counter follow
    // every change of state.
    if (!fishLock_) {
        fishLock_ = true;
        scope_.performWithDelay(50, [this] { fishLock_ = false; });
        const int calm = calmCount(s), image = calmImage(s);
        for (int i = 0; i < int(fish_.size()); ++i) {
            Fish& f = fish_[i];
            if (i < calm) {
                // During a pause the picture stays as it is, but the new speed is set and takes
                // effect when the motion resumes.
                if (!paused_ && f.currentImg != image) showImage(f, image);
                // A calm fish keeps its direction and slows to one point per frame. A vy of 0
                // becomes 1, so it starts to drift downwards.
                f.vx = signOf(f.vx);
                f.vy = signOf(f.vy);
            } else {
                if (!paused_ && f.currentImg != 1) showImage(f, 1);
                // The old pace returns in the present direction: an initial 5 and a current -1
                // give -5.
                f.vx = std::abs(f.initVx) * signOf(f.vx);
                f.vy = std::abs(f.initVy) * signOf(f.vy);
            }
        }
    }
    state_ = s;
}

// The index counts from one, as currentImg does; the other three pictures are hidden.
void DrovanaLib::showImage(Fish& f, int index) {
    for (int k = 0; k < 4; ++k)
        if (f.images[k]) f.images[k]->setVisible(k == index - 1);
    f.currentImg = index;
}

void DrovanaLib::fadeSound(float target, int ms) {
    plat::Audio& audio = deps_.platform.audio();
    scope_.cancel(fade_);
    // Starting from the volume of the moment lets a new fade take over from an unfinished one
    // without a jump.
    const float from = audio.getVolume(kSoundChannel);
    constexpr int kStepMs = 25;
    // 500 ms make 20 steps and 250 ms make 10. At least one step is made, so even a very short
    // fade reaches its target.
    const int steps = std::max(1, ms / kStepMs);
    // The counter must outlive this call and be shared by all steps of the timer, hence the shared
    // pointer.
    auto step = std::make_shared<int>(0);
    fade_ = scope_.performWithDelay(kStepMs, [this, from, target, steps, step] {
        ++*step;
        deps_.platform.audio().setVolume(from + (target - from) * float(*step) / float(steps), kSoundChannel);
    }, steps);
}

// Moves each fish by its speed once per frame and turns it at the edges of the water. Positions
// are centres, so half the fish's size is added or taken off before comparing with an edge.
void DrovanaLib::moveFish() {
    if (paused_) return;
    for (Fish& f : fish_) {
        if (!f.group) continue;
        const double x = f.group->x(), y = f.group->y();
        double top = water_.top;
        // A fish in the B3 picture that has come down this far finds the middle line as its
        // ceiling and stays in the lower half. One still above it keeps the full water until it
        // has swum down.
        if (f.currentImg == 4 && y >= water_.middle + 20) top = water_.middle;
        double dx = f.vx, dy = f.vy;
        bool cutX = false, cutY = false;
        // The step is shortened so that the fish just touches the edge. With the edge at 320, a
        // centre at 290 and a speed of 5, the fish moves 30 - 28 = 2 and turns back in the next
        // frame.
        if (x + kFishW / 2 + dx > water_.right) { dx = water_.right - (x + kFishW / 2); cutX = true; }
        else if (x - kFishW / 2 + dx < water_.left) { dx = water_.left - (x - kFishW / 2); cutX = true; }
        if (y + kFishH / 2 + dy > water_.bottom) { dy = water_.bottom - (y + kFishH / 2); cutY = true; }
        else if (y - kFishH / 2 + dy < top) { dy = top - (y - kFishH / 2); cutY = true; }
        if (cutX) {
            // This is the one place where vx changes its sign after the start, so turning the
            // picture together with it keeps the fish facing the way it swims.
            f.vx = -f.vx;
            f.mirrored = !f.mirrored;
            f.group->setXScale(f.mirrored ? -1 : 1);
        }
        if (cutY) f.vy = -f.vy;
        if (dx != 0 || dy != 0) f.group->setPos(x + dx, y + dy);
    }
}

// ------------------------------------------------------------------ panels

void DrovanaLib::showResultPanel() {
    // Removes an earlier panel, so that at most one exists.
    removeResultPanel();
    if (!page_) return;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight(), side = 0.81 * W;
    const QString font = deps_.layout.fontName;
    resultPanel_ = d.newGroup(page_);
    resultPanel_->id = QStringLiteral("drovanaResult");
    auto* box = d.newRect(resultPanel_, W / 2, H / 2, side, side);
    box->setFillColor(0.5, 0.5, 0.5, 0.9);
    // The box takes touches and taps, so they do not go through to the page behind it.
    box->addTouchListener([](plat::TouchEvent&) { return true; });
    box->addTapListener([](plat::TapEvent&) { return true; });
    const double top = H / 2 - side / 2;
    plat::TextOptions o;
    o.font = font;
    o.fontSize = 20;
    o.bold = true;
    o.x = W / 2;
    o.y = top + side * 0.12;
    o.text = QString::number(totalScore) + QLatin1Char('%');
    d.newText(resultPanel_, o)->id = QStringLiteral("drovanaResultScore");
    o.y = top + side * 0.24;
    o.text = deps_.strings.GetAppString(verdictKey(totalScore));
    auto* verdict = d.newText(resultPanel_, o);
    verdict->id = QStringLiteral("drovanaVerdict");
    // The picture fills the room between the verdict and the Ok button, keeping its shape.
    const double picTop = verdict->contentBounds().bottom() + 6, picBottom = top + side * 0.88 - 17.5 - 8;
    // The height stays between 40 and 140, and the width follows at 230 to 140: a height of 70
    // gives a width of 115.
    const double picH = std::clamp(picBottom - picTop, 40.0, 140.0);
    auto* pic = d.newImageRect(resultPanel_, QStringLiteral("images/Drovana/%1.png").arg(verdictNumber(totalScore)),
                               230 * picH / 140, picH);
    pic->setPos(W / 2, picTop + picH / 2);
    pic->id = QStringLiteral("drovanaVerdictPicture");
    plat::Group* btn = d.newGroup(resultPanel_);
    btn->id = QStringLiteral("drovanaResultOk");
    auto* btnImg = d.newImageRect(btn, QStringLiteral("images/btn1.png"), 70, 35);
    btnImg->setPos(W / 2, top + side * 0.88);
    plat::TextOptions bo;
    bo.font = font;
    bo.fontSize = 17;
    bo.x = W / 2;
    bo.y = top + side * 0.88;
    bo.text = deps_.strings.GetAppString(QStringLiteral("Ok"));
    auto* label = d.newText(btn, bo);
    label->setFillColor(0, 0, 0);
    QPointer<plat::Text> lp = label;
    btnImg->addTouchListener([this, lp, btnImg](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("began")) {
            if (lp) lp->setFillColor(1, 1, 1);
            deps_.platform.display().setFocus(btnImg, e.id);
        } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
            deps_.platform.display().setFocus(nullptr, e.id);
            if (lp) lp->setFillColor(0, 0, 0);
            // The reset removes the panel, and with it this very button, so it is put off until
            // the touch listener has returned.
            if (e.phase == QLatin1String("ended") && tavrik::TavrikLib::isWithinBounds(*btnImg, e))
                scope_.later([this] { resetGame(); });
        }
        return true;
    });
}

void DrovanaLib::removeResultPanel() {
    if (resultPanel_) resultPanel_->removeSelf();
    // Clearing the pointer lets this be called at any time, with or without a panel.
    resultPanel_ = nullptr;
}

void DrovanaLib::openRunByChooser() {
    // An open chooser is replaced, which also moves the check mark to the current setting.
    closeRunByChooser();
    if (!page_ || !clockTxt_) return;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    const double top = clockTxt_->y() + 20;
    chooser_ = d.newGroup(page_);
    chooser_->id = QStringLiteral("drovanaRunBy");
    const QStringList choices = {QStringLiteral("Zazovo"), QStringLiteral("Beta/Theta")};
    // Two choices make a box 80 high: 35 for each row and a margin of 5 above and below.
    auto* panel = d.newRect(chooser_, W / 2, top + 35 * choices.size() / 2.0 + 5, W / 2, 35 * choices.size() + 10);
    panel->setFillColor(0.5, 0.5, 0.5, 0.9);
    const QString current = deps_.settings.getString(QStringLiteral("drovanaRunBy"));
    for (int i = 0; i < choices.size(); ++i) {
        const double y = top + 5 + 35 * i + 17.5;
        auto* row = d.newRect(chooser_, W / 2, y, W / 2 - 10, 31);
        setFill(row, "purpleDark");
        // The slash is left out of the id, so "Beta/Theta" becomes "runBy_BetaTheta"; the stored
        // setting keeps it.
        row->id = QStringLiteral("runBy_") + QString(choices[i]).remove(QLatin1Char('/'));
        auto* t = d.newText(chooser_, choices[i], 0, y, deps_.layout.fontName, 15);
        t->setAnchor(0, 0.5);
        t->setX(W / 4 + 10);
        if (choices[i] == current) {
            auto* mark = d.newImageRect(chooser_, QStringLiteral("images/check_mark_icon.png"), 20, 20);
            mark->setPos(W * 3 / 4 - 18, y);
        }
        const QString choice = choices[i];
        row->addTapListener([this, choice](plat::TapEvent&) {
            // Closing the chooser deletes the tapped row, so it waits until the row's listener is
            // done. The copy of the choice is still valid then.
            scope_.later([this, choice] {
                closeRunByChooser();
                deps_.settings.set(QStringLiteral("drovanaRunBy"), choice);
            });
            return true;
        });
    }
}

void DrovanaLib::closeRunByChooser() {
    if (chooser_) chooser_->removeSelf();
    chooser_ = nullptr;
}

void DrovanaLib::openSettingsPopup() {
    plat::SceneOptions o;
    o.effect = QStringLiteral("fade");
    o.time = 100;
    o.isModal = true;
    // The button travels as a plain QObject pointer, so the popup has to cast it back to use it.
    if (settingsBtn_) o.params.insert(QStringLiteral("settings_btn"), QVariant::fromValue(static_cast<QObject*>(settingsBtn_)));
    deps_.platform.scenes().showOverlay(QString::fromLatin1(kSettingsOverlay), o);
}

// Takes the readings of both sensors; a sensor fits from -4 to 4, limits included. Good contact on
// both lets states through, and anything less shuts them out and starts the wait for power-down.
void DrovanaLib::updateSensorConnectivity(double ch1, double ch2) {
    deps_.state.sensorCon1 = ch1;
    deps_.state.sensorCon2 = ch2;
    const std::pair<bool, bool> fit{ch1 >= -4 && ch1 <= 4, ch2 >= -4 && ch2 <= 4};
    // Only a change in either sensor's fit goes further; the first reading does so too, as nothing
    // is stored yet.
    if (fitted_ && *fitted_ == fit) return;
    fitted_ = fit;
    if (fit.first && fit.second) {
        acceptStates_ = true;
        scope_.cancel(powerDown_);
        powerDown_ = {};
    } else {
        acceptStates_ = false;
        // A wait already running is kept, so a change from one badly fitting sensor to the other
        // does not begin the three minutes again.
        if (!scope_.isActive(powerDown_))
            powerDown_ = scope_.performWithDelay(180000, [this] {
                powerDown_ = {};
                // After three minutes without a full fit the headband is switched off and the game
                // ends; stopGame returns at once if none is running.
                deps_.platform.orvBluetooth().orvPowerDown();
                stopGame();
            });
    }
}

} // namespace pages
