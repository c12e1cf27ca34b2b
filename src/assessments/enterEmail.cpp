/*
 * Shows an e-mail entry dialog and reports the answer once through a callback. buildEmailDialog
 * draws the parts and knows nothing of the dialog's state; EmailDialog owns that state, and
 * EnterEmail only supplies the look. OK and the close image both lead to EmailDialog::close, which
 * waits, dismisses the dialog and then calls back. A generation number, raised by every dismiss,
 * keeps a delayed close from acting on a later showing.
 */
#include "assessments/enterEmail.h"

#include "platform/controls.h"
#include "platform/native_text.h"
#include "platform/platform.h"

namespace assessments {

namespace detail {

// Typed text wins over the prefill, and with both empty the answer is still "OK" but carries no
// input. The fallback is needed because the prefill is only the field's placeholder, so an
// untouched field reads as empty.
EmailEntryResult okResult(const QString& text, const QString& prefill) {
    EmailEntryResult r{QStringLiteral("OK"), std::nullopt};
    if (!text.isEmpty()) r.input = text;
    else if (!prefill.isEmpty()) r.input = prefill;
    return r;
}

plat::Group* buildEmailDialog(plat::Platform& p, const AdminDialogLayout& layout, const EmailDialogLook& look,
                              plat::TextField*& field, std::function<void()> onOk, std::function<void()> onClose) {
    plat::Display& d = p.display();
    const double W = d.contentWidth();
    const QString font = layout.fontName;
    // A tap on the veil only drops the keyboard; it does not close the dialog.
    auto* g = newDialogGroup(p, look.id, [&p] { p.keyboard().setKeyboardFocus(nullptr); });
    const double pw = 0.8 * W, top = look.panelCentreY - look.panelHeight / 2, left = (W - pw) / 2;
    addDialogPanel(p, g, look.id + QStringLiteral("Panel"), pw, top, look.panelHeight);

    auto* close = d.newImageRect(g, QStringLiteral("images/close.png"), 35, 35);
    close->id = look.id + QStringLiteral("Close");
    close->setPos(left + pw - 20, top + 20);
    // The flag is shared with the listener so it outlives this function. A release counts only
    // after a touch that began on the image, so a finger sliding in from elsewhere does not close
    // the dialog.
    auto pressed = std::make_shared<bool>(false);
    close->addTouchListener([pressed, onClose](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("began")) *pressed = true;
        else if (e.phase == QLatin1String("ended") && *pressed) {
            *pressed = false;
            if (onClose) onClose();
        }
        return true;
    });

    addDialogText(p, g, look.id + QStringLiteral("Title"), look.title, W / 2, top + 22, 17, font);

    field = addEmailField(p, g, look.id + QStringLiteral("Field"), top + 60, pw - 12, 30, look.prefill);

    // The summary ends 88 from the panel's right edge and the keypad button starts 75 from it, so
    // the two stay 13 apart.
    if (!look.summary.isEmpty()) {
        addHideKeypadButton(p, g, look.id + QStringLiteral("HideKeypad"), left, pw, top + 98, font);
        plat::TextOptions to;
        to.text = look.summary;
        to.width = pw - 100;
        to.font = font;
        to.fontSize = 14;
        auto* t = d.newText(g, to);
        t->id = look.id + QStringLiteral("Summary");
        t->setAnchor(0, 0);
        t->setPos(left + 12, top + 84);
        t->setFillColor(1, 1, 1);
    }

    addDialogButton(p, g, look.id + QStringLiteral("OK"), QStringLiteral("OK"), W / 2, top + look.panelHeight - 20, pw,
                    font, std::move(onOk));
    return g;
}

EmailDialog::EmailDialog(plat::Platform& platform, const AdminDialogLayout& layout)
    : platform_(platform), layout_(layout), scope_(platform) {}
EmailDialog::~EmailDialog() { dismiss(); }

bool EmailDialog::isShown() const { return group_ && !group_->isRemoved(); }
plat::Group* EmailDialog::group() const { return group_.data(); }
// The raw field pointer is handed out only while the group is there, because the field lives in
// that group.
plat::TextField* EmailDialog::field() const { return group_ ? field_ : nullptr; }

// Ends a showing without calling back. Raising the generation disarms a close still waiting on its
// timer, and the focus is dropped while the field still exists.
void EmailDialog::dismiss() {
    ++generation_;
    if (group_ && field_ && platform_.keyboard().focused() == field_) platform_.keyboard().setKeyboardFocus(nullptr);
    if (group_) group_->removeSelf();
    group_ = nullptr;
    field_ = nullptr;
}

// The dismiss must come first: it removes an earlier showing and clears field_, which
// buildEmailDialog then fills through its reference parameter.
void EmailDialog::show(const EmailDialogLook& look, Callback callback) {
    dismiss();
    callback_ = std::move(callback);
    prefill_ = look.prefill;
    closing_ = false;
    group_ = buildEmailDialog(
        platform_, layout_, look, field_,
        [this] {
            if (!field_) return;
            platform_.keyboard().setKeyboardFocus(nullptr);
            close(okResult(field_->text(), prefill_));
        },
        [this] { close(EmailEntryResult{QStringLiteral("Cancelled"), std::nullopt}); });
}

// The first answer wins; later presses during the delay are ignored.
void EmailDialog::close(EmailEntryResult result) {
    if (closing_ || !group_) return;
    closing_ = true;
    const int gen = generation_;
    scope_.performWithDelay(kCloseDelayMs, [this, gen, result = std::move(result)] {
        // If the close was asked for at generation 5 and show() runs within the delay, the number
        // is 6 by now and the old answer is dropped.
        if (gen != generation_) return;
        // A local copy is called because the callback may open the dialog again, which replaces
        // callback_ while it is still running.
        Callback callback = callback_;
        dismiss();
        if (callback) callback(result);
    });
}

} // namespace detail

// dialog_ is built from deps_ and not from the moved-from parameter, so deps_ must stay declared
// before dialog_ in the class.
EnterEmail::EnterEmail(Deps deps) : deps_(std::move(deps)), dialog_(deps_.platform, deps_.layout) {}
EnterEmail::~EnterEmail() = default;

bool EnterEmail::isShown() const { return dialog_.isShown(); }
plat::Group* EnterEmail::group() const { return dialog_.group(); }
plat::TextField* EnterEmail::field() const { return dialog_.field(); }

void EnterEmail::show(Params params) {
    const double H = deps_.platform.display().contentHeight();
    // Centred at 0.3 of the height, the panel sits in the upper part of the screen: on a height of
    // 480 it spans 74 to 214.
    dialog_.show({.id = QStringLiteral("enterEmail"), .title = params.titleText, .prefill = params.prefill,
                  .panelHeight = 140, .panelCentreY = 0.3 * H},
                 std::move(params.callback));
}

} // namespace assessments
