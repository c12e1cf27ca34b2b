#include "app/app_runner.h"

#include "app/App.h"
#include "app/main.h"
#include "assessments/pageHelp.h"
#include "core/settingsData.h"
#include "platform/automation.h"
#include "reports/endSessionReport.h"
#include "pages/drovana_settings_popup.h"
#include "reports/newCalendarView.h"
#include "reports/report_screen.h"
#include "server/login_popup.h"
#include "server/logout_popup.h"
#include "server/medical_popup.h"
#include "server/privacy_popup.h"
#include "server/registration_popup.h"
#include "settings/onBoarding.h"
#include "settings/settings_popup.h"
#include "training/chart_screen.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace app {

namespace {

QStringList deviceNames() { return plat::devicePresetNames(); }

void addOptions(QCommandLineParser& p) {
    p.setApplicationDescription(QStringLiteral("Solvane neurofeedback training."));
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    p.addOptions({
        {QStringLiteral("help"), QStringLiteral("Show this help.")},
        {QStringLiteral("offscreen"), QStringLiteral("Run without a window, on virtual time (needs --script).")},
        {QStringLiteral("script"), QStringLiteral("Run the automation script FILE."), QStringLiteral("FILE")},
        {QStringLiteral("documents"), QStringLiteral("Use DIR as the documents folder."), QStringLiteral("DIR")},
        {QStringLiteral("resources"), QStringLiteral("Use DIR as the resource folder."), QStringLiteral("DIR")},
        {QStringLiteral("device"), QStringLiteral("Act as the device NAME: %1.").arg(deviceNames().join(QStringLiteral(", "))),
         QStringLiteral("NAME")},
        {QStringLiteral("config"), QStringLiteral("Read the run's configuration from FILE."), QStringLiteral("FILE")},
        {QStringLiteral("export"), QStringLiteral("Put the desktop's file exports into DIR."), QStringLiteral("DIR")},
        {QStringLiteral("simulator"), QStringLiteral("Run as in the simulator (an inert headband plugin).")},
        {QStringLiteral("headband-sim"), QStringLiteral("Set a knob of the simulated headband (repeatable)."),
         QStringLiteral("KNOB=VALUE")},
    });
}

} // namespace

QString usageText() {
    QCommandLineParser p;
    addOptions(p);
    return p.helpText();
}

std::optional<RunOptions> parseCommandLine(const QStringList& args, QString* error) {
    QCommandLineParser p;
    addOptions(p);
    if (!p.parse(args)) {
        *error = p.errorText();
        return std::nullopt;
    }
    if (!p.positionalArguments().isEmpty()) {
        *error = QStringLiteral("Unexpected argument '%1'.").arg(p.positionalArguments().first());
        return std::nullopt;
    }
    RunOptions o;
    o.help = p.isSet(QStringLiteral("help"));
    plat::PlatformOptions& po = o.platform;
    po.offscreen = p.isSet(QStringLiteral("offscreen"));
    po.virtualTime = po.offscreen;
    po.simulator = p.isSet(QStringLiteral("simulator"));
    po.documentsDir = p.value(QStringLiteral("documents"));
    po.resourcesDir = p.value(QStringLiteral("resources"));
    o.script = p.value(QStringLiteral("script"));
    po.configFile = p.value(QStringLiteral("config"));
    if (p.isSet(QStringLiteral("export"))) po.exportDir = QFileInfo(p.value(QStringLiteral("export"))).absoluteFilePath();

    if (p.isSet(QStringLiteral("device"))) {
        const QString name = p.value(QStringLiteral("device")).toLower();
        if (!deviceNames().contains(name)) {
            *error = QStringLiteral("Unknown device '%1' (known: %2).").arg(name, deviceNames().join(QStringLiteral(", ")));
            return std::nullopt;
        }
        po.device = name;
    }

    for (const QString& knob : p.values(QStringLiteral("headband-sim"))) {
        const int eq = knob.indexOf(QLatin1Char('='));
        if (eq <= 0 || eq == knob.size() - 1) {
            *error = QStringLiteral("--headband-sim needs KNOB=VALUE, not '%1'.").arg(knob);
            return std::nullopt;
        }
        po.headbandSim << knob;
    }
    if (!o.script.isEmpty() && !QFileInfo(o.script).isFile()) {
        *error = QStringLiteral("No script file '%1'.").arg(o.script);
        return std::nullopt;
    }
    if (!po.configFile.isEmpty() && !QFileInfo(po.configFile).isFile()) {
        *error = QStringLiteral("No configuration file '%1'.").arg(po.configFile);
        return std::nullopt;
    }
    if (po.offscreen && o.script.isEmpty() && !o.help) {
        *error = QStringLiteral("--offscreen needs --script FILE.");
        return std::nullopt;
    }
    return o;
}

namespace {

// What the account overlays and the legal texts need; made when one opens,
// after the start-up has loaded the toolkit.
server::OverlayDeps overlayDeps(App& app) {
    plat::Platform& p = app.platform();
    const DisplayGlobals& g = app.globals();
    return server::OverlayDeps{
        .display = p.display(),
        .scheduler = p.scheduler(),
        .scenes = p.scenes(),
        .keyboard = p.keyboard(),
        .storage = p.storage(),
        .plugin = p.orvBluetooth(),
        .state = app.state(),
        .settings = app.settings(),
        .strings = app.strings(),
        .toolkit = *app.toolkit(),
        .gateway = app.gateway(),
        .fontName = g.font(),
        .fontNameMedium = g.fontNameMedium.isEmpty() ? QStringLiteral("Lexend-Medium.ttf") : g.fontNameMedium,
        .saver = &p.saver(),
    };
}

template <typename T> void registerOverlay(App& app, const char* name) {
    app.platform().scenes().registerScene(QString::fromLatin1(name), [&app]() -> std::unique_ptr<plat::Scene> {
        if (!app.toolkit()) return nullptr;   // before the start-up's modules: nothing to show
        return std::make_unique<T>(overlayDeps(app));
    });
}

} // namespace

void registerScenes(App& app) {
    // The page help and the help bubble, opened by name over the main screen.
    auto infoLayout = [&app] {
        const DisplayGlobals& g = app.globals();
        assessments::InfoLayout l;
        l.topBarHeight = g.topBarHeight;
        if (!g.fontName.isEmpty()) l.fontName = g.fontName;
        if (!g.fontNameMedium.isEmpty()) l.fontNameMedium = g.fontNameMedium;
        l.isiPad = g.isiPad;
        return l;
    };
    app.platform().scenes().registerScene(QString::fromLatin1(assessments::PageHelpScene::kName), [&app, infoLayout] {
        return std::make_unique<assessments::PageHelpScene>(
            assessments::PageHelpScene::Deps{.platform = app.platform(), .layout = infoLayout()});
    });
    // The task form; its completion goes to the opener's callback.
    app.platform().scenes().registerScene(QString::fromLatin1(assessments::TaskFormScene::kName), [&app, infoLayout] {
        return std::make_unique<assessments::TaskFormScene>(assessments::TaskFormScene::Deps{
            .platform = app.platform(),
            .state = app.state(),
            .toolkit = *app.toolkit(),
            .forms = app.serverForms(),
            .onSubmitted =
                [&app] {
                    if (app.adminDialogs()) app.adminDialogs()->taskForm.submitted();
                },
            .strings = &app.strings(),
            .fontName = infoLayout().fontName});
    });
    app.platform().scenes().registerScene(QString::fromLatin1(assessments::HelpPopupScene::kName), [&app, infoLayout] {
        return std::make_unique<assessments::HelpPopupScene>(assessments::HelpPopupScene::Deps{
            .platform = app.platform(),
            .state = app.state(),
            .setVisibleGlobalGrp =
                [&app](bool visible) {
                    if (app.toolkit()) app.toolkit()->setVisibleGlobalGrp(visible);
                },
            .layout = infoLayout()});
    });
    registerOverlay<server::LoginPopup>(app, server::kLoginPopup);
    registerOverlay<server::RegistrationPopup>(app, server::kRegistrationPopup);
    registerOverlay<server::LogoutPopup>(app, server::kLogoutPopup);
    registerOverlay<server::PrivacyPopup>(app, server::kPrivacyPopup);
    registerOverlay<server::MedicalPopup>(app, server::kMedicalPopup);
    // The administrators' configuration editor, opened by the home page's "Config" button.
    app.platform().scenes().registerScene(QString::fromLatin1(assessments::AssessmentConfig::kName),
                                          [&app]() -> std::unique_ptr<plat::Scene> {
        if (!app.configEditor()) return nullptr;
        return std::make_unique<assessments::AssessmentConfigScene>(*app.configEditor());
    });
    app.platform().scenes().registerScene(QString::fromLatin1(startup::kMainSceneName), [&app] {
        const DisplayGlobals& g = app.globals();
        training::ChartScreen::Layout layout{.topBarHeight = g.topBarHeight,
                                             .bottomBarHeight = g.bottomBarHeight,
                                             .fontName = g.font(),
                                             .isSimulator = g.isSimulator,
                                             .isiPad = g.isiPad,
                                             .firstTimeAppOpen = g.firstTimeAppOpen};
        return std::make_unique<training::ChartScreen>(training::ChartScreen::Deps{
            .platform = app.platform(),
            .state = app.state(),
            .settings = app.settings(),
            .strings = app.strings(),
            .orvell = app.orvell(),
            .audio = app.audioLib(),
            .patterns = app.patterns(),
            .dropbox = app.dropboxapi(),
            .gateway = &app.gateway(),
            .random = app.random(),
            .toolkit = app.toolkit(),
            .busy = app.busy(),
            .protocolPopup = app.protocolPopup(),
            .showPairing =
                [&app] {
                    if (app.pairing()) app.pairing()->show();
                },
            .layout = layout,
        });
    });
    // The end-of-session report, opened by the main screen's hand-off.
    app.platform().scenes().registerScene(QString::fromLatin1(training::ChartScreen::kReportOverlayId), [&app] {
        const DisplayGlobals& g = app.globals();
        return std::make_unique<reports::EndSessionReport>(reports::EndSessionReport::Deps{
            .platform = app.platform(),
            .state = app.state(),
            .settings = app.settings(),
            .orvell = app.orvell(),
            .toolkit = app.toolkit(),
            .goNogo = app.goNogoTest(),
            .fontName = g.font(),
            .topBarHeight = g.topBarHeight,
            .bottomBarHeight = g.bottomBarHeight,
        });
    });
    // The reports history, opened by the home page's "Report" row.
    app.platform().scenes().registerScene(QString::fromLatin1(reports::ReportScreen::kName), [&app] {
        const DisplayGlobals& g = app.globals();
        return std::make_unique<reports::ReportScreen>(reports::ReportScreen::Deps{
            .platform = app.platform(),
            .state = app.state(),
            .settings = app.settings(),
            .dropbox = app.dropboxapi(),
            .charts = app.chartImages(),
            .toolkit = app.toolkit(),
            .busy = app.busy(),
            .fontName = g.font(),
            .topBarHeight = g.topBarHeight,
            .bottomBarHeight = g.bottomBarHeight,
            .isiPad = g.isiPad,
        });
    });
    // The aquarium game's level-time overlay.
    app.platform().scenes().registerScene(QString::fromLatin1(pages::DrovanaSettingsPopup::kName), [&app] {
        return std::make_unique<pages::DrovanaSettingsPopup>(pages::DrovanaSettingsPopup::Deps{
            .platform = app.platform(),
            .state = app.state(),
            .settings = app.settings(),
            .strings = app.strings(),
            .isGameRunning = [&app] { return app.drovana() && app.drovana()->isSessionRunning; },
            .setVisibleGlobalGrp = [&app](bool v) { if (app.toolkit()) app.toolkit()->setVisibleGlobalGrp(v); },
            .fontName = app.globals().font(),
        });
    });
    app.platform().scenes().registerScene(QString::fromLatin1(reports::CalendarPopup::kSceneName), [&app] {
        return std::make_unique<reports::CalendarPopup>(reports::CalendarPopup::Deps{
            .platform = app.platform(),
            .toolkit = app.toolkit(),
            .font = app.globals().font(),
        });
    });
    // The settings overlay, built afresh at each opening (the main screen's settings button).
    app.platform().scenes().registerScene(QString::fromLatin1(settings::SettingsPopup::kName),
                                          [&app]() -> std::unique_ptr<plat::Scene> {
        if (!app.toolkit() || !app.sessionArchive()) return nullptr;
        const DisplayGlobals& g = app.globals();
        return std::make_unique<settings::SettingsPopup>(settings::SettingsPopup::Deps{
            .platform = app.platform(),
            .state = app.state(),
            .settings = app.settings(),
            .strings = app.strings(),
            .orvell = app.orvell(),
            .audio = app.audioLib(),
            .patterns = app.patterns(),
            .toolkit = *app.toolkit(),
            .archive = *app.sessionArchive(),
            .supportMailAddress = app.config().text(QStringLiteral("supportMailAddress")).trimmed(),
            .fontName = g.font(),
            .isiPad = g.isiPad,
        });
    });
    // The onboarding introduction: start-up does not open it in this release.
    app.platform().scenes().registerScene(QString::fromLatin1(settings::OnBoarding::kName),
                                          [&app]() -> std::unique_ptr<plat::Scene> {
        if (!app.toolkit()) return nullptr;
        const DisplayGlobals& g = app.globals();
        return std::make_unique<settings::OnBoarding>(settings::OnBoarding::Deps{
            .platform = app.platform(),
            .settings = app.settings(),
            .toolkit = *app.toolkit(),
            .busy = app.busy(),
            .tutorials = settings::TutorialConfig::from(app.config()),
            .mainSceneName = QString::fromLatin1(startup::kMainSceneName),
            // The interventions catalogue is refreshed before the main screen opens.
            .callbackfunc =
                [&app] {
                    if (app.state().loadInterventionsMedia) app.state().loadInterventionsMedia();
                    plat::SceneManager& scenes = app.platform().scenes();
                    if (scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(settings::OnBoarding::kName))
                        scenes.hideOverlay(false, {}, 0);
                    scenes.gotoScene(QString::fromLatin1(startup::kMainSceneName), {QStringLiteral("fade"), 100});
                },
            .fontName = g.font(),
            .isiPad = g.isiPad,
            .isiPhoneX = g.isiPhoneX,
        });
    });
}

int run(const RunOptions& options) {
    AppOptions appOptions;
    appOptions.platform = options.platform;
    // A window run is the user's own: its secrets go to the desktop keychain.
    appOptions.platform.systemKeychain = !options.platform.offscreen;
    appOptions.platform.secretKeys = SettingsData::secretKeys();
    std::unique_ptr<App> made;
    try {
        made = std::make_unique<App>(std::move(appOptions));
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "solvane: %s\n", e.what());
        return 2;
    }
    App& app = *made;
    plat::Platform& platform = app.platform();
    registerScenes(app);
    startup::runStartup(app);

    plat::AutomationDriver driver(platform);
    driver.setStateProvider([&app] { return startup::stateForDump(app); });
    // `setting KEY VALUE`: a JSON value (true, 12, "text"), or else the text as it stands; saved at once.
    driver.setSettingWriter([&app](const QString& key, const QString& value, QString* why) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + value.toUtf8() + "]");
        const QJsonValue v = doc.isArray() && doc.array().size() == 1 ? doc.array().at(0) : QJsonValue(value);
        if (app.settings().set(key, v)) return true;
        *why = QStringLiteral("the settings record could not be saved");
        return false;
    });
    // The app's own exit: a script ends as at `quit`, the window closes.
    const bool offscreen = options.platform.offscreen;
    app.setExitHandler([&driver, offscreen] {
        driver.requestQuit();
        if (!offscreen) QCoreApplication::exit(0);
    });
    struct ExitHandlerGuard {
        App& app;
        ~ExitHandlerGuard() { app.setExitHandler({}); }
    } exitHandlerGuard{app};

    if (offscreen) {
        const bool ok = driver.runFile(options.script);
        return ok ? 0 : 1;
    }

    platform.openWindow();
    platform.startRealTime();
    bool scriptOk = true;
    if (!options.script.isEmpty()) {
        QTimer::singleShot(0, [&] {
            scriptOk = driver.runFile(options.script);
            if (driver.quitRequested()) QCoreApplication::exit(scriptOk ? 0 : 1);
        });
    }
    const int status = QCoreApplication::exec();
    return status != 0 ? status : (scriptOk ? 0 : 1);
}

} // namespace app
