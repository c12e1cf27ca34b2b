// The home page: its two looks, the headband switch, the menu rows and the
// administrator check.
#include "assessments/home_lib.h"

#include "assessments/assessment.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "headband/orvell_lib.h"
#include "platform/orv_bluetooth.h"
#include "platform/platform.h"

#include <algorithm>

namespace assessments {

namespace {

// One menu row. The label is also a key: the rows' ids, rowHelpTopic() and the branches of onRow()
// depend on its exact text, so a changed label must be changed there too.
struct RowInfo {
    const char* label;
    const char* code;   // the page it opens; "" for the rows that act otherwise
    bool needsHeadband;
    const char* icon;
};
// The order here is the order on the page, top to bottom. A row with an empty code needs its own
// branch in onRow(), or a tap on it does nothing.
constexpr RowInfo kRows[] = {
    {"Pillars", "PT", false, "images/home/menu_pillars.png"},
    {"Breathing", "BT", false, "images/home/menu_breathing.png"},
    {"Drovana", "DT", true, "images/home/menu_drovana.png"},
    {"Brain Train", "CT", true, "images/home/menu_braintrain.png"},
    {"Brastel Study", "BS", true, "images/home/menu_study.png"},
    {"Interventions", "MT", false, "images/home/menu_interventions.png"},
    {"Assessment", "", true, "images/home/menu_assessment.png"},
    {"Report", "", true, "images/home/menu_report.png"},
};

// The top bar's items that stay in the demonstration mode.
const QStringList kDemoTopBarItems{"topBarBg", "titleTxt", "login", "pillarsHelp"};

// Makes a label usable in an id: "Brain Train" becomes "BrainTrain", as in "menu_BrainTrain".
QString idOf(const QString& label) { return QString(label).remove(QLatin1Char(' ')); }

} // namespace

// List 1 is searched first, so someone on both lists gets level 1. The result 0 means no
// administrator; checkUserMode() takes any higher level as one.
int adminLevelFor(const AdminUsers& lists, const QString& email, const QString& userName) {
    if (!utils::adminListEntry(lists.level1, email, userName).isEmpty()) return 1;
    if (!utils::adminListEntry(lists.level2, email, userName).isEmpty()) return 2;
    return 0;
}

// Builds 36 characters in groups of 8, 4, 4, 4 and 12, with dashes at positions 9, 14, 19 and 24
// counted from 1. The other positions draw from 15 characters, which leave out 0; bounded()
// excludes its upper limit, so the index stays within 0 to 14.
QString makeRunGuid(QRandomGenerator& random) {
    static const QString chars = QStringLiteral("ABCDEF123456789");
    QString out;
    for (int i = 1; i <= 36; ++i)
        out += (i == 9 || i == 14 || i == 19 || i == 24) ? QChar('-') : chars[int(random.bounded(chars.size()))];
    return out;
}

// Labels are matched exactly. An unknown one gives an empty topic, and the help listener in
// buildRows() then opens nothing.
HelpTopic rowHelpTopic(const QString& label) {
    if (label == QLatin1String("Pillars")) return {"LifeStyle Pillars Help", "pillars.txt"};
    if (label == QLatin1String("Breathing")) return {"Breathing Help", "breathing.txt"};
    if (label == QLatin1String("Drovana")) return {"Drovana Help", "drovana.txt"};
    if (label == QLatin1String("Brain Train")) return {"Brain Training Help", "braintrain.txt"};
    // The study has no help text of its own: its row shows the home page's.
    if (label == QLatin1String("Brastel Study")) return {"Home Page Help", "home.txt"};
    if (label == QLatin1String("Interventions")) return {"Interventions Help", "interventions.txt"};
    if (label == QLatin1String("Assessment")) return {"Assessment Help", "assessment.txt"};
    if (label == QLatin1String("Report")) return {"Report Help", "report.txt"};
    return {};
}

// Reports one failure at a time, in this order: a user who is both logged out and unpaired reads
// about the log-in first and about pairing on the next try. No value means that all four
// conditions hold.
std::optional<QString> firstReadinessFailure(const Readiness& r) {
    if (!r.internet) return QStringLiteral("You Must Connected To Internet To Continue");
    if (!r.loggedIn) return QStringLiteral("You Must Be Logged In To Start Assessment");
    if (!r.connected) return QStringLiteral("You Must Be Paired With Orvell To Start Assessment");
    if (!r.contactGood) return QStringLiteral("You Must Be Wearing Orvell Correctly To Start Assessment");
    return std::nullopt;
}

// ---------------------------------------------------------------- the module

HomeLib::HomeLib(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {
    // The run flags are cleared before the hooks go in, so a hook never sees a run left over from
    // before. The page's objects come with build(), which the main screen triggers through the
    // state; hooks called earlier meet null pointers, hence the tests in the methods below.
    AppState& st = deps_.state;
    st.isCognitiveMode = false;
    st.finishingCognitiveMode = false;
    hooks_.push_back(st.homePage.build.install([this](plat::Group& page) { build(page); }));
    hooks_.push_back(st.homePage.show.install([this] { onShow(); }));
    hooks_.push_back(st.homePage.hide.install([this] { onHide(); }));
    hooks_.push_back(st.setStartButton.install([this] { setStartButton(); }));
    hooks_.push_back(st.setPlayButtonVisible.install([this](bool v) { setPlayButtonVisible(v); }));
    hooks_.push_back(st.checkUserMode.install([this] { checkUserMode(); }));
    hooks_.push_back(st.checkConfigMode.install([this] { checkConfigMode(); }));
}

HomeLib::~HomeLib() = default;

void HomeLib::trace(const QString& text) { utils::updateFunctionTrace(deps_.state, deps_.platform.scheduler(), text); }

// Creates the menu look and the assessment look together on one page; setMode() at the end chooses
// between them by visibility alone. Nothing is rebuilt when the mode changes, so each object added
// here needs a place in setMode() if it belongs to one look.
void HomeLib::build(plat::Group& page) {
    AppState& st = deps_.state;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const Layout& L = deps_.layout;
    trace(QStringLiteral("Home:new"));
    group_ = &page;

    // The background fills the space below the top bar: with a height of 480 and a bar of 50 it is
    // 430 high, centred at 265.
    pageBg_ = d.newImageRect(group_, QStringLiteral("images/radial_gradient_bg.png"), W, H - L.topBarHeight);
    pageBg_->id = QStringLiteral("homeBg");
    pageBg_->setPos(W / 2, L.topBarHeight + (H - L.topBarHeight) / 2);

    // The headband switch: the demonstration half on the left, the headband half on the right.
    const double switchY = L.topBarHeight + 25 + 25;
    // Each half stacks its "on" and "off" pictures at the same spot, and applySwitch() shows one
    // of the two. Both carry the listener, and a tap sets the half's own state instead of
    // toggling: tapping the lit half applies the same state again. The halves are 110 wide and
    // centred 55 either side of the middle, so they meet there.
    auto half = [&](const QString& id, double x, const QString& on, const QString& off, QPointer<plat::Image>& onImg,
                    QPointer<plat::Image>& offImg, bool headband) {
        plat::Group* g = d.newGroup(group_);
        g->id = id;
        offImg = d.newImageRect(g, off, 110, 50);
        offImg->id = id + QStringLiteral("_off");
        offImg->setPos(x, switchY);
        onImg = d.newImageRect(g, on, 110, 50);
        onImg->id = id + QStringLiteral("_on");
        onImg->setPos(x, switchY);
        for (plat::Image* img : {offImg.data(), onImg.data()})
            img->addTapListener([this, headband](plat::TapEvent&) {
                applySwitch(headband);
                return true;
            });
        return g;
    };
    demoHalf_ = half(QStringLiteral("orv_na"), W / 2 - 55, QStringLiteral("images/home/orv-na-on.png"),
                     QStringLiteral("images/home/orv-na-off.png"), demoOn_, demoOff_, false);
    orvHalf_ = half(QStringLiteral("orv"), W / 2 + 55, QStringLiteral("images/home/orv-on.png"),
                    QStringLiteral("images/home/orv-off.png"), orvOn_, orvOff_, true);

    // The rows start below the switch: 25 is half its height, 25 more is a gap, and 2% of the
    // height is added.
    buildRows(group_, switchY + 25 + 25 + H * 0.02);

    // With nothing stored the headband counts as switched on. applySwitch() must follow
    // buildRows(), because it dims and disables the rows made there.
    const bool headband = deps_.settings.getBool(QStringLiteral("orvellEnabled"), true);
    applySwitch(headband);
    if (!headband && deps_.toolkit) {
        // The tip points at the headband half: its x is that half's centre, its y the lower edge
        // of the switch.
        tavrik::ToolTipOptions o;
        o.parent = deps_.toolkit->topLayer();
        o.x = W / 2 + 55;
        o.y = switchY + 25;
        o.title = QStringLiteral("Tap To Use Orvell");
        o.checkText = QStringLiteral("Don't show again");
        o.buttonLabel = QStringLiteral("Ok");
        deps_.toolkit->showToolTipAlert(o);
    }

    // The assessment look: its backdrop and the Start button.
    assessBg_ = d.newImageRect(group_, QStringLiteral("images/home_bg.png"), W, H);
    assessBg_->id = QStringLiteral("assessBg");
    assessBg_->setPos(W / 2, H / 2);
    // The assessment objects start hidden; setMode() shows them when that look is chosen.
    assessBg_->setVisible(false);
    startDown_ = d.newImageRect(group_, QStringLiteral("images/control/start_down.png"), 80, 80);
    startDown_->id = QStringLiteral("startButton_down");
    startDown_->setPos(W / 2, H / 2);
    startDown_->setVisible(false);
    startUp_ = d.newImageRect(group_, QStringLiteral("images/control/start_up.png"), 80, 80);
    startUp_->id = QStringLiteral("startButton");
    startUp_->setPos(W / 2, H / 2);
    startUp_->setVisible(false);
    if (deps_.toolkit) {
        // The listener checks both pictures on every touch, since either may be gone by then.
        QPointer<plat::Image> up = startUp_;
        deps_.toolkit->widgetTouchListenerNew(startUp_, [this, up](const plat::TouchEvent& e) {
            if (!up || !startDown_) return;
            if (e.phase == QLatin1String("began")) {
                startDown_->setVisible(up->isVisible());
                startDown_->toFront();
                // The press changes the alpha and not the visibility, so isVisible() keeps telling
                // which look is on. An enabled button gives way to the pressed picture; a disabled
                // one stays at 0.35.
                up->setAlpha(startEnabled_ ? 0 : 0.35);
                return;
            }
            startDown_->setVisible(false);
            up->setAlpha(startEnabled_ ? 1 : 0.35);
            // A touch that finishes in any other way restores the look without starting. The
            // enabled state is not tested here: it sets the alpha, and onStartButton() is called
            // either way.
            if (e.phase == QLatin1String("ended")) onStartButton();
        });
    }

    // The administrators' "Config" button above the bottom bar's right end.
    configButton_ = d.newGroup(group_);
    configButton_->id = QStringLiteral("configButton");
    // Centre of a 70 by 35 button kept 2 from the right edge and from the bottom bar: with a width
    // of 320 the centre is at 283, and the button runs from 248 to 318.
    const double cbx = W - 2 - 35, cby = H - L.bottomBarHeight - 2 - 17.5;
    auto* cbBg = d.newRoundedRect(configButton_, cbx, cby, 70, 35, 6);
    cbBg->id = QStringLiteral("configButtonBg");
    if (const auto c = tavrik::getColor(QStringLiteral("purpleDark"))) cbBg->setFillColor((*c)[0], (*c)[1], (*c)[2]);
    auto* cbText = d.newText(configButton_, QStringLiteral("Config"), cbx, cby, L.fontName, 16);
    cbText->id = QStringLiteral("configButtonTxt");
    configButton_->setVisible(false);
    if (deps_.toolkit) {
        QPointer<plat::Rect> bg = cbBg;
        QPointer<plat::Text> label = cbText;
        deps_.toolkit->widgetTouchListenerNew(cbBg, [this, bg, label](const plat::TouchEvent& e) {
            if (!bg || !label) return;
            const bool pressed = e.phase == QLatin1String("began");
            const auto c = tavrik::getColor(pressed ? QStringLiteral("purpleLight") : QStringLiteral("purpleDark"));
            if (c) bg->setFillColor((*c)[0], (*c)[1], (*c)[2]);
            label->setAlpha(pressed ? 0.5 : 1);
            // Any phase other than "began" has already restored the colours above; only a
            // completed tap opens the editor.
            if (e.phase != QLatin1String("ended")) return;
            trace(QStringLiteral("Home:showConfig"));
            plat::SceneManager& scenes = deps_.platform.scenes();
            // Tested before anything changes: without the scene the user gets a message and the
            // bottom bar stays in view.
            if (!scenes.hasScene(QString::fromLatin1(kConfigEditor))) {
                if (deps_.toolkit) deps_.toolkit->toast(QStringLiteral("Not Available Yet"));
                return;
            }
            if (deps_.state.bottomBarGrp) deps_.state.bottomBarGrp->setVisible(false);
            plat::SceneOptions o;
            o.isModal = true;
            o.params.insert(QStringLiteral("reload"), true);
            scenes.showOverlay(QString::fromLatin1(kConfigEditor), o);
        });
    }

    // The status line, its bottom on the bottom bar.
    statusLine_ = d.newText(group_, QStringLiteral("Assessment:"), W / 2, 0, L.fontName, 18);
    // The y of 0 is provisional: printDebugText() places the line once its text, and so its
    // height, is known.
    statusLine_->id = QStringLiteral("statusLine");
    if (const auto c = tavrik::getColor(QStringLiteral("greyLight2")))
        statusLine_->setFillColor((*c)[0], (*c)[1], (*c)[2]);
    statusLine_->setVisible(false);

    // Nobody is an administrator until checkUserMode() has an answer. The stored flag from the
    // last answer is used just to open with the menu instead of the assessment look; the "Config"
    // button still waits for the new answer.
    st.isAdminUser = false;
    bool assessment = deps_.assessment.getConfigMode() != QLatin1String("user");
    if (deps_.settings.getBool(QStringLiteral("isAdminUser"))) assessment = false;
    st.isAssessment = assessment;
    setMode(st.isAssessment);
}

// Creates the row objects first and attaches the listeners in a second pass, when rows_ is
// complete. Without a toolkit the rows are drawn but do not react to touches.
void HomeLib::buildRows(plat::Group* g, double top) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    const double rowH = deps_.layout.isiPad ? 45 : 55;
    const double inner = rowH - 10;
    auto* menu = d.newGroup(g);
    menu->id = QStringLiteral("menuGroup");
    rows_.clear();
    rows_.reserve(std::size(kRows));
    // Rows follow at 1.1 times their height, closer where the last one
    // would reach under the bottom bar (the smallest phones).
    const int n = int(std::size(kRows));
    // The room is the distance from the first row's centre to the last one's, keeping the last
    // row's lower edge 4 above the bottom bar. Rows 45 high normally step by 49.5; with a room of
    // 280 the seven gaps get 40 each. The division needs at least two rows.
    const double room = d.contentHeight() - deps_.layout.bottomBarHeight - 4 - top - inner;
    const double step = std::min(1.1 * inner, room / (n - 1));
    double y = top + inner / 2;
    for (const RowInfo& info : kRows) {
        Row row;
        row.label = QString::fromLatin1(info.label);
        row.code = QString::fromLatin1(info.code);
        row.needsHeadband = info.needsHeadband;
        const QString id = idOf(row.label);
        row.area = d.newRoundedRect(menu, W / 2, y, W - 10, inner, 4);
        row.area->id = QStringLiteral("menu_") + id;
        // The touch area is all but invisible at alpha 0.01; the listener below raises it to 0.3
        // while pressed.
        row.area->setFillColor(1, 1, 1, 0.01);
        row.icon = d.newImageRect(menu, QString::fromLatin1(info.icon), inner, inner);
        row.icon->id = QStringLiteral("menuIcon_") + id;
        row.icon->setPos(30 + inner / 2, y);
        row.icon->setFillColor(0.624, 0.239, 0.859);
        row.text = d.newText(menu, row.label, 0, y, deps_.layout.fontName, 20);
        row.text->id = QStringLiteral("menuLabel_") + id;
        // Anchored at its left edge, so x is where the label begins: an icon 45 wide covers 30 to
        // 75, and the text starts at 85.
        row.text->setAnchor(0, 0.5);
        row.text->setX(40 + inner);
        const double helpW = rowH / 3;
        row.help = d.newImageRect(menu, QStringLiteral("images/help.png"), helpW, helpW);
        row.help->id = QStringLiteral("menuHelp_") + id;
        row.help->setPos(4 + helpW / 2, y);
        rows_.push_back(row);
        y += step;
    }
    if (!deps_.toolkit) return;
    // The listener keeps the row's index and not a reference, because another build refills rows_.
    // The index and the area are both checked before use.
    for (size_t i = 0; i < rows_.size(); ++i) {
        QPointer<plat::Rect> area = rows_[i].area;
        deps_.toolkit->widgetTouchListenerNew(area, [this, i, area](const plat::TouchEvent& e) {
            // A disabled row ignores the whole touch, so it neither lights up nor opens anything.
            if (!area || i >= rows_.size() || !rows_[i].enabled) return;
            area->setFillColor(1, 1, 1, e.phase == QLatin1String("began") ? 0.3 : 0.01);
            if (e.phase == QLatin1String("ended")) onRow(rows_[i]);
        });
        // A row's help works whether the row is enabled or not.
        QPointer<plat::Image> help = rows_[i].help;
        const QString label = rows_[i].label;
        deps_.toolkit->widgetTouchListenerNew(help, [this, help, label](const plat::TouchEvent& e) {
            if (!help) return;
            const double shade = e.phase == QLatin1String("began") ? 0.5 : 1;
            help->setFillColor(shade, shade, shade);
            if (e.phase != QLatin1String("ended")) return;
            const HelpTopic topic = rowHelpTopic(label);
            if (deps_.showPageHelp && !topic.file.isEmpty()) deps_.showPageHelp(topic.title, topic.file);
        });
    }
}

// Also false for an unknown label and before the page is built.
bool HomeLib::rowEnabled(const QString& label) const {
    for (const Row& r : rows_)
        if (r.label == label) return r.enabled;
    return false;
}

// Rows with a code go to changeScreen; "Report" and "Assessment" have none, act at once and
// return. The cognitive flag is dropped for every row first, and just the "Assessment" branch sets
// it again, so choosing another row leaves that mode.
void HomeLib::onRow(Row& row) {
    AppState& st = deps_.state;
    st.isCognitiveMode = false;
    QString code = row.code;
    if (row.label == QLatin1String("Brastel Study")) {
        // The study needs both a connection and good contact. The message names the first thing
        // missing: without a connection it speaks of that, whatever the contact says.
        if (!(deps_.orvell.orvconnected == QLatin1String("Yes") && deps_.orvell.isContactGood)) {
            showWarning(QStringLiteral("Solvane"), QString(),
                        deps_.orvell.orvconnected == QLatin1String("Yes")
                            ? QStringLiteral("Ensure Pelorin Band is fitted correctly on your head")
                            : QStringLiteral("Pelorin Band is not connected"));
            return;
        }
    } else if (row.label == QLatin1String("Report")) {
        plat::SceneManager& scenes = deps_.platform.scenes();
        if (!scenes.hasScene(QString::fromLatin1(kReportOverlay))) {
            if (deps_.toolkit) deps_.toolkit->toast(QStringLiteral("Not Available Yet"));
            return;
        }
        // An overlay does not pass through changeScreen, so the help icon, the current screen and
        // the title are set here. This happens after the scene test, so the bars keep their state
        // when there is no report to show.
        if (st.topbarGrp)
            if (auto* help = st.topbarGrp->findById(QStringLiteral("pillarsHelp"), false)) help->setVisible(false);
        st.curScreen = QStringLiteral("RT");
        if (st.titleTxt) st.titleTxt->setText(QStringLiteral("Reports"));
        // Not modal: the main screen's bars stay usable beside it.
        scenes.showOverlay(QString::fromLatin1(kReportOverlay), plat::SceneOptions{.effect = {}, .time = 0});
        return;
    } else if (row.label == QLatin1String("Assessment")) {
        if (st.isAdminUser) {
            showWarning(QStringLiteral("Orvell"), QString(), QStringLiteral("Assessment Is Disabled For Administrator "));
            return;
        }
        trace(QStringLiteral("Start Assessment"));
        // The running session is stopped before the mode changes. The two flags must then be set
        // before setMode(), which reads them: they bring up the assessment look even when
        // isAssessment is false.
        if (st.stopSession) st.stopSession(true);
        st.isCognitiveMode = true;
        st.finishingCognitiveMode = false;
        setMode(st.isAssessment);
        return;
    }
    if (code.isEmpty()) return;
    // The code is captured by value, because the row may be replaced within the 100 ms.
    scope_.performWithDelay(100, [this, code] {
        if (deps_.state.changeScreen) deps_.state.changeScreen(code);
    });
}

// Applies one state of the switch to everything that depends on it: the pictures, the connection,
// the stored setting, the bars and the rows. Used by build() for the stored state and by each tap
// on the switch, so it must bear being called again with the same state.
void HomeLib::applySwitch(bool headband) {
    AppState& st = deps_.state;
    if (orvOn_) orvOn_->setVisible(headband);
    if (orvOff_) orvOff_->setVisible(!headband);
    if (demoOn_) demoOn_->setVisible(!headband);
    if (demoOff_) demoOff_->setVisible(headband);
    // Switching off closes the Bluetooth connection, but only when a headband profile has been
    // loaded.
    if (!headband && deps_.orvell.profileLoaded) deps_.platform.orvBluetooth().orvClose();
    // A stored value of another type that already reads as this one stays as it is.
    if (deps_.settings.getBool(QStringLiteral("orvellEnabled"), true) != headband)
        deps_.settings.setInMemory(QStringLiteral("orvellEnabled"), headband);
    if (st.topbarGrp)
        for (plat::DisplayObject* item : st.topbarGrp->children()) {
            // The help icon is left as it is, because its visibility depends on the screen and not
            // on the switch.
            if (item->id == QLatin1String("pillarsHelp")) continue;
            // Switching on shows every other item; switching off hides those not on the
            // demonstration list and leaves the listed ones alone.
            if (headband || !kDemoTopBarItems.contains(item->id)) item->setVisible(headband);
        }
    // The settings button answers only with the headband switched on.
    if (st.settings_btn) st.settings_btn->setAlpha(headband ? 1 : 0.35);
    if (headband && st.setPairButtonEnabled) st.setPairButtonEnabled(true);
    // One-way: switching back on does not enable the Start/Stop button or show the trend bar here.
    if (!headband) {
        if (st.StartStop_btn.setEnabled) st.StartStop_btn.setEnabled(false);
        if (st.trendBarGroup) st.trendBarGroup->setVisible(false);
    }
    // The first pass over the rows that need a headband decides both the look and whether onRow()
    // can be reached; the others are never dimmed.
    for (Row& r : rows_) {
        if (!r.needsHeadband) continue;
        r.enabled = headband;
        if (r.icon) r.icon->setAlpha(headband ? 1 : 0.35);
        if (r.text) r.text->setAlpha(headband ? 1 : 0.35);
    }
    deps_.settings.save();
}

void HomeLib::showBottomBar() {
    if (plat::Group* bar = deps_.state.bottomBarGrp) {
        bar->setVisible(true);
        bar->toFront();
    }
}

void HomeLib::setInfoIconVisible(bool visible) {
    if (plat::DisplayObject* info = deps_.state.configInfoImg) info->setVisible(visible);
}

// Chooses between the menu and the assessment look and brings the page and the bars into line. It
// can be called at any time and as often as needed, since it works out each object's visibility
// afresh from the state and not from what was shown before.
void HomeLib::setMode(bool isAssessment) {
    AppState& st = deps_.state;
    trace(QStringLiteral("Home:setMode"));
    // Set first, as the next line reads it. An administrator never gets the assessment mode,
    // whatever was asked for. A cognitive run has the assessment look as well until it is
    // finishing: with isAssessment false and isCognitiveMode true, the look lasts until
    // finishingCognitiveMode is set.
    st.isAssessment = st.isAdminUser ? false : isAssessment;
    assessmentLook_ = st.isAssessment || (st.isCognitiveMode && !st.finishingCognitiveMode);
    const bool onHome = st.curScreen == QLatin1String("HS");
    plat::DisplayObject* settingsBtn = st.settings_btn;
    // Before the page is built this is null, and so are the page's own pictures; the call then
    // sets the flags and the bars.
    plat::DisplayObject* menu = group_ ? group_->findById(QStringLiteral("menuGroup"), false) : nullptr;
    if (assessmentLook_) {
        if (assessBg_) assessBg_->setVisible(true);
        if (menu) menu->setVisible(false);
        if (startUp_) {
            startUp_->setVisible(true);
            startUp_->toFront();
        }
        showBottomBar();
        if (statusLine_) statusLine_->setVisible(true);
        printDebugText();
        setInfoIconVisible(onHome);
        if (settingsBtn) settingsBtn->setVisible(false);
        // All four switch pictures are hidden here; the menu branch brings back the right two from
        // the stored setting.
        for (plat::Image* img : {orvOn_.data(), orvOff_.data(), demoOn_.data(), demoOff_.data()})
            if (img) img->setVisible(false);
        setStartEnabled(st.isLogin && deps_.orvell.isContactGood);
    } else {
        if (assessBg_) assessBg_->setVisible(false);
        if (startUp_) startUp_->setVisible(false);
        if (startDown_) startDown_->setVisible(false);
        if (menu) menu->setVisible(true);
        // While a form is showing, the bottom bar is left as it is instead of being brought up
        // over the form.
        if (st.bottomBarGrp && !st.formShowing) showBottomBar();
        if (settingsBtn) settingsBtn->setVisible(true);
        if (statusLine_) statusLine_->setVisible(false);
        // In the menu look the icon is for ordinary users on the home page; administrators do not
        // see it.
        setInfoIconVisible(!st.isAdminUser && onHome);
        const bool headband = deps_.settings.getBool(QStringLiteral("orvellEnabled"), true);
        if (orvOn_) orvOn_->setVisible(headband);
        if (orvOff_) orvOff_->setVisible(!headband);
        if (demoOn_) demoOn_->setVisible(!headband);
        if (demoOff_) demoOff_->setVisible(headband);
    }
    if (configButton_) {
        configButton_->setVisible(st.isAdminUser);
        configButton_->toFront();
    }
    // The bar's own Start/Stop button has no use on the home page in either look, so it is hidden
    // after the bar may have been shown.
    if (onHome && st.bottomBarGrp)
        if (auto* ss = st.bottomBarGrp->findById(QStringLiteral("StartStop_btn"), false)) ss->setVisible(false);
}

void HomeLib::setStartEnabled(bool on) {
    startEnabled_ = on;
    if (startUp_) startUp_->setAlpha(on ? 1 : 0.35);
}

// Called from outside when the log-in or the contact may have changed. It tests the flags and not
// assessmentLook_, so the button is still updated while a cognitive run is finishing; in plain
// menu use it is left alone.
void HomeLib::setStartButton() {
    const AppState& st = deps_.state;
    if (!(st.isAssessment || st.isCognitiveMode)) return;
    setStartEnabled(st.isLogin && deps_.orvell.isContactGood);
}

// Changes the stacking and leaves the visible flag to setMode(), so the two do not undo each
// other.
void HomeLib::setPlayButtonVisible(bool visible) {
    if (!startUp_) return;
    if (visible) {
        startUp_->toFront();
    } else {
        // Behind the page's background: neither seen nor touched.
        startUp_->toBack();
    }
    // In both cases a pressed picture left over from a touch is removed.
    if (startDown_) startDown_->setVisible(false);
}

// Brings the page into line with the log-in. Logged out, it ends any run, drops the
// administrator's rights and returns to the menu at once. Logged in, it asks for the administrator
// lists and finishes in their answer, so the earlier rights hold until then.
void HomeLib::checkUserMode() {
    AppState& st = deps_.state;
    trace(QStringLiteral("Home:checkUserMode"));
    if (!st.isLogin) {
        // A log-out ends a run in progress.
        if (deps_.assessment.runInProgress()) {
            if (st.terminateAssessment) st.terminateAssessment();
            if (st.stopAssessment) st.stopAssessment();
        }
        st.adminUserLevel = 0;
        st.isAdminUser = false;
        if (configButton_) configButton_->setVisible(false);
        setInfoIconVisible(st.curScreen == QLatin1String("HS"));
        if (statusLine_) statusLine_->setVisible(false);
        // The administrator flag is already cleared, so this settles the "Config" button and the
        // information icon as for an ordinary user.
        setMode(false);
        return;
    }
    deps_.assessment.downloadConfigUser();
    // With no way to fetch the lists, the administrator state stays as it is.
    if (!deps_.downloadAdminUsers) return;
    // The token goes with this object; an answer that arrives later finds it expired and must not
    // touch any member.
    std::weak_ptr<int> alive = alive_;
    deps_.downloadAdminUsers([this, alive](const AdminUsers* lists) {
        if (alive.expired()) return;
        AppState& s = deps_.state;
        // A null pointer means that no lists came, and the built-in ones are used instead.
        s.adminUsers = lists ? *lists : s.defaultAdminUsers;
        // The e-mail address and the user name are read when the answer comes, so they are those
        // stored at that moment and not at the request.
        const int level = adminLevelFor(s.adminUsers, deps_.settings.getString(QStringLiteral("email")),
                                        deps_.settings.getString(QStringLiteral("userName")));
        s.adminUserLevel = level;
        s.isAdminUser = level > 0;
        if (configButton_) configButton_->setVisible(s.isAdminUser);
        if (s.isAdminUser) {
            setInfoIconVisible(false);
            if (statusLine_) statusLine_->setVisible(false);
        } else {
            setInfoIconVisible(s.curScreen == QLatin1String("HS"));
            if (statusLine_) statusLine_->setVisible(true);
            // Asks for the configuration mode, whose answer may come later; setMode() below
            // meanwhile uses the flag as it stands.
            checkConfigMode();
        }
        // Stored for the next build(), which uses it to open an administrator's page with the
        // menu.
        deps_.settings.set(QStringLiteral("isAdminUser"), s.isAdminUser);
        setMode(s.isAssessment);
    });
}

// An administrator gets the menu without any download. For others the look follows the downloaded
// mode, and the assessment file is fetched after that.
void HomeLib::checkConfigMode() {
    trace(QStringLiteral("Home:checkConfigMode"));
    if (deps_.state.isAdminUser) {
        setMode(false);
        return;
    }
    std::weak_ptr<int> alive = alive_;
    deps_.assessment.downloadConfigMode([this, alive](const QString& mode) {
        if (alive.expired()) return;
        // Any mode other than exactly "user" counts as an assessment, an empty one included.
        setMode(mode != QLatin1String("user"));
        getAssessmentFile();
    });
}

void HomeLib::printDebugText() {
    trace(QStringLiteral("Home:printDebugText"));
    if (!statusLine_) return;
    // A missing name, or one that is not text, gives an empty string, and the line reads just
    // "Assessment:".
    const QJsonValue name = deps_.assessment.getcurrentAssessmentValue(QStringLiteral("name"));
    statusLine_->setText(QStringLiteral("Assessment:") + name.toString());
    const double H = deps_.platform.display().contentHeight();
    statusLine_->setY(H - deps_.layout.bottomBarHeight - statusLine_->height() / 2);
}

// Passes the present flag back in, so the mode stays the same while everything that depends on the
// current screen is worked out again.
void HomeLib::onShow() {
    const AppState& st = deps_.state;
    // The main screen hands over the run flags on every change to "HS".
    setMode(st.isAssessment);
}

// The icon belongs to the main screen and not to this page, so it would stay in view on the next
// screen if it were not hidden here.
void HomeLib::onHide() { setInfoIconVisible(false); }

} // namespace assessments
