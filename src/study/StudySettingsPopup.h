#pragma once
// The study settings overlay, opened from the study page's settings button
// inside the page's own group, over the schedule (the top bar's back arrow
// closes it). Two tabs:
//   "Feedback": the study's chord feedback switch, the chord and volume
//     directions and the minimum (20..50) and maximum (51..100) note volume,
//     the five study keys of the settings record. Nothing changes outside
//     the overlay until it closes; closing stores all five, in the live
//     record and in "settingsData.json" read afresh (the live record is not
//     saved whole: the main screen holds three audio keys switched off in
//     memory while the study page shows).
//   "Data": every recorded sprint of the study record, under "Synced" or
//     "Not Synced"; "Sync All" sends every session with an unsynced sprint
//     to the gateway, and the export icon hands the stored record file to
//     the device's export.
// One overlay at a time: create() returns the open one if there is one.
#include "platform/scope.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AppState;
class SettingsData;
namespace plat {
class Platform;
class Group;
class Rect;
class Circle;
class Text;
class DisplayObject;
class ScrollView;
} // namespace plat

namespace study {

class BrastelStudy;

// A whole-number slider from min to max with its value on the thumb.
struct RangeSlider {
    int min = 0, max = 100, value = 0;
    double left = 0, length = 1;      // the track in content units
    QPointer<plat::Group> group;
    QPointer<plat::Rect> fill;
    QPointer<plat::Circle> thumb;
    QPointer<plat::Text> valueText;
    bool captured = false;
    // The value clamped into [min, max] and snapped to whole steps from min.
    static int snap(double v, int min, int max, double step = 1);
    // The value at a horizontal place along the track.
    int valueAt(double x) const;
    void set(int v);
};

class StudySettingsPopup {
public:
    using Upload = std::function<void(const std::optional<QJsonObject>& payload, std::function<void()> done)>;
    struct Deps {
        plat::Platform& platform;
        AppState& state;               // bsSession
        SettingsData& settings;        // the five study keys
        Upload uploadSessionData = {}; // the gateway's; empty: "Sync All" completes at once
        std::function<void()> showBusy = {}, hideBusy = {};
        // Hands a documents file to the device's export; empty: the export does nothing.
        std::function<void(const QString& fileName)> exportFile = {};
        double topBarHeight = 35;
        QString font = QStringLiteral("Lexend-Regular.ttf");
    };
    static constexpr int kMinLow = 20, kMinHigh = 50, kMaxLow = 51, kMaxHigh = 100;

    explicit StudySettingsPopup(Deps deps);
    ~StudySettingsPopup();
    StudySettingsPopup(const StudySettingsPopup&) = delete;
    StudySettingsPopup& operator=(const StudySettingsPopup&) = delete;

    // The overlay's root group (the caller inserts it into its own group).
    plat::Group* create();
    // Stores the values, shows the study page's schedule again (when a page
    // is given) and removes the overlay.
    void destroy(BrastelStudy* studyGroup = nullptr);
    // The five keys as the controls stand; empty while no overlay is open.
    QJsonObject getValues() const;
    bool isOpen() const;

    // --- what the controls do (also for tests) ---
    void selectTab(int tab);          // 0 "Feedback", 1 "Data"
    void selectDataView(bool synced);
    void toggleSwitch();
    void selectChord(bool positive);
    void selectVolume(bool lowToHigh);
    void syncAll();
    void exportRecord();

    struct Entry {
        QString sprint;
        int session = 0;               // place in the record's session list, from 1
        bool synced = false;
    };
    // The list from the record as it stands.
    std::vector<Entry> entriesFromRecord() const;
    const std::vector<Entry>& entries() const { return entries_; }
    int rowsShown() const;

private:
    struct View;
    void buildFeedback(plat::Group* page);
    void buildData(plat::Group* page);
    void buildRows();
    void makeSlider(RangeSlider& s, plat::Group* page, const QString& id, const QString& label, double y, int lo,
                    int hi, const QJsonValue& stored);
    // An option of a column: its check, label and, under them, the small
    // diagram of what it does at a high focus score (upper) and a low one.
    struct Diagram {
        QString high, low;
        bool boxed = false;   // the chord diagrams' labels sit on filled boxes
    };
    void makeOption(plat::Group* page, const QString& id, const QString& label, double x, double cellTop,
                    double cellHeight, const Diagram& diagram, std::function<void()> onTap,
                    QPointer<plat::DisplayObject>& check);
    void showChecks();
    void showSwitch();

    Deps deps_;
    std::unique_ptr<View> view_;
    std::vector<Entry> entries_;
    // Lets a reply that comes after a close know the overlay it was for.
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
    plat::Scope scope_;
};

} // namespace study
