#include "app/App.h"

#include <QUrl>
#include <QtDebug>

namespace {

cloud::ServiceConfig configFor(const AppOptions& o, const plat::Storage& storage) {
    if (o.config) return *o.config;
    const QString path = o.platform.configFile.isEmpty() ? cloud::ServiceConfig::defaultPath() : o.platform.configFile;
    cloud::ServiceConfig::LoadResult loaded = cloud::ServiceConfig::load(storage, path);
    if (!loaded.error.isEmpty()) qWarning().noquote() << "config:" << loaded.error;
    return loaded.config;
}

QRandomGenerator randomFor(const AppOptions& o) {
    if (o.randomSeed) return QRandomGenerator(*o.randomSeed);
    return QRandomGenerator(QRandomGenerator::system()->generate());
}

} // namespace

App::App(AppOptions options)
    : options_(std::move(options)),
      platform_(std::make_unique<plat::Platform>(options_.platform)),
      config_(configFor(options_, platform_->storage())),
      strings_(std::make_unique<AppStrings>(config_.text(QStringLiteral("portalHost")))),
      random_(randomFor(options_)) {
    plat::Platform& p = *platform_;
    settings_ = std::make_unique<SettingsData>(p.storage(), p.secrets());
    state_.settingsData = settings_.get();
    dropboxapi_ = std::make_unique<cloud::dropboxapi>(p.http(), p.scheduler(), p.dispatcher(), p.storage(), config_);
    patterns_ = std::make_unique<training::Patterns>(
        training::Patterns::Deps{.storage = p.storage(), .scheduler = p.scheduler()});
    // The tone follows the current pattern's feedback band and its volume
    // the headband's signal quality.
    AudioLib::Sources sources;
    sources.feedbackFrequency = [this] {
        return state_.currentPattern.feedbackFrequency;
    };
    sources.sigQual = [this] { return orvell_ ? orvell_->sigQual : 0.0; };
    audioLib_ = std::make_unique<AudioLib>(p.audio(), p.scheduler(), state_, *settings_, std::move(sources));

    // The headband object's calls to the server client and the main screen go
    // through the app's hooks, so whoever installs them later is reached.
    headband::OrvellHooks orvellHooks;
    orvellHooks.playAudio = [this](double value) { audioLib_->playAudio(value); };
    orvellHooks.playCohoBeepSound = [this](int percent) { audioLib_->playCohoBeepSound(percent); };
    orvellHooks.pauseAllAudio = [this] { audioLib_->pauseAll(); };
    orvellHooks.resumeAllAudio = [this] { audioLib_->resumeAll(); };
    orvellHooks.showNativeAlert = [this](const QString& title, const QString& message, const QStringList& buttons,
                                         std::function<void(int)> done) {
        platform_->nativeAlerts().showNativeAlert(title, message, buttons,
                                                  [done = std::move(done)](const plat::NativeAlertEvent& e) {
                                                      if (done) done(e.index);
                                                  });
    };
    orvellHooks.openAppSettings = [this] {
        platform_->device().openUrl(QUrl(QString::fromLatin1(kAppSettingsUrl)));
    };
    hooks_.push_back(state_.exitApp.install([this] { exitApp(); }));
    hooks_.push_back(state_.uploadErrorLog.install(
        [this](const QJsonObject& record) { utils::uploadErrorLog(cloudContext(), record); }));
    orvell_ = std::make_unique<headband::Orvell>(p, state_, *settings_, *strings_, std::move(orvellHooks));
    p.dispatcher().setErrorSink([this](const QString& where, const QString& what) { recordError(where, what); });

    // The connectivity checks answer from the reachability state, kept fresh
    // in the background by probing the configured address; without one the
    // state stays unreachable.
    const QString probeUrl = config_.text(QString::fromLatin1(cloud::ServiceConfig::kConnectivityProbeUrlKey)).trimmed();
    if (!probeUrl.isEmpty()) {
        p.reachability().setProbeUrl(probeUrl);
        p.reachability().start();
    }
}

App::~App() {
    // Callbacks that run while the modules go down must not reach a half-gone app.
    platform_->dispatcher().setErrorSink({});
    if (systemListenerId) platform_->device().removeSystemListener(systemListenerId);
    orvell_.reset();
    audioLib_.reset();
    shakeToPair_.reset();
    pairing_.reset();
    busy_.reset();
    toolkit_.reset();
    patterns_.reset();
    dropboxapi_.reset();
    state_.settingsData = nullptr;
    settings_.reset();
    platform_.reset();
}

tavrik::ToolkitConfig App::toolkitConfig() const {
    tavrik::ToolkitConfig c;
    c.fontName = globals_.fontName;
    c.topBarHeight = globals_.topBarHeight;
    c.isiPad = globals_.isiPad;
    c.isiPhoneX = globals_.isiPhoneX;
    c.appBuild = globals_.appBuild;
    c.freeTrainingPage = config_.text(QLatin1String(cloud::ServiceConfig::kFreeTrainingPageUrlKey));
    // One connectivity-check host serves the background probe and the TCP test.
    const QUrl probe(config_.text(QLatin1String(cloud::ServiceConfig::kConnectivityProbeUrlKey)));
    c.connectivityHost = probe.host();
    c.connectivityPort = quint16(probe.port(80));
    return c;
}

void App::applyDisplayGlobals() {
    if (toolkit_) toolkit_->setConfig(toolkitConfig());
    if (busy_) busy_->setAppBuild(globals_.appBuild);
}

void App::loadModules() {
    if (toolkit_) return;
    plat::Platform& p = *platform_;
    toolkit_ = std::make_unique<tavrik::TavrikLib>(
        tavrik::TavrikLib::Deps{p, state_, *settings_, *strings_, &p.reachability(), toolkitConfig()});
    busy_ = std::make_unique<ActivityIndicator>(p, globals_.fontName, globals_.appBuild);
    orvell_->hooks().showAlert = headband::toolkitAlerts(*toolkit_, p.display());
    // The readiness check asks the headband link: the top bar's headset icon
    // shows "paused" once an electrode has lost contact (before the top bar
    // exists: connected without contact), and the battery's percentage.
    toolkit_->setHeadbandState(
        [this] {
            if (state_.headsetIcon) return state_.headsetIcon->sequence() == QLatin1String("paused");
            return orvell_->isORVConnected && !orvell_->isContactGood;
        },
        [this] { return orvell_->batteryPercentage; });

    // The pairing overlay opens and closes with the plugin's pairing mode;
    // both overlays hide the main screen's bottom bar while they are up.
    auto bottomBar = [this](bool visible) { toolkit_->setVisibleGlobalGrp(visible); };
    headband::PairingDeps pairingDeps = headband::PairingDeps::from(p, state_, *strings_);
    pairingDeps.deviceListCsv = [this] { return orvell_->deviceListCsv; };
    pairingDeps.setVisibleGlobalGrp = bottomBar;
    pairing_ = std::make_unique<headband::SelectOrvellPopup>(pairingDeps);
    shakeToPair_ = std::make_unique<headband::ShakeToPairPopup>(
        headband::ShakeToPairPopup::Deps{.display = p.display(), .scenes = p.scenes(), .state = state_, .setVisibleGlobalGrp = bottomBar});
    orvell_->hooks().showPairingOverlay = [this] { pairing_->show(); };
    orvell_->hooks().hidePairingOverlay = [this] { pairing_->hide(); };
    // The pattern list: the stored one, or the factory presets on a first start.
    patterns_->init();
}

void App::exitApp() {
    exitRequested_ = true;
    if (exitHandler_) exitHandler_();
}

utils::CloudContext App::cloudContext() {
    plat::Platform& p = *platform_;
    // The hooks look the modules up when they run: a context made before the
    // modules load still reaches them.
    utils::CloudUiHooks ui;
    ui.showBusy = [this] {
        if (busy_) busy_->start();
    };
    ui.hideBusy = [this] {
        if (busy_) busy_->stop();
    };
    ui.showAlert = [this](const utils::CloudAlert& alert, std::function<void()> onClose) {
        if (!toolkit_) {
            if (onClose) onClose();   // nothing to show: it counts as closed at once
            return;
        }
        tavrik::AlertOptions o;
        o.title = alert.title;
        o.message1 = alert.lines.value(0);
        o.message2 = alert.lines.value(1);
        o.button1 = alert.buttons.value(0, QStringLiteral("Ok"));
        if (alert.buttons.size() > 1) o.button2 = alert.buttons.at(1);
        o.largeText = alert.largeText;
        o.warning = alert.warning;
        o.placement = alert.position;
        o.fitToText = alert.fitToText;
        o.autoCloseSeconds = alert.autoCloseMs / 1000.0;
        // The toolkit calls back once per alert, by a button or by the automatic close.
        if (onClose) o.onComplete = [onClose = std::move(onClose)](const tavrik::ButtonRelease&) { onClose(); };
        toolkit_->showAlert(o);
    };
    return utils::CloudContext{*dropboxapi_, p.storage(), p.scheduler(), scope_, state_, strings_.get(), nullptr,
                               globals_.isSimulator, std::move(ui)};
}

void App::recordError(const QString& where, const QString& what) {
    QJsonObject record{
        {QStringLiteral("errorInFunction"), where},
        {QStringLiteral("error"), what},
    };   // the function trace stays in memory: no record carries it
    qWarning().noquote() << "error in" << where << ":" << what;
    errorRecords_.push_back(record);
    if (state_.uploadErrorLog) {
        state_.uploadErrorLog(record);
        return;
    }
    // No cloud error log yet: keep the record on the device.
    record.insert(QStringLiteral("errorType"), QStringLiteral("App Generated Error"));
    record.insert(QStringLiteral("appVersion"), state_.versionNo);
    record.insert(QStringLiteral("device"), state_.deviceInfo);
    platform_->storage().saveTable(record, QStringLiteral("errorLog.json"));
}
