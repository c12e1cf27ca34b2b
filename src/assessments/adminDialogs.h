#pragma once
// The administration dialogs together, as the app context owns them: the
// user picker, the checklist, the group and form pickers, the administrator
// list editor, the per-user settings, the group name entry, the two e-mail
// entries and the opener of the task form. The configuration editor takes
// them from here.
#include "assessments/dialogFrame.h"
#include "assessments/enterEmail.h"
#include "assessments/enterEmailWithConfig.h"
#include "assessments/enterGroupNameWithUserList.h"
#include "assessments/listWithYesNo.h"
#include "assessments/manageAdmins.h"
#include "assessments/selectGroupFromList.h"
#include "assessments/selectTaskFormFromList.h"
#include "assessments/selectUsersFromList.h"
#include "assessments/setUserConfig.h"
#include "assessments/taskForm.h"

#include <functional>

struct AppState;
class ActivityIndicator;
class AppStrings;
namespace plat {
class Platform;
}
namespace tavrik {
class TavrikLib;
}
namespace server {
class serverForms;
}
namespace utils {
struct CloudDeps;
}

namespace assessments {

class AdminDialogs {
public:
    struct Deps {
        plat::Platform& platform;
        AppState& state;
        tavrik::TavrikLib& toolkit;
        ActivityIndicator& busy;
        std::function<utils::CloudDeps()> cloudDeps;
        server::serverForms* forms = nullptr;
        const AppStrings* strings = nullptr;
        AdminDialogLayout layout = {};
    };
    explicit AdminDialogs(Deps deps);
    ~AdminDialogs();
    AdminDialogs(const AdminDialogs&) = delete;
    AdminDialogs& operator=(const AdminDialogs&) = delete;

    SelectUsersFromList selectUsersFromList;
    ListWithYesNo listWithYesNo;
    SelectGroupFromList selectGroupFromList;
    SelectTaskFormFromList selectTaskFormFromList;
    ManageAdmins manageAdmins;
    SetUserConfig setUserConfig;
    EnterGroupNameWithUserList enterGroupNameWithUserList;
    EnterEmail enterEmail;
    EnterEmailWithConfig enterEmailWithConfig;
    TaskForm taskForm;
};

} // namespace assessments
