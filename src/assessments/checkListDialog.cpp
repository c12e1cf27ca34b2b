/*
 * Shows a list of names with check boxes, optionally narrowed by typing, and answers with the
 * ticked names, or with no list on Cancel. Three lists carry the state: known_ has the names on
 * offer, shown_ those in the rows and selection_ the ticked ones, so a tick outlives the filtering
 * away of its row. Opening resets them and builds the dialog; closing waits a moment, dismisses
 * and then calls back. generation_ ties a waiting close to the dialog it was started for.
 */
#include "assessments/checkListDialog.h"

#include "core/tavrikLib.h"
#include "platform/controls.h"
#include "platform/native_text.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"

#include <algorithm>

namespace assessments {

namespace {
constexpr int kNameBytes = 24;
} // namespace

CheckListDialog::CheckListDialog(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

CheckListDialog::~CheckListDialog() { dismiss(); }

bool CheckListDialog::isShown() const { return group_ && !group_->isRemoved(); }
plat::Group* CheckListDialog::group() const { return group_.data(); }
plat::TableView* CheckListDialog::table() const { return table_.data(); }
// The field is built inside the group, so it is handed out only while the group exists.
plat::TextField* CheckListDialog::filterField() const { return group_ ? filter_ : nullptr; }

void CheckListDialog::dismiss() {
    // Makes a waiting close void: one started at generation 3 finds 4 here and does nothing, so
    // its callback is never called.
    ++generation_;
    if (group_ && filter_ && deps_.platform.keyboard().focused() == filter_)
        deps_.platform.keyboard().setKeyboardFocus(nullptr);
    if (group_) group_->removeSelf();
    group_ = nullptr;
    filter_ = nullptr;
}

// Takes the keyboard away only when this dialog's field holds it, so another field's focus is left
// alone.
void CheckListDialog::dropFocus() {
    if (filter_ && deps_.platform.keyboard().focused() == filter_) deps_.platform.keyboard().setKeyboardFocus(nullptr);
}

void CheckListDialog::open(Options options) {
    dismiss();
    opts_ = std::move(options);
    known_ = opts_.list;
    shown_ = opts_.list;
    selection_ = opts_.startTicked ? opts_.list : QStringList{};
    closing_ = false;

    plat::Platform& p = deps_.platform;
    plat::Display& d = p.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const QString font = deps_.layout.fontName;
    const QString id = opts_.id;

    group_ = newDialogGroup(p, id, [this] { dropFocus(); });
    plat::Group* g = group_;
    const double pw = 0.8 * W, ph = 0.8 * H, top = 20, left = (W - pw) / 2;
    addDialogPanel(p, g, id + QStringLiteral("Panel"), pw, top, ph);

    auto* title = addDialogText(p, g, id + QStringLiteral("Title"), opts_.titleText, W / 2, top + 22, opts_.titleSize, font);
    title->addTapListener([this](plat::TapEvent&) {
        dropFocus();
        return true;
    });
    auto* sub = addDialogText(p, g, id + QStringLiteral("SubTitle"), opts_.subTitleText, W / 2, top + 46,
                              opts_.subTitleSize, font);
    if (opts_.subTitleTakesFocus) {
        sub->addTapListener([this](plat::TapEvent&) {
            dropFocus();
            return true;
        });
    }

    if (opts_.withFilter) {
        // The field itself stays out of sight: only its keyboard shows, and the list follows what is typed.
        plat::TextFieldOptions fo;
        fo.id = id + QStringLiteral("Filter");
        fo.x = W / 2;
        fo.y = top + 46;
        fo.width = pw / 2;
        fo.height = 24;
        fo.placeholder = QStringLiteral("Enter Name");
        fo.inputType = QStringLiteral("email");
        fo.hasBackground = false;
        fo.listener = [this](plat::TextInputEvent& e) {
            // Submitting only hides the keyboard; the list stays filtered by what was typed.
            if (e.phase == QLatin1String("editing")) applyFilter(e.text);
            else if (e.phase == QLatin1String("submitted")) dropFocus();
        };
        filter_ = plat::TextField::create(p.keyboard(), g, std::move(fo));
        filter_->group()->setAlpha(0);
        // Small enough to leave the title its line on a narrow screen.
        addRoundButton(p, g, id + QStringLiteral("FilterButton"), QStringLiteral("f"), left + pw - 15, top + 15, font,
                       [this] {
                           plat::Keyboard& k = deps_.platform.keyboard();
                           k.setKeyboardFocus(k.focused() == filter_ ? nullptr : filter_);
                       }, 14, 24);
        addRoundButton(p, g, id + QStringLiteral("ClearButton"), QStringLiteral("c"), left + 15, top + 15, font, [this] {
            dropFocus();
            if (filter_) filter_->setText(QString());
            // The list is refilled here directly, without relying on the field to report a text
            // set by code.
            applyFilter(QString());
        }, 14, 24);
        if (opts_.withAdd) {
            addRoundButton(p, g, id + QStringLiteral("AddButton"), QStringLiteral("add"), left + pw - 24, top + 64, font,
                           [this] {
                               if (closing_ || !opts_.onAdd) return;
                               dropFocus();
                               opts_.onAdd();
                           }, 14, 38);
        }
    }

    // The list: rows 35 high, at most 12 (10 on an iPad) in view, ending at least 30 above the buttons.
    const double listTop = top + (opts_.withAdd ? 82 : 66);
    const double buttonsTop = top + ph - 40;
    const int maxRows = listRowsInView(deps_.layout.isiPad);
    const int n = int(opts_.list.size());
    // extraRows leaves room for names added later, within the limit: with maxRows 12, 9 names and
    // 2 extra rows give 11, while 11 names and 5 extra give 12.
    const int rows = n > maxRows ? maxRows : std::min(maxRows, n + opts_.extraRows);
    // The screen can cut this further. With H = 480 and no add button the list starts at 86 and
    // the buttons at 364, which leaves 248, so 11 rows (385) are cut to 248 and the rest is
    // reached by scrolling.
    const double listH = std::max(0.0, std::min(rows * kListRowHeight, buttonsTop - 30 - listTop));
    plat::TableViewOptions to = nameListOptions(id + QStringLiteral("List"), left + 10, listTop, pw - 20, listH);
    to.onRowRender = [this, font](plat::RowRenderEvent& e) {
        const QString name = e.params.value(QStringLiteral("name")).toString();
        // The tick is read from selection_ at each rendering, so a row drawn again after filtering
        // shows its state correctly.
        auto* cb = deps_.toolkit.createCheckBox(
            e.row, selection_.contains(name), QStringLiteral("check_") + name,
            [this, name](const tavrik::CheckBoxEvent& ev) { toggle(name, ev.isOn); }, 18);
        cb->object()->setPos(16, e.height / 2);
        addRowLabel(deps_.platform.display(), e.row, listRowText(name, kNameBytes, deps_.strings), 34, e.height, font);
    };
    table_ = plat::TableView::create(d, g, std::move(to));
    rebuildRows();

    addButtonPair(p, g, left, pw, top + ph - 20, font, id + QStringLiteral("Continue"), QStringLiteral("Continue"),
                  [this] { close(true); }, id + QStringLiteral("Cancel"), QStringLiteral("Cancel"),
                  [this] { close(false); });
}

void CheckListDialog::rebuildRows() {
    if (!table_) return;
    table_->deleteAllRows();
    for (const QString& name : shown_) table_->insertRow(nameListRow(name));
}

void CheckListDialog::applyFilter(const QString& text) {
    if (!group_) return;
    shown_.clear();
    // Starts from known_, not from shown_, so deleting a letter brings names back. The match is on
    // the beginning: "an" keeps "Anna" but not "Joanna".
    for (const QString& name : known_)
        if (text.isEmpty() || name.startsWith(text, Qt::CaseInsensitive)) shown_ << name;
    rebuildRows();
}

// selection_ keeps the order of ticking: from A, B, C, unticking A and ticking it again gives B,
// C, A.
void CheckListDialog::toggle(const QString& name, bool on) {
    if (closing_) return;
    if (on) {
        if (!selection_.contains(name)) selection_ << name;
    } else {
        selection_.removeAll(name);
    }
}

// Added names arrive ticked. Once the dialog is closing they are ignored, so the answer stays as
// it was at the release.
void CheckListDialog::addNames(const QStringList& names) {
    if (!group_ || closing_) return;
    for (const QString& name : names) {
        known_ << name;
        shown_ << name;
        if (!selection_.contains(name)) selection_ << name;
    }
    rebuildRows();
}

void CheckListDialog::close(bool accepted) {
    if (closing_ || !group_) return;   // a second release before the close does nothing
    closing_ = true;
    dropFocus();
    const int gen = generation_;
    scope_.performWithDelay(kCloseDelayMs, [this, gen, accepted] {
        if (gen != generation_) return;
        // Copied out because the callback may open this dialog again, which overwrites opts_ while
        // the function is still running.
        Callback callback = opts_.callback;
        // No value means Cancel; an empty list means Continue with nothing ticked.
        std::optional<QStringList> answer;
        if (accepted) answer = selection_;
        // Comes before the callback: the other way round, it would remove a dialog that the
        // callback had just opened.
        dismiss();
        if (callback) callback(std::move(answer));
    });
}

} // namespace assessments
