#include "assessments/enterEmailWithConfig.h"

#include "platform/platform.h"

namespace assessments {

EnterEmailWithConfig::EnterEmailWithConfig(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}
EnterEmailWithConfig::~EnterEmailWithConfig() = default;
void EnterEmailWithConfig::show(Params params) { params_ = std::move(params); }
bool EnterEmailWithConfig::isShown() const { return group_ && !closing_; }
plat::Group* EnterEmailWithConfig::group() const { return group_.data(); }
plat::TextField* EnterEmailWithConfig::field() const { return group_ ? field_ : nullptr; }

} // namespace assessments

namespace assessments {
QString configSummaryText(const QJsonObject&) { return {}; }
}
