#pragma once
// The e-mail entry with a configuration summary: the e-mail entry's field
// and "OK" under the title "Enter User Email", and, when the configuration's
// mode is not "user" and a configuration is given, the summary of that
// assessment configuration (its pages, times, breathing and media, and its
// baseline) under the field, with "Hide\nKeypad". No screen opens it yet.
#include "assessments/dialogFrame.h"
#include "assessments/enterEmail.h"
#include "platform/scope.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class AppStrings;
namespace plat {
class Platform;
class Group;
class TextField;
} // namespace plat

namespace assessments {

// The summary's text: one line per item, indented lines beginning with a tab.
QString configSummaryText(const QJsonObject& config);

class EnterEmailWithConfig {
public:
    struct Deps {
        plat::Platform& platform;
        const AppStrings* strings = nullptr;
        AdminDialogLayout layout = {};
    };
    explicit EnterEmailWithConfig(Deps deps);
    ~EnterEmailWithConfig();
    EnterEmailWithConfig(const EnterEmailWithConfig&) = delete;
    EnterEmailWithConfig& operator=(const EnterEmailWithConfig&) = delete;

    using Callback = std::function<void(const EmailEntryResult& result)>;
    struct Params {
        Callback callback;
        QString prefill;
        QString formMode;                   // "user" or another mode
        std::optional<QJsonObject> config;  // the assessment configuration, read when formMode is not "user"
    };
    void show(Params params);
    bool isShown() const;
    bool showsSummary() const { return withSummary_; }
    plat::Group* group() const;
    plat::TextField* field() const;

private:
    Deps deps_;
    bool withSummary_ = false;
    detail::EmailDialog dialog_;   // last: holds the dialog's scope
};

} // namespace assessments
