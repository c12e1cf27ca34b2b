// The Go/No-Go test on virtual time with scripted taps: the four outcomes
// of a trial, the timing of the next stimulus, the block, the records gate,
// start and stop, and the result page's score and colour.
#include "pages/goNogoTest.h"

#include "core/AppState.h"
#include "platform/platform.h"
#include "support/display_probe.h"
#include "support/platform_options.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using pages::GoNoGoSummary;
using pages::GoNoGoTest;
using pages::GoNoGoTrial;
using pages::summarize;

namespace {

class GoNoGoTestTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform = std::make_unique<plat::Platform>(offscreenPlatform(tmp));
        state.curScreen = "CT";
        state.curBrainTrainScreen = "GoNoGo";
        test = std::make_unique<GoNoGoTest>(GoNoGoTest::Deps{
            .platform = *platform, .state = state, .playErrorSound = [this] { ++errorSounds; }});
        page = platform->display().newGroup();
        ASSERT_TRUE(state.goNogoTest.create);
        state.goNogoTest.create(*page, 315, 244, 160, 288);
    }
    void advanceMs(qint64 ms) { platform->scheduler().advanceBy(ms); }
    plat::Display& display() { return platform->display(); }
    void tapArea() { ASSERT_TRUE(probe::tap(display(), "goNogoTapArea")); }
    // Runs to the next stimulus (the gap ends) and returns its kind.
    QString nextStimulus() {
        for (int i = 0; i < 40 && test->stimulusShown().isEmpty(); ++i) advanceMs(50);
        return test->stimulusShown();
    }
    // Runs trials until the given stimulus shows.
    void runTo(const QString& kind) {
        for (int i = 0; i < 20; ++i) {
            if (nextStimulus() == kind) return;
            if (kind == "NOGO") tapArea();   // a hit: the next one comes soon
            else advanceMs(2000);            // a correct rejection
        }
        FAIL() << "no " << kind.toStdString();
    }

    QTemporaryDir tmp;
    std::unique_ptr<plat::Platform> platform;
    AppState state;
    std::unique_ptr<GoNoGoTest> test;
    plat::Group* page = nullptr;
    int errorSounds = 0;
};

} // namespace

TEST_F(GoNoGoTestTest, TheFourOutcomesOfATrial) {
    test->sessionStart();
    EXPECT_TRUE(state.goNogoTest.isSessionRunning());
    EXPECT_FALSE(probe::shows(display(), "goNogoIntro"));

    // A hit: the time to the tap, no error, the next stimulus 500 ms later.
    runTo("GO");
    test->clearResults();
    advanceMs(350);
    tapArea();
    ASSERT_EQ(test->resultTbl().size(), 1);
    EXPECT_EQ(test->resultTbl()[0], (GoNoGoTrial{"GO", 350, 0}));
    EXPECT_TRUE(test->stimulusShown().isEmpty());
    advanceMs(499);
    EXPECT_TRUE(test->stimulusShown().isEmpty());
    advanceMs(1);
    EXPECT_FALSE(test->stimulusShown().isEmpty());

    // A miss: 2000 and an error, the error box for a second, then the gap.
    runTo("GO");
    test->clearResults();
    advanceMs(2000);
    ASSERT_EQ(test->resultTbl().size(), 1);
    EXPECT_EQ(test->resultTbl()[0], (GoNoGoTrial{"GO", 2000, 1}));
    EXPECT_TRUE(probe::shows(display(), "goNogoError"));
    EXPECT_EQ(errorSounds, 1);
    advanceMs(1499);
    EXPECT_TRUE(test->stimulusShown().isEmpty());
    advanceMs(1);
    EXPECT_FALSE(test->stimulusShown().isEmpty());
    EXPECT_FALSE(probe::shows(display(), "goNogoError"));

    // A false alarm: the time to the tap and an error.
    runTo("NOGO");
    test->clearResults();
    advanceMs(420);
    tapArea();
    ASSERT_EQ(test->resultTbl().size(), 1);
    EXPECT_EQ(test->resultTbl()[0], (GoNoGoTrial{"NOGO", 420, 1}));
    EXPECT_TRUE(probe::shows(display(), "goNogoError"));
    EXPECT_EQ(errorSounds, 2);
    // A tap while the error box shows does nothing.
    tapArea();
    EXPECT_EQ(test->resultTbl().size(), 1);
    advanceMs(1500);
    EXPECT_FALSE(test->stimulusShown().isEmpty());

    // A correct rejection: 2000 without error, the next stimulus 500 ms later.
    runTo("NOGO");
    test->clearResults();
    advanceMs(2000);
    ASSERT_EQ(test->resultTbl().size(), 1);
    EXPECT_EQ(test->resultTbl()[0], (GoNoGoTrial{"NOGO", 2000, 0}));
    EXPECT_EQ(errorSounds, 2);
    advanceMs(500);
    EXPECT_FALSE(test->stimulusShown().isEmpty());
}

TEST_F(GoNoGoTestTest, TapsInTheGapAndAfterAStopRecordNothing) {
    test->sessionStart();
    advanceMs(200);
    tapArea();   // the gap before the first stimulus
    EXPECT_TRUE(test->resultTbl().isEmpty());
    nextStimulus();
    // A stop while a stimulus shows records nothing for it.
    advanceMs(100);
    test->sessionStop();
    EXPECT_FALSE(test->isSessionRunning());
    EXPECT_TRUE(test->resultTbl().isEmpty());
    EXPECT_TRUE(test->stimulusShown().isEmpty());
    tapArea();
    advanceMs(5000);
    EXPECT_TRUE(test->resultTbl().isEmpty());
    // The complete box for two seconds, then the intro again.
    EXPECT_TRUE(probe::shows(display(), "goNogoIntro"));
    EXPECT_FALSE(probe::shows(display(), "goNogoComplete"));
}

TEST_F(GoNoGoTestTest, StopShowsTheCompleteBoxAndCallsBack) {
    QList<GoNoGoTrial> ended;
    int calls = 0;
    test->create(*page, {.width = 315,
                         .height = 244,
                         .xPos = 160,
                         .yPos = 288,
                         .endCallback = [&](const QList<GoNoGoTrial>& r) { ended = r, ++calls; }});
    test->sessionStart();
    runTo("GO");
    tapArea();
    advanceMs(3000);
    test->sessionStop();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ended, test->resultTbl());
    EXPECT_FALSE(ended.isEmpty());
    EXPECT_TRUE(probe::shows(display(), "goNogoComplete"));
    advanceMs(1999);
    EXPECT_FALSE(probe::shows(display(), "goNogoIntro"));
    advanceMs(1);
    EXPECT_TRUE(probe::shows(display(), "goNogoIntro"));
    // A stop while idle only renews the duration; a start while running only the start time.
    test->sessionStop();
    EXPECT_EQ(calls, 1);
    test->sessionStart();
    const auto before = test->resultTbl();
    EXPECT_TRUE(before.isEmpty()) << "a start of an idle test empties the results";
    runTo("GO");
    tapArea();
    test->sessionStart();
    EXPECT_EQ(test->resultTbl().size(), 1);
    EXPECT_EQ(test->sessionDuration(), 0);
    advanceMs(4000);
    test->sessionStop();
    EXPECT_GE(test->sessionDuration(), 4);
}

TEST_F(GoNoGoTestTest, TrialsBehindAnotherViewAreNotRecordedNorSounded) {
    test->sessionStart();
    state.curBrainTrainScreen = "xHair";
    for (int i = 0; i < 8; ++i) advanceMs(2500);   // misses and rejections run on
    EXPECT_TRUE(test->resultTbl().isEmpty());
    EXPECT_EQ(errorSounds, 0);
    EXPECT_TRUE(test->isSessionRunning());
    state.curBrainTrainScreen = "GoNoGo";
    state.curScreen = "BT";
    advanceMs(5000);
    EXPECT_TRUE(test->resultTbl().isEmpty());
}

TEST_F(GoNoGoTestTest, TheBlockHoldsFiveGoAndOneNoGoAndCarriesOver) {
    const auto count = [&](const QString& k) { return std::count(test->block().begin(), test->block().end(), k); };
    EXPECT_EQ(count("GO"), 5);
    EXPECT_EQ(count("NOGO"), 1);
    test->sessionStart();
    // Two trials, each a correct answer, and a stop while the third shows.
    for (int i = 0; i < 2; ++i) {
        if (nextStimulus() == "GO") tapArea();
        else advanceMs(2000);
    }
    nextStimulus();
    EXPECT_EQ(test->blockPosition(), 3);
    const auto block = test->block();
    test->sessionStop();
    advanceMs(3000);
    test->sessionStart();
    EXPECT_EQ(nextStimulus(), block[3]) << "the fourth item of the same block";
    EXPECT_EQ(test->blockPosition(), 4);
    EXPECT_EQ(test->block(), block);
}

TEST(GoNoGoSummary, ScoreAndColourFromTheTrials) {
    auto trials = [](std::vector<int> hitTimes, int errors) {
        QList<GoNoGoTrial> t;
        for (int ms : hitTimes) t.append({"GO", ms, 0});
        for (int i = 0; i < errors; ++i) t.append({"GO", 2000, 1});
        return t;
    };
    struct Case {
        QList<GoNoGoTrial> trials;
        int score;
        const char* colour;
    } cases[] = {
        {trials({300, 400}, 0), 3, "4BB543"},
        {trials({520}, 2), 7, "ff8a2b"},
        {trials({400, 500}, 4), 8, "F92333"},
        {trials({980}, 3), 10, "F92333"},   // 12, shown as 10
    };
    for (const Case& c : cases) {
        const GoNoGoSummary s = summarize(c.trials);
        EXPECT_EQ(s.score, c.score);
        EXPECT_EQ(s.colour, c.colour);
    }
    // A GO tapped so late that it rounds to 2000 is no hit.
    const GoNoGoSummary late = summarize({{"GO", 2000, 0}, {"GO", 600, 0}});
    EXPECT_EQ(late.hits, 1);
    EXPECT_EQ(late.meanMs, 600);
    // Without a tap: no hits, score 0, no colour, every GO an error.
    const GoNoGoSummary none = summarize(trials({}, 5) << GoNoGoTrial{"NOGO", 2000, 0});
    EXPECT_EQ(none.hits, 0);
    EXPECT_EQ(none.score, 0);
    EXPECT_TRUE(none.colour.isEmpty());
    EXPECT_EQ(none.errors, 5);
}

TEST_F(GoNoGoTestTest, TheResultPageShowsTheScoreOrNoData) {
    // Empty results: "No Data", an empty ring and the zero texts.
    auto* empty = test->drawChart(&display().stage(), {.width = 310, .height = 240, .xPos = 160, .yPos = 200});
    EXPECT_EQ(probe::textOf(display(), "goNogoErrors"), "Errors\n0");
    EXPECT_EQ(probe::textOf(display(), "goNogoResponse"), "Avg Response Time\n0");
    EXPECT_EQ(probe::textOf(display(), "goNogoScore"), "");
    EXPECT_TRUE(probe::shows(display(), "goNogoNoData"));
    empty->group()->removeSelf();

    test->sessionStart();
    runTo("GO");
    advanceMs(510);
    tapArea();
    runTo("GO");
    advanceMs(530);
    tapArea();
    runTo("GO");
    advanceMs(2000);   // a miss
    advanceMs(4000);
    test->sessionStop();
    auto* page = test->drawChart(&display().stage(), {.width = 310, .height = 240, .xPos = 160, .yPos = 200});
    int errors = 0;
    for (const auto& t : test->resultTbl()) errors += t.error;
    const GoNoGoSummary s = summarize(test->resultTbl());
    EXPECT_EQ(probe::textOf(display(), "goNogoScore"), QString::number(s.score));
    EXPECT_GE(s.score, 6);
    EXPECT_EQ(probe::textOf(display(), "goNogoErrors"), "Errors\n" + QString::number(errors));
    EXPECT_EQ(probe::textOf(display(), "goNogoResponse"), "Response Time\n" + QString::number(std::lround(s.meanMs)));
    EXPECT_FALSE(probe::shows(display(), "goNogoNoData"));
    EXPECT_TRUE(probe::shows(display(), "lineChartSegment_1"));

    // A swipe of more than 70 px asks for the next page once; a short one re-arms.
    std::vector<bool> moves;
    page->changeGraphs = [&](bool next) { moves.push_back(next); };
    display().touchBegan(250, 300);
    display().touchEnded(150, 300);
    EXPECT_EQ(moves, (std::vector<bool>{true}));
    EXPECT_FALSE(page->swipeEnabled);
    display().touchBegan(150, 300);
    display().touchEnded(250, 300);
    EXPECT_EQ(moves.size(), 1u) << "disarmed until the carousel brings the page in again";
    page->swipeEnabled = true;
    display().touchBegan(150, 300);
    display().touchEnded(220, 300);
    EXPECT_EQ(moves.size(), 1u);
    EXPECT_TRUE(page->swipeEnabled);
    display().touchBegan(150, 300);
    display().touchEnded(221, 300);
    EXPECT_EQ(moves, (std::vector<bool>{true, false}));
}

TEST(GoNoGoTable, TheScoreIsTheMeanTimeTimesTheErrorsPlusOne) {
    const struct {
        QList<GoNoGoTrial> trials;
        double score;
    } cases[] = {
        {{}, 0},
        {{{"GO", 400, 0}, {"GO", 600, 0}}, 500},
        {{{"GO", 400, 0}, {"NOGO", 2000, 0}, {"GO", 2000, 1}}, 1466.6666666666667 * 2},
        {{{"NOGO", 300, 1}, {"NOGO", 500, 1}}, 400 * 3},
    };
    for (const auto& c : cases) EXPECT_NEAR(GoNoGoTest::tableScore(c.trials), c.score, 1e-6);
}

// The table: the score line, the header and one tinted row per trial, and a
// sideways drag of more than 20 points that turns the carousel's page.
TEST_F(GoNoGoTestTest, TheResultTableListsEveryTrialAndASidewaysDragTurnsThePage) {
    test->sessionStart();
    runTo("GO");
    advanceMs(400);
    tapArea();
    runTo("NOGO");
    tapArea();   // a false alarm
    advanceMs(4000);
    test->sessionStop();
    ASSERT_GE(test->resultTbl().size(), 2);
    auto* page = test->drawResultTable(&display().stage(), {.width = 300, .height = 240, .xPos = 160, .yPos = 200});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(probe::textOf(display(), "goNogoTableScore"),
              "GO-NOGO Test score : " +
                  QString::number(std::round(GoNoGoTest::tableScore(test->resultTbl()) * 100) / 100));
    const QStringList header{"Index", "Name", "Time", "Error"};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(probe::textOf(display(), QStringLiteral("goNogoCell0_%1").arg(c)), header[c]);
    for (int i = 0; i < test->resultTbl().size(); ++i) {
        const GoNoGoTrial& t = test->resultTbl()[i];
        const QString row = QStringLiteral("goNogoCell%1_").arg(i + 1);
        EXPECT_EQ(probe::textOf(display(), row + "0"), QString::number(i + 1));
        EXPECT_EQ(probe::textOf(display(), row + "1"), t.name);
        EXPECT_EQ(probe::textOf(display(), row + "2"), QString::number(t.time));
        EXPECT_EQ(probe::textOf(display(), row + "3"), QString::number(t.error));
    }
    std::vector<bool> moves;
    page->changeGraphs = [&](bool next) { moves.push_back(next); };
    auto drag = [&](double dx) {
        display().touchBegan(160, 280);
        for (int k = 1; k <= 4; ++k) display().touchMoved(160 + dx * k / 4, 280);
        display().touchEnded(160 + dx, 280);
    };
    drag(-15);
    EXPECT_TRUE(moves.empty()) << "20 points or less turn nothing";
    drag(-40);
    EXPECT_EQ(moves, (std::vector<bool>{true}));
    EXPECT_FALSE(page->swipeEnabled);
    drag(40);
    EXPECT_EQ(moves.size(), 1u) << "disarmed until the carousel brings the page in again";
    page->swipeEnabled = true;
    drag(40);
    EXPECT_EQ(moves, (std::vector<bool>{true, false}));
}
