/*
 * Shows the current user in a bubble and carries out the log-out. onLogOut() only asks; the answer
 * "Yes" leads to logOut(), which closes the overlay, sets the report list aside, empties the
 * stored log-in and then lets the rest of the app react. logOut() works from deps_ alone, so it
 * can also run on a temporary LogoutPopup once the bubble is gone. The order inside it matters,
 * because the list's new name is made from the userName that is emptied a few steps later.
 */
#include "server/logout_popup.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "platform/background_saver.h"
#include "platform/native_text.h"
#include "platform/orv_bluetooth.h"
#include "platform/storage.h"

#include <QtDebug>
#include <algorithm>

namespace server {

namespace {
constexpr const char* kReportsFile = "reportsData.json";
}

LogoutPopup::LogoutPopup(OverlayDeps deps) : deps_(std::move(deps)), scope_(deps_.scheduler) {}

// Only looks for a free name and creates nothing, so the rename should follow directly. If the
// safe name is "anna" and both "reportsData_anna.json" and "reportsData_anna_2.json" exist, the
// result is "reportsData_anna_3.json".
QString LogoutPopup::setAsideName(const plat::Storage& storage, const QString& userName) {
    const QString stem = QStringLiteral("reportsData_") + utils::safePathName(userName);
    QString name = stem + QStringLiteral(".json");
    for (int n = 2; storage.exists(name); ++n) name = stem + QStringLiteral("_%1.json").arg(n);
    return name;
}

void LogoutPopup::create(plat::Group& view, const QVariantMap&) {
    plat::Display& d = deps_.display;
    const AppStrings& s = deps_.strings;
    const double w = d.contentWidth(), h = d.contentHeight();
    // Created before the bubble, so it lies beneath it.
    auto* veil = d.newRect(&view, w / 2, h / 2, w, h);
    veil->id = QStringLiteral("logoutVeil");
    veil->setFillColor(0.5, 0.5, 0.5, 0.5);
    veil->addTouchListener([](plat::TouchEvent&) { return true; });
    veil->addTapListener([this](plat::TapEvent&) {
        deps_.keyboard.setKeyboardFocus(nullptr);
        close();
        return true;
    });

    // The bubble hangs under the log-in icon, inside the screen.
    QPointF tip(w - 110, d.safeTop + 35);
    // Without an icon the tip keeps its default place near the top right; with one it sits 4 units
    // below the middle of the icon.
    if (deps_.state.loginBtn) {
        const QRectF b = deps_.state.loginBtn->contentBounds();
        tip = QPointF(b.center().x(), b.bottom() + 4);
    }
    const double bw = 200, bh = 118;
    // Keeps the box 6 units inside both edges while the pointer stays under the icon. On a screen
    // 320 wide with the icon at 290, bx is held at 214 and the box spans 114 to 314, still above
    // the range of the pointer. The box starts 8 below the tip and the pointer is 9 high, so they
    // overlap by one unit and no gap shows.
    const double bx = std::clamp(tip.x(), bw / 2 + 6, w - bw / 2 - 6), by = tip.y() + 8 + bh / 2;
    auto* bubble = d.newGroup(&view);
    bubble->id = QStringLiteral("logoutBubble");
    const tavrik::Color c = tavrik::getColor(QStringLiteral("purpleDark")).value_or(tavrik::Color{0.2, 0.1, 0.4});
    auto* pointer = d.newPolygon(bubble, tip.x(), tip.y() + 4.5, {QPointF(-8, 4.5), QPointF(0, -4.5), QPointF(8, 4.5)});
    pointer->setFillColor(c[0], c[1], c[2]);
    auto* box = d.newRoundedRect(bubble, bx, by, bw, bh, 10);
    box->id = QStringLiteral("logoutBox");
    box->setFillColor(c[0], c[1], c[2]);
    box->setStrokeColor(1, 1, 1, 0.6);
    box->setStrokeWidth(1);
    box->addTouchListener([](plat::TouchEvent&) { return true; });
    // Takes taps on the box itself, so that they do not count as taps on the veil, which would
    // close the bubble.
    box->addTapListener([](plat::TapEvent&) { return true; });
    kit::text(deps_, bubble, s.GetAppString(QStringLiteral("Current User")) + QStringLiteral(" :"), bx, by - 38, 13,
              deps_.fontName, QStringLiteral("logoutLabel"));
    const QString user = deps_.settings.getString(QStringLiteral("userName"));
    const QString shown = user.isEmpty() ? deps_.settings.getString(QStringLiteral("email")) : user;
    auto* name = kit::text(deps_, bubble, shown, bx, by - 14, 15, deps_.fontNameMedium, QStringLiteral("logoutUser"));
    // A long name is shrunk evenly to the 184 units inside the box: one 230 wide gets the scale
    // 0.8. Shorter names are not enlarged.
    if (name->width() > bw - 16) name->setScale((bw - 16) / name->width(), (bw - 16) / name->width());
    kit::button(deps_, bubble, s.GetAppString(QStringLiteral("Log Out")), bx, by + 28, 130, 34,
                QStringLiteral("logoutBtn"), [this] { onLogOut(); });
}

void LogoutPopup::onLogOut() {
    if (closed_) return;
    tavrik::AlertOptions o;
    o.title = QStringLiteral("Orvell");
    o.message1 = deps_.strings.GetAppString(QStringLiteral("ByLoggingOutDataWillNotAtWebDashboard"));
    o.message2 = deps_.strings.GetAppString(QStringLiteral("LogOut")) + QStringLiteral("?");
    o.button1 = QStringLiteral("Yes");
    o.button2 = QStringLiteral("No");
    o.warning = true;
    o.largeText = true;
    OverlayDeps deps = deps_;
    // The alert may outlive the bubble (a tap on the veil closes it): the log-out needs nothing of it.
    o.onComplete = [deps](const tavrik::ButtonRelease& r) {
        // Only the first button, "Yes", goes on; any other id leaves the user logged in.
        if (r.id != 1) return;
        // With the bubble still up, its own instance logs out and so can close itself. Otherwise a
        // temporary one does the work, and the name check in its close() leaves whatever overlay
        // is showing alone.
        if (deps.scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kLogoutPopup)) {
            if (auto* self = dynamic_cast<LogoutPopup*>(deps.scenes.overlayScene())) return self->logOut();
        }
        LogoutPopup(deps).logOut();
    };
    deps_.toolkit.showAlert(o);
}

void LogoutPopup::close() {
    if (closed_) return;
    // Also makes a later onLogOut() on this instance do nothing.
    closed_ = true;
    if (deps_.scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kLogoutPopup)) deps_.scenes.hideOverlay(false, {}, 0);
}

void LogoutPopup::logOut() {
    close();
    AppState& st = deps_.state;
    SettingsData& s = deps_.settings;
    plat::Storage& storage = deps_.storage;
    const QString reports = QString::fromLatin1(kReportsFile);
    if (deps_.saver) deps_.saver->flush();   // a record still being added stays with its user's list
    if (storage.exists(reports)) {
        // Must run while userName is still filled. A failed rename is only logged, and the log-out
        // goes on.
        const QString target = setAsideName(storage, s.getString(QStringLiteral("userName")));
        if (!storage.rename(reports, target)) qWarning().noquote() << "logout: could not set the report list aside";
    } else {
        qDebug("logout: no report list to set aside");
    }
    if (st.loginBtn) st.loginBtn->setSequence(QStringLiteral("grey"));
    st.isLogin = false;
    // The texts are emptied in memory first and written by the one save() after the loop. The
    // stored "email" is not among them and stays.
    for (const char* key : {"user_token", "userName", "user_id", "idToken", "refreshToken"})
        s.setInMemory(QLatin1String(key), QString());
    s.save();
    // Both callbacks are optional. They run after isLogin and the stored texts have changed, so
    // that they meet the logged-out state.
    if (st.setStartButton) st.setStartButton();
    deps_.plugin.orvSetLogin(plat::OrvLogin{QString(), QString()});
    if (st.checkUserMode) st.checkUserMode();
}

} // namespace server
