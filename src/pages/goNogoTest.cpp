/*
 * Runs a reaction test in which green GO boxes must be tapped and red NOGO boxes left alone, and
 * draws its results as a table or a chart. Other code reaches it through the hooks installed on
 * the application state; create() must come before sessionStart() for anything to be visible. A
 * session is a chain of timers: nextTrial() waits out the gap, showStimulus() opens the answer
 * window, and a tap or the timeout records the trial and leads back to nextTrial(), by way of
 * errorStep() after a mistake. The chain ends when sessionStop() cancels the timers and hands over
 * the trials. The drawing methods read the same trial list, which stays until it is cleared or a
 * new session starts.
 */
#include "pages/goNogoTest.h"

#include "core/AppState.h"
#include "core/convertcolor.h"
#include "core/tavrikLib.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"
#include "training/lineChart.h"

#include <algorithm>
#include <cmath>

namespace pages {

namespace {

const QString kGo = QStringLiteral("GO");
const QString kNoGo = QStringLiteral("NOGO");
// A trial takes the gap plus at most the window, and an error adds its own pause: a missed GO
// lasts 500 + 2000 + 1000 = 3500 ms.
constexpr int kGapMs = 500;
constexpr int kWindowMs = 2000;
constexpr int kErrorMs = 1000;
constexpr int kCompleteMs = 2000;
constexpr double kBoxWidth = 150;

void setHex(plat::DisplayObject* o, const QString& hex) {
    const auto c = convertcolor::hex(hex);
    o->setFillColor(c.r, c.g, c.b);
}

} // namespace

// A hit is a GO answered within the window; a missed GO is stored with exactly kWindowMs and so
// falls out of the mean, though its error still counts. Lower scores are better: hits of 380 and
// 420 ms with one error give a mean of 400 and a score of 4 + 1 = 5, shown in the middle colour.
GoNoGoSummary summarize(const QList<GoNoGoTrial>& trials) {
    GoNoGoSummary s;
    double sum = 0;
    for (const GoNoGoTrial& t : trials) {
        s.errors += t.error;
        if (t.name == kGo && t.time < kWindowMs) {
            ++s.hits;
            sum += t.time;
            s.hitTimes.push_back(t.time);
        }
    }
    // Guards the division; without a hit the mean, score and colour keep their initial values,
    // while the errors are still reported.
    if (s.hits > 0) {
        s.meanMs = sum / s.hits;
        s.score = std::min(10, int(std::floor(s.meanMs / 100)) + s.errors);
        s.colour = s.score < 4 ? QStringLiteral("4BB543") : s.score < 8 ? QStringLiteral("ff8a2b") : QStringLiteral("F92333");
    }
    return s;
}

GoNoGoTest::GoNoGoTest(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {
    // Five GO to one NOGO; shuffling changes the order but never this mix.
    block_ = {kGo, kGo, kGo, kGo, kGo, kNoGo};
    AppState::GoNoGoTest& slot = deps_.state.goNogoTest;
    hooks_.push_back(slot.create.install([this](plat::Group& parent, double w, double h, double cx, double cy) {
        Options o{.width = w, .height = h, .xPos = cx, .yPos = cy};
        // If the colour is unknown or has fewer than three parts, the default of Options stays.
        if (const auto c = tavrik::getColor(QStringLiteral("purpleLight")); c && c->size() >= 3)
            o.introBgColor = {(*c)[0], (*c)[1], (*c)[2]};
        create(parent, o);
    }));
    hooks_.push_back(slot.sessionStart.install([this] { sessionStart(); }));
    hooks_.push_back(slot.sessionStop.install([this] { sessionStop(); }));
    hooks_.push_back(slot.isSessionRunning.install([this] { return running_; }));
    hooks_.push_back(slot.clearResults.install([this] { clearResults(); }));
}

GoNoGoTest::~GoNoGoTest() {
    // The timer callbacks capture this, so they are cancelled before anything is taken down.
    scope_.cancelAll();
    if (object_) object_->removeSelf();
}

// A Fisher-Yates shuffle in place: each position from the end swaps with a random one at or before
// it. It starts from the order the previous shuffle left, not from the initial one.
void GoNoGoTest::shuffleBlock() {
    random_.seed(quint32(deps_.platform.scheduler().unixTime()));
    for (int i = int(block_.size()) - 1; i > 0; --i) std::swap(block_[size_t(i)], block_[size_t(random_.bounded(i + 1))]);
}

plat::Group* GoNoGoTest::create(plat::Group& parent, const Options& options) {
    // Removes an earlier test and its timers first. A session still running is dropped here
    // without its end callback or the "COMPLETE" box.
    clear();
    running_ = false;
    acceptTaps_ = false;
    options_ = options;
    resultTbl_.clear();
    position_ = 0;
    shuffleBlock();
    plat::Display& d = deps_.platform.display();
    auto* g = d.newGroup(&parent);
    g->id = QStringLiteral("goNogoTest");
    g->setPos(options.xPos, options.yPos);
    object_ = g;
    // The tap area over the whole test area: nearly transparent, it takes every tap.
    auto* area = d.newRect(g, 0, 0, options.width, options.height);
    area->id = QStringLiteral("goNogoTapArea");
    area->setFillColor(1, 1, 1, 0.01);
    // The boxes carry no listeners of their own, so a tap anywhere in this area counts as an
    // answer to the box being shown.
    area->addTapListener([this](plat::TapEvent&) {
        onTap();
        return true;
    });
    showIntroScreen();
    return g;
}

// A colour starting with '#' is a toolkit colour name, such as "#purpleDark"; otherwise it is a
// hex value without the sign. An unknown name leaves the default fill. The x and y are the centre
// of both the box and its label.
plat::Rect* GoNoGoTest::box(plat::Group* parent, double x, double y, double h, const QString& colour,
                            const QString& label, const QString& id) {
    plat::Display& d = deps_.platform.display();
    auto* r = d.newRoundedRect(parent, x, y, kBoxWidth, h, 15);
    r->id = id;
    if (colour.startsWith(QLatin1Char('#'))) {
        const auto c = tavrik::getColor(colour.mid(1));
        if (c && c->size() >= 3) r->setFillColor((*c)[0], (*c)[1], (*c)[2]);
    } else {
        setHex(r, colour);
    }
    plat::TextOptions o;
    o.text = label;
    o.x = x;
    o.y = y;
    o.width = 140;
    o.font = deps_.fontName;
    o.fontSize = 12;
    o.align = QStringLiteral("center");
    auto* t = d.newText(parent, o);
    t->id = id + QStringLiteral("Label");
    return r;
}

void GoNoGoTest::showIntroScreen() {
    if (intro_) intro_->removeSelf();
    // Also reached from the "COMPLETE" timer, when the test's group may no longer exist.
    if (!object_) return;
    plat::Display& d = deps_.platform.display();
    auto* g = d.newGroup(object_);
    g->id = QStringLiteral("goNogoIntro");
    intro_ = g;
    const double w = options_.width * 0.9, h = options_.height * 0.9;
    // The group's origin is the centre of the test area, so the edges are negative halves: a width
    // of 300 gives w = 270, left = -135 and text starting at -125.
    const double left = -w / 2, top = -h / 2;
    auto* bg = d.newRect(g, 0, 0, w, h);
    bg->setFillColor(options_.introBgColor[0], options_.introBgColor[1], options_.introBgColor[2]);
    bg->setVisible(false);
    const double boxH = deps_.isiPad ? 60 : 70;
    auto text = [&](const QString& s, double y) {
        plat::TextOptions o;
        o.text = s;
        o.x = left + 10;
        o.y = y;
        o.width = w - 20;
        o.font = deps_.fontName;
        o.fontSize = 13;
        o.align = QStringLiteral("left");
        auto* t = d.newText(g, o);
        t->setAnchor(0, 0);
        return t;
    };
    auto* first = text(QStringLiteral("In the following Test, only press the Green Box as quickly as you can when it appears."),
                       top + 10);
    // Boxes are placed by their centre, hence the added half height; 40 points stay free below the
    // text.
    double y = first->y() + first->height() + 40 + boxH / 2;
    box(g, 0, y, boxH, QStringLiteral("4BB543"), QStringLiteral("GO\nTap here"), QStringLiteral("goNogoSampleGo"));
    auto* second = text(QStringLiteral("Do nothing when you see Red box appears."), y + boxH / 2 + 15);
    y = second->y() + second->height() + 40 + boxH / 2;
    box(g, 0, y, boxH, QStringLiteral("F92333"), QStringLiteral("NOGO\nPress nothing"), QStringLiteral("goNogoSampleNoGo"));
}

void GoNoGoTest::showTestCompleteBox() {
    if (completeBox_) completeBox_->removeSelf();
    if (!object_) return;
    auto* g = deps_.platform.display().newGroup(object_);
    completeBox_ = g;
    box(g, 0, 0, 70, QStringLiteral("#purpleDark"), QStringLiteral("COMPLETE\n...please wait"),
        QStringLiteral("goNogoComplete"));
    scope_.cancel(timerIdTbl_.completeBox);
    // The intro returns after the pause. sessionStart() cancels this timer, or the intro would
    // appear over the running trials.
    timerIdTbl_.completeBox = scope_.performWithDelay(kCompleteMs, [this] {
        timerIdTbl_.completeBox = {};
        if (completeBox_) completeBox_->removeSelf();
        showIntroScreen();
    });
}

void GoNoGoTest::sessionStart() {
    // Set before the running check, so a repeated start moves the start time and leaves the trials
    // going.
    startTime_ = deps_.platform.scheduler().unixTime();
    sessionDuration_ = 0;
    if (running_) return;
    running_ = true;
    // The results start empty, but the place in the shuffled block carries on from the previous
    // session; create() is what resets it.
    resultTbl_.clear();
    if (intro_) intro_->removeSelf();
    if (completeBox_) completeBox_->removeSelf();
    scope_.cancel(timerIdTbl_.completeBox);
    timerIdTbl_.completeBox = {};
    nextTrial();
}

void GoNoGoTest::sessionStop() {
    stopTime_ = deps_.platform.scheduler().unixTime();
    sessionDuration_ = int(stopTime_ - startTime_);
    if (!running_) return;
    running_ = false;
    acceptTaps_ = false;
    // Must come before showTestCompleteBox(), because cancelTimers() also cancels the timer that
    // this box starts.
    cancelTimers();
    removeStimulus();
    if (errorBox_) errorBox_->removeSelf();
    showTestCompleteBox();
    // Called last, when the session is already marked as stopped and its stimulus is gone.
    if (options_.endCallback) options_.endCallback(resultTbl_);
}

// Takes down the display and the timers but leaves running_ and the results alone; create() resets
// those itself.
void GoNoGoTest::clear() {
    cancelTimers();
    acceptTaps_ = false;
    if (object_) object_->removeSelf();
    object_ = nullptr;
}

// The handles are emptied as well, so none refers to a cancelled timer.
void GoNoGoTest::cancelTimers() {
    for (plat::TimerHandle* h :
         {&timerIdTbl_.itemDelayTimer, &timerIdTbl_.itemTimer, &timerIdTbl_.errorTimer, &timerIdTbl_.completeBox}) {
        scope_.cancel(*h);
        *h = {};
    }
}

void GoNoGoTest::removeStimulus() {
    if (stimulus_) stimulus_->removeSelf();
    stimulus_ = nullptr;
    stimulusKind_.clear();
}

// Empty during the gap and the error pause, since removeStimulus() runs at the start of both.
QString GoNoGoTest::stimulusShown() const { return stimulus_ ? stimulusKind_ : QString(); }

// Gates the recording and the error sound. The trials themselves keep running while another screen
// is shown; they just leave no results.
bool GoNoGoTest::viewIsCurrent() const {
    return deps_.state.curScreen == QLatin1String("CT") && deps_.state.curBrainTrainScreen == QLatin1String("GoNoGo");
}

void GoNoGoTest::addToResultData(const GoNoGoTrial& trial) {
    if (viewIsCurrent()) resultTbl_.append(trial);
}

void GoNoGoTest::nextTrial() {
    // Closed during the gap, so a tap that comes too early is ignored and not counted as an error.
    acceptTaps_ = false;
    removeStimulus();
    // The whole block is used before it is shuffled again, so every six trials in a block hold
    // exactly one NOGO.
    if (position_ >= int(block_.size())) {
        shuffleBlock();
        position_ = 0;
    }
    // Counts the trials taken, so showStimulus() reads position_ - 1: after a reshuffle it goes
    // from 0 to 1 and block_[0] is shown.
    ++position_;
    scope_.cancel(timerIdTbl_.itemDelayTimer);
    timerIdTbl_.itemDelayTimer = scope_.performWithDelay(kGapMs, [this] {
        timerIdTbl_.itemDelayTimer = {};
        showStimulus();
    });
}

void GoNoGoTest::showStimulus() {
    if (!running_) return;
    const QString kind = block_[size_t(position_ - 1)];
    if (object_) {
        auto* g = deps_.platform.display().newGroup(object_);
        stimulus_ = g;
        const bool go = kind == kGo;
        box(g, 0, 0, 70, go ? QStringLiteral("4BB543") : QStringLiteral("F92333"),
            go ? QStringLiteral("GO\nTap here") : QStringLiteral("NOGO\nPress nothing"), QStringLiteral("goNogoStimulus"));
    }
    stimulusKind_ = kind;
    // Reaction times are measured from here, so it is taken after the box is built and just before
    // taps are accepted.
    shownAtMs_ = deps_.platform.scheduler().getTimer();
    acceptTaps_ = true;
    scope_.cancel(timerIdTbl_.itemTimer);
    // No tap came within the window. For GO that is a miss and an error; for NOGO it is the right
    // answer, recorded without an error and followed directly by the next trial.
    timerIdTbl_.itemTimer = scope_.performWithDelay(kWindowMs, [this, kind] {
        timerIdTbl_.itemTimer = {};
        acceptTaps_ = false;
        if (kind == kGo) {
            addToResultData({kGo, kWindowMs, 1});
            errorStep();
        } else {
            addToResultData({kNoGo, kWindowMs, 0});
            nextTrial();
        }
    });
}

void GoNoGoTest::onTap() {
    if (!acceptTaps_) return;
    // The first tap closes the window and cancels its timeout; otherwise a second tap or the timer
    // could record the same trial again.
    acceptTaps_ = false;
    scope_.cancel(timerIdTbl_.itemTimer);
    timerIdTbl_.itemTimer = {};
    if (!running_) return;
    const int ms = int(std::lround(double(deps_.platform.scheduler().getTimer() - shownAtMs_)));
    if (stimulusKind_ == kGo) {
        addToResultData({kGo, ms, 0});
        nextTrial();
    } else {
        addToResultData({kNoGo, ms, 1});
        errorStep();
    }
}

// Shared by a missed GO and a tapped NOGO. The callers record the trial beforehand; this shows the
// message and delays the next trial.
void GoNoGoTest::errorStep() {
    acceptTaps_ = false;
    removeStimulus();
    if (errorBox_) errorBox_->removeSelf();
    if (object_) {
        auto* g = deps_.platform.display().newGroup(object_);
        errorBox_ = g;
        auto* r = box(g, 0, 0, 70, QStringLiteral("FFC700"), QStringLiteral("Error"), QStringLiteral("goNogoError"));
        r->setFillColor(1, 199.0 / 255, 0);
    }
    // The sound is optional and stays off while the test is not the current view.
    if (viewIsCurrent() && deps_.playErrorSound) deps_.playErrorSound();
    scope_.cancel(timerIdTbl_.errorTimer);
    timerIdTbl_.errorTimer = scope_.performWithDelay(kErrorMs, [this] {
        timerIdTbl_.errorTimer = {};
        if (errorBox_) errorBox_->removeSelf();
        nextTrial();
    });
}

// Mean time over all trials, multiplied by the errors plus one. Unlike summarize() it includes
// missed and NOGO trials at their full window: times of 400 and 2000 with one error give 1200 * 2
// = 2400.
double GoNoGoTest::tableScore(const QList<GoNoGoTrial>& trials) {
    if (trials.isEmpty()) return 0;
    double times = 0;
    int errors = 0;
    for (const GoNoGoTrial& t : trials) {
        times += t.time;
        errors += t.error;
    }
    return times / double(trials.size()) * (errors + 1);
}

GoNoGoResultPage* GoNoGoTest::drawResultTable(plat::Group* parent, const ChartOptions& o) {
    plat::Display& d = deps_.platform.display();
    auto* g = d.newGroup(parent);
    g->id = QStringLiteral("goNogoResultTable");
    auto* page = new GoNoGoResultPage(g);
    // o.xPos is the horizontal centre of the table, while o.yPos is its top.
    const double left = o.xPos - o.width / 2;
    // Rounded to two decimals, for example 1234.5678 to 1234.57.
    const double score = std::round(tableScore(resultTbl_) * 100) / 100;
    auto* heading = d.newText(g, QStringLiteral("GO-NOGO Test score : ") + QString::number(score), o.xPos,
                              o.yPos + 12, deps_.fontName, 15);
    heading->id = QStringLiteral("goNogoTableScore");

    constexpr double kRow = 30;
    const double colW = o.width / 4;
    // The listener may outlive the page; this guarded pointer turns null when the page is
    // destroyed.
    QPointer<GoNoGoResultPage> pp = page;
    plat::ScrollViewOptions so;
    so.id = QStringLiteral("goNogoTableList");
    so.left = left;
    so.top = o.yPos + 30;
    so.width = o.width;
    // At least one row high, even when the given height is smaller than the heading needs.
    so.height = std::max(kRow, o.height - 30);
    so.background = Qt::transparent;
    so.horizontalScrollDisabled = true;
    // A sideways drag of more than 20 points turns the carousel's page.
    so.listener = [pp](plat::ScrollEvent& e) {
        if (!pp || e.phase != QLatin1String("ended") || !pp->swipeEnabled || !pp->changeGraphs) return;
        const double dx = e.xStart - e.x;
        if (std::abs(dx) <= 20) return;
        // Switched off before the page turns, so another drag is ignored until swipeEnabled is set
        // again. A drag to the left gives a positive dx and passes true.
        pp->swipeEnabled = false;
        pp->changeGraphs(dx > 0);
    };
    plat::ScrollView* list = plat::ScrollView::create(d, g, so);
    // Row 0 is the header, so trial i goes to row i + 1. A missing cell becomes an empty text.
    auto row = [&](int i, const QStringList& cells, const QColor& tint) {
        const double y = i * kRow;
        // One point less than the row height, which leaves a thin line between rows.
        auto* bg = d.newRect(list->content(), o.width / 2, y + kRow / 2, o.width, kRow - 1);
        bg->setFillColor(tint.redF(), tint.greenF(), tint.blueF(), tint.alphaF());
        for (int c = 0; c < 4; ++c) {
            auto* t = d.newText(list->content(), cells.value(c), colW * (c + 0.5), y + kRow / 2, deps_.fontName, 13);
            t->id = QStringLiteral("goNogoCell%1_%2").arg(i).arg(c);
            if (i == 0) t->setFillColor(0.1, 0.1, 0.1);
        }
    };
    row(0, {QStringLiteral("Index"), QStringLiteral("Name"), QStringLiteral("Time"), QStringLiteral("Error")},
        QColor::fromRgbF(0.85f, 0.85f, 0.85f));
    for (int i = 0; i < resultTbl_.size(); ++i) {
        const GoNoGoTrial& t = resultTbl_[i];
        const bool go = t.name == QLatin1String("GO");
        row(i + 1, {QString::number(i + 1), t.name, QString::number(t.time), QString::number(t.error)},
            go ? QColor::fromRgbF(0, 1, 0, 0.1f) : QColor::fromRgbF(1, 0, 0, 0.1f));
    }
    // One more row than there are trials, for the header: 10 trials need 330 points.
    list->setScrollHeight((resultTbl_.size() + 1) * kRow);
    return page;
}

GoNoGoResultPage* GoNoGoTest::drawChart(plat::Group* parent, const ChartOptions& o) {
    plat::Display& d = deps_.platform.display();
    const QString font = deps_.fontName;
    const double W = d.contentWidth(), H = d.contentHeight();
    auto* g = d.newGroup(parent);
    g->id = QStringLiteral("goNogoResults");
    auto* page = new GoNoGoResultPage(g);
    const double left = o.xPos - o.width / 2, right = o.xPos + o.width / 2;

    // The swipe area under everything else.
    auto* area = d.newRect(g, o.xPos, o.yPos + o.height / 2, o.width, o.height);
    area->setFillColor(1, 1, 1, 0.01);
    QPointer<GoNoGoResultPage> pp = page;
    // Captures the display by reference, so the display must outlive this listener.
    area->addTouchListener([pp, &d](plat::TouchEvent& e) {
        if (!pp) return false;
        if (e.phase == QLatin1String("began")) {
            // Returning false leaves the touch unclaimed while swiping is off.
            if (!pp->swipeEnabled) return false;
            d.setFocus(e.target, e.id);
            return true;
        }
        if (e.phase == QLatin1String("cancelled")) {
            d.setFocus(nullptr, e.id);
            return true;
        }
        if (e.phase != QLatin1String("ended")) return true;
        // The focus is released before the check below, so no return path leaves the touch
        // captured.
        d.setFocus(nullptr, e.id);
        if (!pp->swipeEnabled) return true;
        const double dx = e.xStart - e.x;
        // Off while the page turns, and on again below if the drag was 70 points or less or there
        // is no handler. After changeGraphs() the page is not touched again, so the handler may
        // remove it.
        pp->swipeEnabled = false;
        if (dx > 70 && pp->changeGraphs) pp->changeGraphs(true);
        else if (dx < -70 && pp->changeGraphs) pp->changeGraphs(false);
        else pp->swipeEnabled = true;
        return true;
    });

    auto text = [&](const QString& s, double x, double y, double size, const QString& id) {
        plat::TextOptions t;
        t.text = s;
        t.x = x;
        t.y = y;
        t.font = font;
        t.fontSize = size;
        t.align = QStringLiteral("center");
        auto* obj = d.newText(g, t);
        obj->id = id;
        return obj;
    };
    const double titleMid = o.yPos + 8;
    text(QStringLiteral("Test Results"), o.xPos, titleMid, 10, QStringLiteral("goNogoTitle"));
    auto* ring = d.newCircle(g, o.xPos, titleMid + 10 + 12, 12);
    ring->id = QStringLiteral("goNogoRing");
    ring->setFillColor(0, 0, 0, 0);
    ring->setStrokeColor(1, 1, 1);
    ring->setStrokeWidth(3);
    // Shares the ring's centre, titleMid + 22, and stays empty until the results are known.
    auto* score = text(QString(), o.xPos, titleMid + 22, 15, QStringLiteral("goNogoScore"));
    auto* errors = text(QStringLiteral("Errors\n0"), 0, titleMid + 6, 10, QStringLiteral("goNogoErrors"));
    // Anchored at its right edge, so a longer count set later grows inwards and keeps the margin.
    // The response text does the same from the left.
    errors->setAnchor(1, 0.5);
    errors->setX(right - 5);
    auto* response = text(QStringLiteral("Avg Response Time\n0"), 0, titleMid + 6, 10, QStringLiteral("goNogoResponse"));
    response->setAnchor(0, 0.5);
    response->setX(left + 5);

    // Without trials the ring stays white, the score empty and both counters at 0.
    if (resultTbl_.isEmpty()) {
        text(QStringLiteral("No Data"), W / 2, 0.75 * H, 20, QStringLiteral("goNogoNoData"));
        return page;
    }
    const GoNoGoSummary s = summarize(resultTbl_);
    // Trials without a single hit have no times to plot, yet their errors are still shown below,
    // with a score of "0".
    if (s.hits > 0) {
        // The line chart of the hit times, at its default width, 15 points
        // right of its default place, its top 15 points below the chart top.
        const double titleH = 14, ringH = 30;
        const training::lineChart::Deps ld{.display = d, .screenWidth = W, .screenHeight = H, .fontName = font};
        training::lineChart::Options lo;
        lo.label = QString::number(sessionDuration_);
        const double chartW = W * 0.83;
        lo.width = chartW;
        // What remains below the title and ring, but at least 40: a height of 200 gives 200 - 14 -
        // 30 - 5 - 30 = 121.
        lo.height = std::max(40.0, (o.height - titleH - ringH - 5) - 30);
        // Centred on the screen, then moved by 15: a screen width of 480 gives a chart 398.4 wide
        // at x = 40.8 + 15 = 55.8.
        lo.x = (W - chartW) / 2 + 15;
        lo.y = titleMid + 35 + 15;
        training::lineChart::drawLineChart(ld, s.hitTimes, lo, g);
        score->setText(QString::number(s.score));
        // The score and the ring take the same colour from the summary, so both show the rating.
        const auto c = convertcolor::hex(s.colour);
        score->setFillColor(c.r, c.g, c.b);
        ring->setStrokeColor(c.r, c.g, c.b);
    } else {
        text(QStringLiteral("No Data"), W / 2, 0.75 * H, 20, QStringLiteral("goNogoNoData"));
        score->setText(QStringLiteral("0"));
    }
    errors->setText(QStringLiteral("Errors\n") + QString::number(s.errors));
    response->setText(QStringLiteral("Response Time\n") + QString::number(std::lround(s.meanMs)));
    return page;
}

} // namespace pages
