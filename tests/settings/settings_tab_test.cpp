// The settings overlay and its Settings tab: opening from the bottom bar,
// every switch writing its key at once, the Relax slider, the band chooser
// and the pattern edits, CPT during a session.
#include "settings_fixture.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "headband/orvell_lib.h"
#include "training/patterns.h"

namespace {

using settings::SettingsPopup;
namespace rules = settings::rules;

// The empty type gives these tests a suite name of their own; all helpers come from
// SettingsFixture. The rules test that follows uses plain TEST, as it calls pure functions and
// needs no running app.
struct SettingsTabTest : SettingsFixture {};

TEST(SettingsRules, BandChooserWrapsAndLabelsBandSevenBeta) {
    // The bands form a ring from 1 to 10: stepping past 10 lands on 1 and stepping back from 1
    // lands on 10. The slider knows two resting positions, with the border between 49, which falls
    // to 0, and 50, which rises to 100; those two ends are what relaxSound() is asked about.
    EXPECT_EQ(rules::nextBand(10), 1);
    EXPECT_EQ(rules::previousBand(1), 10);
    EXPECT_EQ(rules::nextBand(4), 5);
    EXPECT_EQ(rules::previousBand(5), 4);
    EXPECT_EQ(rules::bandLabel(7), "Beta");
    EXPECT_EQ(rules::bandLabel(10), "BFV");
    EXPECT_EQ(rules::bandLabel(1), "Delta");
    EXPECT_EQ(rules::relaxPosition(49), 0);
    EXPECT_EQ(rules::relaxPosition(50), 100);
    EXPECT_EQ(rules::relaxSound(0), "Ambience");
    EXPECT_EQ(rules::relaxSound(100), "Music");
}

TEST_F(SettingsTabTest, TheSettingsButtonOpensTheOverlayOverAHiddenBottomBarAndCloseBringsItBack) {
    App& a = start();
    SettingsPopup* p = openOverlay();
    ASSERT_TRUE(p);
    EXPECT_TRUE(overlayOpen());
    EXPECT_EQ(p->selectedTab(), "Settings");
    // Stops the test on a null group, since the next line reads through it.
    ASSERT_TRUE(a.state().bottomBarGrp);
    EXPECT_FALSE(a.state().bottomBarGrp->isVisible());
    EXPECT_EQ(probe::textOf(display(), "settingsCurrentPattern"), "Current Pattern:" + a.state().currentPattern.name);

    // The wait is longer than tapId's usual one because closing does not finish at once: it starts
    // after a delay and then takes the overlay away.
    tapId("settingsClose_btn", 0.4);
    EXPECT_FALSE(overlayOpen());
    EXPECT_TRUE(a.state().bottomBarGrp->isVisible());
}

TEST_F(SettingsTabTest, TheSettingsButtonIsRefusedWhileTheScreenIsLocked) {
    start();
    screen()->setScreenLock(true);
    advance(0.1);
    // The lock veil covers the bar; the button's own handler refuses too.
    openOverlay();
    EXPECT_FALSE(overlayOpen());
    screen()->setScreenLock(false);
    // The same press opens the overlay once the lock is off, which shows that the lock was what
    // stopped the first one.
    openOverlay();
    EXPECT_TRUE(overlayOpen());
}

TEST_F(SettingsTabTest, OnTheInterventionsPageTheVideoHidesWhileOpenAndShowsAfterTheCloseButton) {
    App& a = start();
    std::vector<bool> calls;
    auto handle = a.state().interventions.setVideoVisibility.install([&](bool v) { calls.push_back(v); });
    a.state().curScreen = QStringLiteral("MT");
    openOverlay();
    EXPECT_EQ(calls, std::vector<bool>{false});
    tapId("settingsClose_btn", 0.4);
    // The full list of calls is compared, so a repeated hide or show would fail as well: one false
    // at opening, one true after the close button.
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
}

TEST_F(SettingsTabTest, EachCheckBoxWritesItsKeyAtOnce) {
    App& a = start();
    openOverlay();
    // atBottom tells at which end of the scrolling list the check box lies. The list is scrolled
    // there first, because the tap acts on the screen position and needs the row in view.
    struct Case {
        const char* id;
        const char* key;
        bool atBottom;
    };
    const Case cases[] = {
        {"autoScreenshot", "autoScreenshot", false}, {"onlineSession", "onlineSession", false},
        {"autoGain", "autoGain", false},             {"drawFPS", "drawFPS", false},
        {"showMarkers", "showMarkers", false},       {"pheno", "pheno", false},
        {"cohoFeedback", "cohoFeedback", true},      {"autoGainVolume", "autoGainVolume", true},
        {"neuroAudioFeedback", "neuroAudioFeedback", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        scroll("settingsScroll", c.atBottom ? "bottom" : "top");
        // The default of true matters for a key with no value yet: it then counts as on, and the
        // first tap is expected to write false.
        const bool before = a.settings().getBool(c.key, true);
        tapId(c.id);
        // The value is checked both in the running settings and in the file, since a switch that
        // changed just the memory would be lost at the next start. The second tap restores the old
        // value, so a case does not affect the ones after it.
        EXPECT_EQ(a.settings().getBool(c.key), !before);
        EXPECT_EQ(stored().value(c.key).toBool(), !before);
        tapId(c.id);
        EXPECT_EQ(stored().value(c.key).toBool(), before);
    }
    // "Bars & Thresholds" writes DotsBars with showMarkers.
    scroll("settingsScroll", "top");
    tapId("showMarkers");
    EXPECT_EQ(stored().value("DotsBars").toBool(), stored().value("showMarkers").toBool());
}

TEST_F(SettingsTabTest, BarsAndPhenoSwitchTheChartPageThroughItsCallbacks) {
    App& a = start();
    std::vector<bool> markers, pheno;
    auto h1 = a.state().toggleMarkers.install([&](bool v) { markers.push_back(v); });
    auto h2 = a.state().togglePheno.install([&](bool v) { pheno.push_back(v); });
    openOverlay();
    // The old values have to be read before the taps. The callbacks receive the new state, so each
    // list must hold one entry, the opposite of what was read here.
    const bool m = a.settings().getBool("showMarkers", true), ph = a.settings().getBool("pheno", true);
    tapId("showMarkers");
    tapId("pheno");
    EXPECT_EQ(markers, std::vector<bool>{!m});
    EXPECT_EQ(pheno, std::vector<bool>{!ph});
}

// The slider's point for a value, in content units.
QPointF sliderPoint(plat::Display& d, int value) {
    auto* g = d.findById("relaxSlider");
    const double width = 150;
    // The slider's own x runs from the middle of the track, so half the width is taken off. Value
    // 50 gives 0, value 49 gives 73.5 - 75 = -1.5, and value 10 gives 15 - 75 = -60.
    return g->localToContent(width * value / 100.0 - width / 2, 0);
}

TEST_F(SettingsTabTest, TheRelaxSliderSnapsAndStoresItsSoundOnRelease_49Ambience50Music) {
    App& a = start();
    openOverlay();
    scroll("settingsScroll", "bottom");
    plat::Display& d = display();
    // The order of the values takes the sound from Ambience to Music and back, so the release is
    // seen to store a change in both directions.
    for (auto [value, sound] : {std::pair{49, "Ambience"}, std::pair{50, "Music"}, std::pair{10, "Ambience"}}) {
        SCOPED_TRACE(value);
        const QPointF at = sliderPoint(d, value);
        // The press alone already counts as a movement: the position and the caption follow it
        // before the finger lifts.
        d.touchBegan(at.x(), at.y());
        // Every movement snaps at once; the record changes only at the release.
        EXPECT_EQ(popup()->relaxPositionValue(), value < 50 ? 0 : 100);
        EXPECT_EQ(probe::textOf(d, "relaxCaption"), sound);
        d.touchEnded(at.x(), at.y());
        advance(0.1);
        EXPECT_EQ(stored().value("rewardsFeedback").toString(), sound);
        EXPECT_EQ(a.settings().getString("rewardsFeedback"), sound);
    }
}

TEST_F(SettingsTabTest, WithRelaxOffTheSliderCannotMoveAndRelaxOnTakesTheShownSound) {
    App& a = start();
    // Set before the overlay opens, because the slider takes its starting position from the stored
    // sound: Ambience puts it at 0.
    a.settings().set("rewardsFeedback", "Ambience");
    openOverlay();
    scroll("settingsScroll", "bottom");
    EXPECT_EQ(popup()->relaxPositionValue(), 0);
    tapId("rewardsFeedback");   // Relax off
    EXPECT_EQ(stored().value("rewardsFeedback").toString(), "Off");
    EXPECT_TRUE(probe::shows(display(), "relaxCover"));
    // The point for 90 would snap to 100 and store Music if the touch reached the slider, so a
    // position still at 0 shows that it was held back.
    const QPointF at = sliderPoint(display(), 90);
    display().touchBegan(at.x(), at.y());
    display().touchEnded(at.x(), at.y());
    advance(0.1);
    EXPECT_EQ(popup()->relaxPositionValue(), 0);
    EXPECT_EQ(stored().value("rewardsFeedback").toString(), "Off");
    tapId("rewardsFeedback");   // Relax on: the slider shows Ambience
    EXPECT_EQ(stored().value("rewardsFeedback").toString(), "Ambience");
    EXPECT_FALSE(probe::shows(display(), "relaxCover"));
}

TEST_F(SettingsTabTest, WithRelaxOffFlowOnLoadsMusicAndFlowOffClearsIt) {
    App& a = start();
    a.settings().set("rewardsFeedback", "Off");
    a.settings().set("neuroAudioFeedback", false);
    // Emptied by hand, so that a reward sound found after the tap must come from switching Flow
    // on. With Relax off nothing else wants the sound, and switching Flow off clears it again.
    a.state().audio_reward = nullptr;
    openOverlay();
    tapId("neuroAudioFeedback");
    EXPECT_TRUE(a.settings().getBool("neuroAudioFeedback"));
    EXPECT_TRUE(a.state().audio_reward);
    tapId("neuroAudioFeedback");
    EXPECT_FALSE(stored().value("neuroAudioFeedback").toBool());
    EXPECT_FALSE(a.state().audio_reward);
}

TEST_F(SettingsTabTest, TheBandChooserWrapsAndStoresTheEditOutsideAFactoryPattern) {
    App& a = start();
    training::Patterns& store = a.patterns();
    // A pattern of the user's own, current and in the list.
    Pattern own = store.getPatternName("Stabilize");
    own.name = QStringLiteral("Mine");
    own.readOnly = false;
    // Band 10 is the upper end of the ring, so a single step forward already wraps.
    own.feedbackFrequency = 10;
    // The store and currentPattern each hold their own copy of the pattern. An edit therefore has
    // to reach both, and the checks look at both sides.
    store.addPatternFromPattern(std::make_shared<Pattern>(own));
    a.state().currentPattern = own;
    openOverlay();
    scroll("settingsScroll", "bottom");
    EXPECT_EQ(probe::textOf(display(), "bandLabel"), "BFV");
    tapId("bandNext");
    EXPECT_EQ(probe::textOf(display(), "bandLabel"), "Delta");
    // The store is looked at between the two steps, while the band is 1; after the step back
    // everything reads 10 again.
    EXPECT_EQ(store.getPatternName("Mine").feedbackFrequency, 1);
    tapId("bandPrev");
    EXPECT_EQ(a.state().currentPattern.feedbackFrequency, 10);
    const auto current = pattern::loadFile(a.platform().storage(), pattern::kCurrentFile);
    const auto last = pattern::loadFile(a.platform().storage(), pattern::kLastUserModeFile);
    // A file that cannot be loaded gives an empty result, so both are tested before they are read
    // through.
    ASSERT_TRUE(current && last);
    EXPECT_EQ(current->feedbackFrequency, 10);
    EXPECT_EQ(last->feedbackFrequency, 10);
    // "patterns.json" holds the edit too.
    training::Patterns reread({.storage = a.platform().storage()});
    reread.init();
    EXPECT_EQ(reread.getPatternName("Mine").feedbackFrequency, 10);
}

TEST_F(SettingsTabTest, AnEditOfAFactoryPatternStaysInTheUsersOwnPatternAndNeverChangesTheFactoryOne) {
    App& a = start();
    training::Patterns& store = a.patterns();
    a.state().currentPattern = store.getPatternName("Stabilize");
    // A copy from before the edits. The comparison further down takes in the whole pattern, so a
    // change to some other field of the factory pattern would be noticed too.
    const Pattern factory = store.getPatternName("Stabilize");
    openOverlay();
    scroll("settingsScroll", "bottom");
    tapId("bandNext");
    tapId("playTone");
    EXPECT_NE(a.state().currentPattern.feedbackFrequency, factory.feedbackFrequency);
    training::Patterns reread({.storage = a.platform().storage()});
    reread.init();
    EXPECT_EQ(reread.getPatternName("Stabilize"), factory);
    const auto last = pattern::loadFile(a.platform().storage(), pattern::kLastUserModeFile);
    ASSERT_TRUE(last);
    // The edits are not lost: the user's own pattern file carries both the new band and the new
    // tone setting, equal to the pattern in use.
    EXPECT_EQ(last->feedbackFrequency, a.state().currentPattern.feedbackFrequency);
    EXPECT_EQ(last->playTone, a.state().currentPattern.playTone);
}

TEST_F(SettingsTabTest, DuringAnAssessmentRunAnEditLeavesTheUsersOwnPatternAlone) {
    App& a = start();
    // Taken before the run's pattern becomes current, as the state that the edit must leave
    // untouched.
    const auto before = pattern::loadFile(a.platform().storage(), pattern::kLastUserModeFile);
    ASSERT_TRUE(before);
    Pattern run = a.patterns().getPatternName("Easy");
    run.name = QStringLiteral("Assessment Pattern");
    a.state().currentPattern = run;
    openOverlay();
    a.state().isCognitiveMode = true;
    scroll("settingsScroll", "bottom");
    tapId("bandNext");
    // During the run the edit goes to the current pattern's file alone. That file already names
    // the run's pattern, while the user's own file still equals the copy taken at the start.
    EXPECT_EQ(pattern::loadFile(a.platform().storage(), pattern::kCurrentFile)->name, "Assessment Pattern");
    EXPECT_EQ(*pattern::loadFile(a.platform().storage(), pattern::kLastUserModeFile), *before);
    a.state().isCognitiveMode = false;
}

TEST_F(SettingsTabTest, APatternOutsideTheStoreIsWrittenToTheTwoPatternFilesOnly) {
    App& a = start();
    Pattern loose = a.patterns().getPatternName("Easy");
    loose.name = QStringLiteral("Nowhere");
    a.state().currentPattern = loose;
    // An unchanged count shows that the edit did not add the unknown pattern to the store,
    // although both pattern files take it.
    const int count = a.patterns().getPatternCount();
    openOverlay();
    scroll("settingsScroll", "bottom");
    tapId("bandNext");
    EXPECT_EQ(a.patterns().getPatternCount(), count);
    EXPECT_EQ(pattern::loadFile(a.platform().storage(), pattern::kCurrentFile)->name, "Nowhere");
    EXPECT_EQ(pattern::loadFile(a.platform().storage(), pattern::kLastUserModeFile)->name, "Nowhere");
}

TEST_F(SettingsTabTest, CptIsRefusedDuringASessionAndLeavesTheGoNoGoViewWhenSwitchedOff) {
    App& a = start();
    openOverlay();
    // The flag is raised with the overlay already open, so the refusal has to happen at the tap
    // and not when the tab is built. Once the flag is down, the same tap switches CPT on.
    a.orvell().isSampling = true;
    tapId("showCPT");
    EXPECT_FALSE(a.settings().getBool("showCPT"));
    EXPECT_FALSE(probe::shows(display(), "cptControls"));
    a.orvell().isSampling = false;

    tapId("showCPT");
    EXPECT_TRUE(stored().value("showCPT").toBool());
    EXPECT_TRUE(probe::shows(display(), "CPTAudioFeedback"));
    tapId("CPTAudioFeedback");
    EXPECT_FALSE(stored().value("CPTAudioFeedback").toBool());

    QStringList moves;
    auto h = a.state().changeBrainTrainScreen.install([&](const QString& d) { moves << d; });
    // The user is put on the view that belongs to CPT. Switching CPT off then has to move on from
    // it, with one step "next".
    a.state().curBrainTrainScreen = QStringLiteral("GoNoGo");
    tapId("showCPT");
    EXPECT_FALSE(stored().value("showCPT").toBool());
    EXPECT_EQ(moves, QStringList{"next"});
    EXPECT_FALSE(probe::shows(display(), "cptControls"));
}

} // namespace

namespace {

TEST_F(SettingsTabTest, AnOverlayTakenAwayWithItsDelaysPendingLeavesNothingBehind) {
    App& a = start();
    openOverlay();
    // The About tab is visited first, so that the check for an empty AboutTxtTbl covers an overlay
    // that has shown this tab.
    tapId("tabAbout");
    // The reward sound's restart (50 ms) and the close (100 ms) are pending.
    popup()->reloadRewardSound();
    // The close is requested but waits for its delay. Hiding the overlay with a time of 0 and
    // removing the hidden scenes takes the popup away before either delay is due.
    popup()->closeSettings();
    a.platform().scenes().hideOverlay(false, {}, 0);
    a.platform().scenes().removeHidden();
    // One second passes both due times. A delay that still ran would now work on a popup that no
    // longer exists, so removal has to end them, and the bottom bar must be back even though the
    // delayed close had no popup left to act on.
    advance(1);
    EXPECT_FALSE(overlayOpen());
    EXPECT_TRUE(a.state().AboutTxtTbl.isEmpty());
    EXPECT_TRUE(a.state().bottomBarGrp->isVisible());
}

} // namespace
