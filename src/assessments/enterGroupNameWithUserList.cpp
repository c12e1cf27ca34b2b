#include "assessments/enterGroupNameWithUserList.h"

#include "platform/platform.h"

namespace assessments {

EnterGroupNameWithUserList::EnterGroupNameWithUserList(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}
EnterGroupNameWithUserList::~EnterGroupNameWithUserList() = default;
void EnterGroupNameWithUserList::show(Params params) { params_ = std::move(params); }
bool EnterGroupNameWithUserList::isShown() const { return group_ && !closing_; }
plat::Group* EnterGroupNameWithUserList::group() const { return group_.data(); }
plat::TextField* EnterGroupNameWithUserList::nameField() const { return group_ ? field_ : nullptr; }

} // namespace assessments
