#pragma once
// The per-user settings dialog: whether the users of a sending also receive
// a per-user configuration, and which: the direction of the distress (SUD)
// rating scale and what the user's app shows before an assessment run (the
// start form) and at its end (the end form): a task form, the distress
// rating or nothing. "Select Form" asks the legacy server for the form names
// and opens the form picker. "Continue" refuses a task form without a picked
// name; "Cancel" hands back only "no update".
#include "assessments/dialogFrame.h"
#include "platform/scope.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class AppStrings;
namespace plat {
class Platform;
class Group;
class Rect;
class Text;
class Switch;
} // namespace plat
namespace tavrik {
class TavrikLib;
}
namespace server {
class serverForms;
}

namespace assessments {

class SelectGroupFromList;
using SelectTaskFormFromList = SelectGroupFromList;

// The answer of the dialog. After "Cancel" only updateUserConfig (false)
// counts: cancelled is true and toJson() holds that one key.
struct UserConfigChoice {
    bool cancelled = false;
    bool updateUserConfig = false;
    bool isSUDUser = true;
    QString startFormToShow = QStringLiteral("none");   // "none", "sudForm" or "taskForm"
    QString endFormToShow = QStringLiteral("none");
    QString startTaskFormName = QStringLiteral("Not Selected");
    QString endTaskFormName = QStringLiteral("Not Selected");

    // The record as the dialog hands it over.
    QJsonObject toJson() const;
    // The five fields that go into the user's "userConfig.json".
    QJsonObject userConfigFields() const;
};

class SetUserConfig {
public:
    struct Deps {
        plat::Platform& platform;
        tavrik::TavrikLib& toolkit;             // alerts
        SelectTaskFormFromList& formPicker;     // picks a form name
        // The legacy server's form names; absent: "Select Form" does nothing.
        server::serverForms* forms = nullptr;
        const AppStrings* strings = nullptr;
        AdminDialogLayout layout = {};
    };
    explicit SetUserConfig(Deps deps);
    ~SetUserConfig();
    SetUserConfig(const SetUserConfig&) = delete;
    SetUserConfig& operator=(const SetUserConfig&) = delete;

    using Callback = std::function<void(const UserConfigChoice& choice)>;
    struct Params {
        Callback callback;      // may be empty
        QString titleText;      // "User Configuration"
    };
    void show(Params params);
    bool isShown() const;
    plat::Group* group() const;

    // --- read-outs (tests) ---
    const UserConfigChoice& state() const { return choice_; }

private:
    struct FormRow {
        QString* kind = nullptr;
        QString* name = nullptr;
        QPointer<plat::Rect> cover;       // over the Select Form row unless the kind is "taskForm"
        QPointer<plat::Text> nameText;
        std::vector<QPointer<plat::Switch>> radios;
    };
    void buildFormRow(plat::Group* g, FormRow& row, const QString& id, const QString& label, double y, double left,
                      double width);
    void setKind(FormRow& row, const QString& kind);
    void setUpdate(bool on);
    void selectForm(FormRow& row);
    void onContinue();
    void refuse(const QString& line);
    void close(bool accepted);
    void dismiss();

    Deps deps_;
    Params params_;
    UserConfigChoice choice_;
    FormRow start_, end_;
    QPointer<plat::Rect> cover_;          // over rows 3 to 7 while "Update User Config" is off
    QPointer<plat::Text> sudLabel_;
    int generation_ = 0;
    bool closing_ = false;
    QPointer<plat::Group> group_;
    std::shared_ptr<int> alive_;   // this showing's token; a late form list finds it gone
    plat::Scope scope_;            // last: the 100 ms close
};

} // namespace assessments
