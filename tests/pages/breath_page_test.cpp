// The breathing pacer in the running app on virtual time: its configuration
// at start and on each showing (local, or the user's cloud copy from a local
// file store), the Start/Stop state machine with its clock, duration,
// count-down, cues and contact pauses, and the pacer's columns in a headband
// session's CSV.
#include "support/app_fixture.h"

#include "app/main.h"
#include "core/settingsData.h"
#include "core/utils.h"
#include "pages/breath_lib.h"
#include "peers/event_pump.h"
#include "peers/filestore_peer.h"
#include "support/display_probe.h"
#include "platform/display.h"
#include "training/chart_screen.h"
#include "training/patterns.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <algorithm>
#include <cmath>

using peers::FileStorePeer;
using pages::BreathLib;

namespace {

// Runs the whole app against a file store that the fixture itself hosts, with time moved on by
// advance(). A test calls start() first, then sets login or run flags directly, shows the page and
// reads the result from the pacer, the saved table, the display or the audio channel. The store
// has to run before the app, since its addresses and token go into the app's configuration, and
// the app is destroyed before the store stops. Many waits end 0.05 s or more past a whole second,
// so that the tick or phase change in question has surely been handled.
struct BreathPageTest : AppFixture {
    void SetUp() override { ASSERT_TRUE(peer.start()); }
    void TearDown() override {
        app.reset();
        peer.stop();
    }
    // The recording plugin stands in for the headband, so that a test can send its messages by
    // hand. Call this once the store is up, because its addresses are read here.
    void start() {
        AppOptions o = withRecordingPlugin(options());
        o.config = cloud::ServiceConfig(QJsonObject{{"fileStoreRpcUrl", peer.rpcUrl()},
                                                    {"fileStoreContentUrl", peer.contentUrl()},
                                                    {"fileStoreToken", QString::fromStdString(peer.token())}});
        startApp(o);
        advance(0.3);
    }
    BreathLib& breath() { return *app->breathLib(); }
    // The short wait lets work scheduled by the page change run before a test looks at the page.
    void showBreathing() {
        app->state().changeScreen("BT");
        advance(0.2);
    }
    bool settingButtonShows() {
        return app->state().pageSettingBtn && app->state().pageSettingBtn->isVisible();
    }
    // A missing table reads as an empty object, so a check on one of its keys fails as a plain
    // mismatch.
    QJsonObject localFile() {
        return app->platform().storage().loadTable("breathing.json").value_or(QJsonObject{});
    }
    // Sets just the two values that mark a user as logged in, without going through a login screen
    // or storing the name.
    void logIn(const QString& user) {
        app->state().isLogin = true;
        app->settings().setInMemory("userName", user);
    }
    // Waits until the store answered the configuration download and the app handled it.
    void waitForDownload(int hitsBefore) {
        // Take hitsBefore before the action that starts the download, or a quick request would
        // already be counted in it. A hit alone shows that the store was asked; the empty pending
        // list shows that the client is finished with the answer too.
        ASSERT_TRUE(peers::pumpUntil(app->platform().scheduler(), [&] {
            return peer.hits(FileStorePeer::kDownload) > hitsBefore && app->dropboxapi().pendingCount() == 0;
        }));
        advance(0.05);
    }
    QString channelFile(int ch) { return app->platform().audio().channelState(ch).file; }

    FileStorePeer peer;
};

TEST_F(BreathPageTest, TheFirstStartWritesTheDefaultsAndTheRateReadsAsTextUntilApplied) {
    start();
    const QJsonObject f = localFile();
    EXPECT_EQ(f["guided"], "Voice");
    EXPECT_EQ(f["BreathRate"], 6);
    EXPECT_EQ(f["breathingEnabled"], true);
    EXPECT_EQ(app->settings().getBool("settingEnabled"), true);
    // The default rate starts as the text "6.0". Once the file has been applied it comes from a
    // JSON number and reads "6", which is how the check below tells that the file was really used.
    EXPECT_EQ(breath().breathRateField(), "6.0");
    // Not logged in: each showing applies the local file, which drops breathingEnabled.
    showBreathing();
    EXPECT_EQ(breath().breathRateField(), "6");
    EXPECT_FALSE(localFile().contains("breathingEnabled"));
    EXPECT_TRUE(settingButtonShows());
    // A session length handed in returns to continuous.
    breath().setBreathConfig(QJsonObject{{"duration", 5}, {"guided", "Breath"}, {"BreathRate", 8}});
    // The given length of 5 is dropped both in the saved file and in memory, while the guide from
    // the same object is taken over.
    EXPECT_EQ(localFile()["duration"], 0);
    EXPECT_EQ(breath().durationTime, 0);
    EXPECT_EQ(breath().guidedState, "Breath");
}

// The logged-in user's copy: replaced on 200, kept on 409 and after the time-out.
TEST_F(BreathPageTest, ALoggedInUsersCopyIsAppliedAndAFailedDownloadKeepsTheLocalOne) {
    start();
    logIn("jane@example.com");
    // The copy lives in a folder named after the user, so the login name used above decides which
    // file is fetched.
    const std::string remote = "/jane@example.com/config/breathing.json";

    // 200: the administrator's copy with the settings button off.
    peer.putFile(remote, QJsonDocument(QJsonObject{{"guided", "Off"}, {"BreathRate", 10}, {"settingEnabled", false},
                                                   {"rythmInhaleValue", 2}, {"rythmExhaleValue", 8}, {"presetID", 4}})
                             .toJson()
                             .toStdString());
    // Read before the page is shown, as the showing itself starts the download.
    int hits = peer.hits(FileStorePeer::kDownload);
    showBreathing();
    waitForDownload(hits);
    EXPECT_EQ(breath().guidedState, "Off");
    EXPECT_EQ(breath().BreathRate, 10);
    // The downloaded values are also written to the local file, so they stay in force when a later
    // download fails.
    EXPECT_EQ(localFile()["rythmExhaleValue"], 8);
    EXPECT_FALSE(settingButtonShows());
    // The fallback is true on purpose: a setting that was not stored at all would fail this check
    // instead of passing it.
    EXPECT_FALSE(app->settings().getBool("settingEnabled", true));

    // 409: a user without a copy; the local file stays in force.
    app->state().changeScreen("HS");
    // Gives the local side values that differ from the first user's copy, so that keeping them can
    // be told from applying that copy again.
    breath().setBreathConfig(QJsonObject{{"guided", "Breath"}, {"BreathRate", 7}, {"settingEnabled", true}});
    logIn("bob@example.com");
    hits = peer.hits(FileStorePeer::kDownload);
    showBreathing();
    waitForDownload(hits);
    EXPECT_EQ(breath().guidedState, "Breath");
    EXPECT_EQ(breath().BreathRate, 7);
    EXPECT_TRUE(settingButtonShows());

    // A stalled store: after the client's 32 s the local file is applied.
    peer.injectFault(FileStorePeer::kDownload, FileStorePeer::Fault::Stall);
    app->state().changeScreen("HS");
    // Written straight to storage, past the pacer. Memory still holds Breath and 7 while the file
    // says Off and 4, so the moment when the file is applied becomes visible.
    app->platform().storage().saveTable(QJsonObject{{"guided", "Off"}, {"BreathRate", 4}}, "breathing.json");
    hits = peer.hits(FileStorePeer::kDownload);
    showBreathing();
    // Waits for the hit alone: with the store stalled the request stays pending, and the fuller
    // wait used above would not end.
    ASSERT_TRUE(peers::pumpUntil(app->platform().scheduler(), [&] { return peer.hits(FileStorePeer::kDownload) > hits; }));
    EXPECT_EQ(breath().guidedState, "Breath");   // nothing applied while the store stalls
    // 31 s stay below the client's limit and the next 1.5 s pass it, so the two checks enclose the
    // time-out.
    advance(31);
    EXPECT_EQ(breath().guidedState, "Breath");
    advance(1.5);
    EXPECT_EQ(breath().guidedState, "Off");
    EXPECT_EQ(breath().BreathRate, 4);
}

TEST_F(BreathPageTest, AdministratorsSeeTheSettingsButtonAndRunsKeepTheirConfiguration) {
    start();
    // The file turns the settings button off, yet an administrator still gets it; the guide from
    // the same file shows that it was read.
    app->platform().storage().saveTable(QJsonObject{{"settingEnabled", false}, {"guided", "Off"}}, "breathing.json");
    app->state().adminUserLevel = 1;
    showBreathing();
    EXPECT_TRUE(settingButtonShows());
    EXPECT_EQ(breath().guidedState, "Off");
    // A logged-in user in a run: nothing is loaded and the button stays hidden.
    app->state().changeScreen("HS");
    app->state().adminUserLevel = 0;
    logIn("jane@example.com");
    app->state().isCognitiveMode = true;
    breath().setBreathConfig(QJsonObject{{"guided", "Breath"}});
    // With a login but without a run, this showing would start a download. The unchanged count
    // after a whole second shows that the run prevents it.
    const int hits = peer.hits(FileStorePeer::kDownload);
    showBreathing();
    advance(1);
    EXPECT_EQ(peer.hits(FileStorePeer::kDownload), hits);
    EXPECT_EQ(breath().guidedState, "Breath");
    EXPECT_FALSE(settingButtonShows());
    EXPECT_FALSE(app->platform().display().stage().findById("startBtn_BT")->isVisible());
}

TEST_F(BreathPageTest, TheSettingsPanelChangesAndSavesTheConfiguration) {
    start();
    showBreathing();
    plat::Display& d = app->platform().display();
    BreathLib& b = breath();
    // The trend strip moved into the page while it shows.
    ASSERT_NE(app->state().trendBarGroup, nullptr);
    EXPECT_EQ(app->state().trendBarGroup->parentGroup()->id, "page_BT");
    app->state().breathOpenSettings();
    advance(0.05);
    ASSERT_TRUE(b.isPanelOpen());
    EXPECT_FALSE(probe::shows(d, "breathAdmin"));   // users never see the administrator controls
    EXPECT_FALSE(probe::shows(d, "startBtn_BT"));
    EXPECT_TRUE(probe::shows(d, "customSliders"));
    // A tap on plus multiplies the rate by 1.04: 6 * 1.04 = 6.24. The label rounds to one decimal,
    // but the full value is kept and saved.
    ASSERT_TRUE(probe::tap(d, "ratePlus"));
    EXPECT_DOUBLE_EQ(b.config().breathRate, 6.24);
    EXPECT_EQ(probe::textOf(d, "rateTxt"), "6.2");
    EXPECT_DOUBLE_EQ(localFile()["BreathRate"].toDouble(), 6.24);
    // Minus multiplies by 0.96, which does not undo plus exactly: 6.24 * 0.96 = 5.9904, though the
    // label reads 6.0 again.
    ASSERT_TRUE(probe::tap(d, "rateMinus"));
    EXPECT_DOUBLE_EQ(b.config().breathRate, 5.9904);
    EXPECT_EQ(probe::textOf(d, "rateTxt"), "6.0");
    // A preset: its parts, saved, the animation restarted, the custom sliders hidden.
    ASSERT_TRUE(probe::tap(d, "preset_Energy"));
    EXPECT_EQ(b.selectedPresetId, 3);
    // The order is inhale, hold after inhale, exhale, hold after exhale. The numbers are shares of
    // one breath, not seconds.
    EXPECT_EQ(b.rythmValues, (std::array<double, 4>{6, 4, 6, 1}));
    EXPECT_EQ(localFile()["presetID"], 3);
    EXPECT_EQ(b.animationSequence(), "inhale");
    EXPECT_FALSE(probe::shows(d, "customSliders"));
    ASSERT_TRUE(probe::tap(d, "preset_Custom"));
    EXPECT_TRUE(probe::shows(d, "customSliders"));
    // Custom brings back the 4, 0, 6, 0 from before the preset, so choosing Energy did not
    // overwrite the user's own parts.
    EXPECT_EQ(b.rythmValues, (std::array<double, 4>{4, 0, 6, 0}));
    // Closing brings the Start/Stop button back, outside runs.
    ASSERT_TRUE(probe::tap(d, "breathSettingsClose"));
    advance(0.05);
    EXPECT_FALSE(b.isPanelOpen());
    EXPECT_TRUE(probe::shows(d, "startBtn_BT"));
    // An administrator in a run: the administrator controls, and no Start/Stop after closing.
    app->state().adminUserLevel = 1;
    app->state().isCognitiveMode = true;
    app->state().breathOpenSettings();
    advance(0.05);
    EXPECT_TRUE(probe::shows(d, "breathAdmin"));
    // The same call opens and closes the panel, so this second one closes it.
    app->state().breathOpenSettings();
    advance(0.05);
    EXPECT_FALSE(probe::shows(d, "startBtn_BT"));
    // Leaving the page gives the trend strip back to the chart page.
    app->state().changeScreen("CT");
    // The strip is one object shared by the two pages. It has to return to its old parent, or the
    // chart page would be left without it.
    EXPECT_EQ(app->state().trendBarGroup->parentGroup()->id, "chartGroup");
}

// The first visible text object showing exactly `text`.
bool showsText(plat::DisplayObject* o, const QString& text) {
    // A hidden group ends the search below it, since its children do not show even when their own
    // flag says visible. A null object counts as not showing the text.
    if (!o || !o->isVisible()) return false;
    if (auto* t = qobject_cast<plat::Text*>(o); t && t->text() == text) return true;
    // Goes through the children depth first and stops at the first match.
    if (auto* g = qobject_cast<plat::Group*>(o))
        for (int i = 0; i < g->numChildren(); ++i)
            if (showsText(g->child(i), text)) return true;
    return false;
}

TEST_F(BreathPageTest, TheAdministratorsSendGoesToTheLowerCasedUsersFolder) {
    // The send checks for the user's folder first, so it has to exist in the store; the second
    // half of the test shows the other outcome.
    peer.addFolder("/jane@example.com");
    start();
    app->state().adminUserLevel = 1;
    showBreathing();
    breath().setBreathConfig(QJsonObject{{"guided", "Off"}, {"BreathRate", 9}, {"presetID", 2},
                                         {"rythmInhaleValue", 2}, {"rythmInhaleHoldValue", 1},
                                         {"rythmExhaleValue", 2}, {"rythmExhaleHoldValue", 1}});
    // Mixed case on purpose: the store's path is built from the lower-cased address, and the file
    // is looked up under that path below.
    breath().sendConfigTo("Jane@Example.COM");
    EXPECT_EQ(app->state().configEmail, "jane@example.com");
    const std::string remote = "/jane@example.com/config/breathing.json";
    // The message on screen is the sign that the upload has finished; before it appears the file
    // may not be in the store yet.
    ASSERT_TRUE(peers::pumpUntil(app->platform().scheduler(), [&] {
        return showsText(&app->platform().display().stage(), "Successful");
    }));
    const auto sent = peer.file(remote);
    ASSERT_TRUE(sent);
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*sent)).object();
    EXPECT_EQ(o["guided"], "Off");
    EXPECT_EQ(o["BreathRate"], 9);
    EXPECT_EQ(o["presetID"], 2);
    EXPECT_FALSE(o.contains("breathingEnabled"));
    EXPECT_EQ(localFile(), o);   // the administrator's own file holds what was sent
    // An address without a folder: nothing is uploaded.
    const int uploads = peer.hits(FileStorePeer::kUpload);
    breath().sendConfigTo("nobody@example.com");
    ASSERT_TRUE(peers::pumpUntil(app->platform().scheduler(), [&] {
        return showsText(&app->platform().display().stage(), "Doesn't Exist In Dropbox");
    }));
    EXPECT_EQ(peer.hits(FileStorePeer::kUpload), uploads);
}

TEST_F(BreathPageTest, StartAndStopRunTheClockTheAnimationAndTheCues) {
    start();
    showBreathing();
    BreathLib& b = breath();
    EXPECT_EQ(b.startLabel(), "Start");
    // Capturing has to be on before the start, because the first cue plays at once and its sound
    // is measured from the mix afterwards.
    app->platform().audio().setCaptureMs(400);
    b.handleStartBtnEnded_BT();
    EXPECT_EQ(b.startLabel(), "Stop");
    EXPECT_TRUE(b.sessionRunning);
    EXPECT_TRUE(app->state().isBreathingSession);
    EXPECT_EQ(b.animationSequence(), "inhale");
    EXPECT_TRUE(channelFile(BreathLib::kCueChannel).endsWith("voice/Inhale.mp3"));
    // The spoken cue is in the mix, not silence.
    advance(0.6);
    float peak = 0;
    // Takes the largest absolute sample of the last 400 ms, which lie wholly after the start
    // because 600 ms have passed.
    for (float v : app->platform().audio().recentMix(400)) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.05f);
    // Defaults at 6 a minute: 4 s in, 6 s out, no holds.
    advance(3.5);
    EXPECT_EQ(b.animationSequence(), "exhale");
    EXPECT_TRUE(channelFile(BreathLib::kCueChannel).endsWith("voice/Exhale.mp3"));
    advance(6.0);
    EXPECT_EQ(b.animationSequence(), "inhale");
    EXPECT_EQ(b.sessionTimeCounter, 10);
    EXPECT_EQ(b.clockText(), "00:10");
    // Stop: the animation halts where it is, the clock and counter keep their values.
    b.handleStartBtnEnded_BT();
    EXPECT_EQ(b.startLabel(), "Start");
    EXPECT_FALSE(b.sessionRunning);
    EXPECT_FALSE(app->platform().audio().isChannelActive(BreathLib::kCueChannel));
    const int cues = b.cuesGiven();
    // 20 s are two full breaths, enough for several cues if the pacer were still running.
    advance(20);
    EXPECT_EQ(b.cuesGiven(), cues);
    EXPECT_EQ(b.sessionTimeCounter, 10);
    EXPECT_EQ(b.clockText(), "00:10");
    // The button stops the pacer but leaves this flag set; in the last test the end of a headband
    // session clears it.
    EXPECT_TRUE(app->state().isBreathingSession);
}

// The head's two face layers, built on demand, each with its three
// sequences; and the animation without its listener stays in its phase.
TEST_F(BreathPageTest, TheFaceLayersAndTheAnimationsListenerCanBeHandled) {
    start();
    showBreathing();
    BreathLib& b = breath();
    // The layers are absent until asked for, so a caller has to build them before using the map.
    EXPECT_TRUE(b.breathFaceLayers.empty()) << "nothing builds them by itself";
    b.buildFaceLayers();
    ASSERT_EQ(b.breathFaceLayers.size(), 2u);
    const struct {
        const char* name;
        int number;
        std::array<int, 3> frames;
    } cases[] = {{"Zazovo", 7101, {1, 2, 3}}, {"Left Brain", 7100, {1, 1, 1}}};
    for (const auto& c : cases) {
        plat::Sprite* layer = b.breathFaceLayers[c.name];
        ASSERT_NE(layer, nullptr) << c.name;
        EXPECT_EQ(layer->props.value("number").toInt(), c.number);
        EXPECT_DOUBLE_EQ(layer->width(), 25);
        EXPECT_DOUBLE_EQ(layer->height(), 35);
        const char* sequences[] = {"1", "5", "10"};
        for (int i = 0; i < 3; ++i) {
            // The sequence names are the same for both layers, but they lead to different sheet
            // frames: 1, 2, 3 for the first and frame 1 throughout for the second. sheetFrame()
            // counts from 0, hence the + 1.
            layer->setSequence(sequences[i]);
            EXPECT_EQ(layer->sheetFrame() + 1, c.frames[size_t(i)]) << c.name << " " << sequences[i];
        }
    }
    b.handleStartBtnEnded_BT();
    advance(1);
    ASSERT_EQ(b.animationSequence(), "inhale");
    // The phase changes hang on the animation's listener. One second into the inhale it is taken
    // away, so the change due at 4 s does not come, although the wait reaches 9 s.
    b.removeObjectAndListener();
    advance(8);
    EXPECT_EQ(b.animationSequence(), "inhale") << "no listener moves it on";
    b.handleStartBtnEnded_BT();
}

TEST_F(BreathPageTest, ASetDurationStopsOnItsLastTickAndContinuousNeverStops) {
    start();
    showBreathing();
    BreathLib& b = breath();
    b.handleStartBtnEnded_BT();
    // Set after the start on purpose: the limit, in minutes, is read while the clock runs and not
    // fixed when the pacer starts.
    b.durationTime = 1;
    advance(59.05);
    EXPECT_TRUE(b.sessionRunning);
    EXPECT_EQ(b.sessionTimeCounter, 59);
    // Brings the time to 60.05 s. The tick that reaches 60 is still counted before the pacer
    // stops, so the counter ends at 60 and not at 59.
    advance(1.0);
    EXPECT_FALSE(b.sessionRunning);
    EXPECT_EQ(b.sessionTimeCounter, 60);
    b.durationTime = 0;
    // A new start begins counting from zero again: after 700 s the counter reads 700, not 760.
    b.handleStartBtnEnded_BT();
    advance(700);
    EXPECT_TRUE(b.sessionRunning);
    EXPECT_EQ(b.sessionTimeCounter, 700);
}

TEST_F(BreathPageTest, ARunCountsDownAndStaysAtZeroWhileThePacerGoesOn) {
    start();
    app->state().isCognitiveMode = true;
    showBreathing();
    BreathLib& b = breath();
    // In a run the clock shows what remains of this many seconds: 120 - 1 gives 01:59. It is set
    // before the start, from which the count goes down.
    b.sessionDuration = 120;
    b.handleStartBtnEnded_BT();
    advance(1.0);
    EXPECT_EQ(b.clockText(), "01:59");
    // 126 s in all, 6 more than the run lasts: the clock is held at zero instead of going
    // negative, and reaching zero does not stop the pacer.
    advance(125);
    EXPECT_EQ(b.clockText(), "00:00");
    EXPECT_TRUE(b.sessionRunning);
}

TEST_F(BreathPageTest, LeavingThePageStopsThePacerOnlyWhenItsDurationSettingSaysSo) {
    start();
    showBreathing();
    BreathLib& b = breath();
    b.handleStartBtnEnded_BT();
    // The page is left after the fifth tick, with the clock at 00:05. The inhale due at 10 s and
    // the exhale due at 14 s then fall into the 12 s away from it.
    advance(5.05);
    app->state().changeScreen("HS");
    const int cues = b.cuesGiven();
    advance(12);
    EXPECT_TRUE(b.sessionRunning);
    EXPECT_GT(b.cuesGiven(), cues);   // cues go on behind the home page
    // The counter includes the time away, 5 + 12 = 17, while the shown clock does not. The two
    // must not be used in place of each other.
    EXPECT_EQ(b.sessionTimeCounter, 17);
    showBreathing();
    EXPECT_EQ(b.clockText(), "00:05");   // the shown seconds stood still meanwhile
    // With this value at 0, leaving the page ends the pacer; the first leave above, with the value
    // untouched, let it go on.
    b.breathingDuration = 0;
    app->state().changeScreen("HS");
    EXPECT_FALSE(b.sessionRunning);
}

TEST_F(BreathPageTest, LostContactFreezesTheAnimationAndItsNextPhaseWhileTheClockCounts) {
    start();
    showBreathing();
    BreathLib& b = breath();
    b.handleStartBtnEnded_BT();
    // About halfway through the 4 s inhale, so that the pause falls inside a phase and not on its
    // border.
    advance(2.05);
    app->state().breathPauseSession();
    const auto* sprite = dynamic_cast<plat::Sprite*>(app->platform().display().stage().findById("breathAnimation"));
    ASSERT_NE(sprite, nullptr);
    const int frame = sprite->frame();
    const int cues = b.cuesGiven();
    // Well past the point where the inhale would have ended. Frame, phase and cue count must all
    // stand still, while the counter goes on from 2 to 10.
    advance(8);
    EXPECT_EQ(sprite->frame(), frame);
    EXPECT_EQ(b.animationSequence(), "inhale");
    EXPECT_EQ(b.cuesGiven(), cues);
    EXPECT_EQ(b.sessionTimeCounter, 10);
    app->state().breathResumeSession();
    // The inhale goes on from where it froze: some 1.95 s of it were left, so 2.5 s are enough to
    // reach the exhale.
    advance(2.5);
    EXPECT_EQ(b.animationSequence(), "exhale");
    EXPECT_GT(b.cuesGiven(), cues);
}

TEST_F(BreathPageTest, TheGuideChoosesTheCues) {
    start();
    showBreathing();
    BreathLib& b = breath();
    // The parts 2, 1, 2, 1 add up to 6 shares of a 10 s breath: 3.333 s for each 2 and 1.667 s for
    // each 1. The Breath guide takes its files from the sound folder, not from voice.
    b.setBreathConfig(QJsonObject{{"guided", "Breath"}, {"presetID", 2}, {"rythmInhaleValue", 2},
                                  {"rythmInhaleHoldValue", 1}, {"rythmExhaleValue", 2}, {"rythmExhaleHoldValue", 1}});
    b.handleStartBtnEnded_BT();
    EXPECT_TRUE(channelFile(BreathLib::kCueChannel).endsWith("sound/Inhale.mp3"));
    // Balance at 6: 3.333 s in, then a silent hold while the breath sound plays on.
    advance(3.4);
    EXPECT_EQ(b.animationSequence(), "inhaleHold");
    EXPECT_TRUE(channelFile(BreathLib::kCueChannel).endsWith("sound/Inhale.mp3"));
    // Now at 5.1 s, just past the end of the hold at 5.0 s, where the exhale sound takes the
    // channel over.
    advance(1.7);
    EXPECT_TRUE(channelFile(BreathLib::kCueChannel).endsWith("sound/Exhale.mp3"));
    // Changed in the middle of the exhale, but it takes effect with the next phase, which begins
    // at 8.333 s. The wait below ends at 8.5 s.
    b.guidedState = "Off";
    advance(3.4);   // the next phase stops the sound and plays none
    EXPECT_FALSE(app->platform().audio().isChannelActive(BreathLib::kCueChannel));
}

TEST_F(BreathPageTest, AHeadbandSessionStartsThePacerAndLogsItsColumns) {
    start();
    headband::Orvell& o = app->orvell();
    // Puts the headband into a ready state by hand: connected, with good contact and a known
    // battery level, in place of the messages that would report it.
    o.isORVConnected = o.isContactGood = o.hasReceivedBatteryState = true;
    o.batteryPercentage = 80;
    if (app->state().headsetIcon) app->state().headsetIcon->setSequence("green");
    app->state().StartStop_btn.setEnabled(true);
    app->patterns().setPatternSelected("Stabilize", false);
    app->settings().setInMemory("isPresetSession", false);
    showBreathing();
    auto* screen = dynamic_cast<training::ChartScreen*>(app->platform().scenes().getScene(startup::kMainSceneName));
    ASSERT_NE(screen, nullptr);
    screen->sessionButtonClicked();
    screen->sessionButtonClicked();
    // Ends the test here if no session is running, since the checks on the pacer and on the CSV
    // depend on one.
    ASSERT_EQ(screen->startStopLabel(), "Stop");
    EXPECT_TRUE(breath().sessionRunning);
    for (int i = 0; i < 6; ++i) {
        // One message of nine band values per second, as the session needs incoming data to fill
        // its rows.
        plugin->send(plat::OrvellCode::BANDLEVELS, "10,10,10,10,10,10,10,10,10");
        advance(1.0);
    }
    const auto text = app->platform().storage().readText(screen->csvFileName());
    ASSERT_TRUE(text);
    const QStringList lines = text->trimmed().split('\n');
    // The header and at least three rows, so that the last line is a data row well into the
    // session.
    ASSERT_GE(lines.size(), 4);
    const QStringList header = lines[0].split(',');
    const QStringList row = lines.last().split(',');
    ASSERT_EQ(row.size(), 55);
    // The pacer's columns are found from the header and read by their distance from it, so their
    // order after "breathing" is fixed: four parts, rate, a running count and the guide.
    const int at = int(header.indexOf("breathing"));
    ASSERT_GT(at, 0);
    EXPECT_EQ(row[at], "true");
    EXPECT_EQ(row[at + 1], "4");
    EXPECT_EQ(row[at + 2], "0");
    EXPECT_EQ(row[at + 3], "6");
    EXPECT_EQ(row[at + 4], "0");
    EXPECT_EQ(row[at + 5], "6");
    // This value grows during the session, so a lower limit is checked and not an exact number.
    EXPECT_GE(row[at + 6].toInt(), 4);
    EXPECT_EQ(row[at + 7], "Voice");
    EXPECT_EQ(row[header.indexOf("intervention")], "false");
    // The session's stop stops the pacer.
    screen->sessionButtonClicked();
    EXPECT_FALSE(breath().sessionRunning);
    // Unlike a stop by the page's own button, the end of the session also clears this flag.
    EXPECT_FALSE(app->state().isBreathingSession);
}

} // namespace
