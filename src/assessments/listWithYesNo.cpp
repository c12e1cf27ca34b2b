#include "assessments/listWithYesNo.h"

#include "assessments/checkListDialog.h"

namespace assessments {

ListWithYesNo::ListWithYesNo(Deps deps)
    : deps_(std::move(deps)),
      dialog_(std::make_unique<CheckListDialog>(CheckListDialog::Deps{
          .platform = deps_.platform, .toolkit = deps_.toolkit, .strings = deps_.strings, .layout = deps_.layout})) {}

ListWithYesNo::~ListWithYesNo() = default;

void ListWithYesNo::show(Params params) {
    dialog_->open({.callback = std::move(params.callback),
                   .titleText = params.titleText,
                   .subTitleText = params.subTitleText,
                   .list = params.list,
                   .startTicked = true,
                   .withFilter = false,
                   .id = QStringLiteral("listWithYesNo")});
}

bool ListWithYesNo::isShown() const { return dialog_->isShown(); }
plat::Group* ListWithYesNo::group() const { return dialog_->group(); }

} // namespace assessments
