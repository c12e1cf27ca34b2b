// The interventions catalogue and page in the running app on virtual time:
// loading and the last selection, the synchronisation against a local file
// store serving a catalogue and media files (one download failing, retries,
// a large file streamed with progress), the safe-name and deletion rules,
// the availability check, and the Play/Pause state machine with the audio
// engine's record.
#include "support/app_fixture.h"

#include "app/main.h"
#include "cloud/sessionModal.h"
#include "core/activityIndicator.h"
#include "pages/meditation_lib.h"
#include "peers/event_pump.h"
#include "peers/filestore_peer.h"
#include "peers/http_peer.h"
#include "peers/https_peer.h"
#include "platform/display.h"
#include "support/display_probe.h"
#include "training/chart_screen.h"
#include "training/patterns.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <functional>

using pages::MeditationLib;
using peers::FileStorePeer;
namespace media = pages::media;

namespace {

// The first visible text object showing exactly `text`, or null.
plat::DisplayObject* findText(plat::DisplayObject* o, const QString& text) {
    if (!o || !o->isVisible()) return nullptr;
    if (auto* t = qobject_cast<plat::Text*>(o); t && t->text() == text) return o;
    if (auto* g = qobject_cast<plat::Group*>(o))
        for (int i = g->numChildren() - 1; i >= 0; --i)
            if (auto* hit = findText(g->child(i), text)) return hit;
    return nullptr;
}

QJsonObject item(const QString& id, const QString& file, const QString& kind = "audio",
                 const QString& sub = "Meditation") {
    return {{"id", id}, {"mainGroup", sub == "Breathing" ? "EDUCATION" : "WELLNESS"}, {"subGroup", sub},
            {"name", id}, {"description", "Guided Audio"}, {"author", "Test"}, {"file", file}, {"kind", kind},
            {"show", true}};
}

struct MeditationTest : AppFixture {
    void SetUp() override { ASSERT_TRUE(peer.start()); }
    void TearDown() override {
        app.reset();
        peer.stop();
    }
    void start() {
        AppOptions o = options();
        o.config = cloud::ServiceConfig(QJsonObject{{"fileStoreRpcUrl", peer.rpcUrl()},
                                                    {"fileStoreContentUrl", peer.contentUrl()},
                                                    {"fileStoreToken", QString::fromStdString(peer.token())}});
        startApp(o);
        advance(0.3);
    }
    MeditationLib& med() { return *app->meditationLib(); }
    plat::Display& display() { return app->platform().display(); }
    plat::Storage& storage() { return app->platform().storage(); }
    bool showsText(const QString& t) { return findText(&display().stage(), t) != nullptr; }
    // Presses the alert button that shows the label.
    bool press(const QString& label) {
        auto* o = findText(&display().stage(), label);
        if (!o) return false;
        probe::touchAt(display(), o->contentBounds().center());
        advance(0.5);
        return true;
    }
    bool pumpUntil(const std::function<bool()>& done, int realMs = 8000) {
        return peers::pumpUntil(app->platform().scheduler(), done, realMs);
    }
    void publish(const QJsonArray& catalogue) {
        peer.putFile(media::kCloudCatalogue, QJsonDocument(catalogue).toJson().toStdString());
    }
    QString mediaFile(const QString& name) { return QStringLiteral("interventions/") + name; }

    FileStorePeer peer;
};

TEST(MediaRules, CatalogueFileNamesBecomeOneSafeNameInsideTheMediaFolder) {
    struct Case {
        const char* file;
        const char* local;
    } cases[] = {{"havening_1.mp3", "havening_1.mp3"},
                 {"Calm Music (2).mp3", "Calm Music (2).mp3"},
                 {"../../settingsData.json", ""},
                 {"a/../../settingsData.json", "a%2F%2E%2E%2F%2E%2E%2FsettingsData.json"},
                 {"sub/clip.mp4", "sub%2Fclip.mp4"},
                 {"C:\\x.mp3", "C:%5Cx.mp3"},
                 {".profile", ""},
                 {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(media::localFileName(c.file), c.local) << c.file;
}

TEST(MediaRules, TheQueueSkipsStreamedItemsFilesHereAndRepeats) {
    QJsonArray cat{item("a", "a.mp3"), item("b", "b.mp3"), item("a2", "a.mp3"), item("here", "here.mp3"),
                   item("bad", "")};
    QJsonObject remote = item("r", "r.mp4", "video");
    remote["source"] = "remote";
    cat.append(remote);
    EXPECT_EQ(media::filesToDownload(cat, {"here.mp3"}), (QStringList{"a.mp3", "b.mp3"}));
}

TEST_F(MeditationTest, TheFirstStartTakesTheResourceCatalogueAndCopiesTheAppsMedia) {
    start();
    ASSERT_GE(med().catalogue().size(), 4);
    for (const QString& name : media::resourceMedia()) EXPECT_TRUE(storage().exists(mediaFile(name))) << name.toStdString();
    for (const QJsonValue& v : med().catalogue()) EXPECT_TRUE(v.toObject().contains("duration"));
    EXPECT_TRUE(med().getSelectedMediaName().isEmpty());   // no last selection yet
    EXPECT_TRUE(storage().loadJson(media::kCatalogueFile).has_value());
}

TEST_F(MeditationTest, TheLastSelectionIsRestoredOrFallsBackOnce) {
    struct Case {
        QJsonObject last;
        QString selected;     // the id selected after the start, empty for none
        bool fileKept;
    } cases[] = {
        {QJsonObject{{"id", "wel_haven_2"}, {"name", "Neuro\nHavening"}}, "wel_haven_2", true},
        {QJsonObject{{"id", "gone_1"}, {"name", "Gone"}}, "wel_med_1", true},
        {QJsonObject{{"id", "wel_haven_2"}, {"name", "Private"}}, "", true},
        {QJsonObject{{"name", "No id"}}, "", false},
    };
    for (const Case& c : cases) {
        app.reset();
        QDir(documentsDir()).removeRecursively();
        QDir().mkpath(documentsDir());
        QFile f(documentsDir() + "/lastMedia.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(c.last).toJson());
        f.close();
        start();
        EXPECT_EQ(med().getSelectedMediaId(), c.selected) << c.last["id"].toString().toStdString();
        EXPECT_EQ(storage().exists("lastMedia.json"), c.fileKept);
    }
}

TEST_F(MeditationTest, TheSyncDownloadsWhatIsMissingReportsAFailureAndDeletesOnlyItsOwnFiles) {
    // The store's catalogue: two new files it has, one it lacks, a streamed
    // video, and none of the app's own media but the welcome meditation.
    QJsonObject remote = item("stream", "stream.mp4", "video", "Breathing");
    remote["source"] = "remote";
    remote["remoteURL"] = "https://media.example/stream.mp4";
    const QJsonArray cat{item("wel_med_1", "Orvell_Meditation10min.mp3"), item("new_a", "new_a.mp3"),
                         item("new_b", "new_b.mp3"), item("new_c", "new_c.mp3"), remote};
    publish(cat);
    peer.putFile("/globals/media/newInterventions/new_a.mp3", std::string(3000, 'a'));
    peer.putFile("/globals/media/newInterventions/new_b.mp3", std::string(4000, 'b'));
    start();
    // A file someone else put in the media folder stays.
    ASSERT_TRUE(storage().writeText(mediaFile("my_recording.m4a"), "mine"));

    app->state().changeScreen("MT");
    ASSERT_TRUE(pumpUntil([&] { return showsText("New Media Is Available"); }));
    EXPECT_EQ(med().catalogue().size(), cat.size());
    // The app's own media that the catalogue no longer names are gone; the user's file is not.
    EXPECT_FALSE(storage().exists(mediaFile("havening_1.mp3")));
    EXPECT_FALSE(storage().exists(mediaFile("DeltaBinauralBeats.mp3")));
    EXPECT_TRUE(storage().exists(mediaFile("Orvell_Meditation10min.mp3")));
    EXPECT_TRUE(storage().exists(mediaFile("my_recording.m4a")));

    ASSERT_TRUE(press("Yes"));
    EXPECT_EQ(app->busy()->messageText(), "Downloading Interventions Media");
    ASSERT_TRUE(pumpUntil([&] { return showsText("1 Media File(s) failed to download!"); }));
    EXPECT_TRUE(storage().exists(mediaFile("new_a.mp3")));
    EXPECT_EQ(storage().readBytes(mediaFile("new_b.mp3")).value_or(QByteArray()).size(), 4000);
    EXPECT_FALSE(storage().exists(mediaFile("new_c.mp3")));
    EXPECT_FALSE(storage().exists(mediaFile("stream.mp4")));
    EXPECT_TRUE(med().isSyncing());

    // Retry, with the missing file published meanwhile: every file arrives.
    peer.putFile("/globals/media/newInterventions/new_c.mp3", std::string(1000, 'c'));
    ASSERT_TRUE(press("Yes"));
    ASSERT_TRUE(pumpUntil([&] { return showsText("New Media Is Available"); }));
    ASSERT_TRUE(press("Yes"));
    ASSERT_TRUE(pumpUntil([&] { return !med().isSyncing(); }));
    EXPECT_TRUE(storage().exists(mediaFile("new_c.mp3")));
    EXPECT_FALSE(app->busy()->isUp());
    // Each item has a duration now (0 for files that are no audio).
    for (const QJsonValue& v : med().catalogue()) EXPECT_TRUE(v.toObject().contains("duration"));

    // With every file here the next showing asks nothing; a file dropped
    // from the catalogue is deleted again, the user's file stays.
    publish(QJsonArray{item("wel_med_1", "Orvell_Meditation10min.mp3"), item("new_a", "new_a.mp3")});
    app->state().changeScreen("HS");
    bool done = false;
    med().downloadMedia(true, [&](const std::optional<QString>& failure) {
        EXPECT_FALSE(failure.has_value());
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_FALSE(showsText("New Media Is Available"));
    EXPECT_FALSE(storage().exists(mediaFile("new_b.mp3")));
    EXPECT_TRUE(storage().exists(mediaFile("my_recording.m4a")));
}

TEST_F(MeditationTest, AMissingOrBrokenCatalogueChangesNothingAndNoAnswersTheDialog) {
    start();
    const QJsonArray before = med().catalogue();
    // 409: no catalogue in the store.
    std::optional<QString> failure;
    bool done = false;
    med().updateMediaSet([&](const std::optional<QString>& f) {
        failure = f;
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_TRUE(failure.has_value());
    EXPECT_EQ(med().catalogue(), before);
    // An answer that carries an error.
    peer.putFile(media::kCloudCatalogue, R"({"error": "nope"})");
    done = false;
    med().updateMediaSet([&](const std::optional<QString>& f) {
        failure = f;
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_TRUE(failure.has_value());
    EXPECT_EQ(med().catalogue(), before);
    // "No" to the download offer: a failure text, nothing fetched.
    publish(QJsonArray{item("x", "x.mp3")});
    done = false;
    med().updateMediaSet([&](const std::optional<QString>& f) {
        failure = f;
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return showsText("New Media Is Available"); }));
    ASSERT_TRUE(press("No"));
    ASSERT_TRUE(done);
    EXPECT_TRUE(failure.has_value());
    EXPECT_FALSE(storage().exists(mediaFile("x.mp3")));
}

TEST_F(MeditationTest, ALargeMediaFileStreamsToItsFileWithProgress) {
    const std::string big(50 * 1024 * 1024, 'm');
    peer.putFile("/globals/media/newInterventions/big.mp4", big);
    publish(QJsonArray{item("big", "big.mp4", "video", "Breathing")});
    start();
    QStringList messages;
    bool done = false;
    med().updateMediaSet([&](const std::optional<QString>&) { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return showsText("New Media Is Available"); }));
    ASSERT_TRUE(press("Yes"));
    ASSERT_TRUE(pumpUntil(
        [&] {
            const QString m = app->busy()->messageText();
            if (!messages.contains(m)) messages << m;
            return done;
        },
        60000));
    EXPECT_EQ(QFileInfo(storage().path(mediaFile("big.mp4"))).size(), qint64(big.size()));
    // The overlay showed how far the download had come on its way.
    EXPECT_GE(messages.size(), 3) << messages.join(" | ").toStdString();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const QString& m) { return m.endsWith(" %"); }));
}

TEST_F(MeditationTest, TheAvailabilityCheckFindsTheItemByIdAndAnswersFromTheFile) {
    peer.putFile("/globals/media/newInterventions/later.mp3", std::string(500, 'l'));
    publish(QJsonArray{});
    start();
    // Items the store can and cannot serve, added as a synchronisation would.
    QJsonArray cat = med().catalogue();
    cat.append(item("later_1", "later.mp3"));
    cat.append(item("lost_1", "lost.mp3"));
    publish(cat);
    peer.putFile("/globals/media/newInterventions/lost.mp3", "");
    bool synced = false;
    med().updateMediaSet([&](const std::optional<QString>&) { synced = true; });
    ASSERT_TRUE(pumpUntil([&] { return showsText("New Media Is Available"); }));
    ASSERT_TRUE(press("No"));
    ASSERT_TRUE(synced);
    storage().remove(mediaFile("later.mp3"));
    std::vector<std::pair<QString, bool>> answers;
    auto ask = [&](const QString& ref) {
        med().makeSureMediaIsAvailable(ref, [&answers, ref](bool ok) { answers.push_back({ref, ok}); });
    };
    ask("wel_haven_2");   // by id, its file here
    ask("nobody");        // no such item
    advance(0.1);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].second);
    EXPECT_FALSE(answers[1].second);
    // By id, downloaded first.
    ask("later_1");
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 3; }));
    EXPECT_TRUE(answers[2].second);
    EXPECT_TRUE(storage().exists(mediaFile("later.mp3")));
    // A download that fails is offered again; "No" answers unavailable.
    peer.injectFault(FileStorePeer::kDownload, FileStorePeer::Fault::ServerError, 2);
    ask("lost_1");
    ASSERT_TRUE(pumpUntil([&] { return showsText("Retry Now?"); }));
    ASSERT_TRUE(press("Yes"));
    ASSERT_TRUE(pumpUntil([&] { return showsText("Retry Now?"); }));
    ASSERT_TRUE(press("No"));
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_FALSE(answers[3].second);
}

TEST_F(MeditationTest, PlayAndPauseDriveTheAudioChannelAndTheSessionFields) {
    start();
    app->state().changeScreen("MT");
    advance(0.5);
    plat::Audio& audio = app->platform().audio();
    // Nothing selected: a toast, nothing plays.
    med().audioButtonClickEnded();
    EXPECT_FALSE(audio.isChannelActive(MeditationLib::kAudioChannel));
    EXPECT_EQ(med().audioButtonSequence(), "default");

    med().openSubGroup("WELLNESS", "Havening");
    med().onMediaSelected("wel_haven_2");
    EXPECT_EQ(med().selectedInterventionMedia, "wel_haven_2");
    audio.setCaptureMs(500);
    med().audioButtonClickEnded();
    EXPECT_EQ(med().audioButtonLabel(), "Pause");
    EXPECT_EQ(med().audioButtonSequence(), "red");
    EXPECT_TRUE(med().isSessionRunning);
    EXPECT_TRUE(app->state().isInterventionSession);
    plat::ChannelState ch = audio.channelState(MeditationLib::kAudioChannel);
    EXPECT_TRUE(ch.playing);
    EXPECT_TRUE(ch.file.endsWith("interventions/havening_1.mp3"));
    EXPECT_TRUE(probe::shows(display(), "nowPlaying"));
    EXPECT_FALSE(probe::shows(display(), "backBtn_sub"));
    advance(3.05);
    EXPECT_EQ(med().clockText(), "00:03");
    // The guide's voice and pad are in the mix once the fade-in is over.
    float peak = 0;
    for (float v : audio.recentMix(500)) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.02f);
    EXPECT_EQ(med().countLoggedSecond(), (QStringList{"true", "1", "wel_haven_2"}));

    // Pause: the fade, a disabled button for a second, then idle.
    med().audioButtonClickEnded();
    EXPECT_EQ(med().audioButtonSequence(), "disabled");
    EXPECT_FALSE(med().isSessionRunning);
    EXPECT_EQ(med().clockText(), "00:00");
    EXPECT_TRUE(audio.channelState(MeditationLib::kAudioChannel).fadingOut);
    med().audioButtonClickEnded();   // refused during the fade
    EXPECT_EQ(med().audioButtonSequence(), "disabled");
    advance(1.05);
    EXPECT_EQ(med().audioButtonSequence(), "default");
    EXPECT_EQ(med().audioButtonLabel(), "Play");
    EXPECT_FALSE(audio.isChannelActive(MeditationLib::kAudioChannel));
    EXPECT_EQ(audio.getVolume(MeditationLib::kAudioChannel), 1.0f);
    EXPECT_EQ(med().countLoggedSecond(), (QStringList{"false", "0", ""}));

    // Played to its end: idle again.
    med().audioButtonClickEnded();
    advance(41);
    EXPECT_FALSE(med().isSessionRunning);
    EXPECT_EQ(med().audioButtonLabel(), "Play");
    EXPECT_FALSE(probe::shows(display(), "nowPlaying"));

    // In a run the audio repeats and the clock counts down from the page's time.
    app->state().isCognitiveMode = true;
    med().sessionDuration = 5;
    med().audioButtonClickEnded();
    EXPECT_EQ(audio.channelState(MeditationLib::kAudioChannel).loops, -1);
    advance(8);
    EXPECT_EQ(med().clockText(), "00:00");
    EXPECT_TRUE(med().isSessionRunning);
    // The session's stop presses Pause.
    med().stopAudio();
    EXPECT_FALSE(med().isSessionRunning);
}

TEST_F(MeditationTest, AHeadbandSessionOnThePagePlaysTheSelectionAndLogsItsSeconds) {
    AppOptions o = withRecordingPlugin(options());
    startApp(o);
    advance(0.3);
    headband::Orvell& ob = app->orvell();
    ob.isORVConnected = ob.isContactGood = ob.hasReceivedBatteryState = true;
    ob.batteryPercentage = 80;
    if (app->state().headsetIcon) app->state().headsetIcon->setSequence("green");
    app->state().StartStop_btn.setEnabled(true);
    app->patterns().setPatternSelected("Stabilize", false);
    app->settings().setInMemory("isPresetSession", false);
    med().setCurrentMedia("wel_bin_1");
    app->state().changeScreen("MT");
    advance(0.5);
    auto* screen = dynamic_cast<training::ChartScreen*>(app->platform().scenes().getScene(startup::kMainSceneName));
    ASSERT_NE(screen, nullptr);
    screen->sessionButtonClicked();
    screen->sessionButtonClicked();
    ASSERT_EQ(screen->startStopLabel(), "Stop");
    EXPECT_TRUE(med().isSessionRunning);
    EXPECT_TRUE(app->state().isInterventionSession);
    for (int i = 0; i < 5; ++i) {
        plugin->send(plat::OrvellCode::BANDLEVELS, "10,10,10,10,10,10,10,10,10");
        advance(1.0);
    }
    const auto text = storage().readText(screen->csvFileName());
    ASSERT_TRUE(text);
    const QStringList lines = text->trimmed().split('\n');
    const QStringList header = lines[0].split(',');
    const QStringList row = lines.last().split(',');
    const int at = int(header.indexOf("intervention"));
    ASSERT_GT(at, 0);
    EXPECT_EQ(row[at], "true");
    EXPECT_GE(row[at + 1].toInt(), 4);
    EXPECT_EQ(row[at + 2], "wel_bin_1");
    EXPECT_EQ(med().sessionCounter, row[at + 1].toInt());
    // The session's stop presses Pause.
    screen->sessionButtonClicked();
    EXPECT_FALSE(med().isSessionRunning);
    EXPECT_FALSE(app->state().isInterventionSession);
    advance(1.1);
    EXPECT_FALSE(app->platform().audio().isChannelActive(MeditationLib::kAudioChannel));
}

// A logged-in session that ends on the page goes out with the selected
// media's name as its note.
TEST_F(MeditationTest, ASessionThatEndsOnThePageCarriesTheSelectedMediaAsItsNote) {
    startApp(withRecordingPlugin(options()));
    advance(0.3);
    headband::Orvell& ob = app->orvell();
    ob.isORVConnected = ob.isContactGood = ob.hasReceivedBatteryState = true;
    ob.batteryPercentage = 80;
    if (app->state().headsetIcon) app->state().headsetIcon->setSequence("green");
    app->state().StartStop_btn.setEnabled(true);
    app->state().isLogin = true;
    app->settings().setInMemory("idToken", "token-of-the-test");
    app->patterns().setPatternSelected("Stabilize", false);
    app->settings().setInMemory("isPresetSession", false);
    med().setCurrentMedia("wel_bin_1");
    ASSERT_FALSE(med().getSelectedMediaName().isEmpty());
    app->state().changeScreen("MT");
    advance(0.5);
    auto* screen = dynamic_cast<training::ChartScreen*>(app->platform().scenes().getScene(startup::kMainSceneName));
    ASSERT_NE(screen, nullptr);
    screen->sessionButtonClicked();
    screen->sessionButtonClicked();
    ASSERT_EQ(screen->startStopLabel(), "Stop");
    for (int i = 0; i < 61; ++i) {
        plugin->send(plat::OrvellCode::BANDLEVELS, "10,10,10,10,10,10,10,10,10");
        advance(1.0);
    }
    screen->sessionButtonClicked();
    // The record goes into the upload outbox before its post: its note is there.
    const auto outbox = app->platform().storage().loadJson(QStringLiteral("sessionOutbox.json"));
    ASSERT_TRUE(outbox && outbox->isArray() && !outbox->array().isEmpty());
    const QJsonObject kept = outbox->array().last().toObject()[QStringLiteral("session")].toObject();
    EXPECT_EQ(kept[QStringLiteral("note")].toString(), med().getSelectedMediaName());
}

TEST_F(MeditationTest, AVideoItemPlaysInTheVideoViewAndAFailureReturnsToIdle) {
    start();
    app->state().changeScreen("MT");
    advance(0.5);
    med().openSubGroup("EDUCATION", "Breathing");
    med().onMediaSelected("edu_breath_1");
    med().audioButtonClickEnded();
    EXPECT_TRUE(med().videoIsPlaying);
    EXPECT_TRUE(med().isSessionRunning);
    EXPECT_FALSE(probe::shows(display(), "radioGroup"));
    // Whether the machine can play it or not, Pause (or the failure) returns to the browse area.
    advance(0.5);
    if (med().videoIsPlaying) med().audioButtonClickEnded();
    EXPECT_FALSE(med().videoIsPlaying);
    EXPECT_FALSE(med().isSessionRunning);
    EXPECT_EQ(med().audioButtonLabel(), "Play");
    EXPECT_TRUE(probe::shows(display(), "radioGroup"));
}

TEST_F(MeditationTest, EducationSubGroupsOfferTheExplainerAndMusicItsText) {
    start();
    app->state().changeScreen("MT");
    advance(0.5);
    med().openSubGroup("EDUCATION", "Flow");
    EXPECT_TRUE(probe::shows(display(), "explainerTile"));
    EXPECT_FALSE(probe::shows(display(), "musicText"));
    med().showEducationHowToPopup();
    EXPECT_TRUE(probe::shows(display(), "educationHowTo"));
    EXPECT_TRUE(showsText("How Does Neurofeedback Create Change?"));
    EXPECT_FALSE(probe::shows(display(), "backBtn_sub"));
    ASSERT_TRUE(probe::tap(display(), "explainerBack"));
    advance(0.2);
    EXPECT_FALSE(probe::shows(display(), "educationHowTo"));
    EXPECT_TRUE(probe::shows(display(), "backBtn_sub"));
    med().backPressed();
    med().openSubGroup("MUSIC", "Music");
    EXPECT_EQ(probe::textOf(display(), "stage2Title"), "MUSIC --> ");
    EXPECT_TRUE(probe::shows(display(), "musicText"));
    EXPECT_FALSE(probe::shows(display(), "explainerTile"));
}

// A finger that starts on a row of tiles and moves up scrolls the group
// list (the row itself only scrolls sideways), so the last group is reached;
// a sideways drag stays with the row.
TEST_F(MeditationTest, AVerticalDragFromARowOfTilesScrollsTheGroupList) {
    start();
    app->state().changeScreen("MT");
    advance(0.5);
    plat::DisplayObject* tile = display().findById("tile_Havening");
    ASSERT_NE(tile, nullptr);
    const QPointF at = tile->contentBounds().center();
    const double listTop = display().findById("groupList")->contentBounds().top();
    auto drag = [&](double dx, double dy) {
        display().touchBegan(at.x(), at.y());
        for (int i = 1; i <= 8; ++i) {
            advance(0.016);
            display().touchMoved(at.x() + dx * i / 8, at.y() + dy * i / 8);
        }
        display().touchEnded(at.x() + dx, at.y() + dy);
        advance(1.5);
    };
    drag(-60, 0);
    EXPECT_EQ(display().findById("groupList")->contentBounds().top(), listTop) << "a sideways drag scrolls the row only";
    drag(0, -400);
    EXPECT_LT(display().findById("groupList")->contentBounds().top(), listTop - 20);
    // Scrolled to its end, the last group's tiles end above the bottom bar.
    const QRectF last = display().findById("tile_Business")->contentBounds();
    EXPECT_LE(last.bottom(), display().contentHeight() - app->globals().bottomBarHeight);
}

} // namespace

namespace {

// A catalogue item that streams: it plays from an https address over TLS
// the app trusts; an http address is refused with a message and nothing is
// requested.
TEST_F(MeditationTest, ARemoteVideoStreamsFromHttpsAndAnHttpAddressIsRefused) {
    peers::HttpsPeer secure;
    ASSERT_TRUE(secure.start());
    secure.trustCertificate();
    peers::HttpPeer plain;
    ASSERT_TRUE(plain.start());
    plain.reply("GET", "/clip.avi", peers::PeerResponse::text(200, "video"));

    start();
    const auto video = storage().readBytes(mediaFile("breathing_intro.avi"));   // the app's own video
    ASSERT_TRUE(video.has_value());
    secure.reply("/clip.avi", {200, "video/x-msvideo", video->toStdString()});
    // The catalogue gains two streamed items; the next start reads it.
    QJsonArray cat = storage().loadJson(media::kCatalogueFile)->array();
    for (const auto& [id, url] : {std::pair{"streamPlain", plain.url("/clip.avi")},
                                  std::pair{"streamSecure", secure.url("/clip.avi")}}) {
        QJsonObject r = item(id, "", "video");
        r["source"] = "remote";
        r["remoteURL"] = url;
        cat.append(r);
    }
    storage().saveJson(QJsonDocument(cat), media::kCatalogueFile);
    start();
    app->state().changeScreen("MT");
    advance(0.5);

    med().onMediaSelected("streamPlain");
    ASSERT_EQ(med().selectedMedia().value("id").toString(), "streamPlain");
    med().audioButtonClickEnded();
    EXPECT_TRUE(showsText("This video can only be streamed from a secure (https) address"));
    EXPECT_FALSE(med().videoIsPlaying);
    EXPECT_FALSE(med().isSessionRunning);
    EXPECT_EQ(med().videoView(), nullptr);
    EXPECT_EQ(med().audioButtonLabel(), "Play");
    advance(3);
    EXPECT_EQ(plain.hits("/clip.avi"), 0);

    med().onMediaSelected("streamSecure");
    med().audioButtonClickEnded();
    EXPECT_TRUE(med().videoIsPlaying);
    ASSERT_NE(med().videoView(), nullptr);
    if (!med().videoView()->canPlay()) {
        // No video back end on this machine: the view says so and the page goes idle.
        advance(0.5);
        EXPECT_FALSE(med().videoIsPlaying);
        GTEST_SKIP() << "no video back end here: " << med().videoView()->decision().reason.toStdString();
    }
    ASSERT_NE(med().videoView()->stream(), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return !secure.requests().empty(); }));
    EXPECT_EQ(secure.requests(), std::vector<std::string>{"/clip.avi"});
    EXPECT_EQ(secure.failedHandshakes(), 0);
    // The stream plays: the view reports it ready, and the clock starts then.
    EXPECT_TRUE(pumpUntil([&] { return med().videoReadyCount() > 0 || !med().videoIsPlaying; }, 15000));
    EXPECT_EQ(med().videoReadyCount(), 1);
    EXPECT_TRUE(med().videoView()->stream()->error().isEmpty());
    med().audioButtonClickEnded();
    EXPECT_FALSE(med().videoIsPlaying);
}

} // namespace
