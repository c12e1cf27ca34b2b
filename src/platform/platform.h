#pragma once
// The platform aggregate: one object owns the clock, the scheduler, the
// device facts, the display tree with its transitions and scenes, the file system and
// the headband plugin, so the app (and every test fixture) makes a whole
// platform with one line.
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/dispatch.h"
#include "platform/display.h"
#include "platform/headband_sim.h"
#include "platform/orv_bluetooth.h"
#include "platform/scenes.h"
#include "platform/scheduler.h"
#include "platform/storage.h"
#include "platform/transition.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QGraphicsView;
class QTimer;

namespace plat {

struct PlatformOptions {
    QString documentsDir;          // empty: the platform's app-data location + "/Documents"
    QString resourcesDir;          // empty: the folder the build fills
    QString temporaryDir;          // empty: the platform's temporary location
    QString cachesDir;             // empty: the platform's cache location
    bool virtualTime = false;      // a FakeClock that only scripts and tests move
    QString device = QStringLiteral("desktop");   // a name of devicePresetNames()
    std::optional<DeviceFacts> deviceFacts;        // set: used in place of the named device's facts
    QStringList headbandSim;       // "KNOB=VALUE" settings for the simulated headband
    bool offscreen = false;
    QString configFile;
    bool simulator = false;
};

// A Platform throws std::invalid_argument for an unknown device or a bad
// headband-sim knob.
//
// The facts of the device the options name (the simulator's environment
// when they ask for it). Throws std::invalid_argument for an unknown name.
DeviceFacts deviceFactsFor(const PlatformOptions& options);

// The content area for a device: 320 wide and as tall as the screen's
// proportions give, except for iPhones and iPads, which have fixed areas.
QSizeF contentAreaFor(const QString& model, int pixelWidth, int pixelHeight);

class Platform {
public:
    explicit Platform(PlatformOptions options = {});
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    const PlatformOptions& options() const { return options_; }

    Clock& clock() { return *clock_; }
    FakeClock* fakeClock() { return scheduler_.fakeClock(); }   // null on real time
    Dispatcher& dispatcher() { return dispatcher_; }
    Scheduler& scheduler() { return scheduler_; }
    Display& display() { return *display_; }
    Transitions& transitions() { return *transitions_; }
    SceneManager& scenes() { return *scenes_; }
    Storage& storage() { return storage_; }
    // Device facts and system events (suspend, resume, ...).
    Device& device() { return *device_; }
    // Services still to be wired in here by their owners:
    //   Audio& audio();                 (audio engine)
    //   Http& http();                   (network)
    //   SecretStore& secrets();         (secret store)
    // The headband plugin: the simulated headband (with the options' knobs
    // set), or in the simulator the inert object.
    OrvBluetooth& orvBluetooth() { return *orvBluetooth_; }
    OrvBluetoothSim* headbandSim() { return headbandSim_; }   // null in the simulator

    // --- the desktop window and real time ---
    // Opens the phone-shaped window over the display, scaled to fit the
    // screen (at most twice the content size). Needs a screen.
    QGraphicsView* openWindow();
    QGraphicsView* window() const { return window_.get(); }
    // Keeps the scheduler in step with the real clock from the Qt event loop
    // (real time only; scripts and tests move virtual time themselves).
    void startRealTime();
    void stopRealTime();

    // --- keys ("back", "escape", ...) the app listens for outside text fields ---
    // A listener returns true when it handled the key.
    int addKeyListener(std::function<bool(const QString& keyName, const QString& phase)> fn);
    void removeKeyListener(int id);
    bool emitKey(const QString& keyName, const QString& phase);

private:
    PlatformOptions options_;
    std::unique_ptr<Clock> clock_;
    Dispatcher dispatcher_;
    Scheduler scheduler_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<Display> display_;
    std::unique_ptr<Transitions> transitions_;
    std::unique_ptr<SceneManager> scenes_;
    Storage storage_;
    std::unique_ptr<OrvBluetooth> orvBluetooth_;
    OrvBluetoothSim* headbandSim_ = nullptr;
    std::map<int, std::function<bool(const QString&, const QString&)>> keyListeners_;
    int nextListenerId_ = 1;
    std::unique_ptr<QGraphicsView> window_;
    std::unique_ptr<QTimer> realTime_;
};

} // namespace plat
