/*
 * Holds the building blocks the account overlays share: the panel, its texts, buttons and fields,
 * and the steps that follow a successful log-in. The drawing helpers create objects under the
 * caller's group and return them, except underline(), which returns nothing. storeLogin() is where
 * a gateway answer becomes the app's logged-in state, in memory first, then saved, then used to
 * send waiting sessions.
 */
#include "server/overlayKit.h"

#include "cloud/api.h"
#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/native_text.h"
#include "platform/scheduler.h"

namespace server::kit {

plat::Group* panel(const OverlayDeps& d, plat::Group& view, const QString& id) {
    plat::Display& disp = d.display;
    const double w = disp.contentWidth(), h = disp.contentHeight();
    auto* g = disp.newGroup(&view);
    g->id = id;
    auto* bg = disp.newRect(g, w / 2, h / 2, w, h);
    bg->id = id + QStringLiteral("Bg");
    const tavrik::Color c = tavrik::getColor(QStringLiteral("midnightBlue")).value_or(tavrik::Color{0.05, 0.03, 0.19});
    bg->setFillColor(c[0], c[1], c[2]);
    // The listener outlives this call, so it captures the keyboard's own address and not the
    // reference d.
    plat::Keyboard* keyboard = &d.keyboard;
    bg->addTouchListener([](plat::TouchEvent&) { return true; });
    // A tap on the empty background drops the keyboard focus, which lets the user leave a text
    // field.
    bg->addTapListener([keyboard](plat::TapEvent&) {
        keyboard->setKeyboardFocus(nullptr);
        return true;
    });
    return g;
}

plat::Text* text(const OverlayDeps& d, plat::Group* parent, const QString& shown, double x, double y, double size,
                 const QString& font, const QString& id, double width, const QString& align) {
    plat::TextOptions o;
    o.text = shown;
    o.x = x;
    o.y = y;
    o.font = font;
    o.fontSize = size;
    o.width = width;
    o.align = align.isEmpty() ? QStringLiteral("center") : align;
    auto* t = d.display.newText(parent, o);
    // What y means depends on width. With a width, y is the top edge, so a wrapped text grows
    // downwards from it; without one, left-aligned text has y at its vertical middle and x at its
    // left edge, and other text keeps its default anchor.
    if (width > 0) t->setAnchor(align == QLatin1String("left") ? 0 : 0.5, 0);
    else if (align == QLatin1String("left")) t->setAnchor(0, 0.5);
    t->id = id;
    t->setFillColor(1, 1, 1);
    return t;
}

plat::Group* button(const OverlayDeps& d, plat::Group* parent, const QString& label, double x, double y, double w,
                    double h, const QString& id, std::function<void()> onRelease) {
    plat::Display& disp = d.display;
    auto* g = disp.newGroup(parent);
    g->id = id;
    g->setPos(x, y);
    // The children sit at 0, 0 because the group carries the position. A radius of half the height
    // gives fully round ends: 20 for a button 40 high.
    auto* bg = disp.newRoundedRect(g, 0, 0, w, h, h / 2);
    bg->id = id + QStringLiteral("Bg");
    const tavrik::Color c = tavrik::getColor(QStringLiteral("mediumPurple")).value_or(tavrik::Color{0.58, 0.44, 0.86});
    bg->setFillColor(c[0], c[1], c[2]);
    text(d, g, label, 0, 0, 17, d.fontNameMedium, id + QStringLiteral("Label"));
    // onRelease is called unchecked, so it must not be empty: calling an empty std::function
    // throws.
    d.toolkit.widgetTouchListener(g, [onRelease = std::move(onRelease)](plat::DisplayObject&) { onRelease(); }, true);
    return g;
}

plat::DisplayObject* closeButton(const OverlayDeps& d, plat::Group* parent, const QString& id, std::function<void()> onClose) {
    plat::Display& disp = d.display;
    auto* close = disp.newImageRect(parent, QStringLiteral("images/popup_icons/close.png"), 30, 30);
    close->id = id;
    // The 30-unit icon is placed by its centre, which leaves 11 units free to the right edge and
    // below the safe top.
    close->setPos(disp.contentWidth() - 26, disp.safeTop + 26);
    d.toolkit.widgetTouchListener(close, [onClose = std::move(onClose)](plat::DisplayObject&) { onClose(); }, true);
    return close;
}

plat::TextField* field(const OverlayDeps& d, plat::Group* parent, const QString& placeholder, double y, bool secure,
                       const QString& inputType, const QString& id) {
    plat::TextFieldOptions o;
    o.id = id;
    o.x = d.display.contentWidth() / 2;
    o.y = y;
    // Centred with 30 units free on each side. To remove the field, the caller removes its
    // group(), as LoginPopup::removeFields() does.
    o.width = d.display.contentWidth() - 60;
    o.height = 36;
    o.placeholder = placeholder;
    o.isSecure = secure;
    o.inputType = inputType;
    o.font = d.fontName;
    o.fontSize = 15;
    return plat::TextField::create(d.keyboard, parent, std::move(o));
}

// The line is drawn once from the text's present bounds and does not follow it, so call this only
// when the text has its final place, size and wording.
void underline(const OverlayDeps& d, plat::Group* parent, const plat::Text* t) {
    // The overlays' groups sit at the origin: content and local units agree.
    const QRectF b = t->contentBounds();
    auto* line = d.display.newLine(parent, b.left(), b.bottom(), b.right(), b.bottom());
    line->setStrokeColor(1, 1, 1);
    line->setStrokeWidth(1);
}

void storeLogin(const OverlayDeps& d, const QJsonObject& data, const QString& typedEmail,
                const std::vector<std::pair<QString, QString>>& extra) {
    if (d.state.loginBtn) d.state.loginBtn->setSequence(QStringLiteral("green"));
    d.state.isLogin = true;
    SettingsData& s = d.settings;
    // A key that is missing or not a string gives an empty text, which replaces the value of an
    // earlier log-in instead of leaving it mixed with the new ones.
    auto textOf = [&](const char* key) { return data.value(QLatin1String(key)).toString(); };
    s.setInMemory(QStringLiteral("idToken"), textOf("idToken"));
    s.setInMemory(QStringLiteral("refreshToken"), textOf("refreshToken"));
    s.setInMemory(QStringLiteral("userName"), textOf("displayName"));
    // The extra pairs come after the tokens and name and can replace them, but an "email" among
    // them is overwritten by the next step.
    for (const auto& [k, v] : extra) s.setInMemory(k, v);
    const QJsonValue email = data.value(QLatin1String("email"));
    // The typed address is used only if the gateway sends no e-mail string; an empty string it
    // does send is kept.
    s.setInMemory(QStringLiteral("email"), email.isString() ? email.toString() : typedEmail);
    // One save for all values, made before the outbox is flushed so that the new log-in is already
    // in place when sending starts.
    s.save();
    // A fresh log-in: this account's sessions that did not go out go now,
    // those the gateway refused before included.
    d.gateway.flushOutboxAfterLogIn();
}

// The caller chooses only the first line; the second line is the same for every caller.
void showSuccessAlert(const OverlayDeps& d, const QString& line1) {
    tavrik::AlertOptions o;
    o.title = QStringLiteral("Orvell");
    o.message1 = line1;
    o.message2 = QStringLiteral("Your Orvell Data Can Be Viewed At Web Dashboard.");
    o.button1 = QStringLiteral("Ok");
    o.largeText = true;
    d.toolkit.showAlert(o);
}

} // namespace server::kit
