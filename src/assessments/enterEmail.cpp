#include "assessments/enterEmail.h"

#include "platform/controls.h"
#include "platform/native_text.h"
#include "platform/platform.h"

namespace assessments {

namespace detail {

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
    auto* g = newDialogGroup(p, look.id, [&p] { p.keyboard().setKeyboardFocus(nullptr); });
    const double pw = 0.8 * W, top = look.panelCentreY - look.panelHeight / 2, left = (W - pw) / 2;
    addDialogPanel(p, g, look.id + QStringLiteral("Panel"), pw, top, look.panelHeight);

    auto* close = d.newImageRect(g, QStringLiteral("images/close.png"), 35, 35);
    close->id = look.id + QStringLiteral("Close");
    close->setPos(left + pw - 20, top + 20);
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

    plat::TextFieldOptions fo;
    fo.id = look.id + QStringLiteral("Field");
    fo.x = W / 2;
    fo.y = top + 60;
    fo.width = pw - 12;
    fo.height = 30;
    fo.placeholder = look.prefill;
    fo.inputType = QStringLiteral("email");
    fo.fontSize = 16;
    fo.listener = [&p](plat::TextInputEvent& e) {
        if (e.phase == QLatin1String("submitted")) p.keyboard().setKeyboardFocus(nullptr);
    };
    field = plat::TextField::create(p.keyboard(), g, std::move(fo));

    if (!look.summary.isEmpty()) {
        addDialogButton(p, g, look.id + QStringLiteral("HideKeypad"), QStringLiteral("Hide\nKeypad"), left + pw - 40,
                        top + 98, 70, font, [&p] { p.keyboard().setKeyboardFocus(nullptr); }, 36, 11);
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

} // namespace detail

EnterEmail::EnterEmail(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}
EnterEmail::~EnterEmail() { dismiss(); }

bool EnterEmail::isShown() const { return group_ && !group_->isRemoved(); }
plat::Group* EnterEmail::group() const { return group_.data(); }
plat::TextField* EnterEmail::field() const { return group_ ? field_ : nullptr; }

void EnterEmail::dismiss() {
    ++generation_;
    if (group_ && field_ && deps_.platform.keyboard().focused() == field_) deps_.platform.keyboard().setKeyboardFocus(nullptr);
    if (group_) group_->removeSelf();
    group_ = nullptr;
    field_ = nullptr;
}

void EnterEmail::show(Params params) {
    dismiss();
    params_ = std::move(params);
    closing_ = false;
    const double H = deps_.platform.display().contentHeight();
    group_ = detail::buildEmailDialog(
        deps_.platform, deps_.layout,
        {.id = QStringLiteral("enterEmail"), .title = params_.titleText, .prefill = params_.prefill,
         .panelHeight = 140, .panelCentreY = 0.3 * H},
        field_,
        [this] {
            if (!field_) return;
            deps_.platform.keyboard().setKeyboardFocus(nullptr);
            close(detail::okResult(field_->text(), params_.prefill));
        },
        [this] { close(EmailEntryResult{QStringLiteral("Cancelled"), std::nullopt}); });
}

void EnterEmail::close(EmailEntryResult result) {
    if (closing_ || !group_) return;
    closing_ = true;
    const int gen = generation_;
    scope_.performWithDelay(kCloseDelayMs, [this, gen, result = std::move(result)] {
        if (gen != generation_) return;
        Callback callback = params_.callback;
        dismiss();
        if (callback) callback(result);
    });
}

} // namespace assessments
