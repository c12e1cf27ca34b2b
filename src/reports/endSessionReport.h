#pragma once
// The end-of-session report: the overlay the main screen opens, modally with
// a 400 ms fade, right after it stored the report record of a finished
// session. It shows the date, the duration and the session's headline
// values (Flow, Relax, Coherence), the consciousness score (or the BFV
// average with its histogram popup), the BFV trend strip, and a carousel of
// pages swiped sideways: the neurogram's box shares, the band ratio table
// and, while the Go/No-Go view is on (showCPT), the Go/No-Go results. A
// camera button saves a picture of the report; "Ok" closes it and calls the
// caller back.
//
// Parameters (QVariantMap; every key may be absent):
//   sessionTime    int       good seconds of the session ("Duration")
//   flow           double    the reward percentage ("Relax")
//   neuroFlow      double    the neurogram's Flow percentage (not shown: the
//                            report counts Flow from the newest record)
//   coherence      double    the headband's total coherence (not shown: the
//                            report reads the headband object's percentage)
//   bfv            double    the BFV session average
//   callBack       ReportCallback, called once with the "Ok" button's id (1)
//   bfvBarValues   QVariantList, the BFV histogram's 28 bin counts
//   nineBandsData  QJsonArray, the session record's per-second band rows
//
// It reads "reportsData.json" (the newest record's neurogram totals
// `xHairTimeVaues` when present, the band means of every record) and
// "trendBar.png" from the documents folder. The first time a report with a
// ratio table opens on a settings record without `endSessionReportsAnimShow`,
// the pages slide once to show that they can be swiped.
#include "platform/scenes.h"
#include "platform/scope.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AppState;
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
namespace training {
class XHairChart;
}
namespace pages {
class GoNoGoTest;
}

namespace reports {

// The report's "Ok" hands the callback its button id.
using ReportCallback = std::function<void(int buttonId)>;

// The pure rules of the report's texts.
namespace report {
// "%2.1f" of the BFV average: 0 "0.0", 9.96 "10.0".
QString bfvText(double bfv);
// Rows of the consciousness score: it is computed only above this many.
inline constexpr int kScoreRows = 290;
// The histogram's count axis step for its largest count.
int histogramStep(int largest);
} // namespace report

class EndSessionReport : public plat::Scene {
public:
    struct Deps {
        plat::Platform& platform;         // display, scheduler, transitions, scenes, storage
        AppState& state;                  // curScreen, serialNumber, the title and the bottom bar
        SettingsData& settings;           // showCPT, endSessionReportsAnimShow
        headband::Orvell& orvell;         // its coherence percentage
        tavrik::TavrikLib* toolkit = nullptr;    // the camera's photo save and its alert
        pages::GoNoGoTest* goNogo = nullptr;     // the Go/No-Go results page
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        double topBarHeight = 35;
        double bottomBarHeight = 50;
    };
    static constexpr const char* kName = "endSessionReport";

    explicit EndSessionReport(Deps deps);
    ~EndSessionReport() override;

    void create(plat::Group& view, const QVariantMap& params) override;
    void hide(const QString& phase) override;

    // --- read-outs (tests) ---
    QStringList pageNames() const;
    QString currentPage() const;
    bool controlsReady() const { return controlsReady_; }
    bool swipeReady() const { return swipeReady_; }
    std::optional<int> score() const { return score_; }

private:
    struct Page {
        QString name;
        QPointer<plat::Group> group;
    };
    void buildHeader(plat::Group* g, const QVariantMap& params);
    void buildNeurogramPage(plat::Group* g, const QJsonArray& records);
    void buildRatioPage(plat::Group* g, const QJsonArray& records);
    void buildGoNoGoPage();
    void addSwipe(plat::Group* page);
    void setUpSwiping();
    void move(bool next);
    void slide(plat::Group* page, double toX, std::function<void()> done = {});
    void runHint();
    void openHistogram();
    void closeReport();

    Deps deps_;
    QPointer<plat::Group> view_;
    QPointer<plat::Group> pagesGrp_;
    std::unique_ptr<training::XHairChart> xhair_;   // the neurogram page's chart
    QPointer<plat::Group> popup_;
    QPointer<plat::Text> flowValue_;
    std::vector<Page> pages_;
    int current_ = 0;
    bool swipeReady_ = false;
    bool swipingSetUp_ = false;
    bool hintRunning_ = false;
    QPointer<plat::DisplayObject> helpIcon_;
    bool helpWasVisible_ = false;
    bool controlsReady_ = true;
    std::optional<int> score_;
    QString savedTitle_;
    ReportCallback callBack_;
    std::vector<int> bfvBars_;
    double pageTop_ = 0, pageBottom_ = 0;

    plat::Scope scope_;   // last: the slides, the hint and the popup's close end with the report
};

} // namespace reports
