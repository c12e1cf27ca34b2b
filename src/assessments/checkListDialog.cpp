#include "assessments/checkListDialog.h"

#include "platform/platform.h"
#include "platform/widget_scroll.h"

namespace assessments {

CheckListDialog::CheckListDialog(Deps deps, Options options)
    : deps_(std::move(deps)), opts_(std::move(options)), scope_(deps_.platform) {}
CheckListDialog::~CheckListDialog() = default;
bool CheckListDialog::isShown() const { return group_ && !closing_; }
plat::Group* CheckListDialog::group() const { return group_.data(); }
void CheckListDialog::dismiss() {}
void CheckListDialog::addNames(const QStringList&) {}
plat::TableView* CheckListDialog::table() const { return table_.data(); }
plat::TextField* CheckListDialog::filterField() const { return filter_; }

} // namespace assessments
