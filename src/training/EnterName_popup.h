#pragma once
// The pattern name entry "Save Brain Pattern": saves the pattern in use
// under a name the user types. A new name (no pattern of that name, ignoring
// case) appends a copy of the current slot ("currentPattern.json") under
// that name to the pattern list; the name of a stored writable pattern
// replaces that pattern with the pattern in use after "Yes"; the names of the
// factory presets are refused with an alert, and the user may type another.
//
// It is a modal overlay registered under kName (shown without parameters,
// sliding in from the right over 500 ms: the settings overlay's "Save New
// Pattern" opens it). Every end path closes it 100 ms later. It keeps
// nothing after it closes.
//
// What it writes: the pattern list (through the store), the settings key
// lastNormalPattern after a new name, the name of AppState::currentPattern
// after an overwrite, and the chart page's pattern title (the main screen's
// AppState::updatePatternText). After a new name the pattern in use and the
// current slot keep their old name; only the title shows the new one.
#include "platform/scenes.h"
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <vector>

class AppStrings;
class SettingsData;
struct AppState;

namespace plat {
class Keyboard;
class TextField;
} // namespace plat

namespace tavrik {
class TavrikLib;
}

namespace training {

class Patterns;

class EnterNamePopup {
public:
    static constexpr const char* kName = "EnterName_popup";
    static constexpr int kSlideMs = 500;
    static constexpr int kCloseDelayMs = 100;
    static constexpr double kPanelHeight = 140;
    static constexpr double kCloseSize = 35;
    static constexpr double kSaveHeight = 40;

    struct Deps {
        plat::Display& display;
        plat::Scheduler& scheduler;
        plat::SceneManager& scenes;
        plat::Keyboard& keyboard;
        AppState& state;              // currentPattern, updatePatternText
        SettingsData& settings;       // lastNormalPattern
        const AppStrings& strings;
        Patterns& patterns;
        tavrik::TavrikLib& toolkit;   // the alerts
    };

    explicit EnterNamePopup(Deps deps);
    ~EnterNamePopup();
    EnterNamePopup(const EnterNamePopup&) = delete;
    EnterNamePopup& operator=(const EnterNamePopup&) = delete;

    // Shows the overlay modally, sliding in from the right.
    void show();
    bool isOpen() const;

    // --- for tests: the open overlay's field and its "Save" ---
    plat::TextField* field() const;
    void save();

private:
    class Scene;
    Deps deps_;
    Scene* open_ = nullptr;
    std::vector<Scene*> scenes_;   // every scene object alive
};

} // namespace training
