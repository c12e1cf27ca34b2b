/*
 * Shows the group name dialog and carries a typed name through its checks to the caller's
 * callback. create() refuses blank and reserved names, then starts the existence check; the answer
 * or the time-out, whichever comes first, goes to checked(), which reports a failure, asks about
 * overwriting or closes with the result. Two things keep late events out: check_ identifies the
 * one running check, and generation_ changes with every dismiss, so alerts and delayed closes of
 * an earlier dialog do nothing. One dialog exists at a time.
 */
#include "assessments/enterGroupNameWithUserList.h"

#include "core/activityIndicator.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "platform/controls.h"
#include "platform/native_text.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"

namespace assessments {

namespace {
constexpr int kMemberBytes = 28;
const QString kTitle = QStringLiteral("Create Group");
} // namespace

EnterGroupNameWithUserList::EnterGroupNameWithUserList(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {
    if (!deps_.groupExists) {
        // Without cloudDeps the answer comes at once, inside the call, as a failure with status
        // -1; create() must be ready for that.
        deps_.groupExists = [this](const QString& name, std::function<void(const GroupCheck&)> answer) {
            if (!deps_.cloudDeps) {
                answer(GroupCheck{});
                return;
            }
            // Holds just the answer function, not this object; create()'s token decides whether a
            // late reply still counts.
            utils::dropboxGroupExists(deps_.cloudDeps(), name, [answer](const utils::CloudGroupExists& r) {
                answer(GroupCheck{r.ok, r.exists, r.status});
            });
        };
    }
}

EnterGroupNameWithUserList::~EnterGroupNameWithUserList() {
    // The indicator is stopped here only while this dialog's own check runs, so one started by
    // other code is left alone.
    if (check_ && deps_.busy.isUp()) deps_.busy.stop();
    dismiss();
}

bool EnterGroupNameWithUserList::isShown() const { return group_ && !group_->isRemoved(); }
plat::Group* EnterGroupNameWithUserList::group() const { return group_.data(); }
plat::TextField* EnterGroupNameWithUserList::nameField() const { return group_ ? field_ : nullptr; }

// Ends the dialog without calling back. The new generation outdates pending closes and alerts, and
// the reset token does the same for a running check. Focus is released before the group goes,
// because the field lives with the group.
void EnterGroupNameWithUserList::dismiss() {
    ++generation_;
    check_.reset();
    if (group_ && field_ && deps_.platform.keyboard().focused() == field_) deps_.platform.keyboard().setKeyboardFocus(nullptr);
    if (group_) group_->removeSelf();
    group_ = nullptr;
    field_ = nullptr;
}

void EnterGroupNameWithUserList::show(Params params) {
    dismiss();
    params_ = std::move(params);
    closing_ = false;

    plat::Platform& p = deps_.platform;
    plat::Display& d = p.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const QString font = deps_.layout.fontName;
    const QString id = QStringLiteral("enterGroupName");
    group_ = newDialogGroup(p, id, [this] { deps_.platform.keyboard().setKeyboardFocus(nullptr); });
    plat::Group* g = group_;
    const double pw = 0.8 * W, ph = 0.8 * H, top = 0.1 * H, left = (W - pw) / 2;
    addDialogPanel(p, g, id + QStringLiteral("Panel"), pw, top, ph);
    addDialogText(p, g, id + QStringLiteral("Title"), params_.titleText, W / 2, top + 22, 17, font);

    // No hint of its own: the scripts find the field by its id.
    field_ = addEmailField(p, g, QStringLiteral("groupNameField"), top + 58, pw - 12, 32, params_.subTitleText);
    addHideKeypadButton(p, g, QStringLiteral("hideKeypad"), left, pw, top + 98, font);

    // The members: 35 per row, at most 12 (10 on an iPad) in view, ending at least 50 above the panel's bottom.
    const double listTop = top + 124;
    // Example with a content height of 480: the panel runs from 48 to 432 and the list starts at
    // 172, leaving 210 down to 382. Five members take 175; twelve would need 420 and get 210, and
    // the rest is reached by scrolling.
    const int rows = std::min(listRowsInView(deps_.layout.isiPad), int(params_.list.size()));
    plat::TableViewOptions to =
        nameListOptions(id + QStringLiteral("Members"), left + 10, listTop, pw - 20,
                        std::max(0.0, std::min(rows * kListRowHeight, top + ph - 50 - listTop)));
    to.onRowRender = [this, font](plat::RowRenderEvent& e) {
        addRowLabel(deps_.platform.display(), e.row,
                    listRowText(e.params.value(QStringLiteral("name")).toString(), kMemberBytes, deps_.strings), 10,
                    e.height, font);
    };
    auto* table = plat::TableView::create(d, g, std::move(to));
    for (const QString& name : params_.list) table->insertRow(nameListRow(name, 0));   // rows cannot be chosen

    addButtonPair(p, g, left, pw, top + ph - 20, font, QStringLiteral("groupCreate"), QStringLiteral("Create"),
                  [this] { create(); }, QStringLiteral("groupCancel"), QStringLiteral("Cancel"), [this] {
                      // "Cancel" does nothing while a check runs; the check's answer or time-out
                      // makes it work again.
                      if (!check_) close(std::nullopt);
                  });
}

void EnterGroupNameWithUserList::showField(bool visible) {
    if (!group_ || !field_) return;
    // Focus is given up before the field is hidden, so typing cannot go on in a field nobody sees.
    if (!visible && deps_.platform.keyboard().focused() == field_) deps_.platform.keyboard().setKeyboardFocus(nullptr);
    field_->group()->setVisible(visible);
}

void EnterGroupNameWithUserList::alert(const QString& line1, const QString& line2, bool warning,
                                       std::function<void()> onClose) {
    tavrik::AlertOptions a;
    a.title = kTitle;
    a.message1 = line1;
    a.message2 = line2;
    a.button1 = QStringLiteral("OK");
    a.largeText = true;
    a.placement = QStringLiteral("tc");
    a.warning = warning;
    // The generation at opening ties the alert to this dialog: answered after a dismiss or a new
    // show, it no longer touches the field.
    const int gen = generation_;
    a.onComplete = [this, gen, onClose = std::move(onClose)](const tavrik::ButtonRelease&) {
        if (gen != generation_) return;
        if (onClose) onClose();
    };
    deps_.toolkit.showAlert(a);
}

void EnterGroupNameWithUserList::create() {
    // A second "Create" during a check or a pending close is ignored.
    if (closing_ || check_ || !group_ || !field_) return;
    const QString name = field_->text();
    if (name.isEmpty()) {
        showField(false);
        alert(QStringLiteral("Group Name Cannot Be Blank"), QString(), false, [this] { showField(true); });
        return;
    }
    if (isAppOwnFileName(name)) {
        // The group's file would carry the name of one of the app's own files.
        showField(false);
        alert(QStringLiteral("\"%1\" Is Reserved").arg(name), QStringLiteral("The app uses this name. Choose another."),
              true, [this] { showField(true); });
        return;
    }
    // The token's identity matters, not its value. The local copy keeps it alive until create()
    // returns, so the callbacks compare it with check_ as well as locking it.
    auto token = std::make_shared<int>(0);
    check_ = token;
    std::weak_ptr<int> weak = token;
    // Must come before groupExists(), which may answer inside the call and so stop the indicator
    // at once.
    deps_.busy.start();
    // The listing has no time-out of its own: an unanswered check ends here, never as "no such group".
    scope_.performWithDelay(deps_.checkTimeoutMs, [this, weak, name] {
        const auto live = weak.lock();
        if (!live || live != check_) return;
        checked(name, GroupCheck{false, false, -1});
    });
    deps_.groupExists(name, [this, weak, name](const GroupCheck& answer) {
        const auto live = weak.lock();
        if (!live || live != check_) return;   // closed, or the check already timed out
        checked(name, answer);
    });
}

void EnterGroupNameWithUserList::checked(const QString& name, const GroupCheck& answer) {
    // Cleared first, so that the loser of answer and time-out finds no live check and "Cancel"
    // works again.
    check_.reset();
    deps_.busy.stop();
    showField(false);
    if (!answer.ok) {
        alert(QStringLiteral("Could Not Check The Group Name"),
              answer.status > 0 ? QStringLiteral("Failed:%1").arg(answer.status) : QStringLiteral("No answer, try again"),
              true, [this] { showField(true); });
        return;
    }
    if (!answer.exists) {
        // The field stays hidden here, since the dialog is closing.
        close(GroupNameResult{name, params_.list});
        return;
    }
    tavrik::AlertOptions a;
    a.title = kTitle;
    a.message1 = name + QStringLiteral(" Exists!");
    a.message2 = QStringLiteral("Overwrite?");
    a.button1 = QStringLiteral("Yes");
    a.button2 = QStringLiteral("No");
    a.largeText = true;
    a.placement = QStringLiteral("tc");
    a.warning = true;
    const int gen = generation_;
    a.onComplete = [this, gen, name](const tavrik::ButtonRelease& r) {
        if (gen != generation_) return;
        // "Yes" is button 1; any other id counts as a refusal and brings the field back with the
        // typed name.
        if (r.id == 1) close(GroupNameResult{name, params_.list});
        else showField(true);
    };
    deps_.toolkit.showAlert(a);
}

void EnterGroupNameWithUserList::close(std::optional<GroupNameResult> result) {
    if (closing_ || !group_) return;   // a second release before the close does nothing
    closing_ = true;
    const int gen = generation_;
    scope_.performWithDelay(kCloseDelayMs, [this, gen, result = std::move(result)] {
        if (gen != generation_) return;
        // The order matters: the callback is copied and the dialog dismissed before the call, so
        // the callback may open this dialog again without replacing the function that is running
        // or having its new dialog removed.
        Callback callback = params_.callback;
        dismiss();
        if (callback) callback(result);
    });
}

} // namespace assessments
