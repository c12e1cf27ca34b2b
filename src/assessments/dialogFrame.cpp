/*
 * Builds the shared pieces of the administration dialogs and holds the rules for the names they
 * list and accept. Two sets of builders, one taking the platform and the other a display with a
 * DialogFrame, meet in newDialogGroup, newPanel and newButton, so both get the same veil, touch
 * handling and release behaviour. In the second set, makeDialogFrame works out the panel's
 * geometry, the button and list helpers place their parts from it, and closeDialog ends the frame
 * through its closing flag. Positions are worked out once while building, so changing a frame's
 * numbers later moves nothing already made.
 */
#include "assessments/dialogFrame.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "platform/controls.h"
#include "platform/native_text.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"

#include <algorithm>

namespace assessments {

// The limit covers the kept bytes and not the three dots, so a cut name can take maxBytes + 3
// bytes. With maxBytes 4, "abcé" has 5 bytes: index 4 is the second byte of "é", the end steps
// back to 3, and the result is "abc...".
QString cutName(const QString& name, int maxBytes) {
    const QByteArray utf8 = name.toUtf8();
    // Past this return there is a byte at index maxBytes, so the loop below can read at(end) from
    // its first step.
    if (utf8.size() <= maxBytes) return name;
    // Back to the start of the character the cut would split.
    int end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(utf8.at(end)) & 0xC0) == 0x80) --end;
    // The byte at end begins a character or end is 0, so the kept part decodes without a broken
    // last character.
    return QString::fromUtf8(utf8.left(end)) + QStringLiteral("...");
}

// The cut comes before the lookup, so the table is asked for the shortened text, and the text it
// gives back is not cut again.
QString listRowText(const QString& name, int maxBytes, const AppStrings* strings) {
    const QString shown = cutName(name, maxBytes);
    return strings ? strings->GetAppString(shown) : shown;
}

// Works by exclusion: a folder counts as a user's unless it matches a reserved name or an
// administrator, so a new reserved folder must be added to notUsers or the pickers will offer it.
bool isUserFolder(const QString& folder, const AdminUsers& admins) {
    static const QStringList notUsers{QStringLiteral("globals"), QStringLiteral("errorlog"), QStringLiteral("unknown")};
    if (notUsers.contains(folder, Qt::CaseInsensitive)) return false;
    // Walks the two levels through pointers, which avoids copying the lists; one match in either
    // level is enough to refuse the folder.
    for (const QStringList* level : {&admins.level1, &admins.level2}) {
        for (const QString& admin : *level) {
            if (admin.compare(folder, Qt::CaseInsensitive) == 0) return false;
            if (utils::safePathName(admin).compare(folder, Qt::CaseInsensitive) == 0) return false;
        }
    }
    return true;
}

// Takes the list by value and sorts that copy, so the caller's list keeps its order.
QStringList sortedIgnoringCase(QStringList names) {
    // The comparison treats "Anna" and "anna" as equal, and only a stable sort promises to leave
    // such a pair in the order it came.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

// The list is built on the first call and kept for the rest of the run, so the returned reference
// stays valid. Entries carry no ".json", because isAppOwnFileName compares them with a bare name;
// a name added here is refused there as well.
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

// The typed name is converted before the comparison, so an entry that only becomes an app file's
// name through safePathName is caught too. Ignoring case matters because the list has mixed case:
// "settingsdata" must match "settingsData".
bool isAppOwnFileName(const QString& typedName) {
    const QString file = utils::safePathName(typedName);
    return std::any_of(appOwnFileNames().begin(), appOwnFileNames().end(),
                       [&](const QString& own) { return own.compare(file, Qt::CaseInsensitive) == 0; });
}

// With rows of kListRowHeight, 35, this makes a visible list 350 high on an iPad and 420 high
// elsewhere.
int listRowsInView(bool isiPad) { return isiPad ? 10 : 12; }

// A palette entry with fewer than three components counts as missing and gives the fallback;
// components after the third are ignored, so an alpha in the palette has no effect here.
void fillPaletteColour(plat::DisplayObject* o, const QString& name, double r, double g, double b) {
    const auto c = tavrik::getColor(name);
    if (c && c->size() >= 3) o->setFillColor((*c)[0], (*c)[1], (*c)[2]);
    else o->setFillColor(r, g, b);
}

namespace {

// The administration dialogs' buttons and the configuration editor's
// (the palette's "purpleDark").
const QColor kAdminButton = QColor(104, 24, 150);
const QColor kAdminButtonOver = QColor(70, 14, 104);
const QColor kEditorButton = QColor(137, 31, 192);
const QColor kEditorButtonOver = QColor(110, 24, 155);

// A panel that takes every touch and tap (a tap calls onTap when given).
plat::Rect* newPanel(plat::Display& d, plat::Group* g, const QString& id, double cy, double width, double height,
                     double radius, const QString& colour, const tavrik::Color& fallback,
                     std::function<void()> onTap = {}) {
    // The rectangle is placed by its centre, so callers that know the top edge must add half the
    // height first; a radius of 0 gives square corners.
    auto* panel = d.newRoundedRect(g, d.contentWidth() / 2, cy, width, height, radius);
    panel->id = id;
    fillPaletteColour(panel, colour, fallback[0], fallback[1], fallback[2]);
    // Returning true keeps a touch on the panel from going on to the veil behind it, whose tap may
    // run the caller's onVeilTap.
    panel->addTouchListener([](plat::TouchEvent&) { return true; });
    panel->addTapListener([onTap = std::move(onTap)](plat::TapEvent&) {
        if (onTap) onTap();
        return true;
    });
    return panel;
}

// A square button with a thin light outline, acting on release.
plat::Button* newButton(plat::Display& d, plat::Group* g, const QString& id, const QString& label, double x, double y,
                        double width, double height, const QString& font, double fontSize, const QColor& fillColour,
                        const QColor& overColour, std::function<void()> onRelease) {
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
    o.fill = fillColour;
    o.overFill = overColour;
    o.strokeColor = QColor(255, 255, 255, 120);
    o.strokeWidth = 1;
    // The wrapper drops the event argument and lets a button be made with an empty function, which
    // calling directly would make throw.
    o.onRelease = [fn = std::move(onRelease)](plat::ButtonEvent&) {
        if (fn) fn();
    };
    return plat::Button::create(d, g, std::move(o));
}

} // namespace


// The veil has to be the group's first child: parts added later are drawn over it, and
// makeDialogFrame fetches it as child 0.
plat::Group* newDialogGroup(plat::Display& d, plat::Group& layer, const QString& id, std::function<void()> onVeilTap) {
    const double W = d.contentWidth(), H = d.contentHeight();
    auto* g = d.newGroup(&layer);
    g->id = id;
    auto* veil = d.newRect(g, W / 2, H / 2, W, H);
    veil->id = id + QStringLiteral("Veil");
    veil->setFillColor(1, 1, 1, 0.6);
    veil->addTouchListener([](plat::TouchEvent&) { return true; });
    veil->addTapListener([onVeilTap = std::move(onVeilTap)](plat::TapEvent&) {
        if (onVeilTap) onVeilTap();
        return true;
    });
    return g;
}

plat::Group* newDialogGroup(plat::Platform& platform, const QString& id, std::function<void()> onVeilTap) {
    return newDialogGroup(platform.display(), platform.scenes().topLayer(), id, std::move(onVeilTap));
}

// Turns the top edge into the centre newPanel expects: top 100 and height 140 give a centre at
// 170. The fallback colour is close to kEditorButton, since 0.54 of 255 is about 138.
plat::Rect* addDialogPanel(plat::Platform& platform, plat::Group* g, const QString& id, double width, double top,
                           double height, const QString& colour, std::function<void()> onTap) {
    return newPanel(platform.display(), g, id, top + height / 2, width, height, 8, colour, {0.54, 0.12, 0.75},
                    std::move(onTap));
}

plat::Text* addDialogText(plat::Platform& platform, plat::Group* g, const QString& id, const QString& text, double x,
                          double y, double size, const QString& font) {
    return dialogText(platform.display(), g, id, text, x, y, size, 0, QStringLiteral("left"), font);
}

plat::Button* addDialogButton(plat::Platform& platform, plat::Group* g, const QString& id, const QString& label,
                              double x, double y, double width, const QString& font, std::function<void()> onRelease,
                              double height, double fontSize) {
    return newButton(platform.display(), g, id, label, x, y, width, height, font, fontSize, kAdminButton,
                     kAdminButtonOver, std::move(onRelease));
}

// Centres lie at one quarter and three quarters of the width. For left 32 and width 256 each
// button is 128 wide, with centres at 96 and 224, so they meet at 160 without a gap.
void addButtonPair(plat::Platform& platform, plat::Group* g, double left, double width, double y, const QString& font,
                   const QString& firstId, const QString& firstLabel, std::function<void()> onFirst,
                   const QString& secondId, const QString& secondLabel, std::function<void()> onSecond) {
    const double half = width / 2;
    addDialogButton(platform, g, firstId, firstLabel, left + half / 2, y, half, font, std::move(onFirst));
    addDialogButton(platform, g, secondId, secondLabel, left + half * 1.5, y, half, font, std::move(onSecond));
}

plat::TableViewOptions nameListOptions(const QString& id, double left, double top, double width, double height) {
    plat::TableViewOptions to;
    to.id = id;
    to.left = left;
    to.top = top;
    to.width = width;
    to.height = height;
    to.rowHeight = kListRowHeight;
    to.noLines = true;
    to.background = QColor(255, 255, 255, 0);
    return to;
}

// The row carries the name as passed in, apart from its label, so a label shortened by listRowText
// need not cost the full name.
plat::RowOptions nameListRow(const QString& name, int overAlpha) {
    plat::RowOptions r;
    r.rowColor = QColor(255, 255, 255, 0);
    r.overColor = QColor(255, 255, 255, overAlpha);
    r.params.insert(QStringLiteral("name"), name);
    return r;
}

plat::Text* addRowLabel(plat::Display& d, plat::Group* row, const QString& text, double x, double rowHeight,
                        const QString& font) {
    plat::TextOptions t;
    t.text = text;
    t.font = font;
    t.fontSize = 14;
    auto* label = d.newText(row, t);
    // The anchor puts the label's left edge and vertical middle at its position, so labels of
    // different lengths line up at x.
    label->setAnchor(0, 0.5);
    label->setPos(x, rowHeight / 2);
    label->setFillColor(1, 1, 1);
    return label;
}

plat::TextField* addEmailField(plat::Platform& platform, plat::Group* g, const QString& id, double y, double width,
                               double height, const QString& placeholder) {
    plat::TextFieldOptions fo;
    fo.id = id;
    fo.x = platform.display().contentWidth() / 2;
    fo.y = y;
    fo.width = width;
    fo.height = height;
    fo.placeholder = placeholder;
    fo.inputType = QStringLiteral("email");
    fo.fontSize = 16;
    // The listener holds the platform by reference, so the platform must outlive the field; the
    // same goes for the button in addHideKeypadButton.
    fo.listener = [&platform](plat::TextInputEvent& e) {
        if (e.phase == QLatin1String("submitted")) platform.keyboard().setKeyboardFocus(nullptr);
    };
    return plat::TextField::create(platform.keyboard(), g, std::move(fo));
}

// The centre is 40 in from the edge and the button is 70 wide, which leaves a margin of 5. For a
// panel at 32 that is 256 wide, the centre is 248 and the right edge 283, inside the panel's 288.
plat::Button* addHideKeypadButton(plat::Platform& platform, plat::Group* g, const QString& id, double panelLeft,
                                  double panelWidth, double y, const QString& font) {
    return addDialogButton(platform, g, id, QStringLiteral("Hide\nKeypad"), panelLeft + panelWidth - 40, y, 70, font,
                           [&platform] { platform.keyboard().setKeyboardFocus(nullptr); }, 36, 11);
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
    // Half the diameter as the corner radius turns the square button into a circle.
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

// For a 320 by 480 screen and the default height of 140, the panel is 256 wide with its left edge
// at 32, its centre at 240, its top at 170 and its bottom at 310; the title then sits at y 190.
DialogFrame makeDialogFrame(plat::Display& d, plat::Group& layer, const DialogFrameOptions& o) {
    DialogFrame f;
    const double W = d.contentWidth(), H = d.contentHeight();
    plat::Group* g = newDialogGroup(d, layer, o.id);
    f.group = g;
    // The cast is unchecked, so newDialogGroup must go on adding the veil, a Rect, before anything
    // else.
    f.veil = static_cast<plat::Rect*>(g->child(0));   // the veil newDialogGroup made first
    f.width = W * 0.8;
    f.height = o.panelHeight;
    // Any negative centre means the middle of the screen; 0 is taken as a real position.
    const double cy = o.panelCentreY < 0 ? H / 2 : o.panelCentreY;
    f.left = (W - f.width) / 2;
    f.top = cy - f.height / 2;
    f.panel = newPanel(d, g, o.id + QStringLiteral("Panel"), cy, f.width, f.height, 0, QStringLiteral("purpleLight"),
                       {166 / 255.0, 67 / 255.0, 218 / 255.0});
    f.title = dialogText(d, g, o.id + QStringLiteral("Title"), o.title, W / 2, f.top + 20, o.titleSize, f.width - 16);
    return f;
}

// The centre is half a button height above the panel's bottom, so the lower edges coincide: a
// bottom of 310 gives a centre at 290. The frame must come from makeDialogFrame first, since its
// group and geometry are used here.
plat::Button* addDialogButton(plat::Display& d, DialogFrame& f, const QString& id, const QString& label, double cx,
                              double width, std::function<void()> onRelease) {
    return newButton(d, f.group, id, label, cx, f.bottom() - kDialogButtonHeight / 2, width, kDialogButtonHeight,
                     kAdminFont, 18, kEditorButton, kEditorButtonOver, std::move(onRelease));
}

void addDialogButtonPair(plat::Display& d, DialogFrame& f, const QString& firstId, const QString& firstLabel,
                         std::function<void()> onFirst, const QString& secondId, const QString& secondLabel,
                         std::function<void()> onSecond) {
    const double half = f.width / 2;
    addDialogButton(d, f, firstId, firstLabel, f.left + half / 2, half, std::move(onFirst));
    addDialogButton(d, f, secondId, secondLabel, f.left + half * 1.5, half, std::move(onSecond));
}

// Taking 20 off the width matches the 10 added on the left, leaving 10 on the right: a panel 256
// wide gets a list 236 wide.
plat::ScrollViewOptions frameListOptions(const DialogFrame& f, const QString& id, double top, double height,
                                         const QColor& background) {
    plat::ScrollViewOptions so;
    so.id = id;
    so.left = f.left + 10;
    so.top = top;
    so.width = f.width - 20;
    so.height = height;
    so.horizontalScrollDisabled = true;
    so.background = background;
    return so;
}

plat::Text* dialogText(plat::Display& d, plat::Group* parent, const QString& id, const QString& text, double x, double y,
                       double size, double wrapWidth, const QString& align, const QString& font) {
    plat::TextOptions t;
    t.text = text;
    t.font = font;
    t.fontSize = size;
    t.align = align;
    t.width = wrapWidth;
    t.x = x;
    t.y = y;
    plat::Text* out = d.newText(parent, t);
    out->id = id;
    out->setFillColor(1, 1, 1);
    return out;
}

// Returns false without running `then` if the group is gone or a close has begun, so a second
// press during the delay gives no second answer. The flag is not cleared here; makeDialogFrame
// returns a new frame with it unset.
bool closeDialog(DialogFrame& f, plat::Scope& scope, std::function<void()> then) {
    if (f.closing || !f.group) return false;
    f.closing = true;
    // The timer gets its own guarded pointer to the group and not the frame, so the frame may be
    // replaced or destroyed during the delay. If the group goes first, the removal is skipped and
    // `then` still runs.
    QPointer<plat::Group> g = f.group;
    scope.performWithDelay(kCloseDelayMs, [g, then = std::move(then)] {
        if (g) g->removeSelf();
        // Runs after the removal, so `then` can open another dialog without the old one still on
        // screen.
        if (then) then();
    });
    return true;
}

} // namespace assessments
