#pragma once
// The single-choice list: one row per group file with a radio button; a row
// shows the file name without its ending ".json". "Continue" hands back
// {result "OK", input the chosen group's name, "" when none was chosen};
// "Cancel" hands back nothing. The configuration editor opens it for Send
// Group and Set Group To Admin; the per-user settings open the same dialog
// as selectTaskFormFromList to pick a form.
#include "assessments/dialogFrame.h"
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

class AppStrings;
namespace plat {
class Platform;
class Group;
class TableView;
class Switch;
} // namespace plat

namespace assessments {

struct ListChoice {
    QString result = QStringLiteral("OK");
    QString input;   // the chosen name without ".json"; "" when no row was chosen
};

class SelectGroupFromList {
public:
    struct Deps {
        plat::Platform& platform;
        const AppStrings* strings = nullptr;
        AdminDialogLayout layout = {};
    };
    explicit SelectGroupFromList(Deps deps);
    ~SelectGroupFromList();
    SelectGroupFromList(const SelectGroupFromList&) = delete;
    SelectGroupFromList& operator=(const SelectGroupFromList&) = delete;

    using Callback = std::function<void(std::optional<ListChoice> choice)>;
    struct Params {
        Callback callback;
        QString titleText;
        QStringList list;   // file names ("<group>.json") or form names
        QString prefill;    // not read
    };
    void show(Params params);
    bool isShown() const;
    plat::Group* group() const;

    // --- read-outs (tests) ---
    QString selected() const { return selected_; }
    plat::TableView* table() const;

private:
    void close(bool accepted);
    void select(const QString& name);
    void dismiss();

    Deps deps_;
    Params params_;
    QString selected_;
    bool closing_ = false;
    int generation_ = 0;
    std::map<QString, QPointer<plat::Switch>> radios_;   // the drawn rows' radio buttons by group name
    QPointer<plat::Group> group_;
    QPointer<plat::TableView> table_;
    plat::Scope scope_;   // last: the 100 ms close
};

} // namespace assessments
