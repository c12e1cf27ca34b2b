#include "assessments/selectUsersFromList.h"

#include "assessments/checkListDialog.h"

namespace assessments {

SelectUsersFromList::SelectUsersFromList(Deps deps)
    : deps_(std::move(deps)),
      dialog_(std::make_unique<CheckListDialog>(CheckListDialog::Deps{
          .platform = deps_.platform, .toolkit = deps_.toolkit, .strings = deps_.strings, .layout = deps_.layout})) {}

SelectUsersFromList::~SelectUsersFromList() = default;

void SelectUsersFromList::show(Params params) {
    dialog_->open({.callback = std::move(params.callback),
                   .titleText = params.titleText,
                   .subTitleText = params.subTitleText,
                   .list = params.list,
                   .startTicked = false,
                   .withFilter = true,
                   .id = QStringLiteral("selectUsersFromList")});
}

bool SelectUsersFromList::isShown() const { return dialog_->isShown(); }
plat::Group* SelectUsersFromList::group() const { return dialog_->group(); }

} // namespace assessments
