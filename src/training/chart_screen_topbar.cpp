// The top bar's status icons and pair button, and the bottom bar's controls:
// start/stop, lock, page arrows, app settings, home and the baseline.
#include "training/chart_screen.h"
#include "cloud/api.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "headband/orvell_lib.h"
#include "platform/orv_bluetooth.h"
#include "platform/device.h"
#include "platform/platform.h"

#include <algorithm>

namespace training {

namespace {

// The picture is read first only to learn the frame size: frames are square, with the picture's
// height as their side, so a picture 50 high is cut into 50 by 50 frames and drawn at 25 by 25. A
// picture that can't be loaded gives frames of 25, and a height of 0 is raised to 1, so a frame
// never has a zero side.
plat::Sprite* statusSprite(plat::Display& d, plat::Group* parent, const QString& file, int frames,
                           std::vector<plat::SpriteSequence> seqs, const QString& id, const QString& initial) {
    const plat::Picture pic = d.loadPicture(file);
    const int px = pic.isNull() ? 25 : std::max(1, pic.height());
    auto sheet = d.newImageSheet(file, px, px, frames);
    plat::Sprite* s = d.newSprite(parent, sheet, std::move(seqs));
    s->setSize(25, 25);
    s->id = id;
    s->setSequence(initial);
    return s;
}

} // namespace

void ChartScreen::buildTopBarStatus(plat::Group* bar) {
    plat::Display& d = deps_.platform.display();
    AppState& st = deps_.state;
    // The icons share one centre line and are placed from the right edge inwards, x moving left
    // after each one. At a width of 320 the battery is at 302.5, Bluetooth at 272.5, the headset
    // at 242.5, login at 212.5 and the pair button at 183.5, so a new icon shifts those placed
    // after it.
    const double W = d.contentWidth(), y = deps_.layout.topBarHeight / 2;
    double x = W - 17.5;
    auto* battery = statusSprite(d, bar, QStringLiteral("images/battery.png"), 8,
                                 {{"unknown", {1}},
                                  {"25", {2}},
                                  {"50", {3}},
                                  {"75", {4}},
                                  {"95", {5}},
                                  {"100", {6}},
                                  {"charging", {7}},
                                  {"white", {8}},
                                  {"pairing", {1, 8}, 1000}},
                                 QStringLiteral("batteryIcon"), QStringLiteral("unknown"));
    battery->setPos(x, y);
    x -= 30;
    auto* bt = statusSprite(d, bar, QStringLiteral("images/bluetooth.png"), 3,
                            {{"red", {1}}, {"yellow", {2}}, {"blue", {3}}}, QStringLiteral("btIcon"),
                            QStringLiteral("yellow"));
    bt->setPos(x, y);
    x -= 30;
    auto* headset = statusSprite(d, bar, QStringLiteral("images/headset.png"), 4,
                                 {{"red", {1}}, {"yellow", {2}}, {"green", {3}}, {"grey", {4}},
                                  {"paused", {2, 4}, 1000}},
                                 QStringLiteral("headsetIcon"), QStringLiteral("red"));
    headset->setPos(x, y);
    x -= 30;
    auto* login = statusSprite(d, bar, QStringLiteral("images/login.png"), 9,
                               {{"green", {1}}, {"grey", {5}}, {"NoInternet", {6}}, {"NoServer", {9}}},
                               QStringLiteral("login"), st.isLogin ? QStringLiteral("green") : QStringLiteral("grey"));
    login->setPos(x, y);
    // Hidden until the server is ready; checkLoginState() also shows it when there is no
    // connection, to carry the "NoInternet" look.
    login->setVisible(st.isServerReady);
    // Replaces the id "login" given by statusSprite(), so lookups by id have to use "loginBtn".
    login->id = QStringLiteral("loginBtn");
    // It acts when the touch ends or is cancelled on it.
    QPointer<plat::Sprite> loginRef = login;
    login->addTouchListener([this, loginRef](plat::TouchEvent& e) {
        plat::Display& disp = deps_.platform.display();
        if (e.phase == QLatin1String("began")) {
            // Taking the focus at the start keeps the later phases of this touch coming to the
            // icon even when the finger slides off it.
            disp.setFocus(loginRef, e.id);
        } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
            // The focus is given up before the click is handled, because the click may open a
            // modal overlay, which must not find its touches still bound to this icon. It is
            // cleared only while this icon holds it.
            if (disp.focus() == loginRef) disp.setFocus(nullptr, e.id);
            onLoginBtnClick();
        }
        return true;
    });
    // The login methods below reach the icon through the shared state and not through a member,
    // and each tests it for null first.
    st.loginBtn = login;
    x -= 29;
    pairBtn_ = d.newImageRect(bar, QStringLiteral("images/popup_icons/orv-on.png"), 23, 23);
    pairBtn_->id = QStringLiteral("pairBtn");
    pairBtn_->setPos(x, y);
    // The tap is consumed whether or not the button is enabled; onPairButton() itself tests the
    // flag and the lock.
    pairBtn_->addTapListener([this](plat::TapEvent&) {
        onPairButton();
        return true;
    });
    st.headsetIcon = headset;
    st.btIcon = bt;
    st.batteryIcon = battery;
}

void ChartScreen::buildBottomBar(plat::Group* bar) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const double bh = deps_.layout.bottomBarHeight, y = H - bh / 2;
    // At a width of 320 the gap is 45, which puts the lock at 55, home at 100, start/stop at 160
    // and settings at 210. The arrows stand at fixed distances from the edges, 25 and 275.
    const double xx_gap = (W - 50) / 6;   // between the bar's buttons
    auto* bg = d.newRect(bar, W / 2, y, W, bh);
    bg->id = QStringLiteral("bottomBarBg");
    // The colour lookup can come back empty, in which case the rectangle keeps the fill it was
    // created with.
    if (const auto c = tavrik::getColor(QStringLiteral("indigo"))) bg->setFillColor((*c)[0], (*c)[1], (*c)[2]);

    baselineTxt_ = d.newText(bar, QString::number(deps_.state.currentPattern.baseLine), W - 18, y,
                             deps_.layout.fontName, 18);
    baselineTxt_->id = QStringLiteral("baselineTxt_CT");
    if (const auto c = tavrik::getColor(QStringLiteral("purpleLight")))
        baselineTxt_->setFillColor((*c)[0], (*c)[1], (*c)[2]);

    // The start/stop button, disabled until the headband link's start gate opens it.
    if (deps_.toolkit) {
        startButton_ = deps_.toolkit->createWidgetSpriteButton(bar, QStringLiteral("images/home/start.png"), 40, 4,
                                                               [this](tavrik::SpriteButton& b) {
                                                                   // The focus is released before the lock is tested,
                                                                   // so a touch that the lock ignores does not leave
                                                                   // the button holding it.
                                                                   b.releaseFocus();
                                                                   // The lock ignores the user's touches only.
                                                                   if (!locked_) sessionButtonClicked();
                                                               });
        startSprite_ = startButton_->sprite();
    } else {
        // Without the toolkit a bare sprite stands in for the button. It has no enabled state of
        // its own, so its tap listener has to test startEnabled_ as well as the lock.
        const plat::Picture pic = d.loadPicture(QStringLiteral("images/home/start.png"));
        const int px = pic.isNull() ? 40 : std::max(1, pic.height());
        auto sheet = d.newImageSheet(QStringLiteral("images/home/start.png"), px, px, 4);
        startSprite_ = d.newSprite(bar, sheet, {{"disabled", {1}}, {"pressed", {2}}, {"default", {3}}, {"red", {4}}});
        startSprite_->setSize(40, 40);
        startSprite_->addTapListener([this](plat::TapEvent&) {
            if (startEnabled_ && !locked_) sessionButtonClicked();
            return true;
        });
    }
    startSprite_->id = QStringLiteral("StartStop_btn");
    startSprite_->setPos(W / 2, y);
    // Applied after both branches, when startSprite_ exists either way, so that the flag and the
    // look agree from the beginning.
    setStartButtonEnabled(false);

    // The helper captures the locals by reference, which holds only while this function runs. The
    // tap listener outlives it and therefore takes its own copy of the action; it must not use
    // bar, d or y.
    auto button = [&](const QString& file, double size, double x, const QString& id,
                      std::function<void()> action) -> plat::DisplayObject* {
        auto* img = d.newImageRect(bar, file, size, size);
        img->setPos(x, y);
        img->id = id;
        img->addTapListener([action](plat::TapEvent&) {
            action();
            return true;
        });
        return img;
    };
    homeBtn_ = button(QStringLiteral("images/home/home.png"), 40, 10 + 2 * xx_gap, QStringLiteral("home_btn"),
                      [this] { onHomeButton(); });
    lockBtn_ = button(QStringLiteral("images/home/padlock.png"), 40, 10 + xx_gap, QStringLiteral("lockBtn"),
                      [this] { touchOnLockBtn(); });
    // Shown only on the "CT" screen; setScreenLock() hides it while locked and restores it by the
    // same test.
    lockBtn_->setVisible(false);
    settingsBtn_ = button(QStringLiteral("images/home/settings.png"), 40, W - 20 - 2 * xx_gap,
                          QStringLiteral("settings_btn"), [this] { onSettingsButton(); });
    leftArrow_ = button(QStringLiteral("images/control/arrow-left.png"), 40, 25, QStringLiteral("left"),
                        [this] { arrowBtnClicked(true); });
    leftArrow_->setVisible(false);
    rightArrow_ = button(QStringLiteral("images/control/arrow-left.png"), 40, W - 45, QStringLiteral("right"),
                         [this] { arrowBtnClicked(false); });
    // Both arrows use the left arrow's picture; half a turn makes this one point right.
    rightArrow_->setRotation(180);
    rightArrow_->setVisible(false);
}

void ChartScreen::setStartButtonEnabled(bool enabled) {
    // A running session keeps its Stop: the stop applies the gate again.
    if (!enabled && isSampling()) return;
    // Reached only when the change is accepted. A refused disable leaves the flag as it was, so
    // startButtonEnabled() goes on reporting the former value.
    startEnabled_ = enabled;
    if (startButton_) {
        startButton_->setEnabled(enabled);
        // The red look is set after setEnabled() so that it is the last one applied: an enabled
        // button labelled "Stop" has to look red, not default.
        if (enabled && label_ == QLatin1String("Stop")) startButton_->show(QStringLiteral("red"));
    } else if (startSprite_) {
        startSprite_->setSequence(enabled ? (label_ == QLatin1String("Stop") ? "red" : "default") : "disabled");
    }
}

bool ChartScreen::startButtonEnabled() const { return startEnabled_; }

// Changes the picture alone. startEnabled_ is untouched, so a look set here does not decide
// whether a tap is accepted.
void ChartScreen::showStartButtonLook(const QString& look) {
    if (startButton_) startButton_->show(look);
    else if (startSprite_) startSprite_->setSequence(look);
}

// The baseline slider: hidden on the chart page until the protocol overlay
// lifts it above itself in manual mode.
void ChartScreen::buildBaselineGroup() {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    baselineGrp_ = d.newGroup(view_);
    baselineGrp_->id = QStringLiteral("baselineGrp");
    const double y = H - deps_.layout.bottomBarHeight - 90;
    auto* title = d.newText(baselineGrp_, deps_.strings.GetAppString(QStringLiteral("Baseline")), W / 2, y - 30,
                            deps_.layout.fontName, 16);
    title->id = QStringLiteral("baselineTitle");
    // Limits only what the slider and its number start with: a stored 0 appears as 5 and 120 as
    // 100. The stored baseline is not written here.
    const int start = std::clamp(deps_.state.currentPattern.baseLine, 5, 100);
    baselineValue_ = d.newText(baselineGrp_, QString::number(start), W / 2, y + 30, deps_.layout.fontName, 15);
    baselineValue_->id = QStringLiteral("baselineValue");
    if (deps_.toolkit) {
        baselineSlider_ = deps_.toolkit->createSlider(
            baselineGrp_, start, QStringLiteral("baselineSlider"),
            [this](const tavrik::SliderEvent& e) {
                // While the slider is dragged only the number follows, never below 5. The state
                // and the headband get the value once, at "ended", so a drag does not send every
                // step on the way.
                const int v = std::max(5, e.value);
                if (baselineValue_) baselineValue_->setText(QString::number(v));
                if (e.phase == QLatin1String("ended")) setSkillLevelSlider(v);
            },
            200);
        // The offset of 100 is half of the 200 passed to createSlider(), which centres the slider
        // on the page. Its own number is hidden because baselineValue_ shows the same value.
        baselineSlider_->group()->setPos(W / 2 - 100, y);
        if (baselineSlider_->valueTxt) baselineSlider_->valueTxt->setVisible(false);
    }
    baselineGrp_->setVisible(false);
    deps_.state.baselineGrp = baselineGrp_;
}

// The one path by which a new baseline reaches the slider, both texts, the stored pattern and the
// headband, so they can't drift apart. The level is clamped before the cast, which cuts the
// fraction off: 3 becomes 5, 42.9 becomes 42 and 250 becomes 100.
void ChartScreen::setSkillLevelSlider(double level) {
    const int v = int(std::clamp(level, 5.0, 100.0));
    if (baselineSlider_) baselineSlider_->setValue(v);
    if (baselineValue_) baselineValue_->setText(QString::number(v));
    deps_.state.currentPattern.baseLine = v;
    if (baselineTxt_) baselineTxt_->setText(QString::number(v));
    deps_.orvell.setSkillLevel(v);
}

// The lock button asks first; "Yes" locks the screen.
void ChartScreen::touchOnLockBtn() {
    if (locked_) return;
    // With no toolkit there is nothing to ask with, so the screen locks at once.
    if (!deps_.toolkit) return setScreenLock(true);
    tavrik::AlertOptions o;
    o.title = QStringLiteral("Orvell");
    o.message1 = QString();
    o.message2 = QStringLiteral("Lock Screen?");
    o.button1 = QStringLiteral("Yes");
    o.button2 = QStringLiteral("No");
    o.warning = true;
    o.onComplete = [this](const tavrik::ButtonRelease& r) { onComplete_lockPopup(r); };
    deps_.toolkit->showAlert(o);
}

void ChartScreen::onComplete_lockPopup(const tavrik::ButtonRelease& r) {
    // Id 1 is button1, "Yes". Whatever else closes the alert leaves the screen unlocked.
    if (r.id == 1) setScreenLock(true);
}

// The pages form a row, PT, BT, DT, CT, MT, with no wrap at the ends. With "orvellEnabled" off, DT
// and CT are passed over in both directions: right from BT leads to MT, and left from MT leads
// back to BT. Both sides have to be changed together.
void ChartScreen::arrowBtnClicked(bool left) {
    if (locked_) return;
    const QString cur = deps_.state.curScreen;
    const bool headband = deps_.settings.getBool(QStringLiteral("orvellEnabled"), true);
    QString to;
    if (cur == QLatin1String("PT")) to = left ? QString() : QStringLiteral("BT");
    else if (cur == QLatin1String("BT")) to = left ? QStringLiteral("PT") : (headband ? QStringLiteral("DT") : QStringLiteral("MT"));
    else if (cur == QLatin1String("DT")) to = left ? QStringLiteral("BT") : QStringLiteral("CT");
    else if (cur == QLatin1String("CT")) to = left ? QStringLiteral("DT") : QStringLiteral("MT");
    else if (cur == QLatin1String("MT")) to = left ? (headband ? QStringLiteral("CT") : QStringLiteral("BT")) : QString();
    // An empty target means the end of the row or a screen outside it, and nothing happens.
    if (!to.isEmpty()) changeScreen(to);
}

// The overlays are the server layer's, above this one: they are opened by name.
void ChartScreen::onLoginBtnClick() {
    AppState& st = deps_.state;
    plat::Sprite* icon = st.loginBtn;
    if (locked_ || isSampling() || !icon) return;
    // The look doubles as the state of the button, so it is read before it is changed.
    // "NoInternet" and "NoServer" ask for a new check; the others open a popup.
    const QString look = icon->sequence();
    if (look == QLatin1String("NoInternet") || look == QLatin1String("NoServer")) {
        if (deps_.toolkit)
            deps_.toolkit->toast(look == QLatin1String("NoInternet") ? QStringLiteral("Checking Internet Connection")
                                                                      : QStringLiteral("Checking If Available"));
        // Because the icon is now grey, a further tap goes past this branch and opens the login or
        // logout popup.
        icon->setSequence(QStringLiteral("grey"));
        noInternetCallback_chart(st.isConnection);
        return;
    }
    plat::SceneOptions o;
    o.effect = QStringLiteral("fade");
    o.time = 200;
    o.isModal = true;
    deps_.platform.scenes().showOverlay(st.isLogin ? QStringLiteral("logout_popup") : QStringLiteral("login_popup"), o);
}

// Android checks the connection once more; the icon stays grey until the next show.
void ChartScreen::noInternetCallback_chart(bool connected) {
    // The result of the check is not used here; the call is made for what the toolkit does while
    // checking.
    if (!connected && deps_.toolkit && deps_.platform.device().facts().platform == QLatin1String("android"))
        deps_.toolkit->isConnection();
}

void ChartScreen::show(const QString& phase, const QVariantMap&) {
    // Only the "did" phase counts, so one showing of the page starts one login check. The icon is
    // grey until that check has run.
    if (phase != QLatin1String("did")) return;
    if (deps_.state.loginBtn) deps_.state.loginBtn->setSequence(QStringLiteral("grey"));
    scope_.performWithDelay(kLoginCheckDelayMs, [this] { checkLoginState(); });
}

void ChartScreen::checkLoginState() {
    AppState& st = deps_.state;
    // The toolkit is asked for the connection at this moment; without it the last known flag has
    // to do.
    const bool online = deps_.toolkit ? deps_.toolkit->isConnection() : st.isConnection;
    if (online && st.isLogin) {
        if (st.loginBtn) st.loginBtn->setSequence(QStringLiteral("green"));
        // The gateway's token renewal (AppState::refreshToken, installed by the app context).
        if (st.refreshToken) st.refreshToken();
    }
    // Runs after the login test, so when the state says offline "NoInternet" replaces the green
    // look. The icon is also made visible, as it may have been built hidden while the server was
    // not ready.
    if (!st.isConnection && st.loginBtn) {
        st.loginBtn->setVisible(true);
        st.loginBtn->setSequence(QStringLiteral("NoInternet"));
    }
}

void ChartScreen::onPairButton() {
    if (locked_ || !pairEnabled_) return;
    // Disabled until an assessment's stop or the home page's headband switch enables it again.
    setPairButtonEnabled(false);
    // The session ends while the link is still open; then the link is closed, the pairing reset
    // and the link opened again. The order matters, as each step relies on the one before it being
    // done.
    stopSession(false);
    plat::OrvBluetooth& plugin = deps_.platform.orvBluetooth();
    plugin.orvClose();
    plugin.orvResetPair();
    plugin.orvOpen(0);
    scope_.performWithDelay(100, [this] {
        plat::SceneManager& scenes = deps_.platform.scenes();
        // An overlay still open is closed first, so that the pairing view does not come up
        // together with it.
        if (!scenes.getSceneName(QStringLiteral("overlay")).isEmpty()) scenes.hideOverlay();
        if (deps_.showPairing) deps_.showPairing();
    });
}

// The flag is what blocks a tap; the half transparency only shows it. The flag is kept even when
// the button does not exist yet.
void ChartScreen::setPairButtonEnabled(bool enabled) {
    pairEnabled_ = enabled;
    if (pairBtn_) pairBtn_->setAlpha(enabled ? 1 : 0.5);
}

void ChartScreen::setScreenLock(bool on) {
    plat::Display& d = deps_.platform.display();
    // A repeated call changes nothing, so there is never a second veil over the first one.
    if (on == locked_) return;
    locked_ = on;
    // The chart views do not see locked_; their swipe and view icons test this copy in the shared
    // state, so both have to change together.
    deps_.state.isScreeLock = on;
    if (!on) {
        if (lockVeil_) lockVeil_->removeSelf();
        if (lockBtn_) lockBtn_->setVisible(deps_.state.curScreen == QLatin1String("CT"));
        return;
    }
    const double W = d.contentWidth(), H = d.contentHeight();
    lockVeil_ = d.newGroup(view_);
    lockVeil_->id = QStringLiteral("lockVeil");
    auto* veil = d.newRect(lockVeil_, W / 2, H / 2, W, H);
    veil->setFillColor(1, 1, 1, 0.6);
    // Touches and taps are separate events, so both are swallowed; with only one listener the
    // other kind would still reach the controls beneath.
    veil->addTouchListener([](plat::TouchEvent&) { return true; });
    veil->addTapListener([](plat::TapEvent&) { return true; });
    auto* pad = d.newImageRect(lockVeil_, QStringLiteral("images/home/padlock.png"), W * 0.65, W * 0.65);
    pad->setPos(W / 2, H / 2);
    pad->setAlpha(0.3);
    auto* text = d.newText(lockVeil_, QStringLiteral("Press Key For 2 Seconds To Unlock"), W / 2,
                           H - deps_.layout.bottomBarHeight - 20, deps_.layout.fontName, 15);
    text->setFillColor(0.5, 0.5, 0.5);
    auto* key = d.newImageRect(lockVeil_, QStringLiteral("images/home/key.png"), 40, 40);
    key->id = QStringLiteral("lockKey");
    // The key takes the lock button's place, so the finger finds it where the lock was; 60 serves
    // when there is no lock button.
    key->setPos(lockBtn_ ? lockBtn_->x() : 60, H - deps_.layout.bottomBarHeight / 2);
    if (lockBtn_) lockBtn_->setVisible(false);
    // Holding the key for two whole seconds unlocks.
    key->addTouchListener([this](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("began")) {
            // With the focus on the key, lifting the finger elsewhere still ends the hold.
            deps_.platform.display().setFocus(e.target, e.id);
            heldSeconds_ = 0;
            // A timer left from an earlier press is cancelled first; two running together would
            // count two seconds in one.
            scope_.cancel(unlockTimer_);
            // The timer repeats each second without a limit. The first tick makes the count 1, the
            // second makes it 2 and unlocks; a finger lifted at 1.9 seconds has counted only 1,
            // and the next press starts again from 0.
            unlockTimer_ = scope_.performWithDelay(1000, [this] {
                if (++heldSeconds_ >= 2) {
                    // Cancelled before the unlock, because that removes the veil with the key on
                    // it and the "ended" phase can't be relied on to stop the timer afterwards.
                    scope_.cancel(unlockTimer_);
                    setScreenLock(false);
                }
            }, 0);
        } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
            deps_.platform.display().setFocus(nullptr, e.id);
            scope_.cancel(unlockTimer_);
        }
        return true;
    });
}

} // namespace training
