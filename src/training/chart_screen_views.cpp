// The chart page's views: the carousel with its swipe and view icons, the
// tool row (stopwatch, zoom, camera), the corner texts and the view groups
// of the histogram, the neurogram and the Go/No-Go test.
#include "training/chart_screen_views.h"
#include "training/rawBfvChart_lib.h"
#include "training/seeSawLib.h"
#include "training/xHairChart_lib.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/audio_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "headband/avatarLib.h"
#include "headband/orvell_lib.h"
#include "platform/image_tools.h"
#include "platform/native_alert.h"
#include "platform/platform.h"

#include <QJsonArray>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <algorithm>

namespace training {

namespace views {

namespace {
// These names are also the values kept in curBrainTrainScreen and compared as literals further
// down, so a renamed view has to change in both places.
const QString kChart = QStringLiteral("chart"), kXHair = QStringLiteral("xHair"),
              kXHairOT = QStringLiteral("xHairOT"), kBfvChart = QStringLiteral("bfvChart"),
              kBfvMeter = QStringLiteral("bfvMeter"), kAvatar = QStringLiteral("avatar"),
              kGoNoGo = QStringLiteral("GoNoGo");
} // namespace

// One step forward in the ring. The Go/No-Go view stands between avatar and chart only with
// showCPT: avatar leads to GoNoGo with it and straight to chart without it. GoNoGo itself has a
// way out in either case, so switching the setting off while it is open does not trap the user. An
// unknown name gives an empty string, which the caller ignores.
QString nextView(const QString& v, bool showCPT) {
    if (v == kChart) return kXHair;
    if (v == kXHair) return kXHairOT;
    if (v == kXHairOT) return kBfvChart;
    if (v == kBfvChart) return kBfvMeter;
    if (v == kBfvMeter) return kAvatar;
    if (v == kAvatar) return showCPT ? kGoNoGo : kChart;
    if (v == kGoNoGo) return kChart;
    return {};
}

// The exact reverse of nextView(); a view added to one has to be added to the other, or swiping
// forward and back would not return to the same view.
QString prevView(const QString& v, bool showCPT) {
    if (v == kChart) return showCPT ? kGoNoGo : kAvatar;
    if (v == kXHair) return kChart;
    if (v == kXHairOT) return kXHair;
    if (v == kBfvChart) return kXHairOT;
    if (v == kBfvMeter) return kBfvChart;
    if (v == kAvatar) return kBfvMeter;
    if (v == kGoNoGo) return kAvatar;
    return {};
}

// The icon announces where a tap leads, not the view being shown. A quarter turn tells apart two
// uses of one picture: the xHair icon at 90 leads to the over-time form, and the chart icon at 90
// leads to the histogram.
IconLook iconFor(const QString& v, bool showCPT) {
    if (v == kChart) return {kXHair, 0};
    if (v == kXHair) return {kXHair, 90};
    if (v == kXHairOT) return {kChart, 90};
    // No icon here: the histogram shows the small meter in the tool row instead, and touching that
    // opens the gauge.
    if (v == kBfvChart) return {};
    if (v == kBfvMeter) return {kAvatar, 0};
    if (v == kAvatar) return showCPT ? IconLook{kGoNoGo, 0} : IconLook{kChart, 0};
    if (v == kGoNoGo) return {kChart, 0};
    return {};
}

// A finger moving left goes forward: from 250 to 150 the difference is 100, so "next". The limit
// is strict, so a move of exactly 70 either way counts as no swipe, and a plain touch on a bar or
// marker does not change the view.
QString swipeDirection(double startX, double endX) {
    const double d = startX - endX;
    if (d > 70) return QStringLiteral("next");
    if (d < -70) return QStringLiteral("prev");
    return {};
}

// Cycles 50, 100, 200 and back to 50. A range outside these also lands on 50, so the cycle is
// always entered again.
int nextYRange(int range) {
    if (range == 50) return 100;
    if (range == 100) return 200;
    return 50;
}

} // namespace views

namespace {

constexpr int kSlideMs = 100;
constexpr double kIconSize = 25;

} // namespace

ChartViews::ChartViews(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {
    plat::Display& d = deps_.platform.display();
    W_ = d.contentWidth();
    H_ = d.contentHeight();
    AppState& st = deps_.state;
    st.curBrainTrainScreen = QStringLiteral("chart");
    // The main screen's build, last steps: the gauge and the avatar, then
    // the histogram, neurogram and Go/No-Go views.
    createMeterGauge();
    createAvatar();
    createBfvChart();
    createCrossHairChart();
    createGoNoGo();
    buildToolRow();
    buildCorner();
    buildSwipeArea();
    buildGameIcon();
    hooks_.push_back(st.changeBrainTrainScreen.install([this](const QString& dir) { changeBrainTrainScreen(dir); }));
    hooks_.push_back(st.updateMeanFreqMeter_chart.install(
        [this](double s, double m) { updateMeanFreqMeter_chart(s, m); }));
    hooks_.push_back(st.updateAvatar.install([this] { updateAvatar(); }));
    hooks_.push_back(st.setStatusDotColor.install([this](const QString& c) { setStatusDotColor(c); }));
}

ChartViews::~ChartViews() {
    // The hooks hold lambdas with this pointer, so they go before the charts: the shared state
    // must not call into views that are being taken down.
    hooks_.clear();
    xhair_.reset();
    hist_.reset();
}

QString ChartViews::current() const { return deps_.state.curBrainTrainScreen; }

// Both neurogram forms share one group, so moving between them can't be done by exchanging groups.
// The result is null for an unknown name or a view not yet built, and callers test for it.
plat::Group* ChartViews::viewGroup(const QString& v) const {
    if (v == QLatin1String("chart")) return &deps_.graphGrp;
    if (v == QLatin1String("xHair") || v == QLatin1String("xHairOT")) return xhairView_;
    if (v == QLatin1String("bfvChart")) return histView_;
    if (v == QLatin1String("bfvMeter")) return gaugeView_;
    if (v == QLatin1String("avatar")) return avatarView_;
    if (v == QLatin1String("GoNoGo")) return gngView_;
    return nullptr;
}

// The ids are those of the icons, not of the views: "xHairOT", "bfvChart" and "bfvMeter" have none
// and give null.
plat::DisplayObject* ChartViews::icon(const QString& id) const {
    if (id == QLatin1String("chart")) return chartIcon_;
    if (id == QLatin1String("avatar")) return avatarIcon_;
    if (id == QLatin1String("xHair")) return xHairIcon_;
    if (id == QLatin1String("GoNoGo")) return cptIcon_;
    return nullptr;
}

// ---------------------------------------------------------------- view groups

// A view group goes just above the chart page in the main screen's group:
// under the bars and under what is shown over the page (the start help in
// the bottom bar), as the chart page's own content is.
void ChartViews::placeView(plat::Group* view) {
    const auto& kids = deps_.sceneGroup.children();
    const auto at = std::find(kids.begin(), kids.end(), &deps_.chartPage);
    // If the chart page is not among the scene group's children, the view stays where newGroup()
    // put it.
    if (at != kids.end()) deps_.sceneGroup.insert(int(at - kids.begin()) + 1, view);
}

double ChartViews::viewsBottom() const { return H_ - deps_.layout.bottomBarHeight - kCornerRow; }

void ChartViews::createBfvChart(const std::vector<int>& data) {
    plat::Display& d = deps_.platform.display();
    // The view group is made once and outlives its chart. Only the chart inside is replaced later,
    // so a rebuild during a session keeps the view's position and visibility.
    if (!histView_) {
        histView_ = d.newGroup(&deps_.sceneGroup);
        histView_->id = QStringLiteral("bfvChartView");
        placeView(histView_);
        histView_->setVisible(false);
        histView_->setX(W_);
    }
    // The old chart is destroyed before the new one is built, so the data passed in must not
    // belong to it.
    hist_.reset();
    RawBfvChart::Options o;
    o.width = data.empty() ? W_ : W_ - 5;
    // yPos is the chart's middle, so the room below it is doubled to get the height that fits.
    // With H_ at 568 and viewsBottom() at 490, yPos is 340.8 and the two candidates are 264 and
    // 258.4; the smaller one is taken and the labels stay clear of the corner row.
    o.yPos = H_ * 0.6;
    // The bins' labels (about 20 below the chart's box) end above the corner row.
    o.height = std::min(H_ * 0.5 - 20, 2 * (viewsBottom() - 20 - *o.yPos));
    o.dataTbl = data;
    hist_ = std::make_unique<RawBfvChart>(
        RawBfvChart::Deps{.display = d, .state = deps_.state, .storage = &deps_.platform.storage(),
                          .fontName = deps_.layout.fontName},
        o);
    histView_->insert(hist_->group());
}

void ChartViews::createCrossHairChart() {
    plat::Display& d = deps_.platform.display();
    bool curveShown = true;
    if (!xhairView_) {
        xhairView_ = d.newGroup(&deps_.sceneGroup);
        xhairView_->id = QStringLiteral("xHairView");
        placeView(xhairView_);
        xhairView_->setVisible(false);
        xhairView_->setX(W_);
    } else if (xhair_ && xhair_->curveChartGrp()) {
        // Read before the old chart is destroyed, because the form now on the page is known only
        // from its groups. A first build starts with the curve.
        curveShown = xhair_->curveChartGrp()->isVisible();
    }
    xhair_.reset();
    XHairChart::Options o;
    o.width = W_ - 5;
    o.yPos = H_ * 0.6;
    // Its axis labels and the STRESS caption end above the corner row.
    o.height = std::min(H_ * 0.55 - 20, 2 * (viewsBottom() - 4 - *o.yPos));
    // The callback keeps a reference to the audio object itself, so it does not depend on this
    // page's pointer.
    AudioLib& audio = deps_.audio;
    xhair_ = std::make_unique<XHairChart>(
        XHairChart::Deps{.display = d,
                         .scheduler = deps_.platform.scheduler(),
                         .transitions = deps_.platform.transitions(),
                         .state = deps_.state,
                         .settings = &deps_.settings,
                         .orvell = &deps_.orvell,
                         .toggleFlowAudio = [&audio](bool on) { audio.toggleFlowAudio(on); },
                         .fontName = deps_.layout.fontName,
                         .fontNameMedium = deps_.layout.fontNameMedium},
        o);
    xhairView_->insert(xhair_->group());
    // A chart made anew keeps the form the page shows.
    xhair_->curveChartGrp()->setVisible(curveShown);
    // Exactly one of the two forms is visible at a time; the next rebuild reads the curve's
    // visibility to learn which.
    xhair_->overTimeChartGrp()->setVisible(!curveShown);
}

void ChartViews::createGoNoGo() {
    plat::Display& d = deps_.platform.display();
    // Unlike the other two views, this one is thrown away as a whole, so a call here leaves it
    // hidden and one screen width to the right, even if it was being shown.
    if (gngView_) gngView_->removeSelf();
    gngView_ = d.newGroup(&deps_.sceneGroup);
    gngView_->id = QStringLiteral("goNogoView");
    placeView(gngView_);
    gngView_->setVisible(false);
    gngView_->setX(W_);
    gngTestGrp_ = d.newGroup(gngView_);
    gngTestGrp_->id = QStringLiteral("testGrp");
    AppState& st = deps_.state;
    // The test is a module of the pages; without it the view stays empty.
    if (st.goNogoTest.create) st.goNogoTest.create(*gngTestGrp_, W_ - 5, H_ * 0.55 - 20, W_ / 2, H_ * 0.6);
}

// Starts both charts afresh with empty counts. Their view groups remain, so the view on screen
// stays where it is.
void ChartViews::drawCharts() {
    createBfvChart();
    createCrossHairChart();
    hist_->resetBarValues();
    xhair_->resetBarValues();
}

// Feeds one second of data to both charts. The histogram takes it in any case; the neurogram needs
// the low alpha value too. Without that value, nothing is returned and the stored flow percentage
// keeps its last value.
std::optional<int> ChartViews::onLoggedSecond(double bfv, const std::optional<double>& lowAlpha) {
    if (hist_) {
        hist_->addToBarValues(std::optional<double>(bfv));
        // When a bar outgrows the scale, the chart is rebuilt around the counts so far. A copy is
        // passed because createBfvChart() destroys the chart that owns the originals before it has
        // finished reading them.
        if (hist_->isYLimitExceed()) createBfvChart(hist_->barvaluesCopy());
        else hist_->updateChart();
    }
    if (xhair_ && lowAlpha) {
        const int flow = xhair_->updateChart(bfv, *lowAlpha);
        deps_.state.neuroFlowPercent = flow;
        return flow;
    }
    return std::nullopt;
}

void ChartViews::pageShown(bool on) {
    pageOn_ = on;
    const QString v = current();
    // These views lie beside the chart page in the scene group, not inside it, so hiding the page
    // would leave them on the screen. Of the three, only the current one is shown, and it is put
    // back to 0 in case a slide left it elsewhere.
    for (plat::Group* g : {xhairView_.data(), histView_.data(), gngView_.data()}) {
        if (!g) continue;
        const bool isCurrent = g == viewGroup(v);
        g->setVisible(on && isCurrent);
        if (on && isCurrent) g->setX(0);
    }
    if (swipeArea_) swipeArea_->setVisible(on);
    swipeReady_ = false;
    // Swipes count only from one second after the page appears. The earlier timer has to go: with
    // the page shown at 0 ms, hidden at 400 and shown again at 600, the old timer would allow
    // swipes at 1000 and not at 1600.
    scope_.cancel(swipeTimer_);
    if (on) swipeTimer_ = scope_.performWithDelay(1000, [this] { swipeReady_ = true; });
}

// ---------------------------------------------------------------- tool row

void ChartViews::buildToolRow() {
    plat::Display& d = deps_.platform.display();
    const double y = deps_.layout.toolRowY;
    plat::Group* page = &deps_.chartPage;
    toolRow_ = d.newGroup(page);
    toolRow_->id = QStringLiteral("toolRow");

    // Positions run from the right edge. At a width of 320 the camera is at 303, zoom at 273, the
    // view icon at 243, the small meter at 225, the clock at 171 and the stopwatch at 135.
    const double cameraX = W_ - 17, zoomX = cameraX - 30, iconX = zoomX - 30;
    auto button = [&](const QString& up, const QString& down, double x, const QString& id, double pressScale,
                      std::function<void()> onRelease) {
        auto* img = d.newImageRect(toolRow_, up, kIconSize, kIconSize);
        img->id = id;
        img->setPos(x, y);
        img->props.insert(QStringLiteral("up"), up);
        img->props.insert(QStringLiteral("down"), down);
        QPointer<plat::Image> self = img;
        // The listener outlives this function, so it holds copies and a guarded pointer to the
        // image. A cancelled touch acts like a release, and the scale returns to 1 in both cases.
        img->addTouchListener([self, pressScale, onRelease](plat::TouchEvent& e) {
            if (!self) return true;
            if (e.phase == QLatin1String("began")) {
                self->setScale(pressScale, pressScale);
            } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
                self->setScale(1, 1);
                onRelease();
            }
            return true;
        });
        return img;
    };
    // The four view icons lie on the same spot, so no more than one may be visible; showIcon()
    // sees to that. The name fills the file path, "charts" giving images/control/charts_up.png,
    // while the id is what icon() and iconReleased() go by.
    auto viewIcon = [&](const char* name, const char* id) {
        const QString up = QStringLiteral("images/control/%1_up.png").arg(QLatin1String(name));
        const QString down = QStringLiteral("images/control/%1_down.png").arg(QLatin1String(name));
        const QString idText = QString::fromLatin1(id);
        auto* img = d.newImageRect(toolRow_, up, kIconSize, kIconSize);
        img->id = QStringLiteral("viewIcon_") + idText;
        img->setPos(iconX, y);
        img->props.insert(QStringLiteral("up"), up);
        img->props.insert(QStringLiteral("down"), down);
        QPointer<plat::Image> self = img;
        img->addTouchListener([this, self, idText](plat::TouchEvent& e) {
            return self ? chartIconTouchListener(*self, idText, e) : true;
        });
        img->setVisible(false);
        return img;
    };
    chartIcon_ = viewIcon("charts", "chart");
    avatarIcon_ = viewIcon("avatar", "avatar");
    xHairIcon_ = viewIcon("crossAir", "xHair");
    cptIcon_ = viewIcon("cpt", "GoNoGo");
    // The page starts on the chart view, and its icon by iconFor() is xHair without rotation.
    xHairIcon_->setVisible(true);

    zoomBtn_ = button(QStringLiteral("images/control/zoom_in_up.png"), QStringLiteral("images/control/zoom_in_down.png"),
                      zoomX, QStringLiteral("zoomBtn"), 0.7, [this] { onZoom(); });
    cameraBtn_ = button(QStringLiteral("images/control/camera1_up.png"),
                        QStringLiteral("images/control/camera1_down.png"), cameraX, QStringLiteral("cameraBtn"), 0.8,
                        [this] { snapshot(); });

    buildSmallMeter();
    smallMeter_->setPos(iconX - 18, y);

    // The session clock sits left of the icons, the stopwatch left of it.
    const double clockX = iconX - 18 - 32 - 22;
    // The clock is handed in from outside and may be absent; here it is only resized and moved
    // into the row.
    if (deps_.clockText) {
        deps_.clockText->setFontSize(13);
        deps_.clockText->setPos(clockX, y);
    }
    stopwatch_ = d.newGroup(toolRow_);
    stopwatch_->id = QStringLiteral("stopwatch");
    stopwatch_->setPos(clockX - 36, y);
    auto* sw = d.newImageRect(stopwatch_, QStringLiteral("images/stopwatch.png"), kIconSize, kIconSize);
    sw->setFillColor(0.8, 0.8, 0.8);
    stopwatch_->setVisible(false);
}

void ChartViews::setStopwatchVisible(bool visible) {
    if (stopwatch_) stopwatch_->setVisible(visible);
}

void ChartViews::updateStopwatchPie(int total, int elapsed) {
    // A total of zero or less would make the division meaningless, so the call is ignored and the
    // present pie stays.
    if (!stopwatch_ || total <= 0) return;
    // The old pie goes before the remaining share is tested, so when the time is up the stopwatch
    // is left empty.
    if (pie_) pie_->removeSelf();
    pie_ = nullptr;
    // The share still to run: with a total of 60 and 15 elapsed, 75 percent is left. The
    // conversion to double is needed, as whole numbers would give 0 until the very end.
    const double left = 100.0 - double(elapsed) / total * 100.0;
    if (left <= 0 || !deps_.toolkit) return;
    std::vector<tavrik::PieSlice> slices{{left, {0.8, 0.8, 0.8}}};
    pie_ = deps_.toolkit->createPieChart(stopwatch_, slices, 10);
    if (pie_) {
        pie_->id = QStringLiteral("stopwatchPie");
        pie_->setPos(0, 1.5);
    }
}

void ChartViews::onZoom() {
    if (gameShown_) return;
    // Without a source for the present range 100 is assumed, so the next one asked for is 200.
    const int range = deps_.yRange ? deps_.yRange() : 100;
    if (deps_.updateChartYRange) deps_.updateChartYRange(views::nextYRange(range));
}

void ChartViews::snapshot() {
    plat::Platform& p = deps_.platform;
    plat::Display& d = p.display();
    plat::Group* page = &deps_.chartPage;
    // 1. The headband's serial and the time, on the saved pictures only: at
    // the top of the page's visible part, just under the top bar, so the
    // bar does not cover them.
    const double top = deps_.layout.topBarHeight + 1 - page->y();
    auto* serial = d.newText(page, deps_.state.serialNumber, 0, 0, deps_.layout.fontName, 8);
    serial->id = QStringLiteral("snapshotSerial");
    serial->setFillColor(0.5, 0.5, 0.5);
    serial->setAnchor(0, 0);
    serial->setPos(2, top);
    auto* time = d.newText(page, p.scheduler().date(QStringLiteral("%a %b %d %Y  %H:%M:%S")), 0, 0,
                           deps_.layout.fontName, 8);
    time->id = QStringLiteral("snapshotTime");
    time->setFillColor(0.5, 0.5, 0.5);
    time->setAnchor(0, 0);
    time->setPos(0.35 * W_, top);
    // 2, 3. The page into "myfile.jpg" and the photo album.
    const plat::Picture shot = d.captureScreen(2.0);
    const QByteArray jpg = shot.encode("JPG");
    // The two ways of saving are independent: a failure in one is logged and the other is still
    // tried.
    if (jpg.isEmpty() || !p.storage().writeBytes(QStringLiteral("myfile.jpg"), jpg))
        qWarning("chart: the snapshot could not be saved in the documents folder");
    if (!plat::saveToPhotoAlbum(p.storage(), shot, p.scheduler().date(QStringLiteral("%y%m%d_%H%M%S"))))
        qWarning("chart: the snapshot could not be saved in the photo album");
    // 4. The two texts go.
    serial->removeSelf();
    time->removeSelf();
    // 5. The capture shrinks away.
    auto* capture = d.newImageRect(&deps_.sceneGroup, shot.image(), W_, H_);
    capture->id = QStringLiteral("snapshotPreview");
    capture->setPos(W_ / 2, H_ / 2);
    plat::TransitionParams shrink;
    shrink.time = 150;
    shrink.props = {{plat::Prop::XScale, 0.2}, {plat::Prop::YScale, 0.2}};
    // The preview removes itself when the shrinking ends; otherwise each snapshot would leave a
    // small picture on the scene.
    shrink.onComplete = [](plat::DisplayObject* o) {
        if (o) o->removeSelf();
    };
    scope_.to(capture, shrink);
    // 6. The message, closing by itself after 5 s.
    if (!deps_.toolkit) return;
    tavrik::AlertOptions a;
    a.title = QStringLiteral("Orvell");
    a.message1 = QStringLiteral("Chart has been saved into your Pictures folder.");
    a.message2 = QString();
    a.button1 = QStringLiteral("Ok");
    a.largeText = true;
    a.tall = true;
    a.autoCloseSeconds = 5;
    deps_.toolkit->showAlert(a);
}

// ---------------------------------------------------------------- corner texts

void ChartViews::buildCorner() {
    plat::Display& d = deps_.platform.display();
    AppState& st = deps_.state;
    const double bottom = H_ - deps_.layout.bottomBarHeight;
    plat::Group* chart = &deps_.graphGrp;

    // Hidden until setStatusDotColor() first gives it a colour.
    statusDot_ = d.newCircle(chart, 12, bottom - 12, 5);
    statusDot_->id = QStringLiteral("statusDot");
    statusDot_->setVisible(false);
    st.statusDot = statusDot_.data();

    sessionCountTxt_ = d.newText(chart, QString::number(st.totalSessionsToday), W_ - 14, bottom - 14,
                                 deps_.layout.fontName, 15);
    sessionCountTxt_->id = QStringLiteral("sessionCountTxt");
    st.sessionCountTxt = sessionCountTxt_.data();
    auto* square = d.newRect(chart, W_ - 20, bottom - 20, 40, 40);
    square->id = QStringLiteral("sessionCountReset");
    square->setFillColor(0, 0, 0, 0);
    square->setStrokeWidth(0);
    // The square is fully transparent, so it has to be marked as touchable explicitly. Centred 20
    // from the right edge and 20 above the bottom bar, it covers the 40 by 40 corner around the
    // small number.
    square->hitTestable = true;
    square->addTouchListener([this](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("ended")) {
            deps_.platform.nativeAlerts().showNativeAlert(
                QString(), QStringLiteral("Do you want to Reset Counter ?"), {QStringLiteral("Yes"), QStringLiteral("No")},
                [this](const plat::NativeAlertEvent& ev) {
                    // Buttons are counted from 1, so index 1 is "Yes". The counter restarts at 1,
                    // not 0.
                    if (ev.action == QLatin1String("clicked") && ev.index == 1) {
                        deps_.state.totalSessionsToday = 1;
                        updateSessionCount();
                    }
                });
        }
        return true;
    });
    // The touch listener does not cover taps, which are swallowed here so that they don't act on
    // what lies below.
    square->addTapListener([](plat::TapEvent&) { return true; });

    signQualTxt_ = d.newText(&deps_.chartPage, QString::number(std::lround(deps_.orvell.sigQual)), W_ / 2,
                             bottom - 14, deps_.layout.fontName, 20);
    signQualTxt_->id = QStringLiteral("signQualTxt");
    signQualTxt_->setFillColor(1, 1, 1, 0.25);

    contactTxt_ = d.newText(&deps_.chartPage, QStringLiteral("0.555,-0.349,2.556"), W_ * 0.73, bottom - 32,
                            deps_.layout.fontName, 13);
    contactTxt_->id = QStringLiteral("contactTxt");
    contactTxt_->setFillColor(0.6, 0.6, 0.6);
    // The setting is read once, when the corner is built.
    contactTxt_->setVisible(deps_.settings.getBool(QStringLiteral("isNewSensorSettingsOn"), false));
    st.contactTxt = contactTxt_.data();
}

void ChartViews::setSignalText(int level) {
    if (signQualTxt_) signQualTxt_->setText(QString::number(level));
}

// Only reads. The entries of the histogram and the neurogram are left out altogether when their
// chart does not exist, so a reader has to allow for missing keys.
QJsonObject ChartViews::dumpState() const {
    QJsonObject o{{"curBrainTrainScreen", current()},
                  {"neurogramState", deps_.orvell.neurogramState},
                  {"neurogramX", deps_.orvell.neurogramX},
                  {"neurogramY", deps_.orvell.neurogramY},
                  {"lastSessionAvg", deps_.orvell.lastSessionAvg},
                  {"lastMovingAvg", deps_.orvell.lastMovingAvg},
                  {"lastSignQual", deps_.orvell.lastSignQual},
                  {"smallMeterVisible", smallMeter_ && smallMeter_->isVisible()},
                  {"stopwatchVisible", stopwatch_ && stopwatch_->isVisible()}};
    if (hist_) {
        QJsonArray bins;
        for (int c : hist_->barvalues()) bins.append(c);
        o["histogramBarValues"] = bins;
        o["histogramYLimit"] = hist_->yLimit();
        o["histogramMarkedBin"] = hist_->markedBin();
    }
    if (xhair_) o["xHairTimeVaues"] = xhair_->timeValues().toJson();
    return o;
}

void ChartViews::updateSessionCount() {
    if (sessionCountTxt_) sessionCountTxt_->setText(QString::number(deps_.state.totalSessionsToday));
}

// "orange" blinks; every other name gives a steady green. The dot is made visible and opaque
// first, since an earlier blink may have left it at 0.2.
void ChartViews::setStatusDotColor(const QString& color) {
    if (!statusDot_) return;
    statusDot_->setVisible(true);
    statusDot_->setAlpha(1);
    if (color == QLatin1String("orange")) {
        statusDot_->setFillColor(1, 0.576, 0.176);
        // The mark allows one blink timer at a time. Without it each further "orange" would add
        // another timer, and the dot would flicker out of step.
        if (!statusDot_->props.contains(QStringLiteral("blink"))) {
            statusDot_->props.insert(QStringLiteral("blink"), true);
            QPointer<plat::Circle> dot = statusDot_;
            statusDot_->timers().performWithDelay(1000, [dot] {
                // Switches between 1 and 0.2 once a second; the threshold of 0.5 lies between
                // them, so small rounding in the stored alpha does no harm.
                if (dot) dot->setAlpha(dot->alpha() > 0.5 ? 0.2 : 1);
            }, 0);
        }
    } else {
        statusDot_->setFillColor(0, 1, 0);
        statusDot_->timers().cancelAll();
        statusDot_->props.remove(QStringLiteral("blink"));
    }
}

void ChartViews::hideStatusDot() {
    if (!statusDot_) return;
    statusDot_->timers().cancelAll();
    // The mark has to go with the timer, or the next "orange" would believe the dot was still
    // blinking and leave it steady.
    statusDot_->props.remove(QStringLiteral("blink"));
    statusDot_->setVisible(false);
}

// ---------------------------------------------------------------- swipe

void ChartViews::buildSwipeArea() {
    plat::Display& d = deps_.platform.display();
    // The area begins 16 below the middle of the tool row, clear of the icons, which are 25 high,
    // and ends at the bottom bar. Touches on either row therefore never start a swipe here.
    const double top = deps_.layout.toolRowY + 16, bottom = H_ - deps_.layout.bottomBarHeight;
    swipeArea_ = d.newRect(&deps_.sceneGroup, W_ / 2, (top + bottom) / 2, W_, bottom - top);
    swipeArea_->id = QStringLiteral("swipeArea");
    swipeArea_->setFillColor(0, 0, 0, 0);
    swipeArea_->setStrokeWidth(0);
    swipeArea_->hitTestable = true;
    swipeArea_->setVisible(false);
    swipeArea_->addTouchListener([this](plat::TouchEvent& e) { return swipeGraphs(e); });
    deps_.state.swipeGraphs = swipeArea_.data();
}

// The swipe watches the touch without holding it: every phase goes on to
// the view below, so its bars, markers and buttons still answer.
bool ChartViews::swipeGraphs(const plat::TouchEvent& e) {
    AppState& st = deps_.state;
    // The lock, and an open alert or tooltip, which holds the screen's touches.
    if (st.isScreeLock || !st.isChartPageActive) return false;
    if (e.phase == QLatin1String("began")) {
        // A swipe is judged when it begins: one started before the page is ready, or on another
        // screen, stays ignored even if the conditions are met by the time it ends.
        swiping_ = swipeReady_ && st.curScreen == QLatin1String("CT");
    } else if (e.phase == QLatin1String("cancelled")) {
        swiping_ = false;
    } else if (e.phase == QLatin1String("ended") && swiping_) {
        swiping_ = false;
        const QString dir = views::swipeDirection(e.xStart, e.x);
        if (!dir.isEmpty()) changeBrainTrainScreen(dir);
    }
    return false;
}

// ---------------------------------------------------------------- carousel

void ChartViews::changeBrainTrainScreen(const QString& direction) {
    const bool cpt = deps_.settings.getBool(QStringLiteral("showCPT"), false);
    const QString v = current();
    if (direction == QLatin1String("next")) {
        // Handled apart because the chain below has no branch for "xHairOT", the view that
        // follows. The view group stays the same and only its form changes.
        if (v == QLatin1String("xHair")) return showxHairChartGrp(false, QStringLiteral("OT"));
        const QString n = views::nextView(v, cpt);
        if (n == QLatin1String("chart")) showChart();
        else if (n == QLatin1String("xHair")) showxHairChartGrp();
        else if (n == QLatin1String("bfvChart")) showBFVChartGroup();
        else if (n == QLatin1String("bfvMeter")) showMeterGauge();
        else if (n == QLatin1String("avatar")) showAvatar();
        else if (n == QLatin1String("GoNoGo")) showGoNoGoGrp();
    } else if (direction == QLatin1String("prev")) {
        // Each call below passes true, which makes the views move to the right instead of the
        // left.
        const QString n = views::prevView(v, cpt);
        if (n == QLatin1String("chart")) showChart(true);
        else if (n == QLatin1String("xHair")) showxHairChartGrp(true);
        else if (n == QLatin1String("xHairOT")) showxHairChartGrp(true, QStringLiteral("OT"));
        else if (n == QLatin1String("bfvChart")) showBFVChartGroup(true);
        else if (n == QLatin1String("bfvMeter")) showMeterGauge(true);
        else if (n == QLatin1String("avatar")) showAvatar(true);
        else if (n == QLatin1String("GoNoGo")) showGoNoGoGrp(true);
    }
}

void ChartViews::slide(plat::Group* g, double toX, bool hideAtEnd) {
    if (!g) return;
    plat::TransitionParams p;
    p.time = kSlideMs;
    p.props = {{plat::Prop::X, toX}};
    p.tag = QStringLiteral("brainTrainViews");
    // An outgoing view is hidden only when its slide has ended, so that it can be seen leaving;
    // the incoming one stays visible.
    if (hideAtEnd) p.onComplete = [](plat::DisplayObject* o) {
        if (o) o->setVisible(false);
    };
    scope_.to(g, p);
}

// The common step of all view changes. At a width of 320, going forward moves the incoming view
// from 320 to 0 and an outgoing one from 0 to -320; going back mirrors this. Outside the "CT"
// screen it returns false before touching anything, and callers that do more afterwards test the
// result.
bool ChartViews::enter(const QString& view, plat::Group* incoming, std::vector<plat::Group*> out, bool back) {
    if (deps_.state.curScreen != QLatin1String("CT")) return false;
    if (incoming) {
        incoming->setVisible(true);
        incoming->setX(back ? -W_ : W_);
    }
    for (plat::Group* g : out)
        if (g && g != incoming) slide(g, g->x() + (back ? W_ : -W_), true);
    slide(incoming, 0, false);
    showIcon(view);
    // Set at once and not at the end of the slide, so current() already names the new view while
    // the old one is still moving out.
    deps_.state.curBrainTrainScreen = view;
    return true;
}

// Works from the view passed in, because the shared state still names the previous one when
// enter() calls this. An empty look matches no id, which hides all four icons.
void ChartViews::showIcon(const QString& view) {
    const views::IconLook look = views::iconFor(view, deps_.settings.getBool(QStringLiteral("showCPT"), false));
    for (const char* id : {"chart", "avatar", "xHair", "GoNoGo"}) {
        plat::DisplayObject* i = icon(QString::fromLatin1(id));
        if (!i) continue;
        const bool on = look.id == QLatin1String(id);
        i->setVisible(on);
        if (on) i->setRotation(look.rotation);
    }
}

// Only moves the group away: it stays visible and remains the current view, which pageShown()
// brings back to 0 for the views it handles.
void ChartViews::slideCurrentViewOut() {
    plat::Group* g = viewGroup(current());
    if (!g) return;
    plat::TransitionParams p;
    p.time = kSlideMs;
    p.props = {{plat::Prop::X, g->x() - W_}};
    scope_.to(g, p);
}

void ChartViews::refreshMeterFromLast() {
    updateMeanFreqMeter_chart(deps_.orvell.lastSessionAvg, deps_.orvell.lastMovingAvg);
}

void ChartViews::showChart(bool back) {
    const bool cpt = deps_.settings.getBool(QStringLiteral("showCPT"), false);
    // Going back, the chart is reached from the neurogram; going forward, from the avatar or the
    // Go/No-Go view. The latter is moved out also when the setting has been switched off but the
    // view is still visible.
    std::vector<plat::Group*> out;
    if (back) {
        out = {xhairView_};
    } else {
        out = {avatarView_};
        if (gngView_ && (cpt || gngView_->isVisible())) out.push_back(gngView_);
    }
    if (!enter(QStringLiteral("chart"), &deps_.graphGrp, out, back)) return;
    refreshMeterFromLast();
}

void ChartViews::showxHairChartGrp(bool back, const QString& form) {
    const bool ot = form == QLatin1String("OT");
    std::vector<plat::Group*> out;
    // Between the two forms the neurogram view itself comes in again.
    const bool sameView = (ot && !back) || (!ot && back);
    if (!sameView) out = {back ? histView_.data() : &deps_.graphGrp};
    if (!enter(ot ? QStringLiteral("xHairOT") : QStringLiteral("xHair"), xhairView_, out, back)) return;
    if (xhair_) {
        // The form is switched only after enter() has agreed, so a refused change leaves the
        // neurogram as it was.
        xhair_->curveChartGrp()->setVisible(!ot);
        xhair_->overTimeChartGrp()->setVisible(ot);
    }
    if (smallMeter_) smallMeter_->setVisible(false);
}

void ChartViews::showBFVChartGroup(bool back) {
    if (!enter(QStringLiteral("bfvChart"), histView_, {back ? gaugeView_.data() : xhairView_.data()}, back)) return;
    // The small meter takes the view icon's part on this view; the neurogram and the gauge hide it
    // again.
    if (smallMeter_) smallMeter_->setVisible(true);
    showChartToolTipBuble();
}

void ChartViews::showMeterGauge(bool back) {
    if (!enter(QStringLiteral("bfvMeter"), gaugeView_, {back ? avatarView_.data() : histView_.data()}, back)) return;
    if (smallMeter_) smallMeter_->setVisible(false);
    // The gauge is set from the last averages on opening, so it doesn't wait for the next reading
    // to show a value.
    refreshMeterFromLast();
}

void ChartViews::showAvatar(bool back) {
    const bool cpt = deps_.settings.getBool(QStringLiteral("showCPT"), false);
    std::vector<plat::Group*> out;
    if (back) {
        out = {&deps_.graphGrp};
        if (gngView_ && (cpt || gngView_->isVisible())) out.push_back(gngView_);
    } else {
        out = {gaugeView_};
    }
    // Called before avatarView_ is passed on, so enter() works with whatever group the build
    // leaves in place.
    buildAvatar();
    enter(QStringLiteral("avatar"), avatarView_, out, back);
}

void ChartViews::showGoNoGoGrp(bool back) {
    AppState& st = deps_.state;
    if (!enter(QStringLiteral("GoNoGo"), gngView_, {back ? &deps_.graphGrp : avatarView_.data()}, back)) return;
    // Going back from here leads to the avatar, which enters from the left, so it is parked on
    // that side.
    if (back && avatarView_) avatarView_->setX(-W_);
    if (xhairView_) xhairView_->setVisible(false);
    // The test starts only when it is enabled, a session is sampling and the module supplies a
    // start function; otherwise the view opens without starting anything.
    if (deps_.settings.getBool(QStringLiteral("showCPT"), false) && deps_.orvell.isSampling &&
        st.goNogoTest.sessionStart)
        st.goNogoTest.sessionStart();
    // Unless audio feedback is wanted during the test, both the flow sound and the tones are
    // stopped on entering.
    if (!deps_.settings.getBool(QStringLiteral("CPTAudioFeedback"), false)) {
        deps_.audio.toggleFlowAudio(false);
        deps_.audio.stopToneAudio();
    }
}

// A view icon: it shrinks while pressed; its release leads on to the next view.
bool ChartViews::chartIconTouchListener(plat::Image& icon, const QString& id, const plat::TouchEvent& e) {
    if (e.phase == QLatin1String("began")) {
        icon.setScale(0.7, 0.7);
    } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
        icon.setScale(1, 1);
        iconReleased(id);
    }
    return true;
}

void ChartViews::iconReleased(const QString& id) {
    // The lock is tested on release, after the icon's scale has been restored, so a locked icon
    // does not stay shrunken.
    if (deps_.state.isScreeLock) return;
    if (plat::DisplayObject* i = icon(id)) {
        i->setVisible(false);
        i->setRotation(0);
    }
    if (id == QLatin1String("chart")) {
        // The chart icon serves two steps. While the neurogram is visible it stands for the
        // histogram; from the avatar or the Go/No-Go view it leads to the chart.
        if (xhairView_ && xhairView_->isVisible()) showBFVChartGroup();
        else showChart();
    } else if (id == QLatin1String("xHair")) {
        // This icon also has two meanings: on the curve form it leads to the over-time form,
        // elsewhere to the curve.
        if (current() == QLatin1String("xHair")) showxHairChartGrp(false, QStringLiteral("OT"));
        else showxHairChartGrp();
    } else if (id == QLatin1String("avatar")) {
        showAvatar();
    } else if (id == QLatin1String("GoNoGo")) {
        showGoNoGoGrp();
    }
}

// ---------------------------------------------------------------- tooltips

void ChartViews::showChartToolTipBuble() {
    AppState& st = deps_.state;
    if (st.isAssessment || st.isCognitiveMode) return;
    if (!deps_.settings.getBool(QStringLiteral("showGaugeToolTip"), true) || st.chartHelpPopup || !deps_.toolkit)
        return;
    if (deps_.chartPage.props.contains(QStringLiteral("gaugeTipShown"))) return;
    // Marked before the delay, not after it, so a second call within the 150 ms does not schedule
    // a second hint. The mark holds for this page; the setting keeps the hint away for good.
    deps_.chartPage.props.insert(QStringLiteral("gaugeTipShown"), true);
    // The wait is longer than the 100 ms slide, so the hint appears when the histogram is in
    // place.
    scope_.performWithDelay(150, [this] {
        if (!smallMeter_ || !deps_.toolkit) return;
        tavrik::ToolTipOptions o;
        o.parent = &deps_.chartPage;
        o.x = smallMeter_->x();
        o.y = smallMeter_->y() + 14;
        o.title = QStringLiteral("Tap to display BFV Gauge");
        o.checkText = QStringLiteral("Don't show again");
        o.buttonLabel = QStringLiteral("Ok");
        SettingsData& settings = deps_.settings;
        o.onCheck = [&settings](const tavrik::CheckBoxEvent& e) {
            // The box says "Don't show again", so the stored value is the opposite of its state:
            // ticked saves false.
            if (!settings.set(QStringLiteral("showGaugeToolTip"), !e.isOn))
                qWarning("chart: could not save the settings record");
        };
        auto tip = deps_.toolkit->showToolTipAlert(o);
        if (tip && tip->group) {
            // Over the views too, which lie above the chart page: the hint is never painted over.
            deps_.sceneGroup.insert(tip->group);
            tip->group->id = QStringLiteral("gaugeToolTip");
            // The popup is kept in the shared state, where the test at the top of this method
            // finds it and does not open another.
            deps_.state.chartHelpPopup = tip->group.data();
        }
    });
}

void ChartViews::showAvatarToolTip() {
    AppState& st = deps_.state;
    // This hint goes by "showChartToolTip" and gaugeHelpPopup, while the one for the BFV gauge
    // goes by "showGaugeToolTip" and chartHelpPopup. The pairs have to stay as they are, or
    // switching one hint off would silence the other.
    if (!deps_.settings.getBool(QStringLiteral("showChartToolTip"), true) || st.gaugeHelpPopup || !deps_.toolkit)
        return;
    if (deps_.chartPage.props.contains(QStringLiteral("avatarTipShown"))) return;
    deps_.chartPage.props.insert(QStringLiteral("avatarTipShown"), true);
    tavrik::ToolTipOptions o;
    o.parent = &deps_.chartPage;
    // Points between the view icon and the zoom button: with zoom at 273 this is 253. The fixed
    // offset serves when the button is missing.
    o.x = zoomBtn_ ? zoomBtn_->x() - 20 : W_ - 80;
    o.y = deps_.layout.toolRowY + 14;
    o.title = QStringLiteral("Tap to display Avatar");
    o.checkText = QStringLiteral("Don't show again");
    o.buttonLabel = QStringLiteral("Ok");
    SettingsData& settings = deps_.settings;
    o.onCheck = [&settings](const tavrik::CheckBoxEvent& e) {
        if (!settings.set(QStringLiteral("showChartToolTip"), !e.isOn))
            qWarning("chart: could not save the settings record");
    };
    auto tip = deps_.toolkit->showToolTipAlert(o);
    if (tip && tip->group) {
        tip->group->id = QStringLiteral("avatarToolTip");
        st.gaugeHelpPopup = tip->group.data();
    }
}

void ChartViews::onTouchSmallMeter() {
    AppState& st = deps_.state;
    // The meter does nothing during an assessment, in cognitive mode or while the game is shown,
    // since opening the gauge would change the view beneath them.
    if (st.isAssessment || st.isCognitiveMode || gameShown_) return;
    if (smallMeter_) smallMeter_->setVisible(false);
    if (avatarIcon_) avatarIcon_->setVisible(true);
    showMeterGauge();
    // Comes after the gauge has been opened, because the avatar icon the hint speaks of belongs to
    // that view.
    showAvatarToolTip();
}

} // namespace training
