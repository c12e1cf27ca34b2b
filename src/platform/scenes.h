#pragma once
// Screens and overlays as scenes. A scene builds its display objects into
// its view group in create(), and is told when it is about to show or hide
// ("will") and when the change is over ("did"). One scene is current; one
// overlay may sit above it, optionally modal (a full-screen layer under the
// overlay swallows touches meant for the screen below).
//
// Layers on the stage, bottom to top: the scene layer (views of scenes and
// the overlay), then the top layer, kept above the scenes for things that
// must stay on top whatever screen shows (alerts, toasts, the busy overlay).
//
// Every phase runs through the Dispatcher. A scene change asked for while a
// phase of another change runs is carried out right after that change.
#include "platform/display.h"
#include "platform/scope.h"
#include "platform/transition.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace plat {

class SceneManager;

class Scene {
public:
    virtual ~Scene() = default;
    // Builds the scene's objects into view. Called again after the view was recycled.
    virtual void create(Group& view, const QVariantMap& params) {}
    // phase "will" before the change's effect, "did" after it.
    virtual void show(const QString& phase, const QVariantMap& params) {}
    virtual void hide(const QString& phase) {}
    // The view is about to be removed (recycling or removeScene).
    virtual void destroy() {}

    Group* view() const { return view_.data(); }
    QString name() const { return name_; }
    SceneManager* manager() const { return manager_; }

private:
    QPointer<Group> view_;
    QString name_;
    SceneManager* manager_ = nullptr;
    friend class SceneManager;
};

struct SceneOptions {
    QString effect;             // "", "fade", "crossFade", "fromRight", "fromLeft", "fromTop", "fromBottom",
                                // "slideLeft", "slideRight", "slideUp", "slideDown"; others: none
    int time = 500;             // ms of the whole effect
    QVariantMap params;         // handed to create and show
    bool isModal = false;       // overlays: block touches to the scene below
};

class SceneManager {
public:
    using Factory = std::function<std::unique_ptr<Scene>()>;

    // Both must outlive the manager.
    SceneManager(Display& display, Transitions& transitions);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void registerScene(const QString& name, Factory factory);
    bool hasScene(const QString& name) const { return factories_.count(name) > 0; }

    // false when the name is unknown or already the current scene.
    bool gotoScene(const QString& name, SceneOptions opts = {});
    bool showOverlay(const QString& name, SceneOptions opts = {});
    // recycle: keep the scene object (its view is removed either way).
    bool hideOverlay(bool recycle = false, const QString& effect = {}, int time = 500);

    // "current", "previous" or "overlay"; empty when there is none.
    QString getSceneName(const QString& which) const;
    Scene* getScene(const QString& name) const;          // a loaded scene, or null
    Scene* currentScene() const { return getScene(current_); }
    Scene* overlayScene() const { return getScene(overlay_); }

    // Removes a scene's view (destroy is called) and, unless recycleOnly, the scene object.
    // The current scene and the overlay are not removed.
    bool removeScene(const QString& name, bool recycleOnly = false);
    // Recycles the views of every scene that is not showing.
    void removeHidden(bool recycleOnly = false);
    // When set, a scene's view is recycled once another scene has been shown.
    bool recycleOnSceneChange = false;

    Group& sceneLayer() const { return *sceneLayer_; }
    Group& topLayer() const { return *topLayer_; }

    bool isChanging() const { return change_ != nullptr; }
    // Ends a running effect at once, with its "did" phases.
    void finishChange();

private:
    struct Change;
    Scene* load(const QString& name);
    bool ensureView(Scene* s, const QVariantMap& params);
    void recycle(Scene* s);
    void discard(const QString& name);
    void phase(const char* where, const std::function<void()>& fn);
    void defer(std::function<void()> fn);
    void startEffect(Change& c);
    void completeScene(Change& c);
    void completeOverlayShow(Change& c);
    void completeOverlayHide(Change& c);
    void stepDone(int serial);
    void raiseTopLayer();

    Display& display_;
    Group* sceneLayer_ = nullptr;
    Group* topLayer_ = nullptr;
    QPointer<Rect> blocker_;          // swallows touches while an effect runs
    QPointer<Rect> modal_;            // under a modal overlay
    std::map<QString, Factory> factories_;
    std::map<QString, std::unique_ptr<Scene>> loaded_;
    std::vector<std::unique_ptr<Scene>> graveyard_;   // deleted once the current callback is over
    QString current_, previous_, overlay_;
    std::unique_ptr<Change> change_;
    int phaseDepth_ = 0;
    int changeSerial_ = 0;
    Scope scope_;   // the deferred changes and the effects' transitions
};

} // namespace plat
