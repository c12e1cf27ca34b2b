/*
 * Lets an administrator edit a list of names in a checklist and bring in more from the cloud's
 * user folders. show() hands the caller's callback to the checklist, so the answer does not pass
 * through this class. The add button runs add(): the folder listing feeds the picker, and the
 * picker's choice goes back into the checklist. The token in listing_ ties these delayed steps
 * together: whichever of answer and time-out comes first clears it, and the other then does
 * nothing.
 */
#include "assessments/manageAdmins.h"

#include "assessments/checkListDialog.h"
#include "assessments/selectUsersFromList.h"
#include "core/AppState.h"
#include "core/activityIndicator.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "platform/platform.h"

#include <QPointer>

namespace assessments {


// The initialisers read deps_, not the moved-from parameter, which relies on deps_ being declared
// first.
ManageAdmins::ManageAdmins(Deps deps)
    : deps_(std::move(deps)),
      dialog_(std::make_unique<CheckListDialog>(CheckListDialog::Deps{
          .platform = deps_.platform, .toolkit = deps_.toolkit, .strings = deps_.strings, .layout = deps_.layout})),
      scope_(deps_.platform) {}

// A listing still running has the shared overlay up, and its late answer will find no token and
// return early, so the overlay comes down here.
ManageAdmins::~ManageAdmins() {
    if (listing_ && deps_.busy.isUp()) deps_.busy.stop();
}

void ManageAdmins::show(Params params) {
    listing_.reset();
    dialog_->open({.callback = std::move(params.callback),
                   .titleText = params.titleText,
                   .subTitleText = params.subTitleText,
                   .list = params.list,
                   .startTicked = true,
                   .withFilter = true,
                   .withAdd = true,
                   .titleSize = 16,
                   .subTitleSize = 12,
                   .subTitleTakesFocus = false,
                   .extraRows = 4,
                   .id = QStringLiteral("manageAdmins"),
                   .onAdd = [this] { add(); }});
}

bool ManageAdmins::isShown() const { return dialog_->isShown(); }
plat::Group* ManageAdmins::group() const { return dialog_->group(); }

void ManageAdmins::add() {
    if (listing_ || !deps_.cloudDeps) return;   // one listing at a time
    // Once add() returns, listing_ is the token's only owner, so clearing it expires the weak
    // copies. An answered listing's timer still fires, but finds its own token gone even if a
    // second listing has started since.
    auto token = std::make_shared<int>(0);
    listing_ = token;
    std::weak_ptr<int> weak = token;
    deps_.busy.start();
    // The listing has no time-out of its own: without an answer the wait ends here.
    scope_.performWithDelay(deps_.listTimeoutMs, [this, weak] {
        if (weak.expired() || listing_ != weak.lock()) return;
        listing_.reset();
        deps_.busy.stop();
        tavrik::AlertOptions a;
        a.title = QStringLiteral("Add Administrator");
        a.message1 = QStringLiteral("The user list did not arrive");
        a.message2 = QStringLiteral("Please try again");
        a.button1 = QStringLiteral("Ok");
        a.largeText = true;
        a.warning = true;
        a.placement = QStringLiteral("tc");
        deps_.toolkit.showAlert(a);
    });
    utils::getDropboxUsers(deps_.cloudDeps(), [this, weak](const utils::CloudNameList& users) {
        const auto live = weak.lock();
        // live is tested first: when this object is gone, listing_ must not be read.
        if (!live || listing_ != live) return;   // timed out, closed or reopened: nothing changes
        listing_.reset();
        deps_.busy.stop();
        if (!users.ok || !dialog_->isShown()) return;   // the listing showed its own alert
        QStringList offered;
        for (const QString& name : users.names)
            if (isUserFolder(name, deps_.state.adminUsers)) offered << name;
        // The pointer turns null when that group is destroyed, so a later showing cannot be
        // mistaken for this one.
        QPointer<plat::Group> shown = dialog_->group();
        deps_.picker.show({.callback =
                               [this, shown](std::optional<QStringList> picked) {
                                   // Only into the showing that asked.
                                   if (!picked || picked->isEmpty() || !shown || shown != dialog_->group()) return;
                                   dialog_->addNames(*picked);
                               },
                           .titleText = QStringLiteral("Select Users To"),
                           .subTitleText = QStringLiteral("Add As Administrator"),
                           .list = sortedIgnoringCase(offered)});
    });
}

} // namespace assessments
