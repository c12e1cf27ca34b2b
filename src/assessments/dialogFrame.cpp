#include "assessments/dialogFrame.h"

#include "platform/controls.h"


namespace assessments {

namespace {

const QColor kPanel = QColor(166, 67, 218);       // palette "purpleLight"
const QColor kButton = QColor(137, 31, 192);      // palette "purpleDark"
const QColor kButtonOver = QColor(110, 24, 155);

} // namespace

DialogFrame makeDialogFrame(plat::Display& d, plat::Group& layer, const DialogFrameOptions& o) {
    DialogFrame f;
    const double W = d.contentWidth(), H = d.contentHeight();
    plat::Group* g = d.newGroup(&layer);
    g->id = o.id;
    f.group = g;
    plat::Rect* veil = d.newRect(g, W / 2, H / 2, W, H);
    veil->id = o.id + QStringLiteral("Veil");
    veil->setFillColor(1, 1, 1, 0.6);
    veil->addTouchListener([](plat::TouchEvent&) { return true; });
    veil->addTapListener([](plat::TapEvent&) { return true; });
    f.veil = veil;
    f.width = W * 0.8;
    f.height = o.panelHeight;
    const double cy = o.panelCentreY < 0 ? H / 2 : o.panelCentreY;
    f.left = (W - f.width) / 2;
    f.top = cy - f.height / 2;
    plat::Rect* panel = d.newRect(g, W / 2, cy, f.width, f.height);
    panel->id = o.id + QStringLiteral("Panel");
    panel->setFillColor(kPanel.redF(), kPanel.greenF(), kPanel.blueF());
    panel->addTouchListener([](plat::TouchEvent&) { return true; });
    f.panel = panel;
    f.title = dialogText(d, g, o.id + QStringLiteral("Title"), o.title, W / 2, f.top + 20, o.titleSize, f.width - 16);
    return f;
}

plat::Button* addDialogButton(plat::Display& d, DialogFrame& f, const QString& id, const QString& label, double cx,
                              double width, std::function<void()> onRelease) {
    plat::ButtonOptions b;
    b.id = id;
    b.label = label;
    b.x = cx;
    b.y = f.bottom() - kDialogButtonHeight / 2;
    b.width = width;
    b.height = kDialogButtonHeight;
    b.cornerRadius = 0;
    b.fill = kButton;
    b.overFill = kButtonOver;
    b.strokeColor = QColor(255, 255, 255, 120);
    b.strokeWidth = 1;
    b.font = kAdminFont;
    b.fontSize = 18;
    b.onRelease = [fn = std::move(onRelease)](plat::ButtonEvent& e) {
        if (e.inside && fn) fn();
    };
    return plat::Button::create(d, f.group, std::move(b));
}

plat::Text* dialogText(plat::Display& d, plat::Group* parent, const QString& id, const QString& text, double x, double y,
                       double size, double wrapWidth, const QString& align) {
    plat::TextOptions t;
    t.text = text;
    t.font = kAdminFont;
    t.fontSize = size;
    t.align = align;
    t.width = wrapWidth;
    plat::Text* out = d.newText(parent, t);
    out->id = id;
    out->setFillColor(1, 1, 1);
    out->setPos(x, y);
    return out;
}

bool closeDialog(DialogFrame& f, plat::Scope& scope, std::function<void()> then) {
    if (f.closing || !f.group) return false;
    f.closing = true;
    QPointer<plat::Group> g = f.group;
    scope.performWithDelay(kDialogCloseMs, [g, then = std::move(then)] {
        if (g) g->removeSelf();
        if (then) then();
    });
    return true;
}

QString cutName(const QString& name, int maxBytes) {
    const QByteArray utf8 = name.toUtf8();
    if (utf8.size() <= maxBytes) return name;
    // Back to the start of the character the cut would split.
    int end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(utf8.at(end)) & 0xC0) == 0x80) --end;
    return QString::fromUtf8(utf8.left(end)) + QStringLiteral("...");
}

} // namespace assessments
