/*
 * Asks for a name in a small dialog on the toolkit's top layer and answers through the caller's
 * callback. show() replaces whatever dialog was up and builds frame, field and buttons; onOk()
 * judges the text, and both buttons end in finish(). The close runs through scope_, so the
 * callback comes from the closing step and not from the button's handler.
 */
#include "assessments/saveConfig.h"

#include "core/appStrings_lib.h"
#include "core/tavrikLib.h"
#include "platform/controls.h"
#include "platform/native_text.h"
#include "platform/platform.h"

namespace assessments {

SaveConfig::SaveConfig(Deps deps) : deps_(deps), scope_(deps.platform.scheduler()) {}

// The frame hangs in the toolkit's layer, not in this object. Left there, its buttons would call
// into a destroyed dialog.
SaveConfig::~SaveConfig() {
    if (frame_.group) frame_.group->removeSelf();
}

const QStringList& SaveConfig::reservedConfigs() {
    // Entries must be in lower case, since isReservedName() lowers only the name it is given:
    // "Hard" and "HARD" both match "hard".
    static const QStringList names{QStringLiteral("stabilize"), QStringLiteral("easy"),     QStringLiteral("medium"),
                                   QStringLiteral("hard"),      QStringLiteral("assess 1"), QStringLiteral("new"),
                                   QStringLiteral("guided")};
    return names;
}

bool SaveConfig::isReservedName(const QString& name) { return reservedConfigs().contains(name.toLower()); }

void SaveConfig::show(Params params) {
    if (frame_.group) frame_.group->removeSelf();
    // A close still pending from the previous showing must not act on the frame built below.
    scope_.cancelAll();
    params_ = std::move(params);
    plat::Display& d = deps_.platform.display();
    const QString title = deps_.strings.GetAppString(QStringLiteral("Enter ") + params_.mode + QStringLiteral(" Name"));
    frame_ = makeDialogFrame(d, *deps_.toolkit.topLayer(),
                             {.id = QStringLiteral("saveConfig"), .title = title, .panelHeight = 140,
                              .panelCentreY = d.contentHeight() * 0.3});
    plat::TextFieldOptions fo;
    fo.id = QStringLiteral("saveConfigField");
    fo.x = frame_.centreX();
    fo.y = frame_.top + 60;
    fo.width = frame_.width - 12;
    fo.height = 30;
    fo.placeholder = QStringLiteral("Enter Name");
    fo.inputType = QStringLiteral("email");
    fo.font = kAdminFont;
    fo.fontSize = 15;
    field_ = plat::TextField::create(deps_.platform.keyboard(), frame_.group, std::move(fo));
    addDialogButtonPair(d, frame_, QStringLiteral("saveConfigOK_btn"), QStringLiteral("OK"), [this] { onOk(); },
                        QStringLiteral("saveConfigCancel_btn"), QStringLiteral("Cancel"),
                        [this] { finish({QStringLiteral("Cancelled"), std::nullopt}); });
}

void SaveConfig::onOk() {
    // A further touch on OK while the dialog is closing ends here, so a name is not answered
    // twice.
    if (!frame_.isOpen() || !field_) return;
    deps_.platform.keyboard().setKeyboardFocus(nullptr);
    const QString text = field_->text();
    if (text.isEmpty() || isReservedName(text)) {
        tavrik::AlertOptions o;
        o.title = deps_.strings.GetAppString(QStringLiteral("Enter ") + params_.mode + QStringLiteral(" Config"));
        o.message1 = text.isEmpty() ? QString() : text;
        o.message2 = text.isEmpty() ? QStringLiteral("You Must Enter A Name Or Cancel") : QStringLiteral("Is A Reserved Name");
        o.button1 = QStringLiteral("Ok");
        o.warning = true;
        // The native field would stay above the alert: it goes now.
        if (field_->host()) field_->host()->setVisible(false);
        // The caller gets the same answer as for "Cancel", with no input; only the alert tells the
        // user why. There is no second try in this dialog: it has to be opened again.
        finish({QStringLiteral("Cancelled"), std::nullopt});
        deps_.toolkit.showAlert(o);
        return;
    }
    finish({QStringLiteral("OK"), text});
}

void SaveConfig::finish(DialogAnswer answer) {
    // "Cancel" can arrive while the field is still being edited, so the focus is released here
    // too.
    if (field_ && field_->hasFocus()) deps_.platform.keyboard().setKeyboardFocus(nullptr);
    // Copied, because params_ may be replaced by a new show() before the close calls it.
    auto cb = params_.callback;
    closeDialog(frame_, scope_, [cb, answer] {
        if (cb) cb(answer);
    });
}

} // namespace assessments
