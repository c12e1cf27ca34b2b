#pragma once
// The sending dialog: delivers files of the documents folder to user
// folders of the cloud file store, one row per recipient, and offers "OK"
// once every recipient has an outcome.
//
// For the modes "user", "guided" and "assess" a recipient gets the file
// named by fileName, then (with updateUserConfig) the staged
// "_userConfig.json" as "userConfig.json", then "mode.json", all in
// "/<recipient>/config/"; for "groups" the group file goes to
// "/<recipient>/groups/" (then the user configuration when asked for).
// Each file goes only after the one before it was stored (status 200), so a
// recipient never gets "mode.json" without the record before it.
//
// Each recipient's folder is checked first: the first at once, each further
// one 1500 ms after the one before. A recipient without a folder gets
// nothing ("nouser"); a failed or unanswered check (the listing ends with
// an error after its time-out, which the listing reports) and a failed
// upload give "error", so a failure never sends anything and the dialog
// always reaches its "OK". A group handed to an administrator named by
// e-mail (a recipient holding "@" in "groups") goes to
// "/<address>/groups/" without that check: no user folder has that name.
// Recipients are folder names as the store lists them and the file a local
// name already made safe; neither is escaped twice (utils::pathElement).
#include "assessments/dialogFrame.h"
#include "core/utils.h"
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class AppStrings;

namespace plat {
class Button;
class Platform;
class ScrollView;
class Spinner;
class Sprite;
class ImageSheet;
} // namespace plat
namespace tavrik {
class TavrikLib;
}

namespace assessments {

inline constexpr const char* kStagedUserConfigFile = "_userConfig.json";

class SendListWithOK {
public:
    static constexpr int kCheckIntervalMs = 1500;
    static constexpr double kRowHeight = kListRowHeight;

    struct Params {
        QString titleText;
        QString subTitleText;
        QStringList list;                   // the recipients' user names
        QString fileName;                   // the local file sent first
        QString mode;                       // "user", "guided", "assess" or "groups"
        bool updateUserConfig = false;
        std::function<void()> callback;     // when "OK" closes the dialog
    };
    struct Deps {
        plat::Platform& platform;
        tavrik::TavrikLib& toolkit;
        const AppStrings& strings;
        std::function<utils::CloudDeps()> cloudDeps;
        bool isiPad = false;
    };
    explicit SendListWithOK(Deps deps);
    ~SendListWithOK();
    SendListWithOK(const SendListWithOK&) = delete;
    SendListWithOK& operator=(const SendListWithOK&) = delete;

    // A recipient's files in sending order: local name and path in the store.
    struct Upload {
        QString localName;
        QString remotePath;
    };
    static std::vector<Upload> uploadsFor(const QString& recipient, const QString& fileName, const QString& mode,
                                          bool updateUserConfig);

    void show(Params params);

    struct Entry {
        QString name;
        QString state = QStringLiteral("ready");   // "ready", "finished", "nouser" or "error"
    };
    bool isOpen() const { return frame_.isOpen(); }
    const std::vector<Entry>& entries() const { return entries_; }
    int outcomes() const { return outcomes_; }
    bool okShown() const;

private:
    struct Row {
        QPointer<plat::Text> name;
        QPointer<plat::Group> spinner;
        QPointer<plat::Sprite> icon;
    };
    void check(int index);
    void sendNext(int index, size_t step);
    void setState(int index, const QString& state);

    Deps deps_;
    Params params_;
    DialogFrame frame_;
    QPointer<plat::ScrollView> list_;
    QPointer<plat::Button> ok_;
    std::vector<Entry> entries_;
    std::vector<Row> rows_;
    std::shared_ptr<plat::ImageSheet> resultSheet_, loginSheet_;
    int outcomes_ = 0;
    int nextCheck_ = 0;
    int serial_ = 0;                                          // the opening a reply belongs to
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);   // replies after the module went are dropped
    plat::Scope scope_;   // last: the checks' timer and the delayed close
};

} // namespace assessments
