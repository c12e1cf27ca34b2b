/*
 * Shows the study settings as an overlay with two pages and saves them when it closes. create()
 * builds both pages once into a View, which holds guarded pointers to the display objects beside
 * the values being edited; taps and drags change those values, and the drawing follows them. The
 * data page filters entries_, a flat copy of the sprints in the session record, and can upload or
 * export that record. destroy() collects the values, stores them and only then removes the
 * overlay. A shared generation counter lets an upload reply tell whether the overlay that started
 * it is still the current one.
 */
#include "study/StudySettingsPopup.h"

#include "cloud/brastelStudyModal.h"
#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"
#include "study/brastel_study.h"

#include <QDebug>
#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace study {

namespace {

// The chord, volume and range keys are the same ones MidiFeedbackPlayer::init() reads; changing
// them here alone would leave the player on its defaults.
const QString kOn = QStringLiteral("brastelStudyMidiFeedbackOn");
const QString kChord = QStringLiteral("chordFeedback");
const QString kVolume = QStringLiteral("volumeFeedback");
const QString kVolMin = QStringLiteral("brastelStudyMidiVolumeMin");
const QString kVolMax = QStringLiteral("brastelStudyMidiVolumeMax");

// A cancelled touch does not count, so a press that is taken away triggers nothing.
bool ended(const plat::TouchEvent& e) { return e.phase == QLatin1String("ended"); }

// A name without a palette colour leaves the object's present fill unchanged.
void fillPalette(plat::DisplayObject* o, const char* name, double alpha = 1) {
    if (const auto c = tavrik::getColor(QString::fromLatin1(name))) o->setFillColor((*c)[0], (*c)[1], (*c)[2], alpha);
}

// A touch that ends on the object runs fn; every touch on it stops there.
void onRelease(plat::DisplayObject* o, std::function<void()> fn) {
    o->addTouchListener([fn = std::move(fn)](plat::TouchEvent& e) {
        if (ended(e)) fn();
        return true;
    });
}

// Labels other than these three appear as they were recorded.
QString sprintName(const QString& label) {
    if (label == QLatin1String("sprint_0")) return QStringLiteral("Pre session");
    if (label == QLatin1String("sprint_1")) return QStringLiteral("Focus session");
    if (label == QLatin1String("sprint_2")) return QStringLiteral("Post session");
    return label;
}

} // namespace

// --- the slider ---

int RangeSlider::snap(double v, int lo, int hi, double step) {
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, double(lo), double(hi));
    v = lo + step * std::floor((v - lo) / step + 0.5);
    // Rounding up can pass hi when the range is no multiple of the step: with lo 10, hi 53 and
    // step 5, the value 53 rounds to 55 and comes back to 53.
    return int(std::clamp(v, double(lo), double(hi)));
}

// A touch beyond either end gives that end's value, and a slider without length gives min.
int RangeSlider::valueAt(double x) const {
    const double f = std::clamp(length > 0 ? (x - left) / length : 0.0, 0.0, 1.0);
    return snap(min + f * (max - min), min, max);
}

// The thumb is placed from the snapped value and not from the touch, so it moves in steps and
// always agrees with the number shown. Parts that do not exist are skipped.
void RangeSlider::set(int v) {
    value = snap(v, min, max);
    const double f = max > min ? double(value - min) / (max - min) : 0;
    const double x = left + f * length;
    if (thumb) thumb->setX(x);
    if (valueText) {
        valueText->setText(QString::number(value));
        valueText->setX(x);
    }
    if (fill) {
        // The fill is anchored at its left edge, so its width alone carries it to the thumb. The
        // lower limit keeps the width above zero when the value is at min.
        fill->setSize(std::max(0.5, x - left), fill->height());
        fill->setX(left);
    }
}

// --- the overlay ---

struct StudySettingsPopup::View {
    // These pointers turn null when the display deletes the objects, so a lost object can be
    // detected instead of being used.
    QPointer<plat::Group> root, feedback, data, rows, syncedTab, notSyncedTab;
    QPointer<plat::Rect> tab[2];
    QPointer<plat::Rect> viewTab[2];
    QPointer<plat::Group> syncAll;
    QPointer<plat::ScrollView> scroll;
    QPointer<plat::Rect> switchTrack;
    QPointer<plat::Circle> switchKnob;
    QPointer<plat::DisplayObject> checkPositive, checkNegative, checkLowToHigh, checkHighToLow;
    // The touch listeners keep raw pointers to these two sliders, so the View must stay at one
    // address for as long as the overlay's objects exist.
    RangeSlider volMin, volMax;
    bool switchOn = true;
    std::optional<bool> positive;     // nothing: neither option selected
    std::optional<bool> lowToHigh;
    int tabShown = 0;
    bool syncedShown = true;
    bool syncing = false;
};

StudySettingsPopup::StudySettingsPopup(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

// Removing the overlay this way saves nothing; storing the settings is left to destroy().
StudySettingsPopup::~StudySettingsPopup() {
    if (view_ && view_->root) view_->root->removeSelf();
}

// The View can outlast its display objects, for example when something else removes the group, so
// all three conditions are needed.
bool StudySettingsPopup::isOpen() const { return view_ && view_->root && !view_->root->isRemoved(); }

// While the overlay is open, a further call returns the same group and keeps unsaved edits.
plat::Group* StudySettingsPopup::create() {
    if (isOpen()) return view_->root;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight(), top = deps_.topBarHeight;
    view_ = std::make_unique<View>();
    View& v = *view_;
    // The root must be set before the pages are built, since selectTab(), selectDataView() and
    // buildRows() return early while isOpen() is false.
    v.root = d.newGroup(nullptr);
    v.root->id = QStringLiteral("studySettingsPopup");

    auto* veil = d.newRect(v.root, W / 2, H / 2, W, H);
    veil->id = QStringLiteral("studySettingsVeil");
    veil->setFillColor(0, 0, 0, 0.02);
    // The veil consumes touches and taps that no control above it has taken, so nothing beneath
    // the overlay reacts. It is created first and therefore lies under the controls.
    veil->addTouchListener([](plat::TouchEvent&) { return true; });
    veil->addTapListener([](plat::TapEvent&) { return true; });
    auto* bg = d.newImageRect(v.root, QStringLiteral("images/radial_gradient_bg.png"), W, H);
    bg->setPos(W / 2, H / 2);

    // The main tab bar.
    const char* const tabs[] = {"Feedback", "Data"};
    for (int i = 0; i < 2; ++i) {
        const double cx = W * (i + 0.5) / 2;
        v.tab[i] = d.newRect(v.root, cx, top + 17.5, W / 2, 35);
        v.tab[i]->id = i == 0 ? QStringLiteral("studySettingsTabFeedback") : QStringLiteral("studySettingsTabData");
        v.tab[i]->setStrokeColor(1, 1, 1, 0.6);
        v.tab[i]->setStrokeWidth(1);
        onRelease(v.tab[i], [this, i] { selectTab(i); });
        d.newText(v.root, QString::fromLatin1(tabs[i]), cx, top + 17.5, deps_.font, 15);
    }
    v.feedback = d.newGroup(v.root);
    v.feedback->id = QStringLiteral("studySettingsFeedback");
    v.data = d.newGroup(v.root);
    v.data->id = QStringLiteral("studySettingsData");
    buildFeedback(v.feedback);
    // The entries are read before buildData(), which ends by building rows from them.
    entries_ = entriesFromRecord();
    buildData(v.data);
    // Selecting a tab shows one page and hides the other, so both must exist by now.
    selectTab(0);
    return v.root;
}

void StudySettingsPopup::buildFeedback(plat::Group* page) {
    plat::Display& d = deps_.platform.display();
    View& v = *view_;
    const double W = d.contentWidth(), top = deps_.topBarHeight + 35;
    const SettingsData& s = deps_.settings;

    // The switch: on unless the flag is exactly false.
    const double y0 = top + 40;
    const QJsonValue on = s.value(kOn);
    // A missing flag or one of another type, such as the text "false", therefore counts as on.
    v.switchOn = !(on.isBool() && !on.toBool());
    auto* row = d.newRect(page, W / 2, y0, W - 40, 44);
    row->id = QStringLiteral("studyFeedbackRow");
    row->setFillColor(1, 1, 1, 0.08);
    onRelease(row, [this] { toggleSwitch(); });
    auto* label = d.newText(page, QStringLiteral("Feedback"), 0, y0, deps_.font, 16);
    label->setAnchor(0, 0.5);
    label->setX(35);
    v.switchTrack = d.newRoundedRect(page, W - 60, y0, 50, 26, 13);
    v.switchTrack->id = QStringLiteral("studyFeedbackSwitch");
    v.switchKnob = d.newCircle(page, W - 60, y0, 10);
    v.switchKnob->setFillColor(1, 1, 1);
    // The switch can be drawn only once both track and knob exist.
    showSwitch();

    // The two columns of options.
    const double headY = y0 + 50, cell = 82;
    d.newText(page, QStringLiteral("Chord Feedback"), W / 4 + 5, headY, deps_.font, 14);
    d.newText(page, QStringLiteral("Volume Feedback"), 3 * W / 4 - 5, headY, deps_.font, 14);
    auto* box = d.newRoundedRect(page, W / 2, headY + 20 + cell, W - 40, 2 * cell, 8);
    box->setFillColor(1, 1, 1, 0.06);
    box->setStrokeColor(1, 1, 1, 0.5);
    box->setStrokeWidth(1);
    d.newLine(page, W / 2, headY + 20, W / 2, headY + 20 + 2 * cell)->setStrokeColor(1, 1, 1, 0.5);
    d.newLine(page, 20, headY + 20 + cell, W - 20, headY + 20 + cell)->setStrokeColor(1, 1, 1, 0.5);
    // Stored text other than the two known words leaves the choice empty, and then neither option
    // in that column gets a check mark.
    const QString chord = s.value(kChord).toString(), volume = s.value(kVolume).toString();
    if (chord == QLatin1String("positive")) v.positive = true;
    else if (chord == QLatin1String("negative")) v.positive = false;
    if (volume == QLatin1String("lowToHigh")) v.lowToHigh = true;
    else if (volume == QLatin1String("highToLow")) v.lowToHigh = false;
    // These are the top edges of the two option rows. They match the box and the divider drawn
    // above, so a change to the spacing has to keep them in step.
    const double c1 = headY + 20, c2 = c1 + cell;
    // The numbers mirror MidiFeedbackPlayer::noteVolumes(): positive feedback sounds four notes at
    // a high score and two at a low one, negative the reverse.
    const QString many = QStringLiteral("1 2 3 4"), few = QStringLiteral("1 2");
    makeOption(page, QStringLiteral("studyChordPositive"), QStringLiteral("Positive"), 30, c1, cell,
               {.high = many, .low = few, .boxed = true}, [this] { selectChord(true); }, v.checkPositive);
    makeOption(page, QStringLiteral("studyChordNegative"), QStringLiteral("Negative"), 30, c2, cell,
               {.high = few, .low = many, .boxed = true}, [this] { selectChord(false); }, v.checkNegative);
    makeOption(page, QStringLiteral("studyVolumeLowToHigh"), QStringLiteral("Low To High"), W / 2 + 10, c1, cell,
               {.high = QStringLiteral("High"), .low = QStringLiteral("Low")}, [this] { selectVolume(true); },
               v.checkLowToHigh);
    makeOption(page, QStringLiteral("studyVolumeHighToLow"), QStringLiteral("High To Low"), W / 2 + 10, c2, cell,
               {.high = QStringLiteral("Low"), .low = QStringLiteral("High")}, [this] { selectVolume(false); },
               v.checkHighToLow);
    // This has to follow the four makeOption() calls, which fill in the check mark pointers.
    showChecks();

    // The sliders.
    const double sy = c2 + cell + 55;
    makeSlider(v.volMin, page, QStringLiteral("studyVolumeMin"), QStringLiteral("Minimum Volume"), sy, kMinLow,
               kMinHigh, s.value(kVolMin));
    makeSlider(v.volMax, page, QStringLiteral("studyVolumeMax"), QStringLiteral("Maximum Volume"), sy + 80, kMaxLow,
               kMaxHigh, s.value(kVolMax));
}

// Draws one option cell and hands its check mark back through check, so that showChecks() can
// switch it later. The ring, texts and mark carry no listeners; a tap anywhere in the cell is
// handled by one nearly transparent rectangle.
void StudySettingsPopup::makeOption(plat::Group* page, const QString& id, const QString& label, double x,
                                    double cellTop, double cellHeight, const Diagram& diagram,
                                    std::function<void()> onTap, QPointer<plat::DisplayObject>& check) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    const double y = cellTop + 16;
    // The rectangle is centred in its half of the box and slightly smaller than the cell. With a
    // width of 320 and x at 30 it spans 22 to 158 inside a cell from 20 to 160, so neighbouring
    // cells do not overlap.
    auto* hit = d.newRect(page, x - 10 + (W / 2 - 20) / 2, cellTop + cellHeight / 2, W / 2 - 24, cellHeight - 4);
    hit->id = id;
    hit->setFillColor(0, 0, 0, 0.01);
    onRelease(hit, std::move(onTap));
    auto* ring = d.newRoundedRect(page, x + 10, y, 20, 20, 4);
    ring->setFillColor(0, 0, 0, 0);
    ring->setStrokeColor(1, 1, 1);
    ring->setStrokeWidth(1.5);
    check = d.newImageRect(page, QStringLiteral("images/check_mark_icon.png"), 16, 16);
    check->setPos(x + 10, y);
    check->id = id + QStringLiteral("Check");
    auto* text = d.newText(page, label, 0, y, deps_.font, 13);
    text->setAnchor(0, 0.5);
    text->setX(x + 28);

    // The diagram: the high score's label over the low score's, joined by a line.
    const double cx = x + 28 + 30, highY = cellTop + 38, lowY = cellTop + cellHeight - 12;
    d.newLine(page, cx, highY + 7, cx, lowY - 7)->setStrokeColor(1, 1, 1, 0.8);
    // The array refers to the strings in diagram without copying them, which works because it is
    // used only during this call.
    const struct {
        const QString& text;
        double y;
        const char* suffix;
    } labels[] = {{diagram.high, highY, "High"}, {diagram.low, lowY, "Low"}};
    for (const auto& l : labels) {
        if (diagram.boxed) {
            auto* box = d.newRoundedRect(page, cx, l.y, 58, 15, 3);
            fillPalette(box, "purpleLight");
        }
        auto* t = d.newText(page, l.text, cx, l.y, deps_.font, 10);
        t->id = id + QStringLiteral("Diagram") + QLatin1String(l.suffix);
        if (diagram.boxed) t->setFillColor(0.1, 0.05, 0.25);
        else t->setFillColor(0.85, 0.85, 0.95);
    }
}

// Fills s with its bounds, geometry and display parts, then applies the stored value last, because
// set() moves the thumb, number and fill created here. s must be a member of the current View, as
// the listeners keep its address.
void StudySettingsPopup::makeSlider(RangeSlider& s, plat::Group* page, const QString& id, const QString& label,
                                    double y, int lo, int hi, const QJsonValue& stored) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    s.min = lo;
    s.max = hi;
    s.left = 40;
    s.length = W - 80;
    s.group = d.newGroup(page);
    s.group->id = id;
    auto* title = d.newText(s.group, label, 0, y - 28, deps_.font, 14);
    title->setAnchor(0, 0.5);
    title->setX(s.left - 10);
    auto* track = d.newRoundedRect(s.group, s.left + s.length / 2, y, s.length, 8, 4);
    track->id = id + QStringLiteral("Track");
    track->setFillColor(1, 1, 1, 0.3);
    s.fill = d.newRect(s.group, s.left, y, 1, 8);
    s.fill->setAnchor(0, 0.5);
    fillPalette(s.fill, "purpleLight");
    for (const auto& [x, text] : {std::pair{s.left, QString::number(lo)}, std::pair{s.left + s.length, QString::number(hi)}}) {
        auto* bound = d.newText(s.group, text, x, y + 22, deps_.font, 11);
        bound->setFillColor(0.85, 0.85, 0.95);
    }
    s.thumb = d.newCircle(s.group, s.left, y, 14);
    s.thumb->id = id + QStringLiteral("Thumb");
    s.thumb->setFillColor(1, 1, 1);
    s.valueText = d.newText(s.group, QString(), s.left, y, deps_.font, 11);
    s.valueText->id = id + QStringLiteral("Value");
    s.valueText->setFillColor(0.2, 0.1, 0.35);
    // A touch on the track (its hit area is taller than the line) sets the value.
    auto* hit = d.newRect(s.group, s.left + s.length / 2, y, s.length + 28, 36);
    hit->setFillColor(0, 0, 0, 0.01);
    hit->toBack();
    // Sending the track back after the hit area puts it at the very bottom, with the hit area
    // directly above. The thumb stays over both and receives its own touches.
    track->toBack();
    RangeSlider* sp = &s;
    hit->addTouchListener([sp](plat::TouchEvent& e) {
        // A touch on the track jumps straight to that place, and dragging over the hit area keeps
        // adjusting the value. No focus is taken here, unlike on the thumb.
        if (e.phase == QLatin1String("began") || e.phase == QLatin1String("moved")) sp->set(sp->valueAt(e.x));
        return true;
    });
    s.thumb->addTouchListener([this, sp](plat::TouchEvent& e) {
        plat::Display& disp = deps_.platform.display();
        if (e.phase == QLatin1String("began")) {
            sp->captured = true;
            // With focus the drag continues when the finger leaves the small circle.
            disp.setFocus(sp->thumb, e.id);
            sp->thumb->setScale(1.05, 1.05);
            sp->set(sp->valueAt(e.x));
        } else if (e.phase == QLatin1String("moved")) {
            // A move that did not begin on the thumb, such as a finger sliding across it, is
            // ignored.
            if (sp->captured) sp->set(sp->valueAt(e.x));
        } else if (sp->captured) {
            // Ended and cancelled touches both arrive here, so the focus and the enlarged thumb
            // are released in either case.
            sp->captured = false;
            disp.setFocus(nullptr, e.id);
            sp->thumb->setScale(1, 1);
        }
        return true;
    });
    // A missing or unreadable value starts at the lower bound.
    s.set(stored.isDouble() ? RangeSlider::snap(stored.toDouble(), lo, hi) : lo);
}

// Builds the list page: two filter tabs, a scroll area, and the sync and export buttons. The rows
// themselves come from buildRows().
void StudySettingsPopup::buildData(plat::Group* page) {
    plat::Display& d = deps_.platform.display();
    View& v = *view_;
    const double W = d.contentWidth(), H = d.contentHeight(), top = deps_.topBarHeight + 35;
    const char* const views[] = {"Synced", "Not Synced"};
    for (int i = 0; i < 2; ++i) {
        const double cx = W / 2 + (i == 0 ? -1 : 1) * W / 5;
        v.viewTab[i] = d.newRoundedRect(page, cx, top + 25, W * 0.38, 28, 14);
        v.viewTab[i]->id = i == 0 ? QStringLiteral("studySyncedTab") : QStringLiteral("studyNotSyncedTab");
        v.viewTab[i]->setStrokeColor(1, 1, 1, 0.7);
        v.viewTab[i]->setStrokeWidth(1);
        onRelease(v.viewTab[i], [this, i] { selectDataView(i == 0); });
        d.newText(page, QString::fromLatin1(views[i]), cx, top + 25, deps_.font, 13);
    }
    plat::ScrollViewOptions so;
    so.id = QStringLiteral("studySyncList");
    so.left = 10;
    so.top = top + 50;
    so.width = W - 20;
    // The list ends 70 above the bottom edge, which leaves room for the sync button spanning H -
    // 55 to H - 15.
    so.height = H - 70 - so.top;
    so.horizontalScrollDisabled = true;
    so.background = Qt::transparent;
    v.scroll = plat::ScrollView::create(d, page, so);

    // Button and caption share a group so that selectDataView() can hide them together.
    v.syncAll = d.newGroup(page);
    v.syncAll->id = QStringLiteral("studySyncAll");
    auto* btn = d.newRoundedRect(v.syncAll, W / 2, H - 35, W * 0.45, 40, 8);
    btn->id = QStringLiteral("studySyncAllBtn");
    fillPalette(btn, "purpleDark");
    btn->setStrokeColor(1, 1, 1, 0.6);
    btn->setStrokeWidth(1);
    d.newText(v.syncAll, QStringLiteral("Sync All"), W / 2, H - 35, deps_.font, 15);
    onRelease(btn, [this] { syncAll(); });

    auto* exportIcon = d.newImageRect(page, QStringLiteral("images/popup_icons/load-pattern.png"), 36, 36);
    exportIcon->id = QStringLiteral("studyExportBtn");
    exportIcon->setPos(W - 30, H - 35);
    onRelease(exportIcon, [this] { exportRecord(); });
    // This comes last because it builds rows inside the scroll view and sets the visibility of the
    // sync group.
    selectDataView(true);
}

// Replaces the whole list instead of updating single rows, so it can be called after any change to
// entries_ or to the filter.
void StudySettingsPopup::buildRows() {
    if (!isOpen() || !view_->scroll) return;
    plat::Display& d = deps_.platform.display();
    View& v = *view_;
    if (v.rows) v.rows->removeSelf();
    v.rows = d.newGroup(v.scroll->content());
    v.rows->id = QStringLiteral("studySyncRows");
    const double w = v.scroll->viewWidth(), rowH = 44;
    int n = 0;
    for (const Entry& e : entries_) {
        if (e.synced != v.syncedShown) continue;
        // Only rows that pass the filter count, so they close up without gaps: the first is
        // centred at 22, the second at 66. The ids below use the same count and start again at 1
        // in each view.
        const double y = rowH * n + rowH / 2;
        auto* bg = d.newRoundedRect(v.rows, w / 2, y, w - 4, rowH - 6, 6);
        bg->setFillColor(1, 1, 1, 0.1);
        auto* text = d.newText(v.rows, QStringLiteral("Day %1 - %2").arg(e.session).arg(sprintName(e.sprint)), 0, y,
                               deps_.font, 14);
        text->setAnchor(0, 0.5);
        text->setX(14);
        text->id = QStringLiteral("studySyncRow%1").arg(n + 1);
        auto* mark = d.newImageRect(v.rows,
                                    e.synced ? QStringLiteral("images/brastel_assets/sync_icon.png")
                                             : QStringLiteral("images/brastel_assets/not_sync_icon.png"),
                                    22, 22);
        mark->setPos(w - 24, y);
        mark->id = QStringLiteral("studySyncMark%1").arg(n + 1);
        fillPalette(mark, e.synced ? "greenLight" : "red");
        ++n;
    }
    // Three rows need 142, but the height never falls below the visible area.
    v.scroll->setScrollHeight(std::max(v.scroll->viewHeight(), rowH * n + 10));
    // The new list may be shorter than the old one, so the previous scroll position is not kept.
    v.scroll->scrollTo(QStringLiteral("top"));
}

// Applies the filter of buildRows() to the entries instead of counting display objects; the two
// conditions must stay the same.
int StudySettingsPopup::rowsShown() const {
    if (!isOpen()) return 0;
    return int(std::count_if(entries_.begin(), entries_.end(),
                             [this](const Entry& e) { return e.synced == view_->syncedShown; }));
}

// Flattens the record's nested sessions and sprints into one list in recorded order. The session
// number is the position in the array plus one, so "sprint_1" in the second session later reads
// "Day 2 - Focus session". Without a record, or where a list is absent, nothing is added.
std::vector<StudySettingsPopup::Entry> StudySettingsPopup::entriesFromRecord() const {
    std::vector<Entry> out;
    const cloud::brastelStudyModal* record = deps_.state.bsSession;
    if (!record) return out;
    const QJsonArray sessions = record->getBSSessionData().value(QLatin1String("powerHours")).toArray();
    for (int i = 0; i < sessions.size(); ++i)
        for (const QJsonValue& sp : sessions.at(i).toObject().value(QLatin1String("sprints")).toArray()) {
            const QJsonObject o = sp.toObject();
            out.push_back({o.value(QLatin1String("sprint")).toString(), i + 1,
                           o.value(QLatin1String("syncToServer")).toBool(false)});
        }
    return out;
}

// The pages are only shown or hidden, not rebuilt, so choices on the feedback page survive a visit
// to the other tab.
void StudySettingsPopup::selectTab(int tab) {
    if (!isOpen()) return;
    View& v = *view_;
    v.tabShown = tab;
    v.feedback->setVisible(tab == 0);
    v.data->setVisible(tab == 1);
    for (int i = 0; i < 2; ++i) {
        if (i == tab) fillPalette(v.tab[i], "purpleLight");
        else v.tab[i]->setFillColor(0, 0, 0, 0.01);
    }
}

// Changes the filter and rebuilds the rows at once. Sync All is offered only beside the entries
// that are not synced.
void StudySettingsPopup::selectDataView(bool synced) {
    if (!isOpen()) return;
    View& v = *view_;
    v.syncedShown = synced;
    for (int i = 0; i < 2; ++i) {
        // Index 0 is the "Synced" tab: with synced false the test holds for index 1 alone, which
        // then gets the highlight.
        if ((i == 0) == synced) fillPalette(v.viewTab[i], "purpleLight");
        else v.viewTab[i]->setFillColor(0, 0, 0, 0.01);
    }
    if (v.syncAll) v.syncAll->setVisible(!synced);
    buildRows();
}

// Draws the switch from switchOn and mirrors the state in the track's isOn property. The knob sits
// 12 to the right of the track's centre when on and 12 to the left when off.
void StudySettingsPopup::showSwitch() {
    View& v = *view_;
    if (!v.switchTrack || !v.switchKnob) return;
    if (v.switchOn) fillPalette(v.switchTrack, "greenLight");
    else v.switchTrack->setFillColor(0.55, 0.55, 0.6);
    v.switchKnob->setX(v.switchTrack->x() + (v.switchOn ? 12 : -12));
    v.switchTrack->props[QStringLiteral("isOn")] = v.switchOn;
}

// Changes the View only; the setting reaches the store when destroy() runs.
void StudySettingsPopup::toggleSwitch() {
    if (!isOpen()) return;
    view_->switchOn = !view_->switchOn;
    showSwitch();
}

void StudySettingsPopup::showChecks() {
    View& v = *view_;
    auto show = [](const QPointer<plat::DisplayObject>& o, bool on) {
        if (o) o->setVisible(on);
    };
    // An empty optional equals neither true nor false, so both marks of a pair stay hidden until
    // something is chosen.
    show(v.checkPositive, v.positive == true);
    show(v.checkNegative, v.positive == false);
    show(v.checkLowToHigh, v.lowToHigh == true);
    show(v.checkHighToLow, v.lowToHigh == false);
}

// Tapping the option already chosen keeps it, so a choice can be switched but not taken back to
// empty.
void StudySettingsPopup::selectChord(bool positive) {
    if (!isOpen()) return;
    view_->positive = positive;
    showChecks();
}

void StudySettingsPopup::selectVolume(bool lowToHigh) {
    if (!isOpen()) return;
    view_->lowToHigh = lowToHigh;
    showChecks();
}

// Reads from the View and gives an empty object once the overlay is closed, so it has to be called
// before the root is removed. Volumes are whole percentages; the player divides them by 100, so 30
// becomes 0.3.
QJsonObject StudySettingsPopup::getValues() const {
    if (!isOpen()) return {};
    const View& v = *view_;
    return {{kOn, v.switchOn},
            {kChord, v.positive == true ? QStringLiteral("positive") : QStringLiteral("negative")},
            {kVolume, v.lowToHigh == true ? QStringLiteral("lowToHigh") : QStringLiteral("highToLow")},
            {kVolMin, v.volMin.value},
            {kVolMax, v.volMax.value}};
}

// Starts an upload of the record and refreshes the list when the reply comes. The overlay may have
// been closed, reopened or destroyed by then, so the reply checks for each case before it touches
// the View.
void StudySettingsPopup::syncAll() {
    if (!isOpen() || view_->syncing) return;
    view_->syncing = true;   // one upload at a time: a second press waits for the reply
    if (deps_.showBusy) deps_.showBusy();
    // Without a record the payload stays empty and is still passed on, leaving the upload callback
    // to deal with it.
    std::optional<QJsonObject> payload;
    if (cloud::brastelStudyModal* record = deps_.state.bsSession) payload = record->getApiPayload();
    const int generation = *generation_;
    // The weak pointer expires with the popup, so the callback can notice that before it uses
    // this.
    std::weak_ptr<int> alive = generation_;
    auto done = [this, alive, generation] {
        const auto g = alive.lock();
        if (!g) return;   // the module is gone
        // The busy display belongs to this upload and must go even if the overlay has closed
        // meanwhile, so it is hidden before the next check.
        if (deps_.hideBusy) deps_.hideBusy();
        // destroy() raises the counter. A reply started under generation 3 finds 4 after a close
        // and reopen, and leaves the new overlay's syncing flag and list alone.
        if (*g != generation || !isOpen()) return;
        view_->syncing = false;
        // The record is read again so that sprints marked as synced since then leave the list
        // shown next.
        entries_ = entriesFromRecord();
        selectDataView(false);
    };
    // With no upload callback the reply runs at once, which clears syncing and hides the busy
    // display.
    if (deps_.uploadSessionData) deps_.uploadSessionData(payload, std::move(done));
    else done();
}

void StudySettingsPopup::exportRecord() {
    // The file handed on must hold the latest writes.
    if (deps_.state.bsSession) deps_.state.bsSession->flush();
    // The export runs even without an open record; only the flush depends on one.
    if (deps_.exportFile) deps_.exportFile(QString::fromLatin1(cloud::brastelStudyModal::kFile));
}

// Saves the edited values, brings back the study group and takes the overlay down. If the overlay
// is already gone there is nothing to read, so only the leftover View is dropped and the study
// group shown.
void StudySettingsPopup::destroy(BrastelStudy* studyGroup) {
    if (!isOpen()) {
        view_.reset();
        if (studyGroup) studyGroup->showStudyGroup();
        return;
    }
    const QJsonObject values = getValues();
    // Memory is updated before the file, so the new values apply for this run even if the write
    // fails; a failure is logged and does not stop the closing.
    for (auto it = values.begin(); it != values.end(); ++it) deps_.settings.setInMemory(it.key(), it.value());
    if (!deps_.settings.storeInFile(values))
        qWarning().noquote() << "study settings: the settings file could not be updated";
    if (studyGroup) studyGroup->showStudyGroup();
    // From here on, replies to uploads started by this overlay no longer match.
    ++*generation_;
    plat::Display& d = deps_.platform.display();
    // A slider thumb may still hold the focus, which has to be released before the thumb is
    // removed.
    d.setFocus(nullptr, 0);
    // The display objects go first, because their listeners point into the View that is freed
    // next.
    view_->root->removeSelf();
    view_.reset();
    entries_.clear();
}

} // namespace study
