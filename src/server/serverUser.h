#pragma once
// The legacy server's user calls: registration (handed to the cloud
// authentication wrapper), log-in with a password or a stored token, the
// forgotten-password request, the function bits and the availability probe
// that sets the main screen's log-in button.
//
// Only getUserFunction is called in the app (by the settings overlay), and
// it returns at once: registration goes to the wrapper, so the server's
// function bits are never asked for. The POSTs and the forgotten-password
// request go only while the server has answered its probe and the internet
// is reachable; otherwise a toast says which is missing.
#include "cloud/serviceConfig.h"
#include "platform/platform.h"
#include "platform/scope.h"

#include <QJsonObject>
#include <functional>
#include <vector>

struct AppState;
class SettingsData;
namespace tavrik {
class TavrikLib;
}

namespace server {

class firebaseLib;

class serverUser {
public:
    // Registration goes to the cloud authentication wrapper.
    static constexpr bool kUseCloudAuth = true;

    struct Deps {
        plat::Platform& platform;         // http, device (the simulator)
        AppState& state;                  // isServerAvailable, isConnection, isLogin, loginBtn, checkUserMode
        SettingsData& settings;           // user_token, user_id, userName
        cloud::ServiceConfig config;      // legacyServerUrl
        tavrik::TavrikLib* toolkit = nullptr;   // toasts, the connectivity check, the busy overlay
        firebaseLib* cloudAuth = nullptr;       // registration; absent: refused
        std::function<void(const QString& email)> recordLogin;   // the device log; may be empty
        std::function<void()> startBusy;                         // the busy overlay; the listener stops it
        bool isSimulator = false;
        bool isAndroid = false;
    };
    explicit serverUser(Deps deps);
    ~serverUser();
    serverUser(const serverUser&) = delete;
    serverUser& operator=(const serverUser&) = delete;

    using Listener = std::function<void(const plat::HttpEvent&)>;

    void getUserFunction() {}
    void createNewUser(const QString& email, const QString& password, std::function<void(QJsonObject)> callback);
    void loginWithToken(const QString& token, const QString& userId);
    void userLogin(const QString& email, const QString& password, Listener listener);
    void forgotPassword(const QString& email, Listener listener);
    void isServerAvailable(std::function<void()> callback = {});

    // The log-in button's state as the probe left it.
    bool loginButtonEnabled() const { return loginEnabled_; }

private:
    bool gate();
    plat::HttpOptions postOptions(const QJsonObject& body, const QString& token = {}) const;
    int send(const QString& name, const QString& method, Listener listener, plat::HttpOptions o, const QString& query = {});
    void setLoginButton(const QString& look, bool enabled);
    void toast(const QString& text);

    Deps deps_;
    bool loginEnabled_ = true;
    std::vector<int> pending_;
    plat::Scope scope_{deps_.platform};
};

} // namespace server
