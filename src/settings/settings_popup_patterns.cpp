// The Patterns tab: the stored patterns in order, with reorder, load and delete.
#include "settings/settings_popup.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "headband/orvell_lib.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"
#include "training/patterns.h"

#include <QtDebug>
#include <algorithm>
#include <cmath>

namespace settings {

namespace {

// The pattern-name entry of the training screen, when the app has it.
const QString kNameEntryOverlay = QStringLiteral("EnterName_popup");

// This file has its own palette and fill: a change here does not reach the About tab's, which are
// written out there in the same form.
tavrik::Color palette(const char* name, tavrik::Color fallback) {
    return tavrik::getColor(QString::fromLatin1(name)).value_or(std::move(fallback));
}

// A null object or a colour with fewer than three components is left alone. The opacity comes from
// a, which the arrows use to grey themselves.
void fill(plat::DisplayObject* o, const tavrik::Color& c, double a = 1) {
    if (o && c.size() >= 3) o->setFillColor(c[0], c[1], c[2], a);
}

constexpr double kTickSize = 30;
constexpr double kButtonHeight = 38;
// The button height of 38 plus a gap of 6. shownRows reserves three of these pitches, so a fourth
// button or another pitch also changes how many rows fit.
constexpr double kButtonPitch = 44;

} // namespace

// Builds the heading, the list and the buttons in that order. The list is made while the buttons
// do not exist yet, so the setButtonEnabled call inside createTableView can only record the flag
// then; the calls at the end of this method set the buttons' look.
void SettingsPopup::createPatternsGroup() {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    patternsGroup_ = d.newGroup(view_);
    patternsGroup_->id = QStringLiteral("patternsGroup");

    double y = contentTop_ + 22;
    // The name is written once and not updated afterwards. That is enough because loadNewPattern,
    // which changes the current pattern from this tab, also closes the overlay.
    auto* current = d.newText(patternsGroup_, QStringLiteral("Current Pattern:") + deps_.state.currentPattern.name, 0, y,
                              deps_.fontName, 15);
    current->id = QStringLiteral("patternsCurrentPattern");
    current->setAnchor(0, 0.5);
    current->setPos(20, y);
    fill(current, palette("burntOrange", {0.89, 0.48, 0.11}));

    listGroup_ = d.newGroup(patternsGroup_);
    listGroup_->id = QStringLiteral("patternListGroup");
    createTableView(0);

    // The three buttons under the longest list the tab shows.
    y = contentTop_ + 44 + shownRows() * kPatternRowHeight + 10 + 10 + kButtonHeight / 2;
    const tavrik::Color dark = palette("purpleDark", {0.54, 0.12, 0.75});
    const tavrik::Color light = palette("purpleLight", {0.65, 0.26, 0.85});
    struct Spec {
        const char* id;
        const char* label;
    };
    const Spec specs[] = {{"savePatternBtn", "Save New Pattern"},
                          {"loadPatternBtn", "Load Selected Pattern"},
                          {"deletePatternBtn", "Delete Selected Pattern"}};
    for (const Spec& sp : specs) {
        const QString id = QString::fromLatin1(sp.id);
        // Bar, icon and text share one group under the button's id, so setButtonEnabled can find
        // them together and dim them with a single alpha.
        plat::Group* b = d.newGroup(patternsGroup_);
        b->id = id;
        auto* bar = d.newRoundedRect(b, W / 2, y, W - 40, kButtonHeight, 6);
        bar->id = id + QStringLiteral("Bg");
        fill(bar, dark);
        auto* icon = d.newText(b, QStringLiteral("\u25B6"), 45, y, deps_.fontName, 14);
        icon->id = id + QStringLiteral("Icon");
        auto* t = d.newText(b, deps_.strings.GetAppString(QString::fromLatin1(sp.label)), 0, y, deps_.fontName, 16);
        t->id = id + QStringLiteral("Txt");
        t->setAnchor(1, 0.5);
        t->setPos(W - 35, y);
        bar->addTouchListener([this, id, bar, dark, light](plat::TouchEvent& e) {
            plat::Display& disp = deps_.platform.display();
            // The flag is read at each touch and not captured, because the selection keeps
            // changing it after the button is built. An id that is neither save nor load is taken
            // as delete.
            const bool enabled = id == QLatin1String("savePatternBtn")   ? saveEnabled_
                                 : id == QLatin1String("loadPatternBtn") ? loadEnabled_
                                                                         : deleteEnabled_;
            if (!enabled) return true;
            if (e.phase == QLatin1String("began")) {
                disp.setFocus(bar, e.id);
                fill(bar, light);
            } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
                // Ends and cancels count only for a press that began on this bar. The dark fill
                // comes back before the bounds are tested, so sliding off and releasing restores
                // the look without running the action.
                if (disp.focus() != bar) return true;
                disp.setFocus(nullptr, e.id);
                fill(bar, dark);
                if (e.phase != QLatin1String("ended") || !tavrik::TavrikLib::isWithinBounds(*bar, e)) return true;
                if (id == QLatin1String("savePatternBtn")) openNameEntry();
                else if (id == QLatin1String("loadPatternBtn")) loadNewPattern(selection_);
                else deleteSelectedPattern();
            }
            return true;
        });
        y += kButtonPitch;
    }
    // The name entry belongs to the training screen; without it there is nothing to save with.
    saveEnabled_ = deps_.platform.scenes().hasScene(kNameEntryOverlay);
    // These calls have to follow the loop: they look the groups up by id, and the groups exist
    // only now. Load and delete start disabled because the list was built with nothing selected.
    setButtonEnabled(QStringLiteral("savePatternBtn"), saveEnabled_);
    setButtonEnabled(QStringLiteral("loadPatternBtn"), false);
    setButtonEnabled(QStringLiteral("deletePatternBtn"), false);
}

int SettingsPopup::shownRows() const {
    // Six rows on a phone, five on a tablet, fewer when the three buttons
    // under the list would not fit on the screen otherwise.
    const plat::Display& d = deps_.platform.display();
    // The same offset of 44 at which createTableView places the list; the two must stay in step.
    const double listTop = contentTop_ + 44;
    // Takes off the gap of 10 under the list, the three buttons and a bottom margin of 6.
    const double room = d.contentHeight() - d.safeBottom - listTop - 10 - 3 * kButtonPitch - 6;
    // The further 10 is the list's own padding. With contentTop_ 80 and no safe area at the
    // bottom, a height of 480 gives a room of 208 and 198 / 42, so 4 rows. A height of 568 gives
    // 296 and 6 rows, which the clamp cuts to 5 on a tablet. The lower limit of 3 holds even when
    // they do not fit.
    const int fit = int(std::floor((room - 10) / kPatternRowHeight));
    return std::clamp(fit, 3, deps_.isiPad ? 5 : 6);
}

void SettingsPopup::setButtonEnabled(const QString& id, bool enabled) {
    // The flag is set before the group is tested, so it is right even while nothing is drawn. The
    // flag is what the touch listener obeys; the alpha below only shows it.
    if (id == QLatin1String("savePatternBtn")) saveEnabled_ = enabled;
    else if (id == QLatin1String("loadPatternBtn")) loadEnabled_ = enabled;
    else if (id == QLatin1String("deletePatternBtn")) deleteEnabled_ = enabled;
    if (!patternsGroup_) return;
    if (auto* b = patternsGroup_->findById(id, false)) b->setAlpha(enabled ? 1.0 : 0.5);
}

void SettingsPopup::createTableView(int selection, std::optional<double> scrollY) {
    if (!listGroup_) return;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    // The old view is taken out completely and a new one built, so ticks, arrows and row numbers
    // cannot disagree with the stored order.
    if (list_) list_->group()->removeSelf();
    list_ = nullptr;
    const training::PatternList rows = deps_.patterns.getAllPatterns();
    // A selection outside the list becomes 0: row 5 of 4 patterns selects nothing. It has to be
    // settled before the rows are drawn, since renderPatternRow compares each row with selection_
    // for its tick and arrows.
    selection_ = selection >= 1 && selection <= rows.size() ? selection : 0;

    // Short lists shrink the view, longer ones scroll. With six shown rows, 4 patterns give a
    // height of 178, while 9 give 262 over a scroll height of 388.
    const double height = std::min<double>(rows.size(), shownRows()) * kPatternRowHeight + 10;
    plat::ScrollViewOptions so;
    so.id = QStringLiteral("patternList");
    so.left = 10;
    so.top = contentTop_ + 44;
    so.width = W - 20;
    so.height = height;
    so.horizontalScrollDisabled = true;
    so.background = Qt::transparent;
    so.scrollHeight = rows.size() * kPatternRowHeight + 10;
    list_ = plat::ScrollView::create(d, listGroup_, so);
    // Rows count from 1 and are placed by their centres, with half of the padding of 10 above the
    // first: row 1 at 26, row 2 at 68.
    for (int i = 1; i <= rows.size(); ++i) renderPatternRow(list_->content(), i, 5 + (i - 0.5) * kPatternRowHeight, W - 20);
    // Can only be done once the rows are in place. Callers that keep the user's place pass the
    // offset of the view just replaced.
    if (scrollY) list_->scrollToPosition(0, *scrollY);
    // Each rebuild switches Load off, so a caller that selects a row must enable it after this
    // call. Delete is not touched here and is left to the caller.
    setButtonEnabled(QStringLiteral("loadPatternBtn"), false);
}

void SettingsPopup::renderPatternRow(plat::Group* parent, int row, double y, double width) {
    plat::Display& d = deps_.platform.display();
    const training::PatternList rows = deps_.patterns.getAllPatterns();
    if (row < 1 || row > rows.size()) return;
    const Pattern& p = *rows[row - 1];
    const QString n = QString::number(row);
    const bool selected = row == selection_;

    auto* bg = d.newRoundedRect(parent, width / 2, y, width - 4, kPatternRowHeight - 4, 4);
    bg->id = QStringLiteral("patternRow_") + n;
    bg->setFillColor(1, 1, 1, 0.08);

    // The box starts out ticked on the selected row. The callback carries the row number, which
    // stays valid because any reordering rebuilds the rows.
    tavrik::CheckBox* box = deps_.toolkit.createCheckBox(
        parent, selected, QStringLiteral("patternTick_") + n,
        [this, row](const tavrik::CheckBoxEvent& e) { onPatternTicked(row, e.isOn); }, kTickSize, QStringLiteral("purple"),
        true);
    box->object()->setPos(8 + kTickSize / 2, y);

    // The full name is looked up first and shortened afterwards; a shortened name would no longer
    // match its entry in the strings.
    auto* name = d.newText(parent, rules::shownPatternName(deps_.strings.GetAppString(p.name)), 0, y, deps_.fontName, 16);
    name->id = QStringLiteral("patternName_") + n;
    name->setAnchor(0, 0.5);
    name->setPos(8 + kTickSize + 10, y);

    // Only the selected row gets arrows, which is why movePattern can work from selection_ without
    // being told a row.
    if (!selected) return;
    const int count = int(rows.size());
    auto arrow = [&](const QString& id, const QString& text, double x, const QString& direction, bool enabled) {
        auto* a = d.newRoundedRect(parent, x, y, 34, 30, 5);
        a->id = id;
        fill(a, palette("purpleLight", {0.65, 0.26, 0.85}), enabled ? 1.0 : 0.3);
        auto* t = d.newText(parent, text, x, y, deps_.fontName, 15);
        t->id = id + QStringLiteral("Txt");
        t->setAlpha(enabled ? 1.0 : 0.4);
        // A greyed arrow gets no listener at all, so movePattern is not asked for a move the
        // drawing has ruled out.
        if (!enabled) return;
        a->addTouchListener([this, a, direction](plat::TouchEvent& e) { return onMoveBtnClicked(*a, direction, e); });
    };
    // Row 1's up arrow is greyed; otherwise the last row's down arrow.
    const bool upOn = row != 1;
    // For three patterns, row 1 has down only, row 2 both and row 3 up only. With a single pattern
    // this is true, and the count > 1 in the call below greys the arrow after all.
    const bool downOn = row == 1 || row != count;
    arrow(QStringLiteral("patternUp_") + n, QStringLiteral("\u25B2"), width - 62, QStringLiteral("up"), upOn);
    arrow(QStringLiteral("patternDown_") + n, QStringLiteral("\u25BC"), width - 24, QStringLiteral("down"),
          downOn && count > 1);
}

// A row's up or down arrow: it shrinks while pressed and moves the pattern
// when the press is released inside it.
bool SettingsPopup::onMoveBtnClicked(plat::DisplayObject& arrow, const QString& direction, const plat::TouchEvent& e) {
    plat::Display& disp = deps_.platform.display();
    if (e.phase == QLatin1String("began")) {
        disp.setFocus(&arrow, e.id);
        arrow.setScale(0.8, 0.8);
    } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
        // A release whose press did not begin on this arrow is consumed without effect. Otherwise
        // focus and scale are restored first, also when the press was cancelled or ended outside.
        if (disp.focus() != &arrow) return true;
        disp.setFocus(nullptr, e.id);
        arrow.setScale(1, 1);
        if (e.phase == QLatin1String("ended") && tavrik::TavrikLib::isWithinBounds(arrow, e)) {
            // The list is rebuilt: the press ends first.
            scope_.later([this, direction] { movePattern(direction); });
        }
    }
    return true;
}

void SettingsPopup::onPatternTicked(int row, bool ticked) {
    // Read now, because the view that knows the offset is gone once the list has been rebuilt.
    const double scrollY = list_ ? list_->contentPosition().y() : 0;
    // The tick box is rebuilt with the list: the rebuild waits until its touch is over.
    scope_.later([this, row, ticked, scrollY] {
        // The overlay may have been hidden between the tick and this deferred call.
        if (hidden_) return;
        if (!ticked) {
            // The rebuild already disables Load; only Delete has to be switched off here.
            createTableView(0, scrollY);
            setButtonEnabled(QStringLiteral("deletePatternBtn"), false);
            return;
        }
        createTableView(row, scrollY);
        // Must follow createTableView, which has just switched Load off.
        setButtonEnabled(QStringLiteral("loadPatternBtn"), true);
        const training::PatternList rows = deps_.patterns.getAllPatterns();
        // With a single pattern Delete stays as it is, since the last one cannot be deleted. Only
        // readOnly is looked at here; assessment patterns and shared names are checked once the
        // user has confirmed.
        if (rows.size() > 1 && row >= 1 && row <= rows.size())
            setButtonEnabled(QStringLiteral("deletePatternBtn"), !rows[row - 1]->readOnly);
    });
}

void SettingsPopup::movePattern(const QString& direction) {
    const int step = direction == QLatin1String("up") ? -1 : 1;
    training::PatternList rows = deps_.patterns.getAllPatterns();
    // Anything but "up" moves down. Moving row 3 up gives to = 2 and swaps the list indexes 2 and
    // 1. Row 1 up, or the last row down, falls outside the range and returns with nothing changed.
    const int to = selection_ + step;
    if (selection_ < 1 || to < 1 || to > rows.size()) return;
    rows.swapItemsAt(selection_ - 1, to - 1);
    deps_.patterns.updateAllPatterns(rows);
    // Has to come after updateAllPatterns, because the rebuild reads the order from the store
    // again. Passing the new position keeps the moved pattern selected, so it can be moved on at
    // once.
    createTableView(to);
}

void SettingsPopup::loadNewPattern(int position) {
    const training::PatternList rows = deps_.patterns.getAllPatterns();
    if (position < 1 || position > rows.size()) return;
    AppState& st = deps_.state;
    // The pattern is saved first and then read back, so AppState gets exactly what was stored.
    // Everything after this uses st.currentPattern and depends on that order.
    deps_.patterns.saveCurrentPattern(*rows[position - 1]);
    st.currentPattern = deps_.patterns.loadCurrentPattern();
    if (!deps_.settings.set(QStringLiteral("lastNormalPattern"), st.currentPattern.name))
        qWarning("settings: could not save the settings record");
    pattern::saveFile(deps_.platform.storage(), st.currentPattern, QString::fromLatin1(pattern::kLastUserModeFile));
    // The chart callbacks run after the current pattern has been replaced, so they find the new
    // one. Each is tested because it may be absent.
    if (st.updateAverageLine) st.updateAverageLine();
    if (st.updateFrequencyBandMarkerPosition) st.updateFrequencyBandMarkerPosition();
    if (st.setSkillLevelSlider) st.setSkillLevelSlider(st.currentPattern.baseLine);
    // The overlay closes after a delay, so the rest of the method still runs and the alert is put
    // up by the toolkit on its own.
    closeSettings();

    // The pattern is the current one at once, also in a running session.
    tavrik::AlertOptions o;
    o.title = deps_.strings.GetAppString(QStringLiteral("Orvell"));
    o.message1 = deps_.strings.GetAppString(QStringLiteral("LoadedPattern"));
    o.message2 = st.currentPattern.name +
                 (deps_.orvell.isSampling
                      ? deps_.strings.GetAppString(QStringLiteral(" is now loaded\nand is used from now on\nin this session"))
                      : deps_.strings.GetAppString(QStringLiteral("patternLoadedAndUsedInNextSession")));
    o.button1 = QStringLiteral("Ok");
    deps_.toolkit.showAlert(o);
}

void SettingsPopup::deleteSelectedPattern() {
    const training::PatternList rows = deps_.patterns.getAllPatterns();
    // Two patterns are required, so one is left to be the current pattern after a deletion.
    if (selection_ < 1 || selection_ > rows.size() || rows.size() < 2) return;
    // Pattern and row are fixed now: the answer comes later, and selection_ may have changed by
    // then.
    const training::PatternPtr chosen = rows[selection_ - 1];
    const int row = selection_;
    tavrik::AlertOptions o;
    o.title = QStringLiteral("Alert");
    o.message1 = QStringLiteral("Do you want to Delete Pattern ") + chosen->name + QStringLiteral(" ?");
    o.message2 = QString();
    o.button1 = QStringLiteral("Yes");
    o.button2 = QStringLiteral("No");
    o.warning = true;
    QPointer<plat::Group> alive(view_);
    o.onComplete = [this, alive, chosen, row](const tavrik::ButtonRelease& r) {
        // Id 1 is the Yes button. The view may have gone while the alert was open, so alive is
        // tested before hidden_, a member of the popup.
        if (r.id != 1 || !alive || hidden_) return;
        training::Patterns& store = deps_.patterns;
        // The store removes the first pattern of that name ignoring case: it
        // must be the chosen one, and neither a factory nor an assessment pattern.
        const int at = store.getPatternIndex(chosen->name);
        const bool removable = at > 0 && store.getPatternAtIndex(at) == chosen && !store.isPatternReadOnly(chosen->name) &&
                               !store.isPatternAssessment(chosen->name);
        // Comparing the counts shows whether the store really removed something, so a refusal by
        // the store ends in the same message as one by the checks above. In both cases the overlay
        // stays open with its selection.
        const int before = store.getPatternCount();
        if (removable) store.deletePattern(chosen->name);
        if (!removable || store.getPatternCount() == before) {
            tavrik::AlertOptions why;
            why.title = QStringLiteral("Alert");
            why.message1 = QStringLiteral("Pattern Not Deleted");
            why.message2 = chosen->name + QStringLiteral(" is a factory or assessment pattern,\nor shares its name with one,\nand stays in the list");
            why.button1 = QStringLiteral("Ok");
            why.warning = true;
            deps_.toolkit.showAlert(why);
            return;
        }
        const training::PatternList left = store.getAllPatterns();
        if (chosen->name == deps_.state.currentPattern.name && !left.isEmpty()) {
            // The pattern that moved up into the deleted row becomes the current one, or the new
            // last one: deleting row 2 of 5 loads the former row 3, deleting row 5 loads row 4.
            // loadNewPattern closes the overlay itself, hence the return.
            loadNewPattern(std::min<int>(row, int(left.size())));
            return;
        }
        closeSettings();
    };
    deps_.toolkit.showAlert(o);
}

// Does not test for the scene itself: the save button that leads here is enabled only when
// createPatternsGroup has found it.
void SettingsPopup::openNameEntry() {
    plat::SceneOptions o;
    o.effect = QStringLiteral("fromRight");
    o.time = 500;
    o.isModal = true;
    deps_.platform.scenes().showOverlay(kNameEntryOverlay, o);
}

} // namespace settings
