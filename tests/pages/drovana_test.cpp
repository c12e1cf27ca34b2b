// The aquarium game: its state, score and ratio rules, the fish on state
// changes, its clock, its place in a headband session (the logged fields,
// isDrovanaSession) and the result panel; and its level-time overlay.
#include "pages_fixture.h"
#include "support/display_probe.h"

#include "pages/drovana_lib.h"
#include "pages/drovana_settings_popup.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <cmath>

using pages::DrovanaLib;

namespace {

// Each upper edge belongs to the lower state: 0.45 is still "B2" and 0.4501 is "B3". Below 0 or
// above 0.9 there is no state at all, which lets the caller keep the one it has.
TEST(DrovanaRules, RatioStatesAtTheirEdges) {
    struct Case {
        double ratio;
        const char* state;   // nullptr: nothing applied
    } cases[] = {{0, "Start"}, {0.3, "Start"}, {0.3001, "B2"}, {0.45, "B2"}, {0.4501, "B3"},
                 {0.9, "B3"},  {0.9001, nullptr}, {-0.1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        // The state is optional. value_or turns a missing one into "none", so the comparison fails
        // with a readable message.
        const auto s = DrovanaLib::stateForRatio(c.ratio);
        if (c.state) EXPECT_EQ(s.value_or("none"), c.state);
        else EXPECT_FALSE(s.has_value());
    }
    // Mid Beta (value 7) over Theta (value 2); Theta 0, missing or junk gives 0.
    EXPECT_DOUBLE_EQ(DrovanaLib::ratioFrom("1,20,3,4,5,6,9,8,9"), 0.45);
    EXPECT_EQ(DrovanaLib::ratioFrom("1,0,3,4,5,6,9,8,9"), 0);
    EXPECT_EQ(DrovanaLib::ratioFrom("1,x,3,4,5,6,9,8,9"), 0);
    // A record too short to hold value 7 counts as 0, like a Theta that can't be divided by.
    EXPECT_EQ(DrovanaLib::ratioFrom("1,4,3"), 0);
    EXPECT_EQ(DrovanaLib::ratioFrom(""), 0);
}

// scoreFor takes the seconds in "B3", the game time and the score so far. It gives 100 * seconds /
// (gameTime - 1), rounded and held to 100: 1 second at gameTime 5 is 100 / 4 = 25. With gameTime 1
// the divisor would be 0, and with no "B3" second there is nothing to count, so in both cases the
// former score stays.
TEST(DrovanaRules, ScoreAndVerdicts) {
    EXPECT_EQ(DrovanaLib::scoreFor(3, 1, 0), 0);      // at gameTime 1 it keeps its value
    EXPECT_EQ(DrovanaLib::scoreFor(3, 4, 0), 100);
    EXPECT_EQ(DrovanaLib::scoreFor(1, 5, 0), 25);
    EXPECT_EQ(DrovanaLib::scoreFor(5, 4, 0), 100);    // 167 held to 100
    EXPECT_EQ(DrovanaLib::scoreFor(1, 9, 0), 13);     // 12.5 rounds half up
    EXPECT_EQ(DrovanaLib::scoreFor(0, 9, 40), 40);
    // The upper edges 25, 50 and 75 still belong to the lower verdict.
    const std::pair<int, const char*> verdicts[] = {{25, "DontGiveUp"}, {26, "GoodWork"},    {50, "GoodWork"},
                                                    {51, "GreatWork"},  {75, "GreatWork"},   {76, "ExcellentWork"}};
    for (const auto& [score, key] : verdicts) EXPECT_EQ(DrovanaLib::verdictKey(score), key) << score;
    // The number of fish that turn calm in each state. In "B3" it covers all ten.
    EXPECT_EQ(DrovanaLib::calmCount("B1"), 4);
    EXPECT_EQ(DrovanaLib::calmCount("B2"), 7);
    EXPECT_EQ(DrovanaLib::calmCount("B3"), 10);
}

struct DrovanaTest : pagestest::PagesFixture {
    DrovanaLib& game() { return *app->drovana(); }
    // One STATES record: values 17 to 20 as given, the rest 0.
    void states(int v17, int v18, int v19, int v20) {
        // Values are counted from 1 and the list from 0, so value 17 sits at index 16.
        QStringList v(23, QStringLiteral("0"));
        v[16] = QString::number(v17);
        v[17] = QString::number(v18);
        v[18] = QString::number(v19);
        v[19] = QString::number(v20);
        plugin->send(plat::OrvellCode::STATES, v.join(','));
    }
    // Tells which of a fish's four images is visible, as 1 to 4. It gives 0 when none is and -1
    // when several are, so a check for one number also proves that the other images are hidden.
    int shownImage(const DrovanaLib::Fish& f) {
        int shown = 0;
        for (int k = 0; k < 4; ++k)
            if (f.images[k] && f.images[k]->isVisible()) shown = shown ? -1 : k + 1;
        return shown;
    }
};

// Follows the game through a whole session. Opening the page alone starts nothing; the session
// starts the game, and leaving the page ends the game but not the session.
TEST_F(DrovanaTest, AGameDuringASessionIsLoggedAndMarksTheSession) {
    start();
    page("DT");
    EXPECT_FALSE(game().isSessionRunning);   // no session: the game waits
    EXPECT_FALSE(byId("fish1")->isVisible());
    startManual();
    EXPECT_TRUE(game().isSessionRunning);
    EXPECT_TRUE(app->state().isDrovanaSession);
    EXPECT_EQ(app->platform().audio().getVolume(4), 0.0f);   // the reward music is silent here
    states(0, 0, 0, 0);                                     // "B3"
    advance(0.1);
    EXPECT_EQ(game().gameState(), "B3");
    for (int i = 0; i < 5; ++i) bandSecond();
    EXPECT_GT(game().gameTime, 3);
    EXPECT_GT(game().totalScore, 50);
    EXPECT_EQ(textOf("drovanaScore"), QString::number(game().totalScore) + "%");

    // The session's CSV rows and live records carry the game.
    const QStringList lines = app->platform().storage().readText(screen->csvFileName())->split('\n');
    // The header and at least two rows. The last line is read as a row below, which relies on the
    // text not ending in a line break.
    ASSERT_GE(lines.size(), 3);
    const QStringList last = lines.last().split(',');
    const int drovanaColumn = int(lines.first().split(',').indexOf("drovana"));
    // indexOf gives -1 for a missing header, so this also stops the test before a wrong column is
    // read. The game's other two fields directly follow this column.
    ASSERT_GT(drovanaColumn, 0);
    EXPECT_EQ(last[drovanaColumn], "true");
    EXPECT_GT(last[drovanaColumn + 1].toInt(), 0);
    EXPECT_EQ(last[drovanaColumn + 2].toInt(), game().totalScore) << lines.last().toStdString();

    // Leaving the page stops the game and shows the result; the session goes on.
    page("CT");
    EXPECT_FALSE(game().isSessionRunning);
    EXPECT_EQ(app->platform().audio().getVolume(4), 1.0f);
    ASSERT_NE(game().resultPanel(), nullptr);
    EXPECT_EQ(textOf("drovanaResultScore"), QString::number(game().totalScore) + "%");
    // The flag belongs to the session and not to the game, so it outlives the game and is cleared
    // only when the session stops.
    EXPECT_TRUE(app->state().isDrovanaSession);
    screen->stopSession(true);
    EXPECT_FALSE(app->state().isDrovanaSession);
}

TEST_F(DrovanaTest, StateChangesTurnTheCalmFishAndTheLockKeepsTheFirst) {
    start();
    page("DT");
    startManual();
    states(0, 1, 0, 2);   // "B1": fish 1 to 4 calm, at one point per frame
    const auto& fish = game().fish();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // The fish change while the record is being handled, so no time has to pass before this
        // check.
        EXPECT_EQ(shownImage(fish[i]), i < 4 ? 2 : 1);
        if (i < 4) {
            // Only the size of the speed is fixed; its sign is the direction in which the fish
            // swims.
            EXPECT_EQ(std::abs(fish[i].vx), 1);
            EXPECT_EQ(std::abs(fish[i].vy), 1);
        } else {
            EXPECT_EQ(std::abs(fish[i].vx), fish[i].initVx);
        }
    }
    // Within 50 ms the fish stay as the first change left them; the state moves on.
    states(0, 0, 1, 2);
    EXPECT_EQ(game().gameState(), "B2");
    // "B2" calms seven fish, so the one at index 5 would have changed here without the lock.
    EXPECT_EQ(shownImage(fish[5]), 1);
    // Moves past the 50 ms lock, so that the next change reaches the fish again.
    advance(0.06);
    states(0, 0, 0, 0);
    EXPECT_EQ(game().gameState(), "B3");
    for (const auto& f : fish) EXPECT_EQ(shownImage(f), 4);

    // One record with 17 > 0 and 20 < 2 from "B3": the fish turn red, the state ends "B3".
    advance(1.05);
    const int b3 = game().b3Seconds();
    EXPECT_GE(b3, 1);
    states(1, 0, 0, 0);
    // The state and the fish are checked separately because one record can leave them apart: here
    // the state reads "B3" while the fish have the image and speed of restless ones.
    EXPECT_EQ(game().gameState(), "B3");
    for (const auto& f : fish) {
        EXPECT_EQ(shownImage(f), 1);
        EXPECT_EQ(std::abs(f.vx), f.initVx);
    }
    // In "Beta/Theta" mode the headband's states are not taken.
    app->settings().set("drovanaRunBy", "Beta/Theta");
    advance(0.06);
    states(0, 1, 0, 2);
    // The same record gave "B1" at the start of this test. The setting was changed in the middle
    // of a game and holds without a restart.
    EXPECT_EQ(game().gameState(), "B3");
}

TEST_F(DrovanaTest, BetaThetaModeFollowsTheRatioAndNeverGivesB1) {
    start();
    app->settings().set("drovanaRunBy", "Beta/Theta");
    page("DT");
    startManual();
    // The headband's band data: 23 values, Theta second, Mid Beta seventh.
    auto bandData = [this](const QString& first9) {
        QStringList v = first9.split(',');
        while (v.size() < 23) v << "1";
        plugin->send(plat::OrvellCode::BANDDATA, v.join(','));
    };
    // Sends the record first and then lets the fixture run its second. The fixture's method has
    // the same name as this lambda, so it must be called with its class name.
    auto bandSecond = [&](const QString& first9) {
        bandData(first9);
        PagesFixture::bandSecond();
    };
    // Mid Beta 4 over Theta 10 is 0.4, between 0.3 and 0.45.
    bandSecond("10,10,10,10,10,10,4,10,10");   // 0.4: "B2"
    advance(0.2);
    EXPECT_EQ(game().gameState(), "B2");
    EXPECT_EQ(textOf("drovanaRatio"), "0.4000");
    bandSecond("10,10,10,10,10,10,95,10,10");  // 9.5: above 0.9, the state stays
    advance(0.2);
    EXPECT_EQ(game().gameState(), "B2");
    // Unlike a ratio above 0.9, a Theta of 0 does change the state, because the resulting ratio 0
    // lies in the range of "Start".
    bandSecond("10,0,10,10,10,10,6,10,10");    // Theta 0: ratio 0, "Start"
    advance(0.2);
    EXPECT_EQ(game().gameState(), "Start");
    EXPECT_EQ(textOf("drovanaRatio"), "0.0000");
}

TEST_F(DrovanaTest, PausedTheScoreStandsStillWhileTimeAndB3SecondsGoOn) {
    start();
    page("DT");
    startManual();
    states(0, 0, 0, 0);
    // The extra 0.05 s takes the clock clearly past the third tick, so the values read next do not
    // hang on its edge.
    advance(3.05);
    const QString shown = textOf("drovanaScore");
    const int b3 = game().b3Seconds(), t = game().gameTime;
    app->state().pauseGame();
    const QPointF before(game().fish()[0].group->x(), game().fish()[0].group->y());
    advance(3.0);
    EXPECT_EQ(textOf("drovanaScore"), shown);
    EXPECT_EQ(QPointF(game().fish()[0].group->x(), game().fish()[0].group->y()), before);
    EXPECT_GE(game().gameTime, t + 3);
    // One second less is asked for than of the game time, since the two counts need not tick at
    // the same moment.
    EXPECT_GE(game().b3Seconds(), b3 + 2);
    app->state().resumeGame();
    advance(1.0);
    // After the pause the score is worked out from both full counts, so the paused seconds enter
    // it at once. The last argument plays no part, as there are "B3" seconds and the game time is
    // above 1.
    EXPECT_EQ(game().totalScore, DrovanaLib::scoreFor(game().b3Seconds(), game().gameTime, 0));
}

// In "B3" all ten fish are calm, so each must keep to the lower half. A fish's group sits at its
// centre, with 28 points to either side and 20 above and below; y grows downwards, so the top edge
// is held against the middle of the water.
TEST_F(DrovanaTest, FishStayInTheWaterAndCalmFishKeepToTheLowerHalf) {
    start();
    page("DT");
    startManual();
    states(0, 0, 0, 0);
    advance(60);   // a minute of frames
    const DrovanaLib::Water w = game().water();
    for (const auto& f : game().fish()) {
        const double x = f.group->x(), y = f.group->y();
        EXPECT_GE(x - 28, w.left - 0.01);
        EXPECT_LE(x + 28, w.right + 0.01);
        EXPECT_GE(y - 20, w.middle - 1) << "a calm fish in the deepest state left the lower half";
        EXPECT_LE(y + 20, w.bottom + 0.01);
    }
}

TEST_F(DrovanaTest, AStartDuringAGameResetsItAndACountdownStaysAtZero) {
    start();
    page("DT");
    startManual();
    states(0, 0, 0, 0);
    advance(3.05);
    game().controlDrovanaSession("start");
    EXPECT_EQ(game().gameState(), "Start");
    EXPECT_EQ(textOf("drovanaClock"), "00:00");
    EXPECT_EQ(textOf("drovanaScore"), "0%");
    EXPECT_EQ(game().gameTime, 0);
    advance(2.0);
    // An old clock still running beside the new one would have counted further than 2.
    EXPECT_EQ(game().gameTime, 2);   // still one tick per second
    EXPECT_EQ(textOf("drovanaClock"), "00:02");

    // An assessment run counts down from the step's seconds, never below 0.
    app->state().isCognitiveMode = true;
    app->state().aquarium.setSessionDuration(0);
    game().startGame();
    advance(3.0);
    EXPECT_EQ(textOf("drovanaClock"), "00:00");
    game().stopGame();
    EXPECT_EQ(game().resultPanel(), nullptr);   // no panel inside a run
}

TEST_F(DrovanaTest, TheResultPanelStaysUntilOkOrTheNextStart) {
    start();
    page("DT");
    startManual();
    advance(2.0);
    screen->stopSession(true);
    ASSERT_NE(game().resultPanel(), nullptr);
    // Without a "B3" second the score is 0, which falls under the lowest verdict.
    EXPECT_EQ(textOf("drovanaVerdict"), "Dont Give Up");
    game().stopGame();   // no game: nothing changes
    ASSERT_NE(game().resultPanel(), nullptr);
    // Changing pages neither removes the panel nor starts a game, since the session is over.
    page("HS");
    page("DT");
    ASSERT_NE(game().resultPanel(), nullptr);
    auto* ok = game().resultPanel()->findById("drovanaResultOk");
    ASSERT_NE(ok, nullptr);
    probe::touchAt(app->platform().display(), ok->contentBounds().center());
    advance(0.1);
    EXPECT_EQ(game().resultPanel(), nullptr);
}

TEST_F(DrovanaTest, TheLevelTimeOverlayStoresTheChoiceAndHidesItDuringAGame) {
    start();
    // A value outside the choices, set before the overlay opens, so that no row is marked at
    // first.
    app->settings().set("drovanaLevelTime", 5);
    plat::SceneManager& scenes = app->platform().scenes();
    ASSERT_TRUE(scenes.showOverlay(pages::DrovanaSettingsPopup::kName, {.effect = "fade", .time = 100, .isModal = true}));
    advance(0.2);
    // The cast gives null if another scene is the overlay, and the assertion below then ends the
    // test.
    auto* popup = dynamic_cast<pages::DrovanaSettingsPopup*>(scenes.overlayScene());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->selected(), -1);   // 5 is none of the choices
    EXPECT_FALSE(app->state().bottomBarGrp->isVisible());
    auto* medium = byId("levelTime_Medium");
    ASSERT_NE(medium, nullptr);
    const QPointF c = medium->contentBounds().center();
    // Touches 40 points right of the label's centre, to show that a choice can be hit beside its
    // middle too.
    probe::touchAt(app->platform().display(), QPointF(c.x() + 40, c.y()));
    EXPECT_EQ(app->settings().getNumber("drovanaLevelTime"), 20);
    EXPECT_EQ(popup->selected(), 1);
    // A picture of it for a look, beside the scripts' screenshots.
    const QString shots = QCoreApplication::applicationDirPath() + "/pages-shots";
    // Saving an image creates no folder, so without this the picture could not be written on a
    // first run.
    QDir().mkpath(shots);
    EXPECT_TRUE(app->platform().display().render(2).save(shots + "/drovana_settings.png"));
    scenes.hideOverlay();
    advance(0.2);
    EXPECT_TRUE(app->state().bottomBarGrp->isVisible());

    page("DT");
    startManual();
    ASSERT_TRUE(scenes.showOverlay(pages::DrovanaSettingsPopup::kName, {.effect = "fade", .time = 100, .isModal = true}));
    advance(0.2);
    // During a game the choices are hidden and the level time can't be changed, but the close
    // button has to stay, as the overlay is modal.
    EXPECT_FALSE(byId("levelTime_Short")->isEffectivelyVisible());
    EXPECT_TRUE(byId("drovanaSettingsClose")->isEffectivelyVisible());
}

} // namespace

namespace {

TEST_F(DrovanaTest, HoldingTheClockOpensTheRunByChooserWhoseRowSetsTheMode) {
    start();
    page("DT");
    plat::Display& d = app->platform().display();
    const QPointF clock = byId("drovanaClock")->contentBounds().center();
    d.touchBegan(clock.x(), clock.y());
    // The finger stays down for 1.6 s of virtual time. Began and ended share one point, so the
    // touch counts as a hold and not as a drag.
    advance(1.6);
    d.touchEnded(clock.x(), clock.y());
    ASSERT_NE(game().runByChooser(), nullptr);
    EXPECT_TRUE(probe::shows(d, "runBy_Zazovo"));
    ASSERT_TRUE(probe::tap(d, "runBy_BetaTheta"));
    advance(0.1);
    EXPECT_EQ(game().runByChooser(), nullptr);
    // The row stores the same text that the mode tests above set directly.
    EXPECT_EQ(app->settings().getString("drovanaRunBy"), "Beta/Theta");
}

} // namespace

namespace {

TEST_F(DrovanaTest, LostContactPausesTheGameAndRegainedContactResumesIt) {
    start();
    page("DT");
    startManual();
    // Here 1 means contact and 0 means none, despite the code's name. Contact is reported first,
    // so that the "0,0" that follows is a loss and not just the first reading.
    plugin->send(plat::OrvellCode::SENSOROFF, "1,1");
    advance(0.5);
    plugin->send(plat::OrvellCode::SENSOROFF, "0,0");
    advance(0.1);
    EXPECT_TRUE(game().isPaused());
    plugin->send(plat::OrvellCode::SENSOROFF, "1,1");
    advance(0.1);
    EXPECT_FALSE(game().isPaused());
}

} // namespace
