#pragma once
// Push-notification set-up: registers the app with the push service through
// the platform's push plugin. Nothing in the app loads it.
//
// The service's application id (a 36-character UUID) and the sender
// project number (12 digits) are the settings pushAppId and pushSenderId;
// without valid values the plugin is not initialised.
#include "cloud/serviceConfig.h"

#include <QString>
#include <functional>
#include <optional>

namespace tavrik {
class TavrikLib;
}

namespace server {

class PushPlugin {
public:
    virtual ~PushPlugin() = default;
    virtual void init(const QString& appId, const QString& senderId, std::function<void(const QString&)> onMessage) = 0;
    virtual void enableInAppAlertNotification(bool on) = 0;
    virtual void enableVibrate(bool on) = 0;
    virtual void enableSound(bool on) = 0;
    virtual void sendTag(const QString& key, const QString& value) = 0;
};

// The handler of a received message: it only writes it to the console.
void DidReceiveRemoteNotification(const QString& message);
// Shows the service's ids in a native alert (never registered: nothing asks for the ids).
void IdsAvailable(tavrik::TavrikLib* toolkit, const QString& userId, const std::optional<QString>& pushToken);

class oneSignal_lib {
public:
    static constexpr const char* kAppIdKey = "pushAppId";
    static constexpr const char* kSenderIdKey = "pushSenderId";
    struct Deps {
        PushPlugin* plugin = nullptr;
        cloud::ServiceConfig config;
    };
    explicit oneSignal_lib(Deps deps);

    int badgeNo = 0;
    bool initialised() const { return initialised_; }
    void sendUserName(const QString& name);

    static bool validAppId(const QString& id);
    static bool validSenderId(const QString& id);

private:
    Deps deps_;
    bool initialised_ = false;
};

} // namespace server
