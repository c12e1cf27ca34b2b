#pragma once
// The pairing overlay: the headbands the plugin has discovered, each row
// showing the friendly name the user gave it (or its serial), a tap on a row
// to pair with it, an edit button per row to rename it, a close button that
// stops discovery, and a triple tap on the instruction line that switches to
// the plugin's simulated headband.
//
// The friendly names live in "orvDevicesName.json" in the documents folder:
// one JSON object, serial -> name, loaded each time the overlay is built and
// saved whole after each confirmed name. Names are values in that file and
// never become part of a path.
//
// The module object (owned by the app context) registers the overlay scene
// with the scene manager under kName and is what the headband link calls:
// show() when the plugin enters pairing mode, hide() when it leaves it. While
// the overlay is open it publishes AppState::updateDeviceList (the refresh
// the headband link calls on each device-list event) and sets
// AppState::selectDeviceToPair.
#include "platform/display.h"
#include "platform/hook.h"
#include "platform/scenes.h"
#include "platform/scheduler.h"
#include "platform/scope.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

struct AppState;
class AppStrings;

namespace plat {
class OrvBluetooth;
class Keyboard;
class Storage;
class TextField;
}

namespace headband {

class PairingScene;

class SelectOrvellPopup {
public:
    static constexpr const char* kName = "selectOrvell_popup";
    static constexpr const char* kNamesFile = "orvDevicesName.json";
    static constexpr int kCloseDelayMs = 100;    // every close waits this long after the touch
    static constexpr int kMaxNameLength = 24;    // characters the name editor takes

    struct Deps {
        plat::Display& display;
        plat::Scheduler& scheduler;
        plat::SceneManager& scenes;
        plat::Storage& storage;
        plat::OrvBluetooth& plugin;
        AppState& state;
        const AppStrings& strings;
        // The display's keyboard the name field takes the focus from (the
        // platform's); null: the overlay keeps a keyboard of its own.
        plat::Keyboard* keyboard = nullptr;
        // The headband object's deviceListCsv; empty: the refresh uses the text it is handed.
        std::function<QString()> deviceListCsv;
        // The toolkit's setVisibleGlobalGrp (the main screen's bottom bar); may be empty.
        std::function<void(bool visible)> setVisibleGlobalGrp;
        // Shows or hides the top bar's simulated-headband mark; may be empty.
        std::function<void(bool visible)> setSimulatorMarkVisible;
    };
    explicit SelectOrvellPopup(Deps deps);
    ~SelectOrvellPopup();
    SelectOrvellPopup(const SelectOrvellPopup&) = delete;
    SelectOrvellPopup& operator=(const SelectOrvellPopup&) = delete;

    // Opens the overlay, modally (a fresh build each time).
    void show();
    // Hides it when it is the overlay showing; otherwise does nothing.
    void hide();
    bool isOpen() const;
    // The open overlay, or null.
    PairingScene* scene() const { return open_; }

    // The names record: the file's object, empty when it is missing or not an object.
    static QJsonObject loadNames(const plat::Storage& storage);
    // The friendly name of a serial, or the serial when it has none (or only blanks).
    static QString labelFor(const QJsonObject& names, const QString& serial);

    const Deps& deps() const { return deps_; }

private:
    friend class PairingScene;
    Deps deps_;
    std::unique_ptr<plat::Keyboard> ownKeyboard_;
    PairingScene* open_ = nullptr;   // the scene between create and hide
    plat::HookHandle deviceListHook_;   // the open scene's AppState::updateDeviceList
    std::vector<PairingScene*> scenes_;   // every scene object alive, open or on its way out
};

class PairingScene : public plat::Scene {
public:
    explicit PairingScene(SelectOrvellPopup& module);
    ~PairingScene() override;

    void create(plat::Group& view, const QVariantMap& params) override;
    void hide(const QString& phase) override;
    void destroy() override;

    // The refresh: rebuilds the list from the headband object's deviceListCsv.
    void updateDeviceList(const QString& deviceListCsv);

    // --- read-outs for tests ---
    const QStringList& serials() const { return serials_; }
    const QJsonObject& names() const { return names_; }
    bool hasList() const { return !list_.isNull(); }
    bool isEditorOpen() const { return !editor_.isNull(); }
    QString editorSerial() const { return editorSerial_; }
    plat::TextField* nameField() const { return field_.data(); }
    bool isCloseEnabled() const { return closeEnabled_; }

    // Forgets the module (it is going away before the scene manager).
    void detach();

private:
    struct ButtonLook;
    void buildPage(plat::Group& view);
    void showSwitchOnHint(bool visible);
    void buildRows();
    void onRowChosen(const QString& serial);
    void onClose();
    void onTripleTap();
    void closeSoon();
    void openEditor(const QString& serial);
    void confirmName();
    void cancelEditor();
    void removeEditor();
    void finishHide();
    // Makes obj act on a touch that begins and ends on it; it shrinks to 0.8 while held.
    void makeButton(plat::DisplayObject* obj, std::function<bool()> enabled, std::function<void()> onPress,
                    std::function<void()> onRelease, std::function<void()> onCancel = {});
    plat::Text* text(plat::Group* parent, const QString& key, double x, double y, double size,
                     const QString& font, const QString& id);
    void startPairingAnimation();
    plat::TimerHandle later(int ms, std::function<void()> fn);

    SelectOrvellPopup* module_;
    QJsonObject names_;
    QStringList serials_;
    QPointer<plat::Group> page_;
    QPointer<plat::Group> listLayer_;
    QPointer<plat::Group> list_;
    QPointer<plat::Group> editorLayer_;
    QPointer<plat::Group> editor_;
    QPointer<plat::TextField> field_;
    QPointer<plat::DisplayObject> closeBtn_;
    QPointer<plat::DisplayObject> hintImage_;
    QPointer<plat::DisplayObject> hintText_;
    QRectF panel_;
    QString editorSerial_;
    bool closeEnabled_ = true;
    bool editorCloseEnabled_ = true;
    bool editPressed_ = false;
    bool closing_ = false;          // a close has been asked for: further choices are ignored
    bool hidden_ = false;
    plat::Scope scope_;   // the delayed closes; they end with the scene or when it forgets the module
};

} // namespace headband
