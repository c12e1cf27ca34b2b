#pragma once
// The name entry a configuration is saved under ("Enter Assessment Name"):
// a one-line field for an e-mail keyboard with "OK" and "Cancel". "OK" with
// an empty field, or with one of the reserved names (the built-in patterns'
// and configurations' names, compared in lower case, nothing trimmed),
// answers "Cancelled" and says why in a warning alert; any other text is
// answered as typed. The caller makes a path of the name only through the
// safe-name rule.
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
class TextField;
} // namespace plat
namespace tavrik {
class TavrikLib;
}

namespace assessments {

struct DialogAnswer {
    QString result;                 // "OK" or "Cancelled"
    std::optional<QString> input;   // with "OK"
};

class SaveConfig {
public:
    struct Params {
        QString mode = QStringLiteral("Assessment");   // the word in the texts
        std::function<void(const DialogAnswer&)> callback;
    };
    struct Deps {
        plat::Platform& platform;
        tavrik::TavrikLib& toolkit;
        const AppStrings& strings;
    };
    explicit SaveConfig(Deps deps);
    ~SaveConfig();
    SaveConfig(const SaveConfig&) = delete;
    SaveConfig& operator=(const SaveConfig&) = delete;

    // The names no configuration may be saved under.
    static const QStringList& reservedConfigs();
    static bool isReservedName(const QString& name);

    void show(Params params);
    bool isOpen() const { return frame_.isOpen(); }
    plat::TextField* field() const { return field_; }

private:
    void onOk();
    void finish(DialogAnswer answer);

    Deps deps_;
    Params params_;
    DialogFrame frame_;
    QPointer<plat::TextField> field_;
    plat::Scope scope_;   // last: the delayed close
};

} // namespace assessments
