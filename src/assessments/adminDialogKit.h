#pragma once
// Shared pieces of the administration dialogs (user, group and form pickers,
// the administrator list, the per-user settings, the group name entry and
// the e-mail entries): the look they share and the rules for the names they
// show and take.
//
// The dialogs are plain display groups laid over the current screen in the
// scene manager's top layer, not scenes: a white veil at 60 % opacity over
// the whole screen takes every touch, a purple panel 80 % of the screen's
// width holds the dialog, and its buttons, 40 high, sit along the panel's
// bottom edge. A button acts on release; 100 ms later the dialog removes
// itself and then calls its callback once with its answer.
#include <QString>
#include <QStringList>
#include <functional>

class AppStrings;
namespace plat {
class Platform;
class Group;
class Rect;
class Text;
class Button;
} // namespace plat

namespace assessments {

// The app font and the device flag the dialogs lay out with.
struct AdminDialogLayout {
    QString fontName = QStringLiteral("Lexend-Regular.ttf");
    bool isiPad = false;
};

// The name as a list row shows it: when its UTF-8 form is longer than
// maxBytes, its longest start of at most maxBytes bytes that ends on a
// character boundary, followed by "..."; then looked up in the string table
// (a name that is a key shows the key's text; without a table, unchanged).
QString listRowText(const QString& name, int maxBytes, const AppStrings* strings = nullptr);

// The list sorted ignoring case (names equal but for case keep their order).
QStringList sortedIgnoringCase(QStringList names);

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

// A fresh dialog group in the scene manager's top layer with its veil: white
// at 60 % over the whole screen, taking every touch and tap; a tap on it
// calls onVeilTap when given.
plat::Group* newDialogGroup(plat::Platform& platform, const QString& id, std::function<void()> onVeilTap = {});
// The purple panel, centred across, its top edge at `top`; it takes every
// touch and tap (a tap calls onTap when given).
plat::Rect* addDialogPanel(plat::Platform& platform, plat::Group* g, const QString& id, double width, double top,
                           double height, const QString& colour = QStringLiteral("purpleDark"),
                           std::function<void()> onTap = {});
// A centred line of white text.
plat::Text* addDialogText(plat::Platform& platform, plat::Group* g, const QString& id, const QString& text, double x,
                          double y, double size, const QString& font);
// A button 40 high acting on release, its centre at (x, y).
plat::Button* addDialogButton(plat::Platform& platform, plat::Group* g, const QString& id, const QString& label,
                              double x, double y, double width, const QString& font, std::function<void()> onRelease,
                              double height = 40, double fontSize = 18);
// A round button with a short label.
plat::Button* addRoundButton(plat::Platform& platform, plat::Group* g, const QString& id, const QString& label,
                             double x, double y, const QString& font, std::function<void()> onRelease,
                             double fontSize = 16, double diameter = 34);

// The delay between a closing button's release and the dialog's removal.
inline constexpr int kCloseDelayMs = 100;

} // namespace assessments
