/*
 * Builds the ratings page, turns slider releases into a saved entry, and draws the newest entries
 * as a stacked bar chart. The app state's hooks drive it: one remembers the host group, one builds
 * the page, one closes it. Slider events change the shown rating at once, but only a release
 * reaches the stored ratings, the total and the Save button. Saving hands the entry to the server
 * call, appends it to the table file and, in assessment mode, also uploads it and moves the run
 * on. The chart is read back from the table file, so it shows what was stored rather than what the
 * sliders hold. Timers and fades run through one scope, which closing the page cancels.
 */
#include "pages/pillars_lib.h"

#include "cloud/dropboxapi.h"
#include "cloud/serverAzureFile.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "server/serverPillars.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

namespace pages {

namespace {
// A name that getColor does not know leaves the object's fill as it was.
void fillNamed(plat::DisplayObject* o, const char* name, double a = 1) {
    if (const auto c = tavrik::getColor(QString::fromLatin1(name))) o->setFillColor((*c)[0], (*c)[1], (*c)[2], a);
}
// Takes six hex digits, two per channel, and scales each to 0..1: "007FFF" gives 0, 127/255 (about
// 0.5) and 1. Text that is not hex parses as 0 and so gives black.
void fillHex(plat::DisplayObject* o, const char* hex) {
    const uint v = QString::fromLatin1(hex).toUInt(nullptr, 16);
    o->setFillColor(((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0);
}

struct Band {
    const char* heading;
    const char* text;
};
// Shown from top to bottom in this order. Six ratings of 1 to 10 give totals from 6 to 60, which
// is the span the headings cover.
const Band kBands[3] = {
    {"50-60 points",
     "Top of the class. You are in great shape: find out what keeps you there, so that you can hold on to it "
     "and come back to it when times are tough."},
    {"20-50 points",
     "Middle of the pack. Look for the areas that serve you best and the ones you struggle with most, and pick "
     "one area to improve by next month."},
    {"6-20 points",
     "Room for improvement, which does not mean that you are unwell. A friendly ear and some guidance can help: "
     "do reach out."},
};
} // namespace

// Rounds up, so 41 gives 5 and 50 also gives 5. Input outside 0..100 is clamped first, and 0,
// which would round to 0, is lifted to 1.
int PillarsLib::ratingFor(int sliderValue) {
    const int v = std::clamp(sliderValue, 0, 100);
    return std::max(1, static_cast<int>(std::ceil(v / 10.0)));
}

// The six pillar columns stand in the order of kPillars, because save() writes the ratings in row
// order without naming them. Reordering one means reordering the other.
QString PillarsLib::csvHeader() {
    return QStringLiteral("Date,Time,Mood,Nutrition,Rest,Brain Train,Fitness,Environment,Note ");
}

// Callers must tell an empty list from no value. With an empty list they may write the file; no
// value means that unreadable data is still in place and must not be overwritten.
std::optional<QJsonArray> PillarsLib::loadTable(plat::Storage& storage) {
    const QString name = QString::fromLatin1(kTableFile);
    if (!storage.exists(name)) return QJsonArray();
    const auto doc = storage.loadJson(name);
    if (doc && doc->isArray()) return doc->array();
    // Never write over what could not be read: keep it aside, then start a new list.
    if (!storage.keepAside(name)) return std::nullopt;
    storage.saveJson(QJsonDocument(QJsonArray()), name);
    return QJsonArray();
}

// The callbacks capture this, so their handles are kept in hooks_ as long as the object lives. The
// show hook does nothing until the build hook has supplied a host.
PillarsLib::PillarsLib(Deps deps) : deps_(std::move(deps)) {
    ratings_.fill(QStringLiteral("5"));
    AppState& st = deps_.state;
    hooks_.push_back(st.pillarsPage.build.install([this](plat::Group& g) { host_ = &g; }));
    hooks_.push_back(st.pillarsPage.show.install([this] {
        if (host_) new_(*host_);
    }));
    hooks_.push_back(st.pillarsPage.hide.install([this] { close(); }));
}

PillarsLib::~PillarsLib() { close(); }

// The row must be 0..5, as it is not checked here. Before the first build, the text pointer is
// null and the result is an empty string.
QString PillarsLib::shownRating(int row) const { return ratingTxt_[row] ? ratingTxt_[row]->text() : QString(); }

bool PillarsLib::hintPending() const { return scope_.isActive(hint_); }

// Starts with close(), so timers, the help bubble and slider pointers of an earlier showing are
// gone before new ones are made. The fields reset below must agree with what is drawn: six ratings
// of 5, a total of 30 and Save at half alpha.
void PillarsLib::new_(plat::Group& host) {
    close();
    host_ = &host;
    plat::Display& d = deps_.platform.display();
    plat::Storage& storage = deps_.platform.storage();
    const Layout& L = deps_.layout;
    const double W = d.contentWidth(), H = d.contentHeight();
    if (!storage.exists(QString::fromLatin1(kTableFile)))
        storage.saveJson(QJsonDocument(QJsonArray()), QString::fromLatin1(kTableFile));
    ratings_.fill(QStringLiteral("5"));
    armed_ = false;
    saveActive_ = false;
    total_ = 30;

    page_ = d.newGroup(&host);
    page_->id = QStringLiteral("pillarsPage");
    const double trendH = deps_.state.trendBarGroup ? deps_.state.trendBarGroup->height() : 0;
    const double top = L.topBarHeight + trendH + 20;
    // Rows are at most 42 high and shrink on short screens so that all six fit: a height of 480
    // gives (240 - 60) / 6 = 30, and 42 is reached at 624.
    const double rowH = std::min(42.0, (H * 0.5 - 60) / 6);
    const double sliderLeft = W * 0.39, sliderW = W * 0.42;
    for (int i = 0; i < 6; ++i) {
        const double y = top + rowH * (i + 0.5);
        auto* label = d.newText(page_, deps_.strings.GetAppString(QLatin1String(kPillars[i].label)) + QLatin1Char(':'), 0,
                                y, L.fontName, 12);
        label->setAnchor(0, 0.5);
        label->setX(10);
        auto* swatch = d.newRect(page_, sliderLeft - 8, y, 6, 18);
        fillHex(swatch, kPillars[i].colour);
        if (deps_.toolkit) {
            // The start value 50 corresponds to rating 5, matching ratings_ and the text drawn
            // beside the slider. Without a toolkit the rows have no sliders, and sliders_ stays
            // null.
            tavrik::Slider* s = deps_.toolkit->createSlider(
                page_, 50, QStringLiteral("pillarSlider%1").arg(i + 1),
                [this, i](const tavrik::SliderEvent& e) { onSliderEvent(i, e.phase, e.value); }, sliderW,
                QStringLiteral("images/slider_image/%1.png").arg(i + 1));
            s->group()->setPos(sliderLeft + sliderW / 2, y);
            // The row draws its own rating at the right edge, so the slider's value text is
            // removed.
            if (s->valueTxt) s->valueTxt->removeSelf();
            sliders_[i] = s;
        }
        ratingTxt_[i] = d.newText(page_, QStringLiteral("5"), W - 22, y, L.fontName, 16);
        ratingTxt_[i]->id = QStringLiteral("pillarRating%1").arg(i + 1);
    }
    const double belowRows = top + rowH * 6 + 18;
    totalTxt_ = d.newText(page_, QStringLiteral("30"), W - 22, belowRows, L.fontName, 20);
    totalTxt_->id = QStringLiteral("pillarsTotal");
    auto* totalLabel = d.newText(page_, deps_.strings.GetAppString(QStringLiteral("Total")) + QLatin1Char(':'), 0,
                                 belowRows, L.fontName, 16);
    totalLabel->setAnchor(1, 0.5);
    totalLabel->setX(W - 45);
    auto* help = d.newImageRect(page_, QStringLiteral("images/help.png"), 25, 25);
    help->id = QStringLiteral("pillarsRatingHelp");
    // The label is anchored at its right edge, so x minus width is its left edge. The icon
    // therefore keeps its distance however long the translated word is.
    help->setPos(totalLabel->x() - totalLabel->width() - 22, belowRows);
    help->addTapListener([this](plat::TapEvent&) {
        showRatingHelpPopup();
        return true;
    });

    // Save: an icon and its label on a purple button, half transparent while inactive.
    saveBtn_ = d.newGroup(page_);
    saveBtn_->id = QStringLiteral("pillarsSave");
    saveBg_ = d.newRoundedRect(saveBtn_, 70, belowRows, 110, 34, 6);
    fillNamed(saveBg_, "purpleDark");
    auto* icon = d.newImageRect(saveBtn_, QStringLiteral("images/save.png"), 20, 20);
    icon->setPos(36, belowRows);
    auto* saveTxt = d.newText(saveBtn_, deps_.strings.GetAppString(QStringLiteral("Save")), 80, belowRows, L.fontName, 16);
    saveTxt->id = QStringLiteral("pillarsSaveLabel");
    saveBtn_->setAlpha(0.5);
    // The button reaches 17 below belowRows, so this leaves a gap of 13 before the chart may
    // begin. It has to be set before CreateChart() runs, since drawChart() limits its height by
    // it.
    chartTop_ = belowRows + 30;
    if (deps_.toolkit)
        deps_.toolkit->widgetTouchListenerNew(saveBg_, [this](const plat::TouchEvent& e) { onSaveTouch(e.phase); });

    CreateChart();
    // The assessment mode is checked when the timer fires, not when the page is built, so a mode
    // set in between still counts.
    hint_ = scope_.performWithDelay(kAssessHintMs, [this] {
        hint_ = {};
        if (page_ && inAssessment()) showAssessHint();
    });
}

// Can be called repeatedly, also with no page open. host_ is kept so that the show hook can build
// the page again.
void PillarsLib::close() {
    // Comes first, so that no pending timer or fade can run against objects removed below.
    scope_.cancelAll();
    hint_ = {};
    // Opening the bubble hid the toolkit's global group. It has to be shown again here, while
    // helpBubble_ still tells that the bubble was open.
    if (helpBubble_ && deps_.toolkit) deps_.toolkit->setVisibleGlobalGrp(true);
    helpBubble_ = nullptr;
    if (page_) page_->removeSelf();
    page_ = nullptr;
    chart_ = nullptr;
    // These are plain pointers that do not clear themselves, unlike the QPointer members, so they
    // must not outlive the page.
    sliders_.fill(nullptr);
    deps_.state.pillarsAssessHelpPopup = nullptr;
    deps_.state.pillarsHelpPopup = nullptr;
}

void PillarsLib::onSliderEvent(int row, const QString& phase, int value) {
    if (row < 0 || row >= 6) return;
    const int rating = ratingFor(value);
    if (ratingTxt_[row]) ratingTxt_[row]->setText(QString::number(rating));
    // Snaps the slider to the middle of the ten steps: 41 becomes rating 5 and moves to 50. That
    // is stable, since ratingFor(50) is 5 again.
    if (sliders_[row]) sliders_[row]->setValue(rating * 10);
    if (phase != QLatin1String("ended")) return;
    // Letting go at 5 on an untouched page changes nothing and leaves Save inactive. Once some
    // slider has ended elsewhere, each release counts, including one back to 5, until the page is
    // rebuilt.
    if (!armed_ && rating != 5) armed_ = true;
    if (!armed_) return;
    ratings_[row] = QString::number(rating);
    saveActive_ = true;
    if (saveBtn_) saveBtn_->setAlpha(1);
    cancelHint();
    // Summed afresh from all rows rather than adjusted, so moving the same slider repeatedly
    // cannot make the total drift.
    total_ = 0;
    for (const QString& r : ratings_) total_ += r.toInt();
    if (totalTxt_) totalTxt_->setText(QString::number(total_));
}

void PillarsLib::onSaveTouch(const QString& phase) {
    // While the help bubble is open Save ignores touches. Otherwise any touch phase cancels the
    // hint, even when Save is inactive.
    if (helpBubble_) return;
    cancelHint();
    if (!saveActive_) return;
    if (phase == QLatin1String("began")) {
        if (saveBg_) fillNamed(saveBg_, "purpleLight");
    } else if (phase == QLatin1String("cancelled")) {
        if (saveBg_) fillNamed(saveBg_, "purpleDark");
    } else if (phase == QLatin1String("ended")) {
        save();
    }
}

void PillarsLib::save() {
    AppState& st = deps_.state;
    plat::Storage& storage = deps_.platform.storage();
    if (saveBg_) fillNamed(saveBg_, "purpleDark");
    // Cleared before anything is sent, so a second tap does not store the same entry twice. The
    // next slider release makes Save active again, as armed_ stays set.
    saveActive_ = false;
    if (saveBtn_) saveBtn_->setAlpha(0.5);

    // One moment is taken for the entry, the CSV line, the file name and the blob, so they all
    // agree. The C locale keeps month names in English whatever the device language.
    const QDateTime now = deps_.platform.scheduler().nowLocal();
    const QLocale c = QLocale::c();
    QJsonObject entry{{"userId", deps_.settings.value(QStringLiteral("user_id"))},
                      {"performanceDate", c.toString(now, QStringLiteral("MMM dd, yyyy"))},
                      {"performanceTime", c.toString(now, QStringLiteral("hh:mm:ss AP"))}};
    for (int i = 0; i < 6; ++i) entry.insert(QLatin1String(kPillars[i].field), ratings_[i]);

    const bool assessment = inAssessment();
    // Held so that the callback can tell whether the page it was started from is still the one on
    // screen.
    QPointer<plat::Group> page = page_;
    deps_.serverPillars.sendPillarsData(entry, !assessment, [this, page] {
        // The delay lets the append below finish first, so the redrawn chart includes the new
        // entry even if the callback comes at once.
        scope_.performWithDelay(100, [this, page] {
            if (page && page == page_) CreateChart();
        });
    });
    // With no value the old file could not be put aside, so the entry is not added to the local
    // list. The server call and the steps below go on regardless.
    if (std::optional<QJsonArray> list = loadTable(storage)) {
        list->append(entry);
        storage.saveJson(QJsonDocument(*list), QString::fromLatin1(kTableFile));
    }

    // The date is written without the comma that performanceDate has, which would split it over
    // two CSV columns.
    QString line = c.toString(now, QStringLiteral("MMM dd yyyy")) + QLatin1Char(',') +
                   c.toString(now, QStringLiteral("HH:mm:ss AP"));
    for (const QString& r : ratings_) line += QLatin1Char(',') + r;
    st.pillarsStr = csvHeader() + QLatin1Char('\n') + line;
    st.pillarsFilefName = QStringLiteral("pillarsData_") + c.toString(now, QStringLiteral("yyMMdd_HHmmss")) +
                          QStringLiteral(".csv");
    deps_.platform.display().setFocus(nullptr);

    if (!assessment) return;
    // A copy, so the date and time can be replaced by a single sortable timeStamp without changing
    // the entry already listed.
    QJsonObject blob = entry;
    blob.remove(QStringLiteral("performanceDate"));
    blob.remove(QStringLiteral("performanceTime"));
    blob.insert(QStringLiteral("timeStamp"), c.toString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const QString blobName = st.GUID + QStringLiteral(".pillarsData.json");
    deps_.blobStore.uploadSessionData(blobName, blob, [this](const cloud::BlobResult& r) {
        if (r.ok) return;
        if (deps_.cloudDeps) {
            QJsonObject record = r.toJson();
            record.insert(QStringLiteral("errorInFunction"), QStringLiteral("uploadSessionData"));
            utils::uploadErrorLog(deps_.cloudDeps(), record);
        }
        if (deps_.toolkit) deps_.toolkit->toast(QStringLiteral("Lifestyle Pillars Not Saved To The Assessment Store"));
    });
    const QString file = st.pillarsFilefName;
    // The upload names the file in the documents folder, so it starts only when writing that file
    // succeeded.
    if (utils::writeToCsvFile(storage, st.pillarsStr, file)) {
        const QString folder = deps_.cloudDeps ? utils::cloudUserFolder(deps_.cloudDeps()) : QStringLiteral("unknown");
        deps_.fileStore.upload(file, plat::Folder::Documents, QLatin1Char('/') + folder + QLatin1Char('/') + file);
    }
    // Runs without waiting for the uploads or depending on their outcome. It is the last step, so
    // nothing here uses the page after the run has moved on.
    if (st.continueAssessment) st.continueAssessment();
}

void PillarsLib::CreateChart() {
    if (!page_) return;
    // A list that cannot be read or put aside is drawn like an empty one, with the no-data text.
    const QJsonArray list = loadTable(deps_.platform.storage()).value_or(QJsonArray());
    QJsonArray newest;
    // Entries are appended on saving, so the newest are at the end. Walking back from there, a
    // list of 7 yields indexes 6, 5, 4, 3 and 2.
    for (int i = list.size() - 1; i >= 0 && newest.size() < 5; --i) newest.append(list.at(i));
    drawChart(newest);
}

void PillarsLib::drawChart(const QJsonArray& entries) {
    if (chart_) chart_->removeSelf();
    plat::Display& d = deps_.platform.display();
    const Layout& L = deps_.layout;
    const double W = d.contentWidth(), H = d.contentHeight();
    const double bottom = H - L.bottomBarHeight - 10;
    // Its share of the screen, but never over the rows and Save.
    const double chartH = std::min(H * (L.isiPad ? 0.35 : 0.42), bottom - chartTop_);
    chart_ = d.newGroup(page_);
    chart_->id = QStringLiteral("pillarsChart");
    if (entries.isEmpty()) {
        auto* t = d.newText(chart_, deps_.strings.GetAppString(QStringLiteral("NoLifestylePillarsData")), W / 2,
                            bottom - chartH / 2, L.fontName, 16);
        t->id = QStringLiteral("pillarsEmpty");
        fillNamed(t, "burntOrange");
        // Leaves before the fade at the end, so the message is visible at once.
        return;
    }
    const double legendH = 40, labelH = 18;
    const double axisBottom = bottom - legendH - labelH, axisTop = bottom - chartH + 10;
    const double axisH = axisBottom - axisTop, left = 34, right = W - 10;
    auto* yAxis = d.newLine(chart_, left, axisTop, left, axisBottom);
    yAxis->setStrokeColor(1, 1, 1, 0.6);
    auto* xAxis = d.newLine(chart_, left, axisBottom, right, axisBottom);
    xAxis->setStrokeColor(1, 1, 1, 0.6);
    for (int k = 0; k <= 6; ++k) {
        const double y = axisBottom - axisH * k / 6;
        auto* t = d.newText(chart_, QString::number(k * 10), 0, y, L.fontName, 10);
        t->setAnchor(1, 0.5);
        t->setX(left - 4);
    }
    // The slot is always a fifth of the axis, so bars keep their width and fewer entries leave the
    // right side empty.
    const double slot = (right - left) / 5, barW = slot * 0.55;
    for (int b = 0; b < entries.size(); ++b) {
        const QJsonObject e = entries.at(b).toObject();
        const double cx = left + slot * (b + 0.5);
        double y = axisBottom;
        for (int p = 5; p >= 0; --p) {   // environment lowest, mood on top
            // Ratings are saved as strings; going through QVariant reads "7" as well as a number
            // 7. A missing or unreadable field becomes 0 and gets no segment.
            const double rating = e.value(QLatin1String(kPillars[p].field)).toVariant().toDouble();
            // The axis stands for 60 points, so six tens fill it exactly. On an axis 180 high, a
            // rating of 5 takes 15. The clamp keeps odd stored values from pushing the bar past
            // the top.
            const double h = std::clamp(rating, 0.0, 10.0) / 60.0 * axisH;
            if (h <= 0) continue;
            auto* seg = d.newRect(chart_, cx, y - h / 2, barW, h);
            fillHex(seg, kPillars[p].colour);
            // Moves up to the top of this segment, where the next one starts.
            y -= h;
        }
        QString date = e.value(QStringLiteral("performanceDate")).toString();
        // Cuts the comma, the space and the four-digit year: "Mar 07, 2025" becomes "Mar 07".
        date.chop(6);
        d.newText(chart_, date, cx, axisBottom + labelH / 2 + 2, L.fontName, 10);
    }
    // One row of legend squares and labels, the labels as small as it takes to fit.
    const double legendY = bottom - legendH / 2;
    std::vector<plat::Text*> labels;
    double fontSize = 9, width = 0;
    for (int p = 0; p < 6; ++p) {
        auto* t = d.newText(chart_, deps_.strings.GetAppString(QLatin1String(kPillars[p].label)), 0, legendY,
                            L.fontName, fontSize);
        t->setAnchor(0, 0.5);
        labels.push_back(t);
    }
    auto measure = [&] {
        width = 0;
        // Each item takes 12 for the square and its gap, then the text, then 8 before the next
        // item.
        for (auto* t : labels) width += 12 + t->width() + 8;
        return width;
    };
    // measure() stands first so that width is refreshed after the last shrink too, as the centring
    // below relies on it. The font stops at 6 even if the row is still too wide.
    while (measure() > W - 16 && fontSize > 6) {
        fontSize -= 0.5;
        for (auto* t : labels) t->setFontSize(fontSize);
    }
    // The width counts a gap of 8 after the last label as well. Half of it is added here to centre
    // the visible part.
    double x = (W - width) / 2 + 4;
    for (int p = 0; p < 6; ++p) {
        auto* sq = d.newRect(chart_, x + 4.5, legendY, 9, 9);
        fillHex(sq, kPillars[p].colour);
        labels[p]->setX(x + 12);
        x += 12 + labels[p]->width() + 8;
    }
    chart_->setAlpha(0);
    plat::TransitionParams tp;
    tp.time = 200;
    tp.props[plat::Prop::Alpha] = 1.0;
    scope_.to(chart_, tp);
}

void PillarsLib::showRatingHelpPopup() {
    if (!page_ || helpBubble_) return;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const QString font = deps_.layout.fontName;
    // Each way of removing the bubble has to undo this: closeRatingHelpPopup() does, and so does
    // close().
    if (deps_.toolkit) deps_.toolkit->setVisibleGlobalGrp(false);
    helpBubble_ = d.newGroup(page_);
    helpBubble_->id = QStringLiteral("pillarsHelpBubble");
    deps_.state.pillarsHelpPopup = helpBubble_.data();
    auto* veil = d.newRect(helpBubble_, W / 2, H / 2, W, H);
    veil->setFillColor(0, 0, 0, 0.5);
    veil->id = QStringLiteral("pillarsHelpVeil");
    const double bw = W * 0.86, textW = bw - 30;
    plat::Group* content = d.newGroup(helpBubble_);
    double y = 0;
    // Shared by all the texts below. Its values carry over from one text to the next, so size,
    // weight and alignment are set again wherever they change.
    plat::TextOptions o;
    o.font = font;
    o.width = textW;
    o.x = 0;
    std::vector<plat::DisplayObject*> parts;
    o.text = QStringLiteral("Effort");
    o.fontSize = 20;
    o.bold = true;
    o.align = QStringLiteral("center");
    auto* title = d.newText(content, o);
    title->setAnchor(0.5, 0);
    title->setPos(0, y);
    y += title->height() + 10;
    for (const Band& b : kBands) {
        o.text = QString::fromLatin1(b.heading);
        o.fontSize = 15;
        o.bold = true;
        o.align = QStringLiteral("left");
        auto* h = d.newText(content, o);
        h->setAnchor(0.5, 0);
        h->setPos(0, y);
        fillNamed(h, "burntOrange");
        y += h->height() + 4;
        o.text = QString::fromLatin1(b.text);
        o.fontSize = 13;
        o.bold = false;
        auto* p = d.newText(content, o);
        p->setAnchor(0.5, 0);
        p->setPos(0, y);
        y += p->height() + 12;
    }
    const double bh = y + 20;
    // Made only now because its height depends on the measured texts. It therefore lies over them
    // until toFront() lifts the content.
    auto* bubble = d.newRoundedRect(helpBubble_, W / 2, H / 2, bw, bh, 10);
    fillNamed(bubble, "midnightBlue");
    bubble->setStrokeColor(1, 1, 1, 0.5);
    bubble->setStrokeWidth(1);
    bubble->addTouchListener([](plat::TouchEvent&) { return true; });
    content->toFront();
    content->setPos(W / 2, H / 2 - bh / 2 + 15);
    QPointer<plat::Rect> vp = veil;
    veil->addTouchListener([this, vp](plat::TouchEvent& e) {
        // The delay means the veil is not removed from inside its own listener. If several touches
        // queue a close, the later ones find no bubble and do nothing.
        if (e.phase == QLatin1String("ended")) scope_.performWithDelay(100, [this] { closeRatingHelpPopup(); });
        return true;
    });
}

void PillarsLib::closeRatingHelpPopup() {
    if (!helpBubble_) return;
    helpBubble_->removeSelf();
    helpBubble_ = nullptr;
    deps_.state.pillarsHelpPopup = nullptr;
    if (deps_.toolkit) deps_.toolkit->setVisibleGlobalGrp(true);
}

void PillarsLib::cancelHint() {
    scope_.cancel(hint_);
    hint_ = {};
}

void PillarsLib::showAssessHint() {
    if (!deps_.toolkit || !page_) return;
    tavrik::AlertOptions o;
    o.title = QStringLiteral("Set LifeStyle Pillars");
    o.message1 = QStringLiteral("Then Tap Save");
    o.message2 = QStringLiteral("To Begin Assessment");
    o.button1 = QStringLiteral("Ok");
    o.largeText = true;
    o.placement = QStringLiteral("cc");
    auto alert = deps_.toolkit->showAlert(o);
    if (alert && alert->group) {
        // Makes the alert part of the page, so that close() removes it together with the page.
        page_->insert(alert->group);
        deps_.state.pillarsAssessHelpPopup = alert->group.data();
    }
}

} // namespace pages
