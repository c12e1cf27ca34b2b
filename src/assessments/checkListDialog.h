#pragma once
// The check-box list dialog behind the user picker, the checklist and the
// administrator list editor: the shared frame, rows with a check box each,
// an ordered selection that belongs to the names (it survives filtering and
// redrawing), the optional hidden prefix filter with its round buttons and
// "Continue" / "Cancel" with the 100 ms close.
#include "assessments/dialogFrame.h"
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AppStrings;
namespace plat {
class Platform;
class Group;
class TableView;
class TextField;
} // namespace plat
namespace tavrik {
class TavrikLib;
}

namespace assessments {

class CheckListDialog {
public:
    struct Deps {
        plat::Platform& platform;
        tavrik::TavrikLib& toolkit;
        const AppStrings* strings = nullptr;
        AdminDialogLayout layout = {};
    };
    using Callback = std::function<void(std::optional<QStringList> selection)>;
    struct Options {
        Callback callback;
        QString titleText;
        QString subTitleText;
        QStringList list;
        bool startTicked = false;        // every name ticked at the start
        bool withFilter = false;         // the hidden filter, "f" and "c"
        bool withAdd = false;            // the round button "add" under "f"
        double titleSize = 17;
        double subTitleSize = 17;
        bool subTitleTakesFocus = true;  // a touch on the subtitle removes the keyboard focus
        int extraRows = 0;               // rows of room added to the list's height while it does not scroll
        QString id = QStringLiteral("checkListDialog");
        std::function<void()> onAdd;     // the "add" release
    };
    explicit CheckListDialog(Deps deps);
    ~CheckListDialog();
    CheckListDialog(const CheckListDialog&) = delete;
    CheckListDialog& operator=(const CheckListDialog&) = delete;

    // Builds a fresh dialog; one still open is removed first without calling back.
    void open(Options options);
    bool isShown() const;
    plat::Group* group() const;
    // Removes the dialog without calling back.
    void dismiss();

    // Appends names to the known names, the shown list and the selection.
    void addNames(const QStringList& names);

    // --- read-outs (tests) ---
    const QStringList& selection() const { return selection_; }
    const QStringList& shown() const { return shown_; }
    plat::TableView* table() const;
    plat::TextField* filterField() const;

private:
    void rebuildRows();
    void applyFilter(const QString& text);
    void toggle(const QString& name, bool on);
    void dropFocus();
    void close(bool accepted);

    Deps deps_;
    Options opts_;
    QStringList known_;
    QStringList shown_;
    QStringList selection_;
    bool closing_ = false;
    int generation_ = 0;                  // the showing; a timer of an earlier one does nothing
    QPointer<plat::Group> group_;
    QPointer<plat::TableView> table_;
    plat::TextField* filter_ = nullptr;   // lives with group_
    plat::Scope scope_;                   // last: the 100 ms close
};

} // namespace assessments
