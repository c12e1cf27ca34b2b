#pragma once
// The selection of a configuration stored in the cloud file store ("Load
// Assessment"): a tall panel with one row per file of "/globals/assess/"
// (its name without ".json", sorted ignoring case), "OK" and "Cancel".
// Pressing a row chooses it; "OK" answers the chosen entry's file name
// with ".json" and the mode "assess", or "Cancelled" when none is chosen.
//
// The list comes from a listing that follows every page and checks its
// status; a folder that does not exist yet (409) is an empty list, any
// other failure an empty list and an alert that says so. The busy overlay
// covers the dialog from the request to its reply; a reply that arrives
// after the dialog closed changes nothing.
#include "assessments/dialogFrame.h"
#include "core/utils.h"
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class ActivityIndicator;
class AppStrings;

namespace plat {
class Platform;
class ScrollView;
} // namespace plat
namespace tavrik {
class TavrikLib;
}

namespace assessments {

inline constexpr const char* kAssessFolder = "/globals/assess/";

struct SelectConfigAnswer {
    QString result;   // "OK" or "Cancelled"
    QString file;     // with "OK": the entry's name with ".json"
    QString mode;     // with "OK": "assess"
};

class SelectConfig {
public:
    static constexpr double kRowHeight = kListRowHeight;

    struct Params {
        QString defaultMode = QStringLiteral("assess");
        std::function<void(const SelectConfigAnswer&)> callback;
    };
    struct Deps {
        plat::Platform& platform;
        tavrik::TavrikLib& toolkit;
        const AppStrings& strings;
        ActivityIndicator* busy = nullptr;
        std::function<utils::CloudDeps()> cloudDeps;
        bool isiPad = false;
    };
    explicit SelectConfig(Deps deps);
    ~SelectConfig();
    SelectConfig(const SelectConfig&) = delete;
    SelectConfig& operator=(const SelectConfig&) = delete;

    void show(Params params);
    // Lists "/globals/assess/" and shows the rows (show calls it).
    void getList();

    bool isOpen() const { return frame_.isOpen(); }
    // The rows' names as shown, in order.
    QStringList rows() const { return names_; }
    QString chosen() const { return chosen_; }

private:
    void showRows(const QStringList& files);
    void choose(const QString& file);
    void finish(SelectConfigAnswer answer);

    Deps deps_;
    Params params_;
    DialogFrame frame_;
    QPointer<plat::ScrollView> list_;
    QStringList files_;
    QStringList names_;
    QString chosen_;
    int serial_ = 0;                                       // the opening a listing reply belongs to
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);   // replies after the module went are dropped
    plat::Scope scope_;   // last: the delayed close
};

} // namespace assessments
