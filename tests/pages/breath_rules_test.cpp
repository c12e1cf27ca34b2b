// The breathing pacer's pure rules: phase durations, the record's defaults
// and repairs, the panel's slider mappings and rate steps, the cues.
#include "pages/breath_lib.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace pages::breath;

namespace {

// One row of the table. rate is in breaths a minute; parts and seconds both run inhale, hold after
// the inhale, exhale, hold after the exhale. A phase's seconds are 60 / rate times its part over
// the sum of the parts: in "relax" a breath lasts 10 s and the parts sum to 17, so the inhale
// takes 10 * 4 / 17 = 2.353.
struct PhaseCase {
    const char* name;
    double rate;
    std::array<double, 4> parts;
    std::array<double, 4> seconds;
};

class PhaseDurations : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(PhaseDurations, SplitOneBreathInTheRatioOfTheParts) {
    const PhaseCase& c = GetParam();
    const Phases p = phaseDurations(c.rate, c.parts);
    // The table gives seconds to three decimals, so the phases are compared within 0.001, while
    // the total below has an exact formula and a far tighter bound.
    EXPECT_NEAR(p.inhaleValue, c.seconds[0], 0.001);
    EXPECT_NEAR(p.inhaleHoldValue, c.seconds[1], 0.001);
    EXPECT_NEAR(p.exhaleValue, c.seconds[2], 0.001);
    EXPECT_NEAR(p.exhaleHoldValue, c.seconds[3], 0.001);
    // One breath lasts 60 / rate seconds, which the panel shows again as the rate.
    EXPECT_NEAR(p.total(), 60 / (c.rate > 0 ? c.rate : 6), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PhaseDurations,
    ::testing::Values(PhaseCase{"defaults", 6, {4, 0, 6, 0}, {4, 0, 6, 0}},
                      PhaseCase{"relax", 6, {4, 1, 8, 4}, {2.353, 0.588, 4.706, 2.353}},
                      PhaseCase{"balance", 6, {2, 1, 2, 1}, {3.333, 1.667, 3.333, 1.667}},
                      PhaseCase{"energy", 6, {6, 4, 6, 1}, {3.529, 2.353, 3.529, 0.588}},
                      PhaseCase{"fast", 20, {4, 0, 6, 0}, {1.2, 0, 1.8, 0}},
                      PhaseCase{"slow", 3, {1, 0, 1, 0}, {10, 0, 10, 0}},
                      // Undefined rhythms fall back to the defaults at 6 a minute.
                      PhaseCase{"no parts", 6, {0, 0, 0, 0}, {4, 0, 6, 0}},
                      PhaseCase{"zero rate", 0, {4, 1, 8, 4}, {4, 0, 6, 0}}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter name, so the blank
        // in "no parts" becomes an underscore. The names must also stay distinct, or the suite
        // fails to register.
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST(BreathRules, TheRateShownIsTheRateWithOneDecimal) {
    // rateText gets the phases and not the rate, so this runs the whole way round: 6.24 a minute
    // becomes a breath of about 9.615 s, and 60 over that is 6.24 again, shown as "6.2".
    EXPECT_EQ(rateText(phaseDurations(6, {4, 1, 8, 4})), "6.0");
    EXPECT_EQ(rateText(phaseDurations(6.24, {4, 0, 6, 0})), "6.2");
    EXPECT_EQ(rateText(phaseDurations(5.9904, {2, 1, 2, 1})), "6.0");
}

// A step multiplies by 1.04 or 0.96 and is then clamped. Up and down do not cancel: 6 goes to
// 6.24, and 6.24 * 0.96 is 5.9904. Near the ends the clamp decides, as 19.5 * 1.04 = 20.28 gives
// 20 and 3.1 * 0.96 = 2.976 gives 3.
TEST(BreathRules, RateStepsAreFourPercentHeldBetweenThreeAndTwenty) {
    struct Case {
        double from;
        bool up;
        double to;
    } cases[] = {{6, true, 6.24}, {6.24, false, 5.9904}, {20, true, 20}, {3, false, 3}, {19.5, true, 20}, {3.1, false, 3}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(stepRate(c.from, c.up), c.to) << c.from << (c.up ? " plus" : " minus");
}

// The cases fit position / 10 rounded half up: 14 gives 1, 15 gives 2, 95 gives 10. Only a hold
// may be 0; for an inhale or exhale, position 4 would round to 0 and is raised to 1.
TEST(BreathRules, CustomSlidersGiveWholePartsAndInhaleAndExhaleNeverZero) {
    struct Case {
        int position;
        bool hold;
        int part;
    } cases[] = {{0, false, 1}, {0, true, 0}, {4, false, 1}, {5, true, 1}, {14, true, 1}, {15, false, 2},
                 {95, false, 10}, {95, true, 10}, {100, true, 10}, {64, false, 6}};
    for (const Case& c : cases) EXPECT_EQ(customPart(c.position, c.hold), c.part) << c.position << " hold " << c.hold;
}

// Each minute owns nine positions and snaps to the last of them: 10 lies in the second group, so
// it gives 2 minutes and snaps to 18. Past 90 the result is 0 minutes, which stands for
// continuous, with the slider at 100.
TEST(BreathRules, TheDurationSliderSnapsToMinutesOrContinuous) {
    struct Case {
        int position, minutes, snap;
    } cases[] = {{0, 1, 9}, {1, 1, 9}, {9, 1, 9}, {10, 2, 18}, {45, 5, 45}, {82, 10, 90}, {90, 10, 90}, {91, 0, 100},
                 {100, 0, 100}};
    for (const Case& c : cases) {
        const Snap s = durationForPosition(c.position);
        EXPECT_EQ(s.minutes, c.minutes) << c.position;
        EXPECT_EQ(s.position, c.snap) << c.position;
    }
    EXPECT_EQ(durationPosition(0), 100);
    EXPECT_EQ(durationPosition(5), 45);
    // A stored duration must come back unchanged from its own slider position, or reopening the
    // panel could alter it.
    EXPECT_EQ(durationForPosition(durationPosition(7)).minutes, 7);
}

TEST(BreathRules, TheGuideSliderHasThreeStops) {
    EXPECT_EQ(guideForPosition(0).guide, "Off");
    EXPECT_EQ(guideForPosition(33).guide, "Off");
    EXPECT_EQ(guideForPosition(34).guide, "Voice");
    // Each third of the slider snaps to one stop, so 66, the last position of "Voice", goes back
    // to 50.
    EXPECT_EQ(guideForPosition(66).position, 50);
    EXPECT_EQ(guideForPosition(67).guide, "Breath");
    EXPECT_EQ(guideForPosition(67).position, 100);
    // The position for a stored "Breath" is 99, while a drag into that third snaps to 100. Both
    // lie beyond 67, where the stop begins.
    EXPECT_EQ(guidePosition("Breath"), 99);
    EXPECT_EQ(guidePosition("Voice"), 50);
    EXPECT_EQ(guidePosition("Off"), 0);
}

TEST(BreathRules, CuesFollowTheGuide) {
    EXPECT_EQ(cueFile("Voice", true, false), "sounds/breath/voice/Inhale.mp3");
    EXPECT_EQ(cueFile("Voice", false, false), "sounds/breath/voice/Exhale.mp3");
    // The arguments are the guide, inhale and hold. With hold set, the voice says "Pause" even
    // though inhale is true.
    EXPECT_EQ(cueFile("Voice", true, true), "sounds/breath/voice/Pause.mp3");
    EXPECT_EQ(cueFile("Breath", false, false), "sounds/breath/sound/Exhale.mp3");
    // An empty name means that no cue is played: the breath sounds have none for a hold, and "Off"
    // has none for a phase.
    EXPECT_TRUE(cueFile("Breath", true, true).isEmpty());
    EXPECT_TRUE(cueFile("Off", true, false).isEmpty());
}

TEST(BreathConfig, DefaultsAreWrittenWithTheKeysAsStored) {
    const QJsonObject o = Config::defaults().toJson();
    EXPECT_EQ(o["guided"], "Voice");
    EXPECT_EQ(o["duration"], 0);
    // The spelling "rythm" is part of the stored key. Changing it would leave the values of
    // existing records unread.
    EXPECT_EQ(o["rythmInhaleValue"], 4);
    EXPECT_EQ(o["rythmInhaleHoldValue"], 0);
    EXPECT_EQ(o["rythmExhaleValue"], 6);
    EXPECT_EQ(o["rythmExhaleHoldValue"], 0);
    EXPECT_EQ(o["BreathRate"], 6);
    EXPECT_EQ(o["presetID"], 4);
    // The custom parts are stored as strings, unlike the numeric phase values above. QJsonValue
    // compares by type too, so an array of numbers would not be equal.
    EXPECT_EQ(o["customValues"].toArray(), QJsonArray({"4", "0", "6", "0"}));
    EXPECT_EQ(o["settingEnabled"], true);
    EXPECT_EQ(o["breathingEnabled"], true);
    // Only the defaults carry breathingEnabled.
    EXPECT_FALSE(Config::fromJson(QJsonObject{{"guided", "Off"}}).toJson().contains("breathingEnabled"));
}

TEST(BreathConfig, ARecordFromElsewhereIsRepairedSoThePacerCanRun) {
    // Parts that add up to nothing and a rate of 0 (a file written elsewhere).
    const Config bad = Config::fromJson(QJsonObject{{"rythmInhaleValue", 0}, {"rythmInhaleHoldValue", 0},
                                                    {"rythmExhaleValue", 0}, {"rythmExhaleHoldValue", 0},
                                                    {"BreathRate", 0}, {"guided", "Loud"}, {"presetID", 4}});
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(bad.parts, (std::array<double, 4>{4, 0, 6, 0}));
    EXPECT_EQ(bad.breathRate, 6);
    EXPECT_EQ(bad.guided, "Voice");
    // Out of range values are held to the panel's ranges.
    const Config wild = Config::fromJson(QJsonObject{{"rythmInhaleValue", 50}, {"BreathRate", 99}, {"duration", -3}});
    EXPECT_EQ(wild.parts[0], kPartLimit);
    EXPECT_EQ(wild.breathRate, kMaxRate);
    // A negative duration becomes 0, so the pacer runs continuously.
    EXPECT_EQ(wild.duration, 0);
    // A record without presetID marks no preset; its parts are used as they are.
    const Config noPreset = Config::fromJson(QJsonObject{{"rythmInhaleValue", 3}, {"rythmExhaleValue", 5}, {"presetId", 2}});
    // JSON keys are case-sensitive, so "presetId" does not count as presetID and the optional
    // stays empty.
    EXPECT_FALSE(noPreset.presetID.has_value());
    EXPECT_EQ(noPreset.parts[0], 3);
    EXPECT_EQ(noPreset.parts[2], 5);
}

TEST(BreathConfig, PresetsHaveTheirParts) {
    // Presets 1 to 3 have fixed parts and need no custom values, hence the empty list. Preset 4
    // reads its parts from the strings passed in.
    EXPECT_EQ(presetParts(1, {}), (std::array<double, 4>{4, 1, 8, 4}));
    EXPECT_EQ(presetParts(2, {}), (std::array<double, 4>{2, 1, 2, 1}));
    EXPECT_EQ(presetParts(3, {}), (std::array<double, 4>{6, 4, 6, 1}));
    EXPECT_EQ(presetParts(4, {"3", "1", "7", "2"}), (std::array<double, 4>{3, 1, 7, 2}));
}

} // namespace
