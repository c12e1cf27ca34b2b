#pragma once
// Fetches a user's settings from the legacy server ("/Session/Settings")
// and copies the groups of the reply into the settings record in memory
// (not saved), and the default and custom protocols into the legacy
// protocol table. Nothing in the app loads it.
#include "cloud/serviceConfig.h"
#include "platform/platform.h"
#include "platform/scope.h"

#include <QJsonObject>
#include <functional>
#include <vector>

struct AppState;
class SettingsData;
namespace tavrik {
class TavrikLib;
}

namespace server {

class serverSettings {
public:
    struct Deps {
        plat::Platform& platform;
        AppState& state;                  // isServerAvailable, isConnection, allProtocolsTbl
        SettingsData& settings;
        cloud::ServiceConfig config;      // legacyServerUrl
        tavrik::TavrikLib* toolkit = nullptr;   // toasts; may be absent
    };
    explicit serverSettings(Deps deps);
    ~serverSettings();
    serverSettings(const serverSettings&) = delete;
    serverSettings& operator=(const serverSettings&) = delete;

    void getUserSettings(const QString& token, const QString& userId);
    // Copies a reply's responseObject (also for tests).
    void applySettings(const QJsonObject& groups);

private:
    Deps deps_;
    std::vector<int> pending_;
    plat::Scope scope_{deps_.platform};
};

} // namespace server
