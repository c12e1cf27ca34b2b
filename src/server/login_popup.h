#pragma once
// The log-in overlay: e-mail and password against the REST gateway, with the
// ways on to registration and to the privacy text.
//
// The main screen's log-in icon opens it (modal, 200 ms fade) while nobody is
// logged in and no session runs. "Log In" with both fields filled sends them
// as typed; a success stores the gateway's tokens and the user's name and
// address (overlayKit's storeLogin), closes after 100 ms and confirms in an
// alert; a failure toasts the gateway client's error and keeps the panel as
// it is. A second press while a log-in request runs does nothing.
//
// The bottom bar is hidden while it is up and shown again when it closes,
// unless the study page is the current page. The two fields appear once the
// overlay is fully shown and go when it hides.
#include "platform/scenes.h"
#include "platform/scope.h"
#include "server/overlayKit.h"

#include <QPointer>

namespace server {

class LoginPopup : public plat::Scene {
public:
    explicit LoginPopup(OverlayDeps deps);
    ~LoginPopup() override;

    void create(plat::Group& view, const QVariantMap& params) override;
    void show(const QString& phase, const QVariantMap& params) override;
    void hide(const QString& phase) override;

    // The controls' actions (tests call them as a release would).
    void onLogIn();
    void onForgotPassword();
    void onRegisterNow();
    void onHere();
    void onClose();
    bool requestRunning() const { return requestRunning_; }

private:
    void removeFields();

    OverlayDeps deps_;
    QPointer<plat::Group> page_;
    QPointer<plat::TextField> email_, password_;
    bool requestRunning_ = false;
    bool closing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    plat::Scope scope_;   // last: the delayed closes
};

} // namespace server
