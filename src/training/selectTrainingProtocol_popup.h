#pragma once
// The protocol choice overlay "Customize Your Session": before a session the
// user picks a preset run (the ticked patterns one after another, each for
// its minutes) or a manual session with the current pattern at a baseline
// set on the main screen's baseline slider. The overlay starts nothing: the
// main screen's bottom bar stays above it, and the user's next press of the
// start/stop button starts the session whose kind the overlay wrote into the
// button's label.
//
// The seam with the main screen (the start/stop handler):
//   - On a press with the label "Default" and the headband ready, the main
//     screen calls show(Params::forButton(button)) (or a Params of its own)
//     and right after sets the label to labelFor(isPresetSession).
//   - While open, the overlay writes the label "Preset Session" / "Manual
//     Session" as the user switches the kind, and the settings key
//     isPresetSession, each pattern's isSelected and time (through the
//     pattern store) as they change; in manual mode the user sets the
//     baseline on the main screen's slider (AppState::baselineGrp), which
//     the overlay lifts above itself and shows.
//   - The next press reads the label; a start closes the overlay with
//     hide(). The home and app settings buttons close it with dismiss(),
//     which puts the label back to "Default" while no session runs.
//   - AppState::baselineGrp and AppState::bottomBarGrp are the main screen's
//     groups; the overlay moves both into the scene layer above itself (they
//     stay there after it closes, out of the main screen's view, so the main
//     screen removes them itself when it goes) and hides the baseline group
//     whenever it hides. Either may be absent.
//   - The app owns the module (App::protocolPopup()); hand the main screen a
//     reference to it.
//
// The close button asks first ("CANCELLING CUSTOMIZE SESSION" / "Your
// Changes Wont Be Saved") and, after "Ok", keeps its word: the kind, the
// ticks, the minutes and the baseline go back to what they were when the
// overlay opened (saved again), the label to "Default", and the overlay
// closes. A session start, the home button and the settings button keep
// the changes.
//
// Tapping the text beside a radio switch or a check box acts like tapping
// the switch or the box.
#include "platform/scenes.h"
#include "platform/scope.h"
#include "platform/widget_scroll.h"
#include "training/patterns.h"

#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class AppStrings;
class SettingsData;
struct AppState;

namespace tavrik {
class CheckBox;
class SpriteButton;
class TavrikLib;
struct ToolTip;
} // namespace tavrik

namespace training {

class ProtocolScene;

class SelectTrainingProtocolPopup {
public:
    static constexpr const char* kName = "selectTrainingProtocol_popup";
    static constexpr int kFadeMs = 100;          // the show's fade
    static constexpr int kCloseDelayMs = 100;    // after the close alert's "Ok"
    static constexpr int kHelpDelayMs = 100;     // before the "Start Session Now" bubble
    static constexpr double kRowHeight = 85;
    static constexpr int kNameLength = 11;       // characters of a longer name shown before "..."

    struct Deps {
        plat::Display& display;
        plat::Scheduler& scheduler;
        plat::SceneManager& scenes;
        AppState& state;
        SettingsData& settings;              // isPresetSession, configureStartStopHelp
        const AppStrings& strings;
        Patterns& patterns;
        tavrik::TavrikLib& toolkit;          // alert, tooltip, readiness check, check box, slider
        std::function<bool()> isSampling;    // the headband object's isSampling; empty: never
    };

    // The device flags and bar height the layout follows (known after start-up's display set-up).
    struct Layout {
        bool isiPad = false;                 // 3.5 rows show in place of 4
        bool isAndroid = false;              // the list reaches down to the line above the bottom bar
        double bottomBarHeight = 50;         // used while AppState::bottomBarGrp is absent
    };

    // What the overlay needs of the start/stop button while it is open.
    struct Params {
        // Writes the button's label.
        std::function<void(const QString& label)> setStartLabel;
        // Gives the button its idle look "default".
        std::function<void()> showStartIdleLook;
        // The button's bounds in content units (the help bubble points at the
        // middle of its lower edge); empty: the bottom middle of the screen.
        std::function<QRectF()> startButtonBounds;

        // The three for a toolkit sprite button (held weakly).
        static Params forButton(tavrik::SpriteButton& button);
    };

    explicit SelectTrainingProtocolPopup(Deps deps);
    ~SelectTrainingProtocolPopup();
    SelectTrainingProtocolPopup(const SelectTrainingProtocolPopup&) = delete;
    SelectTrainingProtocolPopup& operator=(const SelectTrainingProtocolPopup&) = delete;

    // "Preset Session" or "Manual Session".
    static QString labelFor(bool isPresetSession);
    // The name as a row shows it: the string table's text, cut to its first
    // kNameLength characters followed by "..." when longer.
    static QString shownName(const AppStrings& strings, const QString& name);
    // The minutes of a slider position 0..100: ceil(max(v, 1) / 5), 1..20.
    static int minutesFor(int sliderValue);

    // Shows the overlay modally with a fade (a fresh build each time). The
    // params hold until it hides; opened by name through the scene manager
    // it works without them (no label is written).
    void show(Params params);
    // Closes it when it is the overlay showing; the label is left as it is.
    void hide();
    // Closes it and, while no session runs, puts the label back to "Default"
    // and the button's look to "default".
    void dismiss();
    bool isOpen() const;
    // The open overlay, or null.
    ProtocolScene* scene() const { return open_; }

    const Deps& deps() const { return deps_; }
    void setLayout(Layout layout) { layout_ = layout; }

private:
    friend class ProtocolScene;
    bool sampling() const { return deps_.isSampling && deps_.isSampling(); }
    void restoreIdleLabel();

    Deps deps_;
    Layout layout_;
    Params params_;
    ProtocolScene* open_ = nullptr;
    std::vector<ProtocolScene*> scenes_;   // every scene object alive
};

class ProtocolScene : public plat::Scene {
public:
    explicit ProtocolScene(SelectTrainingProtocolPopup& module);
    ~ProtocolScene() override;

    void create(plat::Group& view, const QVariantMap& params) override;
    void show(const QString& phase, const QVariantMap& params) override;
    void hide(const QString& phase) override;
    void destroy() override;

    // --- read-outs for tests ---
    bool isPresetMode() const { return preset_; }
    plat::TableView* list() const { return list_.data(); }
    // The patterns of the rows, in row order.
    const PatternList& rows() const { return rows_; }

    // Forgets the module (it is going away before the scene manager).
    void detach();

private:
    void build(plat::Group& view);
    void buildRadios(plat::Group* page, double y);
    void renderRow(plat::Group* row, int index, double width);
    void setMode(bool preset);
    void applyMode();
    void scrollToLastSelected();
    void onCloseReleased();
    void cancelAndClose();
    void configureStartStopHelp();
    void removeHelp();
    void finishHide();

    struct Snapshot {
        bool preset = true;
        struct Row {
            QString name;
            bool selected = false;
            int time = 0;
        };
        std::vector<Row> rows;
        double baseLine = 0;
    };

    SelectTrainingProtocolPopup* module_;
    PatternList rows_;
    Snapshot opened_;
    bool preset_ = true;
    bool hidden_ = false;
    bool closing_ = false;
    QPointer<plat::Group> page_;
    QPointer<plat::TableView> list_;
    std::vector<QPointer<plat::Switch>> radios_;   // Preset, Manual
    std::shared_ptr<tavrik::ToolTip> help_;
    plat::Scope scope_;   // the delayed close and the help bubble's delay
};

} // namespace training
