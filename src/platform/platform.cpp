/*
 * Builds the whole platform from one set of options and takes it down in a fixed order. The
 * constructor settles the device facts first, since the content area, image scale and safe insets
 * derive from them, then makes the display and the parts that work on it, and last the services
 * and the headband plugin. These parts share one scheduler and one dispatcher, which therefore
 * outlive them. With real time started, a timer on the Qt event loop drives the scheduler; key
 * presses travel separately, through emitKey to the registered listeners.
 */
#include "platform/platform.h"

#include "platform/perf_probe.h"

#include <QCryptographicHash>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QtDebug>
#include <algorithm>
#include <stdexcept>

namespace plat {

namespace {

std::unique_ptr<Clock> makeClock(bool virtualTime) {
    if (virtualTime) return std::make_unique<FakeClock>();
    return std::make_unique<RealClock>();
}

StorageFolders foldersFor(const PlatformOptions& o) {
    return StorageFolders{o.documentsDir, o.temporaryDir, o.cachesDir, o.resourcesDir};
}

// A named secrets file wins even when the keychain is asked for too. The scratch path is built
// from the folders the storage reports, because the folder options may be empty.
std::unique_ptr<SecretStore> makeSecrets(const PlatformOptions& o, const Storage& storage) {
    if (!o.secretsFile.isEmpty()) return std::make_unique<FileSecretStore>(o.secretsFile);
    if (o.systemKeychain) return makeSecretStore(QStringLiteral("Solvane"), defaultSecretsFile(), {}, o.secretKeys);
    return std::make_unique<FileSecretStore>(
        scratchSecretsFile(storage.folder(Folder::Temporary), storage.folder(Folder::Documents)));
}

} // namespace

QString scratchSecretsFile(const QString& temporaryFolder, const QString& documentsFolder) {
    // The same documents folder leads to the same file on every run. The text is hashed as given,
    // so two spellings of one path get two files.
    const QByteArray tag = QCryptographicHash::hash(documentsFolder.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return temporaryFolder + QStringLiteral("/private/") + QString::fromLatin1(tag) + QStringLiteral("/secrets.json");
}

DeviceFacts deviceFactsFor(const PlatformOptions& options) {
    DeviceFacts facts;
    if (options.deviceFacts) {
        facts = *options.deviceFacts;
    } else {
        QString error;
        auto preset = devicePreset(options.device, QStringLiteral(SOLVANE_VERSION), &error);
        if (!preset) throw std::invalid_argument(error.toStdString());
        facts = *preset;
    }
    // Applied last, so it also overrides the environment in facts the caller supplied.
    if (options.simulator) facts.environment = QStringLiteral("simulator");
    return facts;
}

QSizeF contentAreaFor(const QString& model, int pixelWidth, int pixelHeight) {
    // Must be tested before the "iP" prefix below, which an iPad matches as well.
    if (model.startsWith(QLatin1String("iPad"))) return {360, 480};
    if (model.startsWith(QLatin1String("iP"))) {
        // A 2436 pixel high screen gets 640 units, 1136 gets 568, and exactly 960 falls through to
        // 480.
        if (pixelHeight > 2000) return {320, 640};
        if (pixelHeight > 960) return {320, 568};
        return {320, 480};
    }
    // Without a usable pixel size a 1080 by 1920 screen is assumed, about 568.9 units high; a real
    // 1080 by 2400 screen gives 711.1.
    if (pixelWidth <= 0 || pixelHeight <= 0) return {320, 320.0 * 1920 / 1080};
    return {320, 320.0 * pixelHeight / pixelWidth};
}

// The initialisers read options_, not the parameter, which has been moved from by then. Members
// are built in declaration order, so the clock and dispatcher exist before the scheduler that
// takes them.
Platform::Platform(PlatformOptions options)
    : options_(std::move(options)),
      clock_(makeClock(options_.virtualTime)),
      scheduler_(*clock_, &dispatcher_),
      storage_(foldersFor(options_)) {
    dispatcher_.setErrorSink([](const QString& where, const QString& what) {
        qWarning().noquote() << "error in" << where << ":" << what;
    });
    device_ = std::make_unique<Device>(scheduler_, dispatcher_, deviceFactsFor(options_));
    if (!options_.exportDir.isEmpty()) device_->setExportFolder(options_.exportDir);
    const DeviceFacts& facts = device_->facts();
    const QSizeF area = contentAreaFor(facts.model, facts.pixelWidth, facts.pixelHeight);
    display_ = std::make_unique<Display>(scheduler_, dispatcher_, area.width(), area.height());
    saver_ = std::make_unique<BackgroundSaver>(storage_);
    display_->setResourceDir(storage_.folder(Folder::Resource));
    // Letterboxed: the content area fills the screen along its tighter side.
    if (area.width() > 0 && area.height() > 0 && facts.pixelWidth > 0 && facts.pixelHeight > 0)
        display_->setImageScale(std::min(facts.pixelWidth / area.width(), facts.pixelHeight / area.height()));
    transitions_ = std::make_unique<Transitions>(scheduler_, dispatcher_);
    scenes_ = std::make_unique<SceneManager>(*display_, *transitions_);
    keyboard_ = std::make_unique<Keyboard>(*display_);
    nativeAlerts_ = std::make_unique<NativeAlerts>(*display_);
    const SafeAreaInsets insets = facts.safeAreaIn(area.width(), area.height());
    display_->safeTop = insets.top;
    display_->safeBottom = insets.bottom;
    display_->safeLeft = insets.left;
    display_->safeRight = insets.right;

    secrets_ = makeSecrets(options_, storage_);
    http_ = std::make_unique<Http>(scheduler_, dispatcher_);
    reachability_ = std::make_unique<Reachability>(scheduler_, dispatcher_, *http_);
    // An explicit choice wins, even offscreen or on virtual time.
    const bool audioOutput = options_.audioOutput.value_or(!options_.offscreen && !options_.virtualTime);
    audio_ = std::make_unique<Audio>(scheduler_, dispatcher_, audioOutput);
    audio_->setBaseDirectory(storage_.folder(Folder::Resource));

    // The factory takes precedence over the simulator option too, and headbandSim_ then stays
    // null.
    if (options_.headbandPlugin) {
        orvBluetooth_ = options_.headbandPlugin();
        if (!orvBluetooth_) throw std::invalid_argument("the headband plugin factory made no plugin");
    } else if (options_.simulator) {
        orvBluetooth_ = std::make_unique<OrvBluetoothInert>();
    } else {
        auto sim = std::make_unique<OrvBluetoothSim>(scheduler_, &dispatcher_, 1, &storage_);
        // Knobs are applied in list order, and the first one refused ends construction with its
        // error text.
        for (const QString& knob : options_.headbandSim) {
            const QString error = sim->setKnobAssignment(knob);
            if (!error.isEmpty()) throw std::invalid_argument(error.toStdString());
        }
        // Taken before the move, which empties sim but leaves the object at the same address.
        headbandSim_ = sim.get();
        orvBluetooth_ = std::move(sim);
    }
}

// The explicit resets set the order: left to reverse declaration order, the display would outlive
// the audio, HTTP and headband objects. The saver and then the storage go after this body, as
// ordinary members.
Platform::~Platform() {
    stopRealTime();
    // The window shows the display's scene, and the display's objects may
    // hold timers and listeners: both go before the scheduler.
    window_.reset();
    // Scenes and transitions may still call back on display objects while they end.
    scenes_.reset();
    transitions_.reset();
    nativeAlerts_.reset();
    keyboard_.reset();
    // Goes after the scenes, alerts and keyboard, which were all built on this display.
    display_.reset();
    // Cleared first because it points into the object that orvBluetooth_ owns.
    headbandSim_ = nullptr;
    orvBluetooth_.reset();
    audio_.reset();
    reachability_.reset();
    http_.reset();   // drops outstanding requests without calling back
    device_.reset();
    secrets_.reset();
}

QGraphicsView* Platform::openWindow() {
    if (window_) return window_.get();
    double scale = 2.0;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // With 320 by 640 content and 1920 by 1000 available, the height decides: 0.9 * 1000 / 640
        // is about 1.41. The 0.5 floor comes afterwards, so on a very small screen the window may
        // exceed the 90 % limit.
        scale = std::min({2.0, 0.9 * avail.height() / display_->contentHeight(), 0.9 * avail.width() / display_->contentWidth()});
        scale = std::max(scale, 0.5);
    }
    window_.reset(display_->makeView(nullptr, scale));
    window_->setWindowTitle(QStringLiteral("Solvane"));
    device_->attachWindow(window_.get());
    // Attached before show(), so that the first paint is not missed.
    attachPerfProbes(window_.get());
    window_->show();
    return window_.get();
}

void Platform::startRealTime() {
    if (scheduler_.isVirtual() || realTime_) return;
    realTime_ = std::make_unique<QTimer>();
    realTime_->setSingleShot(true);
    realTime_->setTimerType(Qt::PreciseTimer);
    // Runs what is due, then sleeps until the next timer or frame (at most a frame).
    QObject::connect(realTime_.get(), &QTimer::timeout, [this] {
        scheduler_.runDue();
        const qint64 next = scheduler_.nextDueMs();
        const qint64 frame = 1000 / Scheduler::kFramesPerSecond;
        // A negative value means nothing is waiting. A timer already due still waits 1 ms, and one
        // due in 5 seconds still wakes the loop after a single frame.
        realTime_->start(static_cast<int>(next < 0 ? frame : std::clamp<qint64>(next, 1, frame)));
    });
    realTime_->start(0);
}

void Platform::stopRealTime() {
    if (realTime_) realTime_->stop();
    realTime_.reset();
}

int Platform::addKeyListener(std::function<bool(const QString&, const QString&)> fn) {
    // Ids only grow, so the map's key order is also the order in which listeners were added.
    const int id = nextListenerId_++;
    keyListeners_.emplace(id, std::move(fn));
    return id;
}

void Platform::removeKeyListener(int id) { keyListeners_.erase(id); }

bool Platform::emitKey(const QString& keyName, const QString& phase) {
    // Iterates over a copy, so a listener may add or remove listeners while it runs; one added now
    // first hears the next key.
    const auto listeners = keyListeners_;
    // The most recently added listener hears the key first.
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
        // Skips a listener removed during this same key: if 3 removes 2, then 1 is asked next.
        if (!keyListeners_.count(it->first)) continue;
        bool handled = false;
        // Only a returned true stops the search; without an answer, handled stays false and the
        // next older listener is asked.
        dispatcher_.run("key", [&] { handled = it->second(keyName, phase); });
        if (handled) return true;
    }
    return false;
}

} // namespace plat
