// The bottom bar's page-settings, app-settings and assessment-info buttons,
// the simulator mark and the debug text; the top bar's help icon; the
// start-help bubble; and the switches the settings overlay turns: the bars
// with their markers, and the bars' live dots.
#include "training/chart_screen.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/platform.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcChartControls, "solvane.chart.controls")

namespace training {

namespace {

// The help of each page: the title and the file of the page-help overlay.
struct PageHelp {
    // Compared with AppState's curScreen in onHelpIcon. The code must match exactly, because a
    // page whose code is missing from the table opens no help.
    const char* code;
    const char* title;
    const char* file;
};
// "HS" and "PT" are absent on purpose: onHelpIcon handles them itself, since "HS" chooses between
// two texts and "PT" opens a different overlay.
constexpr PageHelp kPageHelp[] = {
    {"CT", "Brain Training Help", "braintrain.txt"}, {"MT", "Interventions Help", "interventions.txt"},
    {"BT", "Breathing Help", "breathing.txt"},       {"DT", "Drovana Help", "drovana.txt"},
    {"RT", "Report Help", "report.txt"},
};

} // namespace

// Each control built here is also published in AppState, so code outside this class can reach it.
// They start hidden, and showing them is left to the pages.
void ChartScreen::buildBottomBarControls(plat::Group* bar) {
    plat::Display& d = deps_.platform.display();
    AppState& st = deps_.state;
    const double W = d.contentWidth(), H = d.contentHeight();
    const double y = H - deps_.layout.bottomBarHeight / 2;
    // With a content width of 350 the gap is 50: the page-settings button is then placed at x = 60
    // and the debug text starts at 350 - 20 - 100 + 35 = 265.
    const double gap = (W - 50) / 6;

    // Page settings: at the lock button's place, shown by the breathing page.
    pageSettingBtn_ = d.newImageRect(bar, QStringLiteral("images/home/settings2.png"), 40, 40);
    pageSettingBtn_->id = QStringLiteral("pageSettingBtn");
    pageSettingBtn_->setPos(10 + gap, y);
    pageSettingBtn_->setVisible(false);
    pageSettingBtn_->addTapListener([this](plat::TapEvent&) {
        pageSpecificSettingsBtnClicked();
        return true;
    });
    st.pageSettingBtn = pageSettingBtn_;

    // Assessment info, near the left end; the home page shows it.
    configInfoImg_ = d.newImageRect(bar, QStringLiteral("images/home/info_white.png"), 25, 25);
    configInfoImg_->id = QStringLiteral("configInfoImg");
    configInfoImg_->setPos(25, y);
    configInfoImg_->setVisible(false);
    configInfoImg_->addTapListener([this](plat::TapEvent&) {
        showConfigInfo();
        return true;
    });
    st.configInfoImg = configInfoImg_;

    // "S" just left of the baseline number while the simulated headband is in use.
    simulatorTxt_ = d.newText(bar, QStringLiteral("S"), 0, y, deps_.layout.fontName, 18);
    simulatorTxt_->id = QStringLiteral("simulatorTxt");
    // Anchored at its right edge, so the x that alignSimulatorMark sets is where the letter ends,
    // whatever its width.
    simulatorTxt_->setAnchor(1, 0.5);
    alignSimulatorMark();
    simulatorTxt_->setVisible(false);
    st.simulatorTxt = simulatorTxt_;

    debugTxt_ = d.newText(bar, QStringLiteral("   ____"), W - 20 - 2 * gap + 35, y, deps_.layout.fontName, 10);
    debugTxt_->id = QStringLiteral("debugTxt");
    debugTxt_->setAnchor(0, 0.5);
    debugTxt_->setVisible(false);
    st.debugTxt = debugTxt_;

    // These two pointers are copied as they stand now, so both buttons must be built before this
    // method runs.
    st.settings_btn = settingsBtn_;
    st.pairBtn = pairBtn_;
    applySettingsButtonState();
}

// Takes the baseline text's x as its centre: at x = 200 and 30 wide, the mark ends at 200 - 15 - 2
// = 183. The position isn't tied to the text, so call this again after the baseline number changes
// width.
void ChartScreen::alignSimulatorMark() {
    if (!simulatorTxt_ || !baselineTxt_) return;
    simulatorTxt_->setX(baselineTxt_->x() - baselineTxt_->width() / 2 - 2);
}

// Without the headband the app settings stay shut: dimmed, no response.
void ChartScreen::applySettingsButtonState() {
    if (!settingsBtn_) return;
    // This only changes the look. The refusal is in onSettingsButton, which reads the same setting
    // with the same default of true; keep the two alike, or a dimmed button would respond.
    settingsBtn_->setAlpha(deps_.settings.getBool(QStringLiteral("orvellEnabled"), true) ? 1 : 0.35);
}

void ChartScreen::onSettingsButton() {
    AppState& st = deps_.state;
    if (locked_ || !deps_.settings.getBool(QStringLiteral("orvellEnabled"), true)) return;
    plat::SceneManager& scenes = deps_.platform.scenes();
    // Leaving the protocol overlay for the settings resets the label, but a running session keeps
    // the one it has.
    if (scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kProtocolOverlay) && !isSampling())
        label_ = QStringLiteral("Default");
    // Only the page code changes here; changeScreen isn't called.
    if (st.curScreen == QLatin1String("RT")) st.curScreen = QStringLiteral("HS");
    plat::SceneOptions o;
    o.effect = QStringLiteral("fade");
    o.time = 100;
    o.isModal = true;
    // When the overlay can't be shown, a toast is the visible answer to the press.
    if (!scenes.showOverlay(QString::fromLatin1(kSettingsOverlay), o) && deps_.toolkit)
        deps_.toolkit->toast(QStringLiteral("Settings"));
}

// Two page codes have settings of their own: "BT" opens them through a callback that may be unset,
// "DT" through an overlay. On other pages the press does nothing.
void ChartScreen::pageSpecificSettingsBtnClicked() {
    AppState& st = deps_.state;
    if (locked_) return;
    if (st.curScreen == QLatin1String("BT")) {
        if (st.breathOpenSettings) st.breathOpenSettings();
    } else if (st.curScreen == QLatin1String("DT")) {
        plat::SceneOptions o;
        o.effect = QStringLiteral("fade");
        o.time = 100;
        o.isModal = true;
        deps_.platform.scenes().showOverlay(QStringLiteral("drovana_settings_popup"), o);
    }
}

void ChartScreen::showConfigInfo() {
    AppState& st = deps_.state;
    if (!deps_.toolkit) return;
    tavrik::AlertOptions o;
    o.title = QStringLiteral("Loaded Assessment");
    // The summary runs to twenty lines and more: the alert is sized to it.
    o.message1 = st.getAssessmentString ? st.getAssessmentString(QStringLiteral("assess")) : QString();
    o.message2 = QString();
    o.button1 = QStringLiteral("Ok");
    o.placement = QStringLiteral("cc");
    o.fitToText = true;
    o.warning = false;
    deps_.toolkit->showAlert(o);
}

void ChartScreen::onHelpIcon() {
    AppState& st = deps_.state;
    if (locked_) return;
    plat::SceneOptions o;
    o.isModal = true;
    o.effect = QStringLiteral("fade");
    const QString code = st.curScreen;
    if (code == QLatin1String("PT")) {
        o.time = 100;
        o.params.insert(QStringLiteral("from"), QStringLiteral("pillars"));
        deps_.platform.scenes().showOverlay(QStringLiteral("help_popup"), o);
        return;
    }
    QString title, file;
    if (code == QLatin1String("HS")) {
        const bool assessment = st.isAssessment || st.isCognitiveMode;
        title = assessment ? QStringLiteral("Assessment Help") : QStringLiteral("Home Page Help");
        file = assessment ? QStringLiteral("assessment.txt") : QStringLiteral("home.txt");
    } else {
        // The codes in the table differ, so at most one entry matches and the loop needs no early
        // exit.
        for (const PageHelp& h : kPageHelp)
            if (code == QLatin1String(h.code)) {
                title = QString::fromLatin1(h.title);
                file = QString::fromLatin1(h.file);
            }
    }
    // An empty title means the page code was found nowhere above, so no overlay opens.
    if (title.isEmpty()) return;
    o.time = 400;
    o.params.insert(QStringLiteral("titleText"), title);
    o.params.insert(QStringLiteral("helpFile"), file);
    deps_.platform.scenes().showOverlay(QStringLiteral("pageHelp"), o);
}

// --------------------------------------------------------------- study page

// The back arrow in the top-left corner: fully transparent, so neither seen
// nor touchable, but on the study page.
void ChartScreen::buildBackArrow(plat::Group* bar) {
    plat::Display& d = deps_.platform.display();
    backBtn_ = d.newImageRect(bar, QStringLiteral("images/control/arrow-left.png"), 40, 40);
    backBtn_->id = QStringLiteral("backBtn");
    backBtn_->setPos(20, deps_.layout.topBarHeight / 2);
    backBtn_->setAlpha(0);
    backBtn_->addTapListener([this](plat::TapEvent&) {
        // Alpha doubles as the on/off flag: enterStudyPage sets it to 1 and leaveStudyPage to 0.
        // While it is 0 the tap is reported as not handled.
        if (!backBtn_ || backBtn_->alpha() <= 0) return false;
        onBackArrow();
        return true;
    });
    deps_.state.backBtn = backBtn_;
}

void ChartScreen::enterStudyPage() {
    AppState& st = deps_.state;
    ensureStudyRecord();
    if (title_) title_->setX(30);
    if (backBtn_) backBtn_->setAlpha(1);
    st.formShowing = true;
    if (bottomBar_ && !(st.isAssessment || st.isCognitiveMode)) bottomBar_->setVisible(false);
    if (pairBtn_) pairBtn_->setVisible(false);
    if (st.loginBtn) st.loginBtn->setVisible(false);
    // The study plays its own sounds: the session feedback is off while the page shows (not saved).
    deps_.settings.overrideInMemory(QStringLiteral("neuroAudioFeedback"), false);
    // scoreSample reads this setting on each sample that meets the reward condition, and "Off"
    // keeps it from starting the flow audio.
    deps_.settings.overrideInMemory(QStringLiteral("rewardsFeedback"), QStringLiteral("Off"));
    deps_.settings.overrideInMemory(QStringLiteral("cohoFeedback"), false);
}

// Undoes only the title, the arrow and the form flag. The feedback settings and the pair and login
// buttons are restored by onBackArrow.
void ChartScreen::leaveStudyPage() {
    deps_.state.formShowing = false;
    if (backBtn_) backBtn_->setAlpha(0);
    if (title_) title_->setX(10);
}

void ChartScreen::onBackArrow() {
    AppState& st = deps_.state;
    if (st.curScreen != QLatin1String("BS")) return;
    // The study gets the arrow first. When its callback returns true the step was taken inside the
    // study, so the page stays and the feedback overrides remain in force.
    if (st.studyBackArrow && st.studyBackArrow()) return;
    // Drops the overrides made by enterStudyPage by reading the same three keys back from the
    // stored settings. A key overridden there must be listed here too.
    deps_.settings.restoreFromStored(
        {QStringLiteral("neuroAudioFeedback"), QStringLiteral("rewardsFeedback"), QStringLiteral("cohoFeedback")});
    if (pairBtn_) pairBtn_->setVisible(true);
    if (st.loginBtn) st.loginBtn->setVisible(st.isServerReady);
    changeScreen(QStringLiteral("HS"));
}

// --------------------------------------------------------------- start help

void ChartScreen::showStartStopHelp() {
    AppState& st = deps_.state;
    if (st.isAssessment || st.isCognitiveMode || st.curScreen == QLatin1String("MT")) return;
    if (!deps_.settings.getBool(QStringLiteral("showStartStopHelp"), true) || st.startHelpPopup) return;
    if (!deps_.toolkit) return;
    // A repeated call restarts the wait, so no more than one bubble is pending.
    scope_.cancel(startHelpTimer_);
    startHelpTimer_ = scope_.performWithDelay(100, [this] {
        AppState& s = deps_.state;
        // Checked again because a bubble may have opened, or the bar or button gone, during the
        // 100 ms wait.
        if (s.startHelpPopup || !bottomBar_ || !startSprite_) return;
        tavrik::ToolTipOptions o;
        o.parent = bottomBar_;
        const QRectF b = startSprite_->contentBounds();
        // The bubble is a child of the bottom bar, so the middle of the button's lower edge is
        // converted from content coordinates to the bar's own.
        const QPointF point = bottomBar_->contentToLocal(b.center().x(), b.bottom());
        o.x = point.x();
        o.y = point.y();
        o.vertical = true;
        o.title = QStringLiteral("Customize Then Start Session");
        o.checkText = QStringLiteral("Don't show again");
        o.buttonLabel = QStringLiteral("Ok");
        o.onCheck = [this](const tavrik::CheckBoxEvent& e) {
            // The box says "Don't show again" while the setting says "show", hence the inversion:
            // ticking it stores false, which stops showStartStopHelp at its next call.
            if (!deps_.settings.set(QStringLiteral("showStartStopHelp"), !e.isOn))
                qCWarning(lcChartControls) << "could not save the settings record";
        };
        startHelp_ = deps_.toolkit->showToolTipAlert(o);
        if (startHelp_ && startHelp_->group) {
            startHelp_->group->id = QStringLiteral("startHelp");
            startHelp_->group->toFront();
            // Doubles as the "bubble is open" flag that both checks above read.
            s.startHelpPopup = startHelp_->group.data();
        }
    });
}

void ChartScreen::removeStartStopHelp() {
    AppState& st = deps_.state;
    // Cancelled first, so that a bubble still waiting can't open after this cleanup. With none
    // open, the rest just clears the handles.
    scope_.cancel(startHelpTimer_);
    startHelpTimer_ = {};
    if (st.startHelpPopup) st.startHelpPopup->removeSelf();
    st.startHelpPopup = nullptr;
    startHelp_.reset();
}

// ------------------------------------------------------------ bars' switches

void ChartScreen::toggleMarkers(bool on) {
    // Kept for applyBandLook, which reads it at each later threshold or pattern change; without
    // it, hidden bars would reappear at the next redraw.
    markersOn_ = on;
    for (Bar& b : bars_) {
        for (plat::DisplayObject* o : std::initializer_list<plat::DisplayObject*>{
                 b.bar.data(), b.valueTxt.data(), b.averageTxt.data(), b.marker.data(), b.touchArea.data()})
            if (o) o->setVisible(on && (b.enabled || o == b.marker.data() || o == b.touchArea.data()));
        if (b.rewardImage) b.rewardImage->setVisible(on && b.enabled && b.reward);
        if (b.inhibitImage) b.inhibitImage->setVisible(on && b.enabled && !b.reward);
    }
}

void ChartScreen::togglePheno(bool on) {
    // Set before the redraw below, which reads it. The dots keep moving with the scored samples
    // while hidden, so switching them on shows the current averages at once.
    phenoOn_ = on;
    for (Bar& b : bars_)
        if (b.liveDot) b.liveDot->setVisible(on && b.enabled);
    // The line needs its own refresh: it shows only with the switch on and at least two enabled
    // bands.
    redrawLiveDotLine();
}

} // namespace training
