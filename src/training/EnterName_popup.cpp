/*
 * Builds a modal overlay in which the user names a pattern and stores it, with alerts for names
 * already taken. EnterNamePopup registers a factory with the scene manager; each Scene it makes
 * enters itself in scenes_ and, once created, becomes open_, which field() and save() go through.
 * The Save button runs onSave, which adds the pattern, refuses the name or asks before
 * overwriting, and the paths that finish go through the delayed close(). detach() cuts the link
 * between a scene and its popup, whichever of them ends first.
 */
#include "training/EnterName_popup.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/native_text.h"
#include "training/patterns.h"

#include <QLoggingCategory>
#include <memory>

Q_LOGGING_CATEGORY(lcEnterName, "solvane.enterName")

namespace training {

namespace {

const QString kRegular = QStringLiteral("Lexend-Regular.ttf");
const QString kMedium = QStringLiteral("Lexend-Medium.ttf");
const QString kCloseImage = QStringLiteral("images/popup_icons/close.png");
constexpr double kPressScale = 0.8;

} // namespace

class EnterNamePopup::Scene : public plat::Scene {
public:
    explicit Scene(EnterNamePopup& module) : module_(&module), scope_(module.deps_.scheduler) {
        module.scenes_.push_back(this);
    }
    ~Scene() override { detach(); }

    // Runs from the scene's destructor and from ~EnterNamePopup; a second call finds module_ null
    // and returns. module_ is cleared last, since dropFocus() and the list updates still need it.
    void detach() {
        if (!module_) return;
        scope_.cancelAll();
        dropFocus();
        if (module_->open_ == this) module_->open_ = nullptr;
        std::erase(module_->scenes_, this);
        module_ = nullptr;
    }

    void create(plat::Group& view, const QVariantMap&) override {
        EnterNamePopup& m = *module_;
        m.open_ = this;
        // Without this, a scene object created a second time after close() would ignore Save and
        // the close button.
        closing_ = false;
        build(view);
    }

    void hide(const QString& phase) override {
        // Only the "will" phase counts. The scene stays in scenes_ because the object is still
        // alive, so the popup's destructor can still detach it.
        if (phase != QLatin1String("will") || !module_) return;
        dropFocus();
        if (module_->open_ == this) module_->open_ = nullptr;
    }

    plat::TextField* field() const { return field_.data(); }

    void onSave() {
        if (!module_ || closing_ || !field_) return;
        EnterNamePopup& m = *module_;
        // Focus goes before the empty check, so Save on an empty field leaves the popup open with
        // the field unfocused.
        dropFocus();
        const QString t = field_->text();
        if (t.isEmpty()) return;
        Patterns& store = m.deps_.patterns;
        if (!store.patternExists(t)) {
            // The new record starts from the stored slot, not from AppState::currentPattern. Its
            // index is one past the present count: with 12 patterns it gets 13.
            Pattern p = store.loadCurrentPattern();
            p.name = t;
            p.index = store.getPatternCount() + 1;
            store.addPatternFromPattern(std::make_shared<Pattern>(p));
            if (m.deps_.state.updatePatternText) m.deps_.state.updatePatternText(t);
            // A failed write is only logged: the pattern is already in the list, and the popup
            // closes as usual.
            if (!m.deps_.settings.set(QStringLiteral("lastNormalPattern"), t))
                qCWarning(lcEnterName) << "could not save the settings record";
            close();
            return;
        }

        // The field is hidden while the alert is up. Only the refusal below shows it again; both
        // answers to the overwrite question close the popup, so there it stays hidden.
        field_->host()->setVisible(false);
        tavrik::AlertOptions o;
        o.title = QStringLiteral("Alert");
        o.message1 = QString();
        o.largeText = true;
        o.warning = true;
        QPointer<plat::TextField> field(field_);
        if (store.isPatternReadOnly(t)) {
            o.message2 = QStringLiteral("Cannot overwrite\nFactory Presets");
            o.button1 = QStringLiteral("Ok");
            o.onComplete = [this, field](const tavrik::ButtonRelease&) {
                if (!module_ || !field) return;
                // Empties the field for another name; closing_ is still false, so the next Save
                // runs in full.
                field->setText(QString());
                field->host()->setVisible(true);
                module_->deps_.keyboard.setKeyboardFocus(field);
            };
        } else {
            o.message2 = QStringLiteral("Pattern %1  Exists\n Overwrite?").arg(t);
            o.button1 = QStringLiteral("Yes");
            o.button2 = QStringLiteral("No");
            o.tall = true;
            o.onComplete = [this, t](const tavrik::ButtonRelease& r) {
                if (!module_) return;
                if (r.id == 1) overwrite(t);
                close();
            };
        }
        m.deps_.toolkit.showAlert(o);
    }

private:
    // Name and read-only mark are set on the pattern in use before it is copied, so the stored
    // record and AppState agree. The record to replace is looked up by name, so t must be in the
    // store already; onSave calls this only after patternExists(t) was true.
    void overwrite(const QString& t) {
        EnterNamePopup& m = *module_;
        AppState& st = m.deps_.state;
        st.currentPattern.name = t;
        // The pattern is the user's now, even when a factory pattern was in
        // use: it never takes the factory's read-only mark.
        st.currentPattern.readOnly = false;
        Patterns& store = m.deps_.patterns;
        // The list keeps records of its own: it gets a copy of the pattern in use.
        store.updatePatternAtIndex(store.getPatternIndex(t), std::make_shared<Pattern>(st.currentPattern));
        if (st.updatePatternText) st.updatePatternText(t);
    }

    // closing_ is set at once, so a second Save or close press during the delay does nothing.
    void close() {
        if (closing_ || !module_) return;
        closing_ = true;
        scope_.performWithDelay(kCloseDelayMs, [this] {
            if (!module_) return;
            plat::SceneManager& scenes = module_->deps_.scenes;
            // Another scene may hold the overlay by the time the delay ends, so it is hidden only
            // while it is still this one.
            if (scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kName)) scenes.hideOverlay(false, {}, 0);
        });
    }

    void dropFocus() {
        if (module_ && field_ && field_->hasFocus()) module_->deps_.keyboard.setKeyboardFocus(nullptr);
    }

    // A touch on obj that ends inside it runs act; pressed, look() shows it.
    void makeButton(plat::DisplayObject* obj, std::function<void(bool pressed)> look, std::function<void()> act) {
        QPointer<plat::DisplayObject> self(obj);
        obj->addTouchListener([this, self, look, act](plat::TouchEvent& e) {
            if (!self || !module_) return true;
            plat::Display& d = module_->deps_.display;
            if (e.phase == QLatin1String("began")) {
                d.setFocus(self, e.id);
                look(true);
            } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
                // An end without a start on this object, such as a finger that slid onto it, is
                // ignored.
                if (d.focus() != self) return true;
                // Focus and look are restored before act() runs, and also when the touch was
                // cancelled or released outside, where act() is left out.
                d.setFocus(nullptr, e.id);
                look(false);
                if (e.phase == QLatin1String("ended") && self->contentBounds().contains(QPointF(e.x, e.y))) act();
            }
            return true;
        });
    }

    void build(plat::Group& view) {
        EnterNamePopup& m = *module_;
        plat::Display& d = m.deps_.display;
        const double w = d.contentWidth(), h = d.contentHeight(), cx = w / 2;

        auto* veil = d.newRect(&view, cx, h / 2, w, h);
        veil->id = QStringLiteral("enterNameVeil");
        veil->setFillColor(1, 1, 1, 0.6);
        // The veil's listeners do nothing, so a tap outside the panel does not close the popup.
        veil->addTouchListener([](plat::TouchEvent&) { return true; });
        veil->addTapListener([](plat::TapEvent&) { return true; });

        // On a 320 by 480 screen the panel is 256 wide, its middle at y 144 and its top at 74;
        // title, field and Save bar then sit at 96, 136 and 194.
        const double pw = w * 0.8, ph = kPanelHeight, cy = h * 0.3;
        const double top = cy - ph / 2, right = cx + pw / 2;
        auto* panel = d.newRect(&view, cx, cy, pw, ph);
        panel->id = QStringLiteral("enterNamePanel");
        panel->setFillColor(0.65, 0.26, 0.85);

        plat::TextOptions to;
        to.text = m.deps_.strings.GetAppString(QStringLiteral("SaveBrainPattern"));
        to.font = kMedium;
        to.fontSize = 17;
        to.align = QStringLiteral("center");
        auto* title = d.newText(&view, to);
        title->id = QStringLiteral("enterNameTitle");
        title->setFillColor(1, 1, 1);
        title->setPos(cx, top + 22);

        plat::TextFieldOptions fo;
        fo.id = QStringLiteral("enterNameField");
        fo.x = cx;
        fo.y = top + 62;
        fo.width = w * 0.6;
        fo.height = 30;
        fo.placeholder = QStringLiteral("Enter Pattern Name");
        fo.font = kRegular;
        fo.fontSize = 15;
        field_ = plat::TextField::create(m.deps_.keyboard, &view, std::move(fo));

        auto* save = d.newGroup(&view);
        save->id = QStringLiteral("enterNameSave_btn");
        auto* fill = d.newRoundedRect(save, cx, top + ph - kSaveHeight / 2, pw, kSaveHeight, 4);
        fill->id = QStringLiteral("enterNameSaveBg");
        fill->setFillColor(0.54, 0.12, 0.75);
        plat::TextOptions so;
        so.text = m.deps_.strings.GetAppString(QStringLiteral("Save"));
        so.font = kRegular;
        so.fontSize = 18;
        so.align = QStringLiteral("center");
        auto* label = d.newText(save, so);
        label->setFillColor(1, 1, 1);
        label->setPos(cx, top + ph - kSaveHeight / 2);
        QPointer<plat::Rect> fillP(fill);
        // The listener sits on the bar, not on the group or the label, so the button's area is the
        // full panel width by kSaveHeight.
        makeButton(fill, [fillP](bool pressed) {
            if (fillP) fillP->setAlpha(pressed ? 0.5 : 1);
        }, [this] { onSave(); });

        auto* closeBtn = d.newImageRect(&view, kCloseImage, kCloseSize, kCloseSize);
        closeBtn->id = QStringLiteral("enterNameClose_btn");
        closeBtn->setPos(right - kCloseSize / 2 - 3, top + kCloseSize / 2 + 3);
        QPointer<plat::Image> closeP(closeBtn);
        makeButton(closeBtn, [closeP](bool pressed) {
            if (closeP) closeP->setScale(pressed ? kPressScale : 1, pressed ? kPressScale : 1);
        }, [this] { close(); });
    }

    EnterNamePopup* module_;
    QPointer<plat::TextField> field_;
    bool closing_ = false;
    plat::Scope scope_;   // the delayed close
};

EnterNamePopup::EnterNamePopup(Deps deps) : deps_(std::move(deps)) {
    // The factory captures this, so the destructor has to replace it with one that yields no
    // scene.
    deps_.scenes.registerScene(QString::fromLatin1(kName), [this] { return std::make_unique<Scene>(*this); });
}

EnterNamePopup::~EnterNamePopup() {
    // detach() erases from scenes_, so the loop walks a copy.
    const std::vector<Scene*> alive = scenes_;
    for (Scene* s : alive) s->detach();
    deps_.scenes.registerScene(QString::fromLatin1(kName), [] { return std::unique_ptr<plat::Scene>(); });
}

void EnterNamePopup::show() {
    plat::SceneOptions opts;
    opts.isModal = true;
    opts.effect = QStringLiteral("fromRight");
    opts.time = kSlideMs;
    deps_.scenes.showOverlay(QString::fromLatin1(kName), opts);
}

// Asks the scene manager, not open_, so a close() still waiting out its delay does not yet make
// this false.
bool EnterNamePopup::isOpen() const {
    return deps_.scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kName);
}

plat::TextField* EnterNamePopup::field() const { return open_ ? open_->field() : nullptr; }

void EnterNamePopup::save() {
    if (open_) open_->onSave();
}

} // namespace training
