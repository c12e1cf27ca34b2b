#pragma once
// The settings overlay "settings_popup": a modal overlay over the main screen
// with three tabs. "Settings" switches the feedback and display options of
// training and chooses the current pattern's tone and feedback band;
// "Patterns" orders, loads and deletes the stored patterns; "About" shows the
// app's and the headband's facts (the headband rows follow its events live),
// mails them as diagnostics, opens the battery panel, switches the chart
// page's contact readout, and leads to the session-data archive, the legal
// texts and a support mail.
//
// Every change is stored at once: a setting by saving the whole settings
// record, a pattern field by storePatternEdit. The overlay is built afresh at
// each opening (the app registers it by name; the main screen's settings
// button shows it); the Patterns and About tabs are built on their first
// selection. While it is open the main screen's bottom bar is hidden; the
// overlay's hide step shows it again and ends the About rows' live updates.
//
// The main screen's chart-page callbacks it calls (AppState: toggleMarkers,
// togglePheno, changeBrainTrainScreen, updateAverageLine,
// updateFrequencyBandMarkerPosition, setSkillLevelSlider) and the
// interventions page's setVideoVisibility may each be absent.
//
// The files are one per tab beside this header: settings_popup.cpp (the
// overlay, the rules and the Settings tab), settings_popup_patterns.cpp and
// settings_popup_about.cpp.
#include "platform/hook.h"
#include "platform/scenes.h"
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AppStrings;
class AudioLib;
class SettingsData;
struct AppState;

namespace plat {
class Platform;
class ScrollView;
class Switch;
} // namespace plat
namespace headband {
class Orvell;
}
namespace tavrik {
class CheckBox;
class Slider;
class TavrikLib;
} // namespace tavrik
namespace training {
class Patterns;
}

namespace settings {

class SessionArchive;

// The overlay's pure rules.
namespace rules {

// The band chooser: ">" after 10 (BFV) gives 1, "<" before 1 gives 10.
int nextBand(int band);
int previousBand(int band);
// The chooser's label of a feedback band: "Delta" .. "Gamma" for 1..9 (7 is
// "Beta"), "BFV" for 10; "BFV" for anything else.
QString bandLabel(int band);
// The Relax slider snaps to 0 ("Ambience") below 50, else to 100 ("Music").
int relaxPosition(int sliderValue);
QString relaxSound(int position);
// A pattern name as a row shows it: longer than 16 bytes (UTF-8), its first
// 16 bytes and "..." (never a split character).
QString shownPatternName(const QString& name);
// The app's up time: whole seconds (rounded) as hours, minutes and seconds,
// each below 10 with a leading 0, joined by ":" (3725 s: "01:02:05").
QString upTimeText(qint64 ms);
// The battery state word: "0" Discharging, "1" Charging, "2" Charged, else
// "Unkown", which reads "Charging" when the voltage is a number of 4.5 or more.
QString batteryStateWord(const QString& state, const QString& voltage);
// The diagnostics text: for each row a line break, the label, " : " and the value.
QString diagnosticsText(const std::vector<std::pair<QString, QString>>& rows);

} // namespace rules

class SettingsPopup : public plat::Scene {
public:
    static constexpr const char* kName = "settings_popup";
    // The legal-text overlays the About tab's links open, when the app has them.
    static constexpr const char* kMedicalOverlay = "medical_popup";
    static constexpr const char* kPrivacyOverlay = "privacy_popup";
    static constexpr int kFadeMs = 100;
    static constexpr int kCloseDelayMs = 100;
    static constexpr int kRewardRestartMs = 50;
    static constexpr double kPatternRowHeight = 42;

    struct Deps {
        plat::Platform& platform;            // display, scheduler, scenes, storage, device, audio
        AppState& state;
        SettingsData& settings;
        const AppStrings& strings;
        headband::Orvell& orvell;            // isSampling and the headband's facts
        AudioLib& audio;                     // the reward loop and the tone
        training::Patterns& patterns;
        tavrik::TavrikLib& toolkit;          // alerts, check boxes, slider, bottom bar
        SessionArchive& archive;             // the About tab's "Archive" link
        QString supportMailAddress;          // the diagnostics and support mails (configuration)
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        bool isiPad = false;                 // five pattern rows show in place of six
    };

    explicit SettingsPopup(Deps deps);
    ~SettingsPopup() override;

    void create(plat::Group& view, const QVariantMap& params) override;
    void hide(const QString& phase) override;
    void destroy() override;

    // --- the overlay ---
    // Shows "Settings", "Patterns" or "About", building it on its first selection.
    void clickOnTabButtons(const QString& tab);
    QString selectedTab() const { return tab_; }
    // 100 ms later: the interventions video shows again on "MT", then the overlay hides.
    void closeSettings();

    // --- the Settings tab ---
    // The current pattern into "currentPattern.json", "lastUserModePattern.json"
    // (not during an assessment run, whose pattern is not the user's) and,
    // unless the stored pattern of its name is a protected factory pattern,
    // into the pattern list at that pattern's position.
    void storePatternEdit();
    void reloadRewardSound();
    void onRewardsFeedbackListener(bool on);
    // The band chooser's arrows: step -1 or +1.
    void stepBand(int step);
    int relaxPositionValue() const { return sValue_; }

    // --- the Patterns tab ---
    // Rebuilds the list with that selection (0: none); scrolls it to the
    // offset when one is given.
    void createTableView(int selection, std::optional<double> scrollY = std::nullopt);
    void onPatternTicked(int row, bool ticked);
    void movePattern(const QString& direction);
    void setFunctionLabels();
    bool onMoveBtnClicked(plat::DisplayObject& arrow, const QString& direction, const plat::TouchEvent& e);
    void loadNewPattern(int position);
    void deleteSelectedPattern();
    int selectedRow() const { return selection_; }
    bool loadEnabled() const { return loadEnabled_; }
    bool deleteEnabled() const { return deleteEnabled_; }

    // --- the About tab ---
    QString buildDiagnosticsText() const;
    void showBatteryUtility();
    void onMailDiagnostics();
    void onSupportMail();

private:
    // settings_popup.cpp
    void build(plat::Group& view);
    void createSettingsGroup();
    void saveSetting(const QString& key, bool on);
    void onCptChanged(tavrik::CheckBox& box, bool on);
    void onFlowChanged(bool on);
    void onRelaxSlider(const QString& phase, int value);
    void showRelaxCover(bool shown);
    void finishHide();
    tavrik::CheckBox* checkRow(plat::Group* parent, double x, double y, const QString& id, const QString& label,
                               bool on, std::function<void(tavrik::CheckBox&, bool)> onChange);
    // settings_popup_patterns.cpp
    void createPatternsGroup();
    void renderPatternRow(plat::Group* parent, int row, double y, double width);
    void setButtonEnabled(const QString& id, bool enabled);
    int shownRows() const;
    void openNameEntry();
    // settings_popup_about.cpp
    void createAboutGroup();
    std::vector<std::pair<QString, QString>> aboutRows() const;
    void openLegalText(const QString& overlay);

    Deps deps_;
    QString tab_ = QStringLiteral("Settings");
    bool hidden_ = false;
    QPointer<plat::Group> view_;
    QPointer<plat::Group> settingsGroup_, patternsGroup_, aboutGroup_;
    std::vector<std::pair<QString, QPointer<plat::DisplayObject>>> tabButtons_;
    double contentTop_ = 0;

    // Settings tab
    QPointer<plat::ScrollView> settingsScroll_;
    QPointer<plat::Group> cptControls_;
    QPointer<plat::Switch> cptSwitch_;
    QPointer<tavrik::Slider> relaxSlider_;
    QPointer<plat::Text> relaxCaption_;
    QPointer<plat::DisplayObject> relaxCover_;
    QPointer<plat::Text> bandLabel_;
    bool relaxOn_ = true;
    int sValue_ = 100;

    // Patterns tab
    QPointer<plat::Group> listGroup_;
    QPointer<plat::ScrollView> list_;
    int selection_ = 0;
    bool loadEnabled_ = false;
    bool deleteEnabled_ = false;
    bool saveEnabled_ = true;

    // About tab
    QPointer<plat::Group> batteryPanel_;
    QPointer<plat::DisplayObject> sessionDataLabel_, archiveLink_, rawDataLabel_;
    QPointer<plat::DisplayObject> archiveUnderline_, archiveStrip_;
    plat::HookHandle functionLabelsHook_;   // AppState::setFunctionLabels while the About tab shows

    plat::Scope scope_;   // last: the close delay, the reward restart, the links' delay
};

} // namespace settings
