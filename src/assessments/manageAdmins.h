#pragma once
// The administrator list editor: a level-1 administrator's list of level-2
// administrators. Every current name shows ticked; unticking removes one;
// the round button "add" lists the user folders of the cloud file store
// (behind the busy overlay), leaves out the folders that are no users and
// every administrator of either level, and brings the users picked in the
// user picker in, ticked, at the end. "Continue" hands back the names still
// ticked (those opened in their order, then those added or ticked again);
// "Cancel" hands back nothing. The dialog stores nothing: the configuration
// editor stores and uploads the list it returns.
//
// A folder listing that fails or does not answer within listTimeoutMs ends
// the wait with an alert; the dialog stays as it was. An answer that comes
// after the dialog closed changes nothing.
#include "assessments/dialogFrame.h"
#include "platform/scope.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct AppState;
class ActivityIndicator;
class AppStrings;
namespace plat {
class Platform;
class Group;
} // namespace plat
namespace tavrik {
class TavrikLib;
}
namespace utils {
struct CloudDeps;
}

namespace assessments {

class CheckListDialog;
class SelectUsersFromList;

class ManageAdmins {
public:
    struct Deps {
        plat::Platform& platform;
        AppState& state;                        // adminUsers (level1, level2)
        tavrik::TavrikLib& toolkit;             // check boxes, alerts
        ActivityIndicator& busy;                // covers the folder listing
        SelectUsersFromList& picker;            // picks the users to add
        std::function<utils::CloudDeps()> cloudDeps;   // the user folder listing
        const AppStrings* strings = nullptr;
        AdminDialogLayout layout = {};
        int listTimeoutMs = 32000;              // the longest wait for the listing
    };
    explicit ManageAdmins(Deps deps);
    ~ManageAdmins();
    ManageAdmins(const ManageAdmins&) = delete;
    ManageAdmins& operator=(const ManageAdmins&) = delete;

    // The names still ticked after "Continue" (possibly empty); nothing after "Cancel".
    using Callback = std::function<void(std::optional<QStringList> admins)>;
    struct Params {
        Callback callback;
        QString titleText;      // "Manage Level2 Admins"
        QString subTitleText;   // "Untick to remove or [add]"
        QStringList list;       // the level-2 names, sorted ignoring case
    };
    void show(Params params);
    bool isShown() const;
    plat::Group* group() const;
    // The list dialog itself (its selection and rows), for tests.
    const CheckListDialog& checkList() const { return *dialog_; }

private:
    void add();

    Deps deps_;
    std::unique_ptr<CheckListDialog> dialog_;
    std::shared_ptr<int> listing_;   // the running listing's token; a late answer finds it replaced
    plat::Scope scope_;   // last: the listing's time-out
};

} // namespace assessments
