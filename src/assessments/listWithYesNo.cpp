#include "assessments/listWithYesNo.h"

#include "assessments/checkListDialog.h"

namespace assessments {

ListWithYesNo::ListWithYesNo(Deps deps) : deps_(std::move(deps)) {}
ListWithYesNo::~ListWithYesNo() = default;
void ListWithYesNo::show(Params) {}
bool ListWithYesNo::isShown() const { return dialog_ && dialog_->isShown(); }
plat::Group* ListWithYesNo::group() const { return dialog_ ? dialog_->group() : nullptr; }

} // namespace assessments
