/*
 * Draws modal alerts from display objects and keeps the open ones in a map by handle.
 * showNativeAlert builds the veil, the box and its buttons; a tap on a button or cancelNativeAlert
 * then leads to close, which drops the entry and the group before it calls the listener.
 * requestPermission puts such an alert in front of the device and turns the button's index into an
 * answer.
 */
#include "platform/native_alert.h"

#include "platform/device.h"

#include <QCoreApplication>
#include <algorithm>
#include <memory>

namespace plat {

namespace {
constexpr double kBoxWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kPad = 16;

void fillOf(DisplayObject* o, const QColor& c) { o->setFillColor(c.redF(), c.greenF(), c.blueF(), c.alphaF()); }
const QColor kButtonText = QColor(0, 122, 255);
const QColor kPressed = QColor(220, 220, 225);
} // namespace

NativeAlerts::NativeAlerts(Display& display) : display_(display) {}

NativeAlerts::~NativeAlerts() {
    // Alerts still open are taken off the display without their listeners being called.
    for (auto& [h, a] : alerts_)
        if (a.group) a.group->removeSelf();
}

// The layer is made on first use and again when its group has been removed. Each call raises it,
// so that an alert shown later is not covered by objects added since the last one.
Group* NativeAlerts::layer() {
    if (!layer_ || layer_->isRemoved()) {
        layer_ = display_.newGroup();
        layer_->id = QStringLiteral("nativeAlertLayer");
    }
    layer_->toFront();
    return layer_;
}

Group* NativeAlerts::alertGroup(int handle) const {
    auto it = alerts_.find(handle);
    return it == alerts_.end() ? nullptr : it->second.group.data();
}

int NativeAlerts::showNativeAlert(const QString& title, const QString& message, const QStringList& buttonLabels,
                                  NativeAlertListener listener) {
    const QStringList buttons = buttonLabels.isEmpty() ? QStringList{QStringLiteral("OK")} : buttonLabels;
    const int handle = nextHandle_++;
    Display& d = display_;
    const double W = d.contentWidth(), H = d.contentHeight();
    Group* g = d.newGroup(layer());
    g->id = QStringLiteral("nativeAlert");

    // The veil takes every touch and tap so nothing below reacts.
    Rect* veil = d.newRect(g, W / 2, H / 2, W, H);
    veil->setFillColor(0, 0, 0, 0.4);
    veil->addTouchListener([](TouchEvent&) { return true; });
    veil->addTapListener([](TapEvent&) { return true; });

    Group* box = d.newGroup(g);
    TextOptions to;
    to.text = title;
    to.fontSize = 17;
    to.bold = true;
    to.align = QStringLiteral("center");
    to.width = kBoxWidth - 2 * kPad;
    Text* titleText = d.newText(box, to);
    titleText->setFillColor(0, 0, 0);
    TextOptions mo;
    mo.text = message;
    mo.fontSize = 13;
    mo.align = QStringLiteral("center");
    mo.width = kBoxWidth - 2 * kPad;
    Text* msgText = d.newText(box, mo);
    msgText->setFillColor(0.1, 0.1, 0.1);
    // Both texts are made even when empty; an empty one counts as height 0 here and is hidden
    // further down.
    const double titleH = title.isEmpty() ? 0 : titleText->height();
    const double msgH = message.isEmpty() ? 0 : msgText->height();
    // With a title 20 high and a message 30 high this is 16 + 20 + 6 + 30 + 16 + 4 = 92. Two
    // buttons make the box 92 + 44 = 136 high, so its top is at -68.
    const double textH = kPad + titleH + (titleH > 0 && msgH > 0 ? 6 : 0) + msgH + kPad + 4;
    const bool sideBySide = buttons.size() == 2;
    const double buttonsH = sideBySide ? kButtonHeight : kButtonHeight * buttons.size();
    const double boxH = textH + buttonsH;

    Rect* bg = d.newRoundedRect(box, 0, 0, kBoxWidth, boxH, 14);
    bg->setFillColor(0.97, 0.97, 0.97, 0.98);
    // The background can be made only once the texts have been measured, so it has to be moved
    // behind them afterwards.
    bg->toBack();
    const double top = -boxH / 2;
    titleText->setAnchor(0.5, 0);
    titleText->setPos(0, top + kPad);
    msgText->setAnchor(0.5, 0);
    msgText->setPos(0, top + kPad + titleH + (titleH > 0 ? 6 : 0));
    titleText->setVisible(!title.isEmpty());
    msgText->setVisible(!message.isEmpty());

    for (int i = 0; i < buttons.size(); ++i) {
        const double bw = sideBySide ? kBoxWidth / 2 : kBoxWidth;
        const double bx = sideBySide ? (i == 0 ? -kBoxWidth / 4 : kBoxWidth / 4) : 0;
        // The box's origin is its centre. Three stacked buttons under a text part of 92 give a
        // height of 224 and a top of -112, so the buttons are centred at 2, 46 and 90, and the
        // last one ends at 112, the lower edge.
        const double by = top + textH + (sideBySide ? 0 : i * kButtonHeight) + kButtonHeight / 2;
        Rect* cell = d.newRect(box, bx, by, bw - 1, kButtonHeight - 1);
        cell->id = QStringLiteral("nativeAlertButton%1").arg(i + 1);
        // Alpha 0 leaves the cell unseen until a press fills it with kPressed.
        cell->setFillColor(0.97, 0.97, 0.97, 0);
        Path* sep = d.newLine(box, -kBoxWidth / 2, by - kButtonHeight / 2, kBoxWidth / 2, by - kButtonHeight / 2);
        sep->setStrokeColor(0.78, 0.78, 0.8);
        sep->setStrokeWidth(0.5);
        if (sideBySide && i == 1) {
            Path* mid = d.newLine(box, 0, by - kButtonHeight / 2, 0, by + kButtonHeight / 2);
            mid->setStrokeColor(0.78, 0.78, 0.8);
            mid->setStrokeWidth(0.5);
        }
        TextOptions bo;
        bo.text = buttons[i];
        bo.fontSize = 17;
        // The last of several buttons is bold; a single one is not.
        bo.bold = i == buttons.size() - 1 && buttons.size() > 1;
        bo.align = QStringLiteral("center");
        Text* label = d.newText(box, bo);
        label->setPos(bx, by);
        fillOf(label, kButtonText);
        const int index = i + 1;
        QPointer<Rect> cellPtr(cell);
        // Only the touch that began on the button can choose it.
        auto touchId = std::make_shared<int>(-1);
        // "began" stores the touch and takes the focus, "moved" only shows whether the finger is
        // still over the button, and any other phase gives the focus back. Just "ended" inside the
        // bounds chooses the button, so sliding off and lifting leaves the alert open.
        cell->addTouchListener([this, handle, index, cellPtr, touchId](TouchEvent& e) {
            if (!cellPtr) return true;
            const QRectF b = cellPtr->contentBounds();
            const bool in = b.contains(e.x, e.y);
            if (e.phase != QLatin1String("began") && e.id != *touchId) return true;
            if (e.phase == QLatin1String("began")) {
                *touchId = e.id;
                display_.setFocus(cellPtr, e.id);
                fillOf(cellPtr, kPressed);
            } else if (e.phase == QLatin1String("moved")) {
                fillOf(cellPtr, in ? kPressed : QColor(247, 247, 247, 0));
            } else {
                *touchId = -1;
                display_.setFocus(nullptr, e.id);
                fillOf(cellPtr, QColor(247, 247, 247, 0));
                // close comes last because it removes the group that holds this cell.
                if (e.phase == QLatin1String("ended") && in) close(handle, {QStringLiteral("clicked"), index});
            }
            return true;
        });
    }
    box->setPos(W / 2, H / 2);
    alerts_[handle] = Open{g, std::move(listener)};
    return handle;
}

// The entry is moved out and erased before the listener runs. Inside the listener isOpen(handle)
// is therefore already false, and it may show another alert or cancel this one again without being
// called twice. A handle that is not open is ignored.
void NativeAlerts::close(int handle, const NativeAlertEvent& e) {
    auto it = alerts_.find(handle);
    if (it == alerts_.end()) return;
    Open a = std::move(it->second);
    alerts_.erase(it);
    if (a.group) a.group->removeSelf();
    // The lambda refers to the local entry and to e, so it must have run by the time run()
    // returns.
    if (a.listener) display_.dispatcher().run("native alert", [&] { a.listener(e); });
}

bool NativeAlerts::cancelNativeAlert(int handle) {
    if (!isOpen(handle)) return false;
    close(handle, {QStringLiteral("cancelled"), 0});
    return true;
}

// Returns the alert's handle, so the question can be withdrawn with cancelNativeAlert. That sends
// index 0, which is answered like "Don't Allow".
int NativeAlerts::requestPermission(Device& device, const QString& permission, const QString& message,
                                    std::function<void(bool)> done) {
    const QString app = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("This app")
                                                                      : QStringLiteral("\u201C%1\u201D").arg(QCoreApplication::applicationName());
    const QString title = QStringLiteral("%1 Would Like to Access %2").arg(app, permission);
    // The listener keeps just this address, so the device must outlive the open alert.
    Device* dev = &device;
    return showNativeAlert(title, message, {QStringLiteral("Don't Allow"), QStringLiteral("Allow")},
                           [this, dev, permission, done = std::move(done)](const NativeAlertEvent& e) {
                               if (e.index == 2) {
                                   dev->requestPermission(permission, done);
                               } else {
                                   // Putting the refusal off keeps done from running inside the
                                   // alert's own listener.
                                   scope_.later([done] {
                                       if (done) done(false);
                                   });
                               }
                           });
}

} // namespace plat
