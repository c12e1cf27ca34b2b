#include "study/brastel_study_old.h"

#include "app/App.h"
#include "cloud/brastelStudyModal.h"
#include "core/AppState.h"
#include "study/FocusSessionScoring_old.h"
#include "support/app_fixture.h"
#include "support/display_probe.h"
#include "peers/event_pump.h"
#include "peers/http_peer.h"
#include "platform/controls.h"

#include <QBuffer>
#include <QImage>

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using study::BrastelStudyOld;

const char* const kBands[] = {"delta", "theta", "lowAlpha", "highAlpha", "smr", "lowBeta", "beta", "highBeta", "gamma"};

QJsonObject bandSample(QRandomGenerator& rng) {
    QJsonObject b;
    // Values run from 40 up to but not including 52, so the columns vary a little and their CV is
    // above 0. The generator has a fixed seed, which makes every run repeat the same data.
    for (const char* band : kBands) b.insert(band, 40 + rng.bounded(12.0));
    return b;   // the record adds the date, the times and the programme phase
}

// Sessions 1 to 4 (session 1 with an intro video); none for later sessions.
QJsonArray mediaList() {
    QJsonArray list;
    for (int n = 1; n <= 4; ++n) {
        // A file name carries session and sprint: t2_1.wav is the second sprint, Focus, of session
        // 2. The links are never fetched, because the fixture replaces playback.
        QJsonArray sprints;
        for (int k = 0; k < 3; ++k)
            sprints.append(QJsonObject{{"link", QString("http://127.0.0.1/t%1_%2.wav").arg(n).arg(k)},
                                       {"file", QString("t%1_%2.wav").arg(n).arg(k)},
                                       {"posterImg", ""},
                                       {"timeline", QJsonArray{QJsonObject{{"time", 40}, {"activity", "Listen"}}}}});
        list.append(QJsonObject{{"week", 1}, {"session", n}, {"introLink", n == 1 ? "http://127.0.0.1/intro.mp4" : ""},
                                {"sprints", sprints}});
    }
    return list;
}

struct StudyOldTest : AppFixture {
    // One request to play a track. The test acts as the player: it calls ready with the length in
    // seconds, or with nullopt when loading fails, and then ended. The stopped flag shows whether
    // the screen used its stop handle.
    struct Track {
        QString file;
        int from;
        std::function<void(std::optional<int>)> ready;
        std::function<void()> ended;
        bool stopped = false;
    };
    // Shared, because the stop handle given to the screen refers to the same track that the test
    // inspects later.
    std::vector<std::shared_ptr<Track>> tracks;
    std::function<void()> introDone;
    int uploads = 0, sessionsStarted = 0, stops = 0;
    std::vector<int> seeks;
    QString note = "felt calm";
    // Read through a callback each time the screen asks, so a test can change the list after the
    // screen has been built.
    QJsonArray media = mediaList();
    std::unique_ptr<BrastelStudyOld> screen;
    // Turns null if the page is deleted along with its parent, so TearDown does not touch a dead
    // object.
    QPointer<plat::Group> page;
    plat::HookHandle stopHook;
    QRandomGenerator rng{7};

    void SetUp() override {
        startApp();
        advance(0.5);
        app->state().changeScreen("BS");
        advance(0.3);
        // The session record must exist before anything else, since record() dereferences it
        // without a check.
        ASSERT_NE(app->state().bsSession, nullptr);
        // The live page's group hides: this screen takes its place.
        app->brastelStudy()->group()->setVisible(false);
        // Counts the stop requests that reach the app, whichever part of the screen sends them.
        stopHook = app->state().stopSession.install([this](bool) { ++stops; });
        screen = std::make_unique<BrastelStudyOld>(BrastelStudyOld::Deps{
            .platform = app->platform(),
            .state = app->state(),
            .toolkit = app->toolkit(),
            .mediaList = [this] { return media; },
            .playTrack =
                [this](const QJsonObject& sprint, int from, std::function<void(std::optional<int>)> ready,
                       std::function<void()> ended) -> BrastelStudyOld::Stop {
                auto t = std::make_shared<Track>(Track{sprint["file"].toString(), from, std::move(ready), std::move(ended)});
                tracks.push_back(t);
                return [t] { t->stopped = true; };
            },
            .seekTrack = [this](int second) { seeks.push_back(second); },
            .playIntro =
                [this](const QString&, std::function<void()> done) -> BrastelStudyOld::Stop {
                // The intro never ends by itself: the test decides when by calling introDone, and
                // can look at the screen before that.
                introDone = std::move(done);
                return [] {};
            },
            .startSession = [this] { ++sessionsStarted; },
            .upload = [this](const std::optional<QJsonObject>&) { ++uploads; },
            .askNote = [this](std::function<void(const QString&)> done) { done(note); },
        });
        page = d().newGroup(nullptr);
        screen->create(*page);
    }
    void TearDown() override {
        // The screen goes first, while its page and the app it refers to still exist.
        screen.reset();
        if (page) page->removeSelf();
    }
    plat::Display& d() { return app->platform().display(); }
    cloud::brastelStudyModal& record() { return *app->state().bsSession; }
    // Writes a sprint directly into the record, without the screen. Session n counts from 1 and
    // sprint k from 0. With finish false the saved samples stay behind as an unfinished sprint,
    // which the record treats as paused.
    void recordSprint(int n, int k, int samples, bool finish) {
        auto& r = record();
        // Set before addNewSprint, which takes no arguments and so can learn the place only from
        // the record.
        r.currentPowerHour = n;
        r.currentSprint = k;
        r.addNewSprint();
        r.resetSessionData();
        for (int i = 0; i < samples; ++i) r.addBrainTrainData(bandSample(rng));
        r.saveToLocal();
        // Saved a second time, because the finished mark is set after the first save.
        if (finish) {
            r.setSprintAsFinished();
            r.saveToLocal();
        }
    }
    // The main screen's seconds of the running sprint, each with a good-signal sample.
    void recordSeconds(int from, int to) {
        // Both ends are included. The seconds count from the start of the current playback: after
        // a resume at 60, second 1 puts the clock at 61.
        for (int s = from; s <= to; ++s) {
            record().addBrainTrainData(bandSample(rng));
            screen->onTimerUpdate(s);
        }
    }
    // False also when there is no back button at all, so a true result proves that the button
    // exists.
    bool backArrowTransparent() { return app->state().backBtn && app->state().backBtn->alpha() == 0; }
    // Leaving the player has to undo everything that opening it changed: the popup flag, the
    // hidden back button and the hidden schedule.
    void expectClosed() {
        EXPECT_FALSE(screen->isPlayerOpen());
        EXPECT_FALSE(app->state().isPopupIsOpen);
        EXPECT_FALSE(backArrowTransparent());
        EXPECT_TRUE(probe::shows(d(), "studyOldNextBtn"));
    }
};

TEST_F(StudyOldTest, AWholeFirstSessionRunsIntroThreeSprintsNoteAndScoreWithoutChords) {
    ASSERT_TRUE(probe::tap(d(), "studyOldNextBtn"));
    ASSERT_TRUE(screen->isPlayerOpen());
    EXPECT_TRUE(app->state().isPopupIsOpen);
    EXPECT_TRUE(backArrowTransparent());
    EXPECT_FALSE(probe::shows(d(), "studyOldNextBtn")) << "the schedule hides";
    EXPECT_TRUE(probe::shows(d(), "studyOldBg"));
    // The refused call returns null and leaves the running session alone, as the checks after it
    // show.
    EXPECT_EQ(screen->brastel_study_popup(2, 1), nullptr) << "one player at a time";
    // The intro video: no way back while it plays.
    ASSERT_TRUE(introDone);
    // The first track is requested only once the intro is over.
    EXPECT_TRUE(tracks.empty());
    EXPECT_FALSE(probe::shows(d(), "studyOldBackArrow"));
    introDone();
    EXPECT_TRUE(probe::shows(d(), "studyOldBackArrow"));
    EXPECT_EQ(app->state().currentFocusLevel, "Vorel 1");

    std::vector<std::vector<double>> focusRows;
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(tracks.size(), size_t(k));
        EXPECT_EQ(tracks.back()->file, QString("t1_%1.wav").arg(k - 1));
        EXPECT_EQ(tracks.back()->from, 0);
        // Recording and the session start wait for this report, not for the request to play.
        tracks.back()->ready(40);
        EXPECT_TRUE(screen->isRecording());
        EXPECT_EQ(sessionsStarted, k);
        // Forty samples fill two windows of 15, enough for every band to get a CV; with fewer than
        // 15 the score would be 0.
        recordSeconds(1, 40);
        tracks.back()->ended();
        EXPECT_FALSE(screen->isRecording());
        EXPECT_EQ(stops, k);
        if (k < 3) {
            EXPECT_EQ(uploads, k) << "uploads after Pre and Focus";
        }
    }
    EXPECT_EQ(uploads, 3) << "none after Post: the note's upload";
    EXPECT_EQ(record().getBSSessionData()["note"].toString(), "felt calm");
    EXPECT_TRUE(record().getPowerHourStatus(1).isFinished);
    // The score: the CV-group scorer of the Focus sprint's band columns.
    const double want = study::focusScoreCalculations::calculateFocusScoreFromNineBandsData(
        record().getNineFreqBandData(), "Vorel 1");
    ASSERT_TRUE(screen->score());
    // Must lie above the 2% read shortly after, or the gauge could already have reached its end
    // there.
    EXPECT_GT(want, 4);
    EXPECT_DOUBLE_EQ(*screen->score(), want);
    EXPECT_EQ(probe::textOf(d(), "studyOldScore"), "Orvell\nScore\n0%") << "the gauge counts up from 0";
    advance(0.02);
    EXPECT_EQ(probe::textOf(d(), "studyOldScore"), "Orvell\nScore\n2%");
    advance(2);
    // The shown number is cut to a whole percent, not rounded.
    EXPECT_EQ(probe::textOf(d(), "studyOldScore"), QString("Orvell\nScore\n%1%").arg(int(want)));
    ASSERT_TRUE(probe::tap(d(), "studyOldFinish"));
    expectClosed();
    EXPECT_TRUE(probe::shows(d(), "studyOldIcon1"));
}

TEST_F(StudyOldTest, OnlyTheFirstWeekAnswersAndNextSessionStopsAfterSessionFour) {
    // Sessions 1 to 4 are complete. In session 5 only the first sprint is finished, so it counts
    // as begun.
    for (int n = 1; n <= 5; ++n)
        for (int k = 0; k < 3; ++k) recordSprint(n, k, 2, n != 5 || k < 1);
    // The screen was built in SetUp with an empty record, so it has to take in the new progress
    // before the taps.
    screen->updateProgress();
    // Circle 5 is paused in the record, yet a touch does nothing.
    ASSERT_TRUE(probe::tap(d(), "studyOldCircle5"));
    advance(0.3);
    // Alerts can come from the platform or from the toolkit, so both counts must be 0 to prove
    // that nothing was asked.
    EXPECT_EQ(app->platform().nativeAlerts().openCount(), 0);
    EXPECT_EQ(app->toolkit()->openAlertCount(), 0);
    EXPECT_FALSE(screen->isPlayerOpen());
    // With sessions 1 to 4 finished (and 5 paused) Next Session does nothing and shows nothing.
    ASSERT_TRUE(probe::tap(d(), "studyOldNextBtn"));
    advance(0.3);
    EXPECT_FALSE(screen->isPlayerOpen());
    EXPECT_EQ(app->platform().nativeAlerts().openCount(), 0);
    EXPECT_EQ(app->toolkit()->openAlertCount(), 0);
    // A finished session of the first week can still be restarted.
    ASSERT_TRUE(probe::tap(d(), "studyOldCircle2"));
    advance(0.3);
    ASSERT_TRUE(probe::tapText(d(), "Yes"));
    advance(0.5);
    ASSERT_TRUE(screen->isPlayerOpen());
    // The screen counts sprints from 1 while the file name counts from 0, so sprint 1 plays
    // t2_0.wav: a restart begins at Pre.
    EXPECT_EQ(screen->currentSprint(), 1);
    ASSERT_EQ(tracks.size(), 1u) << "no intro for session 2";
    EXPECT_EQ(tracks[0]->file, "t2_0.wav");
}

TEST_F(StudyOldTest, YesOnTheStopQuestionKeepsTheLastSaveAndNextSessionResumesThereWithoutAsking) {
    // With session 1 complete and only Pre of session 2 finished, Next Session has to choose
    // session 2 at its second sprint.
    for (int k = 0; k < 3; ++k) recordSprint(1, k, 2, true);
    recordSprint(2, 0, 2, true);
    screen->updateProgress();
    ASSERT_TRUE(probe::tap(d(), "studyOldNextBtn"));
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]->file, "t2_1.wav") << "session 2 goes on at Focus";
    EXPECT_TRUE(probe::shows(d(), "studyOldSprintDone1"));
    tracks[0]->ready(600);
    // The last ten seconds come after the save at 60 and are lost on leaving, hence the paused
    // time of 60 below.
    recordSeconds(1, 70);   // stored at 30 and 60
    ASSERT_TRUE(probe::tap(d(), "studyOldBackArrow"));
    advance(0.3);
    // The question does not end anything by itself: after No the sprint is still recording.
    ASSERT_TRUE(probe::tapText(d(), "No"));
    advance(0.5);
    EXPECT_TRUE(screen->isRecording());
    ASSERT_TRUE(probe::tap(d(), "studyOldBackArrow"));
    advance(0.3);
    ASSERT_TRUE(probe::tapText(d(), "Yes"));
    advance(0.5);
    expectClosed();
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(tracks[0]->stopped);
    tracks[0]->ended();   // a track end after closing is ignored
    const auto st = record().getPowerHourStatus(2);
    EXPECT_TRUE(st.isSprintPaused);
    // Index 1 is Focus, counted from 0. The fallback of -1 turns a missing value into a plain
    // failed comparison.
    EXPECT_EQ(st.pausedSprint.value_or(-1), 1);
    EXPECT_EQ(st.pausedSprintTimeInSec.value_or(-1), 60);
    EXPECT_TRUE(probe::shows(d(), "studyOldIcon2"));

    ASSERT_TRUE(probe::tap(d(), "studyOldNextBtn"));
    advance(0.3);
    EXPECT_EQ(app->platform().nativeAlerts().openCount(), 0) << "no question";
    ASSERT_EQ(tracks.size(), 2u);
    // The track starts at the saved second, so sound and clock go on together.
    EXPECT_EQ(tracks[1]->from, 60);
    tracks[1]->ready(600);
    recordSeconds(1, 1);
    EXPECT_EQ(screen->clockSeconds(), 61);
    EXPECT_EQ(probe::textOf(d(), "studyOldClock"), "01:01");
}

TEST_F(StudyOldTest, NoMediaEntryOrATrackThatCannotLoadClosesThePlayerAtOnce) {
    media = QJsonArray();
    // Without an entry for the session the player returns null and puts back what it changed,
    // before asking for any track.
    EXPECT_EQ(screen->brastel_study_popup(1, 1), nullptr);
    expectClosed();
    media = mediaList();
    screen->brastel_study_popup(3, 1);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_TRUE(app->state().isPopupIsOpen);
    // A failed load comes as nullopt after the player has opened. Recording had not begun, so the
    // record must stay empty.
    tracks[0]->ready(std::nullopt);
    expectClosed();
    EXPECT_TRUE(record().getPowerHoursData().isEmpty()) << "nothing recorded";
}

TEST(StudyOldScore, EmptyColumnsRateZeroAndOtherwiseTheScorerDecides) {
    EXPECT_EQ(BrastelStudyOld::sessionScore({}, 1), 0);
    QJsonObject empty{{"date", QJsonArray()}, {"time", QJsonArray()}};
    // The columns are present but empty, which must rate 0 just as missing columns do.
    for (const char* band : kBands) empty.insert(band, QJsonArray());
    EXPECT_EQ(BrastelStudyOld::sessionScore(empty, 3), 0);
    QRandomGenerator rng(3);
    QJsonObject cols{{"date", QJsonArray()}, {"time", QJsonArray()}};
    for (const char* band : kBands) {
        QJsonArray a;
        for (int i = 0; i < 120; ++i) a.append(1 + rng.bounded(50.0));
        cols.insert(band, a);
    }
    // Session 7 is scored with the table of "Vorel 3", written with the blank, as this scorer
    // expects.
    EXPECT_DOUBLE_EQ(BrastelStudyOld::sessionScore(cols, 7),
                     study::focusScoreCalculations::calculateFocusScoreFromNineBandsData(cols, "Vorel 3"));
}

} // namespace

namespace {

TEST_F(StudyOldTest, EachSprintShowsItsPosterAndTheSeekSliderMovesTrackAndClockAndTheScoreFillsAnArc) {
    // Session 2: a poster of the app for Pre, a downloaded one for Focus.
    peers::HttpPeer peer;
    ASSERT_TRUE(peer.start());
    QImage art(120, 60, QImage::Format_RGB32);
    art.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    art.save(&buf, "PNG");
    peer.reply("GET", "/poster.png", peers::PeerResponse::text(200, png.toStdString(), "image/png"));
    QJsonObject s2 = media[1].toObject();
    QJsonArray sprints = s2["sprints"].toArray();
    // One case for each sprint: a file of the app, a web address and no poster.
    const QString posters[] = {"images/brastel_assets/poster_focus.png", peer.url("/poster.png"), ""};
    for (int k = 0; k < 3; ++k) {
        QJsonObject sp = sprints[k].toObject();
        sp["posterImg"] = posters[k];
        // Qt's JSON containers hand out copies, so the changed sprint, the sprint list and the
        // session must each be written back, or the screen would see the old posters.
        sprints[k] = sp;
    }
    s2["sprints"] = sprints;
    media[1] = s2;
    ASSERT_NE(screen->brastel_study_popup(2, 1), nullptr);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_TRUE(probe::shows(d(), "studyOldPoster")) << "the app's own poster at once";
    tracks.back()->ready(120);
    recordSeconds(1, 10);
    EXPECT_EQ(screen->clockSeconds(), 10);
    auto* slider = plat::Control::of<plat::Slider>(d().stage().findById("studyOldSlider"));
    ASSERT_NE(slider, nullptr);
    // 10 / 120 is 8.33 percent, and the slider shows whole numbers.
    EXPECT_EQ(slider->value(), 8) << "10 of 120 seconds";
    // A drag to the middle seeks the track on release, and the clock follows.
    const QPointF from = slider->pointOf(8), to = slider->pointOf(50);
    d().touchBegan(from.x(), from.y());
    d().touchMoved(to.x(), to.y());
    // A second passes in mid-drag. If the tick set the slider, it would jump away from under the
    // finger.
    recordSeconds(11, 11);
    EXPECT_EQ(slider->value(), 50) << "the tick leaves a dragged slider alone";
    EXPECT_TRUE(seeks.empty());
    d().touchEnded(to.x(), to.y());
    // Moving alone seeks nothing; the release sends exactly one request, 50 percent of 120
    // seconds.
    EXPECT_EQ(seeks, std::vector<int>{60});
    EXPECT_EQ(screen->clockSeconds(), 60);
    recordSeconds(12, 12);
    // After the seek each tick adds one second to 60; the clock does not return to the tick's own
    // number, 12.
    EXPECT_EQ(screen->clockSeconds(), 61);

    // Focus: its poster comes from the web, once.
    tracks.back()->ended();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_FALSE(probe::shows(d(), "studyOldPoster")) << "the download is under way";
    // The download needs real network events, so the test pumps until the poster shows and gives
    // up at the limit.
    EXPECT_TRUE(peers::pumpUntil(app->platform().scheduler(), [&] { return probe::shows(d(), "studyOldPoster"); }, 8000, 5));
    EXPECT_EQ(peer.hits("/poster.png"), 1);
    EXPECT_TRUE(app->platform().storage().exists("posterImg_2.png"));
    tracks.back()->ready(30);
    recordSeconds(1, 30);
    tracks.back()->ended();
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_FALSE(probe::shows(d(), "studyOldPoster")) << "Post has none";
    tracks.back()->ready(30);
    recordSeconds(1, 30);
    tracks.back()->ended();

    // The score's arc grows with the shown value, from the top clockwise.
    ASSERT_TRUE(screen->score());
    auto* arc = static_cast<plat::Group*>(d().stage().findById("studyOldGauge"));
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->numChildren(), 2) << "the ring and the first segment";
    EXPECT_FALSE(probe::shows(d(), "studyOldSlider"));
    advance(3);
    // A percent is 3.6 degrees and a segment covers 3, with one segment present from the start. A
    // score of 51 gives 183.6 / 3 = 61.2, so 62 segments, and 63 children with the ring.
    const int segments = int(std::floor(*screen->score() * 3.6 / 3)) + 1;
    EXPECT_EQ(arc->numChildren(), 1 + segments);
    EXPECT_EQ(probe::textOf(d(), "studyOldScore"), QString("Orvell\nScore\n%1%").arg(int(*screen->score())));
}

} // namespace
