#pragma once
// The frame and shared pieces of the administration dialogs: the
// configuration editor's small dialogs (name entry, selection, baseline,
// sending), the user, group and form pickers, the administrator list, the
// per-user settings, the group name entry and the e-mail entries. They share
// the look and the rules for the names they show and take.
//
// The dialogs are plain display groups laid over the current screen in the
// scene manager's top layer, not scenes: a white veil at 60 % opacity over
// the whole screen takes every touch, a purple panel 80 % of the screen's
// width holds the dialog, and its buttons, 40 high, sit along the panel's
// bottom edge and act on release. 100 ms after a closing button's release
// the dialog removes itself and then calls its callback once with its
// answer. The editor's dialogs use a light square panel and the palette's
// purple buttons; the others a dark rounded panel and deeper buttons.
#include "platform/display.h"
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class AppStrings;
struct AdminUsers;
class QColor;
namespace plat {
class Platform;
class Button;
class TextField;
struct RowOptions;
struct ScrollViewOptions;
struct TableViewOptions;
} // namespace plat

namespace assessments {

// The texts' font of the administration screens.
inline const QString kAdminFont = QStringLiteral("Lexend-Regular.ttf");

// The app font and the device flag the dialogs lay out with.
struct AdminDialogLayout {
    QString fontName = kAdminFont;
    bool isiPad = false;
};

// The name as a list row shows it: when its UTF-8 form is longer than
// maxBytes, its longest start of at most maxBytes bytes that ends on a
// character boundary, followed by "..."; then looked up in the string table
// (a name that is a key shows the key's text; without a table, unchanged).
QString listRowText(const QString& name, int maxBytes, const AppStrings* strings = nullptr);
// The cut alone: a name cut to at most `maxBytes` bytes of UTF-8 followed by
// "...", always on a character boundary; shorter names come back whole.
QString cutName(const QString& name, int maxBytes = 24);

// The list sorted ignoring case (names equal but for case keep their order).
QStringList sortedIgnoringCase(QStringList names);

// True when a root folder of the cloud file store belongs to a user who can
// be offered in the pickers: not "globals", "errorlog" or "unknown", and no
// administrator of either level, who are stored as entered while folder
// names are lower case and made safe for a path, so both forms are compared
// ignoring case.
bool isUserFolder(const QString& folder, const AdminUsers& admins);

// The names of the app's own JSON files in the documents folder and the
// cloud file store ("settingsData", "adminLevels", "assessConfig", ...),
// without the ending ".json".
const QStringList& appOwnFileNames();
// True when a name typed by an administrator would give, once made safe for
// a path and given the ending ".json", the file name of one of the app's own
// files, compared ignoring case; such a name must be refused.
bool isAppOwnFileName(const QString& typedName);

// --- the shared frame ---

// The rows' height and how many show at a time.
inline constexpr double kListRowHeight = 35;
int listRowsInView(bool isiPad);

// Fills `o` with the palette's colour `name`, or (r, g, b) when the palette
// has none under that name.
void fillPaletteColour(plat::DisplayObject* o, const QString& name, double r, double g, double b);

// A fresh dialog group in `layer` with its veil ("<id>Veil"): white at 60 %
// over the whole screen, taking every touch and tap; a tap on it calls
// onVeilTap when given.
plat::Group* newDialogGroup(plat::Display& display, plat::Group& layer, const QString& id,
                            std::function<void()> onVeilTap = {});
// The same in the scene manager's top layer.
plat::Group* newDialogGroup(plat::Platform& platform, const QString& id, std::function<void()> onVeilTap = {});
// The purple panel, centred across, its top edge at `top`; it takes every
// touch and tap (a tap calls onTap when given).
plat::Rect* addDialogPanel(plat::Platform& platform, plat::Group* g, const QString& id, double width, double top,
                           double height, const QString& colour = QStringLiteral("purpleDark"),
                           std::function<void()> onTap = {});
// A line of white text at (x, y) in the given font.
plat::Text* addDialogText(plat::Platform& platform, plat::Group* g, const QString& id, const QString& text, double x,
                          double y, double size, const QString& font);
// A button 40 high acting on release, its centre at (x, y).
plat::Button* addDialogButton(plat::Platform& platform, plat::Group* g, const QString& id, const QString& label,
                              double x, double y, double width, const QString& font, std::function<void()> onRelease,
                              double height = 40, double fontSize = 18);
// Two buttons side by side, each half of `width` from `left`, their centres
// at y (the first on the left).
void addButtonPair(plat::Platform& platform, plat::Group* g, double left, double width, double y, const QString& font,
                   const QString& firstId, const QString& firstLabel, std::function<void()> onFirst,
                   const QString& secondId, const QString& secondLabel, std::function<void()> onSecond);
// A list of names: transparent, without lines, rows kListRowHeight high.
plat::TableViewOptions nameListOptions(const QString& id, double left, double top, double width, double height);
// A row of such a list carrying `name`; a touched row shows a white tint of
// overAlpha (0: the rows cannot be chosen).
plat::RowOptions nameListRow(const QString& name, int overAlpha = 40);
// A row's white label of size 14, its left edge at x, centred on the row.
plat::Text* addRowLabel(plat::Display& display, plat::Group* row, const QString& text, double x, double rowHeight,
                        const QString& font);
// A one-line field with the e-mail keyboard, centred across at y, font size
// 16; its "submitted" drops the keyboard.
plat::TextField* addEmailField(plat::Platform& platform, plat::Group* g, const QString& id, double y, double width,
                               double height, const QString& placeholder);
// "Hide\nKeypad", 70 by 36, its centre 40 in from the panel's right edge at
// y; it drops the keyboard.
plat::Button* addHideKeypadButton(plat::Platform& platform, plat::Group* g, const QString& id, double panelLeft,
                                  double panelWidth, double y, const QString& font);
// A round button with a short label.
plat::Button* addRoundButton(plat::Platform& platform, plat::Group* g, const QString& id, const QString& label,
                             double x, double y, const QString& font, std::function<void()> onRelease,
                             double fontSize = 16, double diameter = 34);

// The delay between a closing button's release and the dialog's removal.
inline constexpr int kCloseDelayMs = 100;

// --- the configuration editor's frame ---

inline constexpr double kDialogButtonHeight = 40;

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

// Two buttons side by side along the panel's bottom edge, each half its width.
void addDialogButtonPair(plat::Display& display, DialogFrame& frame, const QString& firstId, const QString& firstLabel,
                         std::function<void()> onFirst, const QString& secondId, const QString& secondLabel,
                         std::function<void()> onSecond);

// A list area of the panel scrolling up and down only: from `top` down,
// `height` high, 10 in from the panel's sides.
plat::ScrollViewOptions frameListOptions(const DialogFrame& frame, const QString& id, double top, double height,
                                         const QColor& background);

// A plain white text at (x, y), wrapped at wrapWidth when it is above 0.
plat::Text* dialogText(plat::Display& display, plat::Group* parent, const QString& id, const QString& text, double x,
                       double y, double size, double wrapWidth = 0, const QString& align = QStringLiteral("center"),
                       const QString& font = kAdminFont);

// Starts the close: false when one is already under way. After kCloseDelayMs the
// frame's group is removed and `then` runs (in `scope`).
bool closeDialog(DialogFrame& frame, plat::Scope& scope, std::function<void()> then);

} // namespace assessments
