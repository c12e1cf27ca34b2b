#pragma once
// The home page ("HS"), the first page the main screen shows, and the Start
// flow of an assessment run.
//
// Two looks: the menu look (the headband switch and eight rows, each opening
// a page or an overlay) and the assessment look (one large Start button).
// Which shows follows the run flags of AppState (isAssessment,
// isCognitiveMode, finishingCognitiveMode) and the user's administrator
// level; only this module switches them. The page is hosted by the main
// screen through AppState::homePage (build on the first "HS", show on every
// later one, which re-applies the look).
//
// Administrators: a list entry holding "@" names an account by e-mail and
// matches only the logged-in account's e-mail; any other entry names a user
// folder and matches only the user's folder name (the user name made safe
// for a path); both ignore case. So a display name that looks like a listed
// address gives no rights.
//
// The Start flow checks readiness (Internet, log-in, headband connected,
// fitted), fetches the mode and the record, checks the record (page codes,
// then media), asks to start, takes the starting rating when the user's
// configuration wants it, makes sure the run's media are on the device and
// hands that same checked record to the sequencer: once, however many
// interventions pages it has.
#include "core/AppState.h"
#include "platform/display.h"
#include "platform/hook.h"
#include "platform/scope.h"

#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class AppStrings;
class SettingsData;

namespace plat {
class Platform;
}
namespace headband {
class Orvell;
}
namespace tavrik {
class TavrikLib;
}

namespace assessments {

class Assessment;

// Administrator level of the logged-in user: 1 when an entry of level1
// matches, else 2 for level2, else 0 (the rule above).
int adminLevelFor(const AdminUsers& lists, const QString& email, const QString& userName);

// A run's group id: 36 characters, "-" at positions 9, 14, 19 and 24
// (counted from 1), the others drawn from "A".."F" and "1".."9".
QString makeRunGuid(QRandomGenerator& random);

// The page help of a menu row's help icon, by the row's label.
struct HelpTopic {
    QString title;
    QString file;
};
HelpTopic rowHelpTopic(const QString& rowLabel);

// The readiness checks of the Start button, in order: the second line of the
// alert of the first that fails, or nothing when all pass.
struct Readiness {
    bool internet = false;
    bool loggedIn = false;
    bool connected = false;
    bool contactGood = false;
};
std::optional<QString> firstReadinessFailure(const Readiness& r);

class HomeLib {
public:
    static constexpr const char* kReportOverlay = "report_screen";
    static constexpr const char* kConfigEditor = "assessmentConfig";

    struct Layout {
        double topBarHeight = 35;
        double bottomBarHeight = 50;
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        bool isiPad = false;
    };
    struct Deps {
        plat::Platform& platform;
        AppState& state;
        SettingsData& settings;
        const AppStrings& strings;
        headband::Orvell& orvell;
        Assessment& assessment;
        QRandomGenerator& random;
        tavrik::TavrikLib* toolkit = nullptr;   // alerts, tooltip; may be absent
        // The administrator lists from the file store (null: the reply was no lists).
        std::function<void(std::function<void(const AdminUsers* lists)>)> downloadAdminUsers;
        // Whether the Internet can be reached now; empty: it cannot.
        std::function<bool()> isConnection;
        // Opens the page help overlay with a title and a help file.
        std::function<void(const QString& title, const QString& file)> showPageHelp;
        Layout layout = {};
    };
    explicit HomeLib(Deps deps);
    ~HomeLib();
    HomeLib(const HomeLib&) = delete;
    HomeLib& operator=(const HomeLib&) = delete;

    // The bar heights are known only once the device facts are read.
    void setLayout(Layout layout) { deps_.layout = std::move(layout); }

    // --- the page ---
    // Builds the page into the main screen's group for "HS".
    void build(plat::Group& page);
    void setMode(bool isAssessment);
    void setStartButton();
    void setPlayButtonVisible(bool visible);
    void checkUserMode();
    void checkConfigMode();
    void printDebugText();
    // The headband switch: the headband half (true) or the demonstration half.
    void applySwitch(bool headband);

    // --- the Start flow ---
    // The Start button's release: the readiness checks alone while it is
    // disabled, the whole flow when it is enabled.
    void onStartButton();
    // Fetches the record and makes sure its media are on the device, then
    // calls back once with it (no callback: a refresh of the status line).
    void getAssessmentFile(std::function<void(const QJsonObject& record)> callback = {});

    // --- read-outs ---
    bool isAssessmentLook() const { return assessmentLook_; }
    bool startEnabled() const { return startEnabled_; }
    bool rowEnabled(const QString& label) const;
    plat::Group* group() const { return group_; }

private:
    struct Row {
        QString label;
        QString code;
        bool needsHeadband = false;
        QPointer<plat::Rect> area;
        QPointer<plat::Image> icon;
        QPointer<plat::Text> text;
        QPointer<plat::Image> help;
        bool enabled = true;
    };
    void buildRows(plat::Group* g, double top);
    void onRow(Row& row);
    void onShow();
    void onHide();
    void setStartEnabled(bool on);
    void setInfoIconVisible(bool visible);
    void showBottomBar();
    Readiness readiness() const;
    void showWarning(const QString& title, const QString& line1, const QString& line2,
                     std::function<void()> onClose = {});
    void startFlow();
    void checkRecord(const QJsonObject& record);
    void refuseRun();
    void askToStart(const QJsonObject& record);
    void launchRun(const QJsonObject& record);
    void trace(const QString& text);

    Deps deps_;
    std::vector<plat::HookHandle> hooks_;
    QPointer<plat::Group> group_;
    QPointer<plat::Group> orvHalf_, demoHalf_;
    QPointer<plat::Image> orvOn_, orvOff_, demoOn_, demoOff_;
    std::vector<Row> rows_;
    QPointer<plat::Image> pageBg_, assessBg_;
    QPointer<plat::Image> startUp_, startDown_;
    QPointer<plat::Group> configButton_;
    QPointer<plat::Text> statusLine_;
    bool assessmentLook_ = false;
    bool startEnabled_ = false;
    bool flowBusy_ = false;   // a Start flow is between its press and its launch or refusal
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    plat::Scope scope_;   // last: the rows' delayed page changes
};

} // namespace assessments
