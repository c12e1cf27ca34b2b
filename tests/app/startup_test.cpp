// The start-up: display globals and device flags per device class, the
// device name and version text as the start-up forms them, first start
// against a stored record, suspend and resume, and the error sink.
#include "app/main.h"
#include "core/utils.h"
#include "peers/event_pump.h"
#include "peers/filestore_peer.h"
#include "support/app_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

namespace {

using plat::SystemEvent;

class StartupTest : public AppFixture {
protected:
    QJsonObject storedTable(const QString& name) {
        return app->platform().storage().loadTable(name).value_or(QJsonObject{});
    }
    QString fileText(const QString& name) {
        QFile f(QDir(documentsDir()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    AppOptions withFacts(std::function<void(plat::DeviceFacts&)> change, const QString& device = "iphone") {
        AppOptions o = options(device);
        plat::DeviceFacts facts = plat::deviceFactsFor(o.platform);
        change(facts);
        o.platform.deviceFacts = facts;
        return o;
    }
};

// --- device classes ---------------------------------------------------------

TEST_F(StartupTest, EachDeviceClassGetsItsContentAreaFlagsBarsAndDescription) {
    struct Case {
        const char* device;
        double w, h;
        bool isiPhoneX, isiPad;
        double bottomBar;
        const char* deviceInfo;   // ends in the size label (empty: a trailing blank)
    };
    const Case cases[] = {
        {"iphone", 320, 640, true, false, 85, "ios 16.7.2, iPhone "},
        {"android-tablet", 320, 512, false, true, 50, "Android 12, SM-T870 "},
        {"android-phone", 320, 320.0 * 2340 / 1080, true, false, 85, "Android 13, Pixel 4a "},
        {"ipad", 360, 480, false, true, 50, "ios 12.5.7, iPad air"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        startApp(options(c.device));
        const DisplayGlobals& g = app->globals();
        EXPECT_DOUBLE_EQ(g._W, c.w);
        EXPECT_NEAR(g._H, c.h, 1e-9);
        EXPECT_EQ(g.isiPhoneX, c.isiPhoneX);
        EXPECT_EQ(g.isiPad, c.isiPad);
        EXPECT_EQ(g.bottomBarHeight, c.bottomBar);
        EXPECT_EQ(g.topBarHeight, 35);
        EXPECT_EQ(app->state().deviceInfo, QString::fromLatin1(c.deviceInfo));
        EXPECT_EQ(g.isAndroid, QString(c.device).startsWith("android"));
    }
    // The Android phone's notch arrives as the top inset in content units (110 px at 1080 / 320).
    startApp(options("android-phone"));
    EXPECT_NEAR(app->globals().topInset, 110 / (1080 / 320.0), 1e-9);
    EXPECT_EQ(app->platform().device().androidSystemUiVisibility(), "immersiveSticky");
}

TEST_F(StartupTest, TheStartUpSetsTheFixedGlobalsAndTheFirstState) {
    startApp();
    const DisplayGlobals& g = app->globals();
    EXPECT_TRUE(g.isBetaTesting);
    EXPECT_EQ(g.fontName, "Lexend-Regular.ttf");
    EXPECT_EQ(g.fontNameMedium, "Lexend-Medium.ttf");
    EXPECT_EQ(g.AllPatternFileName, "allProtocolsNew.json");
    EXPECT_EQ(g.language, "en");
    EXPECT_FALSE(g.isSimulator);
    const AppState& st = app->state();
    // The main screen opens with the start-up; its create ends on the home
    // page, and its load clears the assessment flag until the home page reads the mode.
    EXPECT_EQ(st.curScreen, "HS");
    EXPECT_FALSE(st.isAssessment);
    EXPECT_EQ(st.sudScore, -1);
    EXPECT_EQ(st.totalSessionsToday, 1);
    // The main screen's first page change renews the error-log stamp.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}_\\d{6}$")).match(st.currentDate).hasMatch()) << st.currentDate.toStdString();
    EXPECT_FALSE(st.session_id.has_value());
    EXPECT_EQ(st.settingsData, &app->settings());
    // The platform side of the start-up.
    plat::Platform& p = app->platform();
    EXPECT_TRUE(p.device().statusBarHidden());
    EXPECT_FALSE(p.device().idleTimerEnabled());
    EXPECT_EQ(p.audio().reservedChannels(), 2);
    EXPECT_TRUE(p.scenes().recycleOnSceneChange);
    EXPECT_EQ(p.display().backgroundColor(), QColor::fromRgbF(13 / 255.0, 8 / 255.0, 48 / 255.0));
    // The desktop is no simulator: it has the simulated headband, not the inert plugin.
    EXPECT_NE(p.headbandSim(), nullptr);
}

TEST_F(StartupTest, TheMainScreenOpensWithAHundredMillisecondFade) {
    startApp();
    plat::SceneManager& scenes = app->platform().scenes();
    EXPECT_EQ(scenes.getSceneName("current"), startup::kMainSceneName);
    ASSERT_NE(scenes.currentScene(), nullptr);
    plat::Group* view = scenes.currentScene()->view();
    EXPECT_TRUE(scenes.isChanging());
    EXPECT_EQ(view->alpha(), 0);
    advance(0.034);   // the first frame
    EXPECT_GT(view->alpha(), 0);
    EXPECT_LT(view->alpha(), 1);
    advance(0.066);
    EXPECT_FALSE(scenes.isChanging());
    EXPECT_EQ(view->alpha(), 1);
}

TEST_F(StartupTest, TheDeviceNameIsCleanedForFileNames) {
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"Lab's iPhone", "Lab"}, {u"My iPhone", "My"},     {u"iPad", "iPad"},
        {u"'Work' phone", "Work"}, {u"Café-Tab", "Caf"},    {u"", ""},
    };
    for (const auto& [given, cleaned] : cases) {
        SCOPED_TRACE(QString::fromUtf16(given).toStdString());
        startApp(withFacts([&](plat::DeviceFacts& f) { f.deviceName = QString::fromUtf16(given); }));
        EXPECT_EQ(app->state().myDeviceName, QString::fromLatin1(cleaned));
    }
}

TEST_F(StartupTest, TheVersionTextAndBuildFollowThePlatform) {
    struct Case {
        const char* device;
        bool simulator;
        const char* appVersion;
        int versionCode;
        const char* versionNo;
        const char* appBuild;
    };
    const Case cases[] = {
        {"iphone", false, "578", 0, "Version: 4.14.8 Build: 578 (Beta)", "578"},
        {"iphone", false, "1.0.0", 0, "Version: 4.14.8 Build: 1.0.0 (Beta)", "1.0.0"},
        {"android-phone", false, "4.15.0", 412, "Version: 4.15.0 Build: 412 (Beta)", "412"},
        // The simulator's text carries the platform's build; only appBuild becomes 578.
        {"iphone", true, "1.0.0", 0, "Version: 4.14.8 Build: 1.0.0 (Beta)", "578"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.appVersion);
        AppOptions o = withFacts([&](plat::DeviceFacts& f) {
            f.appVersion = c.appVersion;
            f.androidVersionCode = c.versionCode;
        }, c.device);
        o.platform.simulator = c.simulator;
        startApp(o);
        EXPECT_EQ(app->state().versionNo, c.versionNo);
        EXPECT_EQ(app->globals().appBuild, c.appBuild);
    }
}

TEST_F(StartupTest, TheSimulatorHasTheInertPluginAndItsOwnDeviceName) {
    AppOptions o = options("iphone");
    o.platform.simulator = true;
    startApp(o);
    EXPECT_TRUE(app->globals().isSimulator);
    EXPECT_EQ(app->platform().headbandSim(), nullptr);
    EXPECT_NE(dynamic_cast<plat::OrvBluetoothInert*>(&app->platform().orvBluetooth()), nullptr);
    EXPECT_EQ(app->state().myDeviceName, "My");
    EXPECT_EQ(app->globals().appBuild, startup::kSimulatorBuild);
}

// --- first start and stored records -------------------------------------------

TEST_F(StartupTest, TheFirstStartCreatesTheRecordAndLogsOutAtOnce) {
    startApp();
    EXPECT_TRUE(app->globals().firstTimeAppOpen);
    EXPECT_FALSE(app->state().isLogin);
    const QJsonObject saved = storedTable(SettingsData::kFileName);
    EXPECT_EQ(saved.value("logOutFromORVServer"), QJsonValue(true));
    for (const char* key : {"userName", "user_token", "user_id"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(app->settings().getString(key), "");
    }
    EXPECT_EQ(saved.value("userName"), QJsonValue(""));
    EXPECT_EQ(saved.value("user_id"), QJsonValue(""));
    // The introduction overlay is off in memory; the file keeps its value
    // until the next whole save, which the home page's headband switch makes
    // when the page is built.
    EXPECT_EQ(app->settings().value("showOnBoarding"), QJsonValue(false));
    EXPECT_EQ(saved.value("showOnBoarding"), QJsonValue(false));
    EXPECT_EQ(app->settings().getString("isZazovo"), "Zazovo");

    // The next start finds the record.
    startApp();
    EXPECT_FALSE(app->globals().firstTimeAppOpen);
}

TEST_F(StartupTest, TheOneTimeLogOutClearsTheUserAndEveryGatewayToken) {
    startApp();
    SettingsData& s = app->settings();
    ASSERT_TRUE(s.set("userName", "jane.doe@example.com"));
    ASSERT_TRUE(s.set("user_id", "42"));
    ASSERT_TRUE(s.set("user_token", "legacy-secret"));
    ASSERT_TRUE(s.set("idToken", "id-secret"));
    ASSERT_TRUE(s.set("refreshToken", "refresh-secret"));
    ASSERT_TRUE(s.set("logOutFromORVServer", false));

    startApp();
    EXPECT_FALSE(app->state().isLogin) << "no one may be logged in with an empty user name";
    for (const char* key : {"userName", "user_id", "user_token", "idToken", "refreshToken"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(app->settings().getString(key), "");
    }
    EXPECT_EQ(app->settings().value("logOutFromORVServer"), QJsonValue(true));

    // Logged in again: the log-out does not run twice, and the token decides.
    ASSERT_TRUE(app->settings().set("userName", "jane.doe@example.com"));
    ASSERT_TRUE(app->settings().set("idToken", "id-secret-2"));
    startApp();
    EXPECT_TRUE(app->state().isLogin);
    EXPECT_EQ(app->settings().getString("userName"), "jane.doe@example.com");
    // The token went to the secret store, not into the record's file.
    EXPECT_FALSE(fileText(SettingsData::kFileName).contains("id-secret-2"));
}

TEST_F(StartupTest, ARecordWithoutTheLogOutKeyKeepsItsUserAndLacksTheKey) {
    startApp();
    ASSERT_TRUE(app->settings().set("userName", "sam@example.com"));
    ASSERT_TRUE(app->settings().set("idToken", "tok"));
    ASSERT_TRUE(app->settings().remove("logOutFromORVServer"));

    startApp();
    EXPECT_TRUE(app->state().isLogin);
    EXPECT_EQ(app->settings().getString("userName"), "sam@example.com");
    EXPECT_FALSE(app->settings().has("logOutFromORVServer"));
    EXPECT_FALSE(storedTable(SettingsData::kFileName).contains("logOutFromORVServer"));
}

TEST_F(StartupTest, TheAdministratorListIsWrittenOnlyWhenMissing) {
    startApp();
    const AdminUsers builtIn = startup::buildDefaultAdminUsers();
    EXPECT_EQ(builtIn.level1.size(), 3);
    EXPECT_EQ(builtIn.level2.size(), 1);
    EXPECT_EQ(app->state().defaultAdminUsers, builtIn);
    EXPECT_EQ(app->state().adminUsers, builtIn);
    EXPECT_EQ(startup::adminUsersFromJson(storedTable(startup::kAdminUsersFile)), builtIn);

    // A file of its own is taken as it is and left alone.
    const AdminUsers own{{"chief@example.com"}, {}};
    ASSERT_TRUE(app->platform().storage().saveTable(startup::adminUsersToJson(own), startup::kAdminUsersFile));
    const QString before = fileText(startup::kAdminUsersFile);
    startApp();
    EXPECT_EQ(app->state().adminUsers, own);
    EXPECT_EQ(app->state().defaultAdminUsers, builtIn);
    EXPECT_EQ(fileText(startup::kAdminUsersFile), before);
}

TEST_F(StartupTest, AnUnreadableAdministratorListIsLeftAloneAndTheBuiltInListsServe) {
    for (const QByteArray& damaged : {QByteArray("{\"level1\": [\"chief@exa"), QByteArray("[\"chief@example.com\"]")}) {
        SCOPED_TRACE(damaged.toStdString());
        QDir().mkpath(documentsDir());
        QFile f(QDir(documentsDir()).filePath(startup::kAdminUsersFile));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged);
        f.close();
        startApp();
        EXPECT_EQ(app->state().adminUsers, startup::buildDefaultAdminUsers());
        // The file is not missing, so the start-up does not write it.
        EXPECT_EQ(fileText(startup::kAdminUsersFile).toUtf8(), damaged);
    }
}

TEST_F(StartupTest, ADocumentsFolderThatCannotBeWrittenStillStartsTheApp) {
    // A plain file where the folder should be: nothing can be made inside it,
    // whoever runs the test.
    AppOptions o = options("iphone");
    o.platform.documentsDir = tmp.filePath("blocked");
    QFile blocker(o.platform.documentsDir);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    startApp(o);
    EXPECT_TRUE(app->globals().firstTimeAppOpen);
    EXPECT_FALSE(app->state().isLogin);
    EXPECT_EQ(app->state().adminUsers, startup::buildDefaultAdminUsers());
    // The record lives in memory, repaired and logged out, though nothing was saved.
    EXPECT_EQ(app->settings().value("logOutFromORVServer"), QJsonValue(true));
    EXPECT_EQ(app->settings().getString("userName"), "");
    EXPECT_FALSE(app->settings().save());
    EXPECT_EQ(app->platform().scenes().getSceneName("current"), startup::kMainSceneName);
    EXPECT_FALSE(QFileInfo(o.platform.documentsDir).isDir());
}

TEST_F(StartupTest, TheBuiltInAdministratorListsAreASetting) {
    AppOptions o = options();
    cloud::ServiceConfig config;
    config.set(startup::kDefaultAdminUsersKey,
               QJsonObject{{"level1", QJsonArray{"root@example.com"}}, {"level2", QJsonArray{"lead@example.com"}}});
    o.config = config;
    startApp(o);
    const AdminUsers expected{{"root@example.com"}, {"lead@example.com"}};
    EXPECT_EQ(app->state().defaultAdminUsers, expected);
    EXPECT_EQ(startup::adminUsersFromJson(storedTable(startup::kAdminUsersFile)), expected);
}

// --- suspend and resume ------------------------------------------------------

TEST_F(StartupTest, SuspendAndResumeFollowTheSessionTheSettingsAndTheBluetoothState) {
    struct Case {
        const char* name;
        SystemEvent event;
        bool sampling, onlineSession, orvellOpen, orvellEnabled;
        QStringList pluginCalls;
        bool completionSent, stopped;
    };
    const Case cases[] = {
        {"suspend, no session, headband open", SystemEvent::Suspend, false, true, true, true, {"orvDisconnect"}, false,
         false},
        {"suspend during a session, online", SystemEvent::Suspend, true, true, true, true, {"orvDisconnect"}, true, true},
        {"suspend during a session, offline", SystemEvent::Suspend, true, false, true, true, {"orvDisconnect"}, false,
         true},
        {"suspend during a session, Bluetooth never ready", SystemEvent::Suspend, true, true, false, true, {}, true,
         true},
        {"suspend, headband switched off", SystemEvent::Suspend, false, true, true, false, {}, false, false},
        {"resume, headband open", SystemEvent::Resume, false, true, true, true, {"orvOpen(0)"}, false, false},
        {"resume before Bluetooth was ready", SystemEvent::Resume, true, true, false, true, {}, false, false},
        {"resume, headband switched off", SystemEvent::Resume, false, true, true, false, {}, false, false},
        {"start", SystemEvent::Start, true, true, true, true, {}, false, false},
        {"exit", SystemEvent::Exit, true, true, true, true, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startApp(withRecordingPlugin(options()));
        ASSERT_NE(plugin, nullptr);
        plugin->calls.clear();
        app->orvell().isSampling = c.sampling;
        app->orvell().orvellOpen = c.orvellOpen;
        app->settings().setInMemory("onlineSession", c.onlineSession);
        app->settings().setInMemory("orvellEnabled", c.orvellEnabled);

        QStringList completions;
        app->state().chartVars.install([] { return ChartVarsView{"260105_090000", 75}; }).release();
        app->state().sendSolvaneComplete.install([&](const QString& start, int seconds, bool noteRequired,
                                               std::function<void()> done) {
            completions << QStringLiteral("%1/%2/%3").arg(start).arg(seconds).arg(noteRequired);
            ASSERT_TRUE(done);
            done();
        }).release();
        QStringList order;
        int stops = 0;
        app->state().stopSession.install([&](bool noCue) {
            ++stops;
            EXPECT_FALSE(noCue);
            order << "stop";
        }).release();
        auto* topBar = app->platform().display().newGroup();
        topBar->setVisible(false);
        app->state().topbarGrp = topBar;

        app->platform().device().emitSystemEvent(c.event);

        EXPECT_EQ(plugin->calls, c.pluginCalls);
        EXPECT_EQ(completions, c.completionSent ? QStringList{"260105_090000/75/0"} : QStringList{});
        EXPECT_EQ(stops, c.stopped ? 1 : 0);
        EXPECT_EQ(app->state().fullNote, c.stopped ? "Application Suspended" : "");
        EXPECT_EQ(topBar->isVisible(), c.pluginCalls == QStringList{"orvOpen(0)"});
    }
}

TEST_F(StartupTest, SuspendWithoutTheLaterModulesStillDisconnects) {
    // Without the app's scenes: no main screen, so no session driver.
    startup::runStartup(makeApp(withRecordingPlugin(options())));
    plugin->calls.clear();
    app->orvell().isSampling = true;
    app->orvell().orvellOpen = true;
    // No server client, no session driver, no top bar yet: each is skipped.
    app->platform().device().emitSystemEvent(SystemEvent::Suspend);
    app->platform().device().emitSystemEvent(SystemEvent::Resume);
    EXPECT_EQ(plugin->calls, (QStringList{"orvDisconnect", "orvOpen(0)"}));
    EXPECT_EQ(app->platform().dispatcher().errorCount(), 0);
}

// --- errors at the callback boundary -------------------------------------------

TEST_F(StartupTest, AnExceptionInATimerIsRecordedAndTheAppGoesOn) {
    startApp();
    std::vector<QJsonObject> uploaded;
    int later = 0;
    // The error log of the cloud helpers is the app's own.
    ASSERT_TRUE(app->state().uploadErrorLog);
    plat::Scheduler& timers = app->platform().scheduler();
    utils::updateFunctionTrace(app->state(), timers, QStringLiteral("before the error"));
    timers.performWithDelay(100, [] { throw std::runtime_error("boom in a timer"); });
    timers.performWithDelay(200, [&] { ++later; });
    advance(0.15);
    ASSERT_EQ(app->errorRecords().size(), 1u);
    EXPECT_EQ(app->errorRecords()[0].value("error").toString(), "boom in a timer");
    EXPECT_EQ(app->errorRecords()[0].value("errorInFunction").toString(), "timer");
    // The record is saved complete on the device (and handed to the file store).
    const QJsonObject local = storedTable("errorLog.json");
    EXPECT_EQ(local.value("error").toString(), "boom in a timer");
    EXPECT_EQ(local.value("errorType").toString(), "App Generated Error");
    EXPECT_EQ(local.value("appVersion").toString(), app->state().versionNo);
    EXPECT_EQ(local.value("device").toString(), app->state().deviceInfo);
    // The function trace stays in memory: no record carries it.
    EXPECT_FALSE(app->state().functionTrace.isEmpty());
    EXPECT_FALSE(app->errorRecords()[0].contains("functionTrace"));
    EXPECT_FALSE(local.contains("functionTrace"));

    advance(0.1);
    EXPECT_EQ(later, 1);

    // Another error log installed in its place gets the next record.
    const plat::HookHandle upload = app->state().uploadErrorLog.install([&](const QJsonObject& r) { uploaded.push_back(r); });
    timers.performWithDelay(10, [] { throw 7; });
    advance(0.02);
    ASSERT_EQ(uploaded.size(), 1u);
    EXPECT_EQ(uploaded[0].value("error").toString(), "unknown exception");
    EXPECT_EQ(app->errorRecords().size(), 2u);
}

// Outside the simulator an escaping error's record is saved on the device and
// sent to the file store's error log; in the simulator it is only printed and
// counted.
TEST_F(StartupTest, AnEscapingErrorIsSavedAndSentOutsideTheSimulatorOnly) {
    for (const bool simulator : {false, true}) {
        SCOPED_TRACE(simulator ? "simulator" : "device");
        peers::FileStorePeer store;
        ASSERT_TRUE(store.start());
        AppOptions o = options("iphone");
        o.platform.simulator = simulator;
        o.config = cloud::ServiceConfig(QJsonObject{{"fileStoreRpcUrl", store.rpcUrl()},
                                                    {"fileStoreContentUrl", store.contentUrl()},
                                                    {"fileStoreToken", QString::fromStdString(store.token())}});
        QDir(documentsDir()).removeRecursively();
        startApp(o);
        ASSERT_EQ(app->globals().isSimulator, simulator);
        plat::Scheduler& timers = app->platform().scheduler();
        timers.performWithDelay(10, [] { throw std::runtime_error("boom"); });
        advance(0.02);
        EXPECT_EQ(app->errorRecords().size(), 1u);
        EXPECT_EQ(startup::stateForDump(*app).value("errors").toInt(), 1);
        const std::string remote = "/errorLog/unknown_" + app->state().currentDate.toStdString() + ".json";
        if (simulator) {
            peers::pumpFor(200);
            EXPECT_FALSE(app->platform().storage().exists("errorLog.json"));
            EXPECT_EQ(store.hits(peers::FileStorePeer::kUpload), 0);
        } else {
            EXPECT_EQ(storedTable("errorLog.json").value("error").toString(), "boom");
            ASSERT_TRUE(peers::pumpUntil(timers, [&] { return store.file(remote).has_value(); }));
            const QJsonObject sent = QJsonDocument::fromJson(QByteArray::fromStdString(*store.file(remote))).object();
            EXPECT_EQ(sent.value("error").toString(), "boom");
            EXPECT_EQ(sent.value("errorType").toString(), "App Generated Error");
        }
        app.reset();
        store.stop();
    }
}

// --- the whole app under the driver --------------------------------------------

TEST(StartupRun, TheAppStartsOffscreenAndShowsTheMainScreen) {
    QTemporaryDir work;
    QProcess p;
    p.setWorkingDirectory(work.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", work.filePath("xdg-data"));
    env.insert("XDG_CACHE_HOME", work.filePath("xdg-cache"));
    p.setProcessEnvironment(env);
    p.start(SOLVANE_BINARY, {"--offscreen", "--device", "iphone", "--documents", work.filePath("documents"),
                             "--script", SOLVANE_TEST_DIR "/e2e/startup_main.txt"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    QFile stateFile(work.filePath("startup_state.json"));
    ASSERT_TRUE(stateFile.open(QIODevice::ReadOnly));
    const QJsonObject state = QJsonDocument::fromJson(stateFile.readAll()).object();
    const QJsonObject globals = state.value("globals").toObject();
    EXPECT_EQ(globals.value("_H").toDouble(), 640);
    EXPECT_EQ(globals.value("bottomBarHeight").toDouble(), 85);
    EXPECT_TRUE(globals.value("isiPhoneX").toBool());
    EXPECT_TRUE(globals.value("firstTimeAppOpen").toBool());
    EXPECT_EQ(state.value("AppState").toObject().value("myDeviceName").toString(), "Lab");
    EXPECT_FALSE(state.value("idleTimer").toBool());

    QDir docs(work.filePath("documents"));
    EXPECT_TRUE(docs.exists("settingsData.json"));
    EXPECT_TRUE(docs.exists("adminUsers.json"));

    const QImage shot(work.filePath("startup_main.png"));
    ASSERT_FALSE(shot.isNull());
    // The screen is the dark blue of the stage.
    const QColor corner = shot.pixelColor(2, 2);
    EXPECT_LT(corner.red(), 40);
    EXPECT_LT(corner.green(), 40);
    EXPECT_GT(corner.blue(), corner.red());
}

} // namespace
