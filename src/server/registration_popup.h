#pragma once
// The registration overlay: makes an account on the REST gateway and logs
// the new user in at once. The log-in overlay's "Register Now" opens it in
// its place.
//
// "Register" checks the fields (validemail, both passwords filled and
// equal), shows the platform's activity indicator, registers with account
// type "Normal" and, after "Registered Successfully!", logs in with the same
// address and password; that log-in's success stores the tokens, the name,
// the first and last names and the address, closes after 100 ms and
// confirms in an alert. Any failure hides the indicator, toasts the error
// and keeps the fields. A second press while a request runs does nothing.
//
// The "Email" field takes the focus when the fields appear; ending an entry
// or a tap on the panel removes the keyboard. The bottom bar is hidden while
// it is up and shown again when it closes.
#include "platform/controls.h"
#include "platform/scenes.h"
#include "platform/scope.h"
#include "server/overlayKit.h"

#include <QPointer>
#include <array>
#include <memory>
#include <optional>

namespace server {

// The e-mail check of the registration: ok, or the reason it was refused
// (empty for an absent address). Lengths count UTF-8 bytes; the domain is
// what follows the last "@", the local part what comes before it (a text
// without "@" is both). In order, an address is refused when:
//   it is empty or ends with "@"                        "Invalid @ symbol usage"
//   its local part is longer than 64 bytes              "Local name must be less than 64 characters"
//   its domain is longer than 253 bytes                 "Domain must be less than 253 characters"
//   its local part is empty                             "Invalid @ symbol usage"
//   the local part's first double quote is not its first byte  "Invalid usage of quotes"
//   the local part holds "@" and no double quote        "Invalid @ symbol usage in local part"
//   the domain holds two periods in a row               "Too many periods in domain"
//   it holds no "@"                                     "Email pattern test failed"
struct EmailCheck {
    bool ok = false;
    QString reason;
};
EmailCheck validemail(const std::optional<QString>& address);

class RegistrationPopup : public plat::Scene {
public:
    explicit RegistrationPopup(OverlayDeps deps);
    ~RegistrationPopup() override;

    void create(plat::Group& view, const QVariantMap& params) override;
    void show(const QString& phase, const QVariantMap& params) override;
    void hide(const QString& phase) override;

    void onRegister();
    void onClose();
    bool requestRunning() const { return requestRunning_; }

    // The message of the field checks, empty when they pass.
    static QString checkFields(const QString& email, const QString& password, const QString& confirm);

private:
    enum Field { FirstName, LastName, Email, Password, Confirm, FieldCount };
    void removeFields();
    void setBusy(bool busy);
    void logInAfterRegistration(const QString& email, const QString& password, const QString& first,
                                const QString& last);

    OverlayDeps deps_;
    QPointer<plat::Group> page_;
    std::array<QPointer<plat::TextField>, FieldCount> fields_{};
    QPointer<plat::Spinner> spinner_;
    bool requestRunning_ = false;
    bool closing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    plat::Scope scope_;   // last: the delayed closes
};

} // namespace server
