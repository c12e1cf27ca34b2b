/*
 * Builds the modal level-time panel and writes the chosen minutes straight into the settings
 * record. create() draws the backdrop, the close button and three radio rows, then marks the row
 * that matches the stored value. A tap on a row goes through select(), which moves the dot and
 * saves at once, so closing needs no separate save step. The close button waits briefly, then
 * restores the opener's button and asks the scene manager to hide the overlay.
 */
#include "pages/drovana_settings_popup.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/platform.h"

namespace pages {

DrovanaSettingsPopup::DrovanaSettingsPopup(Deps deps) : deps_(std::move(deps)) {}
DrovanaSettingsPopup::~DrovanaSettingsPopup() = default;

int DrovanaSettingsPopup::selected() const { return selected_; }

void DrovanaSettingsPopup::create(plat::Group& view, const QVariantMap& params) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    // Without this parameter the pointer stays null and close() skips the button.
    settingsBtn_ = params.value(QStringLiteral("settings_btn")).value<QObject*>();
    // Cleared on each build, since the close button sets it and would otherwise ignore presses on
    // a rebuilt view.
    closing_ = false;

    auto* backdrop = d.newRect(&view, W / 2, H / 2, W, H);
    backdrop->id = QStringLiteral("drovanaSettingsBg");
    backdrop->setFillColor(137 / 255.0, 31 / 255.0, 192 / 255.0);
    // Both listeners return true to keep touches and taps from reaching the screen beneath.
    backdrop->addTouchListener([](plat::TouchEvent&) { return true; });
    backdrop->addTapListener([](plat::TapEvent&) { return true; });

    auto* version = d.newText(&view, deps_.state.versionNo, 0, 0, deps_.fontName, 9);
    version->setAnchor(0, 0);
    version->setPos(5, 5);
    auto* title = d.newText(&view, deps_.strings.GetAppString(QStringLiteral("Settings")), W / 2, 30, deps_.fontName, 22);
    title->id = QStringLiteral("drovanaSettingsTitle");

    auto* closeBtn = d.newImageRect(&view, QStringLiteral("images/popup_icons/close.png"), 40, 40);
    closeBtn->id = QStringLiteral("drovanaSettingsClose");
    closeBtn->setPos(W - 30, 30);
    // The focus set on "began" keeps the release coming to this button even when the finger slides
    // off, so it must be given back on both "ended" and "cancelled". A cancelled touch restores
    // the size without closing, and closing_ stops a second press within the 100 ms from closing
    // twice.
    closeBtn->addTouchListener([this, closeBtn](plat::TouchEvent& e) {
        plat::Display& disp = deps_.platform.display();
        if (e.phase == QLatin1String("began")) {
            closeBtn->setScale(0.8, 0.8);
            disp.setFocus(closeBtn, e.id);
        } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
            closeBtn->setScale(1, 1);
            disp.setFocus(nullptr, e.id);
            if (e.phase == QLatin1String("ended") && !closing_) {
                closing_ = true;
                scope_.performWithDelay(100, [this] { close(); });
            }
        }
        return true;
    });

    // The choices, hidden while a game runs.
    const bool running = deps_.isGameRunning && deps_.isGameRunning();
    // With nothing stored the default 1 selects "Short". A stored value that equals none of the
    // choices, such as 5, leaves selected_ at -1 and no dot showing.
    const double stored = deps_.settings.getNumber(QStringLiteral("drovanaLevelTime"), 1);
    dots_.clear();
    selected_ = -1;
    for (int i = 0; i < 3; ++i) {
        const double y = 0.3 * H + 40 * i;
        plat::Group* row = d.newGroup(&view);
        row->id = QStringLiteral("levelTime_") + QLatin1String(kChoices[i].label);
        auto* ring = d.newCircle(row, 0.3 * W, y, 11);
        ring->setFillColor(1, 1, 1, 0.15);
        ring->setStrokeColor(1, 1, 1);
        ring->setStrokeWidth(2);
        auto* dot = d.newCircle(row, 0.3 * W, y, 6);
        dot->setFillColor(1, 1, 1);
        // Pushed in the order of kChoices, so one index serves the dots, the choices and
        // selected_.
        dots_.push_back(dot);
        auto* label = d.newText(row, deps_.strings.GetAppString(QLatin1String(kChoices[i].label)), 0, y,
                                deps_.fontName, 18);
        label->setAnchor(0, 0.5);
        label->setX(0.3 * W + 25);
        auto* hit = d.newRect(row, 0.3 * W + 60, y, 150, 36);
        // An invisible object takes no taps unless it is made hitTestable. The area is 36 high and
        // the rows are 40 apart, so neighbours do not overlap.
        hit->setAlpha(0);
        hit->hitTestable = true;
        hit->addTapListener([this, i](plat::TapEvent&) {
            select(i);
            return true;
        });
        if (stored == kChoices[i].minutes) selected_ = i;
        // Decided once while building; a game that starts or stops later does not change the rows
        // of an open panel.
        row->setVisible(!running);
    }
    for (int i = 0; i < 3; ++i) dots_[i]->setVisible(i == selected_);
}

// The index must be a valid position in kChoices, as it is used there unchecked.
void DrovanaSettingsPopup::select(int index) {
    selected_ = index;
    for (int i = 0; i < int(dots_.size()); ++i)
        if (dots_[i]) dots_[i]->setVisible(i == index);
    deps_.settings.set(QStringLiteral("drovanaLevelTime"), kChoices[index].minutes);
}

// Acts in the "did" phase, and hide() mirrors it, so the global group is switched off and on in
// pairs.
void DrovanaSettingsPopup::show(const QString& phase, const QVariantMap&) {
    if (phase == QLatin1String("did") && deps_.setVisibleGlobalGrp) deps_.setVisibleGlobalGrp(false);
}

void DrovanaSettingsPopup::hide(const QString& phase) {
    if (phase == QLatin1String("did") && deps_.setVisibleGlobalGrp) deps_.setVisibleGlobalGrp(true);
}

void DrovanaSettingsPopup::close() {
    // The cast gives null for a button that is gone or of another type, and the overlay is then
    // still hidden.
    if (auto* btn = qobject_cast<tavrik::SpriteButton*>(settingsBtn_.data())) btn->show(QStringLiteral("default"));
    if (plat::SceneManager* m = manager()) m->hideOverlay(false, QStringLiteral("fade"), 100);
}

} // namespace pages
