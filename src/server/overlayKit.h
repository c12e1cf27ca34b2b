#pragma once
// What the account overlays share: their dependencies, the overlay names the
// app registers them under, the panel, buttons, texts and native fields they
// are made of, and the writing of a successful log-in into the settings.
#include "platform/display.h"
#include "platform/native_text.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <functional>

class AppStrings;
class SettingsData;
struct AppState;

namespace plat {
class Keyboard;
class OrvBluetooth;
class Scheduler;
class SceneManager;
class Storage;
} // namespace plat
namespace tavrik {
class TavrikLib;
}
namespace cloud {
class api;
}

namespace server {

// The overlays' scene names (the main screen's log-in icon opens them by name).
inline constexpr const char* kLoginPopup = "login_popup";
inline constexpr const char* kRegistrationPopup = "registration_popup";
inline constexpr const char* kLogoutPopup = "logout_popup";
inline constexpr const char* kPrivacyPopup = "privacy_popup";
inline constexpr const char* kMedicalPopup = "medical_popup";

inline constexpr int kAccountFadeMs = 200;   // log-in, registration and log-out open with this fade
inline constexpr int kLegalFadeMs = 100;     // the legal texts
inline constexpr int kCloseDelayMs = 100;    // a close button acts this long after its release

struct OverlayDeps {
    plat::Display& display;
    plat::Scheduler& scheduler;
    plat::SceneManager& scenes;
    plat::Keyboard& keyboard;
    plat::Storage& storage;
    plat::OrvBluetooth& plugin;      // the log-out clears the plugin's log-in
    AppState& state;
    SettingsData& settings;
    const AppStrings& strings;
    tavrik::TavrikLib& toolkit;      // toasts, alerts, buttons, the bottom bar
    cloud::api& gateway;
    QString fontName = QStringLiteral("Lexend-Regular.ttf");
    QString fontNameMedium = QStringLiteral("Lexend-Medium.ttf");
};

namespace kit {

// A full-screen panel in the app's purple that takes every touch; a tap on
// it removes the keyboard.
plat::Group* panel(const OverlayDeps& d, plat::Group& view, const QString& id);
// A text, centred on x (align "left": its left edge at x), top at y when
// wrapped (width > 0).
plat::Text* text(const OverlayDeps& d, plat::Group* parent, const QString& shown, double x, double y, double size,
                 const QString& font, const QString& id = {}, double width = 0, const QString& align = {});
// A rounded button with its label on top (the label is the control a
// script's text= finds); it shrinks to 80 % while pressed and acts on release.
plat::Group* button(const OverlayDeps& d, plat::Group* parent, const QString& label, double x, double y, double w,
                    double h, const QString& id, std::function<void()> onRelease);
// The close icon in the top right corner; it shrinks while pressed and acts on release.
plat::DisplayObject* closeButton(const OverlayDeps& d, plat::Group* parent, const QString& id, std::function<void()> onClose);
// A one-line native field, its name as the placeholder.
plat::TextField* field(const OverlayDeps& d, plat::Group* parent, const QString& placeholder, double y, bool secure,
                       const QString& inputType, const QString& id);
// An underline under a text (of a group at the origin).
void underline(const OverlayDeps& d, plat::Group* parent, const plat::Text* t);

// A successful log-in: the log-in icon turns green, isLogin is set, the
// gateway's idToken, refreshToken and display name (userName) are written,
// then the extra keys (the registration's names), then email (the reply's,
// else the typed one), and the whole record is saved once; then the
// account's sessions waiting in the gateway client's outbox are sent, with
// those the gateway refused before.
void storeLogin(const OverlayDeps& d, const QJsonObject& data, const QString& typedEmail,
                const std::vector<std::pair<QString, QString>>& extra = {});

// The success alert of a log-in or registration.
void showSuccessAlert(const OverlayDeps& d, const QString& line1);

} // namespace kit

} // namespace server
