#pragma once
// The group name entry, the last step of creating a group: shows the chosen
// members, asks for the group's name, refuses a blank name and a name that
// would give the file name of one of the app's own files, asks before an
// existing group of that name is replaced, and hands the name and the
// members back. The configuration editor then stores and uploads the group
// file.
//
// The existence check lists the administrator's groups folder over every
// page. When it fails, or gives no answer within checkTimeoutMs, the
// administrator sees an error and the dialog stays open for another try or
// "Cancel": a group is never replaced without the question. An answer that
// comes after the dialog closed, or after its check timed out, changes
// nothing.
#include "assessments/dialogFrame.h"
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ActivityIndicator;
class AppStrings;
namespace plat {
class Platform;
class Group;
class TextField;
class TableView;
} // namespace plat
namespace tavrik {
class TavrikLib;
}
namespace utils {
struct CloudDeps;
}

namespace assessments {

struct GroupNameResult {
    QString groupName;     // exactly as typed (case and spaces kept, no ending)
    QStringList userList;  // the member list passed in
};

// What the existence check answers.
struct GroupCheck {
    bool ok = false;       // the listing succeeded
    bool exists = false;   // a group file of that name exists, ignoring case
    int status = -1;       // the failing reply's status when not ok
};

class EnterGroupNameWithUserList {
public:
    struct Deps {
        plat::Platform& platform;
        tavrik::TavrikLib& toolkit;             // alerts
        ActivityIndicator& busy;                // covers the existence check
        // Whether the administrator's groups folder holds the group; by
        // default utils::dropboxGroupExists over cloudDeps().
        std::function<void(const QString& groupName, std::function<void(const GroupCheck&)> answer)> groupExists;
        std::function<utils::CloudDeps()> cloudDeps;   // used when groupExists is empty
        const AppStrings* strings = nullptr;
        AdminDialogLayout layout = {};
        int checkTimeoutMs = 32000;             // the longest wait for the existence check
    };
    explicit EnterGroupNameWithUserList(Deps deps);
    ~EnterGroupNameWithUserList();
    EnterGroupNameWithUserList(const EnterGroupNameWithUserList&) = delete;
    EnterGroupNameWithUserList& operator=(const EnterGroupNameWithUserList&) = delete;

    // The name and members after "Create"; nothing after "Cancel".
    using Callback = std::function<void(std::optional<GroupNameResult> result)>;
    struct Params {
        Callback callback;
        QString titleText;      // "Enter A Name For The Group"
        QString subTitleText;   // the field's placeholder; empty: none
        QStringList list;       // the members, in the order shown
    };
    void show(Params params);
    bool isShown() const;
    plat::Group* group() const;

    // --- read-outs (tests) ---
    plat::TextField* nameField() const;

private:
    void create();
    void checked(const QString& name, const GroupCheck& answer);
    void showField(bool visible);
    void alert(const QString& line1, const QString& line2, bool warning, std::function<void()> onClose);
    void close(std::optional<GroupNameResult> result);
    void dismiss();

    Deps deps_;
    Params params_;
    bool closing_ = false;
    int generation_ = 0;
    QPointer<plat::Group> group_;
    plat::TextField* field_ = nullptr;   // lives with group_
    std::shared_ptr<int> check_;         // the running check's token; empty while none runs
    plat::Scope scope_;                  // last: the check's time-out and the 100 ms close
};

} // namespace assessments
