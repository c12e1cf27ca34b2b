#pragma once
// The app's entry: the start-up that runs once, before any screen is shown,
// and the handling of the system events that stays for the life of the app.
#include "app/App.h"
#include "core/AppState.h"
#include "platform/device.h"

#include <QJsonObject>
#include <QString>

namespace cloud {
class ServiceConfig;
}

namespace startup {

// The scene the start-up opens (the main screen).
inline constexpr const char* kMainSceneName = "main";
inline constexpr int kMainSceneFadeMs = 100;
// The simulator's build number.
inline constexpr const char* kSimulatorBuild = "578";
// The device name the simulator gives.
inline constexpr const char* kSimulatorDeviceName = "My iPhone";
inline constexpr const char* kAdminUsersFile = "adminUsers.json";
// The service configuration key of the built-in administrator lists:
// {"level1": [...], "level2": [...]}.
inline constexpr const char* kDefaultAdminUsersKey = "defaultAdminUsers";

// The device class from the portrait pixel size: a tablet when height /
// width is below 1.7; a tall phone when the height is above 2000 pixels and
// height / width is above 2. An unknown size is neither.
struct DeviceClass {
    double pixelRatio = 0;
    bool isiPad = false;
    bool isiPhoneX = false;
};
DeviceClass deviceClass(int pixelWidth, int pixelHeight);

// The built-in administrator lists: the configuration's defaultAdminUsers
// when it holds an object, else the build's own example lists.
AdminUsers builtInAdminUsers(const cloud::ServiceConfig& config);
AdminUsers buildDefaultAdminUsers();
AdminUsers adminUsersFromJson(const QJsonObject& record);
QJsonObject adminUsersToJson(const AdminUsers& lists);

// Runs the start-up's steps in their order: display globals and device
// flags, the headband library, audio channels, the string table, the device
// description, the plugin, the version text, the administrator list, the
// first state, the settings record with its one-time log-out, the idle
// timer, the system-event handler, then the main screen opens with a 100 ms
// fade on a dark blue stage. Runs once per App; a second call does nothing.
void runStartup(App& app);

// The system-event handler the start-up installs: suspend stops a running
// session (after sending its completion while onlineSession is on) and
// disconnects the headband, resume reopens it; suspend and exit wait for the background saves; start does nothing.
// Both headband calls only once the plugin has reported Bluetooth ready and
// while the headband is enabled in the settings.
void onSystemEvent(App& app, plat::SystemEvent event);

// Opens the headband link (the plugin's listener, the headband, its profile).
// Stands in for the home page, which opens it once when it is first shown.
void openHeadbandLink(App& app);

// The start-up's globals and the shared state, for the driver's `state` dump
// (no secrets).
QJsonObject stateForDump(App& app);

} // namespace startup
