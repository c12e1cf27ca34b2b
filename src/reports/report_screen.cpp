/*
 * Runs the history overlay from opening to close. create lays out the background and two groups,
 * then starts a chain in which each step calls the next: configuration, range control, report
 * list, first drawing. drawCharts is the hub after that: it discards the pages, reads the list
 * from disk, works out the range and builds the pages again, and a press on the range control
 * comes back to it. Taps only move finished pages, through wasTouched. Late work is held off by
 * three marks: open_ for a hidden overlay, alive_ for a destroyed one and generation_ for charts
 * of an earlier range.
 */
#include "reports/report_screen.h"

#include "reports/newCalendarView.h"

#include "cloud/dropboxapi.h"
#include "core/AppState.h"
#include "core/activityIndicator.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "headband/profile.h"
#include "platform/controls.h"
#include "platform/platform.h"
#include "training/chart_screen.h"
#include "training/rawBfvChart_lib.h"
#include "training/xHairChart_lib.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace reports {

namespace {

constexpr int kSlideMs = 200;
// The downloads land here first (temporary folder); the documents folder's
// files change only once a reply is known good.
constexpr const char* kConfigStaging = "userConfig_history.json";
constexpr const char* kReportsStaging = "reportsData_history.json";

// A palette name without a colour, or with fewer than three components, leaves the object's fill
// as it was.
void fill(plat::DisplayObject* o, const QString& paletteName, double alpha = 1) {
    if (const auto c = tavrik::getColor(paletteName); c && c->size() >= 3) o->setFillColor((*c)[0], (*c)[1], (*c)[2], alpha);
}

// Gives nothing for malformed text. Well-formed JSON of the wrong shape still passes, so the
// callers test for an object or an array themselves before they use it.
std::optional<QJsonDocument> parse(const QByteArray& bytes) {
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError) return std::nullopt;
    return doc;
}

// drawCharts builds the pages in another order (charts first, histogram last) and sorts them by
// their index here. A page name missing from this list would get index -1 and sort to the front.
const QStringList& cycle() {
    static const QStringList order{ReportScreen::kNeurogram, ReportScreen::kHistogram, ReportScreen::kProfile,
                                   ReportScreen::kCharts, ReportScreen::kRatioTable};
    return order;
}

} // namespace

// scope_ is built from deps_ and not from the parameter, which has been moved from by then. This
// relies on deps_ being declared before scope_ in the class.
ReportScreen::ReportScreen(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

// Defined here, where the chart and calendar classes are complete; the header only declares them,
// and a unique_ptr cannot delete an incomplete type.
ReportScreen::~ReportScreen() {
    calendar_.reset();
    histogram_.reset();
    xhair_.reset();
}

void ReportScreen::trace(const QString& entry) {
    utils::updateFunctionTrace(deps_.state, deps_.platform.scheduler(), entry);
}

// The names follow the order of pages_, so an index into this list is also an index into pages_;
// wasTouched depends on that.
QStringList ReportScreen::pageNames() const {
    QStringList out;
    for (const Page& p : pages_) out << p.name;
    return out;
}

bool ReportScreen::rangeControlShows() const { return rangeGrp_ && rangeGrp_->isEffectivelyVisible(); }

// The Charts page starts here: y 77 with the default top bar of 35. Slot positions, requested
// image height and drawn image height all derive from this one value, so a change here moves them
// together.
double ReportScreen::rangeControlBottom() const { return deps_.topBarHeight + 42; }

void ReportScreen::create(plat::Group& view, const QVariantMap&) {
    trace(QStringLiteral("report_screen:create"));
    view_ = &view;
    view.id = QString::fromLatin1(kName);
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const double top = deps_.topBarHeight, bottom = H - deps_.bottomBarHeight;

    // 1. The busy overlay until the report list is settled (no time-out of its own).
    if (deps_.busy) {
        deps_.busy->start({});
        // Remembers that a stop is still owed. finishOpening or hide pays it, whichever comes
        // first, and clears the flag so that the other does not stop the overlay again.
        busyUp_ = true;
    }
    // 2. The background between the bars takes every touch no page takes.
    auto* bg = d.newRect(&view, W / 2, (top + bottom) / 2, W, bottom - top);
    bg->id = QStringLiteral("historyBackground");
    fill(bg, QStringLiteral("midnightBlue"));
    bg->addTouchListener([](plat::TouchEvent&) { return true; });
    bg->addTapListener([](plat::TapEvent&) { return true; });
    // The pages group is made after the background and the range group after the pages, so that
    // each lies above the one before.
    pagesGrp_ = d.newGroup(&view);
    pagesGrp_->id = QStringLiteral("historyPages");
    rangeGrp_ = d.newGroup(&view);
    rangeGrp_->id = QStringLiteral("historyRangeGroup");
    rangeGrp_->setVisible(false);
    // Must be set before getChartsConfig: for a user who is not logged in the whole chain runs
    // within that call, and configCallback returns at once while open_ is false.
    open_ = true;
    // The date strip starts on today at each opening.
    fromDate_ = toDate_ = deps_.platform.scheduler().nowLocal().date();
    datesChanged_ = false;
    // 3.-5.
    getChartsConfig();
}

void ReportScreen::show(const QString& phase, const QVariantMap&) {
    if (phase == QLatin1String("will")) trace(QStringLiteral("report_screeen:show"));
}

// Works in two phases. "will" closes the opening chain and the slides while the overlay is still
// there; the histogram is cleared only at "did", once the overlay has gone from view.
void ReportScreen::hide(const QString& phase) {
    if (phase == QLatin1String("will")) {
        open_ = false;
        scope_.cancelAll();
        calendar_.reset();
        if (busyUp_ && deps_.busy) deps_.busy->stop();
        busyUp_ = false;
    } else if (phase == QLatin1String("did")) {
        if (histogram_) histogram_->clear();
    }
}

namespace {
// Takes the application state as an argument and needs nothing of the screen. Without an
// uploadErrorLog handler the failure goes unrecorded.
void logConfigFailure(AppState& state, const cloud::FileStoreEvent& ev) {
    if (!state.uploadErrorLog) return;
    QJsonObject record = ev.toJson();
    record[QStringLiteral("errorInFunction")] = QStringLiteral("downloadConfigUser");
    state.uploadErrorLog(record);
}
} // namespace

// The user's configuration: refreshed for a logged-in user; the history uses none of it.
void ReportScreen::getChartsConfig() {
    trace(QStringLiteral("getChartsConfig"));
    const QString user = deps_.settings.getString(QStringLiteral("userName"));
    // The folder is named after userName, with email standing in when that is empty.
    const QString folder = !user.isEmpty() ? user : deps_.settings.getString(QStringLiteral("email"));
    // Without a name there is no user folder: the store's shared folder is never read in its place.
    if (!deps_.state.isLogin || folder.isEmpty()) {
        configCallback();
        return;
    }
    const QString remote = QLatin1Char('/') + utils::safePathName(folder) + QStringLiteral("/config/") +
                           QString::fromLatin1(kUserConfigFile);
    plat::Storage& storage = deps_.platform.storage();
    const QString staging = QString::fromLatin1(kConfigStaging);
    // Removes what an earlier attempt may have left, so that the bytes read after the reply can
    // only be from this download.
    storage.remove(staging, plat::Folder::Temporary);
    std::weak_ptr<int> alive = alive_;
    // The file and the error record are settled also when the overlay has gone meanwhile.
    AppState& state = deps_.state;
    deps_.dropbox.download(staging, plat::Folder::Temporary, remote,
                           [this, alive, &state, &storage, staging](const cloud::FileStoreEvent& ev) {
                               if (ev.status == 200) {
                                   deps_.platform.saver().flush();
                                   const auto bytes = storage.readBytes(staging, plat::Folder::Temporary);
                                   const auto doc = bytes ? parse(*bytes) : std::nullopt;
                                   // The local configuration is replaced only by a body that
                                   // parses as a JSON object. A 200 reply with anything else is
                                   // logged like a failed download and the old file stays.
                                   if (doc && doc->isObject())
                                       storage.writeBytes(QString::fromLatin1(kUserConfigFile), *bytes);
                                   else
                                       logConfigFailure(state, ev);
                               } else if (ev.status != 409) {
                                   // A 409 does not come here: Dropbox answers so for a path that
                                   // does not exist, among other errors, and the local file is
                                   // simply kept.
                                   logConfigFailure(state, ev);
                               }
                               storage.remove(staging, plat::Folder::Temporary);
                               // The opening goes on whatever the outcome was; stopping here after
                               // a failure would leave the busy overlay up and no page drawn.
                               if (!alive.expired()) configCallback();
                           });
}

void ReportScreen::configCallback() {
    trace(QStringLiteral("configCallback"));
    // The overlay may have begun to hide while the download ran. hide has then already stopped the
    // busy overlay, so nothing is left to do.
    if (!open_ || !rangeGrp_) return;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    plat::SegmentedOptions o;
    o.id = QStringLiteral("historyRange");
    o.x = W / 2;
    o.y = deps_.topBarHeight + 21;
    // Three equal segments with 10 left free at each side: a width of 320 gives segments of 100.
    o.segmentWidth = (W - 20) / 3;
    o.height = 30;
    o.segments = history::rangeLabels();
    // Segment numbers are the Range values, counted from 1, so onPress can hand them on unchanged.
    // The default matches the kLastSession that finishOpening draws.
    o.defaultSegment = 1;
    o.fontSize = 12;
    o.font = deps_.fontName;
    o.onPress = [this](plat::SegmentEvent& e) { drawCharts(e.segmentNumber); };
    rangeControl_ = plat::SegmentedControl::create(d, rangeGrp_, o);
    rangeGrp_->setVisible(false);
    downloadReports();
}

// The cloud copy of the list joins the local one record by record: a
// record only the device holds (its upload failed) stays.
void ReportScreen::downloadReports() {
    const QString user = deps_.settings.getString(QStringLiteral("userName"));
    // Here only userName names the folder, with no fallback to email. If any condition fails, the
    // list on the device is shown as it stands; onlineSession counts as on when it was never set.
    if (!deps_.state.isLogin || !deps_.settings.getBool(QStringLiteral("onlineSession"), true) || user.isEmpty()) {
        finishOpening();
        return;
    }
    const QString remote = QLatin1Char('/') + utils::safePathName(user) + QStringLiteral("/reports/") +
                           QString::fromLatin1(kReportsFile);
    plat::Storage& storage = deps_.platform.storage();
    const QString staging = QString::fromLatin1(kReportsStaging);
    storage.remove(staging, plat::Folder::Temporary);
    std::weak_ptr<int> alive = alive_;
    deps_.dropbox.download(staging, plat::Folder::Temporary, remote,
                           [this, alive, &storage, staging](const cloud::FileStoreEvent& ev) {
                               // A failed download or a body that is no JSON array skips the
                               // merge, and the history opens on the local list without a message.
                               // The merge itself does not depend on the overlay still being open.
                               if (ev.status == 200) {
                                   const auto bytes = storage.readBytes(staging, plat::Folder::Temporary);
                                   const auto cloudDoc = bytes ? parse(*bytes) : std::nullopt;
                                   if (cloudDoc && cloudDoc->isArray())
                                       training::chart::mergeIntoStoredReports(storage, cloudDoc->array());
                               }
                               storage.remove(staging, plat::Folder::Temporary);
                               // The order of the two tests matters: open_ is a member, so it may
                               // be read only once alive has shown that the screen still exists.
                               if (alive.expired() || !open_) return;
                               finishOpening();
                           });
}

void ReportScreen::finishOpening() {
    if (busyUp_ && deps_.busy) deps_.busy->stop();
    busyUp_ = false;
    // The busy overlay is settled before this test, the pages are drawn only after it.
    if (!open_) return;
    drawCharts(history::kLastSession);
}

// ------------------------------------------------------------------ pages

void ReportScreen::drawCharts(int range) {
    trace(QStringLiteral("drawCharts"));
    // Everything below is rebuilt from disk on each call, so records merged or saved since the
    // last drawing are picked up by a change of range.
    if (!view_ || !pagesGrp_) return;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    // 1. The platform's activity indicator while the pages are built.
    plat::Spinner* spinner = plat::Spinner::create(
        d, view_, {.id = QStringLiteral("historySpinner"), .x = W / 2, .y = H / 2, .width = 30, .height = 30});
    // Both ways out of this method, with and without records, must stop the spinner and remove its
    // group.
    spinner->start();

    // 2. Every page of the previous range goes; the Charts page starts empty.
    range_ = std::clamp(range, 1, 3);
    if (rangeControl_) rangeControl_->setActiveSegment(range_);
    // Chart requests still under way carry the old number, so onChart drops their replies instead
    // of drawing them into the new range's slots.
    ++generation_;
    // Slides are cancelled before the pages they move are removed.
    scope_.cancelAll();
    // A slide cut short must not leave this flag set, or wasTouched would ignore every later tap.
    sliding_ = false;
    // The chart objects go before the page groups they were drawn into.
    histogram_.reset();
    xhair_.reset();
    for (Page& p : pages_)
        if (p.group) p.group->removeSelf();
    pages_.clear();
    chartSlots_ = {};
    // Drawn before the list is read: with no records this is the only page, and pages_.front()
    // below relies on it being the first.
    drawChartsGroup();

    // 3. The list on disk, once the saves in the background are in.
    deps_.platform.saver().flush();
    // The list is read from a mapping of the file: tens of megabytes are
    // scanned in place, not copied first.
    QJsonArray records;
    {
        QFile file(deps_.platform.storage().path(QString::fromLatin1(kReportsFile)));
        // A file that is missing, cannot be opened or is empty counts as size 0; the mapping is
        // then skipped and records stays empty.
        const qint64 size = file.open(QIODevice::ReadOnly) ? file.size() : 0;
        if (uchar* mapped = size > 0 ? file.map(0, size) : nullptr) {
            if (const auto list = history::readList(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size)))
                records = *list;
            // fromRawData neither copies nor owns the bytes, so the mapping may be released only
            // after readList is done with them.
            file.unmap(mapped);
        }
    }
    if (records.isEmpty()) {
        auto* none = d.newText(pages_.front().group, QStringLiteral("No Data Available"), W / 2, H / 2,
                               deps_.fontName, 20);
        none->id = QStringLiteral("historyNoData");
        // The default range has first 0 and last -1, that is, a count of 0. placePages and
        // updateRangeControl read this as "no data": they show the Charts page and hide the range
        // control.
        data_ = {};
        placePages();
        spinner->stop();
        spinner->group()->removeSelf();
        return;
    }

    // 4. The range's data, once per range.
    data_ = history::rangeData(records, range_);
    ++computations_;

    // 5. The three chart images, then the other pages.
    requestCharts(records);
    // The list runs from oldest to newest. The neurogram and the histogram come from this record
    // in every range; only the gauge, the charts and the ratio table follow the range.
    const QJsonObject newest = records.last().toObject();
    drawNeurogramGroup(newest);
    drawProfileGroup();
    // LAST is fed with all band means of the chosen range, while LAST 7 and AVG come from the
    // whole list and stay the same from range to range.
    if (data_.canHaveRatio())
        drawRatioTblGroup(RatioInputs{.last = data_.inRange, .last7 = data_.lastSeven, .avg = data_.allTime});
    std::vector<int> counts;
    // A record without the field gives an empty list of counts, and an entry that is no whole
    // number counts as 0.
    for (const QJsonValue& v : newest.value(QStringLiteral("histogramBarValues")).toArray()) counts.push_back(v.toInt());
    sessionFiles_.clear();
    // One entry per record in list order, an empty string where a record names no file.
    for (const QJsonValue& r : records) sessionFiles_ << r.toObject().value(QStringLiteral("sessionDataFile")).toString();
    drawBFVChartGroup(counts);

    // 6. In cycle order, the page in view in place.
    std::stable_sort(pages_.begin(), pages_.end(),
                     [](const Page& a, const Page& b) { return cycle().indexOf(a.name) < cycle().indexOf(b.name); });
    // The page in view survives a change of range unless the new range lacks it. With the ratio
    // table in view, a range without band means falls back to the neurogram.
    if (!pageNames().contains(current_)) current_ = QString::fromLatin1(kNeurogram);
    placePages();
    spinner->stop();
    spinner->group()->removeSelf();
}

// Adds the page at the end of pages_ and returns its group for the caller to fill. The touch area
// goes in first, so what the caller adds lies above it and can take touches of its own, as the
// camera does.
plat::Group* ReportScreen::newPage(const QString& name, const QString& title) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const double top = deps_.topBarHeight, bottom = H - deps_.bottomBarHeight;
    auto* g = d.newGroup(pagesGrp_);
    g->id = QStringLiteral("historyPage_") + name;
    // The page's own area: a touch on it steps to the next page.
    auto* area = d.newRect(g, W / 2, (top + bottom) / 2, W, bottom - top);
    // Nearly transparent, so the midnight blue behind the pages shows through.
    area->setFillColor(1, 1, 1, 0.01);
    area->addTouchListener([this](plat::TouchEvent& e) {
        wasTouched(e);
        return true;
    });
    area->addTapListener([](plat::TapEvent&) { return true; });
    // The gauge and chart pages pass an empty title because the range control takes up that strip.
    if (!title.isEmpty()) {
        auto* t = d.newText(g, title, W / 2, top + 18, deps_.fontName, 16);
        t->id = QStringLiteral("historyTitle_") + name;
    }
    pages_.push_back({name, g});
    return g;
}

void ReportScreen::addCamera(plat::Group* page, const QString& subject) {
    plat::Display& d = deps_.platform.display();
    auto* camera = d.newImageRect(page, QStringLiteral("images/control/camera1_up.png"), 30, 30);
    // Swaps the prefix of the page's id: "historyPage_xHair" gives "historyCamera_xHair".
    camera->id = QStringLiteral("historyCamera_") + page->id.mid(QStringLiteral("historyPage_").size());
    camera->setPos(d.contentWidth() - 26, deps_.topBarHeight + 18);
    camera->addTouchListener([this, camera, subject](plat::TouchEvent& e) {
        plat::Display& d = deps_.platform.display();
        // The camera holds the focus from "began", so the end of the touch reaches it even when
        // the finger has slid off. The focus is released on "cancelled" as well, or later touches
        // with that id would stay bound to it.
        if (e.phase == QLatin1String("began")) d.setFocus(camera, e.id);
        else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) d.setFocus(nullptr, e.id);
        if (e.phase == QLatin1String("began")) trace(QStringLiteral("saveImageToPhotoGallary"));
        // Each page's alert names what it saved.
        if (deps_.toolkit) deps_.toolkit->saveImageToPhotoGallary(*camera, e, subject);
        // Taking the touch keeps it from the page area below, which would otherwise step to the
        // next page.
        return true;
    });
}

void ReportScreen::drawNeurogramGroup(const QJsonObject& newest) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const double top = deps_.topBarHeight, bottom = H - deps_.bottomBarHeight;
    plat::Group* g = newPage(QString::fromLatin1(kNeurogram), QStringLiteral("Neurogram"));
    addCamera(g, QStringLiteral("Neurogram"));

    const QJsonObject totals = newest.value(QStringLiteral("xHairTimeVaues")).toObject();
    // Gives nothing when the totals yield no percentages. The page is still drawn then, with a
    // flow of 0 and a duration of 0 whatever totalTime holds.
    const auto shares = training::xhair::reportPercentages(totals);
    const int total = totals.value(QStringLiteral("totalTime")).toInt();

    auto grey = [](plat::Text* t) {
        t->setFillColor(0.78, 0.75, 0.9);
        return t;
    };
    const double row = top + 44;
    grey(d.newText(g, QStringLiteral("Flow %"), W / 4, row, deps_.fontName, 12));
    auto* flow = d.newText(g, shares ? QString::number(shares->front()) : QStringLiteral("0"), W / 4, row + 20,
                           deps_.fontName, 20);
    flow->id = QStringLiteral("historyFlowValue");
    grey(d.newText(g, QStringLiteral("40%-60% +"), W / 4, row + 40, deps_.fontName, 10))->id =
        QStringLiteral("historyFlowHint");
    grey(d.newText(g, QStringLiteral("Duration"), 3 * W / 4, row, deps_.fontName, 12));
    // A total of 725 seconds shows as "12m 5sec".
    d.newText(g, history::durationText(shares ? total : 0), 3 * W / 4, row + 20, deps_.fontName, 20)->id =
        QStringLiteral("historyDuration");

    // The chart takes what is left below the three text rows. With bars of 35 and 50 on a height
    // of 480, row is 79, chartTop 135 and chartH 430 - 6 - 135 = 289.
    const double chartTop = row + 56, chartH = bottom - 6 - chartTop;
    xhair_ = training::XHairChart::newSummary(
        training::XHairChart::Deps{.display = d,
                                   .scheduler = deps_.platform.scheduler(),
                                   .transitions = deps_.platform.transitions(),
                                   .state = deps_.state,
                                   .fontName = deps_.fontName},
        g, W, chartTop, chartH, shares);
}

void ReportScreen::drawBFVChartGroup(const std::vector<int>& counts) {
    trace(QStringLiteral("drawBFVChartGroup"));
    plat::Group* g = newPage(QString::fromLatin1(kHistogram), QStringLiteral("Histogram"));
    addCamera(g, QStringLiteral("Histogram"));
    // Must be set before fillHistogram, which does nothing without a page.
    histogramPage_ = g;
    drawDateGroup(g, deps_.topBarHeight + 50);
    fillHistogram(counts);
}

// Kept apart from drawBFVChartGroup so that new counts replace only the chart, while the page, its
// camera and its date strip stay.
void ReportScreen::fillHistogram(const std::vector<int>& counts) {
    if (!histogramPage_) return;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const double top = deps_.topBarHeight, bottom = H - deps_.bottomBarHeight;
    const double chartTop = top + 72, chartH = bottom - 30 - chartTop;
    // Frees the old chart first; the assignment alone would build the new one while the old was
    // still on the page.
    histogram_.reset();
    histogram_ = std::make_unique<training::RawBfvChart>(
        training::RawBfvChart::Deps{.display = d, .state = deps_.state, .fontName = deps_.fontName},
        training::RawBfvChart::Options{
            .width = W - 10, .height = chartH, .yPos = chartTop + chartH / 2, .fontSize = 7, .dataTbl = counts});
    // Being part of the page group, the chart slides and hides with its page and needs no handling
    // of its own.
    histogramPage_->insert(histogram_->group());
}

void ReportScreen::drawProfileGroup() {
    plat::Display& d = deps_.platform.display();
    plat::Group* g = newPage(QString::fromLatin1(kProfile), QString());
    // Reads the means in data_, so drawCharts must have set the range's data before this runs.
    const headband::ProfileLevel p = headband::getProfile(data_.meanFlow, data_.meanCoherence, data_.meanDuration);
    // Holds the level within 1 to 4 before it picks a gauge; the score is passed on as it is.
    const int level = std::clamp(p.level, 1, 4);
    if (plat::Group* gauge = headband::getProfileGauge(d, g, level, p.score)) {
        gauge->id = QStringLiteral("historyGauge");
        // The gauge is laid out one screen to the right; move it in and
        // below the range control.
        gauge->setX(gauge->x() - d.contentWidth());
        gauge->setY(gauge->y() + 20);
    }
}

void ReportScreen::drawChartsGroup() {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    const double H = d.contentHeight();
    plat::Group* g = newPage(QString::fromLatin1(kCharts), QString());
    const double top = rangeControlBottom(), third = (H - deps_.bottomBarHeight - top) / 3;
    for (size_t i = 0; i < chartSlots_.size(); ++i) {
        auto* slot = d.newGroup(g);
        slot->id = QStringLiteral("historyChart%1").arg(i + 1);
        // Each slot's origin is the centre of its third, so an image at 0, 0 sits in the middle.
        // With a height of 480 and the default bars, the thirds are about 117.7 high and the
        // centres lie near 135.8, 253.5 and 371.2.
        slot->setPos(W / 2, top + third * (double(i) + 0.5));
        chartSlots_[i] = slot;
    }
}

void ReportScreen::drawRatioTblGroup(const RatioInputs& inputs) {
    trace(QStringLiteral("drawRatioTblGroup"));
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    plat::Group* g = newPage(QString::fromLatin1(kRatioTable), QStringLiteral("RATIO TABLE"));
    addCamera(g, QStringLiteral("Ratio Table"));
    auto* table = drawRatioTable(d, g, inputs, W - 10, deps_.fontName);
    // The table's origin is its top-left corner, so x 5 with a width of W - 10 leaves 5 free at
    // each side.
    table->setPos(5, deps_.topBarHeight + 40);
}

// ------------------------------------------------------------------ charts

void ReportScreen::requestCharts(const QJsonArray& records) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const double third = (H - deps_.bottomBarHeight - rangeControlBottom()) / 3;
    // One less than a third, rounded, keeps neighbouring charts apart: a third of 117.7 asks for
    // an image 117 high.
    const history::ChartLayout layout{.width = int(W - 20), .height = int(std::lround(third - 1)),
                                      .isiPad = deps_.isiPad};
    auto options = history::chartOptions(records, data_, layout);
    std::weak_ptr<int> alive = alive_;
    const int generation = generation_;
    for (int slot = 0; slot < 3; ++slot) {
        training::ChartImageOptions& o = options[size_t(slot)];
        // The slot and the generation are copied into the listener, so a reply finds its place in
        // whatever order the replies come. alive is tested before the screen is touched.
        o.callBacklistener = [this, alive, slot, generation](const training::ChartImageEvent& ev) {
            if (!alive.expired()) onChart(slot, generation, ev);
        };
        deps_.charts.newChart(o);
    }
}

void ReportScreen::onChart(int slot, int generation, const training::ChartImageEvent& ev) {
    if (!open_ || generation != generation_) return;
    plat::Group* g = chartSlots_[size_t(slot)];
    if (!g) return;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    // Must stay the same sum as in requestCharts, or the image would be scaled away from the size
    // it was requested in.
    const double w = W - 20, h = std::lround((H - deps_.bottomBarHeight - rangeControlBottom()) / 3 - 1);
    plat::Picture picture;
    if (!ev.isError && !ev.response.isEmpty()) {
        const QString path = deps_.platform.storage().path(ev.response);
        if (QFileInfo::exists(path)) picture = d.loadPicture(path);
    }
    // A reported error, an empty file name, a missing file and a picture that does not load all
    // end here. Each failing slot shows its own toast and box; the other charts are not affected.
    if (picture.isNull()) {
        if (deps_.toolkit) deps_.toolkit->toast(QString::fromLatin1(kChartError));
        auto* box = d.newRect(g, 0, 0, w, h);
        box->id = g->id + QStringLiteral("Empty");
        box->setFillColor(1, 1, 1);
        return;
    }
    auto* img = d.newImageRect(g, picture, w, h);
    img->id = g->id + QStringLiteral("Image");
    img->setPos(0, 0);
}

// ------------------------------------------------------------------ paging

void ReportScreen::placePages() {
    const double W = deps_.platform.display().contentWidth();
    // Without data the Charts page is shown whatever current_ says. current_ itself is kept, so
    // the next range that has data returns to that page.
    const bool none = data_.last < data_.first;
    for (Page& p : pages_) {
        if (!p.group) continue;
        const bool shown = none ? p.name == QLatin1String(kCharts) : p.name == current_;
        p.group->setX(shown ? 0 : W);
        // Off-screen pages hide: a chart's edge reaching past its page would show beside the next one.
        p.group->setVisible(shown);
    }
    updateRangeControl();
}

void ReportScreen::updateRangeControl() {
    if (!rangeGrp_) return;
    const bool none = data_.last < data_.first;
    rangeGrp_->setVisible(!none && (current_ == QLatin1String(kProfile) || current_ == QLatin1String(kCharts)));
    // Brings the control above whatever was added to the view after it.
    rangeGrp_->toFront();
}

void ReportScreen::wasTouched(const plat::TouchEvent& e) {
    // Only the end of a touch steps, so one tap moves one page. Taps during a slide are dropped,
    // and a lone page, as with no data, has nowhere to go.
    if (e.phase != QLatin1String("ended") || sliding_ || pages_.size() < 2) return;
    const QStringList names = pageNames();
    const int from = int(names.indexOf(current_));
    if (from < 0) return;
    // Wraps after the last page: with five pages index 4 leads to 0, and without the ratio table
    // index 3 does.
    const int to = (from + 1) % int(names.size());
    const double W = deps_.platform.display().contentWidth();
    plat::Group* out = pages_[size_t(from)].group;
    plat::Group* in = pages_[size_t(to)].group;
    // Changed before the slide starts, so that updateRangeControl below already decides for the
    // page coming in.
    current_ = names[to];
    sliding_ = true;
    if (out) {
        plat::TransitionParams p;
        p.time = kSlideMs;
        p.props = {{plat::Prop::X, -W}};
        // The page that has left is hidden as in placePages, but only once it is fully off the
        // screen.
        p.onComplete = [](plat::DisplayObject* o) {
            if (o) o->setVisible(false);
        };
        scope_.to(out, std::move(p));
    }
    if (in) {
        // A page that slid out earlier still stands at -W, so it is moved to the right edge before
        // it comes in.
        in->setX(W);
        in->setVisible(true);
        plat::TransitionParams p;
        p.time = kSlideMs;
        p.props = {{plat::Prop::X, 0.0}};
        // Only the incoming slide ends the sliding state; when there is no such page, the branch
        // below has to clear it.
        p.onComplete = [this](plat::DisplayObject*) { sliding_ = false; };
        scope_.to(in, std::move(p));
    } else {
        sliding_ = false;
    }
    updateRangeControl();
}

} // namespace reports
