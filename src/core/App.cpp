/*
 * Builds the app's long-lived objects in two stages, takes them down in a fixed order and collects
 * errors. The constructor makes what the headband object needs: platform, settings, cloud client
 * and shared state. loadModules, called on the constructed app, adds the toolkit and the pairing
 * overlays and fills the headband object's remaining hooks. Modules reach each other through
 * lambdas that capture the app and look up their target when called. Errors reported to the
 * dispatcher's sink arrive in recordError, which passes them to the upload hook or saves them on
 * the device.
 */
#include "core/App.h"

#include <QtDebug>

namespace {

// A configuration passed in the options wins, and then no file is read. A load error is only
// logged: the configuration that came with it is still used, so start-up goes on.
cloud::ServiceConfig configFor(const AppOptions& o) {
    if (o.config) return *o.config;
    const QString path = o.platform.configFile.isEmpty() ? cloud::ServiceConfig::defaultPath() : o.platform.configFile;
    cloud::ServiceConfig::LoadResult loaded = cloud::ServiceConfig::load(path);
    if (!loaded.error.isEmpty()) qWarning().noquote() << "config:" << loaded.error;
    return loaded.config;
}

// A given seed makes the random sequence repeatable from run to run; otherwise the seed is drawn
// from the system generator.
QRandomGenerator randomFor(const AppOptions& o) {
    if (o.randomSeed) return QRandomGenerator(*o.randomSeed);
    return QRandomGenerator(QRandomGenerator::system()->generate());
}

} // namespace

App::App(AppOptions options)
    : options_(std::move(options)),
      platform_(std::make_unique<plat::Platform>(options_.platform)),
      config_(configFor(options_)),
      strings_(std::make_unique<AppStrings>(config_.text(QStringLiteral("portalHost")))),
      random_(randomFor(options_)) {
    plat::Platform& p = *platform_;
    settings_ = std::make_unique<SettingsData>(p.storage(), p.secrets());
    // A borrowed pointer: settings_ keeps ownership, and the destructor clears this field before
    // it frees the record.
    state_.settingsData = settings_.get();
    dropboxapi_ = std::make_unique<cloud::dropboxapi>(p.http(), p.scheduler(), p.dispatcher(), p.storage(), config_);

    // The headband object's calls to the server client and the main screen go
    // through the app's hooks, so whoever installs them later is reached.
    headband::OrvellHooks orvellHooks;
    orvellHooks.sendSolvaneComplete = [this](const QString& start, int seconds, bool flag, std::function<void()> done) {
        if (hooks_.sendSolvaneComplete) hooks_.sendSolvaneComplete(start, seconds, flag, std::move(done));
    };
    orvellHooks.chartVars = [this] {
        // With no hook installed the headband object reads the defaults, an empty start time and 0
        // seconds.
        const ChartVarsView v = hooks_.chartVars ? hooks_.chartVars() : ChartVarsView{};
        return headband::ChartVarsView{v.sessionStartTime, v.sessionTimeCounter};
    };
    hooks_.uploadErrorLog = [this](const QJsonObject& record) { utils::uploadErrorLog(cloudContext(), record); };
    orvell_ = std::make_unique<headband::Orvell>(p, state_, *settings_, *strings_, std::move(orvellHooks));
    p.dispatcher().setErrorSink([this](const QString& where, const QString& what) { recordError(where, what); });
}

App::~App() {
    // Callbacks that run while the modules go down must not reach a half-gone app.
    platform_->dispatcher().setErrorSink({});
    // An id of 0 means that no listener was registered.
    if (systemListenerId) platform_->device().removeSystemListener(systemListenerId);
    // The headband object goes first because its alert and overlay hooks lead to the toolkit and
    // the pairing popup, which must outlive it. The platform goes last, since the modules above
    // were built on its services.
    orvell_.reset();
    shakeToPair_.reset();
    pairing_.reset();
    busy_.reset();
    toolkit_.reset();
    dropboxapi_.reset();
    state_.settingsData = nullptr;
    settings_.reset();
    platform_.reset();
}

void App::loadModules() {
    // toolkit_ doubles as the loaded flag, so a second call changes nothing and the overlays that
    // hooks may already point to are not replaced.
    if (toolkit_) return;
    plat::Platform& p = *platform_;
    toolkit_ = std::make_unique<tavrik::TavrikLib>(
        tavrik::TavrikLib::Deps{p, state_, *settings_, *strings_, &p.reachability()});
    busy_ = std::make_unique<ActivityIndicator>(p, globals_.fontName, globals_.appBuild);
    orvell_->hooks().showAlert = headband::toolkitAlerts(*toolkit_, p.display());

    // The pairing overlay opens and closes with the plugin's pairing mode.
    headband::PairingDeps pairingDeps = headband::PairingDeps::from(p, state_, *strings_);
    // Reads the list at the time of the call, so the popup gets the current devices and not those
    // known at load time.
    pairingDeps.deviceListCsv = [this] { return orvell_->deviceListCsv; };
    pairing_ = std::make_unique<headband::SelectOrvellPopup>(pairingDeps);
    shakeToPair_ = std::make_unique<headband::ShakeToPairPopup>(
        headband::ShakeToPairPopup::Deps{p.display(), p.scenes(), {}});
    orvell_->hooks().showPairingOverlay = [this] { pairing_->show(); };
    orvell_->hooks().hidePairingOverlay = [this] { pairing_->hide(); };

    // Escaping exceptions go to the app's error log, not to the toolkit's own sink.
    p.dispatcher().setErrorSink([this](const QString& where, const QString& what) { recordError(where, what); });
}

// Made afresh for each use from references to the app's own members. It dereferences dropboxapi_,
// so it may be called only between that client's creation in the constructor and its reset in the
// destructor.
utils::CloudContext App::cloudContext() {
    plat::Platform& p = *platform_;
    return utils::CloudContext{*dropboxapi_, p.storage(), p.scheduler(), state_, strings_.get(), &functionTrace_,
                               globals_.isSimulator, {}};
}

void App::recordError(const QString& where, const QString& what) {
    QJsonObject record{
        {QStringLiteral("errorInFunction"), where},
        {QStringLiteral("error"), what},
        {QStringLiteral("functionTrace"), functionTrace_},
    };
    qWarning().noquote() << "error in" << where << ":" << what;
    errorRecords_.push_back(record);
    if (hooks_.uploadErrorLog) {
        hooks_.uploadErrorLog(record);
        return;
    }
    // No cloud error log yet: keep the record on the device.
    record.insert(QStringLiteral("errorType"), QStringLiteral("App Generated Error"));
    // Only the locally saved record gets type, version and device here; on the upload path the
    // sender adds them.
    record.insert(QStringLiteral("appVersion"), state_.versionNo);
    record.insert(QStringLiteral("device"), state_.deviceInfo);
    platform_->storage().saveTable(record, QStringLiteral("errorLog.json"));
}
