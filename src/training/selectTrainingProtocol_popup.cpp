/*
 * Registers an overlay scene with the scene manager and runs it from build to close. The module
 * keeps the caller's callbacks in params_ and a list of living scenes; create() reads the patterns
 * and settings, takes a snapshot and builds the page. Ticks, minutes and the session kind are
 * saved as soon as they change, so cancelling writes the snapshot back instead of dropping a
 * draft. Every way of closing ends in finishHide(), which clears the callbacks, so anything that
 * needs them has to run earlier.
 */
#include "training/selectTrainingProtocol_popup.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/scenes.h"
#include "platform/widget_scroll.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcProtocol, "solvane.protocolChoice")

namespace training {

namespace {

const QString kRegular = QStringLiteral("Lexend-Regular.ttf");
const QString kMedium = QStringLiteral("Lexend-Medium.ttf");
const QString kCloseImage = QStringLiteral("images/popup_icons/close.png");
const QString kPresetKey = QStringLiteral("isPresetSession");
const QString kHelpKey = QStringLiteral("configureStartStopHelp");
const QString kDefaultLabel = QStringLiteral("Default");

constexpr double kPressScale = 0.8;
constexpr double kCheckSize = 45;
constexpr double kSliderWidth = 255;
constexpr double kMaxRows = 4;
constexpr double kMaxRowsTablet = 3.5;

// Compares the text as the row shows it, after the string table and the cut. Both words are
// shorter than kNameLength, so the cut cannot break the match.
bool isWarmUp(const QString& shown) {
    return shown == QLatin1String("Warm Up") || shown == QLatin1String("Stabilize");
}

tavrik::Color palette(const char* name, tavrik::Color fallback) {
    return tavrik::getColor(QString::fromLatin1(name)).value_or(std::move(fallback));
}

plat::Text* newLabel(plat::Display& d, plat::Group* parent, const QString& text, double size, const QString& font) {
    plat::TextOptions o;
    o.text = text;
    o.font = font;
    o.fontSize = size;
    auto* t = d.newText(parent, o);
    t->setFillColor(1, 1, 1);
    return t;
}

// Acts on a tap of a text as on the control beside it.
void onTextTap(plat::Text* text, std::function<void()> act) {
    text->addTapListener([act = std::move(act)](plat::TapEvent&) {
        act();
        return true;
    });
}

}   // namespace

// --------------------------------------------------------------- module

SelectTrainingProtocolPopup::Params SelectTrainingProtocolPopup::Params::forButton(tavrik::SpriteButton& button) {
    // The callbacks share a weak pointer, so they may outlast the button. Once it is gone the two
    // writers do nothing and the bounds come back empty, which sends the help bubble to its
    // fallback point.
    QPointer<tavrik::SpriteButton> b(&button);
    Params p;
    p.setStartLabel = [b](const QString& label) {
        if (b) b->setLabel(label);
    };
    p.showStartIdleLook = [b] {
        if (b) b->show(QStringLiteral("default"));
    };
    p.startButtonBounds = [b] { return b && b->sprite() ? b->sprite()->contentBounds() : QRectF(); };
    return p;
}

SelectTrainingProtocolPopup::SelectTrainingProtocolPopup(Deps deps) : deps_(std::move(deps)) {
    // The factory captures this, which is why the destructor has to replace it.
    deps_.scenes.registerScene(QString::fromLatin1(kName), [this] { return std::make_unique<ProtocolScene>(*this); });
}

SelectTrainingProtocolPopup::~SelectTrainingProtocolPopup() {
    // The scene manager may outlive this object: its scenes must not reach back here.
    const std::vector<ProtocolScene*> alive = scenes_;
    // Walks a copy because detach() erases the scene from scenes_, which would upset a loop over
    // the member itself.
    for (ProtocolScene* s : alive) s->detach();
    // From here on the name yields a null scene instead of calling into a destroyed module.
    deps_.scenes.registerScene(QString::fromLatin1(kName), [] { return std::unique_ptr<plat::Scene>(); });
}

QString SelectTrainingProtocolPopup::labelFor(bool isPresetSession) {
    return isPresetSession ? QStringLiteral("Preset Session") : QStringLiteral("Manual Session");
}

QString SelectTrainingProtocolPopup::shownName(const AppStrings& strings, const QString& name) {
    const QString text = strings.GetAppString(name);
    // A text of exactly 11 characters stays whole; one of 12 becomes 11 characters plus the dots,
    // 14 in all.
    return text.size() > kNameLength ? text.left(kNameLength) + QStringLiteral("...") : text;
}

int SelectTrainingProtocolPopup::minutesFor(int sliderValue) {
    const int v = std::clamp(sliderValue, 1, 100);
    // Integer division rounded up: 5 gives 9 / 5 = 1, 6 gives 10 / 5 = 2 and 100 gives 104 / 5 =
    // 20. The clamp turns 0 into 1, so the result is never 0 minutes.
    return (v + 4) / 5;
}

void SelectTrainingProtocolPopup::show(Params params) {
    // Stored before the overlay is requested, because create() already uses the idle look
    // callback.
    params_ = std::move(params);
    plat::SceneOptions opts;
    opts.isModal = true;
    opts.effect = QStringLiteral("fade");
    opts.time = kFadeMs;
    deps_.scenes.showOverlay(QString::fromLatin1(kName), opts);
}

void SelectTrainingProtocolPopup::hide() {
    // Without the check this call could close some other overlay that happens to be showing.
    if (isOpen()) deps_.scenes.hideOverlay(false, {}, 0);
}

void SelectTrainingProtocolPopup::dismiss() {
    if (!isOpen()) return;
    // Has to come before hide(): hiding leads to finishHide(), which empties params_ and with it
    // the callbacks used here.
    restoreIdleLabel();
    hide();
}

void SelectTrainingProtocolPopup::restoreIdleLabel() {
    // During a session the button's label and look belong to that session and stay untouched.
    if (sampling()) return;
    if (params_.setStartLabel) params_.setStartLabel(kDefaultLabel);
    if (params_.showStartIdleLook) params_.showStartIdleLook();
}

bool SelectTrainingProtocolPopup::isOpen() const {
    return deps_.scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kName);
}

// --------------------------------------------------------------- scene

ProtocolScene::ProtocolScene(SelectTrainingProtocolPopup& module) : module_(&module), scope_(module.deps_.scheduler) {
    // Membership in scenes_ is the sign that a scene is alive. The module's destructor and the
    // close alert's callback rely on it, and detach() ends it.
    module.scenes_.push_back(this);
}

ProtocolScene::~ProtocolScene() { detach(); }

// Runs from the scene's destructor or from the module's, whichever comes first; the null check
// makes the second call do nothing. finishHide() works through module_, so the pointer is cleared
// last.
void ProtocolScene::detach() {
    if (!module_) return;
    scope_.cancelAll();
    if (!hidden_) finishHide();
    std::erase(module_->scenes_, this);
    module_ = nullptr;
}

void ProtocolScene::create(plat::Group& view, const QVariantMap&) {
    SelectTrainingProtocolPopup& m = *module_;
    // Makes this scene the owner of the module's shared fields. An older scene that hides later
    // sees that open_ is no longer itself and leaves them alone.
    m.open_ = this;
    hidden_ = false;
    closing_ = false;
    radios_.clear();
    help_.reset();

    if (!m.sampling() && m.params_.showStartIdleLook) m.params_.showStartIdleLook();

    preset_ = m.deps_.settings.getBool(kPresetKey, true);
    rows_ = m.deps_.patterns.getAllPatterns();
    // Copies plain values, since the rows' handlers write straight into the pattern objects that
    // rows_ points to. cancelAndClose() compares against this copy.
    opened_ = Snapshot{};
    opened_.preset = preset_;
    opened_.baseLine = m.deps_.state.currentPattern.baseLine;
    for (const PatternPtr& p : rows_) opened_.rows.push_back({p->name, p->isSelected, p->time});

    build(view);
}

void ProtocolScene::show(const QString& phase, const QVariantMap&) {
    if (phase != QLatin1String("will") || !module_ || hidden_) return;
    SelectTrainingProtocolPopup& m = *module_;
    // The baseline group, then the bottom bar, above the overlay (in the
    // scene layer, under the alerts); they stay there after it closes.
    plat::Group& layer = m.deps_.scenes.sceneLayer();
    for (plat::Group* g : {m.deps_.state.baselineGrp.data(), m.deps_.state.bottomBarGrp.data()})
        if (g && !g->isRemoved()) layer.insert(g);
    applyMode();
    scrollToLastSelected();
    m.deps_.toolkit.checkOrvellReadyWithAlert();
    // An earlier bubble still recorded in the app state would make configureStartStopHelp() return
    // at once, so it is cleared first.
    removeHelp();
    configureStartStopHelp();
}

void ProtocolScene::build(plat::Group& view) {
    SelectTrainingProtocolPopup& m = *module_;
    plat::Display& d = m.deps_.display;
    const double w = d.contentWidth(), h = d.contentHeight(), cx = w / 2;
    const double top = d.safeTop;

    page_ = d.newGroup(&view);
    page_->id = QStringLiteral("protocolPage");

    auto* bg = d.newRect(page_, cx, h / 2, w, h);
    bg->id = QStringLiteral("protocolBg");
    const tavrik::Color indigo = palette("indigo", {0.29, 0.0, 0.51});
    bg->setFillColor(indigo[0], indigo[1], indigo[2]);
    // Both listeners report the event as handled, so presses on bare parts of the page do not
    // carry on to what lies beneath.
    bg->addTouchListener([](plat::TouchEvent&) { return true; });
    bg->addTapListener([](plat::TapEvent&) { return true; });

    // The close button: acts when the touch ends or is cancelled.
    auto* close = d.newImageRect(page_, kCloseImage, 40, 40);
    close->id = QStringLiteral("protocolClose_btn");
    close->setPos(w - 26, top + 26);
    QPointer<plat::Image> closeRef(close);
    close->addTouchListener([this, closeRef](plat::TouchEvent& e) {
        if (!closeRef || !module_) return true;
        plat::Display& disp = module_->deps_.display;
        if (e.phase == QLatin1String("began")) {
            // Taking the focus marks the touch as begun on this button. An end that arrives
            // without the focus is ignored, so a finger that slides in from elsewhere does not
            // close the overlay.
            disp.setFocus(closeRef, e.id);
            closeRef->setScale(kPressScale, kPressScale);
        } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
            if (disp.focus() != closeRef) return true;
            disp.setFocus(nullptr, e.id);
            closeRef->setScale(1, 1);
            onCloseReleased();
        }
        return true;
    });

    auto* title = newLabel(d, page_, m.deps_.strings.GetAppString(QStringLiteral("CustomiseYourSession")), 22, kMedium);
    title->id = QStringLiteral("protocolTitle");
    // Centred in the room left of the close button.
    title->setPos((close->x() - 20) / 2, close->y());

    const tavrik::Color purple = palette("mediumPurple", {0.58, 0.44, 0.86});
    const double radioY = top + 72;
    buildRadios(page_, radioY);
    const double upperLine = radioY + 28;
    auto* rule = d.newLine(page_, 0, upperLine, w, upperLine);
    rule->id = QStringLiteral("protocolRuleTop");
    rule->setStrokeColor(purple[0], purple[1], purple[2]);
    rule->setStrokeWidth(2);

    plat::Group* bar = m.deps_.state.bottomBarGrp.data();
    // Follows the real top edge of the bottom bar when there is one with some height. Otherwise
    // the edge is computed: height 480, no safe inset and a bar of 50 give 430.
    const double barTop = bar && !bar->isRemoved() && bar->contentBounds().height() > 0
                              ? bar->contentBounds().top()
                              : h - d.safeBottom - m.layout_.bottomBarHeight;
    const double lowerLine = barTop - 2;
    auto* rule2 = d.newLine(page_, 0, lowerLine, w, lowerLine);
    rule2->id = QStringLiteral("protocolRuleBottom");
    rule2->setStrokeColor(purple[0], purple[1], purple[2]);
    rule2->setStrokeWidth(2);

    // The list: at most 4 rows (3.5 on a tablet), fewer when there are fewer patterns.
    const double listTop = upperLine + 2;
    // On a screen 480 high with no safe insets and a bar of 50, the list starts at 102 and the
    // lower line is at 428. Four rows ask for 340 and are cut to the 326 available; two rows take
    // 170.
    const double shown = std::min<double>(m.layout_.isiPad ? kMaxRowsTablet : kMaxRows, double(rows_.size()));
    // The floor of 1 keeps the height positive when there are no patterns at all.
    double listHeight = std::max(1.0, shown * SelectTrainingProtocolPopup::kRowHeight);
    // Here the number of rows does not matter: the list fills the room down to the lower line,
    // less half the bottom inset.
    if (m.layout_.isAndroid) listHeight = std::max(1.0, lowerLine - d.safeBottom / 2 - listTop);
    // Never under the bottom bar.
    listHeight = std::max(1.0, std::min(listHeight, lowerLine - listTop));

    plat::TableViewOptions to;
    to.id = QStringLiteral("protocolList");
    to.left = 0;
    to.top = listTop;
    to.width = w;
    to.height = listHeight;
    to.rowHeight = SelectTrainingProtocolPopup::kRowHeight;
    to.background = Qt::transparent;
    to.noLines = true;
    to.onRowRender = [this](plat::RowRenderEvent& e) { renderRow(e.row, e.index, e.width); };
    list_ = plat::TableView::create(d, page_, to);
    // Inserts one empty row per pattern, in the order of rows_. The content comes from
    // renderRow(), which maps a row's index back to its pattern.
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        plat::RowOptions ro;
        ro.rowColor = Qt::transparent;
        ro.overColor = Qt::transparent;
        list_->insertRow(ro);
    }
}

void ProtocolScene::buildRadios(plat::Group* page, double y) {
    plat::Display& d = module_->deps_.display;
    const double cx = d.contentWidth() / 2;
    // The two switches share a group of their own: turning one on turns the other off.
    plat::Group* radios = d.newGroup(page);
    radios->id = QStringLiteral("protocolRadios");
    struct Choice {
        const char* id;
        const char* label;
        bool preset;
        double x;
    };
    for (const Choice& c : {Choice{"protocolPreset", "Preset", true, cx - 80}, Choice{"protocolManual", "Manual", false, cx + 20}}) {
        plat::SwitchOptions so;
        so.id = QString::fromLatin1(c.id);
        so.style = QStringLiteral("radio");
        so.x = c.x;
        so.y = y;
        so.initialState = c.preset == preset_;
        const bool preset = c.preset;
        so.onRelease = [this, preset](plat::SwitchEvent& e) {
            // Only the switch that ends up on reports a mode, so one change of the pair leads to
            // one setMode() call.
            if (e.isOn) setMode(preset);
        };
        plat::Switch* sw = plat::Switch::create(d, radios, so);
        radios_.push_back(sw);
        auto* label = newLabel(d, page, module_->deps_.strings.GetAppString(QString::fromLatin1(c.label)), 18, kRegular);
        label->id = QString::fromLatin1(c.id) + QStringLiteral("Txt");
        label->setAnchor(0, 0.5);
        label->setPos(c.x + 20, y);
        QPointer<plat::Switch> ref(sw);
        onTextTap(label, [this, ref, preset] {
            // Checked before the switch is touched: while a cancel is pending, the label must not
            // show a mode that setMode() would refuse.
            if (!ref || !ref->isEnabled() || closing_) return;
            ref->setState(true);
            setMode(preset);
        });
    }
}

void ProtocolScene::renderRow(plat::Group* row, int index, double width) {
    // Row indexes start at 1, hence index - 1 below. The module check covers a row rendered after
    // detach().
    if (!module_ || index < 1 || index > rows_.size()) return;
    SelectTrainingProtocolPopup& m = *module_;
    plat::Display& d = m.deps_.display;
    tavrik::TavrikLib& tk = m.deps_.toolkit;
    const PatternPtr pattern = rows_[index - 1];
    const QString n = QString::number(index);
    const double rowH = SelectTrainingProtocolPopup::kRowHeight;

    // The check box: the pattern takes part in preset runs.
    auto tick = [this, pattern](bool on) {
        if (!module_) return;
        // Writes the pattern object as well as the store, because scrollToLastSelected() and
        // cancelAndClose() read the tick from the object.
        pattern->isSelected = on;
        module_->deps_.patterns.setPatternSelected(pattern->name, on);
    };
    tavrik::CheckBox* box = tk.createCheckBox(
        row, pattern->isSelected, QStringLiteral("protocolCheck_") + n,
        [tick](const tavrik::CheckBoxEvent& e) { tick(e.isOn); }, kCheckSize);
    box->object()->setPos(8 + kCheckSize / 2, 6 + kCheckSize / 2);

    const QString shown = SelectTrainingProtocolPopup::shownName(m.deps_.strings, pattern->name);
    auto* name = newLabel(d, row, shown, 20, kRegular);
    name->id = QStringLiteral("protocolName_") + n;
    name->setAnchor(0, 0.5);
    name->setPos(8 + kCheckSize + 10, 6 + kCheckSize / 2);
    QPointer<tavrik::CheckBox> boxRef(box);
    onTextTap(name, [boxRef, tick] {
        if (!boxRef) return;
        // Flips the box first and then passes on the state it reads back, so that the store and
        // the box agree.
        boxRef->setState(!boxRef->isOn);
        tick(boxRef->isOn);
    });

    if (isWarmUp(shown)) {
        plat::TextOptions o;
        o.text = QStringLiteral("Data Is Not Saved\n...tap for more info");
        o.font = kRegular;
        o.fontSize = 10;
        auto* note = d.newText(row, o);
        note->id = QStringLiteral("protocolNote_") + n;
        note->setFillColor(1, 1, 0);
        note->setAnchor(0, 0.5);
        // Placed after the name's measured width, so the note has to be created once the name has
        // its text and font.
        note->setPos(name->x() + name->width() + 12, name->y());
        onTextTap(note, [this] {
            if (!module_) return;
            tavrik::AlertOptions a;
            a.title = QStringLiteral("Stabilize");
            a.message1 = QStringLiteral(
                "Data is not saved.\n\nUse the Stabilize preset to allow both yourself and the headband sensors to "
                "stabilize before commencing a session.");
            a.button1 = QStringLiteral("Ok");
            a.largeText = true;
            a.tall = true;
            module_->deps_.toolkit.showAlert(a);
        });
    }

    // "Time:" and the minutes slider with its value in white.
    const double sliderY = 6 + kCheckSize + 17;
    auto* timeTxt = newLabel(d, row, m.deps_.strings.GetAppString(QStringLiteral("Time")) + QStringLiteral(":"), 14,
                             kRegular);
    timeTxt->id = QStringLiteral("protocolTime_") + n;
    timeTxt->setAnchor(0, 0.5);
    timeTxt->setPos(4, sliderY);
    auto* valueTxt = newLabel(d, row, QString::number(pattern->time), 15, kRegular);
    valueTxt->id = QStringLiteral("protocolMinutes_") + n;
    valueTxt->setAnchor(0, 0.5);
    QPointer<plat::Text> valueRef(valueTxt);
    auto onSlide = [this, pattern, valueRef](const tavrik::SliderEvent& e) {
        if (!module_ || !e.target) return;
        const int minutes = SelectTrainingProtocolPopup::minutesFor(e.value);
        // Snaps the knob to whole minutes: a value of 43 gives 9 minutes and moves to 45, and 0
        // gives 1 minute and moves to 5.
        e.target->setValue(minutes * 5);
        if (valueRef) valueRef->setText(QString::number(minutes));
        // During the drag only the knob and the number change. The pattern and the store are
        // written once, when the finger lifts.
        if (e.phase == QLatin1String("ended")) {
            pattern->time = minutes;
            module_->deps_.patterns.setPatternTime(pattern->name, minutes);
        }
    };
    // Five slider steps make a minute, so 7 minutes start at 35. The clamp holds a time above 20
    // minutes at the right end, while the number beside it still shows the stored time.
    tavrik::Slider* slider = tk.createSlider(row, std::clamp(pattern->time * 5, 0, 100),
                                             QStringLiteral("protocolSlider_") + n, onSlide, kSliderWidth);
    // The position is the slider's centre: just after the "Time:" text, but at least 20 from the
    // row's right edge. In a row 320 wide the centre is at most 320 - 20 - 127.5 = 172.5.
    const double sliderX = std::min(width - 20 - kSliderWidth / 2, timeTxt->x() + timeTxt->width() + 6 + kSliderWidth / 2);
    slider->group()->setPos(sliderX, sliderY);
    // The toolkit's own value text is replaced by the white one above.
    if (slider->valueTxt) slider->valueTxt->removeSelf();
    valueTxt->setPos(sliderX + kSliderWidth / 2 + 2, sliderY);

    if (index < rows_.size()) {
        auto* sep = d.newLine(row, 10, rowH - 1, width - 10, rowH - 1);
        sep->id = QStringLiteral("protocolSeparator_") + n;
        sep->setStrokeColor(0.65, 0.26, 0.85);
        sep->setStrokeWidth(2);
    }
}

void ProtocolScene::setMode(bool preset) {
    // Ignoring the current mode avoids needless saves. Ignoring changes while closing keeps a late
    // tap from altering what cancelAndClose() is about to put back.
    if (!module_ || closing_ || preset == preset_) return;
    SelectTrainingProtocolPopup& m = *module_;
    // Set before applyMode(), which takes the visibility of the list and the baseline group from
    // this field.
    preset_ = preset;
    applyMode();
    if (m.params_.setStartLabel) m.params_.setStartLabel(SelectTrainingProtocolPopup::labelFor(preset));
    if (!m.deps_.settings.set(kPresetKey, preset)) qCWarning(lcProtocol) << "could not save the settings record";
}

// Exactly one of the two views is shown: the pattern list for a preset session, the baseline group
// for a manual one. It uses module_ unchecked, so callers must have tested it.
void ProtocolScene::applyMode() {
    if (list_) list_->group()->setVisible(preset_);
    if (plat::Group* g = module_->deps_.state.baselineGrp.data()) g->setVisible(!preset_);
}

void ProtocolScene::scrollToLastSelected() {
    if (!list_) return;
    // Among the rows within the list's visible height, the last ticked one goes to the top.
    int target = 1;
    const double visible = list_->viewHeight();
    for (int i = 1; i <= int(rows_.size()); ++i) {
        // Compares the row's top edge, so a row that is only partly visible still counts. With a
        // height of 326, rows 1 to 4 qualify (the fourth starts at 255). Ticks on 1 and 3 scroll
        // to 3; a single tick on 5 leaves the list at row 1.
        if ((i - 1) * SelectTrainingProtocolPopup::kRowHeight >= visible) break;
        if (rows_[i - 1]->isSelected) target = i;
    }
    list_->scrollToIndex(target, 0);
}

void ProtocolScene::onCloseReleased() {
    if (!module_ || closing_) return;
    tavrik::AlertOptions a;
    a.title = QStringLiteral("Orvell");
    a.message1 = QStringLiteral("CANCELLING CUSTOMIZE SESSION");
    a.message2 = QStringLiteral("Your Changes Wont Be Saved");
    a.button1 = QStringLiteral("Ok");
    a.largeText = true;
    a.warning = true;
    // The alert lives in the top layer and may outlive this scene: the
    // module, which outlives its scenes, tells whether this one is still there.
    a.onComplete = [this, mod = module_](const tavrik::ButtonRelease&) {
        // Only compares addresses, using the captured module pointer. No member of this scene may
        // be read before the search has found it, since the scene could already be destroyed.
        if (std::find(mod->scenes_.begin(), mod->scenes_.end(), this) == mod->scenes_.end()) return;
        if (!module_ || hidden_) return;
        // From "Ok" until the delayed close, this blocks mode changes and a second alert.
        closing_ = true;
        // Delayed through scope_, so hiding or detaching the scene in the meantime cancels the
        // call.
        scope_.performWithDelay(SelectTrainingProtocolPopup::kCloseDelayMs, [this] { cancelAndClose(); });
    };
    module_->deps_.toolkit.showAlert(a);
}

void ProtocolScene::cancelAndClose() {
    // A scene that has been replaced by a newer one must not write its old snapshot over the newer
    // one's choices.
    if (!module_ || module_->open_ != this) return;
    SelectTrainingProtocolPopup& m = *module_;
    // What the alert promised: the choices made here are not kept.
    if (!m.sampling()) {
        Patterns& store = m.deps_.patterns;
        for (const Snapshot::Row& r : opened_.rows) {
            // Rows are matched by name, and only values that differ are written, so an unchanged
            // pattern causes no store call.
            const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const PatternPtr& p) { return p->name == r.name; });
            if (it == rows_.end()) continue;
            if ((*it)->isSelected != r.selected) {
                (*it)->isSelected = r.selected;
                store.setPatternSelected(r.name, r.selected);
            }
            if ((*it)->time != r.time) {
                (*it)->time = r.time;
                store.setPatternTime(r.name, r.time);
            }
        }
        // Compares with the saved setting, not with preset_, so what counts is the value on record
        // at this moment.
        if (m.deps_.settings.getBool(kPresetKey, true) != opened_.preset &&
            !m.deps_.settings.set(kPresetKey, opened_.preset))
            qCWarning(lcProtocol) << "could not save the settings record";
        if (m.deps_.state.currentPattern.baseLine != opened_.baseLine && m.deps_.state.setSkillLevelSlider)
            m.deps_.state.setSkillLevelSlider(opened_.baseLine);
    }
    // Comes last, because dismissing hides the scene and gives up the shared fields. During a
    // session the block above is skipped and dismiss() leaves the label alone too.
    m.dismiss();
}

void ProtocolScene::configureStartStopHelp() {
    if (!module_) return;
    SelectTrainingProtocolPopup& m = *module_;
    // A missing key counts as true, so the help appears until the user ticks it away. A bubble
    // already recorded in the app state also prevents a second one.
    if (!m.deps_.settings.getBool(kHelpKey, true) || m.deps_.state.configureHelpPopup) return;
    scope_.performWithDelay(SelectTrainingProtocolPopup::kHelpDelayMs, [this] {
        // Tested again because the scene may have been hidden, or another bubble opened, during
        // the delay.
        if (!module_ || hidden_ || module_->deps_.state.configureHelpPopup) return;
        SelectTrainingProtocolPopup& mod = *module_;
        plat::Display& d = mod.deps_.display;
        QRectF button = mod.params_.startButtonBounds ? mod.params_.startButtonBounds() : QRectF();
        // isNull() means both width and height are zero, as when the button is gone or no bounds
        // callback was given.
        if (button.isNull()) button = QRectF(d.contentWidth() / 2, d.contentHeight() - d.safeBottom, 0, 0);
        plat::Group* bar = mod.deps_.state.bottomBarGrp.data();
        if (!bar || bar->isRemoved()) bar = page_.data();
        if (!bar) return;
        tavrik::ToolTipOptions o;
        o.parent = bar;
        // The bubble becomes a child of the bar, so the point in content units is converted to the
        // bar's own coordinates.
        const QPointF point = bar->contentToLocal(button.center().x(), button.bottom());
        o.x = point.x();
        o.y = point.y();
        o.vertical = true;
        o.title = QStringLiteral("Start Session Now");
        o.checkText = QStringLiteral("Don't show again");
        o.buttonLabel = QStringLiteral("Ok");
        // The bubble lives in the bottom bar: its box reaches only the settings record.
        o.onCheck = [&settings = mod.deps_.settings](const tavrik::CheckBoxEvent& e) {
            // Inverted on purpose: ticking "Don't show again" stores false under a key that means
            // the help is wanted.
            if (!settings.set(kHelpKey, !e.isOn)) qCWarning(lcProtocol) << "could not save the settings record";
        };
        help_ = mod.deps_.toolkit.showToolTipAlert(o);
        if (help_ && help_->group) {
            help_->group->id = QStringLiteral("protocolHelp");
            help_->group->toFront();
            // Recorded in the app state so that a later opening can find this bubble and remove
            // it.
            mod.deps_.state.configureHelpPopup = help_->group.data();
        }
    });
}

void ProtocolScene::removeHelp() {
    if (!module_) return;
    AppState& st = module_->deps_.state;
    // Removes whichever bubble the app state records, even one from another scene. finishHide()
    // therefore first checks that the recorded bubble is its own.
    if (st.configureHelpPopup) st.configureHelpPopup->removeSelf();
    st.configureHelpPopup = nullptr;
    help_.reset();
}

// --------------------------------------------------------------- hiding

void ProtocolScene::hide(const QString& phase) {
    // hide(), destroy() and detach() can all follow one another for the same scene; hidden_ lets
    // only the first of them do the work.
    if (phase == QLatin1String("will") && module_ && !hidden_) finishHide();
}

void ProtocolScene::destroy() {
    if (module_ && !hidden_) finishHide();
}

// Needs a valid module_, which each caller checks. The flag and the cancelled timers come first,
// so no delayed close or help bubble can fire for a hidden scene.
void ProtocolScene::finishHide() {
    hidden_ = true;
    scope_.cancelAll();
    SelectTrainingProtocolPopup& m = *module_;
    // Done even when a newer scene has taken over; that scene sets the visibility again in its own
    // applyMode() when it shows.
    if (plat::Group* g = m.deps_.state.baselineGrp.data()) g->setVisible(false);
    if (m.open_ != this) return;   // a newer build owns the shared fields
    m.open_ = nullptr;
    m.params_ = {};   // the next opening brings its own
    // The bubble points at the start of a session; it goes with the choice.
    if (help_ && help_->group && m.deps_.state.configureHelpPopup == help_->group) removeHelp();
}

} // namespace training
