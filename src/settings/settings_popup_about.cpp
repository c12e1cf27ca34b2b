// The About tab: the app's and the headband's facts, diagnostics and support
// mails, the battery panel, the contact switch and the archive link.
#include "settings/settings_popup.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "headband/orvell_lib.h"
#include "platform/controls.h"
#include "platform/device.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"
#include "settings/sessionArchive.h"

#include <QtDebug>
#include <algorithm>

namespace settings {

namespace {

// Looks the colour up by name at each call and returns the fallback when getColor has no value for
// it, so a missing palette entry changes a shade but does not stop the tab from being drawn.
tavrik::Color palette(const char* name, tavrik::Color fallback) {
    return tavrik::getColor(QString::fromLatin1(name)).value_or(std::move(fallback));
}

// Does nothing for a null object or a colour with fewer than three components, which leaves the
// object's fill as it was. Opacity comes from a alone: a fourth component in c is not read.
void fill(plat::DisplayObject* o, const tavrik::Color& c, double a = 1) {
    if (o && c.size() >= 3) o->setFillColor(c[0], c[1], c[2], a);
}

const QString kCloseImage = QStringLiteral("images/popup_icons/close.png");
const QString kMailImage = QStringLiteral("images/settings/mail.png");
constexpr double kRowStep = 20;
constexpr int kLinkDelayMs = 100;

// A text with a line under it; the line goes with the text's group.
plat::Text* underlined(plat::Display& d, plat::Group* g, const QString& text, double x, double y, const QString& font,
                       double size, const tavrik::Color& c) {
    auto* t = d.newText(g, text, x, y, font, size);
    fill(t, c);
    // The line runs from x - half to x + half, which matches the text only while that stays
    // centred on x, so a caller must not move or re-anchor the returned text by itself. At size 15
    // the line lies 9.75 below y. It is added to the group after the text, and createAboutGroup
    // relies on that order to find it.
    const double half = t->width() / 2;
    auto* line = d.newLine(g, x - half, y + size * 0.65, x + half, y + size * 0.65);
    line->setStrokeColor(c[0], c[1], c[2]);
    line->setStrokeWidth(1);
    return t;
}

} // namespace

// Returns the rows in the order in which they are drawn and mailed: first the values from
// AppState, the headband and the scheduler, then, through live(), the text on the screen wherever
// there is one. The labels are also the keys of AboutTxtTbl and part of the element ids, and
// createAboutGroup compares against "Battery" and "Contact", so renaming a label here reaches
// further than the wording.
std::vector<std::pair<QString, QString>> SettingsPopup::aboutRows() const {
    const AppState& st = deps_.state;
    const headband::Orvell& o = deps_.orvell;
    // While the tab exists its texts are the rows' current values.
    auto live = [&](const QString& label, QString atBuild) {
        // A label without an entry, or whose entry is null, falls back to atBuild, so the list has
        // all its rows even when no row texts exist.
        const auto it = st.AboutTxtTbl.constFind(label);
        return it != st.AboutTxtTbl.constEnd() && it.value() ? it.value()->text() : atBuild;
    };
    // The two channels of a pair are joined by a comma without a space: "1" and "0" read "1,0".
    // The whole list is evaluated at each call, also for rows whose screen text then replaces the
    // value.
    const std::vector<std::pair<QString, QString>> built{
        {QStringLiteral("Version"), st.versionNo},
        {QStringLiteral("Platform"), st.deviceInfo},
        {QStringLiteral("Library"), st.libraryVersion},
        {QStringLiteral("Orvell ID"), st.serialNumber},
        {QStringLiteral("Firmware"), st.firmwareVersion},
        {QStringLiteral("Contact"), o.Ch1Connect + QLatin1Char(',') + o.Ch2Connect},
        {QStringLiteral("Stability"), o.Ch1Stability + QLatin1Char(',') + o.Ch2Stability},
        {QStringLiteral("Signal"), o.Ch1Signal + QLatin1Char(',') + o.Ch2Signal},
        {QStringLiteral("MF"), QString::number(st.meanFrequency)},
        {QStringLiteral("PF"), QStringLiteral("0")},
        {QStringLiteral("Battery"), o.batteryLevel},
        {QStringLiteral("State"), o.batteryState},
        {QStringLiteral("Internet"), st.isConnection ? QStringLiteral("Yes") : QStringLiteral("No")},
        {QStringLiteral("Server"), st.isServerAvailable ? QStringLiteral("Yes") : QStringLiteral("No")},
        {QStringLiteral("Baseline"), QString::number(st.currentPattern.baseLine)},
        {QStringLiteral("Up Time"), rules::upTimeText(deps_.platform.scheduler().getTimer())},
    };
    std::vector<std::pair<QString, QString>> rows;
    for (const auto& [label, value] : built) rows.emplace_back(label, live(label, value));
    return rows;
}

// Because it goes through aboutRows, the mail quotes the rows as the user sees them at that
// moment.
QString SettingsPopup::buildDiagnosticsText() const { return rules::diagnosticsText(aboutRows()); }

// Draws from top to bottom with y as a running cursor: a block places itself at y and then moves
// it on, so a block that is added or resized shifts whatever follows, the scroll height at the end
// included. The mail button hangs on aboutGroup_ itself and stays put; the rest goes into the
// scroll view's content, where y counts from the top of the content and not of the screen.
void SettingsPopup::createAboutGroup() {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    AppState& st = deps_.state;
    aboutGroup_ = d.newGroup(view_);
    aboutGroup_->id = QStringLiteral("aboutGroup");

    // 1. The diagnostics mail, level with the close button.
    auto* mail = d.newImageRect(aboutGroup_, kMailImage, 40, 30);
    mail->id = QStringLiteral("aboutMail_btn");
    mail->setPos(26, d.safeTop + 26);
    mail->addTapListener([this](plat::TapEvent&) {
        onMailDiagnostics();
        return true;
    });

    plat::ScrollViewOptions so;
    so.id = QStringLiteral("aboutScroll");
    so.top = contentTop_;
    so.width = W;
    // The lower bound of 1 keeps the height positive when the header and the safe area use up the
    // screen.
    so.height = std::max(1.0, H - contentTop_ - d.safeBottom);
    so.horizontalScrollDisabled = true;
    so.background = Qt::transparent;
    auto* scroll = plat::ScrollView::create(d, aboutGroup_, so);
    plat::Group* g = scroll->content();

    // 2, 3. The sixteen rows: labels to the right, values to the left.
    const double mid = W * 0.42;
    // The centre of the first row. Sixteen rows, 20 apart, put the last one at 318 and leave y at
    // 338 for the divider.
    double y = 18;
    // Must come before aboutRows: with the table empty, live() finds nothing, so the rows start
    // from the current state and not from the texts of an earlier build. The loop calls aboutRows
    // once, so the inserts made in its body do not change the list it walks.
    st.AboutTxtTbl.clear();
    for (const auto& [label, value] : aboutRows()) {
        // Only the shown label goes through GetAppString. The ids, the table key and the
        // comparisons below use the plain label, so they work the same in any language.
        auto* l = d.newText(g, deps_.strings.GetAppString(label), 0, y, deps_.fontName, 14);
        l->id = QStringLiteral("aboutLabel_") + label;
        l->setAnchor(1, 0.5);
        l->setPos(mid, y);
        auto* v = d.newText(g, value, 0, y, deps_.fontName, 14);
        v->id = QStringLiteral("aboutValue_") + label;
        v->setAnchor(0, 0.5);
        v->setPos(mid + 10, y);
        // A long value (the version, the platform) is set smaller to fit the screen.
        const double room = W - mid - 20;
        // With W = 320, mid is 134.4 and room is 165.6, which ends the value 10 short of the
        // screen edge. A value 207 wide is set at 14 * 165.6 / 207 = 11.2. The size stops at 8, so
        // a value wider than about 290 is still longer than the room.
        if (v->width() > room) v->setFontSize(std::max(8.0, 14 * room / v->width()));
        // 4. The rows the headband link writes into while the tab exists.
        st.AboutTxtTbl.insert(label, v);
        if (label == QLatin1String("Battery")) {
            auto* b = d.newRect(g, W - 35, y, 50, 18);
            b->id = QStringLiteral("batteryUtility_btn");
            b->setFillColor(0, 0, 0, 0);
            b->setStrokeColor(1, 1, 1, 0.6);
            b->setStrokeWidth(1);
            auto* t = d.newText(g, deps_.strings.GetAppString(QStringLiteral("Utility")), W - 35, y, deps_.fontName, 11);
            t->id = QStringLiteral("batteryUtilityTxt");
            b->addTapListener([this](plat::TapEvent&) {
                showBatteryUtility();
                return true;
            });
        }
        if (label == QLatin1String("Contact")) {
            plat::SwitchOptions sw;
            sw.id = QStringLiteral("isNewSensorSettingsOn");
            sw.x = W - 35;
            sw.y = y;
            sw.width = 40;
            sw.height = 20;
            sw.initialState = deps_.settings.getBool(QStringLiteral("isNewSensorSettingsOn"));
            sw.onRelease = [this](plat::SwitchEvent& e) {
                // A failed save is only logged: the readout follows the switch either way.
                // contactTxt is tested because the chart page's text need not exist.
                if (!deps_.settings.set(QStringLiteral("isNewSensorSettingsOn"), e.isOn))
                    qWarning("settings: could not save the settings record");
                if (deps_.state.contactTxt) deps_.state.contactTxt->setVisible(e.isOn);
            };
            plat::Switch::create(d, g, sw);
        }
        y += kRowStep;
    }

    // 5. The legacy server's function bits are not fetched: the labels keep the state they are built with.
    auto divider = [&](double at) {
        auto* line = d.newLine(g, 20, at, W - 20, at);
        line->setStrokeColor(1, 1, 1, 0.4);
        line->setStrokeWidth(1);
    };
    divider(y);
    y += 22;
    // 6. "Save Session Data" and its "Archive" link.
    auto* sd = d.newText(g, deps_.strings.GetAppString(QStringLiteral("UploadSessionData")), 0, y, deps_.fontName, 14);
    sd->id = QStringLiteral("aboutSaveSessionData");
    sd->setAnchor(0, 0.5);
    sd->setPos(20, y);
    // Kept as a member, like the link's parts and the raw data label below, so that
    // setFunctionLabels can show or hide it after the build.
    sessionDataLabel_ = sd;
    const tavrik::Color orange = palette("burntOrange", {0.89, 0.48, 0.11});
    auto* link = underlined(d, g, deps_.strings.GetAppString(QStringLiteral("Archive")), W - 50, y, deps_.fontName, 15, orange);
    link->id = QStringLiteral("archiveLink");
    archiveLink_ = link;
    // Takes the last child of the content, which is the line that underlined has just added.
    // Anything added to g between that call and this one would be stored in its place, so the
    // strip is created afterwards.
    archiveUnderline_ = g->child(g->numChildren() - 1);
    // A touch area of 80 by 50 around the link, larger than its text. Its fill is fully
    // transparent, so hitTestable is set explicitly for it to take touches.
    auto* strip = d.newRect(g, W - 50, y, 80, 50);
    strip->id = QStringLiteral("archive_btn");
    archiveStrip_ = strip;
    strip->setFillColor(0, 0, 0, 0);
    strip->hitTestable = true;
    strip->addTouchListener([this, strip](plat::TouchEvent& e) {
        plat::Display& disp = deps_.platform.display();
        // The focus ties the rest of the touch to the strip, so its end is also seen when the
        // finger has slid off. The archive opens on a release inside the bounds; a cancelled touch
        // just gives the focus back.
        if (e.phase == QLatin1String("began")) disp.setFocus(strip, e.id);
        else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
            if (disp.focus() == strip) disp.setFocus(nullptr, e.id);
            if (e.phase == QLatin1String("ended") && tavrik::TavrikLib::isWithinBounds(*strip, e))
                deps_.archive.clickOnArchive();
        }
        return true;
    });
    y += 26;
    // 7. "Save Raw EEG Data" while raw data is saved.
    {
        // Created even while the setting is off, so that setFunctionLabels has a label to show. It
        // takes up height only if the setting is on at build time: the next divider is then drawn
        // at 404, otherwise at 378.
        auto* raw = d.newText(g, deps_.strings.GetAppString(QStringLiteral("SaveRawEEGData")), 0, y, deps_.fontName, 14);
        raw->id = QStringLiteral("aboutSaveRawData");
        raw->setAnchor(0, 0.5);
        raw->setPos(20, y);
        rawDataLabel_ = raw;
        const bool on = deps_.settings.getBool(QStringLiteral("saveRawData"));
        raw->setVisible(on);
        if (on) y += 26;
    }
    // 8. The rows follow the user's function bits when they arrive.
    functionLabelsHook_ = deps_.state.setFunctionLabels.install([this] { setFunctionLabels(); });

    // 9. The legal texts and the support mail.
    divider(y - 8);
    y += 16;
    const tavrik::Color light = palette("purpleLight", {0.65, 0.26, 0.85});
    struct Link {
        const char* text;
        double x;
    };
    for (const Link& lk : {Link{"Medical", W / 5}, Link{"Privacy", W / 2}, Link{"Support", W * 4 / 5}}) {
        // The plain name serves as string key, as id suffix and to choose the action on release.
        // It is copied into the listener because lk ends with its loop pass.
        const QString which = QString::fromLatin1(lk.text);
        auto* t = underlined(d, g, deps_.strings.GetAppString(which), lk.x, y, deps_.fontName, 15, light);
        t->id = QStringLiteral("aboutLink") + which;
        t->hitTestable = true;
        t->addTouchListener([this, t, which](plat::TouchEvent& e) {
            plat::Display& disp = deps_.platform.display();
            if (e.phase == QLatin1String("began")) {
                disp.setFocus(t, e.id);
                t->setScale(0.8, 0.8);
            } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
                // A touch that did not begin on this link has no focus here and no scale to undo.
                // For the others, focus and size are restored before the bounds are tested, so a
                // cancelled or outside release also leaves the link at full size.
                if (disp.focus() != t) return true;
                disp.setFocus(nullptr, e.id);
                t->setScale(1, 1);
                if (e.phase != QLatin1String("ended") || !tavrik::TavrikLib::isWithinBounds(*t, e)) return true;
                // The short delay lets the link be seen at full size again before something covers
                // it. The call goes through scope_, the popup's own, because it captures this.
                scope_.performWithDelay(kLinkDelayMs, [this, which] {
                    if (which == QLatin1String("Medical")) openLegalText(QString::fromLatin1(kMedicalOverlay));
                    else if (which == QLatin1String("Privacy")) openLegalText(QString::fromLatin1(kPrivacyOverlay));
                    else onSupportMail();
                });
            }
            return true;
        });
    }
    y += 30;
    // 10. The owner's notice.
    plat::TextOptions to;
    to.text = QStringLiteral("Solvane and Orvell are trademarks of their owner. All rights reserved.");
    to.font = deps_.fontName;
    to.fontSize = 9;
    to.width = W - 40;
    to.align = QStringLiteral("center");
    auto* notice = d.newText(g, to);
    notice->id = QStringLiteral("aboutNotice");
    notice->setPos(W / 2, y);
    notice->setFillColor(1, 1, 1, 0.6);
    // Set last, since the height is known only once y has passed all the blocks: 462 without the
    // raw data row, 488 with it.
    scroll->setScrollHeight(y + 30);
}

void SettingsPopup::openLegalText(const QString& overlay) {
    plat::SceneManager& scenes = deps_.platform.scenes();
    // The legal texts take the settings overlay's place; without them the link does nothing.
    if (!scenes.hasScene(overlay)) return;
    plat::SceneOptions o;
    o.effect = QStringLiteral("fade");
    o.time = kFadeMs;
    o.isModal = true;
    scenes.showOverlay(overlay, o);
}

void SettingsPopup::onMailDiagnostics() {
    plat::MailMessage m;
    // Without a configured address the mail still opens, with the recipient left for the user to
    // fill in.
    if (!deps_.supportMailAddress.isEmpty()) m.to << deps_.supportMailAddress;
    m.subject = QStringLiteral("Orvell Diagnostics");
    // The text and the row labels bypass GetAppString, so the report reads the same whatever
    // language the app is set to.
    m.body = QStringLiteral("Here is my Orvell Diagnostics \n") + buildDiagnosticsText();
    deps_.platform.device().composeMail(m);
}

void SettingsPopup::onSupportMail() {
    plat::MailMessage m;
    if (!deps_.supportMailAddress.isEmpty()) m.to << deps_.supportMailAddress;
    m.subject = QStringLiteral("Orvell Solvane Support Request");
    m.body = QStringLiteral("I have a question about the Orvell Solvane App:");
    deps_.platform.device().composeMail(m);
}

void SettingsPopup::showBatteryUtility() {
    // The panel needs the overlay's view as its parent, so nothing is built once that is gone or
    // the overlay is hidden.
    if (!view_ || hidden_) return;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    // An earlier panel is removed first: at most one exists, and opening it again shows fresh
    // values.
    if (batteryPanel_) batteryPanel_->removeSelf();
    // The parent is view_ and not aboutGroup_, so the panel is added after the tabs and lies over
    // them.
    batteryPanel_ = d.newGroup(view_);
    batteryPanel_->id = QStringLiteral("batteryPanel");
    auto* veil = d.newRect(batteryPanel_, W / 2, H / 2, W, H);
    veil->setFillColor(1, 1, 1, 0.6);
    // Touches and taps are separate listeners, and the veil must take both to keep the tab
    // underneath from reacting. It does not close the panel; that is left to the close button.
    veil->addTouchListener([](plat::TouchEvent&) { return true; });
    veil->addTapListener([](plat::TapEvent&) { return true; });
    const double pw = W * 0.8, ph = 300;
    auto* panel = d.newRoundedRect(batteryPanel_, W / 2, H / 2, pw, ph, 12);
    panel->id = QStringLiteral("batteryPanelBg");
    fill(panel, palette("purpleLight", {0.65, 0.26, 0.85}));
    panel->addTouchListener([](plat::TouchEvent&) { return true; });

    auto* close = d.newImageRect(batteryPanel_, kCloseImage, 34, 34);
    close->id = QStringLiteral("batteryPanelClose_btn");
    // The centre lies 22 inside the panel's top right corner. With W = 320 the panel spans 32 to
    // 288 and the button sits at 266.
    close->setPos(W / 2 + pw / 2 - 22, H / 2 - ph / 2 + 22);
    // The button holds a guarded pointer to its own panel and not this, so a tap after the panel
    // has gone does nothing and cannot remove a newer one.
    QPointer<plat::Group> panelRef = batteryPanel_;
    close->addTapListener([panelRef](plat::TapEvent&) {
        if (panelRef) panelRef->removeSelf();
        return true;
    });

    // The values of this moment: the panel does not follow later events.
    const headband::Orvell& o = deps_.orvell;
    // batteryLevel carries the voltage and batteryPercentage the charge. The state word needs the
    // voltage as well as the state. The last three lines are fixed text: nothing in this method
    // acts on those percentages.
    const QStringList lines{
        QStringLiteral("Battery  ") + QString::number(o.batteryPercentage) + QStringLiteral(" %"),
        QStringLiteral("Battery Voltage  ") + o.batteryLevel + QStringLiteral(" v"),
        QStringLiteral("Battery State  ") + rules::batteryStateWord(o.batteryState, o.batteryLevel),
        QStringLiteral("Low Battery Alert (10%)"),
        QStringLiteral("Shutdown in 5mins (5%)"),
        QStringLiteral("Shut Down (0%)"),
    };
    // Six lines, 36 apart, start 60 below the panel's top to clear the close button, so the last
    // is centred at 240 of the 300.
    double y = H / 2 - ph / 2 + 60;
    for (int i = 0; i < lines.size(); ++i) {
        auto* t = d.newText(batteryPanel_, lines[i], 0, y, deps_.fontName, 14);
        t->id = QStringLiteral("batteryLine%1").arg(i + 1);
        t->setAnchor(0, 0.5);
        t->setPos(W / 2 - pw / 2 + 20, y);
        y += 36;
    }
}

void SettingsPopup::setFunctionLabels() {
    // Reads the settings anew at each call, so it can run whenever the hook fires. Parts that were
    // not built, or are already gone, are null and skipped. The underline and the touch strip are
    // separate objects and have to be switched together with the link.
    const bool session = deps_.settings.getBool(QStringLiteral("saveSessionData"));
    for (plat::DisplayObject* o : {sessionDataLabel_.data(), archiveLink_.data(), archiveUnderline_.data(),
                                   archiveStrip_.data()})
        if (o) o->setVisible(session);
    if (rawDataLabel_) rawDataLabel_->setVisible(deps_.settings.getBool(QStringLiteral("saveRawData")));
}

} // namespace settings
