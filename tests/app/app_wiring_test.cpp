// The app context joins its modules: the headband link's sounds, system
// alerts and exit, the toolkit's headband state and bottom bar, the cloud
// operations' busy overlay and alert, and the reachability state.
#include "app/main.h"
#include "peers/event_pump.h"
#include "peers/http_peer.h"
#include "platform/native_text.h"
#include "support/app_fixture.h"

#include <QTest>
#include <cmath>

namespace C = plat::OrvellCode;

namespace {

// Runs the whole app with a simulated headband and gives the tests short ways to drive it. The
// helpers reach through `app`, so startApp() or connected() has to come before any of them. Their
// advance() calls take seconds and give the app time to act on what was just sent.
struct AppWiringTest : AppFixture {
    // The app started with the simulated headband connected and fitted.
    App& connected(AppOptions opts) {
        App& a = startApp(std::move(opts));
        startup::openHeadbandLink(a);
        advance(3);
        // EXPECT is used here because gtest's ASSERT macros compile only in functions that return
        // void.
        EXPECT_TRUE(a.orvell().isORVConnected);
        EXPECT_TRUE(a.orvell().isContactGood);
        // The link samples from the profile on; the records the tests inject
        // are the only ones from here.
        a.platform().orvBluetooth().orvStopSampling();
        advance(0.5);
        return a;
    }
    App& connected() { return connected(options()); }
    plat::Audio& audio() { return app->platform().audio(); }
    void inject(int code, const QString& data) {
        app->platform().headbandSim()->inject(code, data);
        advance(0.05);
    }
    // setKnob answers with an error text. An empty answer compares equal to a null QString, so the
    // check passes only when the knob was accepted.
    void knob(const char* name, const char* value) {
        ASSERT_EQ(app->platform().headbandSim()->setKnob(name, value), QString());
        advance(0.5);
    }
    // Finds the object by its shown text and touches the centre of its bounds, so the tap takes
    // the display's normal touch path instead of calling a handler directly. A missing text ends
    // just this helper, not the test that called it.
    void tapText(const QString& text) {
        plat::DisplayObject* o = app->platform().display().findByText(text);
        ASSERT_TRUE(o) << text.toStdString();
        const QPointF c = o->contentBounds().center();
        app->platform().display().touchBegan(c.x(), c.y());
        app->platform().display().touchEnded(c.x(), c.y());
        advance(0.1);
    }
    std::vector<plat::ChannelState> active() { return audio().activeChannels(); }
};

TEST_F(AppWiringTest, TheToneFollowsThePatternsFeedbackBandOnChannelOne) {
    struct Case {
        const char* name;
        int feedback;        // the pattern's feedback band (10: BFV)
        int code;            // the record that carries the value
        const char* data;
        int key;             // the key the tone must sound at
    };
    // Bands count from 1 along the record: band 3 of the first row is its third field, 70, and
    // band 7 of the second row is its seventh, 200. The neighbouring fields hold other values, so
    // a reading shifted by one would pick the wrong level.
    const Case cases[] = {
        {"band 3", 3, C::BANDLEVELS, "50,60,70,80,90,60,50,40,45", audiolib::bandLevelKey(70)},
        {"band 7", 7, C::BANDLEVELS, "50,60,70,80,90,60,200,40,45", audiolib::bandLevelKey(200)},
        {"BFV", 10, C::MEANFREQUENCY, "10.5,11,11.5,9,9,12.25,9,12.75,9", audiolib::bfvKey(11.5)},
    };
    App& a = connected();
    // Answers yes for whatever band is asked about, so the choice of enabled bands cannot decide a
    // case.
    a.state().bandEnabled.install([](int) { return true; }).release();
    // connected() has stopped the sampling, so the flag is set by hand before records are
    // injected.
    a.orvell().isSampling = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stopping the tone first keeps one case's sound from satisfying the checks of the next.
        a.audioLib().stopToneAudio();
        a.state().currentPattern.playTone = true;
        a.state().currentPattern.feedbackFrequency = c.feedback;
        inject(c.code, QString::fromLatin1(c.data));
        const plat::ChannelState tone = audio().channelState(AudioLib::kToneChannel);
        EXPECT_TRUE(tone.playing);
        EXPECT_TRUE(tone.file.endsWith(QLatin1String(AudioLib::kToneFile)));
        EXPECT_NEAR(tone.pitch, audiolib::pitchFactor(c.key), 1e-4);
    }

    // A pattern without the tone leaves channel 1 silent.
    a.audioLib().stopToneAudio();
    // Band and record repeat the first case, which did sound, so playTone is the only setting that
    // can account for the silence.
    a.state().currentPattern.playTone = false;
    a.state().currentPattern.feedbackFrequency = 3;
    inject(C::BANDLEVELS, "50,60,70,80,90,60,50,40,45");
    EXPECT_FALSE(audio().channelState(AudioLib::kToneChannel).active);
}

// Without a test's own source the tone reads the pattern in use.
TEST_F(AppWiringTest, TheTonePlaysThePatternInUse) {
    App& a = connected();
    a.state().bandEnabled.install([](int) { return true; }).release();
    a.orvell().isSampling = true;
    a.state().currentPattern.playTone = true;
    // Band 5 is the fifth field of the record below, 90, which is the level the expected pitch is
    // worked out from.
    a.state().currentPattern.feedbackFrequency = 5;
    inject(C::BANDLEVELS, "50,60,70,80,90,60,50,40,45");
    const plat::ChannelState tone = audio().channelState(AudioLib::kToneChannel);
    EXPECT_TRUE(tone.playing);
    EXPECT_NEAR(tone.pitch, audiolib::pitchFactor(audiolib::bandLevelKey(90)), 1e-4);

    a.audioLib().stopToneAudio();
    a.state().currentPattern.playTone = false;
    inject(C::BANDLEVELS, "50,60,70,80,90,60,50,40,45");
    EXPECT_FALSE(audio().channelState(AudioLib::kToneChannel).active);
}

TEST_F(AppWiringTest, LostContactPausesEveryChannelAndContactBackResumesThem) {
    App& a = connected();
    a.state().bandEnabled.install([](int) { return true; }).release();
    a.state().currentPattern.playTone = true;
    a.state().currentPattern.feedbackFrequency = 3;
    a.orvell().isSampling = true;
    inject(C::BANDLEVELS, "50,60,70,80,90,60,50,40,45");
    a.audioLib().playCueTone();
    advance(0.01);
    // Two channels are required, the tone and the cue, as the loops over active() would otherwise
    // say nothing about channels other than the tone's.
    ASSERT_GE(active().size(), 2u);
    for (const auto& ch : active()) EXPECT_TRUE(ch.playing) << ch.channel;

    knob("contact", "off");
    EXPECT_FALSE(a.orvell().isContactGood);
    // A paused channel still counts as active. This is asserted first because the loop below would
    // pass without checking anything if losing contact had emptied the list.
    ASSERT_TRUE(audio().channelState(AudioLib::kToneChannel).active);
    for (const auto& ch : active()) EXPECT_TRUE(ch.paused) << ch.channel;

    knob("contact", "on");
    EXPECT_TRUE(a.orvell().isContactGood);
    // The tone is checked by its channel, as the loop after it covers whichever channels are still
    // active and would also pass on none.
    EXPECT_TRUE(audio().channelState(AudioLib::kToneChannel).playing);
    for (const auto& ch : active()) EXPECT_FALSE(ch.paused) << ch.channel;
}

TEST_F(AppWiringTest, TheHeadbandsSystemAlertsExitTheAppOrOpenItsSettings) {
    App& a = startApp(options(QStringLiteral("android-phone")));
    startup::openHeadbandLink(a);
    int exits = 0;
    // The handler counts exit requests, so the Quit button can be tested while the test process
    // carries on.
    a.setExitHandler([&] { ++exits; });
    plat::NativeAlerts& alerts = a.platform().nativeAlerts();

    inject(C::PERMISSION, QStringLiteral("0"));
    EXPECT_EQ(alerts.openCount(), 1);
    EXPECT_TRUE(a.platform().display().findByText(QStringLiteral("Retry")));
    tapText(QStringLiteral("Quit"));
    EXPECT_EQ(alerts.openCount(), 0);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(a.exitRequested());

    inject(C::LOCATIONSERVICE, QStringLiteral("0"));
    ASSERT_EQ(alerts.openCount(), 1);
    tapText(QStringLiteral("Cancel"));
    EXPECT_TRUE(a.platform().device().openedUrls().empty());
    // Cancel has closed the first alert, so the record is sent again to raise a new one for the
    // Settings button.
    inject(C::LOCATIONSERVICE, QStringLiteral("0"));
    tapText(QStringLiteral("Settings"));
    ASSERT_EQ(a.platform().device().openedUrls().size(), 1u);
    EXPECT_EQ(a.platform().device().openedUrls()[0].toString(), QString::fromLatin1(App::kAppSettingsUrl));
    // Still the one exit from the permission alert: neither button of the location alert asks the
    // app to quit.
    EXPECT_EQ(exits, 1);
}

TEST_F(AppWiringTest, TheReadinessCheckReadsTheHeadbandLink) {
    App& a = connected();
    tavrik::TavrikLib& tk = *a.toolkit();
    // Runs the check once and tells whether it refused with the given message. The check returns
    // true when the headband is not ready, the reverse of what its name suggests. The message is
    // looked up before Ok is tapped, since the tap closes the alert, and Ok is tapped only after a
    // refusal because otherwise there may be no such button to find.
    auto refusal = [&](const char* message) {
        const bool refused = tk.checkOrvellReadyWithAlert();
        const bool shown = a.platform().display().findByText(QString::fromLatin1(message)) != nullptr;
        if (refused) tapText(QStringLiteral("Ok"));
        advance(0.2);
        return refused && shown;
    };
    EXPECT_FALSE(tk.checkOrvellReadyWithAlert()) << "fitted, battery 76 %";

    knob("contact", "off");
    EXPECT_TRUE(refusal("ORVELL FITTING"));
    knob("contact", "on");
    EXPECT_FALSE(tk.checkOrvellReadyWithAlert());

    knob("battery", "8");
    advance(60);
    // Makes sure the new level has reached the link before the check is asked; the knob alone
    // changes just the simulator. The 8 set above is under the 10 tested here.
    ASSERT_LT(a.orvell().batteryPercentage, 10);
    while (a.toolkit()->openAlertCount() > 0) tapText(QStringLiteral("Ok"));   // the link's own low-battery alert
    // Contact was restored earlier, so the battery is what this refusal has to name.
    EXPECT_TRUE(refusal("ORVELL BATTERY LOW"));
}

TEST_F(AppWiringTest, TheOverlaysHideTheBottomBarThroughTheToolkit) {
    App& a = startApp();
    plat::Display& d = a.platform().display();
    // A bare group takes the bottom bar's place in the shared state, so its visibility shows
    // directly what the overlays do to it.
    auto* bar = d.newGroup(nullptr);
    a.state().bottomBarGrp = bar;
    a.state().isAssessment = false;

    a.pairing()->show();
    advance(0.5);
    EXPECT_FALSE(bar->isVisible()) << "the pairing overlay hides the bar";
    a.pairing()->hide();
    advance(0.5);
    // The bar has to be back before the next overlay opens, or the last check would pass on a bar
    // that was already hidden.
    EXPECT_TRUE(bar->isVisible());

    a.shakeToPair()->show();
    advance(0.5);
    EXPECT_FALSE(bar->isVisible()) << "so does the shake-to-pair hint";
}

TEST_F(AppWiringTest, ThePairingNameFieldTakesTheAppsKeyboard) {
    App& a = connected();
    a.orvell().deviceListCsv = QStringLiteral("ORV10001");
    a.pairing()->show();
    advance(0.5);
    // The slot is filled while the pairing overlay is open, so it is called after show() and
    // tested first. It passes on the device list that was set by hand above.
    if (a.state().updateDeviceList) a.state().updateDeviceList(a.orvell().deviceListCsv);
    plat::DisplayObject* edit = a.platform().display().findById(QStringLiteral("pairEdit_ORV10001"));
    ASSERT_TRUE(edit);
    const QPointF c = edit->contentBounds().center();
    a.platform().display().touchBegan(c.x(), c.y());
    a.platform().display().touchEnded(c.x(), c.y());
    advance(0.2);
    plat::TextField* field = a.pairing()->scene()->nameField();
    ASSERT_TRUE(field);
    // Compares pointers: the keyboard must be focused on this very field, not merely on some text
    // field.
    EXPECT_EQ(a.platform().keyboard().focused(), field);
}

TEST_F(AppWiringTest, EscapingErrorsReachTheAppsErrorLogOnce) {
    App& a = startApp();
    tavrik::AlertOptions o;
    o.button1 = QStringLiteral("Ok");
    // The callback throws while the Ok tap is being handled. The error must end up in the app's
    // records and not travel on through the touch call into the test.
    o.onComplete = [](const tavrik::ButtonRelease&) { throw std::runtime_error("alert boom"); };
    a.toolkit()->showAlert(o);
    tapText(QStringLiteral("Ok"));
    // Asserted, not expected, because the next line reads the first record. A size of exactly 1
    // also rules out the same error being logged twice.
    ASSERT_EQ(a.errorRecords().size(), 1u);
    EXPECT_TRUE(a.errorRecords()[0].value("error").toString().contains("alert boom"));
}

TEST_F(AppWiringTest, TheCloudOperationsShowTheBusyOverlayAndTheToolkitsAlert) {
    App& a = startApp();
    const utils::CloudDeps ctx = a.cloudDeps();
    ctx.ui.showBusy();
    EXPECT_TRUE(a.busy()->isUp());
    ctx.ui.hideBusy();
    EXPECT_FALSE(a.busy()->isUp());
    ctx.ui.hideBusy();   // harmless without one

    struct Case {
        const char* name;
        // In milliseconds, while advance() takes seconds: 2000 runs out within the advance(3)
        // below.
        int autoCloseMs;
        bool tap;
    };
    const Case cases[] = {{"closed by its button", 0, true}, {"closed by itself", 2000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int closes = 0;
        utils::CloudAlert alert;
        alert.title = QStringLiteral("DEBUG");
        alert.lines = {QStringLiteral("Line one"), QStringLiteral("Line two")};
        alert.buttons = {QStringLiteral("Ok")};
        alert.autoCloseMs = c.autoCloseMs;
        ctx.ui.showAlert(alert, [&] { ++closes; });
        EXPECT_EQ(a.toolkit()->openAlertCount(), 1);
        EXPECT_TRUE(a.platform().display().findByText(QStringLiteral("Line two")));
        if (c.tap) tapText(QStringLiteral("Ok"));
        advance(3);
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(a.toolkit()->openAlertCount(), 0);
        // Five more seconds give a late timer the chance to call back again; the count has to stay
        // at 1 for both ways of closing.
        advance(5);
        EXPECT_EQ(closes, 1) << "once only";
    }
}

// With no address to probe, nothing runs in the background, and the toolkit and the shared state
// must both say offline instead of assuming a connection.
TEST_F(AppWiringTest, WithoutAProbeAddressTheAppReadsAsOffline) {
    App& a = startApp();
    EXPECT_TRUE(a.platform().reachability().probeUrl().isEmpty());
    EXPECT_FALSE(a.platform().reachability().isRunning());
    EXPECT_FALSE(a.toolkit()->isConnection());
    EXPECT_FALSE(a.state().isConnection);
}

TEST_F(AppWiringTest, TheConfiguredProbeAddressKeepsTheConnectionStateFresh) {
    peers::HttpPeer peer;
    peer.reply("GET", "/probe", peers::PeerResponse::text(204, ""));
    ASSERT_TRUE(peer.start());
    AppOptions o = options();
    // The address goes into the options before startApp(), since the probing is expected to be
    // running as soon as the app is up.
    o.config->set(QString::fromLatin1(cloud::ServiceConfig::kConnectivityProbeUrlKey), peer.url("/probe"));
    App& a = startApp(std::move(o));
    EXPECT_TRUE(a.platform().reachability().isRunning());
    plat::Scheduler& sched = a.platform().scheduler();
    // The answer comes over a real socket, so the test pumps events until it arrives; moving the
    // scheduler's clock alone would not deliver it.
    ASSERT_TRUE(peers::pumpUntil(sched, [&] { return a.platform().reachability().isReachable(); }, 5000, 0));
    EXPECT_TRUE(a.toolkit()->isConnection());
    EXPECT_TRUE(a.state().isConnection);

    // The peer goes away: the next background probe reads offline.
    peer.stop();
    // Moves the clock 30 seconds on so the next probe falls due; its failure is then waited for
    // below, as it too comes through the socket.
    sched.advanceBy(30000);
    ASSERT_TRUE(peers::pumpUntil(sched, [&] { return !a.platform().reachability().isReachable(); }, 10000, 10));
    EXPECT_FALSE(a.toolkit()->isConnection());
}

TEST_F(AppWiringTest, AGatewayFailureReadsAsOfflineUntilTheProbeItAsksForAnswers) {
    peers::HttpPeer probe;
    probe.reply("GET", "/probe", peers::PeerResponse::text(204, ""));
    ASSERT_TRUE(probe.start());
    peers::HttpPeer gone;   // a gateway that does not answer: its port is closed
    ASSERT_TRUE(gone.start());
    // The address is taken while the peer is still running and has its port. After stop() nothing
    // listens there, so requests fail in transport instead of getting an error reply.
    const QString gatewayUrl = gone.url("/api/");
    gone.stop();
    AppOptions o = options();
    o.config->set(QString::fromLatin1(cloud::ServiceConfig::kConnectivityProbeUrlKey), probe.url("/probe"));
    o.config->set(QStringLiteral("gatewayUrl"), gatewayUrl);
    App& a = startApp(std::move(o));
    plat::Scheduler& sched = a.platform().scheduler();
    ASSERT_TRUE(peers::pumpUntil(sched, [&] { return a.state().isConnection; }, 5000, 0));
    advance(3);   // the start-up's own connectivity checks are over
    ASSERT_TRUE(a.state().isConnection);
    // Counts the requests the peer has logged for the probe path; each comparison adds 0 or 1.
    auto probes = [&] {
        int n = 0;
        for (const peers::PeerRequest& r : probe.requests()) n += r.path == "/probe";
        return n;
    };
    const int before = probes();

    // Two requests fail in transport: offline at once, and one probe soon after.
    int failed = 0;
    // Two failures instead of one, to show that they share a single follow-up probe.
    for (int i = 0; i < 2; ++i)
        a.gateway().userLogin(QStringLiteral("jane@example.com"), QStringLiteral("pw"),
                              [&](const cloud::GatewayResult& r) { failed += !r.isSuccess; });
    ASSERT_TRUE(peers::pumpUntil(sched, [&] { return failed == 2; }, 5000, 0));
    const qint64 failedAt = sched.getTimer();
    // Read before any more events are pumped, so the follow-up probe has not yet had the chance to
    // turn the state back to online.
    EXPECT_FALSE(a.state().isConnection);
    EXPECT_FALSE(a.platform().reachability().isReachable());
    ASSERT_TRUE(peers::pumpUntil(sched, [&] { return a.state().isConnection; }, 5000, 5));
    EXPECT_LT(sched.getTimer() - failedAt, 10000) << "the failure's own probe, not the next periodic one";
    EXPECT_TRUE(a.platform().reachability().isReachable());
    // One probe for both failures: had the count been 2 before, it must now be 3, not 4.
    EXPECT_EQ(probes(), before + 1);
}

} // namespace

namespace {

// The toolkit lays itself out for the device the start-up found.
TEST_F(AppWiringTest, TheToolkitTakesTheDisplayGlobals) {
    struct Case { const char* device; bool isiPad, isiPhoneX; };
    // Each entry names Case because a bare braced list gives a range-for no type to deduce. The
    // app is started again for every device, as the device is a start option.
    for (const Case& c : {Case{"iphone", false, true}, Case{"ipad", true, false}, Case{"desktop", false, false}}) {
        SCOPED_TRACE(c.device);
        App& a = startApp(options(QString::fromLatin1(c.device)));
        const tavrik::ToolkitConfig& cfg = a.toolkit()->config();
        EXPECT_EQ(cfg.isiPad, c.isiPad);
        EXPECT_EQ(cfg.isiPhoneX, c.isiPhoneX);
        // Compared with the app's own globals instead of fixed values, so the test checks that
        // they are handed over and not what they are.
        EXPECT_EQ(cfg.fontName, a.globals().fontName);
        EXPECT_EQ(cfg.appBuild, a.globals().appBuild);
        EXPECT_DOUBLE_EQ(cfg.topBarHeight, a.globals().topBarHeight);
        // The busy overlay's splash carries the build too.
        a.busy()->start({.showSplashBackground = true});
        EXPECT_TRUE(a.platform().display().findByText("V-" + a.globals().appBuild));
        a.busy()->stop();
    }
    // The connectivity-check host of the TCP test is the probe's host.
    AppOptions o = options();
    // Only the host and the port of the probe address are expected in the toolkit's settings; the
    // scheme and the path are left out.
    o.config = cloud::ServiceConfig(QJsonObject{{"connectivityProbeUrl", "http://127.0.0.1:8123/ping"}});
    App& a = startApp(std::move(o));
    EXPECT_EQ(a.toolkit()->config().connectivityHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(a.toolkit()->config().connectivityPort, 8123);
}

} // namespace
