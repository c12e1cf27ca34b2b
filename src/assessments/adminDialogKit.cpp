/*
 * Gives the administration dialogs their common frame and their rules for names. A dialog first
 * asks newDialogGroup for a group with its veil, then passes that group to the panel, text and
 * button helpers, which add to it and return the new object for further changes. The name
 * functions keep no state of their own beyond one fixed list of reserved file names, which
 * isAppOwnFileName checks typed names against.
 */
#include "assessments/adminDialogKit.h"

#include "core/appStrings_lib.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "platform/controls.h"
#include "platform/platform.h"

#include <algorithm>

namespace assessments {

// The limit covers the name alone, so a shortened row can reach maxBytes + 3 bytes before the
// lookup. With maxBytes 5, "José Luz" becomes "José...", since é takes 2 bytes; with 4 it becomes
// "Jos...", since é would bring the count to 5. An empty name is never shortened.
QString listRowText(const QString& name, int maxBytes, const AppStrings* strings) {
    QString shown = name;
    if (name.toUtf8().size() > maxBytes) {
        // Whole characters only: a surrogate pair is one character of 4 bytes.
        QString cut;
        int bytes = 0;
        for (int i = 0; i < name.size();) {
            // i counts UTF-16 units, so a surrogate pair moves it by 2. The bounds test makes a
            // high surrogate at the very end count as a single unit, so the loop stays inside the
            // string.
            const int len = (name.at(i).isHighSurrogate() && i + 1 < name.size()) ? 2 : 1;
            const int b = name.mid(i, len).toUtf8().size();
            // Stops at the first character that does not fit rather than skipping it, so the
            // result stays an unbroken start of the name even if a shorter character follows.
            if (bytes + b > maxBytes) break;
            cut += name.mid(i, len);
            bytes += b;
            i += len;
        }
        shown = cut + QStringLiteral("...");
    }
    return strings ? strings->GetAppString(shown) : shown;
}

QStringList sortedIgnoringCase(QStringList names) {
    // The sort has to be stable for names that differ only in case: "bob", "Al", "Bob" gives "Al",
    // "bob", "Bob". The comparison does not follow the user's locale, so accented letters come
    // after z. The list is a copy, and the caller's own order is untouched.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

// Built on the first call and kept for the life of the program, so the reference stays valid. A
// new file with a fixed name has to be added here too, or isAppOwnFileName will not recognise it.
const QStringList& appOwnFileNames() {
    // The JSON files the app keeps in the documents folder or reads from the
    // cloud file store under a fixed name.
    static const QStringList names{
        QStringLiteral("settingsData"),      QStringLiteral("adminLevels"),
        QStringLiteral("adminUsers"),        QStringLiteral("reportsData"),
        QStringLiteral("reportsData_cloud"), QStringLiteral("assessConfig"),
        QStringLiteral("assessment"),        QStringLiteral("mode"),
        QStringLiteral("userConfig"),        QStringLiteral("_userConfig"),
        QStringLiteral("startTaskForm"),     QStringLiteral("endTaskForm"),
        QStringLiteral("formResponses"),     QStringLiteral("patterns"),
        QStringLiteral("currentPattern"),    QStringLiteral("lastUserModePattern"),
        QStringLiteral("allProtocolsNew"),   QStringLiteral("thresholdsData"),
        QStringLiteral("breathing"),         QStringLiteral("interventionMedia"),
        QStringLiteral("interventionsOwned"), QStringLiteral("interventions_new"),
        QStringLiteral("lastMedia"),         QStringLiteral("pillarsTbl"),
        QStringLiteral("errorLog"),          QStringLiteral("deviceLog"),
        QStringLiteral("orvDevicesName"),    QStringLiteral("sessionOutbox"),
        QStringLiteral("config"),            QStringLiteral("brastel_study_mediaData"),
        QStringLiteral("current_brastel_study_session"),
    };
    return names;
}

bool isAppOwnFileName(const QString& typedName) {
    // The path-safe form is compared, not the typed text, because that form decides which file is
    // written. Whole names are matched: "CONFIG" meets "config", while "config2" does not.
    const QString file = utils::safePathName(typedName);
    return std::any_of(appOwnFileNames().begin(), appOwnFileNames().end(),
                       [&](const QString& own) { return own.compare(file, Qt::CaseInsensitive) == 0; });
}

// At 35 a row, the visible part of a list is 350 high on a tablet and 420 otherwise.
int listRowsInView(bool isiPad) { return isiPad ? 10 : 12; }

namespace {
// Falls back when the colour name is unknown or has fewer than three channels. The fallback itself
// is not checked, so it must hold at least three. A fourth channel is ignored.
void fill(plat::DisplayObject* o, const QString& colour, const tavrik::Color& fallback) {
    const auto c = tavrik::getColor(colour);
    const tavrik::Color& use = (c && c->size() >= 3) ? *c : fallback;
    o->setFillColor(use[0], use[1], use[2]);
}
} // namespace

plat::Group* newDialogGroup(plat::Platform& platform, const QString& id, std::function<void()> onVeilTap) {
    plat::Display& d = platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    auto* g = d.newGroup(&platform.scenes().topLayer());
    g->id = id;
    auto* veil = d.newRect(g, W / 2, H / 2, W, H);
    veil->id = id + QStringLiteral("Veil");
    veil->setFillColor(1, 1, 1, 0.6);
    // Touches and taps are separate events, so each needs its own listener returning true to keep
    // it from the screen below. The tap is taken even when there is no callback.
    veil->addTouchListener([](plat::TouchEvent&) { return true; });
    veil->addTapListener([onVeilTap](plat::TapEvent&) {
        if (onVeilTap) onVeilTap();
        return true;
    });
    return g;
}

plat::Rect* addDialogPanel(plat::Platform& platform, plat::Group* g, const QString& id, double width, double top,
                           double height, const QString& colour, std::function<void()> onTap) {
    plat::Display& d = platform.display();
    // Shapes are placed by their centre, so the top edge is turned into one: top 100 with height
    // 200 gives y 200.
    auto* panel = d.newRoundedRect(g, d.contentWidth() / 2, top + height / 2, width, height, 8);
    panel->id = id;
    fill(panel, colour, {0.54, 0.12, 0.75});
    // The panel takes its own touches and taps, so that pressing an empty part of it does not
    // count as a tap on the veil, which may have a callback of its own.
    panel->addTouchListener([](plat::TouchEvent&) { return true; });
    panel->addTapListener([onTap](plat::TapEvent&) {
        if (onTap) onTap();
        return true;
    });
    return panel;
}

plat::Text* addDialogText(plat::Platform& platform, plat::Group* g, const QString& id, const QString& text, double x,
                          double y, double size, const QString& font) {
    auto* t = platform.display().newText(g, text, x, y, font, size);
    t->id = id;
    t->setFillColor(1, 1, 1);
    return t;
}

plat::Button* addDialogButton(plat::Platform& platform, plat::Group* g, const QString& id, const QString& label,
                              double x, double y, double width, const QString& font, std::function<void()> onRelease,
                              double height, double fontSize) {
    plat::ButtonOptions o;
    o.id = id;
    o.label = label;
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = height;
    o.cornerRadius = 0;
    o.font = font;
    o.fontSize = fontSize;
    o.fill = QColor(104, 24, 150);
    o.overFill = QColor(70, 14, 104);
    o.strokeColor = QColor(255, 255, 255, 120);
    o.strokeWidth = 1;
    o.onRelease = [onRelease](plat::ButtonEvent&) {
        // An empty std::function throws when called, hence the test. The callback runs at the
        // release itself; waiting kCloseDelayMs before closing is left to the dialog.
        if (onRelease) onRelease();
    };
    return plat::Button::create(platform.display(), g, std::move(o));
}

plat::Button* addRoundButton(plat::Platform& platform, plat::Group* g, const QString& id, const QString& label,
                             double x, double y, const QString& font, std::function<void()> onRelease, double fontSize,
                             double diameter) {
    plat::ButtonOptions o;
    o.id = id;
    o.label = label;
    o.x = x;
    o.y = y;
    o.width = diameter;
    o.height = diameter;
    // Half the diameter as corner radius turns the square into a circle: 34 gives 17. The colours
    // are those of addDialogButton reversed, with a purple label on white.
    o.cornerRadius = diameter / 2;
    o.font = font;
    o.fontSize = fontSize;
    o.fill = QColor(255, 255, 255);
    o.overFill = QColor(210, 190, 230);
    o.labelColor = QColor(104, 24, 150);
    o.overLabelColor = QColor(104, 24, 150, 160);
    o.onRelease = [onRelease](plat::ButtonEvent&) {
        if (onRelease) onRelease();
    };
    return plat::Button::create(platform.display(), g, std::move(o));
}

} // namespace assessments
