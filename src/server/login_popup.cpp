/*
 * Builds the log-in panel from overlayKit parts and passes its input to the gateway. create() lays
 * out everything except the two text fields, which show() adds on phase "did" and removeFields()
 * takes away on hide or destruction. Each way out (a successful log-in, registration, the privacy
 * text, the close button) sets closing_, which is not reset in this class, so one instance starts
 * leaving through a button only once. requestRunning_ guards the gateway call separately, so a
 * failed log-in can be tried again on the same panel.
 */
#include "server/login_popup.h"

#include <algorithm>

#include "cloud/api.h"
#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/tavrikLib.h"
#include "platform/native_text.h"

namespace server {

// scope_ is built from deps_, not from the parameter, which has been moved from by then; this
// needs deps_ to stay declared before scope_.
LoginPopup::LoginPopup(OverlayDeps deps) : deps_(std::move(deps)), scope_(deps_.scheduler) {}

LoginPopup::~LoginPopup() {
    *alive_ = false;
    // Covers a popup destroyed without a "will" hide. After a normal hide both pointers are
    // already null and this does nothing.
    removeFields();
}

void LoginPopup::create(plat::Group& view, const QVariantMap&) {
    plat::Display& d = deps_.display;
    const AppStrings& s = deps_.strings;
    const double w = d.contentWidth(), top = d.safeTop, cx = w / 2;
    // Paired with hide(), which brings the bar back on phase "will".
    deps_.toolkit.setVisibleGlobalGrp(false);
    page_ = kit::panel(deps_, view, QStringLiteral("loginPanel"));
    kit::closeButton(deps_, page_, QStringLiteral("loginClose_btn"), [this] { onClose(); });
    kit::text(deps_, page_, s.GetAppString(QStringLiteral("Log In")), cx, top + 62, 26, deps_.fontNameMedium,
              QStringLiteral("loginTitle"));
    kit::button(deps_, page_, s.GetAppString(QStringLiteral("Log In")), cx, top + 212, 170, 40,
                QStringLiteral("loginBtn_login"), [this] { onLogIn(); });
    // The consent text is measured first: on a short screen the rows from "Forgot Your Password?"
    // down close up so that the "HERE" link still ends above the screen's bottom edge.
    auto* consent = kit::text(deps_, page_, s.GetAppString(QStringLiteral("dataConsentStr")), cx, 0, 11, deps_.fontName,
                              QStringLiteral("loginConsent"), w - 40);
    // Where the "HERE" link would end without squeezing: the consent text's top at 402, its
    // height, 14 down to the link's middle and 12 for its lower half and underline.
    const double naturalBottom = top + 402 + consent->contentBounds().height() + 14 + 12;
    // k shrinks the distances below the "Log In" button (212) by just the overflow. With safeTop
    // 20, a consent height of 60 and a screen height of 480, naturalBottom is 508 against a limit
    // of 474, so k = 1 - 34 / 190 = 0.82 and Y(402) gives 388 instead of 422, the 34 units needed.
    // The clamp never stretches the rows on a tall screen and takes at most 57 units (0.3 * 190).
    const double k = std::clamp(1 - (naturalBottom - (d.contentHeight() - 6)) / (402 - 212), 0.7, 1.0);
    auto Y = [&](double n) { return top + 212 + (n - 212) * k; };
    auto* forgot = kit::text(deps_, page_, s.GetAppString(QStringLiteral("ForgotYourPassword")), cx, Y(252), 13,
                             deps_.fontName, QStringLiteral("loginForgot"));
    forgot->addTapListener([this](plat::TapEvent&) {
        onForgotPassword();
        return true;
    });
    auto rule = [&](double y) {
        auto* l = d.newLine(page_, 30, y, w - 30, y);
        l->setStrokeColor(1, 1, 1, 0.45);
        l->setStrokeWidth(1);
    };
    rule(Y(276));
    kit::text(deps_, page_, s.GetAppString(QStringLiteral("doNotHaveAccount")), cx, Y(298), 14, deps_.fontName,
              QStringLiteral("loginNoAccount"));
    kit::button(deps_, page_, s.GetAppString(QStringLiteral("RegisterNow")), cx, Y(336), 170, 36,
                QStringLiteral("loginRegisterNow"), [this] { onRegisterNow(); });
    rule(Y(368));
    auto* heading = kit::text(deps_, page_, s.GetAppString(QStringLiteral("DataCollectionConsent")), cx, Y(388), 15,
                              deps_.fontNameMedium, QStringLiteral("loginConsentTitle"));
    kit::underline(deps_, page_, heading);
    // The text was created at y 0 only to be measured. Having a width it is anchored at its top
    // edge, so this sets where its first line starts; the link below is placed from its bounds and
    // must come after.
    consent->setY(Y(402));
    consent->toFront();
    const double linkY = consent->contentBounds().bottom() + 14;
    auto* here = kit::text(deps_, page_, s.GetAppString(QStringLiteral("HERE")), cx, linkY, 14, deps_.fontNameMedium,
                           QStringLiteral("loginHere"));
    here->setFillColor(0.55, 0.75, 1.0);
    kit::underline(deps_, page_, here);
    deps_.toolkit.widgetTouchListener(here, [this](plat::DisplayObject&) { onHere(); }, true);
}

void LoginPopup::show(const QString& phase, const QVariantMap&) {
    // Phases other than "did" are ignored, and a repeated "did" finds email_ set and adds no
    // second pair of fields.
    if (phase != QLatin1String("did") || !page_ || email_) return;
    const double top = deps_.display.safeTop;
    email_ = kit::field(deps_, page_, QStringLiteral("Email"), top + 112, false, QStringLiteral("email"),
                        QStringLiteral("loginEmail"));
    password_ = kit::field(deps_, page_, QStringLiteral("Password"), top + 158, true, QStringLiteral("default"),
                           QStringLiteral("loginPassword"));
}

void LoginPopup::hide(const QString& phase) {
    if (phase != QLatin1String("will")) return;
    removeFields();
    // The bottom bar comes back, except over the study page, which has none.
    if (deps_.state.curScreen != QLatin1String("BS")) deps_.toolkit.setVisibleGlobalGrp(true);
}

void LoginPopup::removeFields() {
    // Focus is given up while the fields still exist, since hasFocus() has to be asked of them
    // before their groups go.
    if ((email_ && email_->hasFocus()) || (password_ && password_->hasFocus())) deps_.keyboard.setKeyboardFocus(nullptr);
    // The field's whole group is removed, not just the field. Both pointers are then cleared, so a
    // second call is harmless and onLogIn() reads empty texts.
    if (email_) email_->group()->removeSelf();
    if (password_) password_->group()->removeSelf();
    email_ = nullptr;
    password_ = nullptr;
}

void LoginPopup::onLogIn() {
    deps_.keyboard.setKeyboardFocus(nullptr);
    // One request at a time: a second press while one runs does nothing.
    if (requestRunning_ || closing_) return;
    const QString email = email_ ? email_->text() : QString();
    const QString password = password_ ? password_->text() : QString();
    if (email.isEmpty() || password.isEmpty()) {
        deps_.toolkit.toast(deps_.strings.GetAppString(QStringLiteral("EmailAndPassMandatory")));
        return;
    }
    requestRunning_ = true;
    // The callback can come after the popup is gone. alive_ is the one strong owner, so the weak
    // pointer expires with the popup; such a late answer is dropped before any member is touched,
    // and neither stored nor toasted.
    std::weak_ptr<bool> alive = alive_;
    OverlayDeps deps = deps_;
    deps_.gateway.userLogin(email, password, [this, alive, deps, email](const cloud::GatewayResult& r) {
        if (alive.expired()) return;
        requestRunning_ = false;
        if (!r.isSuccess) {
            // The comparison is with the gateway client's exact text; changing that text there
            // would leave isConnection as it was.
            if (r.error == QLatin1String("Network Error!")) deps.state.isConnection = false;
            deps.toolkit.toast(r.error);
            return;
        }
        // A success without data is stored as an empty object: the tokens become empty texts and
        // the typed address is kept as the e-mail.
        kit::storeLogin(deps, r.data.value_or(QJsonObject{}), email);
        closing_ = true;
        // The closure works on its own copy of deps and reads nothing of the popup, which may go
        // when the overlay hides. The name check keeps it from closing another overlay that has
        // opened in the meantime; the alert is shown either way.
        scope_.performWithDelay(kCloseDelayMs, [deps] {
            if (deps.scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kLoginPopup))
                deps.scenes.hideOverlay();
            kit::showSuccessAlert(deps, QStringLiteral("Log In Success!"));
        });
    });
}

void LoginPopup::onForgotPassword() {
    deps_.keyboard.setKeyboardFocus(nullptr);
    if (!email_ || email_->text().isEmpty())
        deps_.toolkit.toast(deps_.strings.GetAppString(QStringLiteral("EmailMandatory")));
}

void LoginPopup::onRegisterNow() {
    if (closing_) return;
    // Set before the overlay is asked for, so a second press, or a press on another way out, is
    // ignored while the change runs.
    closing_ = true;
    plat::SceneOptions o;
    o.effect = QStringLiteral("fade");
    o.time = kAccountFadeMs;
    o.isModal = true;
    deps_.scenes.showOverlay(QString::fromLatin1(kRegistrationPopup), o);
}

void LoginPopup::onHere() {
    if (closing_) return;
    closing_ = true;
    OverlayDeps deps = deps_;
    scope_.performWithDelay(kCloseDelayMs, [deps] {
        plat::SceneOptions o;
        o.effect = QStringLiteral("fade");
        o.time = kLegalFadeMs;
        o.isModal = true;
        deps.scenes.showOverlay(QString::fromLatin1(kPrivacyPopup), o);
    });
}

void LoginPopup::onClose() {
    if (closing_) return;
    closing_ = true;
    OverlayDeps deps = deps_;
    scope_.performWithDelay(kCloseDelayMs, [deps] {
        if (deps.scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kLoginPopup))
            deps.scenes.hideOverlay();
    });
}

} // namespace server
