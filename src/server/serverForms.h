#pragma once
// The questionnaire (form) calls of the legacy server: the form names, one
// form's layout and the posting of a user's answers. Each call is gated:
// while the server flag is off the toast "Server Not Available!", else while
// offline "No Internet Connection!", and nothing is sent.
//
// Every call reports back exactly once, to its own caller: on success, on an
// error status or a reply that is not JSON, on a transport failure, on the
// time-out and when the gate keeps it from being sent (ok false). Two calls
// in flight each reach their own callback.
#include "cloud/serviceConfig.h"
#include "platform/platform.h"
#include "platform/scope.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QStringList>
#include <functional>

struct AppState;
class SettingsData;
namespace tavrik {
class TavrikLib;
}

namespace server {

struct FormReply {
    bool ok = false;              // statusId 200
    QJsonValue responseObject;    // the payload when ok
    QString reason;               // why not: "Server Not Available!", "No Internet Connection!",
                                  // "Network error!", "timeout", the packet state
};

class serverForms {
public:
    static constexpr double kTimeoutSeconds = 30;
    struct Deps {
        plat::Platform& platform;
        AppState& state;              // isServerAvailable, isConnection
        SettingsData& settings;       // user_token
        cloud::ServiceConfig config;  // legacyServerUrl
        tavrik::TavrikLib* toolkit = nullptr;   // the toasts; may be absent
    };
    explicit serverForms(Deps deps);
    ~serverForms();
    serverForms(const serverForms&) = delete;
    serverForms& operator=(const serverForms&) = delete;

    // The form names (responseObject, a list of texts) in names.
    void getFormNames(std::function<void(const FormReply& reply, const QStringList& names)> callback);
    void getFormLayout(const QString& formName, std::function<void(const FormReply& reply)> callback);
    // "Success" on statusId 200, otherwise "Error".
    void sendformResponses(const QJsonObject& responses, std::function<void(const QString& result)> callback);

private:
    void call(const QString& endpoint, const QString& contentType, bool withToken, std::optional<QByteArray> body,
              std::function<void(const FormReply&)> done);

    Deps deps_;
    QSet<int> pending_;
    plat::Scope scope_{deps_.platform};
};

} // namespace server
