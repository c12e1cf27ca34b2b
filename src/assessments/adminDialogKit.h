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

class AppStrings;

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

} // namespace assessments
