#pragma once
// The checklist: the user picker's list without a filter, every name ticked
// at the start; the administrator unticks the users to be left out.
// "Continue" hands back the names still ticked (those of the list in their
// order, then any ticked again after unticking, in the order of re-ticking);
// "Cancel" hands back nothing. The configuration editor opens it for Send
// Group with the members of the chosen group.
#include "assessments/dialogFrame.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class AppStrings;
namespace plat {
class Platform;
class Group;
} // namespace plat
namespace tavrik {
class TavrikLib;
}

namespace assessments {

class CheckListDialog;

class ListWithYesNo {
public:
    struct Deps {
        plat::Platform& platform;
        tavrik::TavrikLib& toolkit;
        const AppStrings* strings = nullptr;
        AdminDialogLayout layout = {};
    };
    explicit ListWithYesNo(Deps deps);
    ~ListWithYesNo();
    ListWithYesNo(const ListWithYesNo&) = delete;
    ListWithYesNo& operator=(const ListWithYesNo&) = delete;

    using Callback = std::function<void(std::optional<QStringList> kept)>;
    struct Params {
        Callback callback;
        QString titleText;
        QString subTitleText;
        QStringList list;
    };
    void show(Params params);
    bool isShown() const;
    plat::Group* group() const;
    // The list dialog itself (its selection and rows), for tests.
    const CheckListDialog& checkList() const { return *dialog_; }

private:
    Deps deps_;
    std::unique_ptr<CheckListDialog> dialog_;
};

} // namespace assessments
