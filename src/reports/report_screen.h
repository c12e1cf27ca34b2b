#pragma once
// The reports history: the overlay the home page's "Report" row opens
// (curScreen "RT") between the main screen's top and bottom bars, both of
// which stay usable. It shows the stored report list "reportsData.json"
// over a range of sessions ("Last Session", "Last 7 Sessions", "All Time")
// on five pages that a tap steps through: the newest session's neurogram,
// its BFV histogram, the range's profile gauge, three chart images of the
// range (Flow, Coherence, Sleep) and the band ratio table (only when a
// record of the range carries band means). The range control shows on the
// gauge and chart pages; a new range rebuilds every page and keeps the page
// in view.
//
// Opening, for a logged-in user: the user's "userConfig.json" is refreshed
// from the cloud file store, then (with the setting onlineSession on) the
// cloud copy of the report list is downloaded under a staging name and
// merged into the local list record by record (chart::mergeReportLists), so
// a session whose upload failed is never lost from the device. The busy
// overlay is up until the list step ends.
//
// The charts come from the chart-image client (training::GoogleImageCharts):
// a chart that does not load shows the toast "Chart Load Error!" and an
// empty white box. Replies that arrive after the overlay began to hide, or
// that belong to a range drawn before the current one, change nothing.
#include "platform/scenes.h"
#include "platform/scope.h"
#include "reports/ratioTable.h"
#include "training/googleImageCharts.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <vector>

struct AppState;
class SettingsData;
class ActivityIndicator;

namespace plat {
class Platform;
class SegmentedControl;
} // namespace plat
namespace cloud {
class dropboxapi;
struct FileStoreEvent;
} // namespace cloud
namespace tavrik {
class TavrikLib;
}
namespace training {
class XHairChart;
class RawBfvChart;
} // namespace training

namespace reports {

class NewCalendarView;

// What the history works out of the report list for one range; nothing in
// it depends on the page shown, so a tap that steps pages computes nothing.
namespace history {

// 1 "Last Session", 2 "Last 7 Sessions", 3 "All Time".
enum Range { kLastSession = 1, kLastSeven = 2, kAllTime = 3 };
const QStringList& rangeLabels();

struct RangeData {
    int range = kLastSession;
    int first = 0, last = -1;          // indexes into the list, oldest first; empty when last < first
    int count() const { return last - first + 1; }
    double meanFlow = 0;               // neuroFlow sum / count when the sum is above 0, else 0
    double meanCoherence = 0;
    double meanDuration = 0;           // seconds
    std::vector<BandMeans> inRange;    // band means of the range's records that carry them
    std::vector<BandMeans> lastSeven;  // the last seven band-mean lists of the whole list
    BandMeans allTime{};               // per-band means of every record's band means
    bool canHaveRatio() const { return !inRange.empty(); }
};
// The range of a list of n records: range 1 holds record n, range 2 records
// max(1, n - 6) to n, range 3 all of them (numbered from 1, oldest first).
RangeData rangeData(const QJsonArray& records, int range);

// The report list as the history reads it: the text of "reportsData.json"
// with the neurogram totals (xHairTimeVaues, a point a second) and the
// histogram counts of every record but the newest left out (null), which
// no page shows, so that a long list parses in a fraction of the time.
// Nothing when the text is no JSON array of records.
std::optional<QJsonArray> readList(const QByteArray& text);

// The duration of the neurogram page: whole minutes and "m ", then the
// remaining seconds and "sec" when above 0 ("12m 5sec", "3m ").
QString durationText(int seconds);

// The Sleep ratio of a record: Mid Beta over Delta, to two decimals, held
// within 0..1; 0 when the Delta mean is 0; nothing without band means.
std::optional<double> sleepRatio(const QJsonObject& record);

// A date of the date strip, "2026-03-04".
QString dateText(const QDate& d);
// The date in a session file's name: the part between its first and second
// "_" as two digits each of year (of the 2000s), month and day
// ("sessionData_260304_101500.csv" is 2026-03-04); nothing when it has none.
std::optional<QDate> sessionFileDate(const QString& fileName);

// The sizes of the chart images and the device form.
struct ChartLayout {
    int width = 300;
    int height = 100;
    bool isiPad = false;
};
// The Flow, Coherence and Sleep chart requests of a range, in that order,
// without their listeners.
std::array<training::ChartImageOptions, 3> chartOptions(const QJsonArray& records, const RangeData& range,
                                                         const ChartLayout& layout);

} // namespace history

class ReportScreen : public plat::Scene {
public:
    struct Deps {
        plat::Platform& platform;               // display, scheduler, transitions, storage, scenes
        AppState& state;                        // isLogin, serialNumber, uploadErrorLog, the function trace
        SettingsData& settings;                 // userName, email, onlineSession
        cloud::dropboxapi& dropbox;             // the two downloads of the opening
        training::GoogleImageCharts& charts;    // the chart images
        tavrik::TavrikLib* toolkit = nullptr;   // toasts and the camera
        ActivityIndicator* busy = nullptr;      // the busy overlay of the opening
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        double topBarHeight = 35;
        double bottomBarHeight = 50;
        bool isiPad = false;
    };
    static constexpr const char* kName = "report_screen";
    static constexpr const char* kReportsFile = "reportsData.json";
    static constexpr const char* kUserConfigFile = "userConfig.json";
    static constexpr const char* kChartError = "Chart Load Error!";
    // The page names, in the order a tap steps through them.
    static constexpr const char* kNeurogram = "xHair";
    static constexpr const char* kHistogram = "bfvChart";
    static constexpr const char* kProfile = "profile";
    static constexpr const char* kCharts = "charts";
    static constexpr const char* kRatioTable = "ratioTbl";

    explicit ReportScreen(Deps deps);
    ~ReportScreen() override;

    void create(plat::Group& view, const QVariantMap& params) override;
    void show(const QString& phase, const QVariantMap& params) override;
    void hide(const QString& phase) override;

    // Builds every page for a range (1..3) from the list on disk; the page in view stays.
    void drawCharts(int range);

    // --- read-outs (tests) ---
    QDate fromDate() const { return fromDate_; }
    QDate toDate() const { return toDate_; }
    NewCalendarView* calendar() const { return calendar_.get(); }
    const training::RawBfvChart* histogram() const { return histogram_.get(); }
    QStringList pageNames() const;
    QString currentPage() const { return current_; }
    int range() const { return range_; }
    bool isOpen() const { return open_; }
    bool rangeControlShows() const;
    const history::RangeData& rangeData() const { return data_; }
    // How many times the range's data was worked out since the overlay opened.
    int rangeComputations() const { return computations_; }

private:
    struct Page {
        QString name;
        QPointer<plat::Group> group;
    };
    void trace(const QString& entry);
    void getChartsConfig();
    void configCallback();
    void downloadReports();
    void finishOpening();
    void requestCharts(const QJsonArray& records);
    void onChart(int slot, int generation, const training::ChartImageEvent& ev);
    plat::Group* newPage(const QString& name, const QString& title);
    void addCamera(plat::Group* page, const QString& subject);
    void drawNeurogramGroup(const QJsonObject& newest);
    void drawBFVChartGroup(const std::vector<int>& counts);
    // The histogram page's chart, drawn anew from 28 counts.
    void fillHistogram(const std::vector<int>& counts);
    // report_screen_dates.cpp: the From/To strip, its calendar and "Apply".
    void drawDateGroup(plat::Group* page, double y);
    void updateDateTexts();
    void showCalendar(bool from);
    void drawCalenderView(bool from, const QDate& date);
    void closeCalendar();
    void applyDates();
    // Counts the "NBRawBFV" values above 9 of one session file into the
    // histogram's bins; with onlyWithinDates a file dated outside From..To
    // is skipped.
    void getAllDataFromcsv(const QString& fileName, bool onlyWithinDates, std::vector<int>& counts) const;
    void drawProfileGroup();
    void drawChartsGroup();
    void drawRatioTblGroup(const RatioInputs& inputs);
    void placePages();
    void wasTouched(const plat::TouchEvent& e);
    void updateRangeControl();
    double rangeControlBottom() const;

    Deps deps_;
    QPointer<plat::Group> view_;
    QPointer<plat::Group> pagesGrp_;
    QPointer<plat::Group> rangeGrp_;
    plat::SegmentedControl* rangeControl_ = nullptr;
    std::vector<Page> pages_;
    QString current_ = QString::fromLatin1(kNeurogram);
    int range_ = history::kLastSession;
    history::RangeData data_;
    int computations_ = 0;
    bool open_ = false;
    bool busyUp_ = false;
    bool sliding_ = false;
    int generation_ = 0;   // of the chart requests: replies of an earlier range are dropped
    std::array<QPointer<plat::Group>, 3> chartSlots_;
    std::unique_ptr<training::XHairChart> xhair_;
    std::unique_ptr<training::RawBfvChart> histogram_;
    QPointer<plat::Group> histogramPage_;
    // The date strip: its span, whether a pick changed it since the last
    // Apply, its texts, the open calendar and the report list's session files.
    QDate fromDate_, toDate_;
    bool datesChanged_ = false;
    QPointer<plat::Text> fromText_, toText_;
    QPointer<plat::Group> calendarGrp_;
    std::unique_ptr<NewCalendarView> calendar_;
    QStringList sessionFiles_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);   // downloads and chart replies check it
    plat::Scope scope_;   // last: the page slides end with the overlay
};

} // namespace reports
