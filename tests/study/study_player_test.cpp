/*
 * Runs the sprint player inside the started app: opening, resuming, pausing, chords, the note, the
 * score and failed media. Tracks are generated tones served by an HTTP peer and named in a JSON
 * media list that tests may rewrite. The fixture's player collects its uploads in a vector, while
 * its other callbacks drive the app's real study page. Player, page and main screen share one
 * record, so its session and sprint indices are set before a sprint opens. pumpUntil() waits for
 * fetched media, and advance() then moves through the track.
 */
#include "study/brastel_study_popup.h"

#include "app/main.h"
#include "cloud/brastelStudyModal.h"
#include "core/AppState.h"
#include "core/settingsData.h"
#include "peers/event_pump.h"
#include "peers/http_peer.h"
#include "platform/native_text.h"
#include "study/MidiFeedbackPlayer.h"
#include "study/brastel_study.h"
#include "platform/headband_sim.h"
#include "support/app_fixture.h"
#include "training/FocusSessionScoring.h"
#include "support/display_probe.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// A quiet mono tone as 16-bit PCM WAV at 8 kHz.
std::string wav(int seconds) {
    // Mono 16-bit frames take two bytes each, so wav(40) makes 8000 * 40 = 320000 frames and
    // 640000 bytes of data. The step of 0.1 radian per frame gives a tone of about 127 Hz.
    const int rate = 8000, frames = rate * seconds;
    QByteArray data(frames * 2, '\0');
    for (int i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(qint16(800 * std::sin(i * 0.1)), data.data() + 2 * i);
    QByteArray h;
    // WAV numbers are little-endian on disk, so each one is converted before its bytes are
    // appended, whatever the host's order.
    auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); h.append(b, 4); };
    auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); h.append(b, 2); };
    // The RIFF size leaves out its own first 8 bytes: the header has 44, hence 36 plus the data.
    // The format chunk that follows is 16 bytes long and says PCM, one channel.
    h.append("RIFF"); u32(36 + data.size()); h.append("WAVEfmt "); u32(16); u16(1); u16(1); u32(rate);
    // Bytes per second, bytes per frame and bits per sample must agree with the frames above: 8000
    // * 2 = 16000, 2 and 16.
    u32(rate * 2); u16(2); u16(16); h.append("data"); u32(data.size());
    return (h + data).toStdString();
}

struct StudyPlayerTest : AppFixture {
    peers::HttpPeer media;
    std::unique_ptr<study::BrastelStudyPopup> player;
    std::vector<QJsonObject> uploads;
    QString listFile;

    void SetUp() override {
        // The peer has to run first, because writeList() below asks it for the tracks' URLs.
        ASSERT_TRUE(media.start());
        media.reply("GET", "/pre.wav", peers::PeerResponse::text(200, wav(40), "audio/wav"));
        media.reply("GET", "/focus.wav", peers::PeerResponse::text(200, wav(40), "audio/wav"));
        media.reply("GET", "/post.wav", peers::PeerResponse::text(200, wav(40), "audio/wav"));
        // Long enough to resume at 95 seconds and play on; a 40-second track would already be
        // over.
        media.reply("GET", "/long.wav", peers::PeerResponse::text(200, wav(130), "audio/wav"));
        media.reply("GET", "/missing.wav", peers::PeerResponse::text(404, "no"));
        startApp();
        advance(0.5);
        // record() dereferences the state's session pointer, so the study screen is opened before
        // a test can use it.
        app->state().changeScreen("BS");
        advance(0.5);
        listFile = tmp.filePath("study_media.json");
        // Tests call writeList() again after the player is built and expect the new tracks, so the
        // player has to read the list no earlier than when a session opens.
        writeList({});
        // Calls without a payload are dropped, so `uploads` counts payloads and not calls. The
        // group callbacks reach the app's own page, which is why the tests can look for
        // "studyContent" on the display.
        player = std::make_unique<study::BrastelStudyPopup>(study::BrastelStudyPopup::Deps{
            .platform = app->platform(),
            .state = app->state(),
            .settings = app->settings(),
            .toolkit = app->toolkit(),
            .chords = app->chordFeedback(),
            .busy = app->busy(),
            .upload = [this](const std::optional<QJsonObject>& p) { if (p) uploads.push_back(*p); },
            .studyGroup = [this] { return app->brastelStudy()->group(); },
            .showStudyGroup = [this] { app->brastelStudy()->showStudyGroup(); },
            .hideStudyGroup = [this] { app->brastelStudy()->hideStudyGroup(); },
            .updateProgress = [this] { app->brastelStudy()->updateProgress(); },
            .mediaList = listFile,
            .videoEnvironment = plat::VideoEnvironment{},   // no video here: an intro ends at once as failed
        });
    }
    void TearDown() override {
        // The player goes while the app and the media peer it works with still exist.
        player.reset();
        media.stop();
    }
    // Sessions 1..16 with 40-second tracks; `focus` replaces the Focus track's name.
    void writeList(std::map<int, QString> focus, QString intro = {}) {
        QJsonArray list;
        for (int n = 1; n <= 16; ++n) {
            QJsonArray sprints;
            for (const char* k : {"pre", "focus", "post"}) {
                QString name = QString::fromLatin1(k);
                // The replacement name goes into both the link and the local file name. With {3,
                // "long"} session 3 uses s3_long.wav, so it can't pick up a copy stored as
                // s3_focus.wav.
                if (name == "focus" && focus.count(n)) name = focus[n];
                sprints.append(QJsonObject{{"link", media.url("/" + name + ".wav")},
                                           {"file", QStringLiteral("s%1_%2.wav").arg(n).arg(name)},
                                           {"posterImg", ""},
                                           {"timeline", QJsonArray{QJsonObject{{"time", 40}, {"activity", "Rest"}}}}});
            }
            // `intro` reaches sessions 1 and 3 alone, so a test that needs the intro has to open
            // one of these.
            list.append(QJsonObject{{"week", study::weekOf(n)},
                                    {"session", n},
                                    {"introLink", n == 1 || n == 3 ? intro : QString()},
                                    {"sprints", sprints}});
        }
        QFile f(listFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(list).toJson());
    }
    plat::Display& display() { return app->platform().display(); }
    cloud::brastelStudyModal& record() { return *app->state().bsSession; }
    bool pumpUntil(const std::function<bool()>& done) {
        return peers::pumpUntil(app->platform().scheduler(), done, 8000, 5);
    }
    // `k` counts from one as the player does, while the record counts from zero: Focus is k = 2
    // here and currentSprint 1 there. The helper returns once recording has begun, which can take
    // a while as the track may have to be fetched first. The caller's advance() then counts from
    // the start of the recording.
    void openAndRecord(int n, int k, bool resumed = false, int seconds = 0) {
        record().currentPowerHour = n;
        record().currentSprint = k - 1;
        player->brastel_study_popup(n, k, resumed, seconds);
        ASSERT_TRUE(pumpUntil([&] { return player->isRecording(); }));
    }
    // A good second of the main screen, as its tick records it.
    void goodSeconds(int n) {
        for (int i = 0; i < n; ++i) record().addBrainTrainData(QJsonObject{{"delta", "5"}, {"theta", "4"}});
    }
    // flush() comes first so that the file holds what the record has in memory. A file that can't
    // be opened reads as empty bytes.
    QByteArray recordFile() {
        record().flush();
        QFile f(QDir(documentsDir()).filePath(cloud::brastelStudyModal::kFile));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Builds history without the player, with `k` counted from zero. An unfinished sprint is saved
    // once and then reads as paused at `samples` seconds; a finished one is saved again so that
    // its flag is stored too.
    void recordSprint(int n, int k, int samples, bool finish) {
        auto& r = record();
        r.currentPowerHour = n;
        r.currentSprint = k;
        r.addNewSprint();
        r.resetSessionData();
        goodSeconds(samples);
        r.saveToLocal();
        if (finish) {
            r.setSprintAsFinished();
            r.saveToLocal();
        }
    }
};

} // namespace

TEST_F(StudyPlayerTest, ASessionRunsItsThreeSprintsUploadsAfterPreAndFocusThenTakesANoteAndShowsTheScore) {
    openAndRecord(1, 1);
    EXPECT_TRUE(app->state().isBrastelStuadyPopupOpen);
    EXPECT_FALSE(probe::shows(display(), "studyContent"));
    EXPECT_EQ(player->duration(), 40);
    // The level's key has no space, unlike the label "Vorel 1" that the report shows below.
    EXPECT_EQ(app->state().currentFocusLevel, "Vorel1");
    EXPECT_EQ(app->state().StartStop_btn.getLabel(), "Stop");   // the main screen records
    // One second more than the 40-second track, so the sprint runs past its end.
    advance(41);
    EXPECT_EQ(uploads.size(), 1u);   // after Pre
    // Waiting for the sprint number together with the recording makes the next advance() start
    // inside the new track and not in the gap between two sprints.
    ASSERT_TRUE(pumpUntil([&] { return player->isRecording() && player->sprint() == 2; }));
    EXPECT_TRUE(probe::shows(display(), "sprintCheck1"));
    advance(41);
    EXPECT_EQ(uploads.size(), 2u);   // after Focus
    ASSERT_TRUE(pumpUntil([&] { return player->isRecording() && player->sprint() == 3; }));
    advance(41);
    EXPECT_EQ(uploads.size(), 2u);   // not after Post: the note's upload carries it
    ASSERT_TRUE(probe::shows(display(), "studyNote"));

    // An empty note is refused.
    ASSERT_TRUE(probe::tap(display(), "studyNoteSave"));
    EXPECT_TRUE(probe::shows(display(), "studyNote"));
    EXPECT_EQ(uploads.size(), 2u);
    plat::TextField* box = player->noteBox();
    ASSERT_NE(box, nullptr);
    box->setText("Calm and clear");
    ASSERT_TRUE(probe::tap(display(), "studyNoteSave"));
    // The refused empty note added nothing, so this is the third payload: Pre, Focus and the note.
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_FALSE(probe::shows(display(), "studyNote"));
    EXPECT_EQ(record().getBSSessionData().value("note").toString(), "Calm and clear");
    EXPECT_TRUE(probe::shows(display(), "studyGauge"));
    EXPECT_EQ(probe::textOf(display(), "studyReportLevel"), "Vorel 1");
    EXPECT_TRUE(record().getPowerHourStatus(1).isFinished);

    ASSERT_TRUE(probe::tap(display(), "studyFinish"));
    EXPECT_FALSE(app->state().isBrastelStuadyPopupOpen);
    EXPECT_TRUE(probe::shows(display(), "studyContent"));
    EXPECT_TRUE(probe::shows(display(), "studyIcon1"));
}

TEST_F(StudyPlayerTest, ChordsSoundOnlyInTheFocusSprintOfSessionsFiveToSixteenWhileSwitchedOn) {
    struct Case {
        int session, sprint;
        bool on, chords;
    };
    // Sessions 4 and 5 stand on either side of the lower limit, and 16 is the upper one. The last
    // two rows keep session 5 and change one thing each: the sprint, then the switch.
    const Case cases[] = {{1, 2, true, false}, {4, 2, true, false}, {5, 2, true, true},
                          {16, 2, true, true}, {5, 1, true, false}, {5, 2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "session " << c.session << " sprint " << c.sprint << " on " << c.on);
        // Set before the player opens, because the check below runs as soon as recording has
        // begun.
        app->settings().set("brastelStudyMidiFeedbackOn", c.on);
        openAndRecord(c.session, c.sprint);
        EXPECT_EQ(app->chordFeedback()->isInitialized(), c.chords);
        player->close();
        EXPECT_FALSE(app->chordFeedback()->isInitialized());
        // The main screen's session is ended as well, so the next case opens with nothing running.
        app->state().stopSession(true);
        advance(0.2);
    }
}

TEST_F(StudyPlayerTest, AResumedFocusSprintStartsAtItsStoredSecondsAndStoresAtTheNextMultipleOfThirty) {
    writeList({{3, "long"}}, media.url("/intro.avi"));
    for (int n = 1; n <= 2; ++n)
        for (int k = 0; k < 3; ++k) recordSprint(n, k, 2, true);
    recordSprint(3, 0, 40, true);
    recordSprint(3, 1, 95, false);
    // An absent pause would read as -1 and so can't pass for a stored second.
    ASSERT_EQ(record().getPowerHourStatus(3).pausedSprintTimeInSec.value_or(-1), 95);
    // Brings the 95 stored samples back as the running ones, so that new seconds are added behind
    // them. It takes no arguments: recordSprint() has just left the indices at session 3, Focus.
    record().setResumeSprintSessionData();
    openAndRecord(3, 2, true, 95);
    // Session 3 does have an intro link in this list, yet a sprint that resumes goes straight to
    // its track.
    EXPECT_FALSE(player->isIntroPlaying());
    EXPECT_TRUE(probe::shows(display(), "sprintCheck1"));
    EXPECT_EQ(player->elapsed(), 95);
    // The mixer is brought up to date before its position is read; 95 seconds are 95000 ms, with
    // 50 ms of tolerance.
    app->platform().audio().sync();
    EXPECT_NEAR(app->platform().audio().channelState(player->trackChannel()).positionMs, 95000, 50);
    // The clock reads 01:35 plus the new recording's seconds; the main
    // screen's good seconds follow the 95 stored ones, and the next store
    // comes at clock 02:00.
    advance(24);
    EXPECT_EQ(probe::textOf(display(), "studyClock"), "01:59");
    EXPECT_EQ(record().getPowerHourStatus(3).pausedSprintTimeInSec.value_or(-1), 95);
    advance(1);
    EXPECT_EQ(probe::textOf(display(), "studyClock"), "02:00");
    const int stored = record().getPowerHourStatus(3).pausedSprintTimeInSec.value_or(-1);
    // The stored value counts the main screen's samples and not the clock. At most 25 seconds were
    // added to 95, so it can't exceed 120, but it may fall a little short.
    EXPECT_GT(stored, 95);
    EXPECT_LE(stored, 120);
}

TEST_F(StudyPlayerTest, ClosingDuringTheIntroLeavesTheRecordAsItWas) {
    writeList({}, media.url("/intro.avi"));
    // Set before the snapshot, so that a difference found at the end can come from the player
    // alone.
    record().currentPowerHour = 1;
    const QByteArray before = recordFile();
    player->brastel_study_popup(1, 1);
    // Checked before time moves: with no video the intro soon ends as failed, and the sprint would
    // follow.
    ASSERT_TRUE(player->isIntroPlaying());
    EXPECT_EQ(player->brastel_study_popup(2, 1), nullptr);   // one player at a time
    player->onBackArrow();                                   // the intro closes at once, no question
    EXPECT_FALSE(player->isOpen());
    EXPECT_FALSE(app->state().isBrastelStuadyPopupOpen);
    // Gives late events, such as the intro's failure, the time to reach the record if closing had
    // not cut them off.
    advance(2);
    EXPECT_EQ(recordFile(), before);
}

TEST_F(StudyPlayerTest, YesOnTheStopQuestionStoresTheSprintPausedAndNoKeepsItRecording) {
    for (int k = 0; k < 3; ++k) recordSprint(1, k, 2, true);
    openAndRecord(2, 1);
    // Twelve seconds stay below the first store at thirty, so the pause found later must have been
    // stored by the Yes.
    advance(12);
    player->onBackArrow();
    ASSERT_TRUE(probe::tapText(display(), "No"));
    advance(0.3);
    EXPECT_TRUE(player->isRecording());
    // Taken as a count because the samples need not match the clock exactly. No time passes
    // between here and the tap on Yes, so the stored pause must equal it.
    const int recorded = int(record().runningSamples().size());
    ASSERT_GT(recorded, 0);
    player->onBackArrow();
    ASSERT_TRUE(probe::tapText(display(), "Yes"));
    advance(0.3);
    EXPECT_FALSE(player->isOpen());
    EXPECT_EQ(app->state().StartStop_btn.getLabel(), "Default");   // the session stopped
    const auto st = record().getPowerHourStatus(2);
    EXPECT_TRUE(st.isSprintPaused);
    EXPECT_EQ(st.pausedSprintTimeInSec.value_or(-1), recorded);
    EXPECT_TRUE(probe::shows(display(), "studyIcon2"));
    // The track end after closing changes nothing.
    advance(40);
    EXPECT_TRUE(uploads.empty());
}

TEST_F(StudyPlayerTest, ASuspendOrALowBatteryDuringASprintStoresItAndEndsItAsAPauseThatResumesWhereItStopped) {
    plat::OrvBluetoothSim* sim = app->platform().headbandSim();
    ASSERT_NE(sim, nullptr);
    plat::Device& device = app->platform().device();
    // `stop` ends the sprint from outside the player, and `back` undoes it so that the same sprint
    // can be resumed. Each path has a session of its own, so the second one doesn't start on the
    // first one's samples.
    struct Path {
        const char* name;
        int session;
        std::function<void()> stop, back;
    };
    const Path paths[] = {
        {"suspend", 2, [&] { device.emitSystemEvent(plat::SystemEvent::Suspend); },
         [&] { device.emitSystemEvent(plat::SystemEvent::Resume); }},
        {"low battery", 3, [&] { ASSERT_EQ(sim->setKnob("battery", "5"), ""); },
         [&] { ASSERT_EQ(sim->setKnob("battery", "80"), ""); }},
    };
    for (int k = 0; k < 3; ++k) recordSprint(1, k, 2, true);
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        const int n = p.session;
        openAndRecord(n, 1);
        advance(12);
        // Kept as a copy from before the interruption; the file and the resumed sprint are both
        // compared with it.
        const QJsonArray recorded = record().runningSamples();
        ASSERT_GT(recorded.size(), 5);
        p.stop();
        advance(0.5);
        // The headband's sampling has to stop too, besides the player.
        EXPECT_FALSE(app->orvell().isSampling);
        // The sprint ends as a pause: the player closes, the page shows the session to resume.
        EXPECT_FALSE(player->isRecording());
        EXPECT_FALSE(player->isOpen());
        EXPECT_FALSE(app->state().isBrastelStuadyPopupOpen);
        EXPECT_TRUE(probe::shows(display(), "studyContent"));
        EXPECT_TRUE(probe::shows(display(), QStringLiteral("studyIcon%1").arg(n)));
        const auto status = record().getPowerHourStatus(n);
        EXPECT_TRUE(status.isSprintPaused);
        // Counted from zero, so 0 is the Pre sprint that openAndRecord(n, 1) opened.
        EXPECT_EQ(status.pausedSprint.value_or(-1), 0);
        // Every second recorded is on disk.
        const QJsonObject onDisk = QJsonDocument::fromJson(recordFile()).object();
        // Session n stands at index n - 1, and its Pre sprint at index 0.
        const QJsonObject sprint = onDisk["powerHours"].toArray()[n - 1].toObject()["sprints"].toArray()[0].toObject();
        EXPECT_EQ(sprint["sessionData"].toArray(), recorded);
        EXPECT_FALSE(sprint["isFinished"].toBool());

        // The headband is back; the page's Resume continues the sprint where it stopped.
        p.back();
        // An alert may or may not be left over from the interruption, so it is answered only when
        // it shows.
        if (probe::showsText(display(), "Ok")) ASSERT_TRUE(probe::tapText(display(), "Ok"));
        const headband::Orvell& o = app->orvell();
        // Resuming records again, so the test first waits for the connection, good contact and a
        // battery reading.
        ASSERT_TRUE(pumpUntil([&] { return o.isORVConnected && o.isContactGood && o.hasReceivedBatteryState; }));
        // The question is asked directly, with a callback that opens the fixture's own player at
        // the session, sprint and second it is given.
        study::askSessionCircle(app->platform(), app->toolkit(), app->state(), n, false, true, [](int) {},
                                [this](int session, int k, int seconds) {
                                    player->brastel_study_popup(session, k, true, seconds);
                                });
        advance(0.3);
        ASSERT_TRUE(probe::tapText(display(), "Resume"));
        ASSERT_TRUE(pumpUntil([&] { return player->isRecording(); }));
        EXPECT_EQ(player->sprint(), 1);
        // One sample is one second, so the number of samples kept is the second to resume at.
        EXPECT_EQ(player->elapsed(), recorded.size());
        advance(5);
        const QJsonArray resumed = record().runningSamples();
        ASSERT_GT(resumed.size(), recorded.size());
        // The old samples must stay unchanged and in order at the front, with new ones behind
        // them. The ASSERT above keeps the index inside `resumed`.
        for (qsizetype i = 0; i < recorded.size(); ++i) EXPECT_EQ(resumed[i], recorded[i]) << i;
        player->close();
        app->state().stopSession(true);
        advance(0.2);
    }
}

TEST_F(StudyPlayerTest, ARestartedSessionIsScoredFromItsOwnFocusSprintAndItsFirstSprintStartsAtItsFirstSample) {
    // Day 1 finished; Day 2, the record's last session, paused after an empty Focus sprint.
    for (int k = 0; k < 3; ++k) recordSprint(1, k, 2, true);
    recordSprint(2, 0, 2, true);
    recordSprint(2, 1, 0, false);
    // Without a session number the rows come from day 2's empty Focus sprint. A score taken from
    // them would ignore what day 1 records below.
    ASSERT_TRUE(record().getNineFreqBandDataByRow().empty());
    // Day 1 restarted, as its circle's "Yes" does it.
    record().resetPowerHourData(1);
    record().currentPowerHour = 1;
    record().currentSprint = 0;
    openAndRecord(1, 1);
    advance(41);
    ASSERT_TRUE(pumpUntil([&] { return player->isRecording() && player->sprint() == 2; }));
    advance(41);
    ASSERT_TRUE(pumpUntil([&] { return player->isRecording() && player->sprint() == 3; }));
    advance(41);
    ASSERT_TRUE(probe::shows(display(), "studyNote"));
    player->noteBox()->setText("Again");
    ASSERT_TRUE(probe::tap(display(), "studyNoteSave"));
    ASSERT_TRUE(probe::shows(display(), "studyGauge"));

    const double expected =
        training::focus::calculateFocusSessionScoreMethod4(record().getNineFreqBandDataByRow(1), "Vorel1");
    // Without this, a score of zero on both sides would pass the next check. The cap there is the
    // gauge's upper end, 100.
    ASSERT_GT(expected, 0);
    EXPECT_DOUBLE_EQ(player->stateJson()["score"].toDouble(), std::min(expected, 100.0));
    const QJsonObject pre = record().getPowerHoursData()[0].toObject()["sprints"].toArray()[0].toObject();
    const QJsonArray samples = pre["sessionData"].toArray();
    ASSERT_FALSE(samples.isEmpty());
    // The sprint's start time must be that of its first sample, not the moment of the restart or
    // of opening the player.
    EXPECT_EQ(pre["UTCTime"].toString(), samples[0].toObject()["UTCTime"].toString());
}

TEST_F(StudyPlayerTest, DraggingTheSliderJumpsTheTrackAndTheControlsHideAfterFiveSeconds) {
    openAndRecord(6, 1);
    EXPECT_TRUE(player->controlsVisible());
    // The slider works in percent: 50 of a 40-second track is 20 seconds. While it moves, the
    // label already shows the target time.
    player->onSlider("moved", 50);
    EXPECT_EQ(probe::textOf(display(), "studyElapsed"), "00:20");
    advance(6);
    EXPECT_TRUE(player->controlsVisible());   // held while dragged
    // Letting go makes the jump: the track goes to 20000 ms although six more seconds have played
    // since the drag began. The five seconds until the controls hide count from here.
    player->onSlider("ended", 50);
    app->platform().audio().sync();
    EXPECT_NEAR(app->platform().audio().channelState(player->trackChannel()).positionMs, 20000, 50);
    EXPECT_EQ(player->elapsed(), 20);
    EXPECT_TRUE(player->isRecording());
    advance(5.1);
    EXPECT_FALSE(player->controlsVisible());
}

TEST_F(StudyPlayerTest, ATrackThatCannotBeFetchedTellsTheUserAndADamagedCopyIsFetchedAgain) {
    writeList({{7, "missing"}});
    record().currentPowerHour = 7;
    // openAndRecord() would wait for a recording that can't begin, as the peer answers this track
    // with 404.
    player->brastel_study_popup(7, 2);
    ASSERT_TRUE(pumpUntil([&] { return !player->isOpen(); }));
    advance(1.2);   // the toast has faded in
    EXPECT_EQ(probe::textOf(display(), "toastText"), "The session's audio could not be played. Please try again.");
    EXPECT_TRUE(probe::shows(display(), "studyContent"));

    // This is the name the media list gives session 8's Pre track, so the player finds the file
    // before it fetches anything. It begins like a WAV but holds no sound; a duration of 40 shows
    // that the served track took its place.
    QFile damaged(QDir(documentsDir()).filePath("s8_pre.wav"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("RIFF not a sound");
    damaged.close();
    openAndRecord(8, 1);
    EXPECT_EQ(player->duration(), 40);
}

TEST_F(StudyPlayerTest, TheGaugeCountsUpByTwoEverySixteenMilliseconds) {
    struct Case {
        double score;
        int redraws, segments;
        const char* text;
    };
    // At two points per redraw 57.9 takes 29 steps, the last one shorter, and the text drops the
    // fraction. The segment counts fit one plus 1.2 per point, rounded down: 57.9 gives 1 + 69 =
    // 70 and 100 gives 121.
    const Case cases[] = {{0, 0, 1, "0%"}, {57.9, 29, 70, "57%"}, {100, 50, 121, "100%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        player->brastel_study_popup(9, 1);
        player->startGauge(c.score);
        // The extra half second would let further redraws happen if the gauge didn't stop at its
        // score.
        advance(0.016 * c.redraws + 0.5);
        EXPECT_EQ(player->gaugeRedraws(), c.redraws);
        EXPECT_EQ(player->gaugeSegments(), c.segments);
        EXPECT_EQ(probe::textOf(display(), "studyGaugeValue"), c.text);
        player->close();
        app->state().stopSession(true);
        advance(0.2);
    }
}
