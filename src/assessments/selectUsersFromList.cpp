#include "assessments/selectUsersFromList.h"

#include "assessments/checkListDialog.h"

namespace assessments {

SelectUsersFromList::SelectUsersFromList(Deps deps) : deps_(std::move(deps)) {}
SelectUsersFromList::~SelectUsersFromList() = default;
void SelectUsersFromList::show(Params) {}
bool SelectUsersFromList::isShown() const { return dialog_ && dialog_->isShown(); }
plat::Group* SelectUsersFromList::group() const { return dialog_ ? dialog_->group() : nullptr; }

} // namespace assessments
