// The toolkit's overlays that no screen opens yet: the web page overlay, the
// session-note dialog with its distress score wheel, the drop-down menu and
// the mask maker.
#include "core/tavrikLib.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "platform/controls.h"
#include "platform/native_text.h"
#include "platform/platform.h"
#include "platform/transition.h"
#include "platform/webview.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace tavrik {

// ================================================================= distress rows

const std::vector<SudRow>& sudRows() {
    // Row order matters: the dialog uses the first row as its starting choice, and the wheel's
    // 1-based row n is index n - 1 here. A score s from 0 to 10 stands at index 11 - s; the score
    // -1 marks the row without one.
    static const std::vector<SudRow> rows{
        {"Not entering a SUD Score", -1},   {"10. Feeling unbearably bad", 10}, {"9. Feeling desperate", 9},
        {"8. Freaking out", 8},             {"7. Starting to freak out", 7},    {"6. Feeling bad", 6},
        {"5. Moderately upset", 5},         {"4. Somewhat upset", 4},           {"3. Mildly upset", 3},
        {"2. A little bit upset", 2},       {"1. No acute distress", 1},        {"0. Total peace and relief", 0}};
    return rows;
}

QString sudTextForRow(const SudRow& row) {
    // The unscored row has no number to strip and is returned whole.
    if (row.score < 0) return row.text;
    static const QRegularExpression lead(QStringLiteral("^\\d+\\. "));
    QString t = row.text;
    // Only a number at the start goes, with its dot and space: "5. Moderately upset" becomes
    // "Moderately upset".
    t.remove(lead);
    t.replace(QLatin1Char(','), QLatin1Char(';'));
    return t;
}

QString fullNoteFor(int sudScore, const QString& sudText, const QString& note) {
    // Without a score the note stands alone, and without a note the score text does. With both,
    // "Feeling bad" and "slept badly" give "Feeling bad : slept badly".
    if (sudScore < 0) return note;
    if (note.isEmpty()) return sudText;
    return sudText + QStringLiteral(" : ") + note;
}

namespace {

// The smallest power of two not below v (at least 1).
int powerOfTwoAtLeast(double v) {
    // 100 gives 128, 128 stays 128, and zero or less gives 1.
    int p = 1;
    while (p < v) p *= 2;
    return p;
}

} // namespace

// ----------------------------------------------------------------- web page overlay

plat::Group* TavrikLib::showWebPagePopup() {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    plat::Group* g = makeModalGroup(QStringLiteral("webPagePopup"));
    addVeil(g);
    auto* bg = display_.newRoundedRect(g, W / 2, H / 2, W, H, 4);
    bg->id = QStringLiteral("webPageBox");
    fillWith(bg, paletteColour("purpleLight"));

    auto* close = display_.newImageRect(g, QStringLiteral("images/popup_icons/close.png"), 35, 35);
    close->id = QStringLiteral("webPageClose");
    close->setPos(W - 5 - 17.5, 5 + 17.5);
    QPointer<plat::Group> gp = g;
    // Further touches can end during the 100 ms before removal; the shared flag lets only the
    // first one start it.
    auto closing = std::make_shared<bool>(false);
    close->addTouchListener([this, gp, closing](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("ended") && !*closing) {
            *closing = true;
            scope_.performWithDelay(100, [gp] {
                // The popup may have been removed some other way while the timer ran.
                if (gp && !gp->isRemoved()) gp->removeSelf();
            });
        }
        return true;
    });

    const double boxSize = 30;
    // The box asks the opposite of the setting: showWebPageOnStart true shows it unticked, and
    // ticking it stores false at once, without waiting for the popup to close.
    CheckBox* box = createCheckBox(
        g, !settings_.getBool(QStringLiteral("showWebPageOnStart")), QStringLiteral("webPageCheckBox"),
        [this](const CheckBoxEvent& ev) { settings_.set(QStringLiteral("showWebPageOnStart"), !ev.isOn); }, boxSize);
    box->object()->setPos(10 + boxSize / 2, close->y());
    auto* label = newText(g, QStringLiteral("Don't Show Again"), 20);
    label->id = QStringLiteral("webPageCheckText");
    label->setAnchor(0, 0.5);
    label->setPos(10 + boxSize + 5, close->y());

    plat::WebViewOptions wo;
    wo.id = QStringLiteral("webPageView");
    wo.x = W / 2;
    // A height of H - 45 centred 23 below the middle leaves a strip at the top for the close
    // button and the check box, so the page does not cover them.
    wo.y = H / 2 + 23;
    wo.width = W;
    wo.height = H - 45;
    plat::WebView* view = plat::WebView::create(display_, &platform_.device(), g, std::move(wo));
    const QString page = cfg_.freeTrainingPage;
    const QUrl url(page);
    // A scheme of one letter is a drive, as in "C:/page.html", and counts as a local page. An
    // address with a longer scheme other than file is offered as a link and not loaded into the
    // view.
    const bool outside = !url.scheme().isEmpty() && !url.isLocalFile() && url.scheme().size() > 1;
    if (page.isEmpty()) {
        view->loadHtml(QStringLiteral("<p>No free-training page is set.</p>"));
    } else if (outside) {
        // The address is encoded as a URL and then escaped for HTML, so that a quote or ampersand
        // in it cannot end or alter the href attribute.
        view->loadHtml(QStringLiteral("<p><a href=\"%1\">Open the free-training page</a></p>")
                           .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped()));
    } else {
        view->request(page);
    }
    return g;
}

// ----------------------------------------------------------------- session-note dialog

void TavrikLib::showAlertWithEditBoxAndPresets(const EditBoxOptions& o) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    const QString title = o.title.value_or(QStringLiteral("Orvell"));
    app_.presetNote.clear();
    // Matches the wheel, which opens on the first row; its handler may not run if the user never
    // turns it.
    app_.sudText = sudRows().front().text;

    plat::Group* g = makeModalGroup(QStringLiteral("presetsAlert"));
    auto modal = openModal(g);
    addVeil(g);

    const double boxW = 0.8 * W, cx = 0.5 * W, boxTop = 5;
    // A provisional height. The box has to be created first to lie under everything else, but its
    // real height is known only once the button has its place.
    const double firstH = cfg_.isiPad ? 0.7 * H : 0.6 * H;
    auto* box = display_.newRoundedRect(g, cx, boxTop + firstH / 2, boxW, firstH, 4);
    box->id = QStringLiteral("presetsBox");
    fillWith(box, paletteColour("purpleLight"));

    auto* t = newText(g, title, 18);
    t->id = QStringLiteral("presetsTitle");
    t->setAnchor(0.5, 0);
    t->setPos(cx, boxTop + 5);
    const double titleTop = t->y(), titleH = t->height(), titleBottom = titleTop + titleH;

    // The distress score wheel.
    const double wheelW = 0.8 * W - 30, rowH = 36;
    const int visibleRows = 5;
    const double wheelH = rowH * visibleRows, wheelTop = titleBottom + 5, wheelCy = wheelTop + wheelH / 2;
    plat::PickerColumn col;
    // Labels go in table order, which is what lets a wheel row be turned into a table index by
    // subtracting one.
    for (const SudRow& r : sudRows()) col.labels << r.text;
    col.startIndex = 1;
    plat::PickerOptions po;
    po.id = QStringLiteral("presetsWheel");
    po.x = cx;
    po.y = wheelCy;
    po.width = wheelW;
    po.rowHeight = rowH;
    po.visibleRows = visibleRows;
    po.fontSize = 18;
    po.font = cfg_.fontName;
    po.background = Qt::white;
    po.textColor = QColor::fromRgbF(0.6f, 0.6f, 0.6f);
    po.selectedColor = Qt::black;
    po.columns = {col};
    // The row this dialog's wheel stands at (1-based), and the "SCROLL"
    // hints that show at the first and the last row.
    auto selected = std::make_shared<int>(1);
    // The wheel's handler is built before the hints exist. It shares this pair, which is filled in
    // further down, and until then the null pointers make showHints do nothing.
    auto hints = std::make_shared<std::pair<QPointer<plat::Group>, QPointer<plat::Group>>>();
    auto showHints = [hints](int row) {
        if (hints->first) hints->first->setVisible(row == 1);
        if (hints->second) hints->second->setVisible(row == static_cast<int>(sudRows().size()));
    };
    po.onValueSelected = [this, selected, showHints](plat::PickerEvent& e) {
        // The clamp keeps the index below inside the table whatever row the wheel reports.
        const int row = std::clamp(e.row, 1, static_cast<int>(sudRows().size()));
        *selected = row;
        const SudRow& r = sudRows()[static_cast<size_t>(row - 1)];
        app_.sudScore = r.score;
        app_.sudText = sudTextForRow(r);
        showHints(row);
    };
    plat::PickerWheel* wheel = plat::PickerWheel::create(display_, g, std::move(po));
    // A row keeps to one line, as on a phone's wheel: a row too long for the
    // column at size 18 takes the largest size that fits.
    std::function<void(plat::DisplayObject*)> fitRows = [&](plat::DisplayObject* o) {
        // The wheel's texts may lie in nested groups, so groups are walked through. The function
        // refers to itself and to locals by reference and must not be kept beyond this call.
        if (auto* grp = dynamic_cast<plat::Group*>(o)) {
            for (plat::DisplayObject* c : grp->children()) fitRows(c);
        } else if (auto* txt = dynamic_cast<plat::Text*>(o)) {
            const int size = fitTextToWidth(txt->text(), cfg_.fontName, wheelW - 12, 19) - 1;
            if (size < 18) txt->setFontSize(std::max(1, size));
        }
    };
    fitRows(wheel->group());
    // The band of the selected row: two grey lines 43.2 apart in place of the wheel's own.
    for (plat::DisplayObject* c : wheel->group()->children())
        if (c->typeName() == QLatin1String("line")) c->setVisible(false);
    for (double dy : {-21.6, 21.6}) {
        auto* line = display_.newLine(g, cx - wheelW / 2, wheelCy + dy, cx + wheelW / 2, wheelCy + dy);
        line->id = QStringLiteral("presetsBandLine");
        line->setStrokeColor(0.6, 0.6, 0.6);
        line->setStrokeWidth(1);
    }
    // Builds a triangle with the word beside it in a group of its own, so that showHints can
    // switch both at once. The triangle points up; the lower hint turns it by 180 degrees.
    auto makeHint = [&](const QString& id, double y, bool turned) {
        plat::Group* h = display_.newGroup(g);
        h->id = id;
        h->setPos(cx, y);
        auto* tri = display_.newPolygon(h, -45, 0, {{0, -16.5}, {15, 16.5}, {-15, 16.5}});
        tri->id = id + QStringLiteral("Triangle");
        tri->setFillColor(0.7, 0.7, 0.7);
        if (turned) tri->setRotation(180);
        auto* word = newText(h, QStringLiteral("SCROLL"), 18);
        word->id = id + QStringLiteral("Text");
        word->setFillColor(0.7, 0.7, 0.7);
        word->setPos(10, 0);
        return h;
    };
    hints->first = makeHint(QStringLiteral("presetsScrollTop"), wheelTop + 16.5 + 4, false);
    hints->second = makeHint(QStringLiteral("presetsScrollBottom"), wheelTop + wheelH - 16.5 - 4, true);
    // Brings the hints in line with the starting row: the upper one shows, the lower one is
    // hidden.
    showHints(1);

    // The note field: a framed plain text under the native text box.
    const double fw = 0.8 * W - 30, fh = 0.06 * H, fieldTop = wheelTop + wheelH + 15;
    auto* frame = display_.newRect(g, cx, fieldTop + fh / 2, fw, fh);
    frame->id = QStringLiteral("presetsField");
    frame->setFillColor(1, 1, 1);
    const Color dark = paletteColour("purpleDark");
    frame->setStrokeColor(dark[0], dark[1], dark[2]);
    frame->setStrokeWidth(2);

    // The session note goes in here and is written back when the button is released.
    const NoteBox noteBox = makeNoteBox(g, cx, fieldTop, fw, fh, QStringLiteral("presets"), app_.sessionNote);
    QPointer<plat::Group> gp = g;

    // The button, and the box's final height.
    const double buttonCy = fieldTop + fh + 5 + 17.5;
    // With the title at 10, 20 high, and the button's centre at 300, the height is 300. The box
    // then runs from 5 to 305 and ends behind the button.
    const double finalH = buttonCy - (titleTop - titleH / 2);
    box->setSize(boxW, finalH);
    box->setY(boxTop + finalH / 2);

    auto done = std::make_shared<bool>(false);
    // The options are only borrowed for this call, while the button is released later, so the
    // handler takes copies.
    const ReleaseCallback cb = o.onComplete;
    const bool shot = o.screenshot;
    auto onRelease = [this, done, cb, shot, selected, noteBox, gp, modal](const ButtonRelease& r) {
        // A second release would close the note box and call back again; the flag stops it.
        if (*done) return;
        *done = true;
        const QString typed = closeNoteBox(noteBox, shot, gp, modal);
        QString note = typed;
        // "tea & rest" is stored as "tea and rest", and the full note is built from this changed
        // text.
        note.replace(QLatin1Char('&'), QStringLiteral("and"));
        app_.sessionNote = note;
        // A score counts only when this dialog's wheel stands on a scored row.
        const int score = sudRows()[static_cast<size_t>(*selected - 1)].score;
        app_.fullNote = fullNoteFor(score, app_.sudText, note);
        ButtonRelease out = r;
        out.SUDText = app_.fullNote;
        out.SUDScore = app_.sudScore;
        // The callback comes last, when the app state already holds the new notes, so it can read
        // them there or from the release it is given.
        call("presets dialog callback", [&] {
            if (cb) cb(out);
        });
    };
    makeButton(g, QStringLiteral("presetsButton"), o.buttons.value(0, QStringLiteral("Ok")), cx, buttonCy, boxW, 35,
               dark, onRelease, 1);
}

// ----------------------------------------------------------------- drop-down menu

plat::Group* TavrikLib::createMenu(const QStringList& labels, std::function<void(const QString&)> onChoose) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    const double topBar = cfg_.topBarHeight;
    const double originY = cfg_.isiPhoneX ? platform_.screenOriginY() : 0;
    plat::Group* g = display_.newGroup(nullptr);
    g->id = QStringLiteral("menu");

    struct State {
        bool open = false;
        bool sliding = false;
        bool enabled = true;       // the menu button
        qint64 lastChoice = -1;    // ms of the previous choice, -1 before the first
        plat::TransitionHandle slide;
    };
    // The listeners, the slide's completion and the clean-up at the end all share this state,
    // which lives as long as one of them holds it.
    auto st = std::make_shared<State>();

    // Under the panel: closes the open menu at the end of a touch elsewhere.
    auto* catcher = display_.newRect(g, W / 2, H / 2, W, H);
    catcher->id = QStringLiteral("menuCatcher");
    catcher->setAlpha(0);
    catcher->hitTestable = true;
    catcher->setVisible(false);

    const double panelW = 0.35 * W, panelH = 30.0 * labels.size();
    // Three labels make a panel 90 high. With a 40 top bar and no origin offset it is shown at 40
    // and hidden at -140, so its lower edge rests at -50, out of view.
    const double shownY = topBar + originY, hiddenY = -panelH - topBar - 10 + originY;
    plat::Group* panel = display_.newGroup(g);
    panel->id = QStringLiteral("menuPanel");
    panel->setPos(W / 2, hiddenY);
    auto* panelBg = display_.newRoundedRect(panel, 0, panelH / 2, panelW, panelH, 4);
    panelBg->id = QStringLiteral("menuPanelBox");
    fillWith(panelBg, paletteColour("purpleLight"));

    auto* button = display_.newImageRect(g, QStringLiteral("images/menu.png"), 31, 25);
    button->id = QStringLiteral("menuButton");
    button->setPos(W / 2, topBar / 2 + originY);

    QPointer<plat::Group> panelP = panel;
    QPointer<plat::Rect> catcherP = catcher;
    // Button, catcher and items all open or close through this one function, which keeps state,
    // catcher and slide in step.
    auto toggle = std::make_shared<std::function<void()>>();
    *toggle = [this, st, panelP, catcherP, shownY, hiddenY] {
        if (!panelP || !st->enabled) return;
        const bool opening = !st->open;
        st->open = opening;
        // Switched off until the slide completes, so a quick second touch cannot start a slide
        // against the first.
        st->enabled = false;
        st->sliding = true;
        // The app flag goes up as soon as opening starts but comes down only when the closing
        // slide has finished, so it covers the whole time the panel is in motion.
        if (opening) app_.isMenuOpen = true;
        if (catcherP) catcherP->setVisible(opening);
        plat::TransitionParams p;
        p.time = 200;
        p.props = {{plat::Prop::Y, opening ? shownY : hiddenY}};
        p.onComplete = [this, st](plat::DisplayObject*) {
            st->sliding = false;
            st->enabled = true;
            app_.isMenuOpen = st->open;
        };
        st->slide = scope_.to(panelP, p);
    };

    button->addTouchListener([st, toggle](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("ended") && st->enabled) (*toggle)();
        return true;
    });
    catcher->addTouchListener([st, toggle](plat::TouchEvent& e) {
        // Only closes: with the menu shut the catcher is also invisible, and opening is left to
        // the button.
        if (e.phase == QLatin1String("ended") && st->open && st->enabled) (*toggle)();
        return true;
    });
    // Taps are separate from touches and are swallowed too, so that one closing the menu does not
    // also act on what lies beneath.
    catcher->addTapListener([](plat::TapEvent&) { return true; });

    const Color dark = paletteColour("purpleDark"), light = paletteColour("purpleLight");
    for (int i = 0; i < labels.size(); ++i) {
        const QString label = labels[i];
        // Rows are 30 apart and items 29 high, which leaves a thin gap. The second item has its
        // centre at 45.
        const double cy = 30.0 * i + 15;
        auto* item = display_.newRoundedRect(panel, 0, cy, panelW - 2, 29, 4);
        item->id = QStringLiteral("menuItem%1").arg(i + 1);
        fillWith(item, dark);
        auto* text = newText(panel, label, 16);
        text->id = QStringLiteral("menuItemLabel%1").arg(i + 1);
        text->setPos(0, cy);
        QPointer<plat::Rect> itemP = item;
        item->addTouchListener([this, st, toggle, itemP, label, onChoose, dark, light](plat::TouchEvent& e) {
            if (!itemP) return true;
            if (e.phase == QLatin1String("began")) {
                display_.setFocus(itemP, e.id);
                fillWith(itemP, light);
                return true;
            }
            // Moves change nothing, so the item keeps its light fill until the finger is lifted,
            // even outside it.
            if (e.phase != QLatin1String("ended") && e.phase != QLatin1String("cancelled")) return true;
            fillWith(itemP, dark);
            if (display_.focus() == itemP) display_.setFocus(nullptr, e.id);
            // The colour and focus are already restored here, so a release outside, a cancelled
            // touch or one during a slide ends without a choice.
            if (e.phase != QLatin1String("ended") || !isWithinBounds(*itemP, e) || !st->enabled) return true;
            const qint64 now = scheduler_.getTimer();
            // After a choice at 1000 ms, one at 1500 is ignored and one at 1501 is taken. The
            // starting -1 must be tested apart, or a first choice made early on the timer would be
            // dropped.
            if (st->lastChoice >= 0 && now - st->lastChoice <= 500) return true;
            st->lastChoice = now;
            call("menu choice", [&] {
                if (onChoose) onChoose(label);
            });
            // The callback runs before the menu closes. It may have removed the menu, in which
            // case toggle finds the panel gone and returns.
            if (st->open) (*toggle)();
            return true;
        });
    }
    // A menu that goes while open or sliding leaves the chart page's touches on.
    QObject::connect(g, &QObject::destroyed, &receiver_, [this, st] {
        // Cancelled so that the slide does not go on for a panel that is going. Using receiver_ as
        // the context ends this connection when receiver_ itself goes.
        if (st->slide) scope_.cancel(st->slide);
        if (st->open || st->sliding) app_.isMenuOpen = false;
    });
    return g;
}

// ----------------------------------------------------------------- masks

bool TavrikLib::applyMaskFromPolygon(plat::DisplayObject* obj, plat::Path* shape, const QString& maskFile) {
    // Once both are given, the shape is used up, even if the result is false: it moves into the
    // canvas and is removed with it, so the caller must not use it afterwards.
    if (!obj || !shape) return false;
    const double W = display_.contentWidth();
    const int pixelWidth = platform_.device().facts().pixelWidth;
    // Device pixels per content unit; the mask is drawn at the screen's resolution.
    const double pixelsPerUnit = pixelWidth > 0 ? pixelWidth / W : 1.0;

    plat::Group* canvas = display_.newGroup(nullptr);
    canvas->id = QStringLiteral("maskCanvas");
    // Each side is rounded up on its own: a shape of 100 by 60 gets a canvas of 128 by 64.
    const int cw = powerOfTwoAtLeast(shape->width()), ch = powerOfTwoAtLeast(shape->height());
    // Black hides and white shows, so the group will be visible only where the white shape lies in
    // the middle of this rectangle.
    auto* black = display_.newRect(canvas, 0, 0, cw, ch);
    black->setFillColor(0, 0, 0);
    canvas->insert(shape);
    shape->setFillColor(1, 1, 1);
    shape->setStrokeWidth(0);
    shape->setAnchor(0.5, 0.5);
    shape->setPos(0, 0);
    // Rectangle and shape are centred on the canvas origin; moving it by half its size puts the
    // top left corner at 0, 0.
    canvas->setPos(cw / 2.0, ch / 2.0);

    const QByteArray jpg = display_.captureObject(*canvas, pixelsPerUnit).encode("JPG", 95);
    plat::Storage& st = platform_.storage();
    // An empty encoding is not written, so an earlier mask.jpg stays as it was and saved is false.
    const bool saved = !jpg.isEmpty() && st.writeBytes(QStringLiteral("mask.jpg"), jpg);
    canvas->removeSelf();   // the shape goes with it
    if (!saved) qWarning().noquote() << "applyMaskFromPolygon: mask.jpg could not be saved";

    std::shared_ptr<const plat::Mask> mask;
    // Without a name the mask just drawn is used, and only if it was saved. A given name is tried
    // as it stands first and then inside the storage folder.
    if (maskFile.isEmpty()) {
        if (saved) mask = display_.newMask(st.path(QStringLiteral("mask.jpg")));
    } else {
        mask = display_.newMask(maskFile);
        if (!mask) mask = display_.newMask(st.path(maskFile));
    }
    // Tested after the drawing, so an object that is not a group still leaves a new mask.jpg
    // behind while the result is false.
    auto* group = dynamic_cast<plat::Group*>(obj);
    if (!mask || !group) {
        qWarning().noquote() << "applyMaskFromPolygon:" << (group ? "no mask picture" : "only groups take a mask");
        return false;
    }
    // Mask pixels to content units: the full content width over the screen's width in pixels.
    const double maskScale = pixelWidth > 0 ? W / pixelWidth : 1.0;
    // Undoes the capture scale. On a screen 1080 pixels wide with 360 content units, a 128-unit
    // canvas is captured at 384 pixels, and a third of that is 128 units again.
    group->setMask(std::move(mask), maskScale, maskScale);
    return true;
}

} // namespace tavrik
