#include "app/main.h"

#include "cloud/serviceConfig.h"
#include "core/settingsData.h"
#include "pages/drovana_lib.h"
#include "training/chart_screen.h"

#include <QJsonArray>
#include <QtDebug>

namespace startup {

namespace {

QStringList textList(const QJsonValue& v) {
    QStringList out;
    for (const QJsonValue& item : v.toArray())
        if (item.isString()) out << item.toString();
    return out;
}

bool sessionRuns(App& app) { return app.orvell().isSampling; }
bool orvellOpen(App& app) { return app.orvell().orvellOpen; }

// Steps 1 to 8: display globals, bar heights, fonts and device flags.
void setDisplayGlobals(App& app) {
    plat::Platform& p = app.platform();
    DisplayGlobals& g = app.globals();
    const plat::DeviceFacts& facts = p.device().facts();

    // 1
    g.isBetaTesting = true;
    p.device().setStatusBarHidden(true);
    // 2
    g._W = p.display().contentWidth();
    g._H = p.display().contentHeight() - p.screenOriginY();
    g.topInset = p.display().safeTop;
    g.leftInset = p.display().safeLeft;
    g.bottomInset = p.display().safeBottom;
    g.rightInset = p.display().safeRight;
    // 3
    g.topBarHeight = 35;
    g.bottomBarHeight = 50;
    g.fontName = QStringLiteral("Lexend-Regular.ttf");
    g.fontNameMedium = QStringLiteral("Lexend-Medium.ttf");
    g.AllPatternFileName = QStringLiteral("allProtocolsNew.json");
    // 4
    g.firstTimeAppOpen = true;
    g.isAndroid = g.isSimulator = g.isiPad = g.isiPhoneX = false;
    // 5
    app.deviceLog() = InertDeviceLog{};
    app.deviceLog().new_();
    // 6
    g.isAndroid = facts.platform == u"android";
    g.isSimulator = facts.environment == u"simulator";
    // 7
    if (g.isAndroid)
        p.device().setAndroidSystemUiVisibility(facts.androidApiLevel < 19 ? QStringLiteral("lowProfile")
                                                                           : QStringLiteral("immersiveSticky"));
    // 8
    app.state().curScreen = QStringLiteral("Main");
}

// Steps 9 to 13: the table store, the headband library and what it loads,
// audio channels and the string table.
void loadModules(App& app) {
    plat::Platform& p = app.platform();
    // 9: the documents folder is the table store.
    p.storage().makeFolder(QString());
    // The headband library: its object `orvell` and the modules it loads
    // are members of the app context, made with it. The toolkit and the busy
    // overlay, the pairing overlay and the shake-to-pair hint load now; the
    // toolkit migrates the legacy protocol table.
    app.loadModules();
    // 10
    app.firebaseLib() = InertFirebaseLib{};
    // 11
    p.scenes().recycleOnSceneChange = true;
    // 12: channel 1 the operant tone, channel 2 the breathing voice.
    p.audio().reserveChannels(2);
    // 13
    app.strings().setLanguage(QStringLiteral("en"));
    app.globals().language = QStringLiteral("en");
}

// Steps 14 to 20: device class and description, the plugin, the version
// text, the administrator lists and the first shared state.
void setDeviceState(App& app) {
    plat::Platform& p = app.platform();
    DisplayGlobals& g = app.globals();
    AppState& st = app.state();
    const plat::DeviceFacts& facts = p.device().facts();

    // 14
    const DeviceClass cls = deviceClass(facts.pixelWidth, facts.pixelHeight);
    g.isiPad = cls.isiPad;
    g.isiPhoneX = cls.isiPhoneX;
    const QString deviceInfo =
        appstate::deviceDescription(facts.platformName, facts.osVersion, facts.model, facts.pixelHeight);
    if (g.isiPhoneX) g.bottomBarHeight = 85;
    // 15
    st.isAssessment = true;
    st.deviceInfo = deviceInfo;
    st.libraryVersion.clear();
    st.firmwareVersion.clear();
    st.serialNumber.clear();
    // 16: the platform made the plugin: in the simulator the inert object,
    // elsewhere the headband's (on the desktop the simulated headband).
    app.orvell().orvellOpen = false;
    // 17
    st.versionNo = appstate::versionText(g.isAndroid, facts.appVersion, facts.androidVersionCode, g.isBetaTesting);
    g.appBuild = g.isAndroid ? QString::number(facts.androidVersionCode) : facts.appVersion;
    if (g.isSimulator) g.appBuild = QString::fromLatin1(kSimulatorBuild);
    // 18
    st.defaultAdminUsers = builtInAdminUsers(app.config());
    if (const auto stored = p.storage().loadTable(QString::fromLatin1(kAdminUsersFile))) {
        st.adminUsers = adminUsersFromJson(*stored);
    } else if (p.storage().exists(QString::fromLatin1(kAdminUsersFile))) {
        // Present but unreadable: the built-in lists serve, and the file,
        // which only a missing file would have us write, stays as it is.
        st.adminUsers = st.defaultAdminUsers;
        qWarning("start-up: adminUsers.json is unreadable; the built-in administrator lists are used");
    } else {
        st.adminUsers = st.defaultAdminUsers;
        if (!p.storage().saveTable(adminUsersToJson(st.adminUsers), QString::fromLatin1(kAdminUsersFile)))
            qWarning("start-up: adminUsers.json could not be written");
    }
    // 19
    st.adminUserLevel = 0;
    st.isServerReady = true;
    st.isSampling = false;
    st.isConnection = false;
    st.isServerAvailable = false;
    st.isLogin = false;
    st.session_id.reset();
    st.myDeviceName = g.isSimulator ? QString::fromLatin1(kSimulatorDeviceName) : facts.deviceName;
    st.isMenuOpen = false;
    st.sudScore = -1;
    st.sudText.clear();
    st.sessionNote.clear();
    st.fullNote.clear();
    st.configEmail.clear();
    st.startHelpPopup = st.configureHelpPopup = st.gaugeHelpPopup = nullptr;
    st.chartHelpPopup = st.pillarsHelpPopup = st.pillarsAssessHelpPopup = nullptr;
    st.formShowing = false;
    // 20
    st.totalSessionsToday = 1;
    st.myDeviceName = appstate::cleanDeviceName(st.myDeviceName);
}

// Steps 21 to 25: the settings record.
void loadSettings(App& app) {
    AppState& st = app.state();
    SettingsData& settings = app.settings();
    // Load or create, repair key by key (isZazovo forced), the one-time
    // log-out (user name, ids and every gateway token cleared), the log-in
    // state from the gateway token, and the whole save.
    const SettingsData::StartResult r = settings.loadAtStart(st.versionNo);
    if (r.existed) app.globals().firstTimeAppOpen = false;
    if (r.loggedOut) st.isLogin = false;
    if (r.isLogin) st.isLogin = true;
    if (!r.saved) qWarning("start-up: settingsData.json could not be saved");
    st.settingsData = &settings;
}

} // namespace

DeviceClass deviceClass(int pixelWidth, int pixelHeight) {
    DeviceClass c;
    if (pixelWidth <= 0 || pixelHeight <= 0) return c;
    c.pixelRatio = double(pixelHeight) / pixelWidth;
    c.isiPad = c.pixelRatio < 1.7;
    c.isiPhoneX = pixelHeight > 2000 && c.pixelRatio > 2;
    return c;
}

AdminUsers buildDefaultAdminUsers() {
    return AdminUsers{
        {QStringLiteral("admin.one@example.com"), QStringLiteral("admin.two@example.com"),
         QStringLiteral("admin.three@example.com")},
        {QStringLiteral("group.admin@example.com")},
    };
}

AdminUsers builtInAdminUsers(const cloud::ServiceConfig& config) {
    const QJsonValue v = config.values().value(QString::fromLatin1(kDefaultAdminUsersKey));
    if (!v.isObject()) return buildDefaultAdminUsers();
    return adminUsersFromJson(v.toObject());
}

AdminUsers adminUsersFromJson(const QJsonObject& record) {
    return AdminUsers{textList(record.value(QStringLiteral("level1"))), textList(record.value(QStringLiteral("level2")))};
}

QJsonObject adminUsersToJson(const AdminUsers& lists) {
    return QJsonObject{{QStringLiteral("level1"), QJsonArray::fromStringList(lists.level1)},
                       {QStringLiteral("level2"), QJsonArray::fromStringList(lists.level2)}};
}

void runStartup(App& app) {
    if (app.started()) return;
    app.markStarted();
    plat::Platform& p = app.platform();

    setDisplayGlobals(app);   // 1-8
    loadModules(app);         // 9-13
    setDeviceState(app);      // 14-20
    app.applyDisplayGlobals();
    loadSettings(app);        // 21-25

    // 26: the screen never dims or locks while the app runs.
    p.device().setIdleTimer(false);
    // 27
    app.state().currentDate = QStringLiteral("appStart");
    if (!app.systemListenerId)
        app.systemListenerId = p.device().addSystemListener([&app](plat::SystemEvent e) { onSystemEvent(app, e); });
    // 28: the interventions media module loads its catalogue (once that
    // module is part of the app it installs this hook).
    if (app.state().loadInterventionsMedia) app.state().loadInterventionsMedia();
    // The breathing pacer loads its configuration, which sets a key of the settings record.
    if (app.state().breathing.load) app.state().breathing.load();
    // 29: no introduction overlay; the file keeps its value until the next whole save.
    app.settings().setInMemory(QStringLiteral("showOnBoarding"), false);
    // 30
    if (!p.scenes().gotoScene(QString::fromLatin1(kMainSceneName), {QStringLiteral("fade"), kMainSceneFadeMs}))
        qWarning("start-up: the main screen could not be opened");
    // 31
    p.display().setBackgroundColor(13 / 255.0, 8 / 255.0, 48 / 255.0);
}

void onSystemEvent(App& app, plat::SystemEvent event) {
    AppState& st = app.state();
    SettingsData& settings = app.settings();
    plat::OrvBluetooth& plugin = app.platform().orvBluetooth();
    const bool headbandReady = settings.getBool(QStringLiteral("orvellEnabled")) && orvellOpen(app);

    switch (event) {
    case plat::SystemEvent::Suspend:
        if (sessionRuns(app)) {
            st.fullNote = QStringLiteral("Application Suspended");
            if (settings.getBool(QStringLiteral("onlineSession")) && app.state().sendSolvaneComplete) {
                const ChartVarsView chartVars = app.state().chartVars ? app.state().chartVars() : ChartVarsView{};
                app.state().sendSolvaneComplete(chartVars.sessionStartTime, chartVars.sessionTimeCounter, false, [] {});
            }
            if (st.stopSession) st.stopSession(false);
        }
        if (headbandReady) plugin.orvDisconnect();
        // The system may end a suspended app without a word: what is being
        // saved in the background reaches the disk first.
        app.platform().saver().flush();
        break;
    case plat::SystemEvent::Resume:
        if (headbandReady) {
            if (st.topbarGrp) st.topbarGrp->setVisible(true);
            plugin.orvOpen(0);
        }
        break;
    case plat::SystemEvent::Exit:
        app.platform().saver().flush();
        break;
    case plat::SystemEvent::Start:
        break;
    }
}

QJsonObject stateForDump(App& app) {
    const DisplayGlobals& g = app.globals();
    const AppState& st = app.state();
    const QJsonObject globals{
        {"_W", g._W},
        {"_H", g._H},
        {"topInset", g.topInset},
        {"leftInset", g.leftInset},
        {"bottomInset", g.bottomInset},
        {"rightInset", g.rightInset},
        {"topBarHeight", g.topBarHeight},
        {"bottomBarHeight", g.bottomBarHeight},
        {"fontName", g.fontName},
        {"fontNameMedium", g.fontNameMedium},
        {"AllPatternFileName", g.AllPatternFileName},
        {"isBetaTesting", g.isBetaTesting},
        {"firstTimeAppOpen", g.firstTimeAppOpen},
        {"isAndroid", g.isAndroid},
        {"isSimulator", g.isSimulator},
        {"isiPad", g.isiPad},
        {"isiPhoneX", g.isiPhoneX},
        {"appBuild", g.appBuild},
        {"language", g.language},
    };
    QJsonObject state = app.orvell().appStateForDump();
    const QJsonObject startState{
        {"curScreen", st.curScreen},
        {"isAssessment", st.isAssessment},
        {"deviceInfo", st.deviceInfo},
        {"versionNo", st.versionNo},
        {"defaultAdminUsers", adminUsersToJson(st.defaultAdminUsers)},
        {"adminUsers", adminUsersToJson(st.adminUsers)},
        {"adminUserLevel", st.adminUserLevel},
        {"isAdminUser", st.isAdminUser},
        {"isCognitiveMode", st.isCognitiveMode},
        {"finishingCognitiveMode", st.finishingCognitiveMode},
        {"GUID", st.GUID},
        {"startSUDScore", st.startSUDScore},
        {"isConnection", st.isConnection},
        {"isServerAvailable", st.isServerAvailable},
        {"isLogin", st.isLogin},
        {"myDeviceName", st.myDeviceName},
        {"sudScore", st.sudScore},
        {"fullNote", st.fullNote},
        {"totalSessionsToday", st.totalSessionsToday},
        {"isBreathingSession", st.isBreathingSession},
        {"isInterventionSession", st.isInterventionSession},
        {"currentDate", st.currentDate},
        // The chart page's views.
        {"curBrainTrainScreen", st.curBrainTrainScreen},
        {"bfvSessionAverage", st.bfvSessionAverage},
        {"lastHexColorOnBFV", st.lastHexColorOnBFV},
        {"neuroFlowPercent", st.neuroFlowPercent},
        {"isNeurogramFlowBoxOn", st.isNeurogramFlowBoxOn},
        {"autoBaseLine", st.autoBaseLine},
        {"isChartPageActive", st.isChartPageActive},
    };
    for (auto it = startState.begin(); it != startState.end(); ++it) state.insert(it.key(), it.value());
    QJsonObject out{
        {"globals", globals},
        {"AppState", state},
        {"orvell", app.orvell().fieldsForDump()},
        {"idleTimer", app.platform().device().idleTimerEnabled()},
        {"errors", int(app.errorRecords().size())},
        // The account as the gateway sees it (never a token).
        {"account", QJsonObject{{"isLogin", st.isLogin},
                                {"userName", app.settings().getString(QStringLiteral("userName"))},
                                {"email", app.settings().getString(QStringLiteral("email"))},
                                {"outboxLength", app.gateway().outboxLength()}}},
    };
    // The settings keys the settings overlay and the introduction change, as held in memory.
    QJsonObject settingsKeys;
    for (const char* key : {"autoScreenshot", "onlineSession", "autoGain", "showCPT", "CPTAudioFeedback", "drawFPS",
                            "neuroAudioFeedback", "DotsBars", "showMarkers", "pheno", "rewardsFeedback", "cohoFeedback",
                            "autoGainVolume", "isNewSensorSettingsOn", "lastNormalPattern", "showOnBoarding"}) {
        const QString k = QString::fromLatin1(key);
        if (app.settings().has(k)) settingsKeys.insert(k, app.settings().value(k));
    }
    out.insert(QStringLiteral("settings"), settingsKeys);
    out.insert(QStringLiteral("currentPattern"), st.currentPattern.name);
    // The names in the documents folder (the session files, archives, records).
    out.insert(QStringLiteral("documents"), QJsonArray::fromStringList(app.platform().storage().list()));
    // The main screen's session state, once it is open.
    if (auto* chart = dynamic_cast<training::ChartScreen*>(
            app.platform().scenes().getScene(QString::fromLatin1(kMainSceneName))))
        out.insert(QStringLiteral("chart"), chart->dumpState());
    // The aquarium game's fields.
    if (const pages::DrovanaLib* game = app.drovana())
        out.insert(QStringLiteral("drovana"), QJsonObject{{"isSessionRunning", game->isSessionRunning},
                                                          {"gameTime", game->gameTime},
                                                          {"totalScore", game->totalScore},
                                                          {"state", game->gameState()},
                                                          {"isDrovanaSession", app.state().isDrovanaSession}});
    // The training pages' own state.
    if (app.breathLib()) out.insert(QStringLiteral("breathing"), app.breathLib()->dumpState());
    if (app.meditationLib()) out.insert(QStringLiteral("interventions"), app.meditationLib()->dumpState());
    if (app.studyPlayer()) out.insert(QStringLiteral("studyPlayer"), app.studyPlayer()->stateJson());
    return out;
}

void openHeadbandLink(App& app) { app.orvell().initOrvell(0); }

} // namespace startup
