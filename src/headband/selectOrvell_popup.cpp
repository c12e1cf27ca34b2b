/*
 * Runs the modal overlay in which the user picks a device to pair with and can give devices
 * friendly names. SelectOrvellPopup registers the scene and opens or hides it; PairingScene builds
 * the page, rebuilds its rows on device-list events and lays a name editor over them. A chosen
 * row, the close button and a triple tap each set closing_, tell the plugin what to do and hide
 * the overlay after a short delay. finishHide() gives back the shared state that create() took.
 * Module and scenes hold plain pointers to each other, which detach() unties from either side.
 */
#include "headband/selectOrvell_popup.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/tavrikLib.h"
#include "platform/native_text.h"
#include "platform/orv_bluetooth.h"
#include "platform/platform.h"
#include "platform/scenes.h"
#include "platform/storage.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPairing, "solvane.pairing")

namespace headband {

namespace {

const QString kRegular = QStringLiteral("Lexend-Regular.ttf");
const QString kSemiBold = QStringLiteral("Lexend-SemiBold.ttf");
const QString kLight = QStringLiteral("Lexend-Light.ttf");
const QString kCloseImage = QStringLiteral("images/popup_icons/close.png");
const QString kPairImages = QStringLiteral("images/pairAlertImages/");

// Distance from row centre to row centre; the row itself is drawn 6 lower in height, which leaves
// the gap.
constexpr double kRowHeight = 52;
constexpr double kPressScale = 0.8;

bool inside(const plat::DisplayObject& obj, double x, double y) {
    return obj.contentBounds().contains(QPointF(x, y));
}

}   // namespace

// --------------------------------------------------------------- module

SelectOrvellPopup::SelectOrvellPopup(Deps deps) : deps_(std::move(deps)) {
    // Without a keyboard from the caller the module makes and owns one, so the scene can use
    // deps_.keyboard without a null check.
    if (!deps_.keyboard) {
        ownKeyboard_ = std::make_unique<plat::Keyboard>(deps_.display);
        deps_.keyboard = ownKeyboard_.get();
    }
    // The factory captures this, so the registration must not stay in place after the module is
    // gone; the destructor replaces it.
    deps_.scenes.registerScene(QString::fromLatin1(kName),
                               [this] { return std::make_unique<PairingScene>(*this); });
}

SelectOrvellPopup::~SelectOrvellPopup() {
    // The scene manager may outlive this object: the scenes it still holds
    // must not reach back here. Closing state goes with the module.
    const std::vector<PairingScene*> alive = scenes_;
    // Walks a copy of the list, because detach() erases the scene from scenes_ and would upset a
    // loop over the original.
    for (PairingScene* s : alive) s->detach();
    // Overwrites the factory that captured this; a later request for the name gets a null scene
    // instead of a call into a destroyed module.
    deps_.scenes.registerScene(QString::fromLatin1(kName), [] { return std::unique_ptr<plat::Scene>(); });
}

void SelectOrvellPopup::show() {
    plat::SceneOptions opts;
    opts.isModal = true;
    opts.time = 0;
    deps_.scenes.showOverlay(QString::fromLatin1(kName), opts);
}

void SelectOrvellPopup::hide() {
    // Checked first so that an overlay of another name, opened meanwhile, is not closed by
    // mistake.
    if (isOpen()) deps_.scenes.hideOverlay(false, {}, 0);
}

bool SelectOrvellPopup::isOpen() const {
    return deps_.scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kName);
}

QJsonObject SelectOrvellPopup::loadNames(const plat::Storage& storage) {
    // A table that yields nothing counts as no names, and the rows then show serials.
    return storage.loadTable(QString::fromLatin1(kNamesFile)).value_or(QJsonObject());
}

QString SelectOrvellPopup::labelFor(const QJsonObject& names, const QString& serial) {
    const QString name = names.value(serial).toString();
    // Trimming is for the test only: a name of blanks falls back to the serial, while " Anna " is
    // returned with its blanks. An unknown serial reads as an empty string and falls back too.
    return name.trimmed().isEmpty() ? serial : name;
}

// --------------------------------------------------------------- scene

PairingScene::PairingScene(SelectOrvellPopup& module) : module_(&module), scope_(module.deps_.scheduler) {
    // The module keeps this plain pointer so that its destructor can reach the scene; detach()
    // takes it out again.
    module.scenes_.push_back(this);
}

PairingScene::~PairingScene() { detach(); }

// Cuts the scene off from its module, from the scene's destructor or the module's, whichever comes
// first; the second call finds module_ null and returns. Timers are cancelled first so none fires
// into a detached scene, and finishHide() must run before module_ is cleared because it
// dereferences it.
void PairingScene::detach() {
    if (!module_) return;
    scope_.cancelAll();
    if (!hidden_) finishHide();
    std::erase(module_->scenes_, this);
    module_ = nullptr;
}

// Delayed work goes through scope_, which detach() cancels; that is why the callbacks may capture
// this.
plat::TimerHandle PairingScene::later(int ms, std::function<void()> fn) {
    return scope_.performWithDelay(ms, std::move(fn));
}

plat::Text* PairingScene::text(plat::Group* parent, const QString& key, double x, double y, double size,
                               const QString& font, const QString& id) {
    plat::TextOptions o;
    // The text is looked up by key in the app strings, so literal text such as a serial has to be
    // built without this helper.
    o.text = module_->deps_.strings.GetAppString(key);
    o.x = x;
    o.y = y;
    o.font = font;
    o.fontSize = size;
    o.align = QStringLiteral("center");
    auto* t = module_->deps_.display.newText(parent, o);
    t->id = id;
    t->setFillColor(1, 1, 1);
    return t;
}

// Gives an object press and release behaviour: it shrinks while held, and onRelease runs only for
// a release inside its bounds. A release outside or a cancelled touch runs onCancel. The listener
// returns true for every touch, also while the button is disabled, so a refused press is still
// consumed here.
void PairingScene::makeButton(plat::DisplayObject* obj, std::function<bool()> enabled, std::function<void()> onPress,
                              std::function<void()> onRelease, std::function<void()> onCancel) {
    // The weak pointer turns null when the object is deleted, and the listener tests it before
    // each use.
    QPointer<plat::DisplayObject> self(obj);
    obj->addTouchListener([this, self, enabled, onPress, onRelease, onCancel](plat::TouchEvent& e) {
        if (!self || !module_) return true;
        plat::Display& d = module_->deps_.display;
        if (e.phase == QLatin1String("began")) {
            // Returns without taking the focus, so the end of this touch is ignored below as well.
            if (enabled && !enabled()) return true;
            d.setFocus(self, e.id);
            self->setScale(kPressScale, kPressScale);
            if (onPress) onPress();
        } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
            // Holding the focus proves that the press began here and was accepted; other releases
            // are dropped.
            if (d.focus() != self) return true;
            d.setFocus(nullptr, e.id);
            self->setScale(1, 1);
            // Bounds are taken at full size: a release just outside the shrunk picture still counts.
            if (e.phase == QLatin1String("ended") && inside(*self, e.x, e.y)) {
                if (onRelease) onRelease();
            } else if (onCancel) {
                onCancel();
            }
        }
        return true;
    });
}

void PairingScene::create(plat::Group& view, const QVariantMap&) {
    SelectOrvellPopup& m = *module_;
    // Loaded anew for each build of the scene, so the rows made later show the names as stored.
    names_ = SelectOrvellPopup::loadNames(m.deps_.storage);
    // From here this scene owns the shared fields; finishHide() compares open_ with itself before
    // it gives them back.
    m.open_ = this;
    hidden_ = false;
    // updateDeviceList() ignores events unless this flag is set, so it must be on before the first
    // one arrives.
    m.deps_.state.selectDeviceToPair = true;
    if (m.deps_.setVisibleGlobalGrp) m.deps_.setVisibleGlobalGrp(false);

    buildPage(view);
    showSwitchOnHint(true);

    // The list itself comes with the first device-list event after opening.
    QPointer<plat::Group> guard(&view);
    m.deviceListHook_ = m.deps_.state.updateDeviceList.install([this, guard](const QString& csv) {
        // Both tests count: guard turns null when the view is deleted, module_ when the scene has
        // been detached.
        if (guard && module_) updateDeviceList(csv);
    });
}

void PairingScene::buildPage(plat::Group& view) {
    plat::Display& d = module_->deps_.display;
    const double w = d.contentWidth(), h = d.contentHeight(), cx = w / 2;
    const double top = d.safeTop;

    page_ = d.newGroup(&view);
    page_->id = QStringLiteral("pairPage");

    auto* bg = d.newRect(page_, cx, h / 2, w, h);
    bg->id = QStringLiteral("pairBg");
    // Falls back to black when the colour name is not known.
    const tavrik::Color night = tavrik::getColor(QStringLiteral("midnightBlue")).value_or(tavrik::Color{0, 0, 0});
    bg->setFillColor(night[0], night[1], night[2]);
    // The page takes every touch so nothing reaches the screen below.
    bg->addTouchListener([](plat::TouchEvent&) { return true; });
    // Taps are delivered apart from touches, so they need a listener of their own to be held back.
    bg->addTapListener([](plat::TapEvent&) { return true; });
    auto* glow = d.newImageRect(page_, QStringLiteral("images/radial_gradient_bg.png"), w, h);
    glow->id = QStringLiteral("pairBgImage");
    glow->setPos(cx, h / 2);

    auto* close = d.newImageRect(page_, kCloseImage, 30, 30);
    close->id = QStringLiteral("pairClose_btn");
    close->setPos(w - 26, top + 26);
    closeBtn_ = close;
    makeButton(close, [this] { return closeEnabled_; }, {}, [this] { onClose(); });

    text(page_, QStringLiteral("Pairing"), cx, top + 42, 26, kSemiBold, QStringLiteral("pairTitle"));
    auto* sub = text(page_, QStringLiteral("Pelorin"), cx, top + 72, 15, kLight, QStringLiteral("pairSubtitle"));
    sub->setFillColor(0.79, 0.72, 1.0);
    auto* rule = d.newLine(page_, 40, top + 92, w - 40, top + 92);
    rule->id = QStringLiteral("pairRule");
    rule->setStrokeColor(1, 1, 1, 0.45);
    rule->setStrokeWidth(1);

    text(page_, QStringLiteral("BelowIsListOf"), cx, top + 114, 15, kRegular, QStringLiteral("pairLine1"));
    text(page_, QStringLiteral("PelorinDevices"), cx, top + 135, 15, kSemiBold, QStringLiteral("pairLine2"));
    text(page_, QStringLiteral("availableForPairing"), cx, top + 156, 15, kRegular, QStringLiteral("pairLine3"));
    auto* tapOne = text(page_, QStringLiteral("tapOneToSelect"), cx, top + 186, 17, kSemiBold,
                        QStringLiteral("pairTapOne"));
    tapOne->setFillColor(0.36, 0.71, 1.0);
    tapOne->addTapListener([this](plat::TapEvent& e) {
        // Exactly three, so single and double taps do nothing and a fourth does not trigger it
        // again.
        if (e.numTaps == 3) onTripleTap();
        return true;
    });

    const double panelTop = top + 210, panelBottom = h - d.safeBottom - 16;
    // The panel takes the height left under the texts, but at least 80: with a content height of
    // 300 and no safe margins, 284 - 210 = 74 becomes 80.
    panel_ = QRectF(14, panelTop, w - 28, std::max(80.0, panelBottom - panelTop));
    auto* panel = d.newRoundedRect(page_, panel_.center().x(), panel_.center().y(), panel_.width(),
                                   panel_.height(), 12);
    panel->id = QStringLiteral("pairPanel");
    panel->setFillColor(1, 1, 1, 0.07);
    panel->setStrokeColor(1, 1, 1, 0.25);
    panel->setStrokeWidth(1);

    auto* hint = text(page_, QStringLiteral("turnPelorinOn"), cx, panel_.top() + 60, 20, kSemiBold,
                      QStringLiteral("pairTurnOnTxt"));
    hintText_ = hint;
    auto* pic = d.newImageRect(page_, kPairImages + QStringLiteral("orv_on.png"), 160, 110);
    pic->id = QStringLiteral("pairTurnOnImg");
    pic->setPos(cx, panel_.top() + 150);
    hintImage_ = pic;

    // Rows live in a layer of their own, so a rebuilt list keeps its place in the stack. The
    // editor layer is added to the view after the page and therefore stays above every row.
    listLayer_ = d.newGroup(page_);
    listLayer_->id = QStringLiteral("pairListLayer");
    editorLayer_ = d.newGroup(&view);
    editorLayer_->id = QStringLiteral("pairEditorLayer");
}

void PairingScene::showSwitchOnHint(bool visible) {
    if (hintText_) hintText_->setVisible(visible);
    if (hintImage_) hintImage_->setVisible(visible);
}

void PairingScene::updateDeviceList(const QString& csv) {
    // Late events are dropped once the scene is hiding or the flag has been cleared.
    if (!module_ || hidden_ || !module_->deps_.state.selectDeviceToPair) return;
    // When the caller supplies a source for the list it is asked for the current text, and the
    // event's own csv is ignored.
    const QString text = module_->deps_.deviceListCsv ? module_->deps_.deviceListCsv() : csv;
    // Splitting an empty string would give one empty entry, hence the separate case.
    serials_ = text.isEmpty() ? QStringList() : text.split(u',');
    // The old rows go before the emptiness test, so a list that has become empty also clears the
    // screen.
    if (list_) list_->removeSelf();
    list_ = nullptr;
    bool any = false;
    for (const QString& s : serials_) any = any || !s.isEmpty();
    // A list of empty entries only ("," or ",,") is no list either.
    if (!any) {
        showSwitchOnHint(true);
        return;
    }
    showSwitchOnHint(false);
    buildRows();
}

// Builds one row for each non-empty serial, so "A,,B" gives two. It expects serials_ to be set and
// list_ to be already removed, since it overwrites list_ with a new group.
void PairingScene::buildRows() {
    plat::Display& d = module_->deps_.display;
    list_ = d.newGroup(listLayer_);
    list_->id = QStringLiteral("pairList");
    // Rows that run past the panel are cut; the inset of 1 keeps them off its border.
    list_->setClip(panel_.adjusted(1, 1, -1, -1));

    // Centre of the first row: with the panel top at 210 it is 244, and the next row sits at 296.
    double y = panel_.top() + 8 + kRowHeight / 2;
    const double left = panel_.left() + 8, right = panel_.right() - 8;
    const double rowW = right - left, cx = (left + right) / 2;
    for (const QString& serial : serials_) {
        if (serial.isEmpty()) continue;
        auto* row = d.newRoundedRect(list_, cx, y, rowW, kRowHeight - 6, 8);
        row->id = QStringLiteral("pairRow_") + serial;
        row->props.insert(QStringLiteral("serial"), serial);
        row->setFillColor(1, 1, 1, 0.10);
        QPointer<plat::Rect> rowRef(row);
        row->addTouchListener([this, rowRef, serial](plat::TouchEvent& e) {
            if (!rowRef || !module_) return true;
            plat::Display& disp = module_->deps_.display;
            if (e.phase == QLatin1String("began")) {
                disp.setFocus(rowRef, e.id);
                rowRef->setFillColor(0.36, 0.71, 1.0, 0.45);   // lit while touched
            } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
                if (disp.focus() == rowRef) disp.setFocus(nullptr, e.id);
                rowRef->setFillColor(1, 1, 1, 0.10);
                // editPressed_ keeps a touch on the edit picture, which lies over the row, from
                // also choosing the row for pairing.
                if (e.phase == QLatin1String("ended") && inside(*rowRef, e.x, e.y) && !editPressed_)
                    onRowChosen(serial);
            }
            return true;
        });

        plat::TextOptions o;
        o.text = SelectOrvellPopup::labelFor(names_, serial);
        o.font = kRegular;
        o.fontSize = 18;
        // The label ends 50 short of the row's right edge and the edit picture begins 41 short of
        // it, so they do not meet.
        o.width = rowW - 64;
        o.height = 26;          // one line: a long or multi-line name is cut
        auto* label = d.newText(list_, o);
        label->id = QStringLiteral("pairRowLabel_") + serial;
        label->setAnchor(0, 0.5);
        label->setPos(left + 14, y + 2);
        label->setFillColor(1, 1, 1);

        auto* edit = d.newImageRect(list_, kPairImages + QStringLiteral("edit.png"), 30, 30);
        edit->id = QStringLiteral("pairEdit_") + serial;
        edit->setPos(right - 26, y);
        // The press sets editPressed_ at once, but the release clears it only after a delay, so
        // the row's handler still sees it set when it gets the end of the same touch. The cancel
        // path clears it the same way; otherwise the rows would stay blocked.
        makeButton(
            edit, [this] { return !closing_; }, [this] { editPressed_ = true; },
            [this, serial] {
                openEditor(serial);
                later(SelectOrvellPopup::kCloseDelayMs, [this] { editPressed_ = false; });
            },
            [this] { later(SelectOrvellPopup::kCloseDelayMs, [this] { editPressed_ = false; }); });
        y += kRowHeight;
    }
}

void PairingScene::startPairingAnimation() {
    if (plat::Sprite* icon = module_->deps_.state.batteryIcon) {
        icon->setSequence(QStringLiteral("pairing"));
        icon->play();
    }
}

void PairingScene::onRowChosen(const QString& serial) {
    // The first choice wins: closing_ stays set for the rest of this scene, so further touches
    // during the closing delay do nothing. An open editor blocks pairing too.
    if (closing_ || editor_) return;
    closing_ = true;
    startPairingAnimation();
    module_->deps_.plugin.orvPairWith(serial);
    if (module_->deps_.setSimulatorMarkVisible) module_->deps_.setSimulatorMarkVisible(false);
    closeSoon();
}

void PairingScene::onClose() {
    // closeEnabled_ is false while the editor is open, so the page cannot be closed from under it.
    if (!closeEnabled_ || closing_) return;
    closeEnabled_ = false;
    closing_ = true;
    if (closeBtn_) closeBtn_->setAlpha(0.4);
    if (plat::Sprite* icon = module_->deps_.state.batteryIcon) icon->setSequence(QStringLiteral("unknown"));
    module_->deps_.plugin.orvStopDiscovery();
    closeSoon();
}

void PairingScene::onTripleTap() {
    if (closing_ || editor_) return;
    closing_ = true;
    startPairingAnimation();
    // Discovery is stopped before orvOpen() is called; unlike a chosen row, this path names no
    // serial and turns the simulator mark on.
    module_->deps_.plugin.orvStopDiscovery();
    module_->deps_.plugin.orvOpen(1);
    if (module_->deps_.setSimulatorMarkVisible) module_->deps_.setSimulatorMarkVisible(true);
    closeSoon();
}

void PairingScene::closeSoon() {
    later(SelectOrvellPopup::kCloseDelayMs, [this] {
        // An overlay may have been rebuilt during the delay; only the scene that is still the open
        // one may hide it.
        if (module_ && module_->open_ == this) module_->hide();
    });
}

// --------------------------------------------------------------- name editor

void PairingScene::openEditor(const QString& serial) {
    // One editor at a time, and none once the overlay is on its way out.
    if (editor_ || closing_ || !editorLayer_) return;
    plat::Display& d = module_->deps_.display;
    const double w = d.contentWidth(), h = d.contentHeight(), cx = w / 2;
    editorSerial_ = serial;
    closeEnabled_ = false;
    // Set again at each opening, because a cancelled editor leaves it false.
    editorCloseEnabled_ = true;
    if (closeBtn_) closeBtn_->setAlpha(0.4);

    editor_ = d.newGroup(editorLayer_);
    editor_->id = QStringLiteral("pairEditor");
    auto* dim = d.newRect(editor_, cx, h / 2, w, h);
    dim->id = QStringLiteral("pairEditorDim");
    dim->setFillColor(0, 0, 0, 0.6);
    // Invisible to the eye but not to touches: nothing under the editor reacts.
    auto* shield = d.newRect(editor_, cx, h / 2, w, h);
    shield->id = QStringLiteral("pairEditorShield");
    shield->setFillColor(0, 0, 0, 0);
    shield->hitTestable = true;
    shield->addTouchListener([](plat::TouchEvent&) { return true; });
    shield->addTapListener([](plat::TapEvent&) { return true; });

    // Centred at 40 percent of the height, but with the top edge at least 20 below the safe area:
    // with safeTop 20, a height of 568 gives 227.2, while 400 gives 190 instead of 160.
    const double pw = 272, ph = 300, py = std::max(d.safeTop + ph / 2 + 20, h * 0.40);
    const double ptop = py - ph / 2;
    auto* panel = d.newRoundedRect(editor_, cx, py, pw, ph, 14);
    panel->id = QStringLiteral("pairEditorPanel");
    panel->setFillColor(0.10, 0.07, 0.30);
    panel->setStrokeColor(0.79, 0.72, 1.0, 0.8);
    panel->setStrokeWidth(1.5);

    auto* close = d.newImageRect(editor_, kCloseImage, 26, 26);
    close->id = QStringLiteral("pairEditorClose_btn");
    close->setPos(cx + pw / 2 - 22, ptop + 22);
    makeButton(close, [this] { return editorCloseEnabled_; }, {}, [this] { cancelEditor(); });

    text(editor_, QStringLiteral("Give this"), cx, ptop + 40, 16, kRegular, QStringLiteral("pairEditorLine1"));
    auto* l2 = text(editor_, QStringLiteral("Pelorin"), cx, ptop + 64, 20, kSemiBold, QStringLiteral("pairEditorLine2"));
    l2->setFillColor(0.79, 0.72, 1.0);
    text(editor_, QStringLiteral("aFriendlyName"), cx, ptop + 88, 16, kRegular, QStringLiteral("pairEditorLine3"));
    auto* rule = d.newLine(editor_, cx - pw / 2 + 30, ptop + 108, cx + pw / 2 - 30, ptop + 108);
    rule->setStrokeColor(1, 1, 1, 0.45);
    rule->setStrokeWidth(1);

    plat::TextOptions so;
    so.text = serial;   // shown as it stands: a serial is no table key
    so.x = cx;
    so.y = ptop + 132;
    so.font = kLight;
    so.fontSize = 15;
    so.align = QStringLiteral("center");
    auto* serialTxt = d.newText(editor_, so);
    serialTxt->id = QStringLiteral("pairEditorSerial");
    serialTxt->setFillColor(0.85, 0.85, 0.95);

    plat::TextFieldOptions fo;
    fo.id = QStringLiteral("pairNameField");
    fo.x = cx;
    fo.y = ptop + 180;
    fo.width = pw - 48;
    fo.height = 38;
    fo.maxLength = SelectOrvellPopup::kMaxNameLength;
    fo.align = QStringLiteral("center");
    fo.font = kRegular;
    fo.fontSize = 17;
    const QJsonValue stored = names_.value(serial);
    // Only a stored string is filled in, so a device without a name starts with an empty field,
    // not with its serial.
    if (stored.isString()) fo.text = stored.toString();
    field_ = plat::TextField::create(*module_->deps_.keyboard, editor_, std::move(fo));

    auto* ok = d.newImageRect(editor_, kPairImages + QStringLiteral("ok.png"), 60, 34);
    ok->id = QStringLiteral("pairOk_btn");
    ok->setPos(cx, ptop + 250);
    makeButton(ok, [this] { return static_cast<bool>(editor_); }, {}, [this] { confirmName(); });

    module_->deps_.keyboard->setKeyboardFocus(field_);
}

void PairingScene::confirmName() {
    if (!editor_ || !module_) return;
    const QString name = nameField() ? nameField()->text() : QString();
    // Must come before removeEditor(), which clears editorSerial_ and field_.
    names_.insert(editorSerial_, name);   // an empty name too: the row shows the serial again
    plat::Storage& storage = module_->deps_.storage;
    const QString file = QString::fromLatin1(SelectOrvellPopup::kNamesFile);
    // A file that could not be read is kept beside the new one, never written over unseen.
    if (!storage.rewriteTable(names_, file))
        qCWarning(lcPairing) << "could not save" << SelectOrvellPopup::kNamesFile;
    removeEditor();
    // Rows take their labels when built, so they are rebuilt to show the new name. Without a list,
    // as when the devices vanished while the editor was open, the hint stays.
    if (list_) {
        list_->removeSelf();
        list_ = nullptr;
        buildRows();
    }
    closeEnabled_ = true;
    if (closeBtn_) closeBtn_->setAlpha(1);
}

void PairingScene::cancelEditor() {
    if (!editorCloseEnabled_) return;
    // Refuses a second tap during the delay; the name typed so far is not stored.
    editorCloseEnabled_ = false;
    later(SelectOrvellPopup::kCloseDelayMs, [this] {
        removeEditor();
        closeEnabled_ = true;
        if (closeBtn_) closeBtn_->setAlpha(1);
    });
}

// Takes the editor down on every way out. The keyboard focus is released while the field still
// exists, and editor_ must become null because row choice, triple tap and a new editor are refused
// as long as it is set.
void PairingScene::removeEditor() {
    if (module_ && field_ && field_->hasFocus()) module_->deps_.keyboard->setKeyboardFocus(nullptr);
    if (editor_) editor_->removeSelf();
    editor_ = nullptr;
    field_ = nullptr;
    editorSerial_.clear();
}

// --------------------------------------------------------------- hiding

void PairingScene::hide(const QString& phase) {
    // Cleans up at the start of hiding; hidden_ keeps destroy() and detach() from doing it twice.
    if (phase == QLatin1String("will") && module_ && !hidden_) finishHide();
}

void PairingScene::destroy() {
    // Covers a scene that is destroyed without having been told to hide.
    if (module_ && !hidden_) finishHide();
}

void PairingScene::finishHide() {
    // Set before anything else, so device-list events are ignored from here on.
    hidden_ = true;
    if (editor_) removeEditor();
    SelectOrvellPopup& m = *module_;
    if (m.open_ != this) return;   // a newer build of the overlay owns the shared fields
    m.open_ = nullptr;
    // The global group stays hidden when the current screen is "BS"; on other screens it comes
    // back.
    if (m.deps_.setVisibleGlobalGrp && m.deps_.state.curScreen != QLatin1String("BS"))
        m.deps_.setVisibleGlobalGrp(true);
    m.deviceListHook_.reset();
    m.deps_.state.selectDeviceToPair = false;
}

} // namespace headband
