#pragma once
// The log-out bubble: who is logged in, and "Log Out".
//
// The main screen's log-in icon opens it (modal, 200 ms fade) while a user is
// logged in and no session runs. A grey veil covers the screen; a tap on it
// closes the overlay at once. The bubble under the log-in icon shows
// "Current User :", the user's name (userName, else email) and "Log Out",
// which asks first (warning alert, "Yes" / "No"). "Yes" logs out:
//   - the overlay closes;
//   - "reportsData.json" is set aside as "reportsData_<user>.json", the user
//     name made safe for a file name (utils::safePathName); a set-aside list
//     already there is never replaced: the next free "_2", "_3" ... is taken;
//   - the log-in icon turns grey, isLogin false;
//   - user_token, userName, user_id, idToken and refreshToken become empty
//     texts and the record is saved (no token of the gateway or the legacy
//     server stays on the device);
//   - the home page's start-button gate and user-mode check run again and the
//     headband plugin's log-in is cleared.
// Nothing is sent to the gateway.
#include "platform/scenes.h"
#include "platform/scope.h"
#include "server/overlayKit.h"

#include <QPointer>

namespace server {

class LogoutPopup : public plat::Scene {
public:
    explicit LogoutPopup(OverlayDeps deps);

    void create(plat::Group& view, const QVariantMap& params) override;

    void onLogOut();
    // The log-out itself ("Yes").
    void logOut();
    void close();

    // The name the report list is set aside under.
    static QString setAsideName(const plat::Storage& storage, const QString& userName);

private:
    OverlayDeps deps_;
    bool closed_ = false;
    plat::Scope scope_;   // last
};

} // namespace server
