/*
 * Registers a factory for the hint's overlay scene and builds that scene: a dark veil, a picture
 * and a transparent closing area over it. The module and its scenes point at each other, and
 * detach() cuts that link whichever of them goes first. From create() until the hide or the
 * detach, open_ names the showing scene, the bottom bar stays hidden and the AppState flag stays
 * true.
 */
#include "headband/shakeToPair_popup.h"

#include "core/AppState.h"
#include "platform/scenes.h"

namespace headband {

class ShakeToPairPopup::Scene : public plat::Scene {
public:
    explicit Scene(ShakeToPairPopup& module) : module_(&module) { module.scenes_.push_back(this); }
    ~Scene() override { detach(); }
    // Runs from the scene's destructor and from the module's; the null module_ makes a second call
    // do nothing. finishHide() has to come before module_ is cleared, because it works through
    // that pointer.
    void detach() {
        if (!module_) return;
        if (module_->open_ == this) finishHide();
        std::erase(module_->scenes_, this);
        module_ = nullptr;
    }

    void create(plat::Group& view, const QVariantMap&) override {
        ShakeToPairPopup& m = *module_;
        plat::Display& d = m.deps_.display;
        m.open_ = this;
        if (m.deps_.setVisibleGlobalGrp) m.deps_.setVisibleGlobalGrp(false);
        m.deps_.state.shakeToPairPopup = true;

        const double w = d.contentWidth(), h = d.contentHeight();
        auto* veil = d.newRect(&view, w / 2, h / 2, w, h);
        veil->id = QStringLiteral("shakeVeil");
        veil->setFillColor(0, 0, 0, 0.7);
        veil->addTouchListener([](plat::TouchEvent&) { return true; });
        veil->addTapListener([](plat::TapEvent&) { return true; });

        auto* pic = d.newImageRect(&view, QStringLiteral("images/popup-image.png"), w, w * kPictureAspect);
        pic->id = QStringLiteral("shakeImage");
        pic->setPos(w / 2, h / 2);

        const QRectF spot = m.closeSpot();
        auto* area = d.newRect(&view, spot.center().x(), spot.center().y(), spot.width(), spot.height());
        area->id = QStringLiteral("shakeClose_area");
        area->setFillColor(0, 0, 0, 0);
        // The area is drawn fully transparent, so it is marked hit-testable to receive touches all
        // the same.
        area->hitTestable = true;
        QPointer<plat::Rect> self(area);
        area->addTouchListener([this, self](plat::TouchEvent& e) {
            if (!self || !module_) return true;
            plat::Display& disp = module_->deps_.display;
            if (e.phase == QLatin1String("began")) {
                // With the focus taken, the end of the touch is delivered here even after the
                // finger has slid off, hence the bounds check below.
                disp.setFocus(self, e.id);
            } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
                // A touch that did not begin on the area never took the focus, so its end is
                // ignored.
                if (disp.focus() != self) return true;
                disp.setFocus(nullptr, e.id);
                // A cancelled touch gives up the focus but closes nothing. The scene name is
                // compared because hideOverlay acts on whichever overlay is showing.
                if (e.phase == QLatin1String("ended") && self->contentBounds().contains(QPointF(e.x, e.y)) &&
                    module_->deps_.scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kName))
                    module_->deps_.scenes.hideOverlay(false, {}, 0);
            }
            return true;
        });
    }

    void hide(const QString& phase) override {
        if (phase == QLatin1String("will") && module_ && module_->open_ == this) finishHide();
    }

private:
    void finishHide() {
        ShakeToPairPopup& m = *module_;
        m.open_ = nullptr;
        // Shown again whatever the page, the study page too.
        if (m.deps_.setVisibleGlobalGrp) m.deps_.setVisibleGlobalGrp(true);
        m.deps_.state.shakeToPairPopup = false;
    }
    ShakeToPairPopup* module_;
};

ShakeToPairPopup::ShakeToPairPopup(Deps deps) : deps_(std::move(deps)) {
    deps_.scenes.registerScene(QString::fromLatin1(kName), [this] { return std::make_unique<Scene>(*this); });
}

ShakeToPairPopup::~ShakeToPairPopup() {
    // Works on a copy, since each detach() erases its scene from scenes_.
    const std::vector<Scene*> alive = scenes_;
    for (Scene* s : alive) s->detach();
    // Replaces the factory that captured this module with one that yields no scene.
    deps_.scenes.registerScene(QString::fromLatin1(kName), [] { return std::unique_ptr<plat::Scene>(); });
}

void ShakeToPairPopup::show() {
    plat::SceneOptions opts;
    opts.isModal = true;
    opts.time = 0;
    deps_.scenes.showOverlay(QString::fromLatin1(kName), opts);
}

QRectF ShakeToPairPopup::closeSpot() const {
    const double w = deps_.display.contentWidth(), h = deps_.display.contentHeight();
    const double picH = w * kPictureAspect;
    // On a 480 x 320 screen the picture is about 270 high, so the centre is (48, 254.5) and the
    // spot spans x 18 to 78.
    const QPointF c(w * 0.1, h / 2 + 0.35 * picH);
    return {c.x() - kSpotWidth / 2, c.y() - kSpotHeight / 2, kSpotWidth, kSpotHeight};
}

} // namespace headband
