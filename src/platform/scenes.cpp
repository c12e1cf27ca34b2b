/*
 * Creates scenes on demand and moves between them and an overlay, with optional tweened effects.
 * gotoScene(), showOverlay() and hideOverlay() each record a Change in change_, run the "will"
 * phases and call startEffect(). When the tweens have reported through stepDone(), or at once if
 * there is no effect, finishChange() takes the Change out and the matching complete function puts
 * the views at rest and runs the "did" phases. A request that meets a change under way is deferred
 * if a phase is running; otherwise it finishes that change first.
 */
#include "platform/scenes.h"

#include <optional>

namespace plat {

namespace {
// Start and end states of an effect, positions in content widths/heights.
struct EffectSpec {
    bool sequential = false;     // the old view leaves first, then the new one comes
    // False leaves the old view in place while the new one slides over it. Read only for a scene
    // change that is not sequential.
    bool moveOld = false;
    double oldAlpha = 1, oldX = 0, oldY = 0;   // where the old view goes
    double newAlpha = 1, newX = 0, newY = 0;   // where the new view comes from
};

// Maps an effect name to its end points. For slideLeft d is 1: the new view starts at newX 1, one
// content width to the right, and the old one ends at oldX -1, one width to the left. Y grows
// downwards, so fromBottom starts at 1. An empty or unknown name gives nullopt, which
// startEffect() treats as no effect.
std::optional<EffectSpec> effectSpec(const QString& e) {
    EffectSpec s;
    if (e == QLatin1String("fade") || e == QLatin1String("crossFade")) {
        s.sequential = e == QLatin1String("fade");
        s.moveOld = true;
        s.oldAlpha = 0;
        s.newAlpha = 0;
    } else if (e == QLatin1String("fromRight")) {
        s.newX = 1;
    } else if (e == QLatin1String("fromLeft")) {
        s.newX = -1;
    } else if (e == QLatin1String("fromTop")) {
        s.newY = -1;
    } else if (e == QLatin1String("fromBottom")) {
        s.newY = 1;
    } else if (e == QLatin1String("slideLeft") || e == QLatin1String("slideRight")) {
        const double d = e == QLatin1String("slideLeft") ? 1 : -1;
        s.moveOld = true;
        s.oldX = -d;
        s.newX = d;
    } else if (e == QLatin1String("slideUp") || e == QLatin1String("slideDown")) {
        const double d = e == QLatin1String("slideUp") ? 1 : -1;
        s.moveOld = true;
        s.oldY = -d;
        s.newY = d;
    } else {
        return std::nullopt;
    }
    return s;
}

// Restores the rest state, opaque and at the origin, which an effect that was cut short may not
// have reached.
void resetView(Group* v) {
    if (!v) return;
    v->setAlpha(1);
    v->setPos(0, 0);
}
} // namespace

// The one change under way. Scenes are held by name and looked up again on completion, so one that
// is gone by then gives null and not a dangling pointer. ShowOverlay fills only to, HideOverlay
// only from.
struct SceneManager::Change {
    enum Kind { Goto, ShowOverlay, HideOverlay } kind = Goto;
    // Unique for each change, so that a late tween callback can tell that its change is over.
    int serial = 0;
    QString from, to;
    SceneOptions opts;
    bool recycle = false;
    // Reports that stepDone() still waits for. Two tweens chained one after the other count as
    // one.
    int pending = 0;
    std::vector<TransitionHandle> tweens;
};

SceneManager::SceneManager(Display& display, Transitions& transitions)
    : display_(display), scope_(display.scheduler(), transitions) {
    sceneLayer_ = display_.newGroup();
    sceneLayer_->id = QStringLiteral("sceneLayer");
    topLayer_ = display_.newGroup();
    topLayer_->id = QStringLiteral("topLayer");

    auto swallow = [](Rect* r) {
        r->setFillColor(0, 0, 0, 0);
        r->addTouchListener([](TouchEvent&) { return true; });
        r->addTapListener([](TapEvent&) { return true; });
    };
    const double w = display_.contentWidth(), h = display_.contentHeight();
    // Centred on the content and three times its size: with a width of 320 it spans x from -320 to
    // 640, a full content width past either side.
    blocker_ = display_.newRect(sceneLayer_, w / 2, h / 2, w * 3, h * 3);
    blocker_->id = QStringLiteral("sceneChangeBlocker");
    swallow(blocker_);
    blocker_->setVisible(false);
}

SceneManager::~SceneManager() = default;

void SceneManager::registerScene(const QString& name, Factory factory) { factories_[name] = std::move(factory); }

QString SceneManager::getSceneName(const QString& which) const {
    if (which == QLatin1String("current")) return current_;
    if (which == QLatin1String("previous")) return previous_;
    if (which == QLatin1String("overlay")) return overlay_;
    return {};
}

Scene* SceneManager::getScene(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    auto it = loaded_.find(name);
    return it == loaded_.end() ? nullptr : it->second.get();
}

// phaseDepth_ is a count because phases can nest. While it is above zero, a request that finds
// change_ set is deferred. The callers' lambdas hold locals by reference, so this relies on run()
// calling fn before it returns.
void SceneManager::phase(const char* where, const std::function<void()>& fn) {
    ++phaseDepth_;
    display_.dispatcher().run(where, fn);
    --phaseDepth_;
}

void SceneManager::defer(std::function<void()> fn) { scope_.later(std::move(fn)); }

Scene* SceneManager::load(const QString& name) {
    if (Scene* s = getScene(name)) return s;
    auto f = factories_.find(name);
    if (f == factories_.end()) return nullptr;
    std::unique_ptr<Scene> s;
    // A copy, so that registering the same name from within the factory cannot replace the
    // function while it runs.
    auto factory = f->second;
    display_.dispatcher().run("scene", [&] { s = factory(); });
    // Nothing is stored when the factory yields no scene, so the next request tries it again.
    if (!s) return nullptr;
    s->name_ = name;
    s->manager_ = this;
    Scene* raw = s.get();
    loaded_[name] = std::move(s);
    return raw;
}

// Gives the scene a view if it has none. view_ is set before create() so that the scene can
// already use view() there. It is a QPointer, so the last line gives false if create() deleted the
// group. With an existing view create() is skipped and params reach the scene only through show().
bool SceneManager::ensureView(Scene* s, const QVariantMap& params) {
    if (s->view()) return true;
    Group* v = display_.newGroup(sceneLayer_);
    v->id = s->name();
    s->view_ = v;
    phase("scene", [&] { s->create(*v, params); });
    return s->view() != nullptr;
}

// destroy() runs while the view still exists. The view is then read again, since destroy() may
// have removed it. The scene object stays loaded, and the next ensureView() builds a new view.
void SceneManager::recycle(Scene* s) {
    if (!s || !s->view()) return;
    phase("scene", [&] { s->destroy(); });
    if (Group* v = s->view()) v->removeSelf();
    s->view_ = nullptr;
}

// From here on getScene() gives null for the name and load() would make a new object, while the
// old one lives on in graveyard_ until the deferred call. Raw Scene pointers held across a phase,
// as in completeScene(), depend on that delay.
void SceneManager::discard(const QString& name) {
    auto it = loaded_.find(name);
    if (it == loaded_.end()) return;
    // The scene may be on the stack (its own button hid it): delete it later.
    graveyard_.push_back(std::move(it->second));
    loaded_.erase(it);
    defer([this] { graveyard_.clear(); });
}

void SceneManager::raiseTopLayer() { topLayer_->toFront(); }

// Returns true for a deferred request as well, so true does not prove that the scene will change:
// the checks below run only when the deferred call comes.
bool SceneManager::gotoScene(const QString& name, SceneOptions opts) {
    if (change_) {
        if (phaseDepth_ > 0) {
            defer([this, name, opts] { gotoScene(name, opts); });
            return true;
        }
        finishChange();
    }
    if (name.isEmpty() || name == current_ || (!factories_.count(name) && !loaded_.count(name))) return false;
    // No effect and a time of 0 make startEffect() complete the hiding within this call, so the
    // overlay is gone, "did" phase included, before the new change is set up.
    if (!overlay_.isEmpty()) hideOverlay(false, {}, 0);

    Scene* next = load(name);
    if (!next || !ensureView(next, opts.params)) return false;
    Scene* prev = currentScene();

    change_ = std::make_unique<Change>();
    change_->serial = ++changeSerial_;
    change_->kind = Change::Goto;
    change_->from = current_;
    change_->to = name;
    change_->opts = opts;

    Group* nv = next->view();
    // An earlier effect may have left the view faded, shifted or hidden.
    resetView(nv);
    nv->setVisible(true);
    nv->toFront();
    raiseTopLayer();

    // The names switch between the two phases: during the old scene's hide() current_ still names
    // it, and during the new scene's show() current_ is already the new name.
    if (prev) phase("scene", [&] { prev->hide(QStringLiteral("will")); });
    previous_ = current_;
    current_ = name;
    phase("scene", [&] { next->show(QStringLiteral("will"), opts.params); });
    // A phase may have called finishChange(), which leaves change_ null and no effect to start.
    if (change_) startEffect(*change_);
    return true;
}

// Follows the steps of gotoScene(), but current_ and previous_ stay as they are and the scene
// below is told nothing. Asking for the overlay already showing hides it first and then shows it
// afresh.
bool SceneManager::showOverlay(const QString& name, SceneOptions opts) {
    if (change_) {
        if (phaseDepth_ > 0) {
            defer([this, name, opts] { showOverlay(name, opts); });
            return true;
        }
        finishChange();
    }
    if (name.isEmpty() || (!factories_.count(name) && !loaded_.count(name))) return false;
    if (!overlay_.isEmpty()) hideOverlay(false, {}, 0);

    Scene* s = load(name);
    if (!s || !ensureView(s, opts.params)) return false;
    if (opts.isModal) {
        const double w = display_.contentWidth(), h = display_.contentHeight();
        // Goes in before the overlay's view is brought to the front, so it ends up below the
        // overlay and above the current scene.
        modal_ = display_.newRect(sceneLayer_, w / 2, h / 2, w * 3, h * 3);
        modal_->id = QStringLiteral("modalLayer");
        modal_->setFillColor(0, 0, 0, 0);
        modal_->addTouchListener([](TouchEvent&) { return true; });
        modal_->addTapListener([](TapEvent&) { return true; });
    }
    Group* v = s->view();
    resetView(v);
    v->setVisible(true);
    v->toFront();
    raiseTopLayer();
    overlay_ = name;

    change_ = std::make_unique<Change>();
    change_->serial = ++changeSerial_;
    change_->kind = Change::ShowOverlay;
    change_->to = name;
    change_->opts = opts;
    phase("scene", [&] { s->show(QStringLiteral("will"), opts.params); });
    if (change_) startEffect(*change_);
    return true;
}

// overlay_ keeps its name until completeOverlayHide(), so the overlay still counts as showing
// during hide("will") and the effect.
bool SceneManager::hideOverlay(bool recycle, const QString& effect, int time) {
    if (change_) {
        if (phaseDepth_ > 0) {
            defer([this, recycle, effect, time] { hideOverlay(recycle, effect, time); });
            return true;
        }
        finishChange();
    }
    Scene* s = overlayScene();
    if (!s) return false;
    change_ = std::make_unique<Change>();
    change_->serial = ++changeSerial_;
    change_->kind = Change::HideOverlay;
    change_->from = overlay_;
    change_->recycle = recycle;
    change_->opts.effect = effect;
    change_->opts.time = time;
    phase("scene", [&] { s->hide(QStringLiteral("will")); });
    if (change_) startEffect(*change_);
    return true;
}

// Starts the tweens, or completes the change on the spot when there is nothing to animate. change_
// owns c, so c must not be used after finishChange() returns.
void SceneManager::startEffect(Change& c) {
    const auto spec = effectSpec(c.opts.effect);
    const int time = c.opts.time;
    if (!spec || time <= 0) {
        finishChange();
        return;
    }
    blocker_->setVisible(true);
    // In front of the views in the scene layer, but still below the top layer.
    blocker_->toFront();
    const double w = display_.contentWidth(), h = display_.contentHeight();
    const int serial = c.serial;
    // Captures the serial and not c, because the callback may come when that Change no longer
    // exists.
    auto done = [this, serial](DisplayObject*) { stepDone(serial); };
    auto home = [](int ms, std::function<void(DisplayObject*)> then) {
        return TransitionParams{.time = ms, .props = {{Prop::Alpha, 1}, {Prop::X, 0}, {Prop::Y, 0}}, .onComplete = then};
    };
    auto away = [&](int ms, double a, double x, double y, std::function<void(DisplayObject*)> then) {
        return TransitionParams{.time = ms, .props = {{Prop::Alpha, a}, {Prop::X, x * w}, {Prop::Y, y * h}}, .onComplete = then};
    };

    switch (c.kind) {
    case Change::Goto: {
        Scene* prev = getScene(c.from);
        Group* ov = prev ? prev->view() : nullptr;
        Group* nv = getScene(c.to)->view();
        nv->setAlpha(spec->newAlpha);
        nv->setPos(spec->newX * w, spec->newY * h);
        if (spec->sequential) {
            // A time of 500 gives 250 ms to each view. A time of 1 would halve to 0 and is raised
            // to 1.
            const int half = std::max(1, time / 2);
            if (ov) {
                c.pending = 1;
                // The new view's tween starts only when the old view's ends, and only the second
                // one reports to stepDone(), so pending is 1.
                c.tweens.push_back(scope_.to(ov, away(half, spec->oldAlpha, spec->oldX, spec->oldY,
                                                            [this, serial, nv, half, home, done](DisplayObject*) {
                                                                // The change may have been finished or replaced
                                                                // while the old view was leaving.
                                                                if (!change_ || change_->serial != serial) return;
                                                                change_->tweens.push_back(scope_.to(nv, home(half, done)));
                                                            })));
            } else {
                // With no old view, as for the first scene, the new one starts at once and still
                // takes only half the time.
                c.pending = 1;
                c.tweens.push_back(scope_.to(nv, home(half, done)));
            }
        } else {
            c.pending = 1;
            c.tweens.push_back(scope_.to(nv, home(time, done)));
            if (ov && spec->moveOld) {
                // Both tweens report, so the change ends with the second report.
                c.pending = 2;
                c.tweens.push_back(scope_.to(ov, away(time, spec->oldAlpha, spec->oldX, spec->oldY, done)));
            }
        }
        break;
    }
    case Change::ShowOverlay: {
        Group* v = getScene(c.to)->view();
        v->setAlpha(spec->newAlpha);
        v->setPos(spec->newX * w, spec->newY * h);
        c.pending = 1;
        c.tweens.push_back(scope_.to(v, home(time, done)));
        break;
    }
    case Change::HideOverlay: {
        Group* v = getScene(c.from)->view();
        c.pending = 1;
        // An overlay leaves towards the place its effect would bring it from: with fromRight newX
        // is 1, so it moves one width to the right.
        c.tweens.push_back(scope_.to(v, away(time, spec->newAlpha, spec->newX, spec->newY, done)));
        break;
    }
    }
}

// Ignores reports from tweens of an earlier change, which would otherwise lower the count of the
// present one.
void SceneManager::stepDone(int serial) {
    if (!change_ || change_->serial != serial) return;
    if (--change_->pending > 0) return;
    finishChange();
}

void SceneManager::finishChange() {
    if (!change_) return;
    // Taken out before the "did" phases run, so that these can start a new change and a nested
    // finishChange() returns at once.
    std::unique_ptr<Change> c = std::move(change_);
    for (TransitionHandle t : c->tweens) scope_.cancel(t);
    if (blocker_) blocker_->setVisible(false);
    switch (c->kind) {
    case Change::Goto: completeScene(*c); break;
    case Change::ShowOverlay: completeOverlayShow(*c); break;
    case Change::HideOverlay: completeOverlayHide(*c); break;
    }
}

void SceneManager::completeScene(Change& c) {
    Scene* prev = getScene(c.from);
    Scene* next = getScene(c.to);
    if (prev && prev->view() && c.from != current_) {
        resetView(prev->view());
        prev->view()->setVisible(false);
    }
    if (next && next->view()) {
        resetView(next->view());
        next->view()->setVisible(true);
    }
    if (prev) phase("scene", [&] { prev->hide(QStringLiteral("did")); });
    if (next) phase("scene", [&] { next->show(QStringLiteral("did"), c.opts.params); });
    // The "did" phases may have gone back to the old scene, shown it as an overlay or begun
    // another change. Its view may be in use then and is kept.
    if (recycleOnSceneChange && !c.from.isEmpty() && c.from != current_ && c.from != overlay_ && !change_)
        recycle(getScene(c.from));
}

void SceneManager::completeOverlayShow(Change& c) {
    Scene* s = getScene(c.to);
    if (!s) return;
    resetView(s->view());
    phase("scene", [&] { s->show(QStringLiteral("did"), c.opts.params); });
}

void SceneManager::completeOverlayHide(Change& c) {
    Scene* s = getScene(c.from);
    if (s && s->view()) s->view()->setVisible(false);
    // The modal layer and the overlay's name are cleared before hide("did"), so that a scene may
    // show another overlay from there.
    if (modal_) modal_->removeSelf();
    modal_ = nullptr;
    if (overlay_ == c.from) overlay_.clear();
    if (s) phase("scene", [&] { s->hide(QStringLiteral("did")); });
    // The overlay's view goes either way; the scene object unless it is recycled.
    if (s && overlay_ != c.from && getScene(c.from) == s) {
        // Skipped when hide("did") has shown this overlay again or removed its scene object.
        recycle(s);
        if (!c.recycle) discard(c.from);
    }
}

// Also refuses both scenes of a running change, as the effect is still moving their views. A scene
// that isn't loaded gives false too.
bool SceneManager::removeScene(const QString& name, bool recycleOnly) {
    if (name == current_ || name == overlay_) return false;
    if (change_ && (name == change_->from || name == change_->to)) return false;
    Scene* s = getScene(name);
    if (!s) return false;
    recycle(s);
    if (!recycleOnly) discard(name);
    return true;
}

void SceneManager::removeHidden(bool recycleOnly) {
    // Names are gathered first because removeScene() can erase from loaded_, which would break the
    // walk. It also passes over the scenes in use.
    std::vector<QString> names;
    for (const auto& [n, s] : loaded_) names.push_back(n);
    for (const QString& n : names) removeScene(n, recycleOnly);
}

} // namespace plat
