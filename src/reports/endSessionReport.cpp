/*
 * Builds and runs the report overlay: create takes the session values from its parameters, lays
 * out the header, fills pages_ with the carousel's pages and puts the closing button in the bottom
 * bar's place. A swipe goes through move, which picks the incoming page and has slide animate both
 * pages; current_ is the index in pages_ of the page on screen. Three flags share the control:
 * swipingSetUp_ and swipeReady_ gate the swipe areas, and controlsReady_ holds back the close and
 * histogram buttons while the hint or the popup is up. Animations and delays run through scope_,
 * which create and hide cancel. The score must be known before the header is built, and the header
 * must exist before the neurogram page, which fills in the header's Flow value.
 */
#include "reports/endSessionReport.h"

#include "core/AppState.h"
#include "core/convertcolor.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "headband/orvell_lib.h"
#include "pages/goNogoTest.h"
#include "platform/platform.h"
#include "reports/consciousnessScore_v2.h"
#include "reports/ratioTable.h"
#include "training/xHairChart_lib.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace reports {

namespace report {

// A NaN or infinite average prints as "0.0".
QString bfvText(double bfv) { return QString::asprintf("%2.1f", std::isfinite(bfv) ? bfv : 0.0).trimmed(); }

// Keeps the axis to about ten steps or fewer. Above 500, a tenth of the largest count is rounded
// up to a multiple of 50: 620 gives 62, 62 / 50 = 1.24, rounded up to 2, so the step is 100.
int histogramStep(int largest) {
    if (largest <= 250) return 25;
    if (largest <= 500) return 50;
    return std::max(50, int(std::ceil(largest / 10.0 / 50.0)) * 50);
}

} // namespace report

namespace {

constexpr int kSlideMs = 200;
constexpr double kSwipe = 70;
const QString kNeurogram = QStringLiteral("neurogram");
const QString kRatioTable = QStringLiteral("ratioTable");
const QString kGoNoGo = QStringLiteral("GoNoGo");

// An unknown palette name, or a colour with fewer than three components, leaves the object's fill
// as it was.
void fill(plat::DisplayObject* o, const QString& paletteName, double alpha = 1) {
    if (const auto c = tavrik::getColor(paletteName); c && c->size() >= 3) o->setFillColor((*c)[0], (*c)[1], (*c)[2], alpha);
}

} // namespace

// scope_ reads the platform from deps_, which works because the class declares deps_ before
// scope_; members are built in the order of declaration, whatever this list says.
EndSessionReport::EndSessionReport(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

// Defined here and not in the header because the header only forward-declares XHairChart, and the
// unique_ptr that holds it needs the complete type to delete it.
EndSessionReport::~EndSessionReport() = default;

QStringList EndSessionReport::pageNames() const {
    QStringList out;
    for (const Page& p : pages_) out << p.name;
    return out;
}

// Empty before create has added a page: current_ is 0 then, but pages_ has no entry to name.
QString EndSessionReport::currentPage() const {
    return current_ >= 0 && current_ < int(pages_.size()) ? pages_[size_t(current_)].name : QString();
}

void EndSessionReport::create(plat::Group& view, const QVariantMap& params) {
    // Delays and slides left from an earlier create would otherwise go on to change the flags and
    // pages that are reset below.
    scope_.cancelAll();
    pages_.clear();
    current_ = 0;
    swipeReady_ = false;
    swipingSetUp_ = false;
    hintRunning_ = false;
    controlsReady_ = true;
    score_.reset();
    view_ = &view;
    view.id = QString::fromLatin1(kName);
    AppState& st = deps_.state;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const double top = deps_.topBarHeight;

    // A missing key gives an empty function, which closeReport tests before the call.
    callBack_ = params.value(QStringLiteral("callBack")).value<ReportCallback>();
    bfvBars_.clear();
    for (const QVariant& v : params.value(QStringLiteral("bfvBarValues")).toList()) bfvBars_.push_back(std::max(0, v.toInt()));

    // 1. The bottom bar hides, the title reads "Session Report" until "Ok".
    if (st.bottomBarGrp) st.bottomBarGrp->setVisible(false);
    if (st.titleTxt) {
        savedTitle_ = st.titleTxt->text();
        st.titleTxt->setText(QStringLiteral("Session Report"));
    }
    // The top bar's help icon would sit on the longer title.
    helpIcon_ = st.topbarGrp ? st.topbarGrp->findById(QStringLiteral("pillarsHelp")) : nullptr;
    // Remembered so that closeReport puts the icon back as it was and doesn't show one that was
    // hidden before.
    helpWasVisible_ = helpIcon_ && helpIcon_->isVisible();
    if (helpIcon_) helpIcon_->setVisible(false);

    // 2. The background under the top bar swallows every touch and tap.
    auto* bg = d.newRect(&view, W / 2, top + (H - top) / 2, W, H - top);
    bg->id = QStringLiteral("reportBackground");
    fill(bg, QStringLiteral("midnightBlue"));
    bg->addTouchListener([](plat::TouchEvent&) { return true; });
    bg->addTapListener([](plat::TapEvent&) { return true; });

    // 5. The consciousness score from more than 290 rows.
    const QJsonArray rows = params.value(QStringLiteral("nineBandsData")).toJsonArray();
    // The limit is exclusive: 290 rows give no score, 291 do. The result can still be empty when
    // the rows hold no usable reading, and the header then falls back to the BFV average.
    if (rows.size() > report::kScoreRows) score_ = calculateConsciousnessScore(rows);

    buildHeader(&view, params);

    // 7., 8. The pages.
    pageTop_ = top + 184;
    // Set before the pages are built, since the swipe areas and the page builders take their
    // height from both edges. With the default bars the pages run from 35 + 184 = 219 down to 50
    // above the screen's bottom.
    pageBottom_ = H - deps_.bottomBarHeight;
    auto* pagesGrp = d.newGroup(&view);
    pagesGrp->id = QStringLiteral("reportPages");
    pagesGrp_ = pagesGrp;
    // The records the pages read: the new one whole and, before it, every
    // stored record's band means, as the main screen hands them over; without
    // them, the stored list.
    QJsonArray records;
    if (params.contains(QStringLiteral("reportRecord"))) {
        const QJsonArray means = params.value(QStringLiteral("bandMeans")).toJsonArray();
        // The last mean is left out because it belongs to the new record, which is appended whole
        // below. Three means thus give two records holding just a mean, then the full one; an
        // empty list gives the full one alone. The newest record must stay last, as the neurogram
        // page and the histogram fallback read records.last().
        for (qsizetype i = 0; i + 1 < means.size(); ++i)
            records.append(QJsonObject{{QStringLiteral("sessionMeanFreqData"), means[i]}});
        records.append(params.value(QStringLiteral("reportRecord")).toJsonObject());
    } else {
        deps_.platform.saver().flush();
        if (const auto doc = deps_.platform.storage().loadJson(QStringLiteral("reportsData.json")); doc && doc->isArray())
            records = doc->array();
    }
    // Without the chart page's histogram counts, the newest record's.
    if (bfvBars_.empty() && !records.isEmpty())
        for (const QJsonValue& v : records.last().toObject().value(QStringLiteral("histogramBarValues")).toArray())
            bfvBars_.push_back(std::max(0, v.toInt()));
    // The neurogram goes in first, so it has index 0, which matches the current_ set above and its
    // place on screen.
    buildNeurogramPage(pagesGrp, records);
    buildRatioPage(pagesGrp, records);

    // 9. From the chart page with the Go/No-Go view on, its results show first.
    const bool showCPT = deps_.settings.getBool(QStringLiteral("showCPT"));
    // move adds the Go/No-Go page at the end of pages_ and then steps back from index 0, which
    // wraps round to that last page: with three pages, (0 + 3 - 1) % 3 = 2.
    if (st.curScreen == QLatin1String("CT") && showCPT) move(false);

    // 10. With a ratio table: the one-time hint, or swiping at once.
    const bool hasRatio = std::any_of(pages_.begin(), pages_.end(), [](const Page& p) { return p.name == kRatioTable; });
    // Without a ratio table swipingSetUp_ stays false, and the neurogram's swipe area lets touches
    // pass.
    if (hasRatio) {
        controlsReady_ = false;
        if (deps_.settings.endSessionReportsTourPending()) {
            runHint();
        } else {
            setUpSwiping();
            swipeReady_ = true;
            controlsReady_ = true;
        }
    }

    // 11. "Ok" across the screen in the bottom bar's place.
    const double okH = deps_.bottomBarHeight;
    auto* ok = d.newRect(&view, W / 2, H - okH / 2, W, okH);
    ok->id = QStringLiteral("reportOk");
    fill(ok, QStringLiteral("purpleDark"));
    d.newText(&view, QStringLiteral("Ok"), W / 2, H - okH / 2, deps_.fontName, 18)->id = QStringLiteral("reportOkLabel");
    // Acts on a release inside the button, so sliding off before letting go doesn't close the
    // report. closeReport itself ignores the tap while controlsReady_ is false.
    ok->addTouchListener([this, ok](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("ended") && tavrik::TavrikLib::isWithinBounds(*ok, e)) closeReport();
        return true;
    });
}

// Reads score_ to choose between the two left-hand values and stores flowValue_ for
// buildNeurogramPage, so create calls it between those two steps.
void EndSessionReport::buildHeader(plat::Group* g, const QVariantMap& params) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    const double top = deps_.topBarHeight;
    const QString font = deps_.fontName;
    auto text = [&](const QString& s, double x, double y, double size, const QString& id = {}) {
        auto* t = d.newText(g, s, x, y, font, size);
        if (!id.isEmpty()) t->id = id;
        return t;
    };
    auto grey = [](plat::Text* t) {
        t->setFillColor(0.78, 0.75, 0.9);
        return t;
    };

    // 3. The header strip: date and time, the duration, the camera button.
    auto* strip = d.newRect(g, W / 2, top + 24, W, 48);
    strip->setFillColor(1, 1, 1, 0.08);
    // The date and time are those of the moment the report is built; they don't come from the
    // parameters.
    const QDateTime now = deps_.platform.scheduler().nowLocal();
    text(now.toString(QStringLiteral("dd-MM-yyyy")), 50, top + 15, 12, QStringLiteral("reportDate"));
    text(now.toString(QStringLiteral("HH:mm:ss")), 50, top + 33, 12, QStringLiteral("reportTime"));
    grey(text(QStringLiteral("Duration"), W / 2, top + 14, 11));
    text(utils::sec2Min(params.value(QStringLiteral("sessionTime")).toInt()), W / 2, top + 33, 16,
         QStringLiteral("reportDuration"));
    auto* camera = d.newImageRect(g, QStringLiteral("images/control/camera1_up.png"), 30, 30);
    camera->id = QStringLiteral("reportCamera");
    camera->setPos(W - 28, top + 24);
    camera->addTouchListener([this, camera](plat::TouchEvent& e) {
        // The button keeps the touch, so a release outside it still restores its size.
        plat::Display& d = deps_.platform.display();
        if (e.phase == QLatin1String("began")) d.setFocus(camera, e.id);
        else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) d.setFocus(nullptr, e.id);
        if (!deps_.toolkit) return true;
        return deps_.toolkit->saveImageToPhotoGallary(*camera, e, QStringLiteral("Session Report"));
    });

    // 4. Flow (from the neurogram page), Relax, Coherence.
    const double row1 = top + 66;
    // The centres of three equal columns: on a width of 300 they are 50, 150 and 250.
    const double cols[] = {W / 6, W / 2, 5 * W / 6};
    grey(text(QStringLiteral("Flow"), cols[0], row1, 11));
    grey(text(QStringLiteral("Relax"), cols[1], row1, 11));
    grey(text(QStringLiteral("Coherence"), cols[2], row1, 11));
    // A placeholder that stays at "0%" when the newest record gives no box shares.
    flowValue_ = text(QStringLiteral("0%"), cols[0], row1 + 22, 20, QStringLiteral("reportFlow"));
    const double relax = params.value(QStringLiteral("flow")).toDouble();
    text(utils::roundToString(std::isfinite(relax) ? relax : 0) + QLatin1Char('%'), cols[1], row1 + 22, 20,
         QStringLiteral("reportRelax"));
    text(QString::number(deps_.orvell.stats().coherencePercent()) + QLatin1Char('%'), cols[2], row1 + 22, 20,
         QStringLiteral("reportCoherence"));

    // 6. Consciousness or BFV on the left, the trend strip on the right.
    const double row2 = top + 122;
    auto* sep = d.newLine(g, 10, row2 - 20, W - 10, row2 - 20);
    sep->setStrokeColor(1, 1, 1, 0.15);
    sep->setStrokeWidth(1);
    auto* label = grey(text(score_ ? QStringLiteral("Consciousness") : QStringLiteral("BFV"), W / 4, row2 - 6, 11,
                            QStringLiteral("reportScoreLabel")));
    const QString value = score_ ? QString::number(*score_) + QLatin1Char('%')
                                 : report::bfvText(params.value(QStringLiteral("bfv")).toDouble());
    text(value, W / 4, row2 + 18, 22, QStringLiteral("reportScoreValue"));
    auto* hint = grey(text(QStringLiteral("10-12.5"), W / 4, row2 + 42, 10, QStringLiteral("reportBfvHint")));
    auto* chart = d.newImageRect(g, QStringLiteral("images/control/charts_up.png"), 24, 24);
    chart->id = QStringLiteral("reportChartBtn");
    // The label is centred on its x, so half its measured width leads to its right edge, and the
    // button's centre sits 18 beyond that.
    chart->setPos(label->x() + label->width() / 2 + 18, row2 - 6);
    chart->addTouchListener([this, chart](plat::TouchEvent& e) {
        if (!controlsReady_) return true;
        if (e.phase == QLatin1String("began")) {
            chart->setScale(0.7, 0.7);
            deps_.platform.display().setFocus(chart, e.id);
            return true;
        }
        if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
            chart->setScale(1, 1);
            deps_.platform.display().setFocus(nullptr, e.id);
            openHistogram();
        }
        return true;
    });
    // The range hint and the histogram belong to the BFV average, so both go when the score takes
    // its place.
    if (score_) {
        hint->setVisible(false);
        chart->setVisible(false);
    }
    grey(text(QStringLiteral("BFV Trend"), 3 * W / 4, row2 - 6, 11));
    const QString trend = deps_.platform.storage().path(QStringLiteral("trendBar.png"));
    // Without the picture the right half keeps its label and nothing below it.
    if (QFileInfo::exists(trend)) {
        const plat::Picture pic = d.loadPicture(trend);
        auto* img = d.newImageRect(g, pic, W / 2 - 30, 26);
        img->id = QStringLiteral("reportTrendBar");
        img->setPos(3 * W / 4, row2 + 20);
    }
}

void EndSessionReport::addSwipe(plat::Group* page) {
    plat::Display& d = deps_.platform.display();
    auto* area = d.newRect(page, d.contentWidth() / 2, (pageTop_ + pageBottom_) / 2, d.contentWidth(),
                           pageBottom_ - pageTop_);
    area->setFillColor(1, 1, 1, 0.01);
    // Sent to the back so that the page's own contents lie above the area that catches swipes.
    area->toBack();
    area->addTouchListener([this, &d](plat::TouchEvent& e) {
        // Needed besides swipeReady_: when create has moved to the Go/No-Go page, the end of that
        // slide sets swipeReady_ while the hint is still pending. This flag stays false until the
        // hint is over.
        if (!swipingSetUp_) return false;
        if (e.phase == QLatin1String("began")) {
            if (!swipeReady_) return false;
            d.setFocus(e.target, e.id);
            return true;
        }
        if (e.phase == QLatin1String("cancelled")) {
            d.setFocus(nullptr, e.id);
            return true;
        }
        if (e.phase != QLatin1String("ended")) return true;
        d.setFocus(nullptr, e.id);
        // Tested again at the release, because a slide may have started since the touch began.
        if (!swipeReady_) return true;
        // Positive when the finger moved left, which brings the next page. From x 250 to 170 gives
        // 80, more than 70, so the carousel goes forward; a drag of exactly 70 either way does
        // nothing.
        const double dx = e.xStart - e.x;
        if (dx > kSwipe) move(true);
        else if (dx < -kSwipe) move(false);
        return true;
    });
}

void EndSessionReport::buildNeurogramPage(plat::Group* parent, const QJsonArray& records) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    auto* g = d.newGroup(parent);
    g->id = QStringLiteral("reportNeurogram");
    pages_.push_back({kNeurogram, g});
    addSwipe(g);
    d.newText(g, QStringLiteral("Neurogram"), W / 2, pageTop_ + 12, deps_.fontName, 14)->id =
        QStringLiteral("reportNeurogramTitle");

    // The neurogram chart the chart page and the history draw, with the
    // newest record's box shares and the four curve pictures.
    const QJsonObject totals =
        records.isEmpty() ? QJsonObject() : records.last().toObject().value(QStringLiteral("xHairTimeVaues")).toObject();
    const auto shares = training::xhair::reportPercentages(totals);
    const double chartTop = pageTop_ + 26, chartH = pageBottom_ - 6 - chartTop;
    xhair_ = training::XHairChart::newSummary(
        training::XHairChart::Deps{.display = d,
                                   .scheduler = deps_.platform.scheduler(),
                                   .transitions = deps_.platform.transitions(),
                                   .state = deps_.state,
                                   .fontName = deps_.fontName},
        g, W, chartTop, chartH, shares);
    // The first share is the Flow percentage; it replaces the header's placeholder.
    if (shares && flowValue_) flowValue_->setText(QString::number(shares->front()) + QLatin1Char('%'));
}

void EndSessionReport::buildRatioPage(plat::Group* parent, const QJsonArray& records) {
    const auto inputs = endSessionInputs(records);
    // With no inputs the page is never added, and create then sees no ratio table and skips both
    // the hint and the swiping.
    if (!inputs) return;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    auto* g = d.newGroup(parent);
    g->id = QStringLiteral("reportRatioTable");
    addSwipe(g);
    auto* table = drawRatioTable(d, g, *inputs, W - 10, deps_.fontName);
    table->setPos(5, pageTop_ + 6);
    // On a short screen the table shrinks to end above the "Ok" in the bottom bar's place.
    const double room = d.contentHeight() - deps_.bottomBarHeight - 6 - (pageTop_ + 6);
    const QRectF b = table->contentBounds();
    // The bounds are measured before scaling. For a width of 320, a table 398 high and a room of
    // 199, s is 0.5 and x becomes (320 - 310 * 0.5) / 2 = 82.5, which keeps the smaller table
    // centred.
    if (b.height() > room && room > 0) {
        const double s = room / b.height();
        table->setScale(s, s);
        table->setPos((W - (W - 10) * s) / 2, pageTop_ + 6);
    }
    g->setX(W);   // off screen to the right
    pages_.push_back({kRatioTable, g});
}

// Called from move on the first page change with showCPT on, not from create directly. Without a
// Go/No-Go object it adds nothing and move goes on with the pages there are.
void EndSessionReport::buildGoNoGoPage() {
    if (!deps_.goNogo || !pagesGrp_) return;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    pages::GoNoGoResultPage* page = deps_.goNogo->drawChart(
        pagesGrp_, {.width = W - 10, .height = pageBottom_ - pageTop_, .xPos = W / 2, .yPos = pageTop_});
    page->group()->setX(W);
    QPointer<pages::GoNoGoResultPage> pp = page;
    // This page gets no swipe area from addSwipe; it reports its own swipes here, and they end in
    // the same move as those of the other pages.
    page->changeGraphs = [this, pp](bool next) {
        // The page's own swipe waits while the one-time hint moves the pages.
        if (hintRunning_) {
            if (pp) pp->swipeEnabled = true;
            return;
        }
        move(next);
    };
    pages_.push_back({kGoNoGo, page->group()});
}

void EndSessionReport::setUpSwiping() { swipingSetUp_ = true; }

// With a null page it returns without calling done, so whatever is chained to the end of the slide
// doesn't run either.
void EndSessionReport::slide(plat::Group* page, double toX, std::function<void()> done) {
    if (!page) return;
    plat::TransitionParams p;
    p.time = kSlideMs;
    p.props = {{plat::Prop::X, toX}};
    p.tag = QStringLiteral("endSessionReport");
    if (done) p.onComplete = [done](plat::DisplayObject*) { done(); };
    scope_.to(page, std::move(p));
}

void EndSessionReport::move(bool next) {
    const bool showCPT = deps_.settings.getBool(QStringLiteral("showCPT"));
    const bool hasGoNoGo = std::any_of(pages_.begin(), pages_.end(), [](const Page& p) { return p.name == kGoNoGo; });
    if (!hasGoNoGo && showCPT) buildGoNoGoPage();
    const int n = int(pages_.size());
    // One page has nowhere to go; leaving here also keeps swipeReady_ unchanged.
    if (n < 2) return;
    const double W = deps_.platform.display().contentWidth();
    // Wraps at both ends: of three pages, next from 2 gives 0 and back from 0 gives 2. With two
    // pages both directions reach the same page, and only the side it comes from differs.
    const int incoming = next ? (current_ + 1) % n : (current_ + n - 1) % n;
    plat::Group* out = pages_[size_t(current_)].group;
    plat::Group* in = pages_[size_t(incoming)].group;
    // Blocks the swipe areas until the incoming page has arrived; a second move during the slide
    // would start from pages that are still in motion.
    swipeReady_ = false;
    if (out) slide(out, next ? -W : W);
    if (in) {
        // Placed on the side it enters from, since an earlier move may have left it on the other
        // one. Both pages then travel W in the same time and stay edge to edge.
        in->setX(next ? W : -W);
        slide(in, 0, [this] { swipeReady_ = true; });
    }
    if (pages_[size_t(incoming)].name == kGoNoGo && in) {
        if (auto* page = in->findChild<pages::GoNoGoResultPage*>(QString(), Qt::FindDirectChildrenOnly)) page->swipeEnabled = true;
    }
    // Changed at once and not at the end of the slide, so currentPage names the incoming page
    // while it's still moving.
    current_ = incoming;
}

void EndSessionReport::runHint() {
    // Stored before the animation starts, so a report that is hidden midway still counts as having
    // shown the hint.
    deps_.settings.set(QStringLiteral("endSessionReportsAnimShow"), true);
    hintRunning_ = true;
    const double W = deps_.platform.display().contentWidth();
    // Guarded pointers, because the steps below run later and a page may be gone by then.
    QPointer<plat::Group> neuro, ratio;
    for (const Page& p : pages_) {
        if (p.name == kNeurogram) neuro = p.group;
        if (p.name == kRatioTable) ratio = p.group;
    }
    // 1500 ms: the ratio table slides in from the right as the neurogram
    // slides off to the left, side by side, so that neither page shows
    // through the other; 500 ms after, both slide back; 700 ms after that
    // the carousel is ready, the neurogram alone on screen as its current page.
    scope_.performWithDelay(1500, [this, neuro, ratio, W] {
        if (ratio) {
            ratio->setX(W);
            slide(ratio, 0);
        }
        slide(neuro, -W, [this, neuro, ratio, W] {
            scope_.performWithDelay(500, [this, neuro, ratio, W] {
                slide(ratio, W);
                // Clears away a Go/No-Go page that create showed first, so that the neurogram
                // doesn't slide back in over it.
                for (size_t i = 0; i < pages_.size(); ++i) {
                    plat::Group* g = pages_[i].group;
                    if (g && g != neuro && g != ratio && g->x() != W) slide(g, W);
                }
                slide(neuro, 0, [this, neuro] {
                    scope_.performWithDelay(700, [this, neuro] {
                        // Looked up again because current_ may still point to the Go/No-Go page.
                        // The controls are released after 1500 + 200 + 500 + 200 + 700 = 3100 ms
                        // in all.
                        for (size_t i = 0; i < pages_.size(); ++i)
                            if (pages_[i].group == neuro) current_ = int(i);
                        hintRunning_ = false;
                        setUpSwiping();
                        swipeReady_ = true;
                        controlsReady_ = true;
                    });
                });
            });
        });
    });
}

void EndSessionReport::openHistogram() {
    if (!view_) return;
    // Keeps the close button and the chart button inert while the popup is open; its own close
    // button sets the flag again.
    controlsReady_ = false;
    if (popup_) popup_->removeSelf();
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const QString font = deps_.fontName;
    auto* g = d.newGroup(view_);
    g->id = QStringLiteral("reportHistogram");
    popup_ = g;
    auto* dim = d.newRect(g, W / 2, H / 2, W, H);
    dim->setFillColor(0, 0, 0, 0.6);
    dim->addTouchListener([](plat::TouchEvent&) { return true; });
    dim->addTapListener([](plat::TapEvent&) { return true; });
    const double pw = W - 20, ph = 300, cy = H / 2;
    auto* panel = d.newRoundedRect(g, W / 2, cy, pw, ph, 12);
    fill(panel, QStringLiteral("indigo"));
    panel->setStrokeColor(0.79, 0.72, 1.0);
    panel->setStrokeWidth(2);
    d.newText(g, QStringLiteral("BFV Histogram"), W / 2, cy - ph / 2 + 20, font, 14);

    // 28 bins of 0.25 from 9.00 to 16.00.
    std::vector<int> bins(28, 0);
    // Missing counts stay 0, and counts beyond the 28th are dropped.
    for (size_t i = 0; i < bins.size() && i < bfvBars_.size(); ++i) bins[i] = bfvBars_[i];
    const int largest = *std::max_element(bins.begin(), bins.end());
    const int step = report::histogramStep(largest);
    // The largest count rounded up to a whole step: 60 with step 25 gives 75. The lower limit of
    // one step keeps axisMax above zero when there are no counts, as the heights below are divided
    // by it.
    const int axisMax = std::max(step, int(std::ceil(double(largest) / step)) * step);
    const double left = 10 + 36, right = W - 10 - 14, bottom = cy + ph / 2 - 34, top = cy - ph / 2 + 44;
    for (auto* axis : {d.newLine(g, left, bottom, right, bottom), d.newLine(g, left, top, left, bottom)}) {
        axis->setStrokeColor(0.7, 0.7, 0.7);
        axis->setStrokeWidth(1);
    }
    for (int v = 0; v <= axisMax; v += step) {
        const double y = bottom - (bottom - top) * v / axisMax;
        auto* t = d.newText(g, QString::number(v), left - 4, y, font, 8);
        t->setAnchor(1, 0.5);
    }
    const double bw = (right - left) / double(bins.size());
    for (size_t i = 0; i < bins.size(); ++i) {
        const double h = (bottom - top) * bins[i] / axisMax;
        // Empty bins get no bar, but the ids keep the bin's index, so the numbers on screen can
        // have gaps.
        if (h <= 0) continue;
        auto* bar = d.newRect(g, left + bw * (double(i) + 0.5), bottom - h / 2, bw - 2, h);
        bar->id = QStringLiteral("histogramBar%1").arg(i);
        const auto c = convertcolor::hex(QStringLiteral("C9B8FF"));
        bar->setFillColor(c.r, c.g, c.b);
    }
    if (largest == 0) d.newText(g, QStringLiteral("No Data"), W / 2, (top + bottom) / 2, font, 20);
    for (int v = 9; v <= 16; ++v) {
        // Four bins make one unit, so a label stands on the left edge of its first bin; 16 falls
        // at 4 * 7 = 28 bins, the right end of the axis.
        const double x = left + bw * 4 * (v - 9);
        d.newText(g, QString::number(v), x, bottom + 10, font, 9);
    }

    auto* close = d.newImageRect(g, QStringLiteral("images/close.png"), 26, 26);
    close->id = QStringLiteral("reportHistogramClose");
    close->setPos(W / 2 + pw / 2 - 22, cy - ph / 2 + 20);
    QPointer<plat::Group> gp = g;
    // The close button reacts to the first touch event of whatever phase. The flag stops the later
    // events of the same touch from scheduling the removal again.
    auto closing = std::make_shared<bool>(false);
    close->addTouchListener([this, gp, closing](plat::TouchEvent&) {
        if (*closing) return true;
        *closing = true;
        scope_.performWithDelay(100, [this, gp] {
            // The popup may already be gone after the delay; the controls are released in either
            // case.
            if (gp) gp->removeSelf();
            controlsReady_ = true;
        });
        return true;
    });
    auto* camera = d.newImageRect(g, QStringLiteral("images/control/camera1_up.png"), 26, 26);
    camera->id = QStringLiteral("reportHistogramCamera");
    camera->setPos(W / 2 + pw / 2 - 56, cy - ph / 2 + 20);
    camera->addTouchListener([this, camera](plat::TouchEvent& e) {
        if (deps_.toolkit) deps_.toolkit->saveImageToPhotoGallary(*camera, e);
        return true;
    });
}

void EndSessionReport::closeReport() {
    if (!controlsReady_) return;
    AppState& st = deps_.state;
    if (st.titleTxt) st.titleTxt->setText(savedTitle_);
    if (st.bottomBarGrp) st.bottomBarGrp->setVisible(true);
    if (helpIcon_) helpIcon_->setVisible(helpWasVisible_);
    // Copied to a local so that no member is read once hideOverlay has run. Anything that needs
    // this object belongs above that call.
    const ReportCallback cb = callBack_;
    deps_.platform.scenes().hideOverlay();
    if (cb) cb(1);
}

void EndSessionReport::hide(const QString& phase) {
    // Stops pending slides, the hint and the popup's delayed close as soon as hiding begins,
    // before they can act on a report that is leaving.
    if (phase == QLatin1String("will")) scope_.cancelAll();
}

} // namespace reports
