// The modal alert, the edit-box alert and the bare alert frame.
#include "core/tavrikLib.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "platform/native_text.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>

namespace tavrik {

// Callers may have moved or resized the box, so the new icon is placed from where the box is now.
// Its top centre is read in content coordinates and converted into the group's own, and the icon's
// centre goes 42.5 below it (10 margin plus half of 65). A record without a display, or one whose
// group or box is gone, is left as it is.
void Alert::updateTitleIcon(const QString& file) {
    if (!display || !group || !bg) return;
    if (titleIcon) titleIcon->removeSelf();
    const QRectF b = bg->contentBounds();
    const QPointF topCentre = group->contentToLocal(b.center().x(), b.top());
    titleIcon = display->newImageRect(group, QStringLiteral("images/popup_icons/") + file, 65, 65);
    titleIcon->id = QStringLiteral("alertIcon");
    titleIcon->setPos(topCentre.x(), topCentre.y() + 10 + 32.5);
}

// ----------------------------------------------------------------- alert

std::shared_ptr<Alert> TavrikLib::showAlert(const AlertOptions& o) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    auto a = std::make_shared<Alert>();
    a->display = &display_;
    plat::Group* g = makeModalGroup(QStringLiteral("alert"));
    a->group = g;
    auto modal = openModal(g);
    addVeil(g);

    const QString title = o.title.value_or(QStringLiteral("Orvell"));
    const QString msg1 = o.message1.value_or(QStringLiteral("Alert Message!"));
    const double size1 = o.largeText ? 16 : 12;
    const double size2 = o.largeText ? 14 : 16;

    // fitToText replaces the height chosen by tall. With H = 480 a plain box is 240 high and a
    // tall one 312; a fitted one with 60 of text is 260, or 310 on the iPad. The last step caps
    // the box at the screen height.
    double boxH = o.tall ? 0.65 * H : 0.5 * H;
    if (o.fitToText) boxH = getTextHeight(msg1, cfg_.fontName, size1, 0.7 * W) + 200;
    if (cfg_.isiPad) boxH += 50;
    boxH = std::min(boxH, H);
    const double boxW = 0.8 * W;

    const Color boxColour = paletteColour(o.warning ? "orangeLight" : "purpleLight");
    const Color buttonColour = paletteColour(o.warning ? "orangeDark" : "purpleDark");
    const QString icon = o.warning ? QStringLiteral("warning.png") : QStringLiteral("success.png");

    double cx = W / 2, cy = H / 2;
    if (o.placement == QLatin1String("tr")) cx = 0.7 * W, cy = 0.3 * H;
    else if (o.placement == QLatin1String("bc")) cx = 0.5 * W, cy = 0.6 * H;
    else if (o.placement == QLatin1String("tc")) cx = 0.5 * W, cy = 0.3 * H;
    else if (o.placement == QLatin1String("cc")) cx = 0.5 * W, cy = 0.5 * H;

    auto* box = display_.newRoundedRect(g, cx, cy, boxW, boxH, 4);
    box->id = QStringLiteral("alertBox");
    fillWith(box, boxColour);
    a->bg = box;
    const double top = cy - boxH / 2, bottom = cy + boxH / 2, left = cx - boxW / 2, right = cx + boxW / 2;

    auto* img = display_.newImageRect(g, QStringLiteral("images/popup_icons/") + icon, 65, 65);
    img->id = QStringLiteral("alertIcon");
    img->setPos(cx, top + 10 + 32.5);
    a->titleIcon = img;

    // The title must fit the box less 10 on each side, and 18 is the largest size asked for.
    const int titleSize = fitTextToWidth(title, cfg_.fontName, boxW - 20, 18);
    auto* t = newText(g, title, titleSize);
    t->id = QStringLiteral("alertTitle");
    t->setAnchor(0.5, 0);
    t->setPos(cx, top + 10 + 65 + 10);
    a->titleText = t;
    // Valid only because the title is anchored at its top; with a centred anchor this would need
    // half the height.
    const double titleBottom = t->y() + t->height();

    auto* m1 = newText(g, msg1, size1, 0.8 * boxW, QStringLiteral("center"));
    m1->id = QStringLiteral("alertMessage1");
    // With cy = 240 and titleBottom = 200, a message 15 high is centred at max(227.5, 217.5) =
    // 227.5, while one 60 high moves down to 240, so its top stays 10 below the title. A second
    // message or a fitted box needs the texts stacked from the title downwards instead.
    if (o.message2.isEmpty() && !o.fitToText) {
        // Centred in the box, but a message of several lines starts below the title.
        m1->setPos(cx, std::max(cy - 12.5, titleBottom + 10 + m1->height() / 2));
    } else {
        m1->setAnchor(0.5, 0);
        m1->setPos(cx, titleBottom + 15);
    }
    a->msgText1 = m1;
    // The two branches above leave different anchors, so the bottom edge is worked out from the
    // anchor: at y = 200 and 40 high it is 220 for an anchor of 0.5 and 240 for 0.
    const double m1Bottom = m1->y() + (1 - m1->anchorY()) * m1->height();

    // Created even for an empty message2, so msgText2 is there for a caller who wants to fill it
    // later.
    auto* m2 = newText(g, o.message2, size2, 0.9 * boxW, o.message2Align);
    m2->id = QStringLiteral("alertMessage2");
    m2->setAnchor(0.5, 0);
    m2->setPos(cx, m1Bottom + 15);
    a->msgText2 = m2;

    const ReleaseCallback cb = o.onComplete;
    std::weak_ptr<Alert> weak = a;
    auto onRelease = [this, weak, cb, modal](const ButtonRelease& r) {
        if (auto al = weak.lock()) closeAlert(al, r, 100, cb, modal);
    };
    // Half the button height of 35, which puts the buttons flush with the bottom edge of the box.
    const double by = bottom - 17.5;
    plat::Group* b1 = nullptr;
    if (!o.button2) {
        b1 = makeButton(g, QStringLiteral("alertButton1"), strings_.GetAppString(o.button1), cx, by, boxW, 35,
                        buttonColour, onRelease, 1);
    } else {
        // Each button gives up 2, leaving a gap of 4 between them: a box 256 wide gets two buttons
        // of 126.
        const double w = boxW / 2 - 2;
        b1 = makeButton(g, QStringLiteral("alertButton1"), strings_.GetAppString(o.button1), left + w / 2, by, w, 35,
                        buttonColour, onRelease, 1);
        makeButton(g, QStringLiteral("alertButton2"), strings_.GetAppString(*o.button2), right - w / 2, by, w, 35,
                   buttonColour, onRelease, 2);
    }

    // Running out of time counts as a release of button 1, reported at that button's centre, even
    // when there are two buttons. onComplete gets the same kind of record as for a tap. An alert
    // already closing, or whose group was removed, is skipped without calling back.
    if (o.autoCloseSeconds > 0) {
        QPointer<plat::DisplayObject> first = b1 ? b1->findById(QStringLiteral("alertButton1")) : nullptr;
        a->autoClose = scope_.performWithDelay(
            static_cast<int>(std::lround(o.autoCloseSeconds * 1000)), [this, weak, cb, modal, first] {
                auto al = weak.lock();
                if (!al || !al->isOpen()) return;
                ButtonRelease r;
                r.id = 1;
                r.target = first.data();
                if (first) {
                    const QRectF b = first->contentBounds();
                    r.x = b.center().x();
                    r.y = b.center().y();
                }
                closeAlert(al, r, 0, cb, modal);
            });
    }
    // Clears records whose group was removed without going through closeAlert, and those waiting
    // out their closing delay.
    alerts_.erase(std::remove_if(alerts_.begin(), alerts_.end(), [](const auto& x) { return !x->isOpen(); }),
                  alerts_.end());
    // This reference keeps the record alive when the caller drops the returned pointer. The button
    // and timer closures hold only weak ones, and without it a tap would find no alert to close.
    alerts_.push_back(a);
    return a;
}

// Button releases and the automatic close both end here. The closing flag lets only the first one
// through, so the callback runs at most once. During the delay the group is still on screen
// although isOpen() is already false.
void TavrikLib::closeAlert(const std::shared_ptr<Alert>& a, const ButtonRelease& r, int delayMs,
                           const ReleaseCallback& cb, const std::shared_ptr<Modal>& modal) {
    if (a->closing) return;
    a->closing = true;
    if (a->timer) scheduler_.cancel(a->timer);   // the caller's own
    if (a->autoClose) scope_.cancel(a->autoClose);
    a->timer = {};
    a->autoClose = {};
    // Holds the record strongly, because showAlert may drop a closing alert from the list during
    // the delay. The callback comes last, when the group, the modal entry and the list entry are
    // gone, so it can open another alert.
    auto finish = [this, a, r, cb, modal] {
        if (a->group && !a->group->isRemoved()) a->group->removeSelf();
        closeModal(modal);
        alerts_.erase(std::remove(alerts_.begin(), alerts_.end(), a), alerts_.end());
        call("alert callback", [&] {
            if (cb) cb(r);
        });
    };
    if (delayMs > 0) scope_.performWithDelay(delayMs, finish);
    else finish();
}

// The plain text starts empty and is filled only by closeNoteBox, so the typed words don't show
// twice while the native field is up. The field has no background of its own; the caller draws one
// behind it.
TavrikLib::NoteBox TavrikLib::makeNoteBox(plat::Group* g, double cx, double top, double w, double h,
                                           const QString& idPrefix, const QString& text, const QString& inputType) {
    plat::TextOptions po;
    po.fontSize = 16;
    po.width = w - 16;
    // Keeps the height positive for a box of 10 or less.
    po.height = std::max(1.0, h - 10);
    po.font = cfg_.fontName;
    auto* plain = display_.newText(g, po);
    plain->id = idPrefix + QStringLiteral("Text");
    plain->setFillColor(0, 0, 0);
    plain->setAnchor(0, 0);
    plain->setPos(cx - w / 2 + 8, top + 5);

    plat::TextFieldOptions fo;
    fo.id = idPrefix + QStringLiteral("Input");
    fo.x = cx;
    fo.y = top + h / 2;
    fo.width = w;
    fo.height = h;
    fo.multiline = true;
    fo.hasBackground = false;
    fo.font = cfg_.fontName;
    fo.fontSize = 16;
    fo.text = text;
    if (!inputType.isEmpty()) fo.inputType = inputType;
    plat::TextField* field = plat::TextField::create(platform_.keyboard(), g, std::move(fo));
    // Each field listed here has to be taken out again, which closeNoteBox does.
    nativeFields_.emplace_back(field->host());
    return NoteBox{field, field->host(), plain};
}

// The order matters: the text is read while the field still exists, the plain text then takes the
// field's place for the capture, and the dialog is removed only after the screenshot.
QString TavrikLib::closeNoteBox(const NoteBox& box, bool screenshot, const QPointer<plat::Group>& dialog,
                                const std::shared_ptr<Modal>& modal) {
    const QString typed = box.field ? box.field->text() : QString();
    if (box.field && box.field->hasFocus()) platform_.keyboard().setKeyboardFocus(nullptr);
    // If the host is already gone its pointer is null, and this clears every other dead entry as
    // well.
    nativeFields_.erase(std::remove(nativeFields_.begin(), nativeFields_.end(), box.host), nativeFields_.end());
    if (box.plain) box.plain->setText(typed);
    if (box.host) box.host->setVisible(false);
    if (screenshot) takeScreenshot();
    // Otherwise the modal would count as closed once its group is removed, and the 100 ms wait
    // below would have no effect.
    modal->followGroup = false;
    if (dialog) dialog->removeSelf();
    scope_.performWithDelay(100, [this, modal] { closeModal(modal); });
    return typed;
}

// The title decides what is edited: exactly "Enter Email" loads and stores configEmail, any other
// title sessionNote.
void TavrikLib::showAlertWithEditBox(const EditBoxOptions& o) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    const QString title = o.title.value_or(QStringLiteral("Orvell"));
    const bool emailMode = title == QLatin1String("Enter Email");
    plat::Group* g = makeModalGroup(QStringLiteral("editBoxAlert"));
    auto modal = openModal(g);
    addVeil(g);

    // The box covers 0.09 to 0.41 of the screen height, for example 43.2 to 196.8 of 480.
    const double boxW = 0.8 * W, boxH = 0.32 * H, cx = 0.5 * W, cy = 0.25 * H;
    auto* box = display_.newRoundedRect(g, cx, cy, boxW, boxH, 4);
    box->id = QStringLiteral("editBox");
    fillWith(box, paletteColour("purpleLight"));
    const double left = cx - boxW / 2, top = cy - boxH / 2, bottom = cy + boxH / 2;

    auto* t = newText(g, title, 18);
    t->id = QStringLiteral("editBoxTitle");
    t->setAnchor(0, 0);
    t->setPos(left + 15, top + 10);
    const double titleBottom = t->y() + t->height();

    const double fw = 0.8 * W - 30, fh = 0.15 * H, fieldTop = titleBottom + 5;
    auto* field = display_.newRect(g, cx, fieldTop + fh / 2, fw, fh);
    field->id = QStringLiteral("editBoxField");
    field->setFillColor(1, 1, 1);

    const NoteBox note = makeNoteBox(g, cx, fieldTop, fw, fh, QStringLiteral("editBox"),
                                     emailMode ? app_.configEmail : app_.sessionNote,
                                     emailMode ? QStringLiteral("email") : QString());
    QPointer<plat::Group> gp = g;

    // Shared by the copies of the closure that both buttons hold, so a second release does
    // nothing.
    auto done = std::make_shared<bool>(false);
    const ReleaseCallback cb = o.onComplete;
    const bool shot = o.screenshot;
    auto onRelease = [this, done, cb, shot, emailMode, note, gp, modal](const ButtonRelease& r) {
        if (*done) return;
        *done = true;
        // Either button stores the text, and does so before the callback, which can read it from
        // AppState. Unlike in showAlert, the modal layer is still open when the callback runs.
        const QString typed = closeNoteBox(note, shot, gp, modal);
        if (emailMode) app_.configEmail = typed;
        else app_.sessionNote = typed;
        call("edit box callback", [&] {
            if (cb) cb(r);
        });
    };
    const QString l1 = o.buttons.value(0, QStringLiteral("Ok"));
    const QString l2 = o.buttons.value(1);
    const Color bc = paletteColour("purpleDark");
    const double by = bottom - 17.5;
    // No label gives a single "Ok"; labels after the second are ignored.
    if (o.buttons.size() < 2) {
        makeButton(g, QStringLiteral("editBoxButton1"), l1, cx, by, boxW, 35, bc, onRelease, 1);
    } else {
        const double w = boxW / 2;
        makeButton(g, QStringLiteral("editBoxButton1"), l1, cx - w / 2, by, w, 35, bc, onRelease, 1);
        makeButton(g, QStringLiteral("editBoxButton2"), l2, cx + w / 2, by, w, 35, bc, onRelease, 2);
    }
}

// The message is only measured, to set the height of the box. With no button to end it, the modal
// entry lasts until the group leaves the tree.
void TavrikLib::showNativeAlert(const std::optional<QString>& title, const QString& message, const QStringList&) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    plat::Group* g = makeModalGroup(QStringLiteral("nativeAlert"));
    openModal(g);
    addVeil(g);
    Q_UNUSED(title);
    const double h = getTextHeight(message, cfg_.fontName, 16, 100) + 100;
    auto* box = display_.newRoundedRect(g, W / 2, H / 2, 0.8 * W, h, 4);
    box->id = QStringLiteral("nativeAlertBox");
    fillWith(box, paletteColour("purpleLight"));
}

} // namespace tavrik
