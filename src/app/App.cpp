/*
 * Builds the app's services and modules, joins them to one another, and takes them down in a
 * chosen order. The constructor makes what works without a screen (settings, cloud clients, audio,
 * the headband object); loadModules later adds the toolkit, popups and pages, and goes on to the
 * page and study modules. Modules meet through their Deps: a reference or pointer where the other
 * one already exists, a lambda that looks it up when it runs where it may come later or be gone.
 * They also share state_, whose hook slots carry calls back into this class. Cloud calls get their
 * surroundings from cloudDeps, and errors from the dispatcher end in recordError.
 */
#include "app/App.h"

#include "app/main.h"
#include "cloud/brastelStudyModal.h"
#include "training/chart_screen.h"

#include <QUrl>
#include <QtDebug>

namespace {

// A config given in the options wins and no file is read. Otherwise the platform's configFile is
// loaded, or the default path when that is empty. A load error is logged but does not stop the
// start: whatever config the load returned is used.
cloud::ServiceConfig configFor(const AppOptions& o, const plat::Storage& storage) {
    if (o.config) return *o.config;
    const QString path = o.platform.configFile.isEmpty() ? cloud::ServiceConfig::defaultPath() : o.platform.configFile;
    cloud::ServiceConfig::LoadResult loaded = cloud::ServiceConfig::load(storage, path);
    if (!loaded.error.isEmpty()) qWarning().noquote() << "config:" << loaded.error;
    return loaded.config;
}

// The test is for the presence of a seed, not its value, so a seed of 0 is a seed too. A given
// seed makes the sequence repeatable from run to run; without one the system generator supplies a
// different start.
QRandomGenerator randomFor(const AppOptions& o) {
    if (o.randomSeed) return QRandomGenerator(*o.randomSeed);
    return QRandomGenerator(QRandomGenerator::system()->generate());
}

} // namespace

// The initializers read options_, not the parameter, which has been moved from by then. C++
// initializes members in the order the class declares them, not in the order written here, so
// options_ must stay declared before platform_, platform_ before config_, config_ before strings_,
// and options_ before random_.
App::App(AppOptions options)
    : options_(std::move(options)),
      platform_(std::make_unique<plat::Platform>(options_.platform)),
      config_(configFor(options_, platform_->storage())),
      strings_(std::make_unique<AppStrings>(config_.text(QStringLiteral("portalHost")))),
      random_(randomFor(options_)) {
    plat::Platform& p = *platform_;
    // Made before the clients below because the gateway's setting and storeSetting lambdas read
    // and write through it.
    settings_ = std::make_unique<SettingsData>(SettingsData::Deps{.storage = p.storage(), .secrets = p.secrets()});
    // A borrowed pointer: settings_ keeps the ownership, and the destructor sets this back to null
    // before it deletes the record.
    state_.settingsData = settings_.get();
    dropboxapi_ = std::make_unique<cloud::dropboxapi>(cloud::dropboxapi::Deps{
        .http = p.http(), .scheduler = p.scheduler(), .dispatcher = p.dispatcher(), .storage = p.storage(), .config = config_});
    // The chart-image client of the report charts; its address is a deployment setting.
    chartImages_ = std::make_unique<training::GoogleImageCharts>(training::GoogleImageCharts::Deps{
        .http = p.http(),
        .storage = p.storage(),
        .scheduler = p.scheduler(),
        .baseUrl = config_.text(QLatin1String(training::GoogleImageCharts::kBaseUrlKey)).trimmed()});
    // The gateway's tokens live in the settings record (its secrets in the
    // secret store); the client only reads them and stores a renewed idToken.
    gateway_ = std::make_unique<cloud::api>(cloud::api::Deps{
        .http = p.http(),
        .scheduler = p.scheduler(),
        .dispatcher = p.dispatcher(),
        .storage = p.storage(),
        .config = config_,
        .setting = [this](const QString& key) { return settings_->getString(key); },
        .storeSetting = [this](const QString& key, const QString& value) { settings_->set(key, value); },
        .toast =
            [this](const QString& text) {
                // The gateway exists from the constructor on, the toolkit only after loadModules,
                // so a toast in between is dropped. The text is passed through GetAppString here,
                // so the gateway can hand over its own wording.
                if (toolkit_) toolkit_->toast(strings_->GetAppString(text));
            },
        .updateUploadedSprints =
            [this](const cloud::UploadedSprints& summary) {
                // Without a bsSession in the state the summary is dropped; nothing keeps it for a
                // session that starts later.
                if (state_.bsSession) state_.bsSession->updateUploadedSprints(summary.toJson());
            },
        .onNetworkError = [this] { onGatewayTransportFailure(); },
    });
    // Only constructed here. The list itself is filled by patterns_->init() in loadModules, so
    // code that runs earlier must not count on patterns being there.
    patterns_ = std::make_unique<training::Patterns>(
        training::Patterns::Deps{.storage = p.storage(), .scheduler = p.scheduler()});
    // Has to exist before orvell_ is used: the headband object's four audio lambdas call it
    // without asking whether it is there. The destructor keeps the same rule by resetting orvell_
    // first.
    audioLib_ = std::make_unique<AudioLib>(
        AudioLib::Deps{.audio = p.audio(), .scheduler = p.scheduler(), .state = state_, .settings = *settings_});

    // The slots in state_ let modules that know the state, but not App, reach these methods. The
    // handles that install returns are kept in hooks_.
    hooks_.push_back(state_.exitApp.install([this] { exitApp(); }));
    // The gateway was made a few lines up, so the test matters during teardown, when gateway_ is
    // already empty while this slot may still be called.
    hooks_.push_back(state_.refreshToken.install([this] {
        if (gateway_) gateway_->refreshToken();
    }));
    // Builds fresh cloudDeps for each record, so an upload works with the modules as they are at
    // that moment. recordError looks at whether this slot is set to choose between uploading and
    // writing to the device, so it is installed before the dispatcher's error sink below.
    hooks_.push_back(state_.uploadErrorLog.install(
        [this](const QJsonObject& record) { utils::uploadErrorLog(cloudDeps(), record); }));
    // The headband object's alerts and pairing overlay are modules made when
    // the modules load: its entries look them up when they run, and do nothing before.
    orvell_ = std::make_unique<headband::Orvell>(headband::Orvell::Deps{
        .scheduler = p.scheduler(),
        .plugin = p.orvBluetooth(),
        .state = state_,
        .settings = *settings_,
        .strings = *strings_,
        .isSimulator = p.options().simulator,
        .isAndroid = p.device().facts().platform == QLatin1String("android"),
        .showAlert = [this](const headband::AlertRequest& request) -> std::shared_ptr<headband::AlertView> {
            // Before the toolkit is loaded the headband object gets a null view back, so its code
            // must cope with an alert that has no view.
            if (!toolkit_) return nullptr;
            return headband::toolkitAlerts(*toolkit_, platform_->display())(request);
        },
        .showNativeAlert =
            [this](const QString& title, const QString& message, const QStringList& buttons,
                   std::function<void(int)> done) {
                // Passes on just the index of the pressed button from the native event. An empty
                // done is allowed and means that nobody waits for the answer.
                platform_->nativeAlerts().showNativeAlert(title, message, buttons,
                                                          [done = std::move(done)](const plat::NativeAlertEvent& e) {
                                                              if (done) done(e.index);
                                                          });
            },
        .openAppSettings = [this] { platform_->device().openUrl(QUrl(QString::fromLatin1(kAppSettingsUrl))); },
        .playAudio = [this](double value) { audioLib_->playAudio(value); },
        .playCohoBeepSound = [this](int percent) { audioLib_->playCohoBeepSound(percent); },
        .pauseAllAudio = [this] { audioLib_->pauseAll(); },
        .resumeAllAudio = [this] { audioLib_->resumeAll(); },
        .showPairingOverlay =
            [this] {
                if (pairing_) pairing_->show();
            },
        .hidePairingOverlay =
            [this] {
                if (pairing_) pairing_->hide();
            },
    });
    // Errors the dispatcher reports go to recordError. The lambda holds this, which is why the
    // destructor takes the sink away before anything else.
    p.dispatcher().setErrorSink([this](const QString& where, const QString& what) { recordError(where, what); });

    // The connectivity checks answer from the reachability state, kept fresh
    // in the background by probing the configured address; without one the
    // state stays unreachable.
    const QString probeUrl = config_.text(QString::fromLatin1(cloud::ServiceConfig::kConnectivityProbeUrlKey)).trimmed();
    // The address was trimmed above, so one made of blanks counts as not set.
    // onGatewayTransportFailure relies on the same rule: it takes an empty probeUrl to mean that
    // no probe will ever answer.
    if (!probeUrl.isEmpty()) {
        p.reachability().setProbeUrl(probeUrl);
        p.reachability().start();
    }
}

// The resets are written out because their order matters and the order of the member declarations
// would not show it. unique_ptr::reset empties the pointer before it deletes the object, so a
// lambda that tests its module, such as the toast, already finds it gone while that module's
// destructor runs.
App::~App() {
    // Callbacks that run while the modules go down must not reach a half-gone app.
    platform_->dispatcher().setErrorSink({});
    // An id of 0 means no listener is registered. The removal goes through platform_, so it has to
    // come before platform_ is reset.
    if (systemListenerId) platform_->device().removeSystemListener(systemListenerId);
    // Goes before chords_, since the player holds a raw pointer to it. The same reason puts
    // pillars_ before serverPillars_ and blobStore_, serverUser_ before cloudAuth_, and
    // adminDialogs_ before serverForms_.
    studyPlayer_.reset();
    chords_.reset();
    pillars_.reset();
    drovana_.reset();
    oneSignal_.reset();
    serverSettings_.reset();
    serverUser_.reset();
    cloudAuth_.reset();
    serverSession_.reset();
    adminDialogs_.reset();
    serverForms_.reset();
    serverPillars_.reset();
    blobStore_.reset();
    meditationLib_.reset();
    breathLib_.reset();
    // Goes while audioLib_, pairing_ and toolkit_ still exist, because the headband object's
    // lambdas reach all three.
    orvell_.reset();
    audioLib_.reset();
    sessionArchive_.reset();
    // Goes before studySettings_, which its createSettings and destroySettings lambdas call
    // directly.
    brastelStudy_.reset();
    studySettings_.reset();
    thresholdPopup_.reset();
    enterName_.reset();
    configEditor_.reset();
    home_.reset();
    pageHelp_.reset();
    assessment_.reset();
    protocolPopup_.reset();
    shakeToPair_.reset();
    pairing_.reset();
    busy_.reset();
    toolkit_.reset();
    patterns_.reset();
    chartImages_.reset();
    gateway_.reset();
    dropboxapi_.reset();
    // state_ outlives the settings record, so the borrowed pointer is cleared first; otherwise it
    // would point at a deleted object while the platform goes down.
    state_.settingsData = nullptr;
    settings_.reset();
    // Comes after the modules above, which were given references to its http, scheduler, storage
    // and other services.
    platform_.reset();
}

// A snapshot by value: a later change of globals_ reaches the toolkit when applyDisplayGlobals
// builds a new one. loadModules uses the same function, so the toolkit starts with the same fields
// that an update sets.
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
    // With no probe address configured the host is empty here.
    c.connectivityHost = probe.host();
    // port(80) gives the port written in the address, or 80 when none is written, whatever the
    // scheme: an address with :8443 gives 8443, one without a port gives 80.
    c.connectivityPort = quint16(probe.port(80));
    return c;
}

// Hands changed display values to the modules that take them after construction. Each is tested,
// so a call before loadModules does nothing. The pages that received font and bar heights in their
// Deps, such as breathLib_ and drovana_, are not updated here.
void App::applyDisplayGlobals() {
    if (toolkit_) toolkit_->setConfig(toolkitConfig());
    if (busy_) busy_->setAppBuild(globals_.appBuild);
    if (protocolPopup_) protocolPopup_->setLayout({.isiPad = globals_.isiPad, .isAndroid = globals_.isAndroid,
                                                   .bottomBarHeight = globals_.bottomBarHeight});
    if (home_) home_->setLayout(homeLayout());
}

// Used both for the home page's Deps and for later updates, so a field added here reaches both.
assessments::HomeLib::Layout App::homeLayout() const {
    return {.topBarHeight = globals_.topBarHeight,
            .bottomBarHeight = globals_.bottomBarHeight,
            .fontName = globals_.font(),
            .isiPad = globals_.isiPad};
}

// The order of construction is the order of need: a module passed as a reference or as a raw
// pointer must have been made above its user. Modules that are made further down are reached
// through lambdas that look them up at the call. Keep this in mind when moving a block.
void App::loadModules() {
    // toolkit_ doubles as the sign that the modules are loaded. A second call would otherwise
    // replace modules that others still hold references to, and install the hooks below twice.
    if (toolkit_) return;
    plat::Platform& p = *platform_;
    toolkit_ = std::make_unique<tavrik::TavrikLib>(tavrik::TavrikLib::Deps{.platform = p,
                                                                          .state = state_,
                                                                          .settings = *settings_,
                                                                          .strings = *strings_,
                                                                          .reachability = &p.reachability(),
                                                                          .config = toolkitConfig()});
    busy_ = std::make_unique<ActivityIndicator>(
        ActivityIndicator::Deps{.platform = p, .fontName = globals_.fontName, .appBuild = globals_.appBuild});

    // The pairing overlay opens and closes with the plugin's pairing mode;
    // both overlays hide the main screen's bottom bar while they are up.
    auto bottomBar = [this](bool visible) { toolkit_->setVisibleGlobalGrp(visible); };
    // The device list is read from the headband object when the popup asks for it, so the popup
    // sees the list as it is then and not as it was at load time.
    pairing_ = std::make_unique<headband::SelectOrvellPopup>(
        headband::SelectOrvellPopup::Deps{.display = p.display(),
                                          .scheduler = p.scheduler(),
                                          .scenes = p.scenes(),
                                          .storage = p.storage(),
                                          .plugin = p.orvBluetooth(),
                                          .state = state_,
                                          .strings = *strings_,
                                          .keyboard = &p.keyboard(),
                                          .deviceListCsv = [this] { return orvell_->deviceListCsv; },
                                          .setVisibleGlobalGrp = bottomBar});
    shakeToPair_ = std::make_unique<headband::ShakeToPairPopup>(headband::ShakeToPairPopup::Deps{
        .display = p.display(), .scenes = p.scenes(), .state = state_, .setVisibleGlobalGrp = bottomBar});
    // The pattern list: the stored one, or the factory presets on a first start.
    patterns_->init();
    // Made after patterns_->init(), as are the other modules here that take the patterns, so they
    // find the list filled. isSampling is a lambda because the value changes while the popup
    // lives.
    protocolPopup_ = std::make_unique<training::SelectTrainingProtocolPopup>(training::SelectTrainingProtocolPopup::Deps{
        .display = p.display(),
        .scheduler = p.scheduler(),
        .scenes = p.scenes(),
        .state = state_,
        .settings = *settings_,
        .strings = *strings_,
        .patterns = *patterns_,
        .toolkit = *toolkit_,
        .isSampling = [this] { return orvell_->isSampling; },
    });
    // The Deps carry no layout, so it is set right after construction. applyDisplayGlobals sends
    // the same three fields; keep the two in step.
    protocolPopup_->setLayout({.isiPad = globals_.isiPad, .isAndroid = globals_.isAndroid,
                               .bottomBarHeight = globals_.bottomBarHeight});
    sessionArchive_ = std::make_unique<settings::SessionArchive>(settings::SessionArchive::Deps{
        .storage = p.storage(),
        .scheduler = p.scheduler(),
        .device = p.device(),
        .toolkit = toolkit_.get(),
        .busy = busy_.get(),
        .isSampling = [this] { return orvell_->isSampling; },
        .isAndroid = p.device().facts().platform == QLatin1String("android"),
        .archiveMailAddress = config_.text(QStringLiteral("archiveMailAddress")).trimmed(),
    });

    // The assessment run and the home page that starts it.
    assessment_ = std::make_unique<assessments::Assessment>(assessments::Assessment::Deps{
        .platform = p,
        .state = state_,
        .settings = *settings_,
        .patterns = *patterns_,
        .orvell = *orvell_,
        .dropbox = *dropboxapi_,
        .busy = busy_.get(),
        // The breathing and interventions pages keep their run fields themselves.
        .setPageDuration =
            [this](const QString& page, int seconds) {
                // The page code picks the target: "BT" writes to breathLib_, "MT" to
                // meditationLib_, and another code changes nothing. Both pages are made further
                // down in this function, hence the lookup and the null test at the call.
                if (page == QLatin1String("BT") && breathLib_) breathLib_->sessionDuration = seconds;
                if (page == QLatin1String("MT") && meditationLib_) meditationLib_->sessionDuration = seconds;
            },
        .setKeepGoing =
            [this](const QString& page, int keepGoing) {
                // Same codes as above but other fields: the value goes to breathingDuration or
                // playMediaDuration, not to sessionDuration.
                if (page == QLatin1String("BT") && breathLib_) breathLib_->breathingDuration = keepGoing;
                if (page == QLatin1String("MT") && meditationLib_) meditationLib_->playMediaDuration = keepGoing;
            },
        // The legacy form service answers only with a layout; its own toasts tell the rest.
        .getFormLayout =
            [this](const QString& name, std::function<void(const QJsonObject&)> done) {
                // serverForms_ is made later, in loadPageModules. Without it, as after a failed
                // reply or one that is no JSON object, done is not called, so the assessment must
                // not depend on a call back to go on.
                if (!serverForms_) return;
                serverForms_->getFormLayout(name, [done = std::move(done)](const server::FormReply& reply) {
                    if (reply.ok && reply.responseObject.isObject()) done(reply.responseObject.toObject());
                });
            },
    });
    pageHelp_ = std::make_unique<assessments::PageHelp>(assessments::PageHelp::Deps{.scenes = p.scenes()});
    // Takes the assessment by reference, so it has to follow it. The connection test and the page
    // help are lambdas that look their module up at each call.
    home_ = std::make_unique<assessments::HomeLib>(assessments::HomeLib::Deps{
        .platform = p,
        .state = state_,
        .settings = *settings_,
        .strings = *strings_,
        .orvell = *orvell_,
        .assessment = *assessment_,
        .random = random_,
        .toolkit = toolkit_.get(),
        .downloadAdminUsers =
            [this](std::function<void(const AdminUsers*)> done) { utils::downloadAdminUsers(cloudDeps(), std::move(done)); },
        .isConnection = [this] { return toolkit_ && toolkit_->isConnection(); },
        .showPageHelp =
            [this](const QString& title, const QString& file) {
                if (pageHelp_) pageHelp_->show(title, file);
            },
        .layout = homeLayout(),
    });
    // The training pages: they install the main screen's page slots, and
    // their configuration and catalogue load now.
    const QString font = globals_.font();
    // cloudDeps is passed as a function, not as a finished struct: each call builds a new set from
    // the app as it is then.
    breathLib_ = std::make_unique<pages::BreathLib>(pages::BreathLib::Deps{
        .platform = p,
        .state = state_,
        .settings = *settings_,
        .dropbox = *dropboxapi_,
        .toolkit = *toolkit_,
        .isSampling = [this] { return orvell_->isSampling; },
        .cloudDeps = [this] { return cloudDeps(); },
        .portalAddress = config_.text(QStringLiteral("portalHost")),
        .layout = {.fontName = font, .topBarHeight = globals_.topBarHeight, .bottomBarHeight = globals_.bottomBarHeight},
    });
    meditationLib_ = std::make_unique<pages::MeditationLib>(pages::MeditationLib::Deps{
        .platform = p,
        .state = state_,
        .dropbox = *dropboxapi_,
        .toolkit = *toolkit_,
        .busy = *busy_,
        .isSampling = [this] { return orvell_->isSampling; },
        .layout = {.fontName = font,
                   .topBarHeight = globals_.topBarHeight,
                   .bottomBarHeight = globals_.bottomBarHeight,
                   .isSimulator = globals_.isSimulator},
    });
    goNogoTest_ = std::make_unique<pages::GoNoGoTest>(pages::GoNoGoTest::Deps{
        .platform = p,
        .state = state_,
        .playErrorSound = [this] { audioLib_->playErrorSound(); },
        .fontName = font,
        .isiPad = globals_.isiPad,
    });
    enterSudScore_ = std::make_unique<reports::EnterSudScore>(reports::EnterSudScore::Deps{
        .platform = p, .state = state_, .toolkit = *toolkit_, .fontName = font, .isiPad = globals_.isiPad});
    // What an assessment run asks of the two pages.
    hooks_.push_back(state_.setBreathConfig.install([this](const QJsonObject& c) {
        if (breathLib_) breathLib_->setBreathConfig(c);
    }));
    hooks_.push_back(state_.setCurrentMedia.install([this](const QString& id) {
        if (meditationLib_) meditationLib_->setCurrentMedia(id);
    }));
    // Unlike the two slots above, this one has a caller waiting for an answer. Without the page it
    // answers false at once, so an assessment run is not left hanging.
    hooks_.push_back(state_.makeSureMediaIsAvailable.install([this](const QString& id, std::function<void(bool)> done) {
        if (meditationLib_) meditationLib_->makeSureMediaIsAvailable(id, std::move(done));
        else if (done) done(false);
    }));
    enterName_ = std::make_unique<training::EnterNamePopup>(training::EnterNamePopup::Deps{
        .display = p.display(),
        .scheduler = p.scheduler(),
        .scenes = p.scenes(),
        .keyboard = p.keyboard(),
        .state = state_,
        .settings = *settings_,
        .strings = *strings_,
        .patterns = *patterns_,
        .toolkit = *toolkit_,
    });
    thresholdPopup_ = std::make_unique<training::ThresholdPopup>(training::ThresholdPopup::Deps{
        .display = p.display(),
        .scheduler = p.scheduler(),
        .scenes = p.scenes(),
        .storage = p.storage(),
        .state = state_,
        .toolkit = *toolkit_,
        .fontName = globals_.font(),
    });
    // Has to come after toolkit_, busy_ and the filled patterns_, which the page modules take by
    // reference.
    loadPageModules();
    loadStudyModules();
}

// The blob store, the legacy pillars and forms calls and the pages of the
// aquarium game and the lifestyle pillars, which install their hosted-page
// slots for the main screen.
void App::loadPageModules() {
    plat::Platform& p = *platform_;
    // First of this group because pillars_ below takes it by reference, together with
    // serverPillars_.
    blobStore_ = std::make_unique<cloud::serverAzureFile>(
        cloud::serverAzureFile::Deps{.http = p.http(), .scheduler = p.scheduler(), .config = config_});
    serverPillars_ = std::make_unique<server::serverPillars>(server::serverPillars::Deps{
        .platform = p,
        .state = state_,
        .settings = *settings_,
        .config = config_,
        .toolkit = toolkit_.get(),
        .cloudDeps = [this] { return cloudDeps(); },
    });
    // The start of a chain: adminDialogs_ takes a pointer to these forms, and configEditor_ takes
    // a reference to the dialogs, so the three must be made in this order.
    serverForms_ = std::make_unique<server::serverForms>(server::serverForms::Deps{
        .platform = p, .state = state_, .settings = *settings_, .config = config_, .toolkit = toolkit_.get()});
    adminDialogs_ = std::make_unique<assessments::AdminDialogs>(assessments::AdminDialogs::Deps{
        .platform = p,
        .state = state_,
        .toolkit = *toolkit_,
        .busy = *busy_,
        .cloudDeps = [this] { return cloudDeps(); },
        .forms = serverForms_.get(),
        .strings = strings_.get(),
        .layout = {.fontName = globals_.font(),
                   .isiPad = globals_.isiPad}});
    configEditor_ = std::make_unique<assessments::AssessmentConfig>(assessments::AssessmentConfig::Deps{
        .platform = p,
        .state = state_,
        .settings = *settings_,
        .strings = *strings_,
        .patterns = *patterns_,
        .toolkit = *toolkit_,
        .busy = *busy_,
        .dialogs = *adminDialogs_,
        .cloudDeps = [this] { return cloudDeps(); },
        .layout = {.topBarHeight = globals_.topBarHeight,
                   .bottomBarHeight = globals_.bottomBarHeight,
                   .fontName = globals_.font(),
                   .isiPad = globals_.isiPad},
    });
    // facts is a function, so sessionFacts runs when a session ends and reads the values of that
    // moment. Passing the struct itself would freeze the values of load time.
    serverSession_ = std::make_unique<server::serverSession>(server::serverSession::Deps{
        .platform = p,
        .state = state_,
        .settings = *settings_,
        .config = config_,
        .uploadCsv = [this](const QString& csv,
                            const QString& folder) { utils::uploadCsvFileToDropBox(cloudDeps(), csv, folder, true); },
        .uploadCommsLog =
            [this](const QString& name) {
                // Uploads from the Documents folder under the same file name: a log called a.txt
                // goes to /commsLog/a.txt.
                dropboxapi_->upload(name, plat::Folder::Documents, QStringLiteral("/commsLog/") + name);
            },
        .errorLog = [this](QJsonObject record) { utils::uploadErrorLog(cloudDeps(), std::move(record)); },
        .facts = [this] { return sessionFacts(); },
        .isSampling = [this] { return orvell_ && orvell_->isSampling; },
        .connectionTest = [this] { return toolkit_->isConnection(); },
        .toolkit = toolkit_.get(),
    });
    // Made before serverUser_, which receives a raw pointer to it.
    cloudAuth_ = std::make_unique<server::firebaseLib>(
        server::firebaseLib::Deps{.state = state_, .settings = *settings_, .isSimulator = globals_.isSimulator});
    serverUser_ = std::make_unique<server::serverUser>(server::serverUser::Deps{
        .platform = p,
        .state = state_,
        .settings = *settings_,
        .config = config_,
        .toolkit = toolkit_.get(),
        .cloudAuth = cloudAuth_.get(),
        .isSimulator = globals_.isSimulator,
        .isAndroid = globals_.isAndroid,
    });
    serverSettings_ = std::make_unique<server::serverSettings>(server::serverSettings::Deps{
        .platform = p, .state = state_, .settings = *settings_, .config = config_, .toolkit = toolkit_.get()});
    oneSignal_ = std::make_unique<server::oneSignal_lib>(server::oneSignal_lib::Deps{.config = config_});
    const QString font = globals_.font();
    // isSampling and frequencyBandDataStr are read from the headband object at each call, so the
    // game follows the live band values.
    drovana_ = std::make_unique<pages::DrovanaLib>(pages::DrovanaLib::Deps{
        .platform = p,
        .state = state_,
        .settings = *settings_,
        .strings = *strings_,
        .random = random_,
        .toolkit = toolkit_.get(),
        .isSampling = [this] { return orvell_->isSampling; },
        .frequencyBandDataStr = [this] { return orvell_->frequencyBandDataStr; },
        .layout = {.topBarHeight = globals_.topBarHeight,
                   .bottomBarHeight = globals_.bottomBarHeight,
                   .fontName = font,
                   .isiPhoneX = globals_.isiPhoneX,
                   .originOffsetY = globals_.topInset},
    });
    pillars_ = std::make_unique<pages::PillarsLib>(pages::PillarsLib::Deps{
        .platform = p,
        .state = state_,
        .settings = *settings_,
        .strings = *strings_,
        .serverPillars = *serverPillars_,
        .blobStore = *blobStore_,
        .fileStore = *dropboxapi_,
        .cloudDeps = [this] { return cloudDeps(); },
        .toolkit = toolkit_.get(),
        .layout = {.topBarHeight = globals_.topBarHeight,
                   .bottomBarHeight = globals_.bottomBarHeight,
                   .fontName = font,
                   .isiPad = globals_.isiPad},
    });
}

// What the session completion summary reads of the main screen and the
// training pages at the moment a session ends from outside.
server::SessionFacts App::sessionFacts() {
    // Facts of a module that is not there keep the defaults of SessionFacts; the caller gets no
    // sign of which ones were really read.
    server::SessionFacts f;
    f.patternName = state_.currentPattern.name;
    // The cast gives null when the main scene does not exist or is not a ChartScreen, and the
    // chart's facts are then skipped.
    if (auto* chart = dynamic_cast<training::ChartScreen*>(
            platform_->scenes().getScene(QString::fromLatin1(startup::kMainSceneName)))) {
        f.csvFile = chart->csvFileName();
        f.rewardPercent = chart->scores().rewardPercent;
        f.rewardTime = chart->rewardTime();
        f.sessionID = chart->sessionCounter();
        // An empty text is put in front, so the band values start at index 1: values 4 and 7
        // become "", "4", "7".
        f.lastValues = QStringList{QString()} + chart->lastBandValues();
        f.rewardCount = chart->scores().episodeCount;
    }
    if (breathLib_) {
        // rythmValues holds one breath in order: in, hold, out, hold. With 4, 7, 8, 0 the facts
        // read inhale 4, inhaleHold 7, exhale 8 and exhaleHold 0.
        f.inhale = breathLib_->rythmValues[0];
        f.inhaleHold = breathLib_->rythmValues[1];
        f.exhale = breathLib_->rythmValues[2];
        f.exhaleHold = breathLib_->rythmValues[3];
        f.breathRate = breathLib_->BreathRate;
        f.guidedState = breathLib_->guidedState;
        f.breathingSeconds = breathLib_->sessionTimeCounter;
    }
    if (meditationLib_) {
        f.interventionName = meditationLib_->selectedInterventionMedia;
        f.interventionSeconds = meditationLib_->sessionCounter;
    }
    if (drovana_) {
        f.gameTime = drovana_->gameTime;
        f.gameScore = drovana_->totalScore;
    }
    return f;
}

// The research study: its page on the main screen.
void App::loadStudyModules() {
    plat::Platform& p = *platform_;
    const QString font = globals_.font();
    // Made before brastelStudy_, whose lambdas call it without a null test.
    studySettings_ = std::make_unique<study::StudySettingsPopup>(study::StudySettingsPopup::Deps{
        .platform = p,
        .state = state_,
        .settings = *settings_,
        .uploadSessionData =
            [this](const std::optional<QJsonObject>& payload, std::function<void()> done) {
                gateway_->uploadSessionData(payload, std::move(done));
            },
        .showBusy = [this] { if (busy_) busy_->start(); },
        .hideBusy = [this] { if (busy_) busy_->stop(); },
        .exportFile = [this](const QString& name) { utils::exportFileToDevice(platform_->device(), platform_->storage(), name); },
        .topBarHeight = globals_.topBarHeight,
        .font = font,
    });
    // The study page and the player need each other, so neither can get the other as a finished
    // object. The page is made first and looks up studyPlayer_ at each call; the player's lambdas
    // further down look up brastelStudy_ the same way.
    brastelStudy_ = std::make_unique<study::BrastelStudy>(study::BrastelStudy::Deps{
        .platform = p,
        .state = state_,
        .settings = *settings_,
        .toolkit = toolkit_.get(),
        .openPlayer =
            [this](int session, int sprint, bool resumed, int seconds) {
                if (studyPlayer_) studyPlayer_->brastel_study_popup(session, sprint, resumed, seconds);
            },
        .playerBackArrow =
            [this] {
                if (studyPlayer_) studyPlayer_->onBackArrow();
            },
        .createSettings =
            [this](plat::Group& into) -> plat::Group* {
                // create() may return null. Then nothing is inserted and the page receives the
                // null; otherwise the new group becomes a child of the page's own group.
                plat::Group* g = studySettings_->create();
                if (g) into.insert(g);
                return g;
            },
        .destroySettings = [this] { studySettings_->destroy(brastelStudy_.get()); },
        .font = globals_.font(),
    });
    // Made before the player, which keeps a raw pointer to it.
    chords_ = std::make_unique<study::MidiFeedbackPlayer>(study::MidiFeedbackPlayer::Deps{
        .audio = p.audio(),
        .scheduler = p.scheduler(),
        .settings = *settings_,
        .platform = p.device().facts().platformName,
    });
    studyPlayer_ = std::make_unique<study::BrastelStudyPopup>(study::BrastelStudyPopup::Deps{
        .platform = p,
        .state = state_,
        .settings = *settings_,
        .toolkit = toolkit_.get(),
        .chords = chords_.get(),
        .busy = busy_.get(),
        .upload = [this](const std::optional<QJsonObject>& payload) { gateway().uploadSessionData(payload); },
        .studyGroup = [this]() -> plat::Group* { return brastelStudy_ ? brastelStudy_->group() : nullptr; },
        .showStudyGroup =
            [this] {
                if (brastelStudy_) brastelStudy_->showStudyGroup();
            },
        .hideStudyGroup =
            [this] {
                if (brastelStudy_) brastelStudy_->hideStudyGroup();
            },
        .updateProgress =
            [this] {
                if (brastelStudy_) brastelStudy_->updateProgress();
            },
        .mediaList = config_.text(QLatin1String(study::BrastelStudyPopup::kMediaListKey)).trimmed(),
        .mediaBaseUrl = config_.text(QLatin1String(study::BrastelStudyPopup::kMediaBaseUrlKey)).trimmed(),
        .font = globals_.font(),
        .topBarHeight = globals_.topBarHeight,
    });
}

void App::onGatewayTransportFailure() {
    // Set directly, before the test for a probe address, so the app counts as offline at once in
    // both cases.
    state_.isConnection = false;
    plat::Reachability& reach = platform_->reachability();
    // Without a probe address the app reads as offline anyway.
    if (reach.probeUrl().isEmpty()) return;
    // Offline until a probe says otherwise: its answer changes the state
    // back, and the toolkit's listener sets isConnection from it.
    reach.setReachable(false);
    // One recheck serves a burst of failures. The pending timer is left alone rather than
    // restarted, so the probe comes kRecheckAfterFailureMs after the first failure, and a steady
    // row of failures cannot keep pushing it back.
    if (recheck_ && scope_.isActive(recheck_)) return;
    recheck_ = scope_.performWithDelay(kRecheckAfterFailureMs, [this] {
        // Cleared before the probe, so a failure that arrives from here on schedules a recheck of
        // its own.
        recheck_ = {};
        platform_->reachability().probeNow();
    });
}

// The flag is set before the handler runs, so code the handler calls can already see it. Without a
// handler the flag alone records the request.
void App::exitApp() {
    exitRequested_ = true;
    if (exitHandler_) exitHandler_();
}

// Gives a new struct by value, but its UI lambdas hold this and its services belong to the app, so
// a copy must not be used after the app is gone.
utils::CloudDeps App::cloudDeps() {
    plat::Platform& p = *platform_;
    // The UI entries look the modules up when they run: deps made before the
    // modules load still reach them.
    utils::CloudUi ui;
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
        // value() gives an empty text past the end of the list, so an alert with one line leaves
        // message2 empty. Lines after the second are not shown.
        o.message1 = alert.lines.value(0);
        o.message2 = alert.lines.value(1);
        // The toolkit's alert takes two buttons at most from here: an empty list gives a single
        // "Ok", and Yes, No, Later gives Yes and No.
        o.button1 = alert.buttons.value(0, QStringLiteral("Ok"));
        if (alert.buttons.size() > 1) o.button2 = alert.buttons.at(1);
        o.largeText = alert.largeText;
        o.warning = alert.warning;
        o.placement = alert.position;
        o.fitToText = alert.fitToText;
        // Dividing by 1000.0 keeps the fraction: 2500 ms becomes 2.5 s, where a whole-number
        // division would give 2.
        o.autoCloseSeconds = alert.autoCloseMs / 1000.0;
        // The toolkit calls back once per alert, by a button or by the automatic close.
        if (onClose) o.onComplete = [onClose = std::move(onClose)](const tavrik::ButtonRelease&) { onClose(); };
        toolkit_->showAlert(o);
    };
    return utils::CloudDeps{.fileStore = *dropboxapi_,
                            .storage = p.storage(),
                            .scheduler = p.scheduler(),
                            .timers = scope_,
                            .state = state_,
                            .strings = strings_.get(),
                            .isSimulator = globals_.isSimulator,
                            .ui = std::move(ui)};
}

// An error goes three ways: to the log, to errorRecords_ in memory, and then either to the upload
// slot or to a file on the device. The copy in memory is taken before the extra fields are added,
// so it holds just the place and the text.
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
    // The version and the device are added for the local file alone; a record handed to the upload
    // slot leaves here without them.
    record.insert(QStringLiteral("appVersion"), state_.versionNo);
    record.insert(QStringLiteral("device"), state_.deviceInfo);
    platform_->storage().saveTable(record, QStringLiteral("errorLog.json"));
}
