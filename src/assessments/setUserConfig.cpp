#include "assessments/setUserConfig.h"

#include "assessments/selectGroupFromList.h"
#include "platform/platform.h"

namespace assessments {

QJsonObject UserConfigChoice::toJson() const { return {}; }
QJsonObject UserConfigChoice::userConfigFields() const { return {}; }

SetUserConfig::SetUserConfig(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}
SetUserConfig::~SetUserConfig() = default;
void SetUserConfig::show(Params params) { params_ = std::move(params); }
bool SetUserConfig::isShown() const { return group_ && !closing_; }
plat::Group* SetUserConfig::group() const { return group_.data(); }

} // namespace assessments
