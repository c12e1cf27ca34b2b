#pragma once
// The frame of the configuration editor's small dialogs (name entry,
// selection, baseline, sending): a white veil at 60 % over the whole screen
// that takes every touch and tap, a purple panel 80 % of the screen's width
// with a title, and buttons 40 high along the panel's bottom edge that act
// on release. The frame is a display group in the scene manager's top layer,
// above the editor and below any alert shown after it.
//
// A dialog closes 100 ms after its button's release: DialogFrame::close
// runs the close once (later releases are ignored), removes the group and
// then calls back, in the dialog's own scope.
#include "platform/display.h"
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <functional>

namespace plat {
class Button;
class Display;
} // namespace plat

namespace assessments {

inline constexpr int kDialogCloseMs = 100;
inline constexpr double kDialogButtonHeight = 40;

// The texts' font of the administration screens.
inline const QString kAdminFont = QStringLiteral("Lexend-Regular.ttf");

struct DialogFrameOptions {
    QString id;                   // the group's id; parts are named after it ("<id>Veil", "<id>Panel", ...)
    QString title;
    double titleSize = 17;
    double panelHeight = 140;
    double panelCentreY = -1;     // < 0: the screen's centre
};

struct DialogFrame {
    QPointer<plat::Group> group;
    QPointer<plat::Rect> veil;
    QPointer<plat::Rect> panel;
    QPointer<plat::Text> title;
    double left = 0, top = 0, width = 0, height = 0;
    bool closing = false;

    double centreX() const { return left + width / 2; }
    double bottom() const { return top + height; }
    bool isOpen() const { return group && !group->isRemoved() && !closing; }
};

// Builds the veil, the panel and the title into `layer`.
DialogFrame makeDialogFrame(plat::Display& display, plat::Group& layer, const DialogFrameOptions& options);

// A button along the panel's bottom edge, its centre at cx, `width` wide;
// onRelease runs when a touch that began on it ends over it.
plat::Button* addDialogButton(plat::Display& display, DialogFrame& frame, const QString& id, const QString& label,
                              double cx, double width, std::function<void()> onRelease);

// A plain white text centred at (x, y).
plat::Text* dialogText(plat::Display& display, plat::Group* parent, const QString& id, const QString& text, double x,
                       double y, double size, double wrapWidth = 0, const QString& align = QStringLiteral("center"));

// Starts the close: false when one is already under way. After 100 ms the
// frame's group is removed and `then` runs (in `scope`).
bool closeDialog(DialogFrame& frame, plat::Scope& scope, std::function<void()> then);

// A name cut to at most `maxBytes` bytes of UTF-8 followed by "...", always
// on a character boundary; shorter names come back whole.
QString cutName(const QString& name, int maxBytes = 24);

} // namespace assessments
