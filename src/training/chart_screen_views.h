#pragma once
// The chart page's brain-training views and their tools. One view shows at
// a time, the others wait one screen width to the right or left:
//   "chart"     the band chart (the main screen's `graphGrp`), with the
//               status dot and the sessions-today counter
//   "xHair"     the neurogram's cross-hair plane    } one view group, the
//   "xHairOT"   the neurogram over time             } neurogram (xHairChart_lib)
//   "bfvChart"  the BFV histogram (rawBfvChart_lib), the small meter in the tool row
//   "bfvMeter"  the BFV meter gauge
//   "avatar"    the avatar face with its see-saw
//   "GoNoGo"    the Go/No-Go test, while the setting showCPT is on
// The user steps through them by a horizontal swipe or by the view icon of
// the tool row; `AppState::curBrainTrainScreen` names the current one. The
// tool row also holds the preset run's stopwatch, the zoom of the band
// chart and the camera (snapshot).
//
// The main screen owns one instance, made when it is created; the session
// driver and the per-second tick call the feeding operations below.
#include "platform/display.h"
#include "platform/hook.h"
#include "platform/scope.h"
#include "platform/transition.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AppState;
class AppStrings;
class AudioLib;
class SettingsData;

namespace plat {
class Platform;
}
namespace headband {
class Orvell;
struct AvatarFace;
}
namespace tavrik {
class TavrikLib;
struct ToolTip;
}

namespace training {

class XHairChart;
class RawBfvChart;
struct SeeSaw;

namespace views {

// The carousel: the view after and before a view ("" for an unknown one).
QString nextView(const QString& current, bool showCPT);
QString prevView(const QString& current, bool showCPT);
// The one view icon shown while a view is current ("" for none) and its turn in degrees.
struct IconLook {
    QString id;
    double rotation = 0;
};
IconLook iconFor(const QString& view, bool showCPT);
// The swipe: start x - end x above 70 is "next", below -70 "prev", else "".
QString swipeDirection(double startX, double endX);
// The zoom cycle of the band chart's y range: 50 -> 100 -> 200 -> 50.
int nextYRange(int range);
// The value text of both meters: one decimal, "10.0" shown as "10".
QString meterText(double value);

// The avatar's step for a signal quality q: what the faces do and the tilt.
struct AvatarStep {
    enum class Face { QuietEye, Zazovo, Unchanged, LeftBrain, None } face = Face::None;
    QString look;                 // "1", "2", "3" of the face shown
    std::optional<int> tilt;      // the see-saw's tilt in degrees, when set
};
AvatarStep avatarStep(double q);
// The see-saw halves for a tilt: green w + d t, red w - d t (d = w / 24),
// each at most 2w - d and d when 0 or less.
struct SeeSawWidths {
    double green = 0, red = 0;
};
SeeSawWidths seeSawWidths(double blockWidth, int tilt);
// Auto-gain: the new baseline from the previous and current signal quality
// and the session's starting baseline (unchanged when no rule applies).
int autoGainBaseline(int baseLine, double previousQuality, double quality, int autoBaseLine);

} // namespace views

class ChartViews {
public:
    // The row just above the bottom bar that holds the status dot, the
    // signal text and the sessions-today counter; every view ends above it.
    static constexpr double kCornerRow = 28;
    double viewsBottom() const;
    struct Layout {
        double topBarHeight = 35;
        double bottomBarHeight = 50;
        double toolRowY = 153;          // the tool row's centre line
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        QString fontNameMedium = QStringLiteral("Lexend-Medium.ttf");
        bool isiPad = false;
        bool isSimulator = false;
    };
    struct Deps {
        plat::Platform& platform;
        AppState& state;
        SettingsData& settings;
        const AppStrings& strings;
        headband::Orvell& orvell;
        AudioLib& audio;
        tavrik::TavrikLib* toolkit = nullptr;
        plat::Group& sceneGroup;        // the main screen's own group: the histogram, neurogram and Go/No-Go views
        plat::Group& chartPage;         // the chart page group: tool row, gauge, avatar, corner texts
        plat::Group& graphGrp;          // the band chart view
        plat::Text* clockText = nullptr;   // the tool row's time text (the session clock)
        std::function<void(int range)> updateChartYRange;
        std::function<int()> yRange;
        Layout layout = {};
    };

    explicit ChartViews(Deps deps);
    ~ChartViews();
    ChartViews(const ChartViews&) = delete;
    ChartViews& operator=(const ChartViews&) = delete;

    // --- the carousel ---
    void changeBrainTrainScreen(const QString& direction);
    void showChart(bool back = false);
    void showxHairChartGrp(bool back = false, const QString& form = {});
    void showBFVChartGroup(bool back = false);
    void showMeterGauge(bool back = false);
    void showAvatar(bool back = false);
    void showGoNoGoGrp(bool back = false);
    void slideCurrentViewOut();
    QString current() const;
    // The swipe area's touch (AppState::swipeGraphs).
    bool swipeGraphs(const plat::TouchEvent& e);
    // The page switch: the three views outside the chart page group follow it.
    void pageShown(bool chartPage);

    // --- tools ---
    void onTouchSmallMeter();
    void showChartToolTipBuble();
    void updateStopwatchPie(int total, int elapsed);
    void setStopwatchVisible(bool visible);
    void onZoom();
    void snapshot();
    void setStatusDotColor(const QString& color);
    void hideStatusDot();
    void updateSessionCount();
    // The rounded mean band level of a good second, under the views.
    void setSignalText(int level);
    QJsonObject dumpState() const;

    // --- the meters and the avatar ---
    void updateMeanFreqMeter_chart(double sessionAverage, double movingAverage);
    void updateMeanFreqMeter_small(double sessionAverage, double movingAverage);
    // Fills the gauge's hub disc with a sampled colour (components 0..1);
    // nothing calls it in this release.
    void onColorSample(double r, double g, double b, double a = 1);
    void updateAvatar();

    // --- the session's charts ---
    // The histogram and the neurogram made anew, empty (the session start).
    void drawCharts();
    // One logged second: the BFV and the Low Alpha mean (none when absent);
    // returns the neurogram's Flow percentage when it was fed.
    std::optional<int> onLoggedSecond(double bfv, const std::optional<double>& lowAlpha);
    XHairChart* xHairChart() const { return xhair_.get(); }
    RawBfvChart* bfvChart() const { return hist_.get(); }

    // --- read-outs ---
    plat::Group* viewGroup(const QString& view) const;
    plat::DisplayObject* icon(const QString& id) const;
    plat::Group* smallMeter() const { return smallMeter_.data(); }
    plat::Group* gaugeGroup() const { return gauge_.data(); }
    plat::DisplayObject* needle() const { return needle_.data(); }
    plat::Group* pointerGroup() const { return pointerGrp_.data(); }
    plat::Text* gaugeText() const { return gaugeTxt_.data(); }
    plat::Text* pointerText() const { return pointerTxt_.data(); }
    plat::Group* stopwatch() const { return stopwatch_.data(); }
    const headband::AvatarFace& avatarFace() const { return *face_; }
    const SeeSaw& seeSaw() const { return *seeSaw_; }
    double hubX() const { return hubX_; }
    double hubY() const { return hubY_; }

private:
    void buildToolRow();
    void buildCorner();
    void buildSwipeArea();
    void createMeterGauge();
    void buildSmallMeter();
    void createAvatar();
    void createBfvChart(const std::vector<int>& data = {});
    void createCrossHairChart();
    void createGoNoGo();
    void showIcon(const QString& view);
    // Steps 1-4 of a view function: V's group comes in, `out` go out.
    bool enter(const QString& view, plat::Group* incoming, std::vector<plat::Group*> out, bool back);
    void slide(plat::Group* g, double toX, bool hideAtEnd);
    void iconReleased(const QString& id);
    void refreshMeterFromLast();
    void showAvatarToolTip();

    Deps deps_;
    std::vector<plat::HookHandle> hooks_;
    double W_ = 320, H_ = 568;
    bool pageOn_ = false;

    QPointer<plat::Group> xhairView_, histView_, gngView_, gaugeView_, avatarView_;
    std::unique_ptr<XHairChart> xhair_;
    std::unique_ptr<RawBfvChart> hist_;
    QPointer<plat::Group> gngTestGrp_;

    // tool row
    QPointer<plat::Group> toolRow_;
    QPointer<plat::Group> stopwatch_;
    QPointer<plat::Group> pie_;
    QPointer<plat::Image> chartIcon_, avatarIcon_, xHairIcon_, cptIcon_;
    QPointer<plat::Image> zoomBtn_, cameraBtn_;
    QPointer<plat::Circle> statusDot_;
    QPointer<plat::Text> sessionCountTxt_;
    QPointer<plat::Text> signQualTxt_;
    QPointer<plat::Text> contactTxt_;
    QPointer<plat::Rect> swipeArea_;
    bool swiping_ = false;
    bool swipeReady_ = false;        // from 1 s after the page was entered
    plat::TimerHandle swipeTimer_;

    // gauge
    QPointer<plat::Group> gauge_;
    QPointer<plat::Image> needle_;
    QPointer<plat::Circle> hub_;
    QPointer<plat::Text> gaugeTxt_;
    QPointer<plat::Group> pointerGrp_;
    QPointer<plat::Text> pointerTxt_;
    double hubX_ = 0, hubY_ = 0;
    // small meter
    QPointer<plat::Group> smallMeter_;
    QPointer<plat::Image> smallNeedleM_, smallNeedleS_;
    QPointer<plat::Circle> smallDiscM_, smallDiscS_;
    QPointer<plat::Text> smallTxtM_, smallTxtS_;
    // avatar
    std::unique_ptr<headband::AvatarFace> face_;
    std::unique_ptr<SeeSaw> seeSaw_;
    plat::TransitionHandle seeSawTweens_[3];

    plat::Scope scope_;
};

} // namespace training
