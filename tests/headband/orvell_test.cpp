// The headband object driven by recorded event sequences through a
// recording plugin, and through the simulated headband, on virtual time.
#include "headband/orvell_lib.h"

#include "headband/batteryInfo.h"
#include "orvell_fakes.h"
#include "platform/headband_sim.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using namespace orvtest;
namespace C = plat::OrvellCode;
using headband::Orvell;

// Shared fixture: real app state, settings and storage around a headband object, with time moved
// by hand through the scheduler. Member order is part of the design. C++ builds members top to
// bottom and destroys them bottom to top, so the scheduler finds its clock and dispatcher ready,
// and orv, which holds references to the plugin, app state, settings and strings, goes before
// them. Keep new collaborators of orv above it.
struct OrvellTest : ::testing::Test {
    plat::FakeClock clock;
    plat::Dispatcher dispatcher;
    plat::Scheduler sched{clock, &dispatcher};
    plat::Display display{sched, dispatcher, 320, 568};
    QTemporaryDir dir;
    plat::Storage storage{plat::StorageFolders{dir.path() + "/docs", dir.path() + "/tmp", dir.path() + "/cache",
                                               dir.path() + "/res"}};
    MemorySecrets secrets;
    SettingsData settings{{.storage = storage, .secrets = secrets}};
    AppState app;
    AppStrings strings{QString()};
    RecordingPlugin plugin;
    FakeAlerts alerts;

    // What the hooks and AppState callbacks received.
    QStringList log;
    std::vector<double> tones;
    std::vector<std::pair<double, double>> meterRefreshes;
    int chartUpdates = 0;
    bool startStopEnabled = false;
    int sessionStops = 0;

    // Declared above orv so that at teardown the headband object goes first and its plugin
    // reference stays valid to the end.
    std::unique_ptr<plat::OrvBluetooth> ownedPlugin;   // a plugin other than the recording one
    std::unique_ptr<Orvell> orv;

    void SetUp() override { make(false, false); }

    // Builds a fresh headband object; tests call it again to change platform or plugin, or to
    // start a table row from a clean link. The old object is reset first because assigning to the
    // unique_ptr would otherwise construct the new one while the old one still lives and holds its
    // slots in the app state. Passing no plugin selects the recording one. The app state itself is
    // not rebuilt, so values a test wrote there carry over.
    void make(bool simulator, bool android, plat::OrvBluetooth* p = nullptr) {
        orv.reset();
        appHooks.clear();
        appHooks.push_back(app.chartVars.install([] { return ChartVarsView{"240102_101500", 75}; }));
        // Runs the completion at once, so whatever the headband object does after the sending has
        // finished by the time the triggering send() returns. The flag is logged as 0 or 1,
        // because QString::arg prints a bool as a number.
        appHooks.push_back(app.sendSolvaneComplete.install(
            [this](const QString& start, int good, bool flag, std::function<void()> done) {
                log << QString("sendSolvaneComplete(%1,%2,%3)").arg(start).arg(good).arg(flag);
                if (done) done();
            }));
        appHooks.push_back(app.exitApp.install([this] { log << "exitApp"; }));
        appHooks.push_back(app.pauseGame.install([this] { log << "pauseGame"; }));
        appHooks.push_back(app.resumeGame.install([this] { log << "resumeGame"; }));
        appHooks.push_back(app.terminateAssessment.install([this] { log << "terminateAssessment"; }));
        orv = std::make_unique<Orvell>(Orvell::Deps{
            .scheduler = sched,
            .plugin = p ? *p : plugin,
            .state = app,
            .settings = settings,
            .strings = strings,
            .isSimulator = simulator,
            .isAndroid = android,
            .showAlert = alerts.hook(),
            .showNativeAlert =
                [this](const QString& title, const QString& msg, const QStringList& buttons,
                       std::function<void(int)> done) {
                    log << "native:" + title + ":" + msg + ":" + buttons.join('|');
                    nativeDone = std::move(done);
                },
            .openAppSettings = [this] { log << "openAppSettings"; },
            .playAudio = [this](double v) { tones.push_back(v); },
            .playCohoBeepSound = [this](int p) { log << QString("beep(%1)").arg(p); },
            .pauseAllAudio = [this] { log << "pauseAllAudio"; },
            .resumeAllAudio = [this] { log << "resumeAllAudio"; },
            .showPairingOverlay = [this] { log << "showPairingOverlay"; },
            .hidePairingOverlay = [this] { log << "hidePairingOverlay"; },
        });
    }
    // Callback of the latest native alert. It is copied nowhere and not cleared after use, so one
    // alert can be answered several times in a test; a second alert replaces it.
    std::function<void(int)> nativeDone;
    std::vector<plat::HookHandle> appHooks;   // what the test installs in the app state

    // Adds what the main screen would supply: three status icons, the start/stop button and the
    // chart and session hooks. Without this call the icons are null, which the object treats as
    // its own case in the start gate. The handles are temporaries and are therefore released,
    // whereas make() keeps its own in appHooks to drop them on the next rebuild.
    void installScreen() {
        app.headsetIcon = statusSprite(display);
        app.btIcon = statusSprite(display);
        app.batteryIcon = statusSprite(display);
        app.StartStop_btn.setEnabled.install([this](bool on) { startStopEnabled = on; }).release();
        app.StartStop_btn.isEnabled.install([this] { return startStopEnabled; }).release();
        app.updateChart.install([this](const QStringList& levels, const QString&) {
            // ASSERT leaves just this lambda, not the test. A record with a wrong number of levels
            // is reported as a failure and is not counted as a chart update.
            ASSERT_EQ(levels.size(), 9);
            ++chartUpdates;
        }).release();
        // Clears isSampling as well as counting, so records that follow the stop find no session.
        // The lambda captures the fixture and reads orv when called, so it keeps working after
        // make() has replaced the object.
        app.stopSession.install([this](bool) {
            ++sessionStops;
            orv->isSampling = false;
        }).release();
        app.breathPauseSession.install([this] { log << "breathPauseSession"; }).release();
        app.breathResumeSession.install([this] { log << "breathResumeSession"; }).release();
    }

    void send(int code, const QString& data) { plugin.send(code, data); }
    // Bluetooth ready, profile, connection, contact and a battery report.
    void connectFitted() {
        // The order matters. The profile comes before the connection, so the connection starts
        // sampling; contact comes before the battery, so the first battery report finds a green
        // headset icon and opens the start button. Exactly one battery report is sent: afterwards
        // the current values are 3.90 and 76 while the last* fields still hold their initial ones,
        // which the battery tests rely on.
        orv->initOrvell(0);
        send(C::BLUETOOTHUPDATE, "1");
        send(C::LOADEDPROFILE, "EEG");
        send(C::ORVELLCONNECT, "1");
        send(C::SENSOROFF, "1,1");
        send(C::BATTERYLEVEL, "0,3.90,76");
    }
    // startSession() sets sessionTime back to 0 and signalBad back to true, so a test that needs
    // other values has to write them after this call. It is also called repeatedly inside table
    // loops to restore just that state.
    void startSampling() {
        orv->startSession();
        orv->isSampling = true;
    }
    // The object over a simulated headband, with the main screen, three seconds after opening.
    plat::OrvBluetoothSim& openSimulatedHeadband(quint64 seed) {
        // Call this at most once per test. Storing the new plugin destroys the previous one before
        // make() resets orv, which is fine while orv still uses the recording plugin that SetUp()
        // gave it. The seed goes to the simulated headband, and each test passes a fixed one.
        ownedPlugin = std::make_unique<plat::OrvBluetoothSim>(sched, &dispatcher, seed);
        auto& sim = static_cast<plat::OrvBluetoothSim&>(*ownedPlugin);
        make(false, false, &sim);
        installScreen();
        orv->initOrvell(0);
        sched.advanceBy(3000);
        return sim;
    }
    // An absent icon reads as an empty string, so a comparison fails with a readable message
    // instead of dereferencing null.
    QString headset() const { return app.headsetIcon ? app.headsetIcon->sequence() : QString(); }
    QString battery() const { return app.batteryIcon ? app.batteryIcon->sequence() : QString(); }
};

// --- opening the link ---

TEST_F(OrvellTest, OpeningAskForTheLinkInOrderAndRegistersTheListenerOnce) {
    // The exact list covers both calls together: each of the four requests appears once, although
    // initOrvell() and preInitOrvell() both ran. The connection itself is requested later, when
    // Bluetooth reports ready.
    orv->initOrvell(0);
    orv->preInitOrvell();
    EXPECT_EQ(plugin.calls, QStringList({"orvOpen(0)", "orvLoadProfile(EEG)", "orvGetLibraryVersion", "orvGetMasterGain"}));
    EXPECT_TRUE(plugin.hasListener());
    plugin.calls.clear();
    send(C::BLUETOOTHUPDATE, "1");
    EXPECT_EQ(plugin.calls, QStringList({"orvConnect"}));
    EXPECT_TRUE(orv->orvellOpen);
    plugin.calls.clear();
    send(C::ORVELLCONNECT, "1");
    // With the connection up but no profile loaded, only the gain and the firmware version are
    // requested. orvStartSampling is absent from the list; it has to wait for the profile.
    EXPECT_EQ(plugin.calls, QStringList({"orvGetSignalGain", "orvGetFirmwareVersion"}));   // no profile yet
    EXPECT_EQ(orv->orvconnected, "Yes");
}

TEST_F(OrvellTest, OnAndroidThePermissionOpensTheLinkAndARefusalOffersRetryAndQuit) {
    make(false, true);
    orv->initOrvell(0);
    // On Android nothing is opened yet: orvOpen waits for the permission event. Once granted, the
    // requests differ from the desktop list: the gain is asked before the library version, and the
    // internal boost is switched on at the end.
    EXPECT_EQ(plugin.calls, QStringList({"init", "orvGetPermission"}));
    plugin.calls.clear();
    send(C::PERMISSION, "0");
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("native:Orvell:You Must Allow Locations and Nearby Devices access\nIt is a requirment"));
    EXPECT_TRUE(log[0].endsWith(":Retry|Quit"));
    // Retry asks for the permission again and sends nothing else. The same stored callback is then
    // answered with 2 to check Quit, without a second refusal.
    nativeDone(1);
    EXPECT_EQ(plugin.calls, QStringList({"orvGetPermission"}));
    nativeDone(2);
    EXPECT_EQ(log.last(), "exitApp");
    plugin.calls.clear();
    send(C::PERMISSION, "1");
    EXPECT_EQ(plugin.calls, QStringList({"orvOpen(0)", "orvLoadProfile(EEG)", "orvGetMasterGain", "orvGetLibraryVersion",
                                         "orvSetInternalBoost(1)"}));
}

TEST_F(OrvellTest, LocationServiceOffShowsTheNativeAlertWhoseSecondButtonOpensSettings) {
    // The value 1 means the service is on and shows nothing, whether it is sent before or after
    // the link is opened. Only the 0 that follows raises the alert.
    send(C::LOCATIONSERVICE, "1");
    orv->initOrvell(0);
    send(C::LOCATIONSERVICE, "1");
    EXPECT_TRUE(log.isEmpty());
    send(C::LOCATIONSERVICE, "0");
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].endsWith("Solvane will not function without it!:Cancel|Settings")) << log[0].toStdString();
    // Cancel has no effect beyond closing the alert: the log still holds just the alert's own
    // entry.
    nativeDone(1);
    EXPECT_EQ(log.size(), 1);
    nativeDone(2);
    EXPECT_EQ(log.last(), "openAppSettings");
}

TEST_F(OrvellTest, SamplingStartsAtWhicheverOfConnectionAndProfileComesSecond) {
    struct Case {
        const char* name;
        std::vector<plat::OrvellEvent> events;
        int samplingStarts;
    };
    // Sampling needs both the connection and the profile, and starts when the second one arrives.
    // In the reconnection row it starts first at the profile, then again at the second connection,
    // because a disconnection does not unload the profile: two starts. A profile that arrives
    // while disconnected starts nothing.
    const Case cases[] = {
        {"profile then connection", {{C::LOADEDPROFILE, "EEG"}, {C::ORVELLCONNECT, "1"}}, 1},
        {"connection then profile", {{C::ORVELLCONNECT, "1"}, {C::LOADEDPROFILE, "EEG"}}, 1},
        {"connection only", {{C::ORVELLCONNECT, "1"}}, 0},
        {"reconnection with the profile loaded",
         {{C::ORVELLCONNECT, "1"}, {C::LOADEDPROFILE, "EEG"}, {C::ORVELLCONNECT, "0"}, {C::ORVELLCONNECT, "1"}}, 2},
        {"profile while disconnected", {{C::ORVELLCONNECT, "0"}, {C::LOADEDPROFILE, "EEG"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recording plugin outlives the rebuilt object, so its calls are emptied per row;
        // otherwise the starts of earlier rows would be counted again.
        plugin.calls.clear();
        make(false, false);
        orv->initOrvell(0);
        for (const auto& e : c.events) send(e.index, e.data);
        EXPECT_EQ(plugin.count("orvStartSampling(22)"), c.samplingStarts);
    }
}

TEST_F(OrvellTest, ABadBluetoothStateReplacesItsAlertAndReadyRemovesIt) {
    installScreen();
    orv->initOrvell(0);
    send(C::BLUETOOTHUPDATE, "0");
    ASSERT_EQ(alerts.shown.size(), 1u);
    // Kept in a local because alerts.last() will name the replacement after the next bad state.
    // The fake retains removed alerts in its shown list, so shown grows to 2 while openCount()
    // stays at 1.
    auto first = alerts.last();
    EXPECT_EQ(first->title, "Bluetooth Alert");
    EXPECT_EQ(first->message1, "");
    EXPECT_EQ(first->message2, "Bluetooth is currently powered off.\nCheck Bluetooth Is Turned On In This Devices Settings");
    EXPECT_TRUE(first->request.warning && first->request.largeText);
    EXPECT_EQ(app.btIcon->sequence(), "red");

    send(C::BLUETOOTHUPDATE, "2");
    EXPECT_TRUE(first->removed);
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_TRUE(alerts.last()->message2.startsWith("The application is not authorized"));
    EXPECT_EQ(alerts.openCount(), 1);

    // Ready removes the alert and turns the Bluetooth icon blue, but the headset icon is red: no
    // headband has connected yet, and the two icons follow different events.
    send(C::BLUETOOTHUPDATE, "1");
    EXPECT_EQ(alerts.openCount(), 0);
    EXPECT_FALSE(orv->hasBluetoothAlert());
    EXPECT_EQ(app.btIcon->sequence(), "blue");
    EXPECT_EQ(headset(), "red");
}

// --- the start gate ---

TEST_F(OrvellTest, TheStartButtonOpensOnceTheFittedHeadbandHasReportedItsBattery) {
    installScreen();
    orv->initOrvell(0);
    send(C::BLUETOOTHUPDATE, "1");
    send(C::ORVELLCONNECT, "1");
    EXPECT_EQ(headset(), "grey");
    // The battery flag is set here although the button stays shut. That flag is what lets the
    // contact report below open the button without waiting for another battery report.
    send(C::BATTERYLEVEL, "0,3.90,76");          // not on the head yet: the gate stays shut
    EXPECT_FALSE(startStopEnabled);
    EXPECT_TRUE(orv->hasReceivedBatteryState);
    send(C::SENSOROFF, "1,1");                   // contact with a battery report: open
    EXPECT_EQ(headset(), "green");
    EXPECT_TRUE(startStopEnabled);

    send(C::SENSOROFF, "0,1");                   // lost contact alone leaves it enabled
    EXPECT_EQ(headset(), "paused");
    EXPECT_TRUE(app.headsetIcon->isPlaying());
    EXPECT_TRUE(startStopEnabled);

    // A disconnection undoes the whole gate: button off, battery icon unknown, contact lost and
    // the battery flag cleared. Clearing the flag is what makes the first battery report after the
    // next connection count as a first one again.
    send(C::ORVELLCONNECT, "0");
    EXPECT_FALSE(startStopEnabled);
    EXPECT_EQ(headset(), "red");
    EXPECT_EQ(battery(), "unknown");
    EXPECT_FALSE(orv->hasReceivedBatteryState);
    EXPECT_TRUE(orv->isContactGood == false);
}

// The start/stop button after each sequence of link events. A session that
// samples keeps its button usable ("Stop"); the first battery report since a
// connection opens the gate whenever the headset icon is green, session or
// not, while contact regained opens it only outside a session.
TEST_F(OrvellTest, TheStartGateTable) {
    // Marks a step that is no headband event. The runner turns it into startSampling() and does
    // not send it, so a row can place the session start anywhere between events.
    constexpr int kSessionStarts = -1;
    struct Step {
        int code;
        const char* data;
    };
    const std::vector<Step> fitted = {{C::BLUETOOTHUPDATE, "1"}, {C::ORVELLCONNECT, "1"}, {C::SENSOROFF, "1,1"},
                                      {C::BATTERYLEVEL, "0,3.90,76"}};
    auto then = [&](std::vector<Step> more) {
        std::vector<Step> all = fitted;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Needs a usable button before it, since the runner asserts that when the session starts.
    // then() provides this by putting the fitted sequence in front.
    const std::vector<Step> midSessionDrop = {{kSessionStarts, ""}, {C::ORVELLCONNECT, "0"}, {C::ORVELLCONNECT, "1"}};
    auto reconnected = [&](std::vector<Step> more) {
        std::vector<Step> all = then(midSessionDrop);
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool enabled;
        // False removes the three icons before the object is opened. With no headset icon to
        // check, the first battery report opens the button even without contact.
        bool icons = true;   // the main screen's status icons exist
    };
    // Two rows show how the rules interact. Reconnected mid-session with the battery report first:
    // the report arrives while the icon is grey, so it opens nothing but is used up as the first
    // one; contact then returns, which opens nothing during a session, and the button stays shut.
    // Outside a session the same order ends open, through the contact. Likewise a repeated
    // Bluetooth ready shuts the button without clearing the battery flag, so the next report at 75
    // is not a first one.
    const Case cases[] = {
        {"connected, battery reported, not on the head yet",
         {{C::BLUETOOTHUPDATE, "1"}, {C::ORVELLCONNECT, "1"}, {C::BATTERYLEVEL, "0,3.90,76"}}, false},
        {"contact after the battery report",
         {{C::BLUETOOTHUPDATE, "1"}, {C::ORVELLCONNECT, "1"}, {C::BATTERYLEVEL, "0,3.90,76"}, {C::SENSOROFF, "1,1"}},
         true},
        {"the first battery report with contact already good",
         {{C::BLUETOOTHUPDATE, "1"}, {C::SENSOROFF, "1,1"}, {C::ORVELLCONNECT, "1"}, {C::SENSOROFF, "1,1"},
          {C::BATTERYLEVEL, "0,3.90,76"}},
         true},
        {"contact without a battery report", {{C::BLUETOOTHUPDATE, "1"}, {C::ORVELLCONNECT, "1"}, {C::SENSOROFF, "1,1"}},
         false},
        {"lost contact alone", then({{C::SENSOROFF, "0,1"}}), true},
        {"disconnection", then({{C::ORVELLCONNECT, "0"}}), false},
        {"Bluetooth ready again", then({{C::BLUETOOTHUPDATE, "1"}}), false},
        {"only the first report since connection opens",
         then({{C::BLUETOOTHUPDATE, "1"}, {C::BATTERYLEVEL, "0,3.90,75"}}), false},
        {"a session starts", then({{kSessionStarts, ""}}), true},
        {"a session's headband drops", then({{kSessionStarts, ""}, {C::ORVELLCONNECT, "0"}}), false},
        {"reconnected mid-session: contact, then the first battery report",
         reconnected({{C::SENSOROFF, "1,1"}, {C::BATTERYLEVEL, "0,3.90,75"}}), true},
        {"reconnected mid-session: a battery report while the headset is grey",
         reconnected({{C::BATTERYLEVEL, "0,3.90,75"}}), false},
        {"reconnected mid-session: contact returns after the battery report",
         reconnected({{C::BATTERYLEVEL, "0,3.90,75"}, {C::SENSOROFF, "1,1"}}), false},
        {"reconnected outside a session: contact returns after the battery report",
         {{C::BLUETOOTHUPDATE, "1"}, {C::ORVELLCONNECT, "0"}, {C::ORVELLCONNECT, "1"}, {C::BATTERYLEVEL, "0,3.90,75"},
          {C::SENSOROFF, "1,1"}},
         true},
        {"no status icons: the first battery report opens",
         {{C::BLUETOOTHUPDATE, "1"}, {C::ORVELLCONNECT, "1"}, {C::BATTERYLEVEL, "0,3.90,76"}}, true, false},
        {"no status icons: reconnected mid-session", reconnected({{C::BATTERYLEVEL, "0,3.90,75"}}), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(false, false);
        installScreen();
        if (!c.icons) app.headsetIcon = app.btIcon = app.batteryIcon = nullptr;
        // A fixture member, so make() does not reset it. Without this line a row that expects an
        // open button could pass on the result of the row before it.
        startStopEnabled = false;
        orv->initOrvell(0);
        for (const Step& step : c.steps) {
            if (step.code == kSessionStarts) {
                ASSERT_TRUE(startStopEnabled) << "a session starts from a usable button";
                startSampling();
            } else {
                send(step.code, step.data);
            }
        }
        EXPECT_EQ(startStopEnabled, c.enabled);
    }
}

// --- band levels, mean frequency, tone ---

TEST_F(OrvellTest, SignalIsBadBefore121SecondsWhileEveryLevelIsHigh) {
    installScreen();
    connectFitted();
    struct Case {
        int sessionTime;
        const char* levels;
        bool signalBad;
    };
    // The limit is 100 inclusive and must hold in each of the nine bands: one band at 99 makes the
    // signal good, even with another at 300. The time limit is tested on both sides: at 120
    // seconds nine values of 100 are still bad, at 121 they are not, and at 500 seconds even 999
    // everywhere is accepted.
    const Case cases[] = {
        {0, "100,120,150,100,101,300,100,100,100", true},
        {0, "100,120,150,100,99,300,100,100,100", false},
        {120, "100,100,100,100,100,100,100,100,100", true},
        {121, "100,100,100,100,100,100,100,100,100", false},
        {500, "999,999,999,999,999,999,999,999,999", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        // Restarting puts signalBad back to true, so a false result in this row must come from its
        // own record. sessionTime is written afterwards because the start zeroes it.
        startSampling();
        orv->sessionTime = c.sessionTime;
        send(C::BANDLEVELS, c.levels);
        EXPECT_EQ(orv->signalBad, c.signalBad) << c.sessionTime;
    }
}

TEST_F(OrvellTest, BandLevelsWithoutContactOrSessionNeitherScoreNorChangeTheSignal) {
    installScreen();
    connectFitted();
    // The levels are stored even without a session; what a session and contact add is the chart
    // update, the averages and the judgment of the signal.
    send(C::BANDLEVELS, "1,2,3,4,5,6,7,8,9");           // no session
    EXPECT_EQ(orv->frequencybandLevels.join(','), "1,2,3,4,5,6,7,8,9");
    EXPECT_EQ(chartUpdates, 0);
    startSampling();
    orv->sessionTime = 200;
    send(C::SENSOROFF, "0,0");
    send(C::BANDLEVELS, "10,20,30,40,50,60,70,80,90");
    EXPECT_TRUE(orv->signalBad);                         // kept from the session start
    EXPECT_EQ(chartUpdates, 0);
    // No record has been summed yet, so the average is 0 rather than the result of dividing by
    // zero.
    EXPECT_EQ(orv->getfrequencybandLevelsAverages(), 0);
    send(C::SENSOROFF, "1,1");
    send(C::BANDLEVELS, "10,20,30,40,50,60,70,80,90");
    EXPECT_FALSE(orv->signalBad);
    EXPECT_EQ(chartUpdates, 1);
    // Across the nine bands 10 + 20 + ... + 90 = 450, and 450 / 9 = 50. The identical record sent
    // without contact did not reach the sums, as the 0 above shows.
    EXPECT_EQ(orv->getfrequencybandLevelsAverages(), 50);
}

TEST_F(OrvellTest, TheToneFollowsTheFeedbackBandOrTheBfv) {
    installScreen();
    connectFitted();
    startSampling();
    struct Case {
        const char* name;
        bool playTone;
        int feedback;
        bool barEnabled;
        std::vector<double> expected;   // after one band-levels and one mean-frequency record
    };
    // Feedback 1 to 9 picks a field of the band-levels record, counted from 1: band 3 of
    // 11,22,33,... plays 33. The value 10 takes the tone from the mean-frequency record, whose
    // third field here is 11.5. The two records are both sent in each row, so a tone from the
    // wrong one would show up as an extra entry.
    const Case cases[] = {
        {"band 3", true, 3, true, {33}},
        {"band 9", true, 9, true, {99}},
        {"band 3, bar off", true, 3, false, {}},
        {"band 3, tone off", false, 3, true, {}},
        {"BFV", true, 10, true, {11.5}},
        {"BFV, tone off", false, 10, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tones.clear();
        app.currentPattern.playTone = c.playTone;
        app.currentPattern.feedbackFrequency = c.feedback;
        std::vector<int> asked;
        // Captures two locals of this loop pass by reference and is released, so it stays
        // installed after the pass ends. Each pass has to install its own before it sends a
        // band-levels record.
        app.bandEnabled.install([&](int band) { asked.push_back(band); return c.barEnabled; }).release();
        send(C::BANDLEVELS, "11,22,33,44,55,66,77,88,99");
        send(C::MEANFREQUENCY, "10.5,11,11.5,9,9,12.25,9,12.75,9");
        EXPECT_EQ(tones, c.expected);
        // The bar's state is asked for once per record and with the band number as configured, and
        // just this case asks: not the rows with the tone off.
        if (c.playTone && c.feedback < 10) {
            EXPECT_EQ(asked, std::vector<int>{c.feedback});
        }
    }
}

TEST_F(OrvellTest, MeanFrequencySetsTheBfvFieldsAndRefreshesTheMeterEvery32ndRecord) {
    installScreen();
    connectFitted();
    auto label = display.newText(nullptr, "", 0, 0, "", 12);
    app.lblMeanFrequency = label;
    app.updateMeanFreqMeter_chart.install([this](double s, double m) { meterRefreshes.push_back({s, m}); }).release();
    startSampling();
    // The values differ where a mix-up of fields would matter: fields 1, 2, 3, 6 and 8 carry 10.5,
    // 11, 11.5, 12.125 and 12.75, while the others hold 9, which none of the checked fields may
    // show.
    send(C::MEANFREQUENCY, "10.5,11,11.5,9,9,12.125,9,12.75,9");
    EXPECT_EQ(orv->rawMeanFrequency, 10.5);
    EXPECT_EQ(orv->sessionAverage, 11);
    EXPECT_EQ(orv->movingAverage, 11.5);
    EXPECT_EQ(orv->fsSessionAverage, 12.125);
    EXPECT_EQ(orv->fsMovingAverage, 12.75);
    EXPECT_NEAR(orv->kalmanFiltered, 10.0049, 1e-3);   // one record from 10 towards 10.5
    // 12.125 is exactly representable in binary, so this is a true tie when rounding to two
    // decimals and separates half up (12.13) from rounding to even (12.12). The object's own
    // fsSessionAverage keeps the unrounded value.
    EXPECT_DOUBLE_EQ(app.meanFrequencySessionAverage, 12.13);   // half up
    EXPECT_DOUBLE_EQ(app.last_meanFrequencySessionAverage, 12.13);
    EXPECT_DOUBLE_EQ(app.meanFrequency, 12.75);
    EXPECT_EQ(label->text(), "12.75");
    EXPECT_TRUE(meterRefreshes.empty());
    // Starts at 2 because the record above was the first. After 64 records the meter has been
    // refreshed twice, at numbers 32 and 64.
    for (int i = 2; i <= 64; ++i) send(C::MEANFREQUENCY, "10,11,12,9,9,12,9,13,9");
    ASSERT_EQ(meterRefreshes.size(), 2u);
    EXPECT_EQ(meterRefreshes[0], std::make_pair(11.0, 12.0));
    // The count survives the next session start.
    for (int i = 0; i < 20; ++i) send(C::MEANFREQUENCY, "10,11,12,9,9,12,9,13,9");
    startSampling();
    for (int i = 0; i < 12; ++i) send(C::MEANFREQUENCY, "10,11,12,9,9,12,9,13,9");
    EXPECT_EQ(meterRefreshes.size(), 3u);
}

TEST_F(OrvellTest, MeanFrequencyOutsideASessionZeroesTheTextsButFeedsTheSums) {
    connectFitted();
    startSampling();
    send(C::MEANFREQUENCY, "10,11,12,9,9,12.5,3,13,4");
    // Called for its side effect: reading the averages empties the sums, so the check at the end
    // sees just the second record. Otherwise field 7 would average (3 + 5) / 2 = 4 and field 9 (4
    // + 6) / 2 = 5.
    orv->getmovingaverageAverages();
    orv->isSampling = false;
    send(C::MEANFREQUENCY, "20,21,22,29,29,22.5,5,23,6");
    EXPECT_EQ(app.meanFrequency, 0);
    EXPECT_EQ(app.meanFrequencySessionAverage, 0);
    EXPECT_EQ(orv->movingAverage, 12);   // the last good value stays
    // raw, session, field 7, fs moving, field 9 and the two deviations
    EXPECT_EQ(orv->getmovingaverageAverages(), "10,11,5,13,6,0,0");
}

TEST_F(OrvellTest, BandAveragesBeepThroughTheHookWhenCoherenceIsAllowed) {
    connectFitted();
    settings.setInMemory("onlineSession", false);
    startSampling();
    send(C::BANDDATA, "1,2,3,4,5,6,7,8,9");   // rising everywhere: coherence 12
    EXPECT_EQ(orv->getfrequencybandAverages(), "1,2,3,4,5,6,7,8,9");
    EXPECT_EQ(log, QStringList({"beep(12)"}));
    EXPECT_EQ(orv->stats().coherencePercent(), 12);

    // With the setting on and no live session, coherence is not worked out: the percentage reads
    // 100 instead of the 12 reached above from the same data, and the log gains no second beep.
    settings.setInMemory("onlineSession", true);   // and no live session on the legacy server
    startSampling();
    send(C::BANDDATA, "1,2,3,4,5,6,7,8,9");
    orv->getfrequencybandAverages();
    EXPECT_EQ(orv->stats().coherencePercent(), 100);
    EXPECT_EQ(log.size(), 1);
}

// --- contact, fitting and battery ---

TEST_F(OrvellTest, LostContactPowersTheHeadbandDownAfter180SecondsOnce) {
    installScreen();
    connectFitted();
    send(C::SENSOROFF, "0,0");
    // One second short of the limit. Contact then returns, and the ten seconds after it run past
    // the 180 second mark to show that the pending power-down was really cancelled.
    sched.advanceBy(179000);
    send(C::SENSOROFF, "1,1");
    sched.advanceBy(10000);
    EXPECT_EQ(plugin.count("orvPowerDown"), 0);

    send(C::SENSOROFF, "0,0");
    // 100 + 80 seconds make 180 counted from the first loss. If the second report restarted the
    // count, nothing would have fired by then.
    sched.advanceBy(100000);
    send(C::SENSOROFF, "0,1");                    // a later report does not restart the count
    sched.advanceBy(80000);
    EXPECT_EQ(plugin.count("orvPowerDown"), 1);
    send(C::SENSOROFF, "0,0");                    // after it fired, no new one until contact returns
    // More than twice the limit, so a timer started again by the repeated loss report would have
    // fired within it.
    sched.advanceBy(400000);
    EXPECT_EQ(plugin.count("orvPowerDown"), 1);

    send(C::SENSOROFF, "1,1");
    send(C::SENSOROFF, "0,0");
    send(C::ORVELLCONNECT, "0");                  // a disconnection cancels it too
    sched.advanceBy(400000);
    EXPECT_EQ(plugin.count("orvPowerDown"), 1);
}

TEST_F(OrvellTest, LostContactWithoutASessionOnlyShowsThePausedIcon) {
    installScreen();
    connectFitted();
    send(C::SENSOROFF, "0,0");
    EXPECT_EQ(headset(), "paused");
    EXPECT_FALSE(orv->isContactGood);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(OrvellTest, LostContactDuringASessionPausesAudioAndPagesUntilContactReturns) {
    installScreen();
    connectFitted();
    // Puts the app on the page with the game, which adds pauseGame and resumeGame to the hooks.
    // The next test leaves the page unset and sees only the audio and breathing hooks.
    app.curScreen = "DT";
    startSampling();
    send(C::SENSOROFF, "0,0");
    EXPECT_EQ(log, QStringList({"pauseAllAudio", "breathPauseSession", "pauseGame"}));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.last()->title, "Orvell");
    EXPECT_EQ(alerts.last()->message1, "ORVELL FITTING");
    EXPECT_EQ(alerts.last()->message2, "Ensure Orvell Is Fitted Correctly To Continue Session");
    EXPECT_TRUE(orv->isSampling);                 // the session runs on
    send(C::SENSOROFF, "0,1");                    // nothing more while the alert is up
    EXPECT_EQ(log.size(), 3);
    EXPECT_EQ(alerts.shown.size(), 1u);

    log.clear();
    send(C::SENSOROFF, "1,1");
    EXPECT_TRUE(alerts.last()->removed);
    EXPECT_EQ(log, QStringList({"resumeAllAudio", "breathResumeSession", "resumeGame"}));
    EXPECT_TRUE(orv->fittingAlertAllowed());
}

TEST_F(OrvellTest, AfterOkWithContactStillLostTheNextLossPausesAgain) {
    installScreen();
    connectFitted();
    startSampling();
    send(C::SENSOROFF, "0,0");
    // OK closes the alert without contact having returned. That allows a new alert, so the next
    // loss report pauses and alerts again, although contact was never regained in between.
    alerts.last()->press(1);
    EXPECT_TRUE(orv->fittingAlertAllowed());
    log.clear();
    send(C::SENSOROFF, "0,0");
    EXPECT_EQ(log, QStringList({"pauseAllAudio", "breathPauseSession"}));
    EXPECT_EQ(alerts.shown.size(), 2u);
    log.clear();
    send(C::SENSOROFF, "1,1");
    EXPECT_EQ(log, QStringList({"resumeAllAudio", "breathResumeSession"}));
}

// Adds the channel 1 fitting watch: switches it on, fits the headband and starts a session.
// SetUp() is also called from inside a test to start a table row afresh, which is why it resets
// the stop count and the log itself.
struct FittingTest : OrvellTest {
    // Running value of channel 1. It is not reset by SetUp(); this does no harm because the watch
    // compares neighbouring records and SetUp() sends the current value as the first one.
    double ch1Value = 0.950;
    void SetUp() override {
        OrvellTest::SetUp();
        sessionStops = 0;
        log.clear();
        installScreen();
        connectFitted();
        settings.setInMemory("isNewSensorSettingsOn", true);
        // Gives the watch a previous value to compare with. Without it the first record of the
        // first window would have nothing to rise or fall from.
        contact(ch1Value);   // a first record before the session, not counted
        startSampling();
    }
    void contact(double ch1) {
        // Builds a full record of twelve fields. Three decimals are needed because window() moves
        // channel 1 in steps of 0.001; with fewer, neighbouring records would read as equal and no
        // rise would be counted.
        send(C::CONTACT, QString::asprintf("%.3f,0.940,90,91,95,96,1,1,1.5,2.5,-1.5,-2.5", ch1));
    }
    // One fitting window of 128 records: so many rises (or falls, when
    // negative) of channel 1 among its first 127, the judgment at the last.
    void window(int moves) {
        // Sends the first 127 records: the early ones move by one step each, the rest repeat the
        // value. For window(21) that is 21 rises and 106 flat records. The number of moves has to
        // stay at or below 127, or the surplus is silently dropped.
        for (int i = 1; i < Orvell::kFittingWindow; ++i) {
            if (i <= std::abs(moves)) ch1Value += moves > 0 ? 0.001 : -0.001;
            contact(ch1Value);
        }
        // The record that completes the window repeats the value, so the one that triggers the
        // judgment adds no move of its own.
        contact(ch1Value);
    }
};

TEST_F(FittingTest, TwoBusyWindowsInARowStopTheSessionOneFollowedByACalmOneDoesNot) {
    struct Case {
        const char* name;
        std::vector<int> windows;
        int stops;
    };
    // A window is busy above 20 moves, so 21 counts and 20 does not. The two must be neighbours: a
    // calm window, or one with exactly 20, forgets the busy one before it, and busy, 20, busy
    // stops nothing. Three busy windows still give one stop, made at the second.
    const Case cases[] = {
        {"one busy, one calm", {21, 0}, 0},
        {"one busy, one calm, one busy", {21, 0, 21}, 0},
        {"two busy", {21, 21}, 1},
        {"exactly 20 twice", {20, 20}, 0},
        {"busy, 20, busy", {21, 20, 21}, 0},
        {"three busy", {21, 21, 21}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Not just make(): the row needs the whole preparation again, including the uncounted
        // first record, the running session and a stop count of 0.
        SetUp();
        for (int w : c.windows) window(w);
        EXPECT_EQ(sessionStops, c.stops);
        EXPECT_EQ(orv->Ch1ConnectIncCounter, 0);   // every judgment starts a new count
        EXPECT_EQ(orv->hasFittingAlert(), c.stops > 0);
    }
}

TEST_F(FittingTest, TheFittingWatchRestsWhileSwitchedOff) {
    settings.setInMemory("isNewSensorSettingsOn", false);
    // 40 rises in each of two neighbouring windows would stop the session if the watch were on.
    // Switched off, it does not even count, but the contact, signal, stability and raw fields are
    // still filled from each record.
    window(40);
    window(40);
    EXPECT_EQ(sessionStops, 0);
    EXPECT_EQ(orv->Ch1ConnectCounter, 0);
    EXPECT_EQ(orv->Ch1Connect, QString::asprintf("%.3f", ch1Value));
    EXPECT_EQ(orv->Ch2Signal, "091");
    EXPECT_EQ(orv->Ch1Stability, "95");
    EXPECT_EQ(orv->ch2Negative, "-2.5");
}

TEST_F(FittingTest, TwoFallingWindowsRemoveTheFittingAlertAndContactReturnStillResumes) {
    send(C::SENSOROFF, "0,0");                     // the fitting alert, audio and pages paused
    ASSERT_TRUE(orv->hasFittingAlert());
    auto shown = alerts.last();
    window(-21);
    EXPECT_TRUE(orv->hasFittingAlert());
    // The mirror of the stopping rule: one falling window is not enough, the second in a row
    // removes the alert. Windows are judged while contact is still reported lost.
    window(-21);
    EXPECT_FALSE(orv->hasFittingAlert());
    EXPECT_TRUE(shown->removed);
    EXPECT_TRUE(orv->fittingAlertAllowed());
    EXPECT_FALSE(log.contains("resumeAllAudio"));  // not resumed by the window
    // Removing the alert left audio and pages paused. The returning contact has to resume them
    // even though no alert is open any more, and exactly once.
    send(C::SENSOROFF, "1,1");
    EXPECT_EQ(log.count("resumeAllAudio"), 1);
    EXPECT_EQ(log.count("breathResumeSession"), 1);
}

TEST_F(OrvellTest, ContactRecordsFillTheAboutRowsAndTheContactLine) {
    auto row = [&](const char* name) {
        auto t = display.newText(nullptr, "", 0, 0, "", 12);
        app.AboutTxtTbl.insert(name, t);
        return t;
    };
    orv->preInitOrvell();
    auto contactRow = row("Contact"), stability = row("Stability"), signal = row("Signal");
    auto line = display.newText(nullptr, "", 0, 0, "", 12);
    app.contactTxt = line;
    // Six fields are the least a contact record may have. Stability is rounded to whole numbers,
    // 99.4 to 99 and 90.6 to 91; signal is padded to three digits. The last number of the contact
    // line, 90.00, equals the distance of 0.95 above 0.5 in percent of 0.5.
    send(C::CONTACT, "0.95,0.5,7,85,99.4,90.6");
    EXPECT_EQ(contactRow->text(), "0.950,0.500");
    EXPECT_EQ(stability->text(), "99,91");
    EXPECT_EQ(signal->text(), "007,085");
    EXPECT_EQ(line->text(), "0.950,0.500,90.00");
    EXPECT_EQ(orv->ch1, "");                       // missing raw fields
    // With channel 2 at zero the last number of the line is a plain 0, without decimals.
    send(C::CONTACT, "0.95,0,7,85,99,90");
    EXPECT_EQ(line->text(), "0.950,0.000,0");
}

TEST_F(OrvellTest, BatteryReportsKeepTheLastValuesAndSetTheIcon) {
    installScreen();
    connectFitted();
    // These are the initial values, pushed into the last* fields by the single report of
    // connectFitted(). The next report moves 3.90 and 76 there in the same way.
    EXPECT_EQ(orv->lastBatteryLevel, "Unknown");
    EXPECT_EQ(orv->lastBatteryPercentage, 100);
    send(C::BATTERYLEVEL, "0,3.80,60");
    EXPECT_EQ(orv->batteryState, "0");
    EXPECT_EQ(orv->batteryLevel, "3.80");
    EXPECT_EQ(orv->batteryPercentage, 60);
    EXPECT_EQ(orv->lastBatteryLevel, "3.90");
    EXPECT_EQ(orv->lastBatteryPercentage, 76);
    EXPECT_EQ(orv->lastBatteryState, "0");

    struct Case {
        const char* data;
        const char* icon;
    };
    // The order of the rows matters: those marked unchanged expect the icon of the row before
    // them. The percentage is rounded up to the next icon, with the edges checked at 25 and 26: 25
    // still shows 25, 26 shows 50. Zero is treated as unknown, not as the lowest step.
    const Case cases[] = {
        {"0,3.5,0", "unknown"}, {"0,3.5,1", "25"},   {"0,3.5,25", "25"},  {"0,3.5,26", "50"},
        {"0,3.5,75", "75"},     {"0,3.5,80", "95"},  {"0,3.5,96", "100"}, {"0,3.5,100", "100"},
        {"0,3.5,101", "100"},   // above 100: unchanged
        {"1,4.6,50", "charging"},
        {"9,4.6,50", "charging"},   // undetermined on the charger counts as charged: unchanged
        {"3,3.6,50", "unknown"},
        {"2,4.6,100", "unknown"},   // charged: unchanged
    };
    for (const Case& c : cases) {
        send(C::BATTERYLEVEL, c.data);
        EXPECT_EQ(battery(), c.icon) << c.data;
    }
}

TEST_F(OrvellTest, BatteryRowsOfTheAboutTabNameTheState) {
    auto state = display.newText(nullptr, "", 0, 0, "", 12);
    auto volts = display.newText(nullptr, "", 0, 0, "", 12);
    app.AboutTxtTbl.insert("State", state);
    app.AboutTxtTbl.insert("Battery", volts);
    orv->preInitOrvell();
    // State 3 alone does not decide the text; the voltage does. At 3.7 it stays undetermined, at
    // 4.6 it reads Charging. The Battery row shows the voltage exactly as received.
    const std::pair<const char*, const char*> cases[] = {
        {"0,3.7,50", "Discharging"}, {"1,4.6,50", "Charging"}, {"2,4.6,100", "Charged"},
        {"3,3.7,50", "Unkown"},      {"3,4.6,50", "Charging"},
    };
    for (const auto& [data, text] : cases) {
        send(C::BATTERYLEVEL, data);
        EXPECT_EQ(state->text(), text) << data;
        EXPECT_EQ(volts->text(), QString(data).section(',', 1, 1));
    }
}

TEST_F(OrvellTest, LowBatteryStopsTheSessionSendsTheCompletionAndWarns) {
    installScreen();
    orv->initOrvell(0);
    send(C::BATTERYLEVEL, "0,3.3,9");             // no session: fields and icon only
    EXPECT_EQ(sessionStops, 0);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(battery(), "25");

    app.isAssessment = false;
    startSampling();
    send(C::BATTERYLEVEL, "0,3.3,9");
    EXPECT_EQ(sessionStops, 1);
    EXPECT_EQ(app.fullNote, "Session Terminated Due To Low Orvell Battery");
    // The start stamp and the 75 come from the chartVars hook that make() installs, not from the
    // event. The last argument is false, logged as 0.
    EXPECT_EQ(log, QStringList({"sendSolvaneComplete(240102_101500,75,0)"}));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.last()->message1, "ORVELL BATTERY LOW");
    EXPECT_EQ(alerts.last()->message2, "Ensure Orvell Battery Is Charged And Restart Session");
    EXPECT_TRUE(alerts.last()->request.warning);
}

TEST_F(OrvellTest, LowBatteryDuringAnAssessmentEndsTheRunAndGoesHome) {
    installScreen();
    orv->initOrvell(0);
    app.isAssessment = true;
    // Clears isSampling in place of the screen's own stop. The exact log fixes the order: the run
    // is terminated first, then stopped, and only then does the page change. The normal
    // stopSession hook is not used on this path.
    app.stopAssessment.install([this] { log << "stopAssessment"; orv->isSampling = false; }).release();
    app.changeScreen.install([this](const QString& page) { log << "changeScreen(" + page + ")"; }).release();
    startSampling();
    send(C::BATTERYLEVEL, "0,3.3,5");
    EXPECT_EQ(log, QStringList({"terminateAssessment", "stopAssessment", "changeScreen(HS)"}));
    EXPECT_EQ(sessionStops, 0);
    EXPECT_EQ(alerts.shown.size(), 1u);
}

TEST_F(OrvellTest, PairingModeShowsTheOverlayAndTheDeviceListRefreshesIt) {
    installScreen();
    orv->initOrvell(0);
    QStringList lists;
    app.updateDeviceList.install([&](const QString& csv) { lists << csv; }).release();
    send(C::PAIRINGMODE, "1");
    EXPECT_EQ(battery(), "pairing");
    EXPECT_TRUE(app.batteryIcon->isPlaying());
    EXPECT_EQ(log, QStringList({"showPairingOverlay"}));
    send(C::DEVICELIST, "ORV10001,ORV10002");
    EXPECT_EQ(orv->deviceListCsv, "ORV10001,ORV10002");
    EXPECT_EQ(lists, QStringList({"ORV10001,ORV10002"}));
    send(C::PAIRINGMODE, "0");                    // the overlay is not open: nothing to hide
    EXPECT_EQ(log.size(), 1);
    // The overlay hook of this fixture merely logs, so the test sets the flag that marks the
    // overlay as open. Leaving pairing mode checks that flag before hiding.
    app.selectDeviceToPair = true;
    send(C::PAIRINGMODE, "0");
    EXPECT_EQ(log.last(), "hidePairingOverlay");
}

TEST_F(OrvellTest, TextEventsReachTheirFieldsAndTheAboutRows) {
    auto fw = display.newText(nullptr, "", 0, 0, "", 12);
    auto mf = display.newText(nullptr, "", 0, 0, "", 12);
    app.AboutTxtTbl.insert("Firmware", fw);
    app.AboutTxtTbl.insert("MF", mf);
    double gain = 0;
    app.setSkillLevelSlider.install([&](double g) { gain = g; }).release();
    orv->initOrvell(0);
    send(C::LIBRARYVERSION, "2.6.0");
    send(C::FIRMWAREVERSION, "1.9.4");
    send(C::SERIALNUMBER, "ORV10002");
    send(C::PEAKFREQUENCY, "10.5");
    send(C::RSSI, "-60");
    send(C::SIGNALQUALITY, "42");
    send(C::MASTERGAIN, "35");
    send(C::BANDNAMES, "Delta,Theta");
    // The MF row shows the third field, 3.25; the other fields are whole numbers, so a wrong one
    // would be noticed.
    send(C::MEANFREQUENCY, "1,2,3.25,4,5,6,7,8,9");
    EXPECT_EQ(app.libraryVersion, "2.6.0");
    EXPECT_EQ(app.firmwareVersion, "1.9.4");
    EXPECT_EQ(app.serialNumber, "ORV10002");
    EXPECT_EQ(fw->text(), "1.9.4");
    EXPECT_EQ(mf->text(), "3.25");
    EXPECT_EQ(orv->peackFrequency, "10.5");
    EXPECT_EQ(orv->currentRssiLevel, -60);
    EXPECT_EQ(orv->sigQual, 42);
    EXPECT_EQ(gain, 35);
    EXPECT_EQ(orv->frequencybandNames, QStringList({"Delta", "Theta"}));
}

TEST_F(OrvellTest, TheAquariumPageGetsTheStatesAndTheSignalQuality) {
    QStringList got;
    // These handles are kept rather than released, because the lambdas write to the local got.
    // Declared after it, they are destroyed before it and take the hooks out in time.
    const plat::HookHandle states =
        app.orvellStatesCallback.install([&](const QStringList& states) { got << "states:" + states.join('|'); });
    const plat::HookHandle timer = app.startGameTimer.install([&] { got << "startGameTimer"; });
    orv->initOrvell(0);
    struct Case {
        const char* page;
        const char* runBy;
        QStringList expected;
    };
    // The two events have different conditions. States are passed on when the page is DT and the
    // game is run by the headband setting; the empty third field is kept, giving 0|2||1. The
    // signal quality starts the game timer on DT whatever runs the game. sigQual itself is stored
    // on each page.
    const Case cases[] = {
        {"DT", "Zazovo", {"states:0|2||1", "startGameTimer"}},
        {"DT", "Timer", {"startGameTimer"}},   // the game runs by something else: no states
        {"CT", "Zazovo", {}},
        {"HS", "Zazovo", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.runBy);
        got.clear();
        app.curScreen = c.page;
        settings.setInMemory("drovanaRunBy", QString::fromLatin1(c.runBy));
        send(C::STATES, "0,2,,1");
        send(C::SIGNALQUALITY, "37");
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(orv->sigQual, 37);
        EXPECT_EQ(app.sigQual(), 37) << "the tone's auto-gain reads it through AppState";
    }
    // Destroys the object early on purpose, to see that it takes its sigQual slot with it. Nothing
    // may use orv after this line.
    orv.reset();
    EXPECT_FALSE(app.sigQual) << "the slot empties with the headband object";
}

// Nothing the headband sends can stop the app or change a field it should not.
TEST_F(OrvellTest, MalformedEventsAreIgnoredWhole) {
    installScreen();
    connectFitted();
    // The tone, its band and the session are switched on so that a wrongly accepted band record
    // would be noticed at once, by a tone and a chart update, and not just in the fields.
    app.currentPattern.playTone = true;
    app.currentPattern.feedbackFrequency = 3;
    app.bandEnabled.install([](int) { return true; }).release();
    startSampling();
    double gain = -1;
    app.setSkillLevelSlider.install([&](double g) { gain = g; }).release();
    // Snapshots taken once, before the loop. Each record is compared with them, so a change made
    // by one would keep failing for those after it; the trace names the first.
    const QJsonObject before = orv->fieldsForDump();
    const QJsonObject appBefore = orv->appStateForDump();

    const plat::OrvellEvent cases[] = {
        {4242, "1,2,3"},
        {-1, ""},
        {C::BANDLEVELS, "1,2,3,4,5,6,7,8"},
        {C::BANDLEVELS, "1,2,3,4,x,6,7,8,9"},
        {C::BANDLEVELS, ""},
        {C::BANDLEVELS, "nan,2,3,4,5,6,7,8,9"},
        {C::BANDDATA, "1,2,,4"},
        {C::MEANFREQUENCY, "1,2,3,4,5,6,7,8"},
        {C::MEANFREQUENCY, "1,2,3,4,5,6,7,8,abc"},
        {C::CONTACT, "0.9,0.9,80,80,90"},
        {C::CONTACT, "0.9,zero,80,80,90,90"},
        {C::BATTERYLEVEL, "0,3.9"},
        {C::BATTERYLEVEL, "0,3.9,lots"},
        {C::BATTERYLEVEL, ",3.9,50"},
        {C::BATTERYLEVEL, ""},
        {C::BLUETOOTHUPDATE, "7"},
        {C::BLUETOOTHUPDATE, "-1"},
        {C::BLUETOOTHUPDATE, "on"},
        {C::BLUETOOTHUPDATE, "1.5"},
        {C::BANDDATA, ""},
        {C::MEANFREQUENCY, ""},
        {C::CONTACT, ""},
        {C::SIGNALQUALITY, "good"},
        {C::SIGNALQUALITY, ""},
        {C::MASTERGAIN, "high"},
        {C::MASTERGAIN, ""},
        {C::RSSI, ""},
        {C::LOCATIONSERVICE, "off"},
        {C::LOCATIONSERVICE, ""},
    };
    int ignored = before.value("ignoredEvents").toInt();
    for (const auto& e : cases) {
        SCOPED_TRACE(QString("%1 \"%2\"").arg(e.index).arg(e.data).toStdString());
        plugin.calls.clear();
        send(e.index, e.data);
        QJsonObject after = orv->fieldsForDump();
        if (e.index != 4242 && e.index != -1) ++ignored;   // codes the app has no use for are not counted
        // take() also removes the key, so the comparison below sees the fields without this
        // counter, which is expected to move.
        EXPECT_EQ(after.take("ignoredEvents").toInt(), ignored);
        after.remove("receivedEvents");   // counts every record, dropped ones too
        QJsonObject expected = before;
        expected.remove("ignoredEvents");
        expected.remove("receivedEvents");
        EXPECT_EQ(after, expected) << QJsonDocument(after).toJson().toStdString();
        EXPECT_EQ(orv->appStateForDump(), appBefore);
        EXPECT_TRUE(plugin.calls.isEmpty());
    }
    EXPECT_TRUE(tones.empty());
    EXPECT_EQ(chartUpdates, 0);
    EXPECT_EQ(gain, -1);
    EXPECT_EQ(alerts.shown.size(), 0u);
    EXPECT_EQ(sessionStops, 0);
    EXPECT_EQ(dispatcher.errorCount(), 0);
    // The link works on as before.
    send(C::BANDLEVELS, "1,2,3,4,5,6,7,8,9");
    EXPECT_EQ(chartUpdates, 1);
    EXPECT_EQ(tones, std::vector<double>{3});
}

// A state event without data takes the branch of any other value: it does
// just what a named value of that branch does, and is not counted as ignored.
TEST_F(OrvellTest, StateEventsWithoutDataTakeTheBranchOfAnyOtherValue) {
    struct Case {
        const char* name;
        int code;
        const char* sameBranch;   // a value the event table sends down the same branch
    };
    const Case cases[] = {
        {"ORVELLCONNECT: disconnected", C::ORVELLCONNECT, "0"},
        {"SENSOROFF: contact lost", C::SENSOROFF, "0,0"},
        {"BLUETOOTHUPDATE: not ready", C::BLUETOOTHUPDATE, "0"},
        {"PERMISSION: granted", C::PERMISSION, "1"},
        {"PAIRINGMODE: left", C::PAIRINGMODE, "0"},
    };
    // Connected, fitted, sampling, the pairing overlay up; then the one event.
    auto outcome = [&](int code, const QString& data) {
        make(false, false);
        installScreen();
        log.clear();
        alerts.shown.clear();
        connectFitted();
        startSampling();
        send(C::PAIRINGMODE, "1");
        app.selectDeviceToPair = true;
        // Calls and log are emptied after the preparation, so the snapshot holds just the effects
        // of the one event. The ignored count cannot be emptied and is therefore taken as a
        // difference.
        plugin.calls.clear();
        log.clear();
        const int ignoredBefore = orv->ignoredEvents();
        send(code, data);
        QJsonArray alertTitles;
        // A closed alert is marked in its title; otherwise an alert that was opened and removed
        // would compare equal to one that is still up.
        for (const auto& a : alerts.shown) alertTitles.append(a->open() ? a->title : "(closed) " + a->title);
        return QJsonObject{{"ignored", orv->ignoredEvents() - ignoredBefore},
                           {"fields", orv->fieldsForDump()},
                           {"app", orv->appStateForDump()},
                           {"startStop", startStopEnabled},
                           {"calls", QJsonArray::fromStringList(plugin.calls)},
                           {"hooks", QJsonArray::fromStringList(log)},
                           {"alerts", alertTitles}};
    };
    for (const Case& c : cases) {
        const QJsonObject expected = outcome(c.code, c.sameBranch);
        // Makes sure the reference value itself is handled. If it were ignored, the empty event
        // would match it simply because neither did anything.
        ASSERT_EQ(expected.value("ignored").toInt(), 0) << c.name;
        for (const char* data : {"", " "}) {
            SCOPED_TRACE(std::string(c.name) + " \"" + data + "\"");
            const QJsonObject got = outcome(c.code, data);
            EXPECT_EQ(got, expected) << QJsonDocument(got).toJson().toStdString();
        }
    }

    // What those branches are, seen once more on the fields themselves.
    outcome(C::ORVELLCONNECT, "");
    EXPECT_FALSE(orv->isORVConnected);
    EXPECT_EQ(orv->orvconnected, "No");
    EXPECT_EQ(headset(), "red");
    EXPECT_FALSE(startStopEnabled);
    outcome(C::SENSOROFF, "");
    EXPECT_FALSE(orv->isContactGood);
    EXPECT_TRUE(orv->powerDownPending());
    EXPECT_TRUE(orv->hasFittingAlert());
    outcome(C::BLUETOOTHUPDATE, "");
    EXPECT_EQ(app.btIcon->sequence(), "red");
    ASSERT_TRUE(orv->hasBluetoothAlert());
    // An empty state has no description of its own, so the message starts with the line break that
    // normally follows it.
    EXPECT_EQ(alerts.last()->message2, "\nCheck Bluetooth Is Turned On In This Devices Settings");
}

// A text event keeps its text as received, an empty one too; only a number
// that is missing or no number drops a record.
TEST_F(OrvellTest, TextEventsWithoutDataKeepTheEmptyText) {
    auto pf = display.newText(nullptr, "", 0, 0, "", 12);
    app.AboutTxtTbl.insert("PF", pf);
    orv->initOrvell(0);
    send(C::PEAKFREQUENCY, "10.5");
    send(C::SERIALNUMBER, "ORV10002");
    send(C::PEAKFREQUENCY, "");
    send(C::SERIALNUMBER, "");
    send(C::BANDNAMES, "");
    EXPECT_EQ(orv->peackFrequency, "");
    EXPECT_EQ(pf->text(), "");
    EXPECT_EQ(app.serialNumber, "");
    // Splitting an empty string yields a list with one empty entry, not an empty list.
    EXPECT_EQ(orv->frequencybandNames, QStringList({""}));
    EXPECT_EQ(orv->ignoredEvents(), 0);
    send(C::RSSI, "");
    EXPECT_EQ(orv->ignoredEvents(), 1);
}

TEST_F(OrvellTest, StartSessionResetsTheSessionStateAndStartsRecording) {
    connectFitted();
    settings.setInMemory("saveRawData", true);
    // Both are set to values a start must overwrite; a fresh object would already hold the
    // expected ones.
    orv->sessionTime = 300;
    orv->signalBad = false;
    plugin.calls.clear();
    orv->startSession();
    EXPECT_EQ(orv->sessionTime, 0);
    EXPECT_TRUE(orv->signalBad);
    // Saving of raw data is switched on before the session starts, not after.
    EXPECT_EQ(plugin.calls, QStringList({"orvSetSaveRawDataFile(1)", "orvStartSession"}));
    orv->stopSession();
    orv->setSkillLevel(40);
    orv->getBaseline();
    EXPECT_EQ(plugin.calls.mid(2), QStringList({"orvStopSession", "orvSetMasterGain(40)", "orvGetMasterGain"}));
}

// --- the desktop simulator's own feed ---

TEST_F(OrvellTest, TheSimulatorFeedConnectsFitsAndStreams) {
    // This plugin replaces the recording one and sends nothing by itself, so the events seen here
    // come from the object's own simulator feed.
    ownedPlugin = std::make_unique<plat::OrvBluetoothInert>();
    make(true, false, ownedPlugin.get());
    installScreen();
    orv->initOrvell(0);
    EXPECT_TRUE(orv->orvellOpen);
    EXPECT_TRUE(orv->isContactGood);
    // Contact is good from the moment of opening, while the connection follows within the first
    // second. The status icon, battery and levels are complete by the second one.
    EXPECT_FALSE(orv->isORVConnected);
    sched.advanceBy(1000);
    EXPECT_TRUE(orv->isORVConnected);
    sched.advanceBy(1000);
    EXPECT_EQ(headset(), "green");
    EXPECT_EQ(orv->batteryLevel, "3.60");
    EXPECT_EQ(orv->batteryPercentage, 76);
    EXPECT_TRUE(startStopEnabled);
    ASSERT_EQ(orv->frequencybandLevels.size(), 9);
    for (const QString& l : orv->frequencybandLevels) {
        EXPECT_GE(l.toInt(), 40);
        EXPECT_LE(l.toInt(), 90);
    }
    sched.advanceBy(10000);
    // After ten more seconds the feed reports charging at 4.60, which on a device would open the
    // charging popup.
    EXPECT_EQ(orv->batteryState, "1");
    EXPECT_EQ(orv->batteryLevel, "4.60");
    EXPECT_FALSE(orv->batteryInfo().isOpen());    // no charging popup in the simulator
    EXPECT_TRUE(alerts.shown.empty());

    startSampling();
    sched.advanceBy(1000);
    EXPECT_GE(orv->rawMeanFrequency, 9);
    EXPECT_LE(orv->rawMeanFrequency, 15);
    EXPECT_NE(orv->getmovingaverageAverages(), "");
    EXPECT_NE(orv->getfrequencybandAverages(), "");
    // Levels are at least 40, so their averages must exceed 39.
    EXPECT_GT(orv->getfrequencybandLevelsAverages(), 39);
    // Ten updates in one second of sampling, one for each 100 ms. The levels that arrived before
    // the session updated no chart.
    EXPECT_EQ(chartUpdates, 10);
}

// --- through the simulated headband ---

TEST_F(OrvellTest, TheSimulatedHeadbandConnectsLosesContactPowersDownAndComesBack) {
    plat::OrvBluetoothSim& sim = openSimulatedHeadband(3);
    EXPECT_TRUE(orv->isORVConnected);
    EXPECT_TRUE(orv->profileLoaded);
    EXPECT_TRUE(orv->isContactGood);
    EXPECT_TRUE(orv->hasReceivedBatteryState);
    EXPECT_TRUE(sim.isSampling());
    EXPECT_EQ(headset(), "green");
    EXPECT_TRUE(startStopEnabled);
    EXPECT_EQ(app.serialNumber, "ORV10001");
    EXPECT_EQ(orv->frequencybandLevels.size(), 9);

    // setKnob() returns an error text, empty on success; asserting it keeps a misspelt knob from
    // passing as a headband that does not react.
    ASSERT_TRUE(sim.setKnob("contact", "off").isEmpty());
    sched.advanceBy(500);
    EXPECT_FALSE(orv->isContactGood);
    EXPECT_EQ(headset(), "paused");
    ASSERT_TRUE(sim.setKnob("contact", "on").isEmpty());
    sched.advanceBy(500);
    EXPECT_TRUE(orv->isContactGood);

    ASSERT_TRUE(sim.setKnob("contact", "off").isEmpty());
    // One second more than the 180 second limit, leaving room for the simulated headband to report
    // the loss before the count begins. The short loss above does not add to it, because contact
    // returned.
    sched.advanceBy(181000);
    EXPECT_FALSE(sim.isConnected());              // powered down
    EXPECT_FALSE(orv->isORVConnected);
    EXPECT_FALSE(orv->hasReceivedBatteryState);
    EXPECT_FALSE(startStopEnabled);
    EXPECT_EQ(headset(), "red");
    EXPECT_EQ(dispatcher.errorCount(), 0);

    // Both knobs are needed: the power-down ended the connection, and contact is still off from
    // before.
    ASSERT_TRUE(sim.setKnob("connection", "on").isEmpty());
    ASSERT_TRUE(sim.setKnob("contact", "on").isEmpty());
    sched.advanceBy(3000);
    EXPECT_TRUE(orv->isORVConnected);
    EXPECT_TRUE(sim.isSampling());                // sampling again on reconnection, the profile kept
}

TEST_F(OrvellTest, ASimulatedHeadbandThatReconnectsMidSessionGivesBackStop) {
    plat::OrvBluetoothSim& sim = openSimulatedHeadband(5);
    ASSERT_TRUE(startStopEnabled);
    // Started while the button is usable, so the session then loses its button with the connection
    // and must get it back.
    startSampling();

    ASSERT_TRUE(sim.setKnob("connection", "off").isEmpty());
    sched.advanceBy(500);
    EXPECT_FALSE(orv->isORVConnected);
    EXPECT_FALSE(startStopEnabled);
    ASSERT_TRUE(sim.setKnob("connection", "on").isEmpty());
    // Long enough for connection, contact and the first battery report to arrive. isSampling was
    // never cleared, so the button that opens again is the one that stops the running session.
    sched.advanceBy(3000);
    EXPECT_TRUE(orv->isORVConnected);
    EXPECT_EQ(headset(), "green");
    EXPECT_TRUE(orv->hasReceivedBatteryState);
    EXPECT_TRUE(startStopEnabled) << "the session can be stopped again";
    EXPECT_TRUE(orv->isSampling);
}

TEST_F(OrvellTest, TheStateDumpNamesTheLinkFields) {
    connectFitted();
    const QJsonObject o = orv->fieldsForDump();
    // The keys are checked by name because contains() is the one way to notice a missing one:
    // value() on an absent key yields an undefined value that converts quietly to false or an
    // empty string.
    for (const char* key : {"isORVConnected", "profileLoaded", "isContactGood", "signalBad", "sessionTime",
                            "batteryState", "batteryLevel", "batteryPercentage", "hasReceivedBatteryState",
                            "Ch1Connect", "coherencePercent", "kalmanFiltered", "deviceListCsv"})
        EXPECT_TRUE(o.contains(key)) << key;
    EXPECT_EQ(o.value("batteryLevel").toString(), "3.90");
    EXPECT_EQ(o.value("lastBatteryLevel").toString(), "Unknown");
    EXPECT_TRUE(o.value("isORVConnected").toBool());
}

} // namespace

namespace {

TEST_F(OrvellTest, TheChargingPopupOpensOnAChargerReportFromTheValuesBeforeIt) {
    orv->initOrvell(0);
    send(C::BATTERYLEVEL, "1,4.60,40");           // the first report since start, already charging
    ASSERT_TRUE(orv->batteryInfo().isOpen());
    EXPECT_EQ(alerts.last()->title, "ORVELL RECHARGING");
    // There is no earlier report to take the values from, so this first note shows the numbers of
    // the report itself.
    EXPECT_EQ(alerts.last()->noteLine, "Battery : 40% , 4.60v");
    send(C::BATTERYLEVEL, "0,4.10,41");
    EXPECT_FALSE(orv->batteryInfo().isOpen());
    send(C::BATTERYLEVEL, "1,4.62,41");
    // Shows the 4.10 measured before charging, not the 4.62 that came with the charger report. The
    // report in between, with state 0, had closed the first popup.
    EXPECT_EQ(alerts.last()->noteLine, "Battery : 41% , 4.10v");
}

} // namespace
