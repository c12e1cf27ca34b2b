#include "assessments/enterEmail.h"

#include "platform/platform.h"

namespace assessments {

EnterEmail::EnterEmail(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}
EnterEmail::~EnterEmail() = default;
void EnterEmail::show(Params params) { params_ = std::move(params); }
bool EnterEmail::isShown() const { return group_ && !closing_; }
plat::Group* EnterEmail::group() const { return group_.data(); }
plat::TextField* EnterEmail::field() const { return group_ ? field_ : nullptr; }

} // namespace assessments
