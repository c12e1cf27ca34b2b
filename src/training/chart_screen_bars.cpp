// The band chart of the chart page: nine bars with their threshold markers,
// and the scoring of each band-levels sample against the current pattern.
#include "training/chart_screen.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/audio_lib.h"
#include "core/convertcolor.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "headband/orvell_lib.h"
#include "platform/platform.h"
#include "training/chart_screen_views.h"
#include "training/patterns.h"

#include <algorithm>
#include <cmath>

namespace training {

namespace {
constexpr double kEmaPeriod = 1152;
// A finger within this many units of the height where a marker drag began
// is still at that height.
constexpr double kSameHeight = 1.0;
}

void ChartScreen::buildBars(plat::Group* parent, double top) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const QString font = deps_.layout.fontName;
    // The band strip with the threshold labels, then the plot under it.
    auto* strip = d.newRoundedRect(parent, W / 2, top + 10, W - 20, 20, 8);
    strip->id = QStringLiteral("bandStrip");
    if (const auto c = tavrik::getColor(QStringLiteral("purpleDark"))) strip->setFillColor((*c)[0], (*c)[1], (*c)[2]);
    stripY_ = top + 10;
    plotTop_ = top + 30;
    // The range labels under the base line end above the row of the status
    // dot, the signal text and the sessions-today counter.
    plotHeight_ = std::min(H * 0.5 - (deps_.layout.isiPad ? 20 : 0),
                           H - deps_.layout.bottomBarHeight - ChartViews::kCornerRow - plotTop_ - 16);
    baseY_ = plotTop_ + plotHeight_ - 1;
    const double w = W * 0.062;

    d.newLine(parent, 30, plotTop_, 30, plotTop_ + plotHeight_)->setStrokeWidth(2);
    d.newLine(parent, 30, plotTop_ + plotHeight_, 30 + W - 40, plotTop_ + plotHeight_)->setStrokeWidth(2);
    // The scale: "Magnitude" up the left edge, the tick labels right-aligned
    // against the axis; updateChartYRange writes their numbers.
    auto* caption = d.newText(parent, deps_.strings.GetAppString(QStringLiteral("Magnitude")), 0,
                              plotTop_ + plotHeight_ / 2, deps_.layout.fontNameMedium, 13);
    caption->id = QStringLiteral("magnitudeCaption");
    caption->setRotation(-90);
    caption->setX(caption->height() / 2);
    for (int k = 0; k <= 10; ++k) {
        auto* t = d.newText(parent, QString(), 27, plotTop_ + plotHeight_ - k * plotHeight_ / 10, font, 12);
        t->setAnchor(1, 0.5);
        t->id = QStringLiteral("tickLabel%1").arg(k);
        tickLabels_[size_t(k)] = t;
    }

    const Pattern& p = deps_.state.currentPattern;
    for (int i = 0; i < chart::kBandCount; ++i) {
        Bar& b = bars_[size_t(i)];
        const chart::BandInfo& info = chart::bands()[size_t(i)];
        const double x = 30 + w * (i + 1) + i * w * 0.55;
        const convertcolor::Color c = convertcolor::hex(QString::fromLatin1(info.colour));
        b.bar = d.newRect(parent, x, baseY_, w, 1);
        b.bar->setAnchor(0.5, 1);
        b.bar->setFillColor(c.r, c.g, c.b);
        b.bar->id = QStringLiteral("bar%1").arg(i + 1);
        b.valueTxt = d.newText(parent, QStringLiteral("0"), x, baseY_ - 8, font, 8);
        b.valueTxt->id = QStringLiteral("barValue%1").arg(i + 1);
        b.averageTxt = d.newText(parent, QString(), x, top + 10, font, 12);
        b.averageTxt->id = QStringLiteral("threshold%1").arg(i + 1);
        b.averageXLine = d.newLine(parent, x - w / 2 - 5, 0, x + w / 2 + 5, 0);
        b.averageXLine->setStrokeWidth(3);
        b.averageXLine->setStrokeColor(0.7, 0.7, 0.7);
        b.averageXLine->id = QStringLiteral("marker%1").arg(i + 1);
        b.liveDot = d.newCircle(parent, x, baseY_, 4);
        b.liveDot->setFillColor(0.7, 0.7, 0.7);
        b.liveDot->id = QStringLiteral("liveDot%1").arg(i + 1);
        b.liveDot->setVisible(false);   // shown below with the band's look
        auto* range = d.newText(parent, QString::fromLatin1(info.range), x, plotTop_ + plotHeight_ + 8, font, 8);
        b.freqRange = range;
        range->setFillColor(0.9, 0.9, 0.9);
        auto* name = d.newText(parent, deps_.strings.GetAppString(QString::fromLatin1(info.name)), x - w / 2 + 4,
                               plotTop_ + 40, font, 10);
        name->setRotation(-90);
        b.freqName = name;
        name->setFillColor(0.8, 0.8, 0.8);
        b.inhibitImage = d.newImageRect(parent, QStringLiteral("images/inhibit.png"), w + 5, 12);
        b.inhibitImage->setX(x);
        b.inhibitImage->id = QStringLiteral("inhibit%1").arg(i + 1);
        b.rewardImage = d.newImageRect(parent, QStringLiteral("images/reward.png"), w + 5, 12);
        b.rewardImage->setX(x);
        b.rewardImage->id = QStringLiteral("reward%1").arg(i + 1);
        b.touchArea = d.newRect(parent, x, baseY_, w + 12, 40);
        b.touchArea->id = QStringLiteral("markerTouch%1").arg(i + 1);
        b.touchArea->setFillColor(0, 0, 0, 0);   // invisible, but takes touches
        b.touchArea->setStrokeWidth(0);
        b.touchArea->addTouchListener([this, i](plat::TouchEvent& e) { return markerTouch(i, e); });
        b.touchArea->addTapListener([this, i](plat::TapEvent&) { return markerTap(i); });
        applyBandLook(i, p.thresholds[size_t(i)], p.rewards[size_t(i)]);
        b.barReward = p.rewards[size_t(i)];
    }
    liveDotLine_ = d.newLine(parent, 0, 0, 1, 0);
    liveDotLine_->id = QStringLiteral("liveDotLine");
    liveDotLine_->setStrokeColor(0.702, 0.702, 0.702);
    liveDotLine_->setStrokeWidth(1);
    liveDotLine_->setVisible(false);
    // The level labels stay readable over the dots and their line (a dot
    // starts near the base line, where the labels are).
    for (Bar& b : bars_)
        if (b.valueTxt) b.valueTxt->toFront();
    feedbackMark_ = d.newPolygon(parent, 0, 0, {{-5, -5}, {5, -5}, {0, 5}});
    feedbackMark_->id = QStringLiteral("feedbackBandMark");
    updateFrequencyBandMarkerPosition();
    updateChartYRange(100);
}

void ChartScreen::updateFrequencyBandMarkerPosition() {
    if (!feedbackMark_) return;
    const int f = deps_.state.currentPattern.feedbackFrequency;
    if (f >= 1 && f <= chart::kBandCount && bars_[size_t(f - 1)].bar) {
        const convertcolor::Color c = convertcolor::hex(QString::fromLatin1(chart::bands()[size_t(f - 1)].colour));
        feedbackMark_->setRotation(0);
        feedbackMark_->setPos(bars_[size_t(f - 1)].bar->x(), stripY_ + 10 + 5);
        feedbackMark_->setFillColor(c.r, c.g, c.b);
    } else {
        // The BFV: a white mark at the strip's left end, pointing right.
        feedbackMark_->setRotation(-90);
        feedbackMark_->setPos(16, stripY_);
        feedbackMark_->setFillColor(1, 1, 1);
    }
    feedbackMark_->setVisible(true);
}

double ChartScreen::thresholdY(double t) const {
    return baseY_ - plotHeight_ * std::min(t, double(yRange_)) / yRange_;
}

double ChartScreen::dotY(double value) const {
    return baseY_ - plotHeight_ * std::min(value, double(yRange_)) / yRange_;
}

QString ChartScreen::tickLabelText(int k, int range) {
    // Step k is k tenths of the range: 0.5, 1 or 2 a step for 50, 100 and 200.
    const int tenths = k * range / 10;   // the label times 10
    if (tenths % 10 != 0) return QString();
    return QString::number(tenths / 10);
}

// One grey line through the dots of the enabled bands, first to last; it
// shows while the live dots do.
void ChartScreen::redrawLiveDotLine() {
    if (!liveDotLine_) return;
    std::vector<QPointF> pts;
    for (const Bar& b : bars_)
        if (b.enabled && b.liveDot) pts.emplace_back(b.liveDot->x(), b.liveDot->y());
    const bool drawn = pts.size() >= 2;
    if (drawn) {
        // The line's points are in its own units, from its first point.
        const QPointF origin = pts.front();
        for (QPointF& p : pts) p -= origin;
        liveDotLine_->setPos(origin.x(), origin.y());
        liveDotLine_->setPoints(std::move(pts));
    }
    liveDotLine_->setVisible(phenoOn_ && drawn);
}

void ChartScreen::applyBandLook(int i, double threshold, bool rewarded) {
    Bar& b = bars_[size_t(i)];
    b.enabled = chart::bandIsOn(threshold);
    b.barReward = rewarded;
    if (b.bar) {
        b.bar->setAlpha(b.enabled ? 1 : 0.1);
        b.bar->setVisible(b.enabled && markersOn_);
    }
    if (b.valueTxt) b.valueTxt->setVisible(b.enabled && markersOn_);
    if (b.averageTxt) b.averageTxt->setText(b.enabled ? chart::numberText(threshold) : QString());
    if (b.touchArea) b.touchArea->setY(thresholdY(threshold) + 1);
    // The marker shows whether the band is rewarded below its line or above it.
    if (b.inhibitImage) {
        b.inhibitImage->setY(thresholdY(threshold) - 8);
        b.inhibitImage->setVisible(markersOn_ && b.enabled && !rewarded);
    }
    if (b.rewardImage) {
        b.rewardImage->setY(thresholdY(threshold) + 8);
        b.rewardImage->setVisible(markersOn_ && b.enabled && rewarded);
    }
    if (b.averageXLine) {
        b.averageXLine->setY(thresholdY(threshold));
        if (!b.enabled) b.averageXLine->setStrokeColor(0.5, 0.5, 0.5);
        else b.averageXLine->setStrokeColor(0.7, 0.7, 0.7);
    }
}

int ChartScreen::thresholdAt(double markerTop) const {
    const double top = std::clamp(markerTop, plotTop_ - 6, plotTop_ + plotHeight_ - 6);
    return int(utils::round(yRange_ / plotHeight_ * (baseY_ - (top + 6)))) + 1;
}

// Thresholds change only while no session runs and no alert is open.
bool ChartScreen::markerTouch(int i, const plat::TouchEvent& e) {
    const bool alertOpen = !deps_.state.isChartPageActive;
    if (alertOpen || isSampling() || locked_) return false;
    Bar& b = bars_[size_t(i)];
    plat::Display& d = deps_.platform.display();
    if (e.phase == QLatin1String("began")) {
        d.setFocus(b.touchArea, e.id);
        b.dragging = true;
        b.moved = false;
        b.grabY = e.y;
        b.grabOffset = e.y - (b.averageXLine ? b.averageXLine->y() - 6 : e.y);
        return true;
    }
    if (!b.dragging) return true;
    // Only the finger's height sets the threshold: while it is back at the
    // height where the drag began (a sideways swipe), the threshold is the
    // one the pattern holds, not the marker's height read back plus one.
    const int threshold = deps_.state.currentPattern.thresholds[size_t(i)];
    const bool atGrabHeight = std::abs(e.y - b.grabY) < kSameHeight;
    if (e.phase == QLatin1String("moved")) {
        b.moved = !atGrabHeight;
        b.ayValue = b.moved ? thresholdAt(e.y - b.grabOffset) : threshold;
        applyBandLook(i, b.ayValue, b.barReward);
        if (b.liveDot) b.liveDot->setVisible(chart::bandIsOn(b.ayValue) && phenoOn_);
        redrawLiveDotLine();
        return true;
    }
    d.setFocus(nullptr, e.id);
    b.dragging = false;
    if (atGrabHeight && b.moved) {
        // The finger came back to where it began: the threshold stays.
        b.moved = false;
        applyBandLook(i, threshold, b.barReward);
    }
    if (b.moved) {
        deps_.state.currentPattern.thresholds[size_t(i)] = b.ayValue;
        saveEditedPattern();
    }
    return true;
}

bool ChartScreen::markerTap(int i) {
    const bool alertOpen = !deps_.state.isChartPageActive;
    const bool overlay = !deps_.platform.scenes().getSceneName(QStringLiteral("overlay")).isEmpty();
    if (deps_.state.isMenuOpen || overlay || alertOpen || isSampling() || !canTouchAvg_ || locked_) return false;
    Pattern& p = deps_.state.currentPattern;
    if (p.thresholds[size_t(i)] <= 0) return true;
    p.rewards[size_t(i)] = !p.rewards[size_t(i)];
    applyBandLook(i, p.thresholds[size_t(i)], p.rewards[size_t(i)]);
    saveEditedPattern();
    return true;
}

// An edit is the user's own pattern: it goes to the current slot and, outside
// an assessment, to "lastUserModePattern.json", so a page change keeps it.
void ChartScreen::saveEditedPattern() {
    AppState& st = deps_.state;
    deps_.patterns.saveCurrentPattern(st.currentPattern);
    if (!(st.isAssessment || st.isCognitiveMode))
        pattern::saveFile(deps_.platform.storage(), st.currentPattern, QString::fromLatin1(pattern::kLastUserModeFile));
}

bool ChartScreen::bandEnabled(int band) const {
    if (band < 1 || band > chart::kBandCount) return false;
    return bars_[size_t(band - 1)].enabled;
}

void ChartScreen::updateAverageLine() {
    const Pattern& p = deps_.state.currentPattern;
    for (int i = 0; i < chart::kBandCount; ++i) {
        // The band's on/off state follows the threshold whether the markers
        // show or not, so scoring always uses the current pattern's bands.
        applyBandLook(i, std::round(double(p.thresholds[size_t(i)])), p.rewards[size_t(i)]);
        Bar& b = bars_[size_t(i)];
        if (b.averageXLine) b.averageXLine->setVisible(markersOn_);
        if (b.liveDot && !b.enabled) b.liveDot->setVisible(false);
        if (b.bar && b.enabled)
            b.bar->setSize(b.bar->width(),
                           std::max(1.0, std::round(std::min(b.eegValue, double(yRange_)) * plotHeight_ / yRange_)));
        if (b.liveDot) {
            b.liveDot->setY(dotY(b.dotValue));
            b.liveDot->setVisible(b.enabled && phenoOn_);
        }
    }
    redrawLiveDotLine();
    updatePatternText(p.name);
    updateFrequencyBandMarkerPosition();
}

void ChartScreen::updateChartYRange(int range) {
    if (range != 50 && range != 100 && range != 200) return;
    yRange_ = range;
    for (int k = 0; k <= 10; ++k)
        if (tickLabels_[size_t(k)]) tickLabels_[size_t(k)]->setText(tickLabelText(k, range));
    updateAverageLine();
}

void ChartScreen::updateChart(const QStringList& levels) {
    const int n = std::min<int>(levels.size(), chart::kBandCount);
    for (int i = 0; i < n; ++i) {
        Bar& b = bars_[size_t(i)];
        const double level = chart::toNumber(levels[i]);
        b.eegValue = std::min(level, double(yRange_));
        if (b.enabled && b.bar) {
            b.bar->setSize(b.bar->width(), std::max(1.0, std::round(b.eegValue * plotHeight_ / yRange_)));
            if (b.valueTxt) b.valueTxt->setText(chart::numberText(utils::round(level)));
        }
    }
    if (isSampling()) scoreSample(levels);
}

void ChartScreen::scoreSample(const QStringList& levels) {
    AppState& st = deps_.state;
    const Pattern& p = st.currentPattern;
    const int n = std::min<int>(levels.size(), chart::kBandCount);
    bool all = n == chart::kBandCount;
    for (int i = 0; i < n; ++i) {
        Bar& b = bars_[size_t(i)];
        const double level = chart::toNumber(levels[i]);
        if (!b.enabled) continue;
        b.dotValue = std::min(utils::calcEMA(b.dotValue, level, kEmaPeriod), double(yRange_));
        if (b.liveDot) b.liveDot->setY(dotY(b.dotValue));
        b.lastValue = int(utils::round(b.dotValue));
        switch (chart::scoreBand(level, p.thresholds[size_t(i)], p.rewards[size_t(i)])) {
        case chart::BandScore::Satisfied:
            if (b.averageXLine) b.averageXLine->setStrokeColor(0.2, 0.8, 0.2);
            if (b.bar) b.bar->setAlpha(1);
            break;
        case chart::BandScore::Unsatisfied:
            if (b.averageXLine) b.averageXLine->setStrokeColor(1, 0, 0);
            if (b.bar) b.bar->setAlpha(0.5);
            all = false;
            break;
        case chart::BandScore::DeadZone:
            all = false;
            break;
        }
    }
    redrawLiveDotLine();
    const double now = double(deps_.platform.scheduler().unixTime());
    if (all) {
        if (avgFlag_) {
            avgFlag_ = false;
            episodeStart_ = now;
            st.isRewardConditionMet = true;
            if (scoreRightBox_) scoreRightBox_->setFillColor(0.2, 0.8, 0.2, 0.6);
            ++scores_.episodeCount;
        }
        if (scores_.finishedEpisodes == 0 && episodeMeanTxt_)
            episodeMeanTxt_->setText(utils::roundToString(now - episodeStart_, 2));
        scores_.lastRewardFlag = true;
        if (deps_.settings.getString(QStringLiteral("rewardsFeedback"), QStringLiteral("Off")) != QLatin1String("Off"))
            deps_.audio.toggleFlowAudio(true);
    } else {
        scores_.lastRewardFlag = false;
        st.isRewardConditionMet = false;
        if (!avgFlag_) {
            avgFlag_ = true;
            ++scores_.finishedEpisodes;
            scores_.episodeTotal += now - episodeStart_;
            if (episodeMeanTxt_)
                episodeMeanTxt_->setText(
                    utils::roundToString(chart::safeRatio(scores_.episodeTotal, scores_.finishedEpisodes), 2));
            if (scoreRightBox_) scoreRightBox_->setFillColor(1, 1, 1, 0.16);
        }
        deps_.audio.toggleFlowAudio(false);
    }
    if (episodeCountTxt_) episodeCountTxt_->setText(QString::number(scores_.episodeCount));
    // Published for the session's closing summary.
    st.varRewardCount = scores_.episodeCount;
    const double meanLength = scores_.finishedEpisodes > 0
                                  ? chart::safeRatio(scores_.episodeTotal, scores_.finishedEpisodes)
                                  : (avgFlag_ ? 0.0 : now - episodeStart_);
    st.varRewardTime = QString::number(int(utils::round(meanLength)));
    // A zero Delta has no ratio: it counts as 0.
    if (n >= 7) ratioBetaDelta_ = chart::safeRatio(chart::toNumber(levels[6]), chart::toNumber(levels[0]));
}

} // namespace training
