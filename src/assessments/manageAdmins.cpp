#include "assessments/manageAdmins.h"

#include "assessments/checkListDialog.h"
#include "platform/platform.h"

namespace assessments {

ManageAdmins::ManageAdmins(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}
ManageAdmins::~ManageAdmins() = default;
void ManageAdmins::show(Params) {}
bool ManageAdmins::isShown() const { return dialog_ && dialog_->isShown(); }
plat::Group* ManageAdmins::group() const { return dialog_ ? dialog_->group() : nullptr; }

} // namespace assessments
