#pragma once
// The platform aggregate: one object owns the clock, the scheduler, the
// device facts, the display tree with its transitions and scenes, the file
// system, the audio engine, HTTP with the reachability state, the secret
// store and the headband plugin, so the app (and every test fixture) makes a
// whole platform with one line.
#include "platform/audio.h"
#include "platform/background_saver.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/dispatch.h"
#include "platform/display.h"
#include "platform/headband_sim.h"
#include "platform/http.h"
#include "platform/native_alert.h"
#include "platform/native_text.h"
#include "platform/orv_bluetooth.h"
#include "platform/reachability.h"
#include "platform/scenes.h"
#include "platform/scheduler.h"
#include "platform/scope.h"
#include "platform/secrets.h"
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
    QString exportDir;             // the desktop's file exports; empty: the Downloads folder's "Solvane export"
    bool virtualTime = false;      // a FakeClock that only scripts and tests move
    QString device = QStringLiteral("desktop");   // a name of devicePresetNames()
    std::optional<DeviceFacts> deviceFacts;        // set: used in place of the named device's facts
    QStringList headbandSim;       // "KNOB=VALUE" settings for the simulated headband
    bool offscreen = false;
    QString configFile;
    bool simulator = false;
    // Audio goes to the output device (when one exists). Off: the mixer runs silently.
    // Unset: on for a window on real time, off offscreen and on virtual time.
    std::optional<bool> audioOutput;
    // Where secrets are kept. secretsFile set: that file. Else, with
    // systemKeychain, the desktop keychain when a secret service works (else
    // the private file of defaultSecretsFile()). Else a private file in the
    // temporary folder, one per documents folder, so tests and scripted runs
    // never touch a real keyring.
    QString secretsFile;
    bool systemKeychain = false;
    // The keys the keychain store reads when it is made (it answers from
    // memory afterwards and never waits for the keychain again).
    QStringList secretKeys;
    // Makes the headband plugin in place of the simulated headband or the
    // inert object (tests hand in a recording plugin).
    std::function<std::unique_ptr<OrvBluetooth>()> headbandPlugin;
};

// A Platform throws std::invalid_argument for an unknown device or a bad
// headband-sim knob.
//
// The facts of the device the options name (the simulator's environment
// when they ask for it). Throws std::invalid_argument for an unknown name.
DeviceFacts deviceFactsFor(const PlatformOptions& options);

// The secrets file of runs without the keychain: a private folder in the
// temporary folder, named after the documents folder.
QString scratchSecretsFile(const QString& temporaryFolder, const QString& documentsFolder);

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
    // The display's keyboard (which native text field has the focus) and its
    // system alerts; both live as long as the display.
    Keyboard& keyboard() { return *keyboard_; }
    NativeAlerts& nativeAlerts() { return *nativeAlerts_; }
    Storage& storage() { return storage_; }
    // Saves of large files away from the app's thread (the report list);
    // whoever reads such a file on the app's thread flushes it first. It
    // flushes when the platform goes.
    BackgroundSaver& saver() { return *saver_; }
    // Device facts and system events (suspend, resume, ...).
    Device& device() { return *device_; }
    // The audio engine; relative sound names are looked up in the resource folder.
    Audio& audio() { return *audio_; }
    Http& http() { return *http_; }
    // Whether the internet can be reached (no probe address until one is set).
    Reachability& reachability() { return *reachability_; }
    SecretStore& secrets() { return *secrets_; }
    // The screen's top edge in content units: 0, because the window shows
    // exactly the content area (no letterbox margin is drawn).
    double screenOriginY() const { return 0; }
    // The headband plugin: the simulated headband (with the options' knobs
    // set), or in the simulator the inert object, or the options' own plugin.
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
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<NativeAlerts> nativeAlerts_;
    Storage storage_;
    std::unique_ptr<BackgroundSaver> saver_;
    // Construction order: secrets, http, reachability (needs http), audio;
    // the destructor takes them down in reverse, all before the scheduler.
    std::unique_ptr<SecretStore> secrets_;
    std::unique_ptr<Http> http_;
    std::unique_ptr<Reachability> reachability_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<OrvBluetooth> orvBluetooth_;
    OrvBluetoothSim* headbandSim_ = nullptr;
    std::map<int, std::function<bool(const QString&, const QString&)>> keyListeners_;
    int nextListenerId_ = 1;
    std::unique_ptr<QGraphicsView> window_;
    std::unique_ptr<QTimer> realTime_;
};

} // namespace plat
