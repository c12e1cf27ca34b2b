#pragma once
// The administrators' assessment configuration editor, opened by the home
// page's "Config" button as the overlay "assessmentConfig": a panel below
// the top bar that takes every touch, with one row per assessment page
// (Pillars, Breathing, Drovana, Brain Training, Interventions: a tick box,
// the minutes, the time kind of Breathing and Interventions), the mode
// control ("Guided" / "User") and the buttons of the editor's actions.
//
// The configuration (an AssessmentConfig, below) lives in memory and in
// "assessConfig.json"; named ones are shared as "/globals/assess/<name>.json"
// (the name made safe for a path). An edit shows the unsaved mark " *" after
// the title; only a rebuild hides it (after a save, a load or a mode
// change), and while it shows nothing can be sent.
//
// Administrators of level 1 edit and use every action; level 2 sees the
// list under a cover and only Load, Send Group and Close. These rights are
// the app's own: the shared store itself lets any installation write.
//
// The actions (assessmentConfig_actions.cpp) open the dialogs one at a time;
// each network step runs under the busy overlay until its reply, a listing
// follows every page and checks its status, and a reply that arrives after
// the editor closed changes nothing.
//
// --- AssessmentConfig ---
// configItems: page entries {name, time (minutes; a text with one decimal
//   after a media-loop change), itemChecked, stepperValue, timeKind
//   ("Duration"/"Media", "Screen", "Continue"), interventionName};
// breathing (the breathing page's record), pattern (a copy of "Medium",
// named as the configuration), chartBars, chartThresholds, chartPheno,
// screenShot, rewardsFeedback, assessmentName, modeKind ("Assess"),
// baseline (5..100), date ("%Y-%m-%d %H:%M:%S" of the last save under a
// name), source ("server" once saved under a name).
//
// --- AdminLevels --- "/globals/adminLevels.json": {level1: [...], level2: [...]}.
// --- GroupFile --- a JSON array of user names, "/globals/groups/<group>.json"
//   and "/<administrator>/groups/<group>.json", with a local copy "<group>.json".
#include "assessments/assessConfigMgr.h"
#include "core/utils.h"
#include "platform/display.h"
#include "platform/scenes.h"
#include "platform/scope.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ActivityIndicator;
class AppStrings;
class SettingsData;
struct AppState;

namespace plat {
class Button;
class Platform;
class ScrollView;
class SegmentedControl;
} // namespace plat
namespace tavrik {
class TavrikLib;
class CheckBox;
struct AlertOptions;
} // namespace tavrik
namespace training {
class Patterns;
}

namespace assessments {

class AdminDialogs;
class BaselineControl;
class EnterGroupNameWithUserList;
class ListWithYesNo;
class ManageAdmins;
class SaveConfig;
class SelectConfig;
class SelectGroupFromList;
class SelectUsersFromList;
class SendListWithOK;
class SetUserConfig;

// --- the format ---

// The pages of a configuration, in the order the editor shows them.
const QStringList& configPageNames();
// The breathing record of a new configuration.
QJsonObject newBreathingConfig();
// A new configuration ("Assess 1", five ticked pages) around that pattern record.
QJsonObject newAssessmentConfig(const QJsonObject& pattern);
// What a configuration lacks of what the editor builds from: the entries
// Pillars, Breathing, Drovana and Interventions, the configItems list, the
// breathing and pattern records. Empty for a usable one.
QStringList missingConfigEntries(const QJsonObject& config);
// The repairs of every build: "Guided" is read as "Assess", a missing
// baseline is the pattern's, a missing Brain Training entry is added
// unticked as the fourth.
void normaliseConfig(QJsonObject& config);
// The minutes n loops of a medium of durationMs take, with one second for
// the start, to one decimal: round1((n * durationMs / 1000 + 1) / 60).
double mediaMinutes(int loops, double durationMs);
// A name as the file name of the store ("<safe name>.json").
QString configFileName(const QString& name);
// The name a stored file is shown under: the name it was saved under
// ("50%25 Test.json" is "50% Test"), without ".json".
QString storedConfigName(const QString& file);
// True when an entry of a store listing can be used as one element of the
// folder's path as it stands (no separator, no "." or ".." run).
bool isStoreEntryName(const QString& entry);

class AssessmentConfig {
public:
    static constexpr const char* kName = "assessmentConfig";
    static constexpr int kMinSteps = 1;
    static constexpr int kMaxSteps = 60;

    struct Layout {
        double topBarHeight = 35;
        double bottomBarHeight = 50;
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        bool isiPad = false;
    };
    struct Deps {
        plat::Platform& platform;
        AppState& state;                   // adminUserLevel, adminUsers, currentPattern, bottomBarGrp, versionNo
        SettingsData& settings;            // lastMode and the chart keys Import reads
        const AppStrings& strings;
        training::Patterns& patterns;      // "Medium" and the pattern in use
        tavrik::TavrikLib& toolkit;        // alerts
        ActivityIndicator& busy;
        AdminDialogs& dialogs;             // the pickers, the administrator list, per-user settings, group name
        std::function<utils::CloudDeps()> cloudDeps;
        Layout layout = {};
    };
    explicit AssessmentConfig(Deps deps);
    ~AssessmentConfig();
    AssessmentConfig(const AssessmentConfig&) = delete;
    AssessmentConfig& operator=(const AssessmentConfig&) = delete;

    // The overlay's view: the editor is built into it (reload: read the file first).
    void open(plat::Group& view, bool reload);
    // The view is going (the overlay was hidden): forget the panel.
    void detach();
    // The overlay went without "Close" (another overlay took its place):
    // the bottom bar the editor hid comes back.
    void overlayGone();
    // Builds or rebuilds the panel; reload reads "assessConfig.json" first.
    void createScene(bool reload);
    // The buttons of the actions, once per opening.
    void createControls();

    // --- the actions ---
    void saveAssessment();
    void loadAssessment();
    void sendUser();
    void sendGroup();
    void importAllSettings();
    void setBaseline();
    void createGroup();
    void setAdmins();
    void setGroupToAdmin();
    void close();

    // --- read-outs ---
    bool isOpen() const { return panel_ && !panel_->isRemoved(); }
    const QJsonObject& config() const { return config_; }
    bool unsavedMarkShown() const;
    bool guided() const;
    plat::Group* panel() const { return panel_; }
    plat::Group* buttons() const { return buttons_; }
    SaveConfig& saveConfigDialog() { return *saveConfig_; }
    SelectConfig& selectConfigDialog() { return *selectConfig_; }
    BaselineControl& baselineDialog() { return *baseline_; }
    SendListWithOK& sendListDialog() { return *sendList_; }

private:
    struct RowView;
    void buildRow(plat::Group* content, const QString& page, double& y);
    std::optional<QJsonObject> entry(const QString& page) const;
    void setEntry(const QString& page, const QJsonObject& e);
    void markEdited();
    void applyBreathingKind(RowView& row, bool edit);
    void applyInterventionsKind(RowView& row, bool edit);
    void step(RowView& row, int delta);
    QJsonArray catalogue() const;
    QJsonObject mediaItem(const QString& id, bool* found = nullptr) const;
    void onModeChosen(const QString& label);
    QString lastMode() const;

    // actions' steps
    void saveUnder(const QString& name);
    void uploadConfig(const QString& name);
    void loadFile(const QString& file);
    bool refuseUnsaved();
    void sendTo(const QStringList& users, bool updateUserConfig);
    void alert(const QString& title, const QString& line1, const QString& line2, bool warning);
    void showBusy();
    void hideBusy();
    void logReply(const cloud::FileStoreEvent& ev, QJsonObject extra);
    QStringList userListFrom(const QStringList& rootNames) const;
    QString pickerTitle() const;
    void withUserList(std::function<void(const QStringList& users)> then);
    void withGroupList(std::function<void(const QStringList& files)> then);
    void withGroupChoice(std::function<void(const QString& group)> then);
    void downloadGroup(const QString& group, const QString& step, std::function<void(const QStringList& members)> then);
    // The store's lists, read afresh; none yet (409) gives the built-in ones.
    // A refusal (unreadable, or no level-1 administrator) is titled `title`.
    void fetchAdminLevels(const QString& title, std::function<void(const QJsonObject& levels)> then);
    void uploadAdminLevels(const QStringList& level2);

    Deps deps_;
    QJsonObject config_;
    QPointer<plat::Group> view_;
    QPointer<plat::Group> panel_;
    QPointer<plat::Group> buttons_;
    QPointer<plat::Text> title_;
    QPointer<plat::Text> mark_;
    QPointer<plat::ScrollView> list_;
    QPointer<plat::SegmentedControl> mode_;
    std::vector<std::unique_ptr<RowView>> rows_;
    std::unique_ptr<SaveConfig> saveConfig_;
    std::unique_ptr<SelectConfig> selectConfig_;
    std::unique_ptr<BaselineControl> baseline_;
    std::unique_ptr<SendListWithOK> sendList_;
    int opening_ = 0;                                         // replies belong to the opening that asked
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);   // replies after the editor went are dropped
    plat::Scope scope_;   // last
};

// The overlay that hosts the editor; params: reload (bool).
class AssessmentConfigScene : public plat::Scene {
public:
    explicit AssessmentConfigScene(AssessmentConfig& editor) : editor_(editor) {}
    void create(plat::Group& view, const QVariantMap& params) override;
    void hide(const QString& phase) override;
    void destroy() override;

private:
    AssessmentConfig& editor_;
};

} // namespace assessments
