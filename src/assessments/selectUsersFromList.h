#pragma once
// The user picker: a list of user names with a check box on each row, all
// unticked at the start, and a prefix filter typed into a hidden field (the
// round button "f" toggles its keyboard, "c" clears it). "Continue" hands
// back the ticked names in the order in which they were ticked (names the
// filter hides stay ticked); "Cancel" hands back nothing.
//
// The configuration editor opens it for Send User, Create Group and Set
// Group To Admin; the administrator list editor opens it for "add". It
// reads and writes no file and no network.
#include "assessments/dialogFrame.h"
#include "platform/scope.h"

#include <QPointer>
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

class SelectUsersFromList {
public:
    struct Deps {
        plat::Platform& platform;
        tavrik::TavrikLib& toolkit;            // the check boxes
        const AppStrings* strings = nullptr;   // the rows' texts; shown as they are without it
        AdminDialogLayout layout = {};
    };
    explicit SelectUsersFromList(Deps deps);
    ~SelectUsersFromList();
    SelectUsersFromList(const SelectUsersFromList&) = delete;
    SelectUsersFromList& operator=(const SelectUsersFromList&) = delete;

    // The ticked names after "Continue" (possibly empty); nothing after "Cancel".
    using Callback = std::function<void(std::optional<QStringList> picked)>;
    struct Params {
        Callback callback;
        QString titleText;      // the panel's first line
        QString subTitleText;   // its second line
        QStringList list;       // the names, in the order shown
    };
    // Builds a fresh dialog over everything on screen and returns at once;
    // the answer comes later through the callback. A dialog of this picker
    // still open is removed first without calling back.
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
