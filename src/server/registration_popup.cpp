/*
 * Takes a new user's details, registers them at the gateway and then logs in with the same address
 * and password. create builds the panel, and the native fields follow in show once the overlay is
 * up; hide and the destructor remove them again. onRegister checks the entries and sends the
 * registration, whose success leads to logInAfterRegistration, and that one stores the log-in and
 * closes the overlay. requestRunning_ and closing_ keep presses from starting work twice, and the
 * replies test alive_ before they touch the object.
 */
#include "server/registration_popup.h"

#include "cloud/api.h"
#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/tavrikLib.h"
#include "platform/native_text.h"

namespace server {

EmailCheck validemail(const std::optional<QString>& address) {
    if (!address) return {};
    const QByteArray text = address->toUtf8();
    auto refuse = [](const char* why) { return EmailCheck{false, QString::fromLatin1(why)}; };
    const qsizetype at = text.lastIndexOf('@');
    // Without an "@" both parts are the whole text, so the length tests still apply: 70 letters
    // are refused for the local name's length, and only a shorter text reaches the last test.
    const QByteArray local = at < 0 ? text : text.left(at);
    const QByteArray domain = at < 0 ? text : text.mid(at + 1);
    if (text.isEmpty() || text.endsWith('@')) return refuse("Invalid @ symbol usage");
    if (local.size() > 64) return refuse("Local name must be less than 64 characters");
    if (domain.size() > 253) return refuse("Domain must be less than 253 characters");
    if (local.isEmpty()) return refuse("Invalid @ symbol usage");
    const qsizetype quote = local.indexOf('"');
    if (quote > 0) return refuse("Invalid usage of quotes");
    if (local.contains('@') && quote < 0) return refuse("Invalid @ symbol usage in local part");
    if (domain.contains("..")) return refuse("Too many periods in domain");
    if (at < 0) return refuse("Email pattern test failed");
    return {true, {}};
}

QString RegistrationPopup::checkFields(const QString& email, const QString& password, const QString& confirm) {
    // Each failing check replaces the message of the one before.
    QString message;
    const bool emailOk = validemail(email).ok;
    if (!emailOk) message = QStringLiteral("Please Enter A Valid Email Address");
    // A missing password outranks a bad address. With a bad address, equal passwords keep the
    // address message, while different ones give the "Mandatory" message, because the matching
    // hint is kept for a valid address.
    if (password.isEmpty() || confirm.isEmpty()) message = QStringLiteral("Email And Password Are Mandatory!");
    else if (password != confirm)
        message = emailOk ? QStringLiteral("Password Fields should match!")
                          : QStringLiteral("Email And Password Are Mandatory!");
    return message;
}

RegistrationPopup::RegistrationPopup(OverlayDeps deps) : deps_(std::move(deps)), scope_(deps_.scheduler) {}

// The weak pointers held by the replies expire when alive_ is destroyed with the other members.
// Fields are removed here as well in case hide has not run; after hide they are null and nothing
// happens.
RegistrationPopup::~RegistrationPopup() {
    *alive_ = false;
    removeFields();
}

void RegistrationPopup::create(plat::Group& view, const QVariantMap&) {
    plat::Display& d = deps_.display;
    const double w = d.contentWidth(), top = d.safeTop, cx = w / 2;
    deps_.toolkit.setVisibleGlobalGrp(false);
    page_ = kit::panel(deps_, view, QStringLiteral("registrationPanel"));
    kit::closeButton(deps_, page_, QStringLiteral("registrationClose_btn"), [this] { onClose(); });
    kit::text(deps_, page_, QStringLiteral("Registration"), cx, top + 62, 26, deps_.fontNameMedium,
              QStringLiteral("registrationTitle"));
    kit::button(deps_, page_, QStringLiteral("Register"), cx, top + 360, 170, 40, QStringLiteral("registerBtn"),
                [this] { onRegister(); });
    plat::SpinnerOptions so;
    so.id = QStringLiteral("registrationSpinner");
    so.x = cx;
    so.y = top + 410;
    spinner_ = plat::Spinner::create(d, page_, so);
    spinner_->group()->setVisible(false);
}

// The "Email" entry stands for all five fields: while it exists, a repeated "did" makes no second
// set, and after removeFields has cleared it the fields are built anew.
void RegistrationPopup::show(const QString& phase, const QVariantMap&) {
    if (phase != QLatin1String("did") || !page_ || fields_[Email]) return;
    const double top = deps_.display.safeTop;
    // The rows must keep the order of the Field enum, since the same index picks the row and the
    // slot in fields_.
    const struct {
        const char* name;
        bool secure;
        const char* type;
        const char* id;
    } specs[FieldCount] = {
        {"First Name", false, "default", "registrationFirstName"},
        {"Last Name", false, "default", "registrationLastName"},
        {"Email", false, "email", "registrationEmail"},
        {"Password", true, "default", "registrationPassword"},
        {"Confirm Password", true, "default", "registrationConfirm"},
    };
    for (int i = 0; i < FieldCount; ++i) {
        // The rows are 46 apart: the first is at top + 112 and the fifth at top + 296, which
        // leaves room above the button at top + 360.
        fields_[size_t(i)] = kit::field(deps_, page_, QString::fromLatin1(specs[i].name), top + 112 + i * 46,
                                        specs[i].secure, QString::fromLatin1(specs[i].type),
                                        QString::fromLatin1(specs[i].id));
        // The listener holds the keyboard's address instead of this, so it does not depend on the
        // popup.
        plat::Keyboard* keyboard = &deps_.keyboard;
        // Return or leaving a field removes the keyboard.
        fields_[size_t(i)]->setListener([keyboard](plat::TextInputEvent& e) {
            if (e.phase == QLatin1String("submitted")) keyboard->setKeyboardFocus(nullptr);
        });
    }
    deps_.keyboard.setKeyboardFocus(fields_[Email]);
}

void RegistrationPopup::hide(const QString& phase) {
    if (phase != QLatin1String("will")) return;
    removeFields();
    setBusy(false);
    deps_.toolkit.setVisibleGlobalGrp(true);
}

// The focus is given up before its field is removed. Clearing each pointer makes a second call
// harmless.
void RegistrationPopup::removeFields() {
    for (auto& f : fields_) {
        if (f && f->hasFocus()) deps_.keyboard.setKeyboardFocus(nullptr);
        if (f) f->group()->removeSelf();
        f = nullptr;
    }
}

// The flag is set before the spinner is looked at, so the guard against a second press works even
// when the spinner is gone.
void RegistrationPopup::setBusy(bool busy) {
    requestRunning_ = busy;
    if (!spinner_) return;
    spinner_->group()->setVisible(busy);
    if (busy) spinner_->start();
    else spinner_->stop();
}

void RegistrationPopup::onRegister() {
    deps_.keyboard.setKeyboardFocus(nullptr);
    if (requestRunning_ || closing_) return;
    // A field that no longer exists reads as empty, which checkFields refuses for the address and
    // the passwords. The names are not checked and may be empty.
    auto textOf = [&](Field f) { return fields_[f] ? fields_[f]->text() : QString(); };
    const QString email = textOf(Email), password = textOf(Password), confirm = textOf(Confirm);
    const QString first = textOf(FirstName), last = textOf(LastName);
    const QString problem = checkFields(email, password, confirm);
    if (!problem.isEmpty()) {
        deps_.toolkit.toast(problem);
        return;
    }
    // Set before the request is made, so that a reply can only clear it afterwards.
    setBusy(true);
    std::weak_ptr<bool> alive = alive_;
    deps_.gateway.registerUser(
        {.email = email, .password = password, .firstName = first, .lastName = last, .accountType = QStringLiteral("Normal")},
        [this, alive, email, password, first, last](const cloud::GatewayResult& r) {
            if (alive.expired()) return;
            if (!r.isSuccess) {
                setBusy(false);
                // The shared flag is lowered on this exact error text only; serverForms refuses
                // its calls while it is false.
                if (r.error == QLatin1String("Network Error!")) deps_.state.isConnection = false;
                deps_.toolkit.toast(r.error);
                return;
            }
            deps_.toolkit.toast(deps_.strings.GetAppString(QStringLiteral("RegisteredSuccessfully")) +
                                QStringLiteral("\n Loggin In Now..."));
            // The busy state is left on, so the indicator and the guard last through the log-in
            // without a gap.
            logInAfterRegistration(email, password, first, last);
        });
}

void RegistrationPopup::logInAfterRegistration(const QString& email, const QString& password, const QString& first,
                                               const QString& last) {
    std::weak_ptr<bool> alive = alive_;
    deps_.gateway.userLogin(email, password, [this, alive, email, first, last](const cloud::GatewayResult& r) {
        if (alive.expired()) return;
        setBusy(false);
        if (!r.isSuccess) {
            // The account exists by now: the user may log in later from the log-in overlay.
            if (r.error == QLatin1String("Network Error!")) deps_.state.isConnection = false;
            deps_.toolkit.toast(r.error);
            return;
        }
        // A reply without data is passed on as an empty object. The names come from the form,
        // captured when the button was pressed.
        kit::storeLogin(deps_, r.data.value_or(QJsonObject{}), email,
                        {{QStringLiteral("firstName"), first}, {QStringLiteral("lastName"), last}});
        // Blocks the close button during the delay, which would otherwise queue a second close.
        closing_ = true;
        requestRunning_ = true;   // nothing more until it closes
        OverlayDeps deps = deps_;
        scope_.performWithDelay(kCloseDelayMs, [deps] {
            if (deps.scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kRegistrationPopup))
                deps.scenes.hideOverlay();
            // Stands outside the name test, so the success is confirmed even if another overlay is
            // open by now.
            kit::showSuccessAlert(deps, QStringLiteral("Registered Successfully!"));
        });
    });
}

// Tests closing_ but not requestRunning_, so the user can also close while a request is under way.
void RegistrationPopup::onClose() {
    if (closing_) return;
    closing_ = true;
    OverlayDeps deps = deps_;
    scope_.performWithDelay(kCloseDelayMs, [deps] {
        if (deps.scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kRegistrationPopup))
            deps.scenes.hideOverlay();
    });
}

} // namespace server
