#pragma once
// The e-mail entry: a small modal panel with a title, a one-line field with
// the e-mail keyboard, "OK" and a close button. "OK" hands back the typed
// text, or the placeholder when the field is empty; the close button hands
// back "Cancelled". No check of the address is made. No screen opens it yet.
#include "assessments/dialogFrame.h"
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class AppStrings;
namespace plat {
class Platform;
class Group;
class TextField;
} // namespace plat

namespace assessments {

struct EmailEntryResult {
    QString result;                 // "OK" or "Cancelled"
    std::optional<QString> input;   // after "OK": the text, or the placeholder when empty; absent when both are empty
};

namespace detail {
// What the two e-mail dialogs differ in.
struct EmailDialogLook {
    QString id;
    QString title;
    QString prefill;
    double panelHeight = 140;
    double panelCentreY = 0;
    QString summary;          // shown under the field with "Hide\nKeypad" when not empty
};
// Builds an e-mail dialog in the top layer; `field` gets its text field.
plat::Group* buildEmailDialog(plat::Platform& platform, const AdminDialogLayout& layout, const EmailDialogLook& look,
                              plat::TextField*& field, std::function<void()> onOk, std::function<void()> onClose);
// The answer of "OK": the field's text, or the placeholder when the field is empty.
EmailEntryResult okResult(const QString& text, const QString& prefill);

// What the two e-mail dialogs share: one dialog at a time, "OK" and the close
// button answering once, 100 ms after the release, and a new show or the
// owner's end dropping the one before without an answer.
class EmailDialog {
public:
    using Callback = std::function<void(const EmailEntryResult& result)>;
    EmailDialog(plat::Platform& platform, const AdminDialogLayout& layout);
    ~EmailDialog();
    EmailDialog(const EmailDialog&) = delete;
    EmailDialog& operator=(const EmailDialog&) = delete;

    void show(const EmailDialogLook& look, Callback callback);
    bool isShown() const;
    plat::Group* group() const;
    plat::TextField* field() const;

private:
    void close(EmailEntryResult result);
    void dismiss();

    plat::Platform& platform_;
    const AdminDialogLayout& layout_;
    Callback callback_;
    QString prefill_;
    bool closing_ = false;
    int generation_ = 0;
    QPointer<plat::Group> group_;
    plat::TextField* field_ = nullptr;   // lives with group_
    plat::Scope scope_;                  // last: the 100 ms close
};
} // namespace detail

class EnterEmail {
public:
    struct Deps {
        plat::Platform& platform;
        const AppStrings* strings = nullptr;
        AdminDialogLayout layout = {};
    };
    explicit EnterEmail(Deps deps);
    ~EnterEmail();
    EnterEmail(const EnterEmail&) = delete;
    EnterEmail& operator=(const EnterEmail&) = delete;

    using Callback = std::function<void(const EmailEntryResult& result)>;
    struct Params {
        Callback callback;
        QString titleText;
        QString prefill;    // the placeholder, and the answer for an empty field
    };
    void show(Params params);
    bool isShown() const;
    plat::Group* group() const;
    plat::TextField* field() const;

private:
    Deps deps_;
    detail::EmailDialog dialog_;   // last: holds the dialog's scope
};

} // namespace assessments
