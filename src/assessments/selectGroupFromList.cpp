#include "assessments/selectGroupFromList.h"

#include "platform/platform.h"
#include "platform/widget_scroll.h"

namespace assessments {

SelectGroupFromList::SelectGroupFromList(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}
SelectGroupFromList::~SelectGroupFromList() = default;
void SelectGroupFromList::show(Params params) { params_ = std::move(params); }
bool SelectGroupFromList::isShown() const { return group_ && !closing_; }
plat::Group* SelectGroupFromList::group() const { return group_.data(); }
plat::TableView* SelectGroupFromList::table() const { return table_.data(); }
void SelectGroupFromList::close(std::optional<ListChoice>) {}

} // namespace assessments
